#pragma once

// The live state of a simulated panel: what its status answers report and what the program's
// monitor commands change. FramedPanel serves it on the panel's thread; a test or the command
// line changes and reads it from another thread.
//
// How a test uses it (panel.Live() of a FramedPanel):
//  - set state:  SetPartition(p, byte), SetQuimboState(byte), SetZoneOpen(z, on),
//                SetZonesBypassed(bits), SetRelays(bits), SetTrouble(LiveTrouble::AcLoss, on),
//                SetSystemByte0/3(byte), SetBellSeconds(s), SetClock(dateTime),
//                SetTimeRunning(false) to stop the clock and the bell count-down, SetLog(...),
//                SetAccessCode(code) to refuse arm records with another code.
//  - read state: Snapshot() (everything at once, the clock and bell as of now), Clock(), Log();
//                the encoders QuimboStatus(), TarselBlock(), TarselStatus(),
//                ClockWord() give the bytes the panel answers for a snapshot.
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

enum class LiveFamily { Quimbo, Tarsel, None };
LiveFamily LiveFamilyOf(int panelType);

// Troubles a panel can report. The Tarsel family has AcLoss, BatteryLow and LogNearlyFull (system
// byte 0); the Quimbo family all but LogNearlyFull (its trouble byte).
enum class LiveTrouble { AcLoss, BatteryLow, LogNearlyFull, Tamper, Communication, Keypad1, Keypad2, Keypad3, BellTrouble };

// The bit of a trouble in the Quimbo trouble byte, by firmware level (below 202 / 202 and above);
// -1 for a trouble that byte does not hold.
int QuimboTroubleBit(LiveTrouble trouble, bool level202OrAbove);
// "ac", "battery", "log", "tamper", "comm", "keypad1" .. "keypad3", "bell" (case-blind).
std::optional<LiveTrouble> LiveTroubleNamed(const QString& name);

struct LiveState {
    int panelType = 0;
    int zoneCount = 32;
    // Tarsel family
    std::array<quint8, 4> partitions{};
    quint8 relays = 0;        // bit r-1 = relay r (1 to 7)
    quint8 systemByte0 = 0;   // bit 6 AC loss, bit 5 battery low, bit 1 log 75% full
    quint8 systemByte3 = 0;
    // Quimbo family
    quint8 quimboState = 0;   // bits 0-3 the arming state (bit 7, the bell, comes from bellSeconds)
    quint8 quimboTroubles = 0;
    bool level202 = false;
    // Both
    quint32 zonesOpen = 0;      // bit z-1 = zone z
    quint32 zonesBypassed = 0;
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

    void SetZoneCount(int zones);  // 1 to 32
    void SetPartition(int partition, quint8 byte);  // partition 1 to 4
    void SetQuimboState(quint8 state);
    void SetZoneOpen(int zone, bool open);
    void SetZonesOpen(quint32 bits);
    void SetZoneBypassed(int zone, bool bypassed);
    void SetZonesBypassed(quint32 bits);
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
