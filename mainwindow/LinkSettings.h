#pragma once

// The link, modem, TCP, language and window settings of one workstation, as the local settings
// file "Pravel.ini" keeps them in its section [Configuration]. Every value is text; numbers are
// read as decimal integers, and a text that is not a number takes the key's fallback.

#include <QString>

namespace pravel {

class IniFile;

inline constexpr const char* kConfigSection = "Configuration";

// The kinds of link of the key ModemType.
enum ModemKind : int { mtLineInterface = 0, mtHayes = 1, mtPcConnect = 2 };

struct LinkSettings {
    int CommPort = 1;
    bool CommPortConfigured = false;  // the key exists
    int ModemType = mtHayes;
    bool ModemTypeConfigured = false;
    QString DialPrefix;
    int DialMode = 1;  // 0 pulse, 1 tone, 2 or more the modem's own
    QString ModemDriver;
    bool Bell103Driver = false;
    bool TcpMode = false;
    QString TcpHost;
    int TcpPort = 0;
    bool CpidMode = true;  // the TCP client is the panel's login ID (else account number 1)
    int TcpTimeout = 0;    // seconds added to the TCP timings
    int MaxSubSeqErrs = 33;
    int HaGsmDlToMs = 6000;
    int HaGsmDlCheck = 1;
    QString Language = QStringLiteral("1");
    QString WindowState;
};

LinkSettings ReadLinkSettings(const IniFile& ini);

// A decimal number; the fallback for anything else (also for an empty text).
int DecimalSetting(const QString& text, int fallback);
// The serial port number of the setting CommPort: outside 1 to 255, or not a number, it is 1.
int CommPortOf(const QString& text);
// "Normal" keeps the window normal; anything else, the missing key included, maximises it.
bool WindowStartsMaximised(const QString& windowState);

}  // namespace pravel
