/*
 * Drives the shared link state through its receiving side: bytes go into a ring of slots, a
 * finished unit may be named as the reply, and the slot is then completed. Single-threaded tests
 * check which slot gets named under each variant. Two others use real threads to check that the
 * reply handover and the error count hold under concurrency. The last checks which variant a panel
 * type selects. The tests all work on the one Link() object, so it is reset before and after each.
 */
#include "link/LinkState.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pravel {
namespace {

class LinkStateTest : public ::testing::Test {
protected:
    void SetUp() override { Link().Reset(); }
    void TearDown() override { Link().Reset(); }

    // Stores a unit in WriteSlot, names the reply as a receiver would and completes the slot.
    int receive(const QByteArray& frame, bool serial = true)
    {
        LinkState& l = Link();
        for (char b : frame)
            l.StoreByte(static_cast<unsigned char>(b));
        // Naming comes before completing, while WriteSlot still points at this unit. The result is
        // the index of the named slot, which need not be this unit's own, or kNoReply.
        const int named = l.NameReply(serial);
        l.CompleteSlot();
        return named;
    }
};

TEST_F(LinkStateTest, TheRingOverwritesItsOldestSlotAndTheLastByteOfAnOverlongFrame)
{
    LinkState& l = Link();
    l.LinkVariant = 2;
    // Units 'a' to 'e' fill slots 0 to 4; 'f' wraps to slot 0, which leaves WriteSlot at 1.
    for (int i = 0; i < 6; ++i)
        receive(QByteArray(3, char('a' + i)));
    EXPECT_EQ(l.WriteSlot.load(), 1);
    EXPECT_EQ(l.Slot(0)[0], 'f') << "the sixth unit went to slot 0";
    EXPECT_EQ(l.Slot(4)[0], 'e');

    // The first kSlotSize - 1 bytes are 'x'. The remaining 11 alternate between 'z' and 'y' and
    // all land on the last position, so only the final one survives there.
    for (int i = 0; i < LinkState::kSlotSize + 10; ++i)
        l.StoreByte(static_cast<unsigned char>(i < LinkState::kSlotSize - 1 ? 'x' : 'z' - (i & 1)));
    EXPECT_EQ(l.ByteIndex.load(), LinkState::kSlotSize - 1);
    EXPECT_EQ(l.Slot(1)[LinkState::kSlotSize - 2], 'x');
    EXPECT_EQ(l.Slot(1)[LinkState::kSlotSize - 1], 'z' - ((LinkState::kSlotSize + 9) & 1));
}

TEST_F(LinkStateTest, ReceiversNameTheReplyByTheRulesOfEachVariant)
{
    LinkState& l = Link();
    constexpr int none = LinkState::kNoReply;

    // Variant 0: a data frame is named by the end frame (header 0xC0) that follows it.
    EXPECT_EQ(receive("\xC0\x30\x0F"), none) << "an end frame with no data frame names nothing";
    EXPECT_EQ(receive("\x85XD"), none);
    EXPECT_TRUE(l.HeldDataFrame);
    // The lone end frame took slot 0 and the data frame slot 1, so the name is 1, not the end
    // frame's own slot 2.
    EXPECT_EQ(receive("\xC0\x30\x0F"), 1);
    EXPECT_FALSE(l.HeldDataFrame);

    // ... also across the end of the ring.
    l.Reset();
    // With the data frame in slot 4, its end frame lands in slot 0; stepping back one slot must
    // wrap to 4.
    l.WriteSlot = 4;
    l.ExpectReply();
    receive("\x85XD");
    EXPECT_EQ(receive("\xC0\x30\x0F"), 4);
    EXPECT_EQ(l.Reply(), 4);

    // Variant 1 and every TCP frame, the block protocol's too: only while no reply is named, or
    // once the panel is identified.
    for (const auto& [variant, serial] :
         {std::pair{1, true}, std::pair{0, false}, std::pair{2, false}, std::pair{5, false}}) {
        l.Reset();
        l.LinkVariant = variant;
        // Slot 0 is named, slot 1 is passed over because that name still stands, and slot 2 is
        // named once the panel is identified.
        EXPECT_EQ(receive("\x81\x01", serial), 0) << variant << serial;
        EXPECT_EQ(receive("\x81\x01", serial), none) << variant << serial;
        l.PanelIdentified = true;
        EXPECT_EQ(receive("\x81\x01", serial), 2) << variant << serial;
    }

    // Variants 2, 3 and 5 on the serial port, and the newer Vesko panels: every frame.
    for (const auto& [variant, serial] : {std::pair{2, true}, std::pair{3, true}, std::pair{5, true}}) {
        l.Reset();
        l.LinkVariant = variant;
        EXPECT_EQ(receive("\x81\x01", serial), 0);
        EXPECT_EQ(receive("\x81\x01", serial), 1);
    }
    l.Reset();
    l.PanelIdentified = true;
    l.LinkPanelType = 9;
    // Level 202 is the lowest tested at which type 9 has a data frame named without its end frame;
    // at 201 it isn't.
    l.PanelVersionLevel = 202;
    EXPECT_EQ(receive("\x85XD"), 0);
    l.PanelVersionLevel = 201;
    EXPECT_EQ(receive("\x85XD"), none);
}

TEST_F(LinkStateTest, AReplyIsSeenWholeByTheThreadThatWaitsForIt)
{
    LinkState& l = Link();
    l.LinkVariant = 2;
    constexpr int kFrames = 200;
    std::atomic<int> waiting{-1};
    std::thread receiver([&] {
        for (int n = 0; n < kFrames; ++n) {
            // Holds frame n back until the waiting thread has cleared the previous reply and is
            // done reading it.
            while (waiting.load() != n)
                std::this_thread::yield();
            for (int i = 0; i < 64; ++i)
                l.StoreByte(static_cast<unsigned char>(n));
            l.NameReply(true);
            l.CompleteSlot();
        }
    });
    int torn = 0;
    for (int n = 0; n < kFrames; ++n) {
        // Must precede the store to waiting: otherwise the receiver could name its reply first,
        // this call would wipe the name, and the loop below would never end.
        l.ExpectReply();
        waiting = n;
        while (l.Reply() == LinkState::kNoReply)
            std::this_thread::yield();
        const QByteArray reply = l.ReplyBytes(64);
        // All 64 bytes of a frame carry its number, so a mix of two frames or a partly written one
        // differs from the expected array.
        torn += reply != QByteArray(64, char(n));
    }
    receiver.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(LinkStateTest, ErrorsCountedFromSeveralThreadsAreNeverLost)
{
    LinkState& l = Link();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i)
                l.CountError();
        });
    for (auto& t : threads)
        t.join();
    // Four threads times 5000 errors; an increment that was not atomic could lose some.
    EXPECT_EQ(l.ErrorCount.load(), 20000);
    EXPECT_TRUE(l.ErrorLimitPassed());
    // Cleared first, so the 34 comes from GiveUp alone.
    l.ClearErrors();
    l.GiveUp();
    EXPECT_EQ(l.ErrorCount.load(), 34);

    // The claim is exclusive even within one thread: a second attempt fails until the release.
    EXPECT_TRUE(l.TryClaimTransfer());
    EXPECT_FALSE(l.TryClaimTransfer());
    l.ReleaseTransfer();
    EXPECT_TRUE(l.TryClaimTransfer());
}

TEST_F(LinkStateTest, TheLinkVariantFollowsThePanelTypeAndTheCellularBox)
{
    struct Case {
        int type;
        bool cellular;
        int variant;
        bool own;
    };
    // The return value is not simply "variant is nonzero": type 5 yields variant 0 and still
    // returns true. The cellular box moves types 3 and 14 to variant 1 but leaves type 2 at 0.
    const Case cases[] = {
        {2, false, 0, false}, {2, true, 0, false}, {3, false, 0, false}, {3, true, 1, true},  {5, false, 0, true},
        {6, false, 2, true},  {10, true, 2, true}, {11, false, 2, true}, {15, false, 2, true}, {12, false, 3, true},
        {14, false, 3, true}, {14, true, 1, true}, {1, true, 0, false},  {13, false, 0, false}, {16, false, 0, false},
    };
    for (const Case& c : cases) {
        // No row expects 7, so a row expecting 0 passes only if the call really wrote the variant.
        Link().LinkVariant = 7;
        EXPECT_EQ(SetLinkVariant(c.type, c.cellular), c.own) << c.type << c.cellular;
        EXPECT_EQ(Link().LinkVariant.load(), c.variant) << c.type << c.cellular;
    }
}

}  // namespace
}  // namespace pravel
