#pragma once

// The modem lines of this computer as the local settings file describes them, in place of the
// telephony layer's list of data modems. Section [ModemLines] names each line and the device it
// is reached through (a port number of [CommPorts] or a device path); an optional section
// [ModemLine <name>] gives the modem's port settings, its modulation commands and its dial
// suffix:
//
//   [ModemLines]
//   Office modem=/dev/serial/by-id/usb-Modem-if00
//   [ModemLine Office modem]
//   Settings=9600,n,8,1
//   StandardCommand=B0
//   BellCommand=B1
//   DialSuffix=;
//   PassThrough=YES      (NO: the modem cannot hand over its port; the line is not offered)
//
// A modem's device configuration is kept by the program as it is given (the Device Setup
// dialog stores it in [ModemDrivers]); there is no driver to hand it to.

#include "link/CommModem.h"

#include <QByteArray>

namespace pravel {

class IniModemLines : public ModemLineServices {
public:
    // The lines of the settings file at that path; an empty path reads the file of the port
    // numbers (CommPortIniFile).
    explicit IniModemLines(const QString& iniFile = QString()) : iniFile_(iniFile) {}
    QStringList LineNames() const override;
    std::optional<ModemLineInfo> FindLine(const QString& name) const override;

private:
    QString file() const;
    QString iniFile_;
};

// Gives the modem of that line its device configuration. An empty (or differently sized)
// configuration receives the modem's current one. False when no such line is set up.
bool SetModemConfig(const QString& lineName, QByteArray& configuration);
// The modem's own configuration dialog; the configuration as it stands afterwards, empty when
// no such line is set up.
QByteArray ModemConfigDialog(const QString& lineName);

}  // namespace pravel
