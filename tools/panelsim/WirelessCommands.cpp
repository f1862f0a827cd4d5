// What the wireless families do with the monitor's commands: arming, bypass, the bell, the clock,
// the event log, home automation, a limited user code, the reset and the two advanced modes, on
// the framed link as command texts and on the block protocol as remote commands; and the pages
// the monitor reads (device states, zone expanders, home automation, the Lanveto module).

#include "tools/panelsim/LivePanel.h"

#include <algorithm>

namespace pravel::sim {

namespace {

// Turns command bytes into changes of the simulated panel's live state, along two entry paths.
// ApplyWirelessCommand takes a command text with its data and builds the answer;
// ApplyRemoteCommand takes a numeric sub-code and a body and only reports success. Both check
// lengths and values, change the state through shared helpers or under lock_, gather report lines
// and hand them to applied() last, so a refused command returns false without getting there. State
// pages are built from a snapshot, apart from this path. The free functions at the top translate
// between wire encodings and stored values.
int fromBcd(quint8 b)
{
    return (b >> 4) * 10 + (b & 0x0F);
}

// Least significant byte first whatever the host's byte order: 0x00010005 becomes 05 00 01 00.
QByteArray lsb32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// The arming state an arm digit of the framed link leaves (the monitor's state list): 0 disarm,
// 1 full, 2 part, 3 perimeter (4), 4 full + perimeter (5), 5 part + perimeter (6); 6 and 7 disarm
// a partition; 8 instant (full + instant, 9).
int armStateOfDigit(int digit)
{
    switch (digit) {
    case 0:
    case 6:
    case 7: return 0;
    case 8: return 9;
    // The stored states skip 3, so digits above 2 move up by one: digit 2 stays 2, digit 3 becomes
    // 4 and digit 5 becomes 6.
    default: return digit + (digit > 2 ? 1 : 0);
    }
}

// The same for the mode byte of the block protocol's arm command.
int armStateOfMode(int mode)
{
    switch (mode) {
    case 0x00:
    case 0x0E:
    case 0x0F: return 0;
    case 0x01: return 1;
    case 0x02: return 2;
    case 0x03: return 3;
    case 0x05: return 5;
    case 0x08: return 9;
    case 0x0D: return 6;
    // -1 marks a mode byte with no arming state; ApplyRemoteCommand refuses the command on it.
    default: return -1;
    }
}

}  // namespace

// Takes lock_ itself, and a std::mutex is not recursive, so a caller must not already hold it.
void LivePanel::armWireless(int state, QStringList& lines)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        s_.wireless.armState = quint8(state);
    }
    lines.append(QStringLiteral("arming state %1").arg(state));
}

void LivePanel::setWirelessClock(const QDate& date, int hour, int minute, QStringList& lines)
{
    // The time is built from hour and minute alone, so setting the clock puts the seconds back to
    // 0.
    const QDateTime clock(date, QTime(hour, minute), Qt::UTC);
    SetClock(clock);
    lines.append(QStringLiteral("clock set to %1").arg(clock.toString(QStringLiteral("yyyy-MM-dd hh:mm"))));
}

QByteArray LivePanel::WirelessWindow(const LiveState& s, int address, int count)
{
    QByteArray window(512, '\0');
    const QByteArray& devices = s.wireless.deviceStatus;
    // At most 255 device bytes are copied, which keeps a longer list out of the expander bytes
    // that start at 255.
    std::copy(devices.constBegin(), devices.constBegin() + std::min<qsizetype>(devices.size(), 255), window.begin());
    const auto& e = s.wireless.expanders;
    if (s.panelType == 10) {
        // Type 10 reports them in a status record: AC loss (bits 0-3) and low battery (bits
        // 4-7) at its byte 5, lost supervision at byte 12.
        quint8 power = 0;
        quint8 lost = 0;
        for (int k = 0; k < 4; ++k) {
            // Expander k sets bit k for its 0x01 flag and bit k + 4 for its 0x02 flag. With both
            // flags on the second expander (k = 1) alone, power is 0x22.
            power |= quint8(((e[k] & 0x01) ? 1u << k : 0u) | ((e[k] & 0x02) ? 1u << (k + 4) : 0u));
            lost |= quint8((e[k] & 0x08) ? 1u << k : 0u);
        }
        window[255 + 5] = char(power);
        window[255 + 12] = char(lost);
    } else {
        for (int k = 0; k < 4; ++k)
            window[255 + k] = char(e[k]);
    }
    // The result has exactly count bytes even past the end of the window: address 510 with count 4
    // gives the last two bytes and two zeros. A negative count gives an empty array.
    return window.mid(std::clamp(address, 0, 511), std::max(count, 0)).leftJustified(std::max(count, 0), '\0');
}

bool LivePanel::ApplyWirelessCommand(const QByteArray& command, const QByteArray& data, QByteArray& answer)
{
    QStringList lines;
    answer.clear();
    // The two read commands, HS and CPI, return from their own blocks and so never reach applied()
    // at the end.
    if (command == "HS") {
        const LiveState s = Snapshot();
        // Units 1 to 16, then the outputs: state at bits 16 and 18, their markers (1: not
        // reported) at 17 and 19 stay clear.
        const quint32 w = s.wireless.unitsOn | ((s.wireless.outputs & 0x01) ? 1u << 16 : 0u) |
                          ((s.wireless.outputs & 0x02) ? 1u << 18 : 0u);
        answer = "HS" + lsb32(w);
        return true;
    }
    if (command == "CPI") {
        const LiveState s = Snapshot();
        // Padding and truncating to 4 and 6 bytes keeps the answer at 17 bytes in all, whatever
        // lengths the state holds.
        answer = "CPI" + lsb32(s.wireless.lanvetoStatus) + s.wireless.lanvetoIp.leftJustified(4, '\0', true) +
                 s.wireless.lanvetoMac.leftJustified(6, '\0', true);
        return true;
    }
    if (command.size() == 4 && command.startsWith("CPA") && command[3] >= '0' && command[3] <= '9' && data.isEmpty()) {
        const int state = armStateOfDigit(command[3] - '0');
        armWireless(state, lines);
        // Type 11 answers with the state it is in; the others echo the command and add it.
        answer = type_ == 11 ? QByteArray("CPA") + char(state) : command + char(state);
    } else if (command == "CPB" && data.size() == 6) {
        // Zone 1 is bit 0 of the first byte, so data 05 00 00 00 00 00 bypasses zones 1 and 3.
        quint64 mask = 0;
        for (int i = 0; i < 6; ++i)
            mask |= quint64(quint8(data[i])) << (8 * i);
        SetZonesBypassed(mask);
        lines.append(QStringLiteral("bypassed zones %1").arg(mask, 12, 16, QLatin1Char('0')));
        // The snapshot is taken after the change, so the answer carries the bypass state now held,
        // as 8 bytes against the 6 received.
        answer = "CPB" + WirelessBypass(Snapshot());
    } else if (command == "CPC" && data.isEmpty()) {
        SetBellSeconds(0);
        lines.append(QStringLiteral("bell cancelled"));
        answer = command;
    } else if (command == "CPT" && data.size() == 4) {
        // Only bytes 1 (minute) and 2 (hour) are used, both BCD: 0x30 and 0x07 mean 07:30. The
        // date stays as the panel's clock has it.
        setWirelessClock(Clock().date(), fromBcd(quint8(data[2])), fromBcd(quint8(data[1])), lines);
        answer = command;
    } else if (command == "CPD" && data.size() == 7) {
        const QDate date(2000 + fromBcd(quint8(data[0])), fromBcd(quint8(data[1])), fromBcd(quint8(data[2])));
        if (!date.isValid())
            return false;
        setWirelessClock(date, fromBcd(quint8(data[5])), fromBcd(quint8(data[4])), lines);
        answer = command;
    } else if (command == "CPZ" && data.isEmpty()) {
        // The lock lasts until the end of this branch, so applied() below runs after its release.
        std::lock_guard<std::mutex> lock(lock_);
        clearLogLocked(lines);
        answer = command;
    } else if (command == "CPR" && data.isEmpty()) {
        std::lock_guard<std::mutex> lock(lock_);
        ++s_.wireless.resets;
        lines.append(QStringLiteral("system reset"));
        answer = command;
    } else if (command == "HA" && data.size() == 2) {
        const int unit = quint8(data[0]);
        const bool on = data[1] != 0;
        // The refusal is only noted under the lock and returned after it; an unknown unit leaves
        // the state untouched.
        bool known = true;
        {
            std::lock_guard<std::mutex> lock(lock_);
            LiveWireless& w = s_.wireless;
            if (unit >= 1 && unit <= 16)
                w.unitsOn = quint16(on ? w.unitsOn | (1u << (unit - 1)) : w.unitsOn & ~(1u << (unit - 1)));
            else if (unit == 30 || unit == 31)
                w.outputs = quint8(on ? w.outputs | (1u << (unit - 30)) : w.outputs & ~(1u << (unit - 30)));
            else
                known = false;
        }
        if (!known)
            return false;
        lines.append(QStringLiteral("unit %1 %2").arg(unit).arg(on ? QStringLiteral("on") : QStringLiteral("off")));
        // The answer gives the state as 0 or 1, even where the request used another nonzero value
        // for on.
        answer = command + char(unit) + char(on ? 1 : 0);
    } else if (command.size() >= 2 && command[0] == 'C' && data.size() == 18) {
        // This branch also catches other texts starting with C that come with 18 bytes. Those
        // whose remainder is not a number from 1 to 99 are refused here: "C07" is user 7, while
        // "CPB" fails in toInt.
        bool number = false;
        const int user = command.mid(1).toInt(&number);
        if (!number || user < 1 || user > 99)
            return false;
        {
            std::lock_guard<std::mutex> lock(lock_);
            s_.wireless.limitedUser = user;
            s_.wireless.limitedCode = data;
        }
        lines.append(QStringLiteral("limited code of user %1").arg(user));
        answer = command;
    } else {
        return false;
    }
    applied(lines, true);
    return true;
}

bool LivePanel::ApplyRemoteCommand(int subCode, const QByteArray& body)
{
    QStringList lines;
    // Missing bytes read as 0, so a case may decode before checking the length. The size test must
    // stay, or an empty body in case 1 would pass as mode 0 and disarm.
    const auto at = [&body](int i) { return i < body.size() ? quint8(body[i]) : quint8(0); };
    switch (subCode) {
    case 1: {
        const int state = armStateOfMode(at(0));
        if (body.size() != 1 || state < 0)
            return false;
        armWireless(state, lines);
        break;
    }
    case 6: {
        if (body.size() != 6)
            return false;
        quint64 mask = 0;
        for (int i = 0; i < 6; ++i)
            mask |= quint64(at(i)) << (8 * i);
        SetZonesBypassed(mask);
        lines.append(QStringLiteral("bypassed zones %1").arg(mask, 12, 16, QLatin1Char('0')));
        break;
    }
    case 7:
        SetBellSeconds(0);
        lines.append(QStringLiteral("bell cancelled"));
        break;
    case 9: {
        QByteArray answer;
        // Returns directly because ApplyWirelessCommand already calls applied(); breaking out
        // instead would report the change twice.
        return body.size() == 2 && ApplyWirelessCommand("HA", QByteArray(1, char(at(0))) + char(at(1) ? 0xFF : 0x00), answer);
    }
    case 10:
        if (body.size() != 3)
            return false;
        setWirelessClock(Clock().date(), fromBcd(at(2)), fromBcd(at(1)), lines);
        break;
    case 11: {
        const QDate date(2000 + fromBcd(at(0)), fromBcd(at(1)), fromBcd(at(2)));
        if (body.size() != 3 || !date.isValid())
            return false;
        const QTime time = Clock().time();
        setWirelessClock(date, time.hour(), time.minute(), lines);
        break;
    }
    case 12: {
        // The braces of the case end the lock before applied() is called after the switch.
        std::lock_guard<std::mutex> lock(lock_);
        clearLogLocked(lines);
        break;
    }
    case 14:
    case 15: {
        std::lock_guard<std::mutex> lock(lock_);
        ++(subCode == 14 ? s_.wireless.quickRegistrations : s_.wireless.serviceModes);
        lines.append(subCode == 14 ? QStringLiteral("quick registration mode") : QStringLiteral("service mode"));
        break;
    }
    default:
        return false;
    }
    applied(lines, true);
    return true;
}

}  // namespace pravel::sim
