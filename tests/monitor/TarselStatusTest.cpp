// The data half of the Tarsel monitor: how each link variant's status replies fill the status
// block, the clock word and the system block, and which replies it refuses.

// The session fixture sets the cellular box of the main window.
#include "foundation/DBControls.h"
#include "monitor/MonTarsel.h"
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

// The "UD" reply to a variant-0 block read: count, 'X', "UD", four data bytes, check byte.
QByteArray blockReply(const QByteArray& data)
{
    return QByteArray(1, char(0x80 | (2 + data.size()))) + 'X' + "UD" + data + '\0';
}

// The variant-3 reply to "UD" 0x20 0x00: partitions, bypass, open, system bytes 0-2, clock.
QByteArray wholeReply(const QByteArray& parts, const QByteArray& bypass, const QByteArray& open, const QByteArray& system,
                      const QByteArray& clock, int address = 0x2000)
{
    const QByteArray data = parts + bypass + open + system.left(3) + clock;
    const QByteArray payload = QByteArray("UD") + char(address >> 8) + char(address & 0xFF) + data;
    return QByteArray(1, char(payload.size())) + 'X' + payload + '\0';
}

class TarselStatusTest : public ::testing::Test {
protected:
    void SetUp() override { Link().Reset(); }
    void TearDown() override { Link().Reset(); }

    void variant(int v) { Link().LinkVariant.store(v); }
    // Bits 0-1 of the zone bytes 1 to 32.
    QList<int> zones() const
    {
        const QByteArray s = status.Status();
        QList<int> z;
        for (int i = 8; i < 40; ++i)
            z.append(quint8(s[i]) & 0x03);
        return z;
    }
    QList<int> relays() const
    {
        const QByteArray s = status.Status();
        QList<int> r;
        for (int i = 72; i < 79; ++i)
            r.append(quint8(s[i]));
        return r;
    }

    TarselStatus status;
};

QList<int> allZones(int state)
{
    return QList<int>(32, state);
}

TEST_F(TarselStatusTest, Variant0BlocksFillTheirPartOfTheStatus)
{
    variant(0);
    struct Step {
        int which;
        QByteArray data;
    };
    // Bypass before open: a zone that is both shows "Bypassed".
    for (const Step& s : {Step{0x2002, bytes({0xFF, 0xFF, 0xFF, 0xFF})}, Step{0x2004, bytes({0xFF, 0xFF, 0xFF, 0xFF})}}) {
        PutReply(blockReply(s.data));
        ASSERT_TRUE(status.StoreStatusFrame(s.which));
    }
    EXPECT_EQ(zones(), allZones(2));

    // Unbypassed zones take their open bit; zone 1 open, zone 2 normal, zone 32 open.
    PutReply(blockReply(bytes({0, 0, 0, 0})));
    ASSERT_TRUE(status.StoreStatusFrame(0x2002));
    PutReply(blockReply(bytes({0x01, 0, 0, 0x80})));
    ASSERT_TRUE(status.StoreStatusFrame(0x2004));
    QList<int> expected = allZones(0);
    expected[0] = 1;
    expected[31] = 1;
    EXPECT_EQ(zones(), expected);

    // System bytes: byte 2 holds the relays.
    PutReply(blockReply(bytes({0x62, 30, 0x05, 0x11})));
    ASSERT_TRUE(status.StoreStatusFrame(0x2003));
    EXPECT_EQ(status.Status().mid(4, 4), bytes({0x62, 30, 0x05, 0x11}));
    EXPECT_EQ(relays(), (QList<int>{1, 0, 1, 0, 0, 0, 0}));

    PutReply(blockReply(bytes({0x0C, 0x4B, 0x00, 0x05})));
    ASSERT_TRUE(status.StoreStatusFrame(0x2001));
    EXPECT_EQ(status.Status().left(4), bytes({0x0C, 0x4B, 0x00, 0x05}));

    PutReply(blockReply(bytes({0x34, 0xAB, 0xA0, 0x00})));
    ASSERT_TRUE(status.StoreStatusFrame(0x2000));
    EXPECT_EQ(TarselStatus::ClockTime(status.ClockBytes()), QDateTime(QDate(2026, 5, 11), QTime(20, 0)));
}

TEST_F(TarselStatusTest, TheClockWordReadsItsCentury)
{
    const struct {
        QByteArray word;
        QDateTime time;
    } rows[] = {
        {bytes({0x34, 0xAB, 0xA0, 0x00}), QDateTime(QDate(2026, 5, 11), QTime(20, 0))},
        {bytes({0xC6, 0x3F, 0x00, 0x00}), QDateTime(QDate(1999, 1, 31), QTime(0, 0))},   // year value 99
        {bytes({0x63, 0x9F, 0xBF, 0x7D}), QDateTime(QDate(2049, 12, 31), QTime(23, 59, 58))},
        {bytes({0, 0, 0, 0}), QDateTime()},                                                 // no date yet
        {bytes({0x35, 0xA0, 0, 0}), QDateTime()},                                           // month 13
    };
    for (const auto& row : rows)
        EXPECT_EQ(TarselStatus::ClockTime(row.word), row.time) << row.word.toHex().constData();
    EXPECT_EQ(TmonTarsel_2::ClockWord(49, 12, 31, 23, 59, 29), bytes({0x63, 0x9F, 0xBF, 0x7D}));
}

TEST_F(TarselStatusTest, RepliesThatCannotCarryTheirBlockAreRefused)
{
    PutReply(blockReply(bytes({0x01, 0x02, 0x03, 0x04})));
    variant(0);
    ASSERT_TRUE(status.StoreStatusFrame(0x2001));
    const QByteArray before = status.Status();
    const QByteArray clock = status.ClockBytes();

    const struct {
        int variant;
        int which;
        QByteArray frame;
        const char* why;
    } rows[] = {
        {0, 0x2001, QByteArray(1, char(0x84)) + "XUD" + bytes({0x09, 0x09}), "two data bytes"},
        {0, 0x2001, QByteArray(1, char(0x86)) + "XUH" + bytes({9, 9, 9, 9, 0}), "another command"},
        {0, 0x2005, blockReply(bytes({9, 9, 9, 9})), "no such block"},
        {0, 0, blockReply(bytes({9, 9, 9, 9})), "no block named"},
        {3, 0, wholeReply(bytes({9, 9, 9, 9}), bytes({9, 9, 9, 9}), bytes({9, 9, 9, 9}), bytes({9, 9, 9}), bytes({9, 9})),
         "two clock bytes"},
        {3, 0, wholeReply(bytes({9, 9, 9, 9}), bytes({9, 9, 9, 9}), bytes({9, 9, 9, 9}), bytes({9, 9, 9}), bytes({9, 9, 9, 9}), 0x2001),
         "another address"},
        {3, 0, QByteArray(1, char(60)) + "XUD" + bytes({0x20, 0x00, 9, 9, 9}), "count larger than the frame"},
    };
    for (const auto& row : rows) {
        variant(row.variant);
        PutReply(row.frame);
        EXPECT_FALSE(status.StoreStatusFrame(row.which)) << row.why;
        EXPECT_EQ(status.Status(), before) << row.why;
        EXPECT_EQ(status.ClockBytes(), clock) << row.why;
    }
}

TEST_F(TarselStatusTest, Variant3ReplyCarriesEveryBlock)
{
    variant(3);
    PutReply(wholeReply(bytes({0x0C, 0x03, 0x00, 0x4C}), bytes({0x04, 0, 0, 0}), bytes({0x0C, 0, 0, 0x80}),
                        bytes({0x40, 12, 0x41}), bytes({0x34, 0xAB, 0xA0, 0x00})));
    ASSERT_TRUE(status.StoreStatusFrame(0));
    const QByteArray s = status.Status();
    EXPECT_EQ(s.left(4), bytes({0x0C, 0x03, 0x00, 0x4C}));
    EXPECT_EQ(s.mid(4, 3), bytes({0x40, 12, 0x41}));
    QList<int> expected = allZones(0);
    expected[2] = 2;   // zone 3 bypassed, and open: still "Bypassed"
    expected[3] = 1;   // zone 4 open
    expected[31] = 1;  // zone 32 open
    EXPECT_EQ(zones(), expected);
    EXPECT_EQ(relays(), (QList<int>{1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(status.ClockBytes(), bytes({0x34, 0xAB, 0xA0, 0x00}));
}

TEST_F(TarselStatusTest, Variant1StatusFrameAndWFrame)
{
    variant(1);
    struct Row {
        int parts;
        int zones;
    };
    for (const Row& row : {Row{2, 32}, Row{4, 32}, Row{2, 24}}) {
        TarselStatus st;
        st.SetCounts(row.parts, row.zones);
        const int zb = (row.zones + 7) / 8;
        ASSERT_EQ(st.ZoneByteCount(), zb);
        // Partitions 0x0C, 0x03 ...; zone 2 bypassed; zones 1, 2 and the last zone open.
        QByteArray s(1, char(0x30 | (row.parts + 2 * zb)));
        for (int p = 0; p < row.parts; ++p)
            s.append(char(p == 0 ? 0x0C : 0x03));
        QByteArray bypass(zb, '\0');
        bypass[0] = 0x02;
        QByteArray open(zb, '\0');
        open[0] = 0x03;
        open[zb - 1] = char(quint8(open[zb - 1]) | (1 << ((row.zones - 1) % 8)));
        s += bypass + open;
        PutReply(s);
        ASSERT_TRUE(st.StoreStatusFrame(0)) << row.parts << " " << row.zones;
        // Without its "W" frame: partitions and zones, but no clock, system bytes or relays.
        const QByteArray first = st.Status();
        EXPECT_EQ(quint8(first[0]), 0x0C);
        EXPECT_EQ(quint8(first[8]) & 3, 1);
        EXPECT_EQ(quint8(first[9]) & 3, 2);
        EXPECT_EQ(quint8(first[7 + row.zones]) & 3, 1) << "the open bits follow the bypass bytes";
        EXPECT_EQ(st.ClockBytes(), QByteArray(4, '\0'));
        EXPECT_EQ(first.mid(4, 3), QByteArray(3, '\0'));
        EXPECT_EQ(st.SysBlock(), QByteArray(1, '\0') + s.mid(1, row.parts + zb));

        PutReply(QByteArray("W") + bytes({0x40, 20, 0x12, 0x34, 0xAB, 0xA0, 0x00}));
        ASSERT_TRUE(st.StoreStatusFrame(0));
        const QByteArray whole = st.Status();
        EXPECT_EQ(whole.mid(4, 3), bytes({0x40, 20, 0x12}));
        EXPECT_EQ(quint8(whole[73]), 1);  // relay 2
        EXPECT_EQ(quint8(whole[76]), 1);  // relay 5
        EXPECT_EQ(st.ClockBytes(), bytes({0x34, 0xAB, 0xA0, 0x00}));
        EXPECT_EQ(st.SysBlock(), QByteArray(1, char(0x12)) + s.mid(1, row.parts + zb));
    }

    // A status frame too short for the zone bytes, and a "W" frame after anything but a
    // status frame, store nothing.
    TarselStatus st;
    st.SetCounts(2, 32);
    PutReply(bytes({0x34, 1, 2, 3, 4}));
    EXPECT_FALSE(st.StoreStatusFrame(0));
    PutReply(bytes({0x92, 0x20, 0x00}));
    PutReply(QByteArray("W") + bytes({0x40, 20, 0x12, 0x34, 0xAB, 0xA0, 0x00}));
    EXPECT_FALSE(st.StoreStatusFrame(0));
    EXPECT_EQ(st.Status(), QByteArray(79, '\0'));
    EXPECT_EQ(st.ClockBytes(), QByteArray(4, '\0'));
}

}  // namespace
}  // namespace pravel
