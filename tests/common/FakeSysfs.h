#pragma once

// A folder tree that looks like /sys/class/tty and /dev to the port listing: standard UART
// slots, USB adapters with their product names and /dev/serial/by-id links.

#include "platform/SerialPortList.h"

#include <QTemporaryDir>

namespace pravel::test {

class FakeSysfs {
public:
    FakeSysfs();
    SysPaths Paths() const;
    QString Root() const { return dir_.path(); }

    // A standard UART slot ttyS<n>; type 0 is an empty slot.
    void AddUart(int n, int type);
    // A USB adapter: the USB device folder (with its names and "authorized" switch) and the tty
    // below it; byId adds a /dev/serial/by-id link. Returns the USB device folder.
    QString AddUsb(const QString& tty, const QString& maker, const QString& product, const QString& byId = {});
    // A tty with no device behind it (a virtual terminal).
    void AddVirtual(const QString& tty);
    QString Dev(const QString& name) const;

private:
    void addTty(const QString& name, const QString& deviceFolder);
    QTemporaryDir dir_;
    int usbCount_ = 0;
};

}  // namespace pravel::test
