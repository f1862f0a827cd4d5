// The frames of the framed memory protocol, byte for byte, and the receivers that take the
// panel's replies apart.

#include "link/Frames.h"

#include "app/CommLog.h"
#include "link/CommModem.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "tests/link/ProtocolSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace pravel {
namespace {

using namespace test;

TEST(Frames, RequestsHaveTheirExactBytes)
{
    struct Row {
        QByteArray command;
        QByteArray data;
        int variant;
        bool tcp;
        QByteArray expected;
    };
    const QByteArray ua = withCheck(hex("c458554112 34"));
    const QByteArray uaInner = withCheck(hex("8458554112 34"));
    const QByteArray uaEnvelope = withCheck(hex("00") + char(1 + 2 + 7) + char(0) + char(2) + "AB" + uaInner);
    const Row rows[] = {
        // "UA" and "DP" ask a variant-0 panel for an end frame (header 0xC0 | N) off TCP.
        {"UA", hex("1234"), 0, false, ua},
        {"UA", hex("1234"), 0, true, uaEnvelope},
        {"DP", "12", 3, false, withCheck(hex("c4584450") + "12")},
        {"UD", hex("5604c504"), 2, false, withCheck(hex("86585544") + hex("5604c504"))},
        {"PS", "QZ", 2, false, withCheck(hex("84585053") + "QZ")},
        // Short requests: command in the high four bits, data count in the low four, no check.
        {QByteArray(1, char(0xA0)), QByteArray(12, '\x11'), 1, false, hex("ac") + QByteArray(12, '\x11')},
        {QByteArray(1, char(0x80)), hex("01200126"), 1, false, hex("8401200126")},
        {QByteArray(1, char(0x00)), QByteArray(), 1, false, hex("00")},
        // The largest write: 112 data bytes over TCP, N = 116.
        {"DD", hex("0000") + QByteArray(112, '\x07'), 2, true,
         withCheck(hex("00") + char(0x7a) + char(0) + char(2) + "AB" +
                   withCheck(hex("f45844440000") + QByteArray(112, '\x07')))},
        // Block-protocol frames are sent as they are, behind 0x55 0xAA on a serial line.
        {"\x01\x02\x03", QByteArray(), 5, false, hex("55aa010203")},
    };
    for (const Row& row : rows) {
        const RequestFrame frame = BuildRequestFrame(row.command, row.data, row.variant, row.tcp, "AB");
        EXPECT_EQ(frame.bytes.toHex(' '), row.expected.toHex(' ')) << row.command.toHex().constData();
    }
    EXPECT_EQ(BuildRequestFrame("UA", hex("1234"), 0, false, {}).bytes.size(), 7);
    EXPECT_TRUE(BuildRequestFrame("UA", hex("1234"), 0, false, {}).endFrameForm);
    EXPECT_FALSE(BuildRequestFrame("UA", hex("1234"), 0, true, {}).endFrameForm);
    EXPECT_TRUE(FrameCheckValid(reinterpret_cast<const unsigned char*>(ua.constData()), int(ua.size())));
}

TEST(Frames, RequestsThatDoNotFitTheirHeaderAreNotBuilt)
{
    EXPECT_TRUE(BuildShortRequest(0xA0, QByteArray(16, 'x')).isEmpty());
    EXPECT_TRUE(BuildLongRequest("DD", QByteArray(126, 'x'), false).isEmpty());
    EXPECT_EQ(BuildLongRequest("DD", QByteArray(125, 'x'), false).size(), 130);
    EXPECT_TRUE(BuildLongRequest("DP", QByteArray(62, 'x'), true).isEmpty());
}

// Receivers fed by hand: the ring, its reply slot and the link state after each unit.
class ReceiverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        SetPrompter(&prompter);
    }
    void TearDown() override
    {
        SetLinkExtensions({});
        SetPrompter(nullptr);
        Link().Reset();
    }

    // The units completed since the last call, oldest first.
    QList<QByteArray> newUnits()
    {
        QList<QByteArray> units;
        const LinkState& l = Link();
        for (quint64 serial = seen_ + 1; serial <= l.UnitCounter.load(); ++serial) {
            for (int slot = 0; slot < LinkState::kSlots; ++slot) {
                if (l.UnitSerial(slot) == serial)
                    units.append(l.UnitBytes(slot));
            }
        }
        seen_ = l.UnitCounter.load();
        return units;
    }

    ScriptedPrompter prompter;
    quint64 seen_ = 0;
};

// Frames of each variant, a stream of them with noise the receiver must drop between them, cut
// into pieces at random: every frame comes out whole, and only the frames.
TEST_F(ReceiverTest, SplitAndNoisyStreamsGiveTheSameFrames)
{
    struct Variant {
        int variant;
        QList<QByteArray> frames;
        // Noise that the first-byte rules drop, or that breaks at the second byte.
        QList<QByteArray> noise;
    };
    const QList<Variant> variants = {
        {0,
         {withCheck(hex("84585544") + "ab"), withCheck(hex("c030")), withCheck(hex("85585244") + hex("0b4103"))},
         {hex("11"), hex("7f"), hex("8531"), hex("c058")}},
        {2,
         {withCheck(hex("8a5855440010") + "abcdef"), withCheck(hex("84584444") + hex("1200"))},
         {hex("01"), hex("59"), hex("9059"), hex("c031")}},
        {1, {hex("7d0120") + QByteArray(11, 'q'), hex("920120"), hex("f0"), hex("7301200a")}, {hex("2b")}},
    };
    QRandomGenerator random(7);
    for (const Variant& v : variants) {
        for (int round = 0; round < 20; ++round) {
            Link().Reset();
            seen_ = 0;
            Link().LinkVariant = v.variant;
            Link().LinkConnected = true;
            Link().ModemInitActive = false;
            QByteArray stream;
            QList<QByteArray> expected;
            for (int i = 0; i < 12; ++i) {
                if (random.bounded(2))
                    stream += v.noise[random.bounded(int(v.noise.size()))];
                const QByteArray& frame = v.frames[random.bounded(int(v.frames.size()))];
                stream += frame;
                expected.append(frame);
            }
            QList<QByteArray> got;
            for (qsizetype at = 0; at < stream.size();) {
                const int piece = 1 + random.bounded(4);
                ParseReceivedBytes(stream.mid(at, piece));
                at += piece;
                got += newUnits();
            }
            ASSERT_EQ(got, expected) << "variant " << v.variant << " round " << round;
            EXPECT_EQ(Link().LastLinkError.load(), 0);
        }
    }
}

TEST_F(ReceiverTest, NamesTheReplyByTheRulesOfTheVariant)
{
    LinkState& l = Link();
    l.LinkConnected = true;
    // Variant 0: the data frame becomes the reply when its end frame has come.
    const QByteArray data = withCheck(hex("84585544") + "ab");
    l.ExpectReply();
    ParseReceivedBytes(data);
    EXPECT_EQ(l.Reply(), LinkState::kNoReply);
    ParseReceivedBytes(withCheck(hex("c030")));
    EXPECT_EQ(l.Reply(), 0);
    EXPECT_EQ(l.UnitBytes(0), data);
    // C0 58 is refused at its second byte; the 0x58 does not start a frame either.
    l.ExpectReply();
    ParseReceivedBytes(hex("c058") + withCheck(hex("c030")));
    EXPECT_EQ(l.Reply(), LinkState::kNoReply);
    EXPECT_EQ(l.WriteSlot.load(), 3);

    // Variant 2: 0x85 'Y' ...: 'Y' breaks the frame and is no first byte either.
    l.Reset();
    l.LinkConnected = true;
    l.LinkVariant = 2;
    l.ModemInitActive = false;
    const QByteArray good = withCheck(hex("8458444400") + "1");
    ParseReceivedBytes(hex("8559") + good);
    EXPECT_EQ(l.Reply(), 0);
    EXPECT_EQ(l.UnitBytes(0), good);

    // Variant 1: the single byte 0xF0 is a frame; a header ending in 0 is dropped.
    l.Reset();
    l.LinkConnected = true;
    l.LinkVariant = 1;
    ParseReceivedBytes(hex("70f0"));
    EXPECT_EQ(l.Reply(), 0);
    EXPECT_EQ(l.UnitBytes(0), hex("f0"));
}

TEST_F(ReceiverTest, AFrameWithABadCheckDropsTheRestOfItsEvent)
{
    LinkState& l = Link();
    l.LinkConnected = true;
    l.LinkVariant = 3;
    QByteArray bad = withCheck(hex("04585544") + "ab");
    bad[bad.size() - 1] = char(bad.back() ^ 1);
    const QByteArray good = withCheck(hex("04585544") + "cd");
    ParseReceivedBytes(bad + good);
    EXPECT_EQ(l.LastLinkError.load(), LinkErrCheckSum);
    EXPECT_EQ(l.Reply(), LinkState::kNoReply) << "the good frame after it went with the rest of the event";
    EXPECT_EQ(l.WriteSlot.load(), 0) << "the slot is used again";
    ParseReceivedBytes(good);
    EXPECT_EQ(l.Reply(), 0);
    EXPECT_EQ(l.LastLinkError.load(), 0);
}

// The check failure ends the port event before its last step, which would otherwise forget the
// errors counted so far because the link came up during the event.
TEST_F(ReceiverTest, AFrameWithABadCheckAlsoSkipsTheEventsLastStep)
{
    TestWindow window;
    window.tickEnabled = true;
    LinkState& l = Link();
    l.LinkVariant = 3;
    l.ModemInitActive = true;
    QByteArray bad = withCheck(hex("04585544") + "ab");
    bad[bad.size() - 1] = char(bad.back() ^ 1);

    l.ErrorCount = 5;
    PortBytesReceived("CONNECT 9600\r\n" + bad);
    EXPECT_TRUE(l.LinkConnected.load());
    EXPECT_EQ(l.ErrorCount.load(), 5);

    l.LinkConnected = false;
    PortBytesReceived(QByteArray("CONNECT 9600\r\n"));
    EXPECT_EQ(l.ErrorCount.load(), 0) << "a link that came up in a whole event starts afresh";
}

TEST_F(ReceiverTest, ABlockFrameOverTcpIsTheReplyOnlyWhileNoneIsNamedOrOnceThePanelIsKnown)
{
    LinkState& l = Link();
    l.LinkConnected = true;
    l.TcpMode = true;
    l.LinkVariant = 5;
    l.ClientId.Set("ID7");
    LinkExtensions ext;
    ext.CheckFrameCrc = [](const unsigned char*, int) { return true; };
    SetLinkExtensions(ext);
    const auto envelope = [](const QByteArray& inner) {
        const QByteArray id("ID7");
        return withCheck(hex("00") + char((1 + id.size() + inner.size()) & 0xFF) +
                         char((1 + id.size() + inner.size()) >> 8) + char(id.size()) + id + inner);
    };
    const QByteArray first = hex("0102000a0b0c0d");
    const QByteArray second = hex("0102000a0b0c0e");

    l.ExpectReply();
    TcpReceive(envelope(first) + envelope(second));
    ASSERT_LT(l.Reply(), LinkState::kNoReply);
    EXPECT_EQ(l.UnitBytes(l.Reply()), first) << "the named reply stays while the panel is not identified";

    l.PanelIdentified = true;
    TcpReceive(envelope(second));
    ASSERT_LT(l.Reply(), LinkState::kNoReply);
    EXPECT_EQ(l.UnitBytes(l.Reply()), second);
}

TEST_F(ReceiverTest, ABlockFrameThatCannotFitItsSlotDoesNotLockReception)
{
    LinkState& l = Link();
    l.LinkConnected = true;
    l.LinkVariant = 5;
    LinkExtensions ext;
    ext.CheckFrameCrc = [](const unsigned char*, int) { return true; };
    SetLinkExtensions(ext);
    // A length field of 8186 would need a slot of 8193 bytes: the length is read again from the
    // next byte, the stream goes on, and the frame after it is received.
    const QByteArray frame = hex("55aa") + hex("0102000a0b0c0d");
    ParseReceivedBytes(hex("55aa01fa1f") + QByteArray(9000, '\0') + frame);
    ASSERT_LT(l.Reply(), LinkState::kNoReply);
    EXPECT_EQ(l.UnitBytes(l.Reply()), hex("0102000a0b0c0d"));
    EXPECT_EQ(l.ByteIndex.load(), 0);
}

TEST_F(ReceiverTest, ModemLinesUntilTheConnectionIsUp)
{
    FixedClock clock;
    TestWindow window;
    LinkState& l = Link();
    const QByteArray frame = withCheck(hex("84585544") + "ab");
    l.LinkVariant = 2;
    ParseReceivedBytes("\r\nCONNECT 9600\r\n" + frame);
    EXPECT_TRUE(l.LinkConnected);
    EXPECT_EQ(newUnits(), (QList<QByteArray>{"", "CONNECT 9600", frame}));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.statusTexts, (QStringList{"Modem: ", "Modem: CONNECT 9600"}));

    const auto connects = [&](const QByteArray& line) {
        l.Reset();
        ParseReceivedBytes(line + "\r\n");
        return l.LinkConnected.load();
    };
    EXPECT_TRUE(connects("xyPCCONNECT"));
    EXPECT_FALSE(connects("PCCONNECT"));
    EXPECT_FALSE(connects("OK"));
    // The old cable answers its connect frame with the frame's header and 'X' before the text:
    // the status shows the text.
    EXPECT_TRUE(connects(hex("8b58") + "PCCONNECT"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.statusTexts.last(), "Modem: PCCONNECT");

    // Rings of one call are counted; a ring 7 s after the last one starts a new call.
    l.Reset();
    clock.Advance(10000);
    ParseReceivedBytes("RING\r\n");
    EXPECT_EQ(l.RingCount.load(), 1);
    clock.Advance(3000);
    ParseReceivedBytes("RING\r\n");
    EXPECT_EQ(l.RingCount.load(), 2);
    clock.Advance(7000);
    ParseReceivedBytes("RING\r\n");
    EXPECT_EQ(l.RingCount.load(), 1);
}

TEST_F(ReceiverTest, TcpEnvelopesAreCheckedAndUnwrapped)
{
    LinkState& l = Link();
    l.LinkConnected = true;
    l.TcpMode = true;
    l.LinkVariant = 2;
    l.ClientId.Set("ID7");
    const auto envelope = [](const QByteArray& id, const QByteArray& inner) {
        return withCheck(hex("00") + char((1 + id.size() + inner.size()) & 0xFF) +
                         char((1 + id.size() + inner.size()) >> 8) + char(id.size()) + id + inner);
    };
    const QByteArray one = withCheck(hex("84585544") + "ab");
    const QByteArray two = withCheck(hex("86585544") + "abcd");

    // Two in one read, then one split over three reads.
    TcpReceive(envelope("ID7", one) + envelope("ID7", two));
    EXPECT_EQ(newUnits(), (QList<QByteArray>{one, two}));
    const QByteArray split = envelope("ID7", two);
    TcpReceive(split.left(2));
    TcpReceive(split.mid(2, 5));
    TcpReceive(split.mid(7));
    EXPECT_EQ(newUnits(), QList<QByteArray>{two});

    // The relay's status byte names no reply, and takes nothing from the frames after it.
    l.ExpectReply();
    TcpReceive(envelope("ID7", hex("02")));
    EXPECT_EQ(l.LastLinkError.load(), LinkErrAccountBusy);
    TcpReceive(envelope("ID7", hex("01")));
    EXPECT_EQ(l.LastLinkError.load(), LinkErrAccountMissing);
    EXPECT_EQ(l.Reply(), LinkState::kNoReply);
    TcpReceive(envelope("ID7", hex("02")) + envelope("ID7", one) + envelope("ID7", hex("01")) + envelope("ID7", two));
    EXPECT_EQ(newUnits(), (QList<QByteArray>{one, two}));

    // Refused: another identifier, a bad check, a length that leaves no inner frame or cannot
    // fit a slot; each drops the rest of its read, and the next read starts afresh.
    QByteArray badCheck = envelope("ID7", one);
    badCheck[badCheck.size() - 1] = char(badCheck.back() ^ 0x10);
    const QByteArray tooShort = hex("00040003") + "ID7" + hex("00");
    for (const QByteArray& refused : {envelope("XX7", one), badCheck, hex("00ffff0349443700"), tooShort}) {
        l.LastLinkError = 0;
        TcpReceive(refused + envelope("ID7", one));
        EXPECT_TRUE(newUnits().isEmpty()) << refused.toHex().constData();
        TcpReceive(envelope("ID7", two));
        EXPECT_EQ(newUnits(), QList<QByteArray>{two}) << refused.toHex().constData();
    }
}

// A waiter woken by a reply does the link's next step at once, still inside the socket's notice
// of that reply, and pauses after it sends: a reply that reaches the socket meanwhile gets no
// notice of its own, and must be taken once the step is done.
TEST_F(ReceiverTest, AReplyThatArrivesWhileTheLastOneIsStillBeingHandledIsTaken)
{
    LinkState& l = Link();
    l.TcpMode = true;
    l.LinkVariant = 2;
    l.ClientId.Set("ID7");
    const auto envelope = [](const QByteArray& inner) {
        const QByteArray id("ID7");
        return withCheck(hex("00") + char((1 + id.size() + inner.size()) & 0xFF) +
                         char((1 + id.size() + inner.size()) >> 8) + char(id.size()) + id + inner);
    };
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    TcpLink link;
    link.ConnectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
    ASSERT_TRUE(WaitLinkCondition([&] { return l.LinkConnected.load() && server.hasPendingConnections(); }, 10000, false));
    QTcpSocket* panel = server.nextPendingConnection();

    const QByteArray one = withCheck(hex("84585544") + "ab");
    const QByteArray two = withCheck(hex("86585544") + "abcd");
    panel->write(envelope(one));
    bool secondSent = false;
    const bool both = WaitLinkCondition(
        [&] {
            if (l.UnitCounter.load() == 0)
                return false;
            if (!secondSent) {
                secondSent = true;
                panel->write(envelope(two));
                EXPECT_TRUE(QTest::qWaitFor([&] { return link.Socket()->bytesAvailable() > 0; }, 10000));
                return false;
            }
            return l.UnitCounter.load() >= 2;
        },
        10000, false);
    EXPECT_TRUE(both) << "the second reply stayed in the socket";
    EXPECT_EQ(newUnits(), (QList<QByteArray>{one, two}));
}

// A request leaves while the read thread is still storing a byte of an unfinished unit: it had
// taken its position before the request abandoned the unit, and stores the next position after.
// The reply that follows still starts its slot.
TEST_F(ReceiverTest, ARequestLeavingWhileAByteIsStoredStillGivesTheReplyItsSlotStart)
{
    LinkState& l = Link();
    l.LinkConnected = true;
    l.LinkVariant = 2;
    l.ModemInitActive = false;
    const QByteArray reply = withCheck(hex("86585544") + "abcd");
    ParseReceivedBytes(reply.left(3));
    const int storing = l.ByteIndex.load();
    SendRequest("UD", hex("0000"));
    l.ByteIndex.store(storing + 1);
    ParseReceivedBytes(reply);
    EXPECT_EQ(l.UnitBytes(l.Reply()).toHex(' ').toStdString(), reply.toHex(' ').toStdString());
}

TEST_F(ReceiverTest, WaitingForTheModemsOk)
{
    TestWindow window;
    LinkState& l = Link();
    ScopedLinkTiming timing(FastTiming());
    // "OK" ends the wait at once; "OK " does not, and without a message only the status says so.
    QTimer::singleShot(20, [] { ParseReceivedBytes("\r\nOK\r\n"); });
    EXPECT_TRUE(WaitReply(false));
    QTimer::singleShot(20, [] { ParseReceivedBytes("OK \r\n"); });
    EXPECT_FALSE(WaitReply(false));
    EXPECT_EQ(window.statusTexts.last(), "Modem: NO MESSAGES");
    EXPECT_FALSE(l.LinkConnected);
    // Asked for a message, the wait tells the user.
    prompter.AnswerMessage(1);
    EXPECT_FALSE(WaitReply(true));
    EXPECT_EQ(prompter.MessageTexts(), QStringList{"The computer is not receiving a response from the modem."});
}

// The modem's answer that ends a dial (BUSY, NO CARRIER, ...) is kept while a dial waits for
// its answer, and ends the wait for the modem's "OK" without the message of a silent modem.
TEST_F(ReceiverTest, TheModemsAnswerThatEndsADialIsKeptAndEndsTheWait)
{
    TestWindow window;
    LinkState& l = Link();
    ScopedLinkTiming timing(FastTiming());
    ParseReceivedBytes("\r\nNO CARRIER\r\n");
    EXPECT_EQ(l.DialFailed(), 0) << "no dial waits: a line after a hang-up";

    l.AwaitDial();
    QTimer::singleShot(20, [] { ParseReceivedBytes("\r\nBUSY\r\n"); });
    EXPECT_FALSE(WaitReply(true));
    EXPECT_EQ(l.DialFailed(), ModemCallEndOf("BUSY"));
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('|').toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.statusTexts.last(), "Modem: BUSY");

    // The connection ends the wait for the dial's answer; what the modem says later (a lost
    // carrier) is no answer to it.
    l.AwaitDial();
    ParseReceivedBytes("\r\nCONNECT 9600\r\n");
    EXPECT_TRUE(l.LinkConnected);
    l.LinkConnected = false;
    ParseReceivedBytes("\r\nNO CARRIER\r\n");
    EXPECT_EQ(l.DialFailed(), 0);
}

TEST(ReplyWait, TimeOutsFollowTheLink)
{
    Link().Reset();
    LinkState& l = Link();
    EXPECT_EQ(ReplyTimeoutMs(false, false), 2000);
    EXPECT_EQ(ReplyTimeoutMs(false, true), 10000);
    EXPECT_EQ(ReplyTimeoutMs(true, false), 4000);
    l.TcpMode = true;
    l.TcpTimeoutSeconds = 5;
    EXPECT_EQ(ReplyTimeoutMs(true, false), 9000);
    l.LinkVariant = 1;
    EXPECT_EQ(ReplyTimeoutMs(true, false), 6000);
    l.HaGsmDownload = true;
    l.HaGsmDlTimeoutMs = 7500;
    EXPECT_EQ(ReplyTimeoutMs(true, false), 7500);
    Link().Reset();
}

}  // namespace
}  // namespace pravel
