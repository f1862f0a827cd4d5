#include "tools/panelsim/WirelessLog.h"

#include <algorithm>

namespace pravel::sim {

namespace {

QByteArray littleEndian(quint64 value, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = char((value >> (8 * i)) & 0xFF);
    return out;
}

// One event of each kind the log shows: code, number, device value.
struct Event {
    int code, number, device;
};

constexpr Event kEvents[] = {
    {3, 4, 0},      // zone 4 alarm
    {7, 4, 0},      // its restore
    {13, 0x41, 0},  // keyfob 1 full arm
    {16, 2, 0},     // user 2 disarm
    {24, 1, 17},    // keypad 1 battery low
    {28, 0xF3, 0},  // PSTN module AC loss
    {11, 9, 0},     // zone 9 tamper
    {53, 1, 24},    // repeater 1 supervision loss
    {14, 0x02, 0},  // user 2 part arm
    {38, 2, 0},     // jamming
};

}  // namespace

WirelessLogLayout DefaultWirelessLayout(int panelType)
{
    return panelType == 15 ? WirelessLogLayout::Channel : WirelessLogLayout::Basic;
}

QByteArray WirelessBasicRecord(int reportByte, int code, int number, int device, const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    const quint32 date = quint32(h.second() / 2) | quint32(h.minute()) << 5 | quint32(h.hour()) << 11 |
                         quint32(d.day()) << 16 | quint32(d.month()) << 21 | quint32(d.year() - 2000) << 25;
    QByteArray r;
    r += char(reportByte);
    r += char(code);
    r += char(number);
    r += char(device);
    return r + littleEndian(date, 4);
}

QByteArray WirelessChannelRecord(int channels, bool disabled, int code, int number, int device, const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    const quint64 v = quint64(channels & 0xFFF) | quint64(disabled) << 13 | quint64(code & 0xFF) << 14 |
                      quint64(number & 0xFF) << 22 | quint64(device & 0xFF) << 30 | quint64(h.minute()) << 38 |
                      quint64(h.hour()) << 44 | quint64(d.day()) << 49 | quint64(d.month()) << 54 |
                      quint64(d.year() - 2000) << 58;
    return littleEndian(v, 8);
}

QByteArray GeneratedWirelessLog(WirelessLogLayout layout, int records, const QDateTime& oldest, int stepMinutes)
{
    // Report bytes of the basic layout: not reported, reported to receiver 1, failed, canceled,
    // reporting off (bit 7: the result is valid).
    static constexpr int kReports[] = {0x81, 0x8B, 0x85, 0x87, 0x80};
    // Channel states: reported on 1, failed on 2 and canceled on 3, none.
    static constexpr int kChannels[] = {0x001, 0x02C, 0x000, 0x00C};
    QByteArray log;
    for (int k = std::max(records, 0) - 1; k >= 0; --k) {
        const QDateTime t = oldest.addSecs(qint64(k) * stepMinutes * 60 + (k % 30) * 2);
        const Event& e = kEvents[k % std::size(kEvents)];
        if (layout == WirelessLogLayout::Channel)
            log += WirelessChannelRecord(kChannels[k % std::size(kChannels)], k % 11 == 10, e.code, e.number, e.device, t);
        else
            log += WirelessBasicRecord(kReports[k % std::size(kReports)], e.code, e.number, e.device, t);
    }
    return log;
}

QByteArray GeneratedWirelessLog(WirelessLogLayout layout, int records)
{
    return GeneratedWirelessLog(layout, records, QDateTime(QDate(2026, 2, 20), QTime(7, 0), Qt::UTC), 53);
}

}  // namespace pravel::sim
