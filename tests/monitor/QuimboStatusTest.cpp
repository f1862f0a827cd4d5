// The data half of the Quimbo monitor, fed with status replies as the receiver stores them: what it
// keeps of a reply, what it refuses, and the clean-up of the transitional arming states.

#include "foundation/DBControls.h"
#include "foundation/Utils.h"
#include "link/LinkState.h"
#include "monitor/MonQuimbo.h"
#include "tests/monitor/MonitorFixture.h"

#include <gtest/gtest.h>

namespace pravel {
namespace {

using namespace test;

// The variant-0 answer to "UA" 0x2000 with these data bytes; count overrides what the header
// announces.
QByteArray StatusReply(const QByteArray& data, int count = -1)
{
    const int announced = count < 0 ? int(data.size()) + 2 : count;
    QByteArray frame = QByteArray(1, char(0x80 | announced)) + "XUD" + data;
    quint8 check = 0;
    for (char c : frame)
        check ^= quint8(c);
    return frame + char(~check);
}

// A data half whose status the test can seed and read.
class SeededStatus : public QuimboStatus {
public:
    void Seed(const QByteArray& bytes)
    {
        std::lock_guard<std::mutex> lock(lock_);
        status_ = bytes;
    }
};

class QuimboStatusTest : public ::testing::Test {
protected:
    void SetUp() override { Link().Reset(); }
    void TearDown() override { Link().Reset(); }

    bool Store(const QByteArray& data, int level = 0, int count = -1)
    {
        Link().PanelVersionLevel.store(level);
        PutReply(StatusReply(data, count));
        return status.StoreStatusFrame(0);
    }

    SeededStatus status;
};

// The four status bytes are kept as they came; each zone byte takes its open bit (7) and its
// bypassed bit (6) from bytes 3 and 2 and keeps its other bits, the operator's bypass request
// (bit 5) among them.
TEST_F(QuimboStatusTest, ZoneBytesFollowTheOpenAndBypassedBits)
{
    QByteArray seeded(12, '\0');
    for (int i = 4; i < 12; ++i)
        seeded[i] = char(0xE0 | 0x20 | (i & 0x1F));  // stale open/bypassed, a bypass request, low bits
    status.Seed(seeded);
    // zone 1 open and bypassed, zone 2 open, zone 3 bypassed, zone 8 open
    ASSERT_TRUE(Store(QByteArray("\x81\x12\x05\x83", 4)));
    const QByteArray s = status.Status();
    EXPECT_EQ(s.left(4), QByteArray("\x81\x12\x05\x83", 4));
    const quint8 expected[8] = {0xC0, 0x80, 0x40, 0x00, 0x00, 0x00, 0x00, 0x80};
    for (int z = 0; z < 8; ++z) {
        SCOPED_TRACE(z + 1);
        EXPECT_EQ(quint8(s[4 + z]) & 0xC0, expected[z]);
        EXPECT_EQ(quint8(s[4 + z]) & 0x3F, quint8(seeded[4 + z]) & 0x3F);
    }
}

// A reply too short for what it must carry, or not a status answer, is refused and changes
// nothing: below level 202 four data bytes, from 202 ten; a header announcing fewer bytes than
// arrived counts, not the bytes behind it.
TEST_F(QuimboStatusTest, ShortOrForeignRepliesAreRefused)
{
    const QByteArray before = QByteArray("\x01\x02\x03\x04", 4) + QByteArray(8, '\x11');
    struct Case {
        const char* name;
        QByteArray frame;
        int level;
    } cases[] = {
        {"three bytes", StatusReply(QByteArray("\x09\xFF\xFF", 3)), 0},
        {"nine bytes at level 202", StatusReply(QByteArray(9, '\x09')), 202},
        {"header announces three", StatusReply(QByteArray(4, '\x09'), 5), 0},
        {"not UD", QByteArray("\x86XUH\x09\x09\x09\x09", 8) + char(0), 0},
        {"header only", QByteArray("\x86X", 2), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status.Seed(before);
        Link().PanelVersionLevel.store(c.level);
        PutReply(c.frame);
        EXPECT_FALSE(status.StoreStatusFrame(0));
        EXPECT_EQ(status.Status(), before);
    }
    // Four bytes are enough below level 202, ten from it.
    EXPECT_TRUE(Store(QByteArray(4, '\x09'), 201));
    EXPECT_TRUE(Store(QByteArray(10, '\x09'), 202));
}

// The clock is taken only from the firmware that has one, and reads as the panel's date and
// time; a date the panel cannot mean still shows its time.
TEST_F(QuimboStatusTest, ClockBytesOnlyFromLevel202)
{
    ListDateFormat = QStringLiteral("dd/MM/yyyy");
    const QByteArray clock("\x3D\x02\x10\x0B\x1A\x05", 6);  // 573 minutes, 16, November+1, 2026, 5 s
    ASSERT_TRUE(Store(QByteArray(4, '\0') + clock, 201));
    EXPECT_EQ(status.ClockBytes(), (std::array<quint8, 6>{}));
    ASSERT_TRUE(Store(QByteArray(4, '\0') + clock, 202));
    EXPECT_EQ(QuimboStatus::ClockText(status.ClockBytes()), QStringLiteral("16/12/2026 09:33:05"));
    EXPECT_EQ(QuimboStatus::ClockText({0x00, 0x00, 0x00, 0x00, 0x00, 0x3B}), QStringLiteral("? 00:00:59"));
}

// An even, non-zero arming state is a transition the operator sees as disarmed, but only while
// the monitor is on screen; the bell bit stays.
TEST_F(QuimboStatusTest, EvenStatesClearOnlyWhileVisible)
{
    struct Case {
        quint8 reported;
        bool visible;
        quint8 shown;
    } cases[] = {
        {0x02, true, 0x00}, {0x06, true, 0x00}, {0x82, true, 0x80}, {0x0E, true, 0x00},
        {0x03, true, 0x03}, {0x01, true, 0x01}, {0x80, true, 0x80}, {0x02, false, 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.reported) << (c.visible ? " shown" : " hidden"));
        status.SetVisible(c.visible);
        ASSERT_TRUE(Store(QByteArray(1, char(c.reported)) + QByteArray(3, '\0')));
        status.StatusArrived();
        EXPECT_EQ(quint8(status.Status()[0]), c.shown);
    }
}

}  // namespace
}  // namespace pravel
