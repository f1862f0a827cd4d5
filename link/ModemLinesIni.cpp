/*
 * Lists modem lines and resolves a name to a device path and modem commands, building a new
 * IniFile on each call. LineNames and FindLine use the same path and the same pass-through test,
 * so a line that is not offered cannot be looked up by name either. SetModemConfig and
 * ModemConfigDialog work apart from the file: they ask the registered ModemLineService whether the
 * line exists, then use one map under g_configLock that lasts as long as the process.
 */
#include "link/ModemLinesIni.h"

#include "platform/IniFile.h"
#include "platform/IntParse.h"
#include "platform/SerialPortList.h"

#include <QHash>
#include <QMutex>

namespace pravel {

namespace {

// The configuration each line was last given, for the run.
QMutex g_configLock;
QHash<QString, QByteArray> g_configs;

// The program reaches a modem only through its port in pass-through mode: a line whose modem
// cannot give its port that way ("PassThrough=NO") is not offered.
bool passThrough(const IniFile& ini, const QString& name)
{
    const QString value =
        ini.ReadString(QStringLiteral("ModemLine ") + name, QStringLiteral("PassThrough"), QStringLiteral("YES")).trimmed();
    // Refusal must be explicit: "no" or "0" excludes the line, while a missing key or any other
    // text keeps it.
    return value.compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0 && value != QLatin1String("0");
}

}  // namespace

QString IniModemLines::file() const
{
    return iniFile_.isEmpty() ? CommPortIniFile() : iniFile_;
}

QStringList IniModemLines::LineNames() const
{
    const QString path = file();
    if (path.isEmpty())
        return {};
    QStringList names;
    const IniFile ini(path);
    const StringList keys = ini.ReadSection(QStringLiteral("ModemLines"));
    for (int i = 0; i < keys.Count(); ++i) {
        const QString name = keys[i].trimmed();
        if (passThrough(ini, name))
            names.append(name);
    }
    return names;
}

std::optional<ModemLineInfo> IniModemLines::FindLine(const QString& name) const
{
    const QString path = file();
    if (path.isEmpty() || name.isEmpty())
        return std::nullopt;
    const IniFile ini(path);
    if (!ini.ValueExists(QStringLiteral("ModemLines"), name) || !passThrough(ini, name))
        return std::nullopt;
    const QString device = ini.ReadString(QStringLiteral("ModemLines"), name, QString()).trimmed();
    ModemLineInfo line;
    int number = 0;
    // "3" is looked up as a port number; text that is no integer, such as "/dev/ttyS0", is used as
    // the path itself.
    line.devicePath = TryStrToInt(device, number) ? ProgramCommPorts().DevicePath(number) : device;
    if (line.devicePath.isEmpty())
        return std::nullopt;
    const QString section = QStringLiteral("ModemLine ") + name;
    line.portSettings = ini.ReadString(section, QStringLiteral("Settings"), QString());
    line.modulationCcitt = ini.ReadString(section, QStringLiteral("StandardCommand"), QStringLiteral("B0"));
    line.modulationBell = ini.ReadString(section, QStringLiteral("BellCommand"), QStringLiteral("B1"));
    line.dialSuffix = ini.ReadString(section, QStringLiteral("DialSuffix"), QStringLiteral(";"));
    return line;
}

bool SetModemConfig(const QString& lineName, QByteArray& configuration)
{
    const ModemLineServices* lines = ModemLineService();
    if (!lines || !lines->FindLine(lineName))
        return false;
    QMutexLocker lock(&g_configLock);
    const QByteArray current = g_configs.value(lineName);
    // The first configuration that is not empty sets the size. With 10 bytes stored, a 12-byte one
    // is not kept and the caller's array is overwritten with the stored 10. The result is true in
    // either case, so callers must look at the array.
    if (configuration.isEmpty() || (!current.isEmpty() && configuration.size() != current.size()))
        configuration = current;
    else
        g_configs.insert(lineName, configuration);
    return true;
}

QByteArray ModemConfigDialog(const QString& lineName)
{
    const ModemLineServices* lines = ModemLineService();
    if (!lines || !lines->FindLine(lineName))
        return QByteArray();
    QMutexLocker lock(&g_configLock);
    return g_configs.value(lineName);
}

}  // namespace pravel
