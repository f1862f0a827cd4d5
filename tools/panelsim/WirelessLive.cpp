// What the wireless families (types 6, 10, 11 and 15) answer of their live state: the framed
// status and bypass answers, and the block protocol's status records in the panel's own form,
// which the program's dispatcher turns into the layout of the framed answer.

#include "tools/panelsim/LivePanel.h"

#include <algorithm>

namespace pravel::sim {

namespace {

quint8 bcd(int value)
{
    return quint8(((value / 10) << 4) | (value % 10));
}

QByteArray lsbBytes(quint64 value, int count)
{
    QByteArray b(count, '\0');
    for (int i = 0; i < std::min(count, 8); ++i)
        b[i] = char((value >> (8 * i)) & 0xFF);
    return b;
}

// Writes bytes into held from offset, growing it where it is shorter.
void put(QByteArray& held, int offset, const QByteArray& bytes)
{
    if (held.size() < offset + bytes.size())
        held.resize(offset + bytes.size(), '\0');
    std::copy(bytes.constBegin(), bytes.constEnd(), held.begin() + offset);
}

// Bit k set where the status byte of expander k + 1 has the bits of mask equal to value.
quint8 expanderBits(const LiveWireless& w, quint8 mask, quint8 value)
{
    quint8 bits = 0;
    for (int k = 0; k < 4; ++k)
        bits |= quint8((w.expanders[k] & mask) == value ? 1u << k : 0u);
    return bits;
}

}  // namespace

quint8 LivePanel::WirelessBellByte(const LiveState& s)
{
    const bool tens = s.panelType == 10 || s.panelType == 15;
    const int value = tens ? (s.bellSeconds + 9) / 10 : s.bellSeconds;
    return quint8(std::clamp(value, 0, 255));
}

QByteArray LivePanel::WirelessClock(const QDateTime& clock)
{
    const QDate d = clock.date();
    const QTime t = clock.time();
    const quint32 value = (quint32(std::clamp(d.year() - 2000, 0, 127)) << 25) | (quint32(d.month()) << 21) |
                          (quint32(d.day()) << 16) | (quint32(t.hour()) << 11) | (quint32(t.minute()) << 5) |
                          quint32(t.second() / 2);
    return lsbBytes(value, 4);
}

QByteArray LivePanel::WirelessStatus(const LiveState& s)
{
    const LiveWireless& w = s.wireless;
    QByteArray b(54, '\0');
    b[0] = char((w.armState & 0x0F) | (w.homeAutomationOff ? 0x20 : 0) | (w.batteryLow ? 0x40 : 0) | (w.acLoss ? 0x80 : 0));
    b[1] = char(w.clockValid ? 0x03 : 0x00);
    // The open zones share their bytes from 8 on with the bell time and the clock.
    put(b, 2, lsbBytes(s.zonesOpen, 6));
    b[8] = char(WirelessBellByte(s));
    put(b, 9, WirelessClock(s.clock));
    b[13] = char(std::clamp(w.gsmLevel, 0, 255));
    return b;
}

QByteArray LivePanel::WirelessBypass(const LiveState& s)
{
    return lsbBytes(s.zonesBypassed, 8);
}

QByteArray LivePanel::WirelessBlockRecord(const LiveState& s, int type, QByteArray held)
{
    const LiveWireless& w = s.wireless;
    switch (type) {
    case 0: {
        if (held.size() < 17)
            held.resize(17, '\0');
        held[0] = char(w.armState & 0x0F);
        held[1] = char((w.batteryLow ? 0x40 : 0) | (w.acLoss ? 0x80 : 0));
        held[2] = char(w.clockValid ? 0x03 : 0x00);
        held[4] = char(WirelessBellByte(s));
        held[5] = char(std::clamp(w.gsmLevel, 0, 255));
        const QDate d = s.clock.date();
        const QTime t = s.clock.time();
        const int fields[] = {t.second(), t.minute(), t.hour(), d.year() % 100, d.month(), d.day()};
        for (int i = 0; i < 6; ++i)
            held[6 + i] = char(bcd(fields[i]));
        held[12] = char(w.outputs);
        held[16] = char(w.wifiLevel);
        return held;
    }
    case 1:
        put(held, 0, lsbBytes(s.zonesOpen, std::max(int(held.size()), 5)));
        return held;
    case 3:
        put(held, 0, lsbBytes(s.zonesBypassed, std::max(int(held.size()), 5)));
        return held;
    case 11:
        put(held, 0, lsbBytes(w.unitsOn, 2));
        return held;
    case 5:
    case 7:
    case 9: {
        // Zones 1 to 32 (devices 0 to 31): tamper (record 5 from byte 5), out of sync (record 7
        // from byte 2), low battery (record 9 from byte 4).
        const int from = type == 5 ? 5 : type == 7 ? 2 : 4;
        quint64 bits = 0;
        for (int i = 0; i < 32 && i < w.deviceStatus.size(); ++i) {
            const quint8 d = quint8(w.deviceStatus[i]);
            const bool on = type == 5 ? (d & 0x08) : type == 7 ? (d & 0x04) : (d & 0x03) == 0;
            bits |= quint64(on ? 1 : 0) << i;
        }
        if (held.size() < from + 4)
            held.resize(from + 4, '\0');
        put(held, from, lsbBytes(bits, 4));
        if (type == 9)
            held[1] = char(expanderBits(w, 0x02, 0x02));
        return held;
    }
    case 6:
    case 8:
        // The zone expanders: supervision lost (record 6, byte 2), AC loss (record 8, byte 0).
        if (held.size() < 3)
            held.resize(3, '\0');
        if (type == 6)
            held[2] = char(expanderBits(w, 0x0C, 0x0C));
        else
            held[0] = char((quint8(held[0]) & 0xF0) | expanderBits(w, 0x01, 0x01));
        return held;
    case 12: {
        // The signal strength of devices 0 to 41, two to a byte (the even one low).
        if (held.size() < 21)
            held.resize(21, '\0');
        for (int i = 0; i < 42 && i < w.deviceStatus.size(); ++i) {
            const quint8 level = (quint8(w.deviceStatus[i]) >> 5) & 0x07;
            quint8 b = quint8(held[i / 2]);
            b = i % 2 == 0 ? quint8((b & 0xF0) | level) : quint8((b & 0x0F) | (level << 4));
            held[i / 2] = char(b);
        }
        return held;
    }
    case 13:
        put(held, 17, QByteArray(1, char(w.rssiLevel & 0x0F)));
        return held;
    default:
        return held;
    }
}

}  // namespace pravel::sim
