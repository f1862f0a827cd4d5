/*
 * Lists the ttys that have hardware behind them and translates between port numbers and device
 * paths. Listing walks sysfs: each tty is traced up to its USB device, whose texts give the
 * friendly name and whose presence decides whether a by-id link is looked for. CommPortMap keeps
 * no entries of its own; it looks them up in the settings file or, without one, in a list shared
 * by the whole process. Paths are compared in resolved form, so a by-id link and the node it leads
 * to count as the same port.
 */
#include "platform/SerialPortList.h"

#include "platform/IniFile.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>

namespace pravel {

namespace {

const QString kSection = QStringLiteral("CommPorts");

// Reads at most 256 bytes of the first line. A file that is missing or cannot be opened gives an
// empty text, which callers treat as "not stated".
QString readLine(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readLine(256)).trimmed();
}

// canonicalFilePath is empty for a path that does not exist; the cleaned path stands in, so the
// entry of an unplugged adapter can still be matched by its text.
QString canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}

// The first folder above the tty's device that describes a USB device.
QString usbDeviceOf(const QString& ttyFolder, const SysPaths& paths)
{
    QString dir = QFileInfo(ttyFolder + QStringLiteral("/device")).canonicalFilePath();
    if (dir.isEmpty())
        return QString();
    // The walk ends at the top of the tree the tty lives in.
    const QString top = QDir::cleanPath(QFileInfo(paths.sysClassTty).canonicalFilePath() + QStringLiteral("/../.."));
    // Each step drops the last folder. From .../1-2/1-2:1.0/ttyUSB0 the walk passes the interface
    // folder 1-2:1.0 and stops at 1-2, where idVendor lies. The length test ends it at the top,
    // /sys for the usual paths.
    while (!dir.isEmpty() && dir.size() > top.size()) {
        if (QFileInfo::exists(dir + QStringLiteral("/idVendor")))
            return dir;
        dir = QFileInfo(dir).path();
    }
    return QString();
}

QString friendlyName(const QString& name, const QString& usbDevice)
{
    QString label;
    if (!usbDevice.isEmpty()) {
        const QString product = readLine(usbDevice + QStringLiteral("/product"));
        const QString maker = readLine(usbDevice + QStringLiteral("/manufacturer"));
        // The maker is put in front unless the product already starts with it: "FTDI" and "FT232R
        // USB UART" are joined, while "FTDI Cable" stays as it is.
        if (product.isEmpty())
            label = maker.isEmpty() ? QStringLiteral("USB Serial Port") : maker + QStringLiteral(" USB Serial Port");
        else if (maker.isEmpty() || product.startsWith(maker, Qt::CaseInsensitive))
            label = product;
        else
            label = maker + QLatin1Char(' ') + product;
    } else if (name.startsWith(QLatin1String("ttyS"))) {
        label = QStringLiteral("Communications Port");
    } else {
        return name;
    }
    return QStringLiteral("%1 (%2)").arg(label, name);
}

QString stablePathOf(const QString& devicePath, const SysPaths& paths)
{
    const QDir byId(paths.dev + QStringLiteral("/serial/by-id"));
    const QString target = canonical(devicePath);
    // Sorted by name, so a device with several links gets the same one each time. A missing folder
    // lists nothing, and the device path is returned.
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (link.isSymLink() && canonical(link.absoluteFilePath()) == target)
            return link.absoluteFilePath();
    }
    return devicePath;
}

// Guards the two variables below. It is not recursive, so entry, Entries and CommPortIniFile must
// not be called while it is held.
std::mutex g_iniLock;
QString g_iniFile;
StringList g_memoryMap;  // numbers given while no settings file is set

}  // namespace

bool ListSerialPorts(QList<SerialPortInfo>& ports, QString* error, const SysPaths& paths)
{
    ports.clear();
    const QDir root(paths.sysClassTty);
    if (!root.exists()) {
        if (error)
            *error = QStringLiteral("Could not read %1.").arg(paths.sysClassTty);
        return false;
    }
    QStringList names = root.entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    QCollator order;
    // Numeric order puts ttyUSB2 before ttyUSB10.
    order.setNumericMode(true);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
    for (const QString& name : names) {
        const QString folder = root.filePath(name);
        // Virtual terminals and pseudo-terminals have no device behind them.
        if (!QFileInfo::exists(folder + QStringLiteral("/device")))
            continue;
        // The standard UART driver lists every slot it could serve; type 0 means no chip there.
        const QString type = readLine(folder + QStringLiteral("/type"));
        // A driver without a type file reads as empty here, not "0", so its ports stay in the
        // list.
        if (type == QLatin1String("0"))
            continue;
        SerialPortInfo info;
        info.name = name;
        info.devicePath = paths.dev + QLatin1Char('/') + name;
        info.usbDevice = usbDeviceOf(folder, paths);
        info.stablePath = info.usbDevice.isEmpty() ? info.devicePath : stablePathOf(info.devicePath, paths);
        info.friendlyName = friendlyName(name, info.usbDevice);
        ports.append(info);
    }
    return true;
}

QString UsbDeviceOfPort(const QString& devicePath, const SysPaths& paths)
{
    // Resolving first lets a by-id link work too: it becomes the node, such as ttyUSB0, whose name
    // is the folder name in sysfs.
    const QString name = QFileInfo(canonical(devicePath)).fileName();
    if (name.isEmpty())
        return QString();
    return usbDeviceOf(paths.sysClassTty + QLatin1Char('/') + name, paths);
}

CommPortMap::CommPortMap(const QString& iniFile, const SysPaths& paths) : iniFile_(iniFile), paths_(paths) {}

QString CommPortMap::entry(int number) const
{
    const QString key = QString::number(number);
    if (!iniFile_.isEmpty())
        return IniFile(iniFile_).ReadString(kSection, key, QString());
    std::lock_guard<std::mutex> lock(g_iniLock);
    return g_memoryMap.Values(key);
}

QString CommPortMap::defaultPath(int number) const
{
    return QStringLiteral("%1/ttyS%2").arg(paths_.dev).arg(number - 1);
}

QString CommPortMap::DevicePath(int number) const
{
    if (number < 1 || number > kMaxPort)
        return QString();
    const QString path = entry(number);
    return path.isEmpty() ? defaultPath(number) : path;
}

// Entries written down win over the standard numbering. Without one, /dev/ttyS0 is port 1 and
// /dev/ttyS254 is port 255, while /dev/ttyS255 would be 256 and gives 0.
int CommPortMap::NumberOf(const QString& path) const
{
    const QString target = canonical(path);
    const StringList entries = Entries();
    for (int i = 0; i < entries.Count(); ++i) {
        if (canonical(entries.ValueFromIndex(i)) == target)
            return entries.Names(i).toInt();
    }
    static const QRegularExpression standard(QStringLiteral("^ttyS(\\d+)$"));
    const QFileInfo info(target);
    const auto m = standard.match(info.fileName());
    if (m.hasMatch() && canonical(info.path()) == canonical(paths_.dev)) {
        const int n = m.captured(1).toInt() + 1;
        // A number with an entry no longer stands for its standard port: once "3=..." names
        // another device, /dev/ttyS2 is not port 3.
        if (n <= kMaxPort && entry(n).isEmpty())
            return n;
    }
    return 0;
}

// A path that already has a number keeps it, even a reserved one. A number is free when nothing is
// written for it, so a new path can take one that stood for a standard port unless the caller
// reserves it. A failed write to the settings file also gives 0.
int CommPortMap::Assign(const QString& path, const QSet<int>& reserved)
{
    if (const int known = NumberOf(path))
        return known;
    for (int n = 1; n <= kMaxPort; ++n) {
        if (reserved.contains(n) || !entry(n).isEmpty())
            continue;
        if (iniFile_.isEmpty()) {
            std::lock_guard<std::mutex> lock(g_iniLock);
            g_memoryMap.SetValue(QString::number(n), path);
        } else if (!IniFile(iniFile_).WriteString(kSection, QString::number(n), path))
            return 0;
        return n;
    }
    return 0;
}

StringList CommPortMap::Entries() const
{
    if (iniFile_.isEmpty()) {
        std::lock_guard<std::mutex> lock(g_iniLock);
        return g_memoryMap;
    }
    StringList out;
    const StringList values = IniFile(iniFile_).ReadSectionValues(kSection);
    for (int i = 0; i < values.Count(); ++i) {
        bool ok = false;
        const int n = values.Names(i).trimmed().toInt(&ok);
        // Other keys in the section and numbers outside the range are passed over, and an empty
        // value counts as no entry, just as in DevicePath.
        if (ok && n >= 1 && n <= kMaxPort && !values.ValueFromIndex(i).isEmpty())
            out.Add(QStringLiteral("%1=%2").arg(n).arg(values.ValueFromIndex(i)));
    }
    return out;
}

QString CommPortIniFile()
{
    std::lock_guard<std::mutex> lock(g_iniLock);
    return g_iniFile;
}

void SetCommPortIniFile(const QString& path)
{
    std::lock_guard<std::mutex> lock(g_iniLock);
    g_iniFile = path;
}

// The file name is fixed when the map is made: one created before SetCommPortIniFile goes on using
// the memory list, and numbers given there are not carried over to the file.
CommPortMap ProgramCommPorts()
{
    return CommPortMap(CommPortIniFile());
}

}  // namespace pravel
