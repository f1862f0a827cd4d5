// The data half of the wireless monitor: how the system status record of each link family fills
// the status block, how bypass masks and open zones meet, which replies it refuses, and the texts
// it gives the panel clock, the bell and the signal levels.

#include "foundation/Utils.h"
#include "link/GprsProt.h"
#include "link/Identify.h"
#include "link/LinkState.h"
#include "monitor/MonWLess.h"
#include "monitor/MonWLessLayout.h"
#include "tests/monitor/MonitorFixture.h"

#include <gtest/gtest.h>

namespace pravel {
namespace {

using namespace test;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// The framed answer: header (0x80 | payload), 'X', the echo, the data, check byte.
QByteArray framedReply(const QByteArray& echo, const QByteArray& data)
{
    return QByteArray(1, char(0x80 | (echo.size() + data.size()))) + 'X' + echo + data + '\0';
}

// A system status record: system byte, flags, the open zones from byte 2, the bell at byte 8,
// the packed clock at bytes 9-12, the GSM level at 13, padded to length.
QByteArray record(quint8 system, quint8 flags, quint64 open, quint8 bell, const QByteArray& clock, quint8 gsm, int length = 54)
{
    QByteArray r(length, '\0');
    r[0] = char(system);
    r[1] = char(flags);
    for (int i = 0; i < 8; ++i)
        r[2 + i] = char((open >> (8 * i)) & 0xFF);
    r[8] = char(bell);
    for (int i = 0; i < 4; ++i)
        r[9 + i] = clock[i];
    if (length > 13)
        r[13] = char(gsm);
    return r;
}

// 11 May 2026 20:07:30, packed.
const QByteArray kClock = bytes({0xEF, 0xA0, 0xAB, 0x34});

class WirelessStatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        ResetBlockProtocol();
        Gprs().Status.Reset();
    }
    void TearDown() override
    {
        Gprs().Status.Reset();
        Link().Reset();
    }

    static void variant(int v) { Link().LinkVariant.store(v); }
    // Bits 0-1 of the zone bytes 1 to n.
    QList<int> zones(int n) const
    {
        const QByteArray s = status.Status();
        QList<int> z;
        for (int i = 1; i <= n; ++i)
            z.append(quint8(s[2 + i]) & 0x03);
        return z;
    }
    static QList<int> with(QList<int> z, std::initializer_list<std::pair<int, int>> states)
    {
        for (auto [zone, state] : states)
            z[zone - 1] = state;
        return z;
    }

    WirelessStatus status;
};

TEST_F(WirelessStatusTest, TheFramedRecordFillsTheBlockAndTheOpenZones)
{
    variant(2);
    status.SetZoneRows(34);
    // Zones 1, 3 and 34 open; the mask's bit of zone 35 lies past the rows.
    PutReply(framedReply("CPG", record(0xC5, 0x03, 0x600000005ull, 0x2A, kClock, 17)));
    ASSERT_TRUE(status.StoreStatusFrame(0));
    const QByteArray s = status.Status();
    EXPECT_EQ(quint8(s[0]), 0xC5);
    EXPECT_EQ(quint8(s[1]), 0x03);
    EXPECT_EQ(quint8(s[2]), 0x2A) << "the bell time";
    EXPECT_EQ(zones(34), with(QList<int>(34, 0), {{1, 1}, {3, 1}, {34, 1}}));
    EXPECT_EQ(quint8(s[37]), 0) << "zone 35 is no row";
    EXPECT_EQ(status.ClockBytes(), kClock);
    // The units read as not reported until the panel tells their state.
    for (int b = 3; b <= 18; ++b)
        EXPECT_EQ(quint8(s[b]) & 0xF8, 0xF8) << b;
    const WirelessStatus::View v = status.Snapshot();
    EXPECT_EQ(v.framedDataLength, 54);
    EXPECT_EQ(quint8(v.record[13]), 17);
}

// A bypassed zone keeps its state through later records (its open bit is not refreshed); only a
// bypass mask changes it, and a zone that leaves the bypass shows the open bit of the last record.
TEST_F(WirelessStatusTest, BypassedZonesChangeOnlyWithABypassMask)
{
    variant(2);
    status.SetZoneRows(33);
    PutReply(framedReply("CPG", record(0, 3, 0, 0, kClock, 0)));
    ASSERT_TRUE(status.StoreStatusFrame(0));
    // After a bypass command the answer carries the new mask: zones 2 and 33.
    PutReply(framedReply("CPB", bytes({0x02, 0, 0, 0, 0x01, 0, 0, 0})));
    ASSERT_TRUE(status.StoreStatusFrame(1));
    EXPECT_EQ(zones(33), with(QList<int>(33, 0), {{2, 2}, {33, 2}}));

    PutReply(framedReply("CPG", record(0, 3, 0x100000003ull, 0, kClock, 0)));  // zones 1, 2 and 33 open
    ASSERT_TRUE(status.StoreStatusFrame(0));
    EXPECT_EQ(zones(33), with(QList<int>(33, 0), {{1, 1}, {2, 2}, {33, 2}}));

    PutReply(framedReply("CPB", bytes({0x02, 0, 0, 0, 0, 0, 0, 0})));  // zone 33 leaves the bypass
    ASSERT_TRUE(status.StoreStatusFrame(1));
    EXPECT_EQ(zones(33), with(QList<int>(33, 0), {{1, 1}, {2, 2}, {33, 1}}));
}

TEST_F(WirelessStatusTest, RepliesThatCannotCarryTheRecordStoreNothing)
{
    variant(2);
    status.SetZoneRows(32);
    PutReply(framedReply("CPG", record(0x01, 3, 0x5, 9, kClock, 17)));
    ASSERT_TRUE(status.StoreStatusFrame(0));
    const QByteArray before = status.Status();

    const QByteArray other = record(0x0F, 0, 0xFFFFFFFF, 0xFF, bytes({1, 2, 3, 4}), 5);
    QByteArray announcedMore = framedReply("CPG", other.left(20));
    announcedMore[0] = char(0x80 | 40);
    const struct {
        int bypassOnly;
        QByteArray frame;
        const char* why;
    } rows[] = {
        {0, framedReply("CPE", other), "another command"},
        {0, framedReply("CPG", other.left(12)), "no room for the clock"},
        {0, announcedMore, "the header announces more than came"},
        {0, QByteArray(1, char(0x86)) + "YCPG" + other.left(3) + '\0', "no 'X'"},
        {0, QByteArray(), "no reply"},
        {1, framedReply("CPB", bytes({0xFF, 0xFF, 0xFF})), "a bypass mask of three bytes"},
    };
    for (const auto& row : rows) {
        if (row.frame.isEmpty())
            Link().ExpectReply();
        else
            PutReply(row.frame);
        EXPECT_FALSE(status.StoreStatusFrame(row.bypassOnly)) << row.why;
        EXPECT_EQ(status.Status(), before) << row.why;
        EXPECT_EQ(status.ClockBytes(), kClock) << row.why;
    }
}

// On the block protocol the record is the link's status record 0 and the bypass mask its record
// 3; while the window is on screen every status applies the mask and the programmable outputs.
TEST_F(WirelessStatusTest, BlockProtocolRecordsAndTheWorkAfterThem)
{
    variant(5);
    LinkState& l = Link();
    l.LinkPanelType.store(10);
    l.LinkConnected.store(true);
    l.PanelIdentified.store(true);
    QByteArray info(cpi::kSize, '\0');
    info[cpi::TelecontrolFlags] = char(0x02);  // output 2 works as a unit
    SetConnectedPanelInfo(info);
    WirelessStatus block;
    EXPECT_TRUE(block.InstantArmChecked.load()) << "type 10 on the block protocol needs no check";
    block.SetZoneRows(34);
    block.SetHomeAutomationRows(18, true);

    QByteArray r0 = record(0x02, 0x03, 0x200000001ull, 4, kClock, 255, 22);
    r0[14] = char(0x03);  // both outputs on
    Gprs().Status.Set(0, r0);
    Gprs().Status.Set(3, bytes({0x04, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // zones 3 and 34
    ASSERT_TRUE(block.StoreStatusFrame(0));
    const auto zoneStates = [&block](int n) {
        QList<int> z;
        for (int i = 1; i <= n; ++i)
            z.append(quint8(block.Status()[2 + i]) & 0x03);
        return z;
    };
    EXPECT_EQ(zoneStates(34), with(QList<int>(34, 0), {{1, 1}, {34, 1}}));
    EXPECT_EQ(quint8(block.Status()[0]), 0x02);

    // Hidden: the status work waits for the window.
    block.StatusArrived();
    EXPECT_EQ(zoneStates(34), with(QList<int>(34, 0), {{1, 1}, {34, 1}}));
    EXPECT_FALSE(block.ExpandersRead.load());

    block.SetVisible(true);
    block.StatusArrived();
    EXPECT_EQ(zoneStates(34), with(QList<int>(34, 0), {{1, 1}, {3, 2}, {34, 2}}));
    EXPECT_TRUE(block.ExpandersRead.load());
    // Output 1 is no unit: not reported; output 2 reports its state.
    EXPECT_EQ(quint8(block.Status()[19]) & 0x0C, 0x08);
    EXPECT_EQ(quint8(block.Status()[20]) & 0x0C, 0x04);

    // The bypass-only store takes record 3 too.
    Gprs().Status.Set(3, QByteArray(16, '\0'));
    ASSERT_TRUE(block.StoreStatusFrame(1));
    EXPECT_EQ(zoneStates(34), with(QList<int>(34, 0), {{1, 1}, {34, 1}}));

    // Commands not allowed (a transfer holds the link): no status work.
    Gprs().Status.Set(3, bytes({0x01, 0, 0, 0, 0, 0, 0, 0}));
    l.TransferActive.store(true);
    block.StatusArrived();
    EXPECT_EQ(zoneStates(34), with(QList<int>(34, 0), {{1, 1}, {34, 1}}));
    l.TransferActive.store(false);
}

TEST_F(WirelessStatusTest, ClockText)
{
    // 24-12-31 23:59:58 packs into 7D BF 9F 31.
    EXPECT_EQ(WirelessClockText(bytes({0x7D, 0xBF, 0x9F, 0x31})), FormatDateStamp(QDateTime(QDate(2024, 12, 31), QTime(23, 59)), 0));
    EXPECT_EQ(WirelessClockText(kClock), FormatDateStamp(QDateTime(QDate(2026, 5, 11), QTime(20, 7)), 0));
    // A clock the panel never set has no date to show.
    EXPECT_EQ(WirelessClockText(QByteArray(4, '\0')), QStringLiteral("? 00:00"));
    EXPECT_EQ(WirelessClockText(bytes({0xE0, 0x58, 0xAB, 0x35})), QStringLiteral("? 11:07")) << "month 13";
}

TEST_F(WirelessStatusTest, BellTexts)
{
    const struct {
        int value;
        bool tens;
        const char* minutes;
        const char* seconds;
    } rows[] = {{0, false, "00", "00"}, {75, false, "01", "15"}, {8, true, "01", "20"}, {255, true, "42", "30"},
                {255, false, "04", "15"}};
    for (const auto& row : rows) {
        EXPECT_EQ(BellMinutesText(row.value, row.tens), QLatin1String(row.minutes)) << row.value;
        EXPECT_EQ(BellSecondsText(row.value, row.tens), QLatin1String(row.seconds)) << row.value;
    }
}

TEST_F(WirelessStatusTest, SignalTexts)
{
    const auto msg = [](int line) {
        switch (line) {
        case 0: return QStringLiteral("GSM Level");
        case 1: return QStringLiteral("Unknown");
        case 2: return QStringLiteral("Module is missing");
        case 34: return QStringLiteral("RSSI Level");
        case 36: return QStringLiteral("GSM/WiFi Level");
        default: return QString();
        }
    };
    const auto reading = [](int type, bool block, quint8 level, int data) {
        SignalReading r;
        r.type = type;
        r.blockProtocol = block;
        r.record = record(0, 3, 0, 0, kClock, level, std::max(data, 14));
        r.framedDataLength = data;
        r.rssiByte = 0xA7;
        return r;
    };
    SignalReading expected = reading(10, true, 21, 22);
    expected.gsmModuleExpected = true;
    expected.engineText = QStringLiteral("GSM Engine: BGS2 1.2");
    SignalReading hidden = expected;
    hidden.rssiShown = true;
    hidden.gsmModuleExpected = false;
    SignalReading wifi = reading(15, true, 0x31, 22);  // level 17, generation 3
    wifi.gsmWifi = true;
    wifi.moduleBits = 0x04;  // a 3G module, no WiFi
    SignalReading both = wifi;
    both.moduleBits = 0x03;  // WiFi and a 2G module
    both.record[18] = char(-70);
    SignalReading none = wifi;
    none.moduleBits = 0;
    const struct {
        SignalReading r;
        const char* gsm;
        const char* rssi;
    } rows[] = {
        {reading(6, false, 17, 54), "GSM Level: 17", ""},
        {reading(6, false, 255, 54), "GSM Level: Module is missing", ""},
        {reading(6, false, 17, 13), "GSM Level: Unknown", ""},
        {expected, "GSM Level: 21; GSM Engine: BGS2 1.2", ""},
        {hidden, "GSM Level: Module is missing", "RSSI Level: 7"},
        {wifi, "GSM/WiFi Level: 17(3G)/N.A.", "RSSI Level: 7"},
        {both, "GSM/WiFi Level: 17(3/2G)/-70", "RSSI Level: 7"},
        {none, "GSM/WiFi Level: Unknown", "RSSI Level: 7"},
    };
    for (const auto& row : rows) {
        const SignalTexts t = WirelessSignalTexts(row.r, msg);
        EXPECT_EQ(t.gsm, QLatin1String(row.gsm));
        EXPECT_EQ(t.rssi, QLatin1String(row.rssi)) << row.gsm;
    }
}

}  // namespace
}  // namespace pravel
