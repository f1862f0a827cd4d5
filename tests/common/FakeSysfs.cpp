#include "tests/common/FakeSysfs.h"

#include <QDir>
#include <QFile>

namespace pravel::test {

namespace {

void write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

}  // namespace

FakeSysfs::FakeSysfs()
{
    QDir root(dir_.path());
    root.mkpath(QStringLiteral("sys/class/tty"));
    root.mkpath(QStringLiteral("sys/devices"));
    root.mkpath(QStringLiteral("dev/serial/by-id"));
}

SysPaths FakeSysfs::Paths() const
{
    return SysPaths{dir_.path() + QStringLiteral("/sys/class/tty"), dir_.path() + QStringLiteral("/dev")};
}

QString FakeSysfs::Dev(const QString& name) const
{
    return dir_.path() + QStringLiteral("/dev/") + name;
}

void FakeSysfs::addTty(const QString& name, const QString& deviceFolder)
{
    const QString folder = dir_.path() + QStringLiteral("/sys/class/tty/") + name;
    QDir().mkpath(folder);
    // An empty deviceFolder means no "device" link, which is all that sets a virtual tty apart.
    if (!deviceFolder.isEmpty())
        QFile::link(deviceFolder, folder + QStringLiteral("/device"));
    write(Dev(name), QByteArray());
}

void FakeSysfs::AddUart(int n, int type)
{
    const QString platform = dir_.path() + QStringLiteral("/sys/devices/platform/serial8250");
    QDir().mkpath(platform);
    const QString name = QStringLiteral("ttyS%1").arg(n);
    addTty(name, platform);
    // The type file lies in the folder addTty makes, so it must come after that call.
    write(dir_.path() + QStringLiteral("/sys/class/tty/") + name + QStringLiteral("/type"), QByteArray::number(type) + "\n");
}

QString FakeSysfs::AddUsb(const QString& tty, const QString& maker, const QString& product, const QString& byId)
{
    // The counter numbers adapters from 1: the first one with tty ttyUSB0 gets usb1/1-1 and, below
    // it, 1-1:1.0/ttyUSB0.
    const QString usb = dir_.path() + QStringLiteral("/sys/devices/pci0000:00/usb1/1-%1").arg(++usbCount_);
    const QString port = usb + QStringLiteral("/1-%1:1.0/%2").arg(usbCount_).arg(tty);
    QDir().mkpath(port);
    write(usb + QStringLiteral("/idVendor"), "0403\n");
    write(usb + QStringLiteral("/authorized"), "1\n");
    // An empty name leaves the file out instead of writing a blank one.
    if (!maker.isEmpty())
        write(usb + QStringLiteral("/manufacturer"), maker.toUtf8() + "\n");
    if (!product.isEmpty())
        write(usb + QStringLiteral("/product"), product.toUtf8() + "\n");
    addTty(tty, port);
    if (!byId.isEmpty())
        QFile::link(Dev(tty), dir_.path() + QStringLiteral("/dev/serial/by-id/") + byId);
    return usb;
}

void FakeSysfs::AddVirtual(const QString& tty)
{
    addTty(tty, QString());
}

}  // namespace pravel::test
