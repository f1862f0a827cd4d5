#pragma once

// What the wireless monitor shows for the panel it is connected to, and how it words the panel's
// clock and signal levels. Four panel types, many firmware versions and two link families meet
// here; the rules take plain values (no window, no link), so each can be tried on its own.

#include <QByteArray>
#include <QString>

#include <functional>

namespace pravel {

// The arm controls of the "System Operation" group.
enum class WirelessArmLayout {
    Partitions,  // "Arm" and "Disarm" with an arm-type list of partitions (block protocol)
    ArmType,     // an arm-type list with "Arm" and "Disarm" (type 11)
    Buttons,     // Disarm, Full, Part and Perimeter Arm (and Instant Arm on types 10 and 15)
};

// What decides the set-up.
struct WirelessPanel {
    int type = 6;
    QString version;
    int variant = 2;             // 5: the block protocol
    quint8 blockLinkFlags = 0;   // read at the session start: bit 0 one expander, bit 2 no GSM, bit 6 no partitions
    quint8 extraOutputHA = 0;    // bits 0 and 1: programmable outputs 1 and 2 work as units
    quint8 outputByte = 0;       // byte 14 of the block protocol's system status record
    int output17State = 0;       // framed link: the state value of home-automation row 17
    bool homeAutomationOff = false;
};

struct WirelessLayout {
    WirelessArmLayout arm = WirelessArmLayout::Buttons;
    bool instantArmButton = false;  // Cmd12
    bool extraOutputs = false;      // programmable outputs as rows 17 (and 18) of the units
    int homeAutomationItems = 16;   // 16, 17 or 18
    bool homeAutomationPage = false;
    bool pgmInPageCaption = false;  // "Home Automation/PGM"
    bool zoneExpanderPage = false;
    bool lanvetoPage = false;
    bool pgmButtons = false;        // the output's own On and Off (type 15)
    bool signalLabels = false;      // the GSM line
    bool rssiLabel = false;         // the RSSI line
    bool gsmModuleExpected = false;
    bool moduleVersionLabels = false;  // type 11: versions of the communication and home-automation modules
    bool pgmLabel = false;             // "PGM:" and the output's state
    bool namedSignalLevels = false;    // signal strengths "No Connection" to "Excellent", else 0 to 9
    bool instantArmKnown = false;      // the block protocol needs no instant-arm check (not type 15)
};

WirelessLayout WirelessLayoutFor(const WirelessPanel& panel);

// The packed panel clock (4 bytes, little-endian): bits 0-4 seconds / 2, 5-10 minutes, 11-15
// hours, 16-20 day, 21-24 month, 25-31 year - 2000. The date as the lists show it and " HH:MM";
// a date the panel cannot mean shows as "?" with its time.
QString WirelessClockText(const QByteArray& clock);
quint32 WirelessClockValue(const QByteArray& clock);

// What the status labels are made of.
struct SignalReading {
    int type = 6;
    bool blockProtocol = false;
    bool gsmWifi = false;           // type 15 with the combined GSM/WiFi level
    bool gsmModuleExpected = false;
    bool rssiShown = false;
    QByteArray record;              // the system status record
    int framedDataLength = 0;       // framed link: the data bytes of the status answer
    quint8 rssiByte = 0;            // block protocol: record 13, byte 17
    quint8 moduleBits = 0;          // Names byte 524: bit 0 WiFi, bits 1-2 the mobile module (bit 1: 2G)
    QString engineText;             // the GSM engine of the hardware entry, or empty
};
struct SignalTexts {
    QString gsm;
    QString rssi;  // empty: the RSSI line keeps its text
};
// msg gives a line of the monitor's message list.
SignalTexts WirelessSignalTexts(const SignalReading& reading, const std::function<QString(int)>& msg);

// The bell controls: minutes and seconds ("%02d") of the bell byte, which counts tens of seconds
// where tens is set.
QString BellMinutesText(int value, bool tens);
QString BellSecondsText(int value, bool tens);

}  // namespace pravel
