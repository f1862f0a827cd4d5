#pragma once

// The serial ports of this computer as the kernel lists them under /sys/class/tty, with the
// names a person recognises (the product name of a USB adapter), and the map between the port
// numbers the program stores and the device paths, kept in the local settings file.

#include "platform/StringList.h"

#include <QList>
#include <QSet>
#include <QString>

namespace pravel {

// Where the kernel's lists and the device nodes are; tests point them at folders of their own.
struct SysPaths {
    QString sysClassTty = QStringLiteral("/sys/class/tty");
    QString dev = QStringLiteral("/dev");
};

struct SerialPortInfo {
    QString name;          // "ttyUSB0"
    QString devicePath;    // "/dev/ttyUSB0"
    QString stablePath;    // the /dev/serial/by-id link when there is one, else devicePath
    QString friendlyName;  // "FTDI FT232R USB UART (ttyUSB0)"
    QString usbDevice;     // sysfs folder of the USB device that carries the port; empty if none
};

// The ports that exist: ttys with a device behind them, without the unused standard UART slots.
// False, with the reason in error, when the list cannot be read.
bool ListSerialPorts(QList<SerialPortInfo>& ports, QString* error, const SysPaths& paths = {});
// The sysfs folder of the USB device behind a tty device path, or empty.
QString UsbDeviceOfPort(const QString& devicePath, const SysPaths& paths = {});

// Port numbers 1 to 255 and device paths. A number has the path written for it in section
// [CommPorts] of the settings file ("3=/dev/serial/by-id/usb-..."); a number without one stands
// for the standard port n - 1 ("/dev/ttyS<n-1>"), so port 1 is the first standard port as ever.
class CommPortMap {
public:
    static constexpr int kMaxPort = 255;

    // With an empty file name the numbers given are kept in memory for the rest of the run.
    explicit CommPortMap(const QString& iniFile, const SysPaths& paths = {});

    QString DevicePath(int number) const;
    // The number that names path (compared by the file it leads to), or 0.
    int NumberOf(const QString& path) const;
    // The number of path, giving it the lowest free number (and writing that down) when it has
    // none; reserved numbers are not given away. 0 when every number is taken.
    int Assign(const QString& path, const QSet<int>& reserved = {});
    // "number=path" of every number written down.
    StringList Entries() const;

private:
    QString defaultPath(int number) const;
    QString entry(int number) const;

    QString iniFile_;
    SysPaths paths_;
};

// The settings file that holds the map for the whole program (the local "Pravel.ini"), set by
// the start-up once it knows where that lies; empty until then.
QString CommPortIniFile();
void SetCommPortIniFile(const QString& path);
// The map of the program's settings file.
CommPortMap ProgramCommPorts();

}  // namespace pravel
