/*
 * Keeps the changeable state of one simulated panel behind a mutex, applies command records and
 * frames to it, and encodes it as status bytes. A command is checked and written under lock_; with
 * the lock released, its text lines are then stored, commands_ is raised, waiters in
 * WaitForCommand are woken and the listener is called. The clock and the bell are not ticked: a
 * base value is stored with the panel time at which it was set, and reads work out the present
 * value. The encoders are static and take a snapshot, where that is already done. An optional
 * thread changes zones and troubles from a seeded random sequence under the same lock.
 */
#include "tools/panelsim/LivePanel.h"

#include "tools/panelsim/PanelLog.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <random>

namespace pravel::sim {

namespace {

template <class Bits>
void setBit(Bits& bits, int bit, bool on)
{
    // The cast back to Bits is needed because a quint8 operand is promoted to int by the bit
    // operators. Casting 1 to Bits first lets a quint64 reach bits above 31.
    bits = Bits(on ? (bits | (Bits(1) << bit)) : (bits & ~(Bits(1) << bit)));
}

// Reads four bytes starting at `at`, lowest first, so 78 56 34 12 gives 0x12345678. The caller
// must have made sure that at + 3 is inside the array. Each byte goes through quint8 because a
// signed char of 0x80 or more would otherwise spread its sign over the higher bytes.
quint32 lsb32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | (quint32(quint8(b[at + 1])) << 8) | (quint32(quint8(b[at + 2])) << 16) |
           (quint32(quint8(b[at + 3])) << 24);
}

QByteArray lsb32Bytes(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

quint64 zoneMask(int zones)
{
    // Four zones give 0x0F. The case of 64 is apart because shifting a 64-bit value by 64 is
    // undefined in C++.
    return zones >= 64 ? ~quint64(0) : ((quint64(1) << zones) - 1);
}

QString hex16(int address)
{
    return QStringLiteral("0x%1").arg(address, 4, 16, QLatin1Char('0'));
}

// "3, 5" for the set bits, counted from 1; "none" when no bit is set.
QString numbers(quint64 bits, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i) {
        if (bits & (quint64(1) << i))
            list.append(QString::number(i + 1));
    }
    return list.isEmpty() ? QStringLiteral("none") : list.join(QStringLiteral(", "));
}

QString clockText(const QDateTime& clock)
{
    return clock.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The panel clock is wall-clock time: it is kept in UTC so that adding time never meets a
// daylight-saving change.
QDateTime wall(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::UTC);
}

// The low four bits alone decide between armed and disarmed, and bit 6 adds "immediate". So 0x4C
// for partition 1 reads "armed partition 1 (normal, immediate)", while a nibble without a name,
// such as 5, is shown as "state 0x05".
QString partitionText(int partition, quint8 byte)
{
    const int state = byte & 0x0F;
    if (state == 0x00)
        return QStringLiteral("disarmed partition %1").arg(partition);
    QString how = QStringLiteral("state 0x%1").arg(state, 2, 16, QLatin1Char('0'));
    if (state == 0x0C)
        how = QStringLiteral("normal");
    else if (state == 0x0B)
        how = QStringLiteral("perimeter");
    if (byte & 0x40)
        how += QStringLiteral(", immediate");
    return QStringLiteral("armed partition %1 (%2)").arg(partition).arg(how);
}

}  // namespace

LiveFamily LiveFamilyOf(int panelType)
{
    switch (panelType) {
    case 1: case 4: case 7: case 8: case 9: return LiveFamily::Quimbo;
    case 2: case 3: case 5: case 12: case 14: return LiveFamily::Tarsel;
    case 6: case 10: case 11: case 15: return LiveFamily::Wireless;
    default: return LiveFamily::None;
    }
}

// The two firmware levels place the same trouble on different bits: AC loss is bit 1 below 202 and
// bit 0 from 202 on. LogNearlyFull has no row, so it falls through to -1, and callers must test
// for that before shifting.
int QuimboTroubleBit(LiveTrouble trouble, bool level202OrAbove)
{
    struct Bits {
        LiveTrouble trouble;
        int below;
        int above;
    };
    static const Bits bits[] = {
        {LiveTrouble::BatteryLow, 0, 5}, {LiveTrouble::AcLoss, 1, 0},  {LiveTrouble::Tamper, 2, 6},
        {LiveTrouble::Communication, 3, 7}, {LiveTrouble::Keypad1, 4, 2}, {LiveTrouble::Keypad2, 5, 3},
        {LiveTrouble::Keypad3, 6, 4}, {LiveTrouble::BellTrouble, 7, 1},
    };
    for (const Bits& b : bits) {
        if (b.trouble == trouble)
            return level202OrAbove ? b.above : b.below;
    }
    return -1;
}

std::optional<LiveTrouble> LiveTroubleNamed(const QString& name)
{
    static const std::pair<const char*, LiveTrouble> names[] = {
        {"ac", LiveTrouble::AcLoss},         {"battery", LiveTrouble::BatteryLow}, {"log", LiveTrouble::LogNearlyFull},
        {"tamper", LiveTrouble::Tamper},     {"comm", LiveTrouble::Communication}, {"keypad1", LiveTrouble::Keypad1},
        {"keypad2", LiveTrouble::Keypad2},   {"keypad3", LiveTrouble::Keypad3},    {"bell", LiveTrouble::BellTrouble},
    };
    for (const auto& [text, trouble] : names) {
        // Blanks around the name and its letter case are ignored, so " AC " finds AcLoss. A name
        // outside the table gives nullopt.
        if (name.trimmed().compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return trouble;
    }
    return std::nullopt;
}

// start_ is taken here and the other time fields begin at 0, so panel time starts with the object
// and the clock runs on from the base date set at the end.
LivePanel::LivePanel(int panelType)
    : type_(panelType), family_(LiveFamilyOf(panelType)), start_(Clock_::now())
{
    s_.panelType = panelType;
    switch (family_) {
    case LiveFamily::Quimbo: s_.zoneCount = panelType == 1 || panelType == 9 ? 4 : 8; break;
    case LiveFamily::Wireless: s_.zoneCount = 34; break;
    default: s_.zoneCount = panelType == 3 ? 24 : 32; break;
    }
    // Types 8 and 9 begin at the newer trouble bit layout; SetFirmware202 can change that for
    // later reads and writes.
    s_.level202 = panelType == 8 || panelType == 9;
    // An empty log still answers in the records of its type: a wireless panel's reads end at
    // its first 8-byte end record.
    if (const int length = sim::LogRecordLength(panelType); length > 0)
        s_.logRecordLength = length;
    s_.clock = wall(QDate(2026, 1, 1), QTime(0, 0));
}

// The flag is set under lock_ so that lifeLoop cannot test it, miss the wake-up and then sleep on.
// The join has to finish before the members go away, because the thread uses the state, the locks
// and the listener.
LivePanel::~LivePanel()
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        lifeStop_ = true;
    }
    lifeWake_.notify_all();
    if (life_.joinable())
        life_.join();
}

// Panel time in milliseconds, the common scale for clockSetAtMs_ and bellSetAtMs_. It is built on
// a steady clock, so a change of the host's time does not move it. The caller holds lock_.
qint64 LivePanel::elapsedMs() const
{
    if (!running_)
        return frozenMs_;
    return frozenMs_ + std::chrono::duration_cast<std::chrono::milliseconds>(Clock_::now() - start_).count();
}

QDateTime LivePanel::clockLocked() const
{
    // s_.clock is the time as last set, not the present time. Set to 10:00:00 at panel time 5000,
    // it reads 10:00:07 at 12000.
    return s_.clock.addMSecs(elapsedMs() - clockSetAtMs_);
}

int LivePanel::bellLocked() const
{
    // Whole elapsed seconds are taken off and the result stops at 0. A bell of 30 set at 5000 ms
    // reads 23 at 12900 ms, since 7900 / 1000 is 7.
    return std::max(0, bellSetSeconds_ - int((elapsedMs() - bellSetAtMs_) / 1000));
}

LiveState LivePanel::snapshotLocked() const
{
    // The copied clock is still the base value and the copied bell is not the running count, so
    // both are replaced here by values as of now. Encoders should therefore be given a snapshot
    // and not s_ itself.
    LiveState s = s_;
    s.clock = clockLocked();
    s.bellSeconds = bellLocked();
    // Copies of their own: a shared buffer would be read by the panel's thread after the lock
    // while a test writes into the live one, ordered only by Qt's reference count, which the
    // thread sanitizer cannot see.
    for (QByteArray* bytes : {&s.log, &s.wireless.deviceStatus, &s.wireless.lanvetoIp, &s.wireless.lanvetoMac,
                              &s.wireless.limitedCode})
        bytes->detach();
    return s;
}

LiveState LivePanel::Snapshot() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return snapshotLocked();
}

QDateTime LivePanel::Clock() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return clockLocked();
}

QByteArray LivePanel::Log() const
{
    std::lock_guard<std::mutex> lock(lock_);
    // Built from pointer and size to get a buffer of its own, for the same reason as the detach in
    // snapshotLocked.
    return QByteArray(s_.log.constData(), s_.log.size());
}

int LivePanel::LogRecordLength() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return s_.logRecordLength;
}

void LivePanel::SetZoneCount(int zones)
{
    std::lock_guard<std::mutex> lock(lock_);
    // The lower bound of 1 matters to lifeLoop, which takes a remainder by this count and would
    // divide by zero. Zone bits already set above a smaller new count are left as they are.
    s_.zoneCount = std::clamp(zones, 1, family_ == LiveFamily::Wireless ? 64 : 32);
}

void LivePanel::SetPartition(int partition, quint8 byte)
{
    std::lock_guard<std::mutex> lock(lock_);
    // A number outside 1 to 4 is ignored without notice, since the array has four entries. The
    // zone and relay setters below treat their ranges in the same way.
    if (partition >= 1 && partition <= 4)
        s_.partitions[partition - 1] = byte;
}

void LivePanel::SetQuimboState(quint8 state)
{
    std::lock_guard<std::mutex> lock(lock_);
    // Bit 7 is dropped because QuimboStatus makes the bell bit from the remaining bell seconds.
    s_.quimboState = state & 0x7F;
}

void LivePanel::SetZoneOpen(int zone, bool open)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (zone >= 1 && zone <= 64)
        setBit(s_.zonesOpen, zone - 1, open);
}

void LivePanel::SetZonesOpen(quint64 bits)
{
    std::lock_guard<std::mutex> lock(lock_);
    s_.zonesOpen = bits;
}

void LivePanel::SetZoneBypassed(int zone, bool bypassed)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (zone >= 1 && zone <= 64)
        setBit(s_.zonesBypassed, zone - 1, bypassed);
}

void LivePanel::SetZonesBypassed(quint64 bits)
{
    std::lock_guard<std::mutex> lock(lock_);
    s_.zonesBypassed = bits;
}

void LivePanel::SetRelay(int relay, bool on)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (relay >= 1 && relay <= 7)
        setBit(s_.relays, relay - 1, on);
}

void LivePanel::SetRelays(quint8 bits)
{
    std::lock_guard<std::mutex> lock(lock_);
    s_.relays = bits & 0x7F;
}

void LivePanel::SetSystemByte0(quint8 byte)
{
    std::lock_guard<std::mutex> lock(lock_);
    s_.systemByte0 = byte;
}

void LivePanel::SetSystemByte3(quint8 byte)
{
    std::lock_guard<std::mutex> lock(lock_);
    s_.systemByte3 = byte;
}

// Tarsel and Quimbo troubles are single bits of a status byte, so the two branches only choose
// byte and bit for the shared write at the end. The wireless family keeps separate flags and
// returns early. A trouble the family cannot show returns false and changes nothing.
bool LivePanel::SetTrouble(LiveTrouble trouble, bool on)
{
    std::lock_guard<std::mutex> lock(lock_);
    quint8* byte = nullptr;
    int bit = -1;
    if (family_ == LiveFamily::Tarsel) {
        byte = &s_.systemByte0;
        bit = trouble == LiveTrouble::AcLoss ? 6 : trouble == LiveTrouble::BatteryLow ? 5 : trouble == LiveTrouble::LogNearlyFull ? 1 : -1;
    } else if (family_ == LiveFamily::Quimbo) {
        byte = &s_.quimboTroubles;
        // The bit is chosen with the level in force now. Troubles already set are not moved when
        // the level changes, so the level should be set first.
        bit = QuimboTroubleBit(trouble, s_.level202);
    } else if (family_ == LiveFamily::Wireless) {
        bool* flag = trouble == LiveTrouble::AcLoss ? &s_.wireless.acLoss
                     : trouble == LiveTrouble::BatteryLow ? &s_.wireless.batteryLow : nullptr;
        if (flag)
            *flag = on;
        return flag != nullptr;
    }
    if (!byte || bit < 0)
        return false;
    *byte = quint8(on ? (*byte | (1u << bit)) : (*byte & ~(1u << bit)));
    return true;
}

void LivePanel::SetFirmware202(bool level202OrAbove)
{
    std::lock_guard<std::mutex> lock(lock_);
    s_.level202 = level202OrAbove;
}

void LivePanel::SetBellSeconds(int seconds)
{
    std::lock_guard<std::mutex> lock(lock_);
    // The bound of 255 lets the remaining time fit the single bell byte that TarselBlock writes.
    bellSetSeconds_ = std::clamp(seconds, 0, 255);
    bellSetAtMs_ = elapsedMs();
}

void LivePanel::SetClock(const QDateTime& clock)
{
    std::lock_guard<std::mutex> lock(lock_);
    // Date and time of day are taken as they read and relabelled as UTC, with no conversion: 14:00
    // in any time zone becomes 14:00 on the panel.
    s_.clock = wall(clock.date(), clock.time());
    clockSetAtMs_ = elapsedMs();
}

void LivePanel::SetTimeRunning(bool running)
{
    std::lock_guard<std::mutex> lock(lock_);
    // Repeating the current setting must do nothing: starting twice would reset start_ and lose
    // the time run since the first start.
    if (running == running_)
        return;
    if (running) {
        start_ = Clock_::now();
    } else {
        // Must come before running_ is cleared, because elapsedMs adds the time since start_ only
        // while running_ is true. After a later start, counting goes on from this value, so the
        // pause leaves no jump in the clock or the bell.
        frozenMs_ = elapsedMs();
    }
    running_ = running;
}

// Trims the records to what the panel type has room for and stores the result, its record length
// and the entry count in one locked step. The counting is done before locking, as it needs just
// the arguments and the constant type_.
int LivePanel::SetLog(const QByteArray& records, int recordLength)
{
    const int length = std::max(recordLength, 1);
    const int kept = LogRecordsKept(type_, records, length);
    // What the panel wrote to hold the whole log; more than its circular log holds means it
    // went round.
    const int written = (type_ == 8 || type_ == 9) && length == 8 ? int(XlLogEntries(records).size()) : 0;
    std::lock_guard<std::mutex> lock(lock_);
    // Keeps the first `kept` records, which are the newest because the log is stored newest first.
    // With 5-byte records and 100 kept, that is the first 500 bytes.
    s_.log = QByteArray(records.constData(), qsizetype(kept) * length);
    s_.logRecordLength = length;
    s_.logEntriesWritten = written;
    return kept;
}

// For callers that already hold lock_. The record length stays, so an emptied log still has the
// record form it had before.
void LivePanel::clearLogLocked(QStringList& lines)
{
    s_.log.clear();
    s_.logEntriesWritten = 0;
    lines.append(QStringLiteral("event log cleared"));
}

void LivePanel::SetAccessCode(const QByteArray& code)
{
    std::lock_guard<std::mutex> lock(lock_);
    accessCode_ = code.left(3);
}

// The callback runs while lock_ is held, so a snapshot sees its changes together or not at all. It
// must not call methods of this object that take lock_, since the mutex is not recursive and the
// thread would block itself.
void LivePanel::UpdateWireless(const std::function<void(LiveWireless&)>& change)
{
    std::lock_guard<std::mutex> lock(lock_);
    change(s_.wireless);
}

quint64 LivePanel::CommandsApplied() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return commands_;
}

QStringList LivePanel::Applied() const
{
    std::lock_guard<std::mutex> lock(lock_);
    QStringList copy;
    for (const QString& line : appliedLines_)
        copy.append(QString(line.constData(), line.size()));
    return copy;
}

// Returns at once if the count has already passed `seen`, so the caller has to read
// CommandsApplied before sending. With seen at 3, the wait ends when the count is 4 or more.
// Changes made by lifeLoop also wake it but do not raise the count, so the loop waits on.
bool LivePanel::WaitForCommand(quint64 seen, int timeoutMs) const
{
    const auto deadline = Clock_::now() + std::chrono::milliseconds(timeoutMs);
    // On the thread of the event loop the program's link may need that loop to send (TCP):
    // wait in short slices and let it run in between.
    const bool eventThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    std::unique_lock<std::mutex> lock(lock_);
    while (commands_ <= seen) {
        const auto now = Clock_::now();
        if (now >= deadline)
            return false;
        if (!eventThread) {
            // May wake early or at the deadline; the loop then tests the count before the time, so
            // a command that arrives right at the end still counts.
            changed_.wait_until(lock, deadline);
            continue;
        }
        changed_.wait_for(lock, std::min<Clock_::duration>(deadline - now, std::chrono::milliseconds(5)));
        if (commands_ > seen)
            break;
        // Event handlers run by processEvents may use this object, and the panel's thread needs
        // the lock to apply a command, so it is not held meanwhile.
        lock.unlock();
        QCoreApplication::processEvents();
        lock.lock();
    }
    return true;
}

void LivePanel::SetListener(std::function<void(const QString&)> listener)
{
    std::lock_guard<std::mutex> lock(listenerLock_);
    listener_ = std::move(listener);
}

// The listener is copied under its own lock and called with neither lock held by this method, so
// it may read the panel or replace itself. A listener replaced during the loop still gets the rest
// of these lines.
void LivePanel::tell(const QStringList& lines)
{
    std::function<void(const QString&)> listener;
    {
        std::lock_guard<std::mutex> lock(listenerLock_);
        listener = listener_;
    }
    if (!listener)
        return;
    for (const QString& line : lines)
        listener(line);
}

// Takes lock_ itself, so callers must have released it. The state has been written by then, which
// means that a waiter woken by the new count finds the change in place. `command` is false for
// lines that should not count as a command.
void LivePanel::applied(const QStringList& lines, bool command)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        appliedLines_ += lines;
        if (command)
            ++commands_;
    }
    changed_.notify_all();
    tell(lines);
}

// A refusal goes to the listener alone: it is not kept in Applied and does not raise the count, so
// WaitForCommand does not end on it.
void LivePanel::refused(const QString& line)
{
    tell({line});
}

bool LivePanel::armCodeOk(const QByteArray& r) const
{
    if (accessCode_.isEmpty())
        return true;
    // The code sits in record bytes 1 to 3, after the arm byte. A shorter stored code is filled
    // with zero bytes, so a code of 12 34 matches 12 34 00.
    return r.mid(1, 3) == accessCode_.leftJustified(3, '\0', true);
}

// Runs in the order address, length, family rules, report. An address foreign to the family
// returns false silently, while a short or invalid record is also reported as refused. The family
// methods finish their checks before they write, which is what keeps a refused record from
// changing part of the state.
bool LivePanel::ApplyRecord(int address, const QByteArray& record)
{
    if (family_ != LiveFamily::Tarsel && family_ != LiveFamily::Quimbo)
        return false;
    static const int tarsel[] = {0x1000, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004};
    static const int quimbo[] = {0x2001, 0x2002, 0x2003, 0x2004, 0x2005};
    const bool known = family_ == LiveFamily::Tarsel ? std::find(std::begin(tarsel), std::end(tarsel), address) != std::end(tarsel)
                                                     : std::find(std::begin(quimbo), std::end(quimbo), address) != std::end(quimbo);
    if (!known)
        return false;
    // The family methods index bytes without checking, so the length is settled here: 5 for the
    // Quimbo clock, whose year is byte 4, 1 for its log clear, and 4 for the rest. Longer records
    // are accepted.
    const int needed = family_ == LiveFamily::Quimbo && address == 0x2004 ? 5 : family_ == LiveFamily::Quimbo && address == 0x2005 ? 1 : 4;
    if (record.size() < needed) {
        refused(QStringLiteral("refused the record at %1: %2 bytes, %3 needed").arg(hex16(address)).arg(record.size()).arg(needed));
        return false;
    }
    QStringList lines;
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        ok = family_ == LiveFamily::Tarsel ? applyTarsel(address, record, lines) : applyQuimbo(address, record, lines);
    }
    if (!ok) {
        refused(QStringLiteral("refused the record at %1: %2 (%3)")
                    .arg(hex16(address), lines.value(0), QString::fromLatin1(record.toHex(' '))));
        return false;
    }
    applied(lines, true);
    return true;
}

// On a refusal the first line says why.
bool LivePanel::applyTarsel(int address, const QByteArray& r, QStringList& lines)
{
    const auto at = [&r](int i) { return quint8(r[i]); };
    switch (address) {
    case 0x2001: {
        // The low four bits are the partition counted from 0 and the high four bits the arm code.
        // So 0x91 is a perimeter arm of partition 2 and stores 0x0B.
        const int partition = at(0) & 0x0F;
        if (partition > 3) {
            lines.append(QStringLiteral("no partition %1").arg(partition + 1));
            return false;
        }
        if (!armCodeOk(r)) {
            lines.append(QStringLiteral("wrong access code"));
            return false;
        }
        quint8 byte = 0;
        switch (at(0) & 0xF0) {
        case 0x00: byte = 0x00; break;
        case 0x80: byte = 0x0C; break;
        case 0x90: byte = 0x0B; break;
        case 0xA0: byte = 0x4C; break;
        default: lines.append(QStringLiteral("unknown arm code")); return false;
        }
        s_.partitions[partition] = byte;
        lines.append(partitionText(partition + 1, byte));
        return true;
    }
    case 0x2002:
        // Replaces the whole bypass set; bits above the zone count are dropped, so with 24 zones
        // FF FF FF FF leaves 0x00FFFFFF.
        s_.zonesBypassed = lsb32(r, 0) & zoneMask(s_.zoneCount);
        lines.append(QStringLiteral("bypassed zones %1").arg(numbers(s_.zonesBypassed, 32)));
        return true;
    case 0x2003:
        if (at(0) == 0x6C) {
            // Zero seconds is enough whatever bellSetAtMs_ holds, because bellLocked never goes
            // below 0.
            bellSetSeconds_ = 0;
            lines.append(QStringLiteral("bell cancelled"));
            return true;
        }
        // The relay byte must come twice and be followed by 0: D3 05 05 00 switches relays 1 and 3
        // on and the others off, while D3 05 04 00 is refused.
        if (at(0) == 0xD3 && at(1) == at(2) && at(3) == 0) {
            s_.relays = at(1) & 0x7F;
            lines.append(QStringLiteral("relays on: %1").arg(numbers(s_.relays, 7)));
            return true;
        }
        lines.append(QStringLiteral("not a bell or relay command"));
        return false;
    case 0x2004:
        if (at(0) != 0xC3) {
            lines.append(QStringLiteral("not a fire sensor reset"));
            return false;
        }
        ++s_.fireSensorResets;
        lines.append(QStringLiteral("fire sensors reset"));
        return true;
    case 0x2000: {
        const QDateTime clock = FromClockWord(r.left(4));
        if (!clock.isValid()) {
            lines.append(QStringLiteral("not a valid clock word"));
            return false;
        }
        s_.clock = clock;
        // The base time and this mark belong together. With the old mark, the new clock would jump
        // ahead by the time since the previous setting.
        clockSetAtMs_ = elapsedMs();
        lines.append(QStringLiteral("clock set to %1").arg(clockText(clock)));
        return true;
    }
    case 0x1000:
        if (r.left(4) != QByteArray(4, '\0')) {
            lines.append(QStringLiteral("not a log clear"));
            return false;
        }
        clearLogLocked(lines);
        return true;
    default:
        return false;
    }
}

bool LivePanel::applyQuimbo(int address, const QByteArray& r, QStringList& lines)
{
    const auto at = [&r](int i) { return quint8(r[i]); };
    switch (address) {
    case 0x2001:
        // This family has a single partition, so a low nibble other than 0 is refused before the
        // code is looked at.
        if (at(0) & 0x0F) {
            lines.append(QStringLiteral("no partition %1").arg((at(0) & 0x0F) + 1));
            return false;
        }
        if (!armCodeOk(r)) {
            lines.append(QStringLiteral("wrong access code"));
            return false;
        }
        // The arming state is bits 0 to 3, and bits 4 to 6 survive both arm and disarm: a state of
        // 0x21 becomes 0x20 when disarmed. The test timer reset shares the address and leaves the
        // arming state alone.
        switch (at(0)) {
        case 0x00: s_.quimboState = quint8(s_.quimboState & 0x70); lines.append(QStringLiteral("disarmed")); return true;
        case 0x80: s_.quimboState = quint8((s_.quimboState & 0x70) | 1); lines.append(QStringLiteral("armed (normal)")); return true;
        case 0x10: ++s_.periodicTestResets; lines.append(QStringLiteral("periodic test timer reset")); return true;
        default: lines.append(QStringLiteral("unknown arm code")); return false;
        }
    case 0x2002:
        // One byte holds the bypass here, so the mask stops at eight zones; with four zones, 0xFF
        // leaves 0x0F. The other bytes of the record are not read.
        s_.zonesBypassed = at(0) & zoneMask(std::min(s_.zoneCount, 8));
        lines.append(QStringLiteral("bypassed zones %1").arg(numbers(s_.zonesBypassed, 8)));
        return true;
    case 0x2003:
        if (at(0) != 0x6C) {
            lines.append(QStringLiteral("not a bell command"));
            return false;
        }
        bellSetSeconds_ = 0;
        lines.append(QStringLiteral("bell cancelled"));
        return true;
    case 0x2004: {
        // Minutes since midnight, low byte first: 1F 05 is 1311, or 21:51. The month counts from
        // 0, hence the + 1 below. The record carries no seconds, so the clock starts on the full
        // minute.
        const int minutes = at(0) | (at(1) << 8);
        const QDate date(2000 + at(4), at(3) + 1, at(2));
        if (minutes >= 24 * 60 || !date.isValid() || at(4) > 99) {
            lines.append(QStringLiteral("not a valid clock"));
            return false;
        }
        s_.clock = wall(date, QTime(minutes / 60, minutes % 60));
        clockSetAtMs_ = elapsedMs();
        lines.append(QStringLiteral("clock set to %1").arg(clockText(s_.clock)));
        return true;
    }
    case 0x2005:
        if (at(0) != 0) {
            lines.append(QStringLiteral("not a log clear"));
            return false;
        }
        clearLogLocked(lines);
        return true;
    default:
        return false;
    }
}

// Handles the clock frame and the system block. The block states the wanted partitions, relays and
// bypass as a whole, so each is compared with the present state and only differences produce a
// line, whereas the clear, bell and reset bytes act when they are not 0.
bool LivePanel::ApplyFrame(quint8 command, const QByteArray& data, int partCount, int zoneByteCount)
{
    if (family_ != LiveFamily::Tarsel)
        return false;
    if (command == 0x60) {
        const QDateTime clock = data.size() == 4 ? FromClockWord(data) : QDateTime();
        if (!clock.isValid()) {
            refused(QStringLiteral("refused the clock frame: %1").arg(QString::fromLatin1(data.toHex(' '))));
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(lock_);
            s_.clock = clock;
            clockSetAtMs_ = elapsedMs();
        }
        applied({QStringLiteral("clock set to %1").arg(clockText(clock))}, true);
        return true;
    }
    if (command != 0xE0)
        return false;
    // Log clear, bell cancel, relays, partition bytes, zone bytes, sensor reset. Two partitions
    // and three zone bytes make 9 bytes, with partitions at 3 and 4, zones at 5 to 7 and the reset
    // at 8.
    const int expected = 2 + 1 + partCount + zoneByteCount + 1;
    // The limits of 4 matter beyond the size: partitions has four entries, and a fifth zone byte
    // would be shifted by 32, out of a 32-bit value.
    if (data.size() != expected || partCount < 1 || partCount > 4 || zoneByteCount < 1 || zoneByteCount > 4) {
        refused(QStringLiteral("refused the command frame: %1 data bytes, %2 expected").arg(data.size()).arg(expected));
        return false;
    }
    const auto at = [&data](int i) { return quint8(data[i]); };
    QStringList lines;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (at(0))
            clearLogLocked(lines);
        if (at(1)) {
            bellSetSeconds_ = 0;
            lines.append(QStringLiteral("bell cancelled"));
        }
        const quint8 relays = at(2) & 0x7F;
        if (relays != s_.relays) {
            s_.relays = relays;
            lines.append(QStringLiteral("relays on: %1").arg(numbers(relays, 7)));
        }
        for (int p = 0; p < partCount; ++p) {
            if (at(3 + p) != s_.partitions[p]) {
                s_.partitions[p] = at(3 + p);
                lines.append(partitionText(p + 1, at(3 + p)));
            }
        }
        quint32 bypass = 0;
        for (int i = 0; i < zoneByteCount; ++i)
            bypass |= quint32(at(3 + partCount + i)) << (8 * i);
        // Masked before the comparison, so that bits above the zone count do not show up as a
        // change each time the same frame arrives.
        bypass &= zoneMask(s_.zoneCount);
        if (bypass != s_.zonesBypassed) {
            s_.zonesBypassed = bypass;
            lines.append(QStringLiteral("bypassed zones %1").arg(numbers(bypass, 32)));
        }
        if (at(expected - 1)) {
            ++s_.fireSensorResets;
            lines.append(QStringLiteral("fire sensors reset"));
        }
        // Such a frame still counts as an applied command, so a caller waiting for it is released.
        if (lines.isEmpty())
            lines.append(QStringLiteral("command frame changed nothing"));
    }
    applied(lines, true);
    return true;
}

// The thread is made at the first switch-on and then kept; switching off parks it until the next
// call. The settings are written before it starts, so its first read of the seed is the right one.
// An interval under 10 ms is raised to 10.
void LivePanel::SetLife(bool on, quint32 seed, int intervalMs)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        lifeOn_ = on;
        lifeSeed_ = seed;
        lifeIntervalMs_ = std::max(intervalMs, 10);
    }
    lifeWake_.notify_all();
    if (on && !life_.joinable())
        life_ = std::thread([this] { lifeLoop(); });
}

// Holds lock_ except while waiting and while reporting. After each interval it makes one change: a
// roll of 0 to 69 flips a zone, 70 to 84 flips AC loss and 85 to 99 flips battery low.
void LivePanel::lifeLoop()
{
    std::unique_lock<std::mutex> lock(lock_);
    std::mt19937 random(lifeSeed_);
    quint32 seed = lifeSeed_;
    while (!lifeStop_) {
        if (!lifeOn_) {
            lifeWake_.wait(lock);
            continue;
        }
        // Only a different seed restarts the sequence. Switching life off and on with the same
        // seed goes on where it stopped.
        if (seed != lifeSeed_) {
            seed = lifeSeed_;
            random.seed(seed);
        }
        // Being woken before the interval ends means that the settings may have changed, so the
        // loop reads them again and waits a full interval anew.
        if (lifeWake_.wait_for(lock, std::chrono::milliseconds(lifeIntervalMs_)) == std::cv_status::no_timeout)
            continue;
        if (!lifeOn_ || lifeStop_)
            continue;
        QStringList lines;
        const int roll = int(random() % 100);
        if (roll < 70) {
            // With four zones, a draw of 10 gives 10 % 4 + 1, which is zone 3. The zones hit by a
            // seed therefore depend on the zone count as well.
            const int zone = int(random() % quint32(s_.zoneCount)) + 1;
            const quint64 bit = quint64(1) << (zone - 1);
            s_.zonesOpen ^= bit;
            lines.append(QStringLiteral("zone %1 %2").arg(zone).arg(s_.zonesOpen & bit ? QStringLiteral("opened")
                                                                                       : QStringLiteral("closed")));
        } else {
            const LiveTrouble trouble = roll < 85 ? LiveTrouble::AcLoss : LiveTrouble::BatteryLow;
            bool came = false;
            if (family_ == LiveFamily::Wireless) {
                bool& flag = trouble == LiveTrouble::AcLoss ? s_.wireless.acLoss : s_.wireless.batteryLow;
                flag = !flag;
                came = flag;
            } else {
                quint8& byte = family_ == LiveFamily::Quimbo ? s_.quimboTroubles : s_.systemByte0;
                const int bit = family_ == LiveFamily::Quimbo ? QuimboTroubleBit(trouble, s_.level202)
                                                              : (trouble == LiveTrouble::AcLoss ? 6 : 5);
                byte ^= quint8(1u << bit);
                came = (byte & (1u << bit)) != 0;
            }
            lines.append(QStringLiteral("%1 %2").arg(trouble == LiveTrouble::AcLoss ? QStringLiteral("AC loss") : QStringLiteral("battery low"),
                                                     came ? QStringLiteral("came") : QStringLiteral("went")));
        }
        // Added directly because lock_ is held and applied() would take it again. commands_ is
        // left alone, which keeps these changes apart from the program's commands.
        appliedLines_ += lines;
        // Released before the listener runs, since it may call back into this object.
        lock.unlock();
        changed_.notify_all();
        tell(lines);
        lock.lock();
    }
}

// 14:05 is 845 minutes, 0x034D, and gives 4D 03 as the first two bytes. The year is held to 0 to
// 255 so that it fits its byte.
QByteArray LivePanel::QuimboClockBytes(const QDateTime& clock)
{
    const QTime t = clock.time();
    const QDate d = clock.date();
    const int minutes = t.hour() * 60 + t.minute();
    QByteArray b(6, '\0');
    b[0] = char(minutes & 0xFF);
    b[1] = char((minutes >> 8) & 0xFF);
    b[2] = char(d.day());
    b[3] = char(d.month() - 1);
    b[4] = char(std::clamp(d.year() - 2000, 0, 255));
    b[5] = char(t.second());
    return b;
}

// Packs the fields so that 2026-01-01 00:00:00 becomes 34 21 00 00. Seconds are halved to fit five
// bits, so an odd second loses one.
QByteArray LivePanel::ClockWord(const QDateTime& clock)
{
    const QDate d = clock.date();
    const QTime t = clock.time();
    // Years before 2000 are kept as 1900 plus the value (50 to 99).
    const quint32 year = quint32(d.year() >= 2000 ? d.year() - 2000 : d.year() - 1900) & 0x7F;
    const quint32 word = (year << 25) | (quint32(d.month()) << 21) | (quint32(d.day()) << 16) | (quint32(t.hour()) << 11) |
                         (quint32(t.minute()) << 5) | quint32(t.second() / 2);
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((word >> (24 - 8 * i)) & 0xFF);
    return b;
}

// Undoes ClockWord; an invalid QDateTime stands for a short word or impossible fields, and callers
// refuse the command on it. Year values up to 49 fall in the 2000s, and 50 is 1950.
QDateTime LivePanel::FromClockWord(const QByteArray& word)
{
    if (word.size() < 4)
        return QDateTime();
    quint32 w = 0;
    for (int i = 0; i < 4; ++i)
        w = (w << 8) | quint8(word[i]);
    const int y = int(w >> 25);
    const QDate date(y < 50 ? 2000 + y : 1900 + y, int((w >> 21) & 0x0F), int((w >> 16) & 0x1F));
    const int hour = int((w >> 11) & 0x1F);
    const int minute = int((w >> 5) & 0x3F);
    const int second = int(w & 0x1F) * 2;
    // The bit fields can hold more than a real time does: five bits allow hour 31, and a seconds
    // field of 30 would mean 60. QDate rejects a month of 0 or 13 by itself.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return QDateTime();
    return wall(date, QTime(hour, minute, second));
}

QByteArray LivePanel::QuimboStatus(const LiveState& s)
{
    QByteArray b;
    // The bell bit is set while at least one second remains, so it goes out by itself as snapshots
    // are taken later.
    b.append(char((s.quimboState & 0x7F) | (s.bellSeconds > 0 ? 0x80 : 0)));
    b.append(char(s.quimboTroubles));
    b.append(char(s.zonesBypassed & 0xFF));
    b.append(char(s.zonesOpen & 0xFF));
    b.append(QuimboClockBytes(s.clock));
    return b;
}

QByteArray LivePanel::TarselBlock(const LiveState& s, int address)
{
    switch (address) {
    case 0x2000: return ClockWord(s.clock);
    case 0x2001: return QByteArray(reinterpret_cast<const char*>(s.partitions.data()), 4);
    // The 64-bit zone set is cut to its low 32 bits, the zones this block has room for.
    case 0x2002: return lsb32Bytes(quint32(s.zonesBypassed));
    case 0x2003: {
        QByteArray b(4, '\0');
        b[0] = char(s.systemByte0);
        b[1] = char(s.bellSeconds);
        b[2] = char(s.relays);
        b[3] = char(s.systemByte3);
        return b;
    }
    case 0x2004: return lsb32Bytes(quint32(s.zonesOpen));
    // An address without a block gives an empty array, which callers can tell from the 4-byte
    // blocks above.
    default: return QByteArray();
    }
}

QByteArray LivePanel::TarselStatus(const LiveState& s)
{
    // System byte 3 would be the byte after the relays; the clock word starts there.
    return TarselBlock(s, 0x2001) + TarselBlock(s, 0x2002) + TarselBlock(s, 0x2004) + TarselBlock(s, 0x2003).left(3) +
           TarselBlock(s, 0x2000);
}

}  // namespace pravel::sim
