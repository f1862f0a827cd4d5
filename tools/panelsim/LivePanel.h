#pragma once

// The live state of a simulated panel: what its status answers report and what the program's
// monitor commands change. FramedPanel serves it on the panel's thread; a test or the command
// line changes and reads it from another thread.
//
// How a test uses it (panel.Live() of a FramedPanel):
//  - set state:  SetPartition(p, byte), SetQuimboState(byte), SetZoneOpen(z, on),
//                SetZonesBypassed(bits), SetRelays(bits), SetTrouble(LiveTrouble::AcLoss, on),
//                SetSystemByte0/3(byte), SetBellSeconds(s), SetClock(dateTime),
//                UpdateWireless([](LiveWireless& w) { ... }) for what only the wireless
//                families report, SetTimeRunning(false) to stop the clock and the bell
//                count-down, SetLog(...), SetAccessCode(code) to refuse arm records with another
//                code.
//  - read state: Snapshot() (everything at once, the clock and bell as of now), Clock(), Log();
//                the encoders QuimboStatus(), TarselBlock(), TarselStatus(),
//                ClockWord(), WirelessStatus(), WirelessBypass(), WirelessBlockRecord() give the
//                bytes the panel answers for a snapshot.
//  - wait:       const quint64 seen = live.CommandsApplied(); ...send...;
//                live.WaitForCommand(seen, 20000) returns once a command changed the state (it
//                keeps the calling thread's Qt events going, so a TCP link still sends).
//                Applied() lists what each command did, as the command line prints it.
//  - life:       SetLife(true, seed, intervalMs) lets zones open and close and troubles come and
//                go on their own; off unless asked for.
//
// Arming states an arm record leaves (the values the monitors name):
//  - Tarsel family partition byte: Disarm 0x00 ("Ready Away"), Normal Arm 0x0C ("Away Arm"),
//    Perimeter Arm 0x0B ("Stay Arm"), Immediate Arm 0x0C with bit 6 set (0x4C). The frame-level
//    command (0xE0) carries the partition bytes themselves and they are taken as sent.
//  - Quimbo family state byte, bits 0-3: Disarm 0 ("Disarmed"), Normal Arm 1 ("Normal Armed");
//    bit 7 is the bell and is kept.
//
// On the replies that carry everything at once (variant 3 "UD" 0x2000 and the variant-1 "W"
// frame) system byte 3 and the first byte of the clock word share one byte; there it is the
// clock's, so SystemByte3 shows only in the variant-0 block 0x2003.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace pravel::sim {

enum class LiveFamily { Quimbo, Tarsel, Wireless, None };
LiveFamily LiveFamilyOf(int panelType);

// Troubles a panel can report. The Tarsel family has AcLoss, BatteryLow and LogNearlyFull (system
// byte 0); the Quimbo family all but LogNearlyFull (its trouble byte).
enum class LiveTrouble { AcLoss, BatteryLow, LogNearlyFull, Tamper, Communication, Keypad1, Keypad2, Keypad3, BellTrouble };

// The bit of a trouble in the Quimbo trouble byte, by firmware level (below 202 / 202 and above);
// -1 for a trouble that byte does not hold.
int QuimboTroubleBit(LiveTrouble trouble, bool level202OrAbove);
// "ac", "battery", "log", "tamper", "comm", "keypad1" .. "keypad3", "bell" (case-blind).
std::optional<LiveTrouble> LiveTroubleNamed(const QString& name);

// What only the wireless families (types 6, 10, 11 and 15) report.
struct LiveWireless {
    quint8 armState = 0;         // 0 to 15, the monitor's "System Operation" list
    bool homeAutomationOff = false;  // the framed answer's system byte, bit 5
    bool acLoss = false;
    bool batteryLow = false;
    bool clockValid = true;      // the flags byte reads 3 (valid) or 0
    int gsmLevel = 20;           // 255: no GSM module
    quint8 outputs = 0;          // block protocol: the output byte (record 0, byte 14 as kept)
    qint8 wifiLevel = 0;         // block protocol: record 0, byte 18 as kept
    quint8 rssiLevel = 0;        // block protocol: record 13, byte 17 (low four bits)
    quint16 unitsOn = 0;         // home-automation units, bit u-1 = unit u (record 11)
    // The registered devices' states, one byte a device in the layout of the framed answer
    // ("CPW" at 0): bits 0-1 battery (0: low), bit 2 out of sync, bit 3 tamper, bit 4 on, bits
    // 5-7 the signal strength. The block protocol reports them in its status records.
    QByteArray deviceStatus = QByteArray(78, char(0x01));
    // The zone expanders 1 to 4 ("CPW" at 255; type 10 in its record form, where the panel's
    // identification tells which are there): bit 0 AC loss, bit 1 battery low, bits 2-3
    // supervision (1 OK, 3 lost; 0 and 2: not there).
    std::array<quint8, 4> expanders{};
    // The Lanveto module of type 11 ("CPI"): the status word, IP and MAC address.
    quint32 lanvetoStatus = 0;
    QByteArray lanvetoIp = QByteArray("\xC0\xA8\x01\x0A", 4);
    QByteArray lanvetoMac = QByteArray("\x00\x1A\x2B\x3C\x4D\x5E", 6);
    // What the commands of the monitor left: the last limited code (user number and its 18
    // bytes), the modes entered, the system resets.
    int limitedUser = 0;
    QByteArray limitedCode;
    int quickRegistrations = 0;
    int serviceModes = 0;
    int resets = 0;
};

struct LiveState {
    int panelType = 0;
    int zoneCount = 32;         // 1 to 32; the wireless families up to 64
    // Tarsel family
    std::array<quint8, 4> partitions{};
    quint8 relays = 0;        // bit r-1 = relay r (1 to 7)
    quint8 systemByte0 = 0;   // bit 6 AC loss, bit 5 battery low, bit 1 log 75% full
    quint8 systemByte3 = 0;
    // Quimbo family
    quint8 quimboState = 0;   // bits 0-3 the arming state (bit 7, the bell, comes from bellSeconds)
    quint8 quimboTroubles = 0;
    bool level202 = false;
    // Wireless families
    LiveWireless wireless;
    // Every family
    quint64 zonesOpen = 0;      // bit z-1 = zone z
    quint64 zonesBypassed = 0;
    int bellSeconds = 0;        // seconds until the bell stops, as of the snapshot
    QDateTime clock;            // the panel clock, as of the snapshot
    QByteArray log;           // newest record first (PanelLog.h)
    int logRecordLength = 5;
    int logEntriesWritten = 0;  // types 8 and 9: circular entries written since the last clear
    int fireSensorResets = 0;
    int periodicTestResets = 0;
};

class LivePanel {
public:
    explicit LivePanel(int panelType);
    ~LivePanel();
    LivePanel(const LivePanel&) = delete;
    LivePanel& operator=(const LivePanel&) = delete;

    int PanelType() const { return type_; }
    LiveFamily Family() const { return family_; }

    void SetZoneCount(int zones);  // 1 to 32 (wireless families: to 64)
    void SetPartition(int partition, quint8 byte);  // partition 1 to 4
    void SetQuimboState(quint8 state);
    void SetZoneOpen(int zone, bool open);
    void SetZonesOpen(quint64 bits);
    void SetZoneBypassed(int zone, bool bypassed);
    void SetZonesBypassed(quint64 bits);
    void SetRelay(int relay, bool on);
    void SetRelays(quint8 bits);
    void SetSystemByte0(quint8 byte);
    void SetSystemByte3(quint8 byte);
    // False when the family's status has no place for it.
    bool SetTrouble(LiveTrouble trouble, bool on);
    void SetFirmware202(bool level202OrAbove);
    // The bell rings for that many seconds from now (0: silent).
    void SetBellSeconds(int seconds);
    void SetClock(const QDateTime& clock);
    // While off, the clock and the bell count-down stand still.
    void SetTimeRunning(bool running);
    // The panel keeps the newest records it has room for (LogRecordsKept); the count kept.
    int SetLog(const QByteArray& records, int recordLength);
    // The first three bytes an arm record must carry (empty: any).
    void SetAccessCode(const QByteArray& code);
    // Changes what the wireless families report, in one step.
    void UpdateWireless(const std::function<void(LiveWireless&)>& change);

    LiveState Snapshot() const;
    QDateTime Clock() const;
    QByteArray Log() const;
    int LogRecordLength() const;

    // Commands that changed the state, counted from the start, and what each did.
    quint64 CommandsApplied() const;
    QStringList Applied() const;
    // True once more than `seen` commands were applied, false after timeoutMs.
    bool WaitForCommand(quint64 seen, int timeoutMs) const;
    // Told (on the panel's thread) each line of what a command or the panel's life did, and of
    // each command record the panel refused.
    void SetListener(std::function<void(const QString&)> listener);

    // Zones open and close, a trouble comes and goes, every intervalMs, drawn from the seed.
    void SetLife(bool on, quint32 seed = 1, int intervalMs = 2000);

    // A command record written at a pseudo address (variants 0 and 3). False when the address is
    // no command address of the family or the record is malformed: nothing changes then.
    bool ApplyRecord(int address, const QByteArray& record);
    // A frame-level command (variant 1): 0xE0 with the system block, or "d" (0x60) with the
    // clock word. partCount and zoneByteCount give the layout of the system block.
    bool ApplyFrame(quint8 command, const QByteArray& data, int partCount, int zoneByteCount);

    // A command of the wireless monitor (WirelessCommands.cpp). Framed link: the command text
    // ("CPA" and the arm digit, "CPB", "CPC", "CPT", "CPD", "CPZ", "CPR", "HA", "C" and the user
    // number) and its data; the answer's payload is set (empty: none). False when it is none of
    // these or malformed: nothing changes then. "HS" and "CPI" are answered and change nothing.
    bool ApplyWirelessCommand(const QByteArray& command, const QByteArray& data, QByteArray& answer);
    // A remote command of the block protocol: its sub-code and the bytes after it. False when
    // the panel does not know it.
    bool ApplyRemoteCommand(int subCode, const QByteArray& body);
    // The framed "CPW" window from an address: the device states from 0, the expanders from 255.
    static QByteArray WirelessWindow(const LiveState& s, int address, int count);

    // The bytes the panel answers, for a snapshot:
    // Quimbo "UA" 0x2000: D0 state and bell, D1 troubles, D2 bypass, D3 open, D4..D9 clock.
    static QByteArray QuimboStatus(const LiveState& s);
    // Tarsel "UA" 0x2000 to 0x2004: clock word, partitions, bypass, system bytes, open.
    static QByteArray TarselBlock(const LiveState& s, int address);
    // Tarsel status in one piece: partitions, bypass, open, system bytes 0-2, clock word (19 bytes).
    static QByteArray TarselStatus(const LiveState& s);
    // Clock word, most significant byte first: year-2000 in bits 25-31, month 21-24, day 16-20,
    // hour 11-15, minute 5-10, seconds/2 0-4.
    static QByteArray ClockWord(const QDateTime& clock);
    static QDateTime FromClockWord(const QByteArray& word);
    // Quimbo clock: minutes since midnight (low byte first), day, month from 0, year-2000, seconds.
    static QByteArray QuimboClockBytes(const QDateTime& clock);

    // The wireless families (WirelessLive.cpp).
    // The 54 bytes after the echo of the framed status answer ("CPG"): system byte (bits 0-3 the
    // arming state, bit 5 home automation off, bit 6 battery low, bit 7 AC loss), flags (3: the
    // clock is valid), the open zones from byte 2 (bit z-1, little-endian, zones 1 to 48), the
    // bell time at byte 8, the panel clock packed at bytes 9-12 (little-endian: seconds/2 in bits
    // 0-4, minutes 5-10, hours 11-15, day 16-20, month 21-24, year-2000 25-31), the GSM level at
    // byte 13, zeros after it.
    static QByteArray WirelessStatus(const LiveState& s);
    // The 8 bytes after the echo of the framed bypass answer ("BS"): bit z-1 = zone z bypassed.
    static QByteArray WirelessBypass(const LiveState& s);
    // A block-protocol status record of that type in the panel's own form, from the record the
    // panel holds (its length kept). Record 0: byte 0 the arming state, byte 1 bit 6 battery low
    // and bit 7 AC loss, byte 2 the clock-valid bits, byte 4 the bell time, byte 5 the GSM
    // level, bytes 6-11 the clock in BCD (second, minute, hour, year of the century, month, day),
    // byte 12 the output byte, byte 16 the WiFi level; record 1 the open zones, record 3 the
    // bypassed zones (bit z-1 from byte 0), record 11 the units on (16 bits, little-endian),
    // record 13 byte 17 the signal level. Other types come back as given.
    static QByteArray WirelessBlockRecord(const LiveState& s, int type, QByteArray held);
    // The bell byte: seconds, on types 10 and 15 tens of seconds (rounded up), at most 255.
    static quint8 WirelessBellByte(const LiveState& s);
    // The packed panel clock of the framed answer.
    static QByteArray WirelessClock(const QDateTime& clock);

private:
    using Clock_ = std::chrono::steady_clock;
    qint64 elapsedMs() const;  // panel time, standing still while time does not run
    QDateTime clockLocked() const;
    int bellLocked() const;
    LiveState snapshotLocked() const;
    // Records a change; the lines go to the listener once the lock is released.
    void applied(const QStringList& lines, bool command);
    void refused(const QString& line);
    void lifeLoop();
    bool applyQuimbo(int address, const QByteArray& r, QStringList& lines);
    bool applyTarsel(int address, const QByteArray& r, QStringList& lines);
    bool armCodeOk(const QByteArray& r) const;
    void clearLogLocked(QStringList& lines);
    // Sets the state to what an arm command leaves; the lines say what it did.
    void armWireless(int state, QStringList& lines);
    void setWirelessClock(const QDate& date, int hour, int minute, QStringList& lines);
    void tell(const QStringList& lines);

    const int type_;
    const LiveFamily family_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    LiveState s_;
    QByteArray accessCode_;
    // Panel time: while running it is the time since start_ plus frozenMs_.
    bool running_ = true;
    Clock_::time_point start_;
    qint64 frozenMs_ = 0;
    qint64 clockSetAtMs_ = 0;
    qint64 bellSetAtMs_ = 0;
    int bellSetSeconds_ = 0;
    quint64 commands_ = 0;
    QStringList appliedLines_;
    std::function<void(const QString&)> listener_;
    std::mutex listenerLock_;

    bool lifeOn_ = false;
    bool lifeStop_ = false;
    quint32 lifeSeed_ = 1;
    int lifeIntervalMs_ = 2000;
    std::condition_variable lifeWake_;
    std::thread life_;
};

}  // namespace pravel::sim
