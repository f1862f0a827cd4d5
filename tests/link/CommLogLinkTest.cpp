// What the link writes to the communication debug log: each frame on a line of its own, the
// access code hidden where a frame carries it and nowhere else, and the frames refused for
// their check.

#include "app/CommLog.h"
#include "link/FrameCodes.h"
#include "link/Frames.h"
#include "link/MonitorHooks.h"
#include "link/Transfer.h"

#include "tests/link/ProtocolSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>

namespace pravel {
namespace {

using namespace test;

const QRegularExpression kStampPattern(QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\d\\d "));

// The hex part of a dump of bytes whose run [from, from + count) is hidden.
QByteArray hexShown(const QByteArray& bytes, int from, int count)
{
    QByteArray out;
    for (int i = 0; i < bytes.size(); ++i)
        out += i >= from && i < from + count ? QByteArray("** ") : bytes.mid(i, 1).toHex() + ' ';
    return out;
}

QByteArray withCheck(QByteArray bytes)
{
    bytes.append(char(FrameCheck(bytes)));
    return bytes;
}

class CommLogLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        SetPrompter(&prompter);
        CommDebugLog = true;
        ASSERT_TRUE(CommLogOpen(folder.Path(), QString()));
    }
    void TearDown() override
    {
        CommLogEnd();
        CommDebugLog = false;
        if (NotifyNotCancelled())
            CloseNotify();
        SetPrompter(nullptr);
        Link().Reset();
    }
    QByteArray log() const { return folder.Read(kCommLogName); }
    // The lines of the log after its opening line.
    QList<QByteArray> lines() const
    {
        QList<QByteArray> out = log().split('\n');
        out.removeFirst();
        out.removeFirst();
        if (!out.isEmpty() && out.back().isEmpty())
            out.removeLast();
        for (QByteArray& line : out)
            line.chop(1);  // the carriage return
        return out;
    }

    TempProgramFolder folder;
    ScopedLinkTiming timing{PatientTiming()};
    ScriptedPrompter prompter;
    ProgressWindow progress;
    TestData1 data;
    TestWindow window;
};

// The identification of a panel that takes one byte at a time (here the second one, with the
// panel's family known): its request is one line, the access code hidden; the panel's answer,
// which comes while the last byte's gap runs, gets its own line after it.
TEST_F(CommLogLinkTest, ARequestSentOneByteAtATimeIsOneLineWithTheAccessCodeHidden)
{
    LinkTiming t = PatientTiming();
    t.SlowByteGapMs = 25;
    ScopedLinkTiming gaps(t);
    const QByteArray code("\x12\x34\x56", 3);
    Link().SetPanelAccessCode(code);
    PanelLink link(2, 0, Transport::Pty);
    Link().ModemInitActive = false;
    ASSERT_TRUE(link.Identify());
    ASSERT_EQ(Link().PollFamily.load(), 2);
    Link().PanelIdentified = false;
    ASSERT_TRUE(link.Identify());

    const QByteArray request = BuildLongRequest("DP", code, true);
    const QByteArray shown = "Sending:  (    8 bytes): " + hexShown(request, 4, 3);
    const QList<QByteArray> l = lines();
    for (const QByteArray& line : l) {
        const QRegularExpressionMatch first = kStampPattern.match(QString::fromLatin1(line));
        EXPECT_TRUE(first.hasMatch() && first.capturedStart() == 0) << line.constData();
        EXPECT_FALSE(kStampPattern.match(QString::fromLatin1(line), 1).hasMatch()) << "two lines in one: " << line.constData();
    }
    ASSERT_EQ(l.size(), 6) << log().constData();
    EXPECT_TRUE(l[3].endsWith(shown)) << l[3].constData();
    EXPECT_TRUE(l[4].contains("Received: (    8 bytes): 85 58 52 44 ")) << l[4].constData();
    EXPECT_FALSE(log().contains("12 34 56")) << log().constData();
}

// With the access code 000000 the runs of three zero bytes in other frames are shown as they
// are: only the code's place in the identification request is hidden.
TEST_F(CommLogLinkTest, OnlyTheAccessCodesPlaceIsHidden)
{
    for (const Transport transport : {Transport::Pty, Transport::Tcp}) {
        SCOPED_TRACE(transport == Transport::Pty ? "serial line" : "TCP/IP");
        QFile::resize(folder.File(kCommLogName), 0);
        Link().Reset();
        const QByteArray code(3, '\0');
        Link().SetPanelAccessCode(code);
        {
            PanelLink link(14, 3, transport);
            link.sim->LoadImage(QByteArray(742, '\0'));
            ASSERT_TRUE(link.Identify());
            TDataInfo block;
            block.setObjectName(QStringLiteral("ZoneBlock"));
            block.SetAddress(QStringLiteral("0xB600"));
            block.SetLength(24);
            block.Allocate(24, '\x55');
            ASSERT_TRUE(UploadDataInfo(block, true, 28));
            EXPECT_EQ(block.Buffer(), QByteArray(24, '\0'));
        }
        const QByteArray text = log();
        const QByteArray request =
            transport == Transport::Pty ? BuildLongRequest("DP", code, true)
                                        : WrapTcpEnvelope(BuildLongRequest("DP", code, false), "ID1234");
        const int at = transport == Transport::Pty ? 4 : 14;
        EXPECT_TRUE(text.contains(hexShown(request, at, 3))) << text.constData();
        EXPECT_EQ(text.count("**"), 3) << text.constData();
        EXPECT_TRUE(text.contains("00 00 00 00 00 00 00 00 ")) << "the image read";
    }
}

// The runs that carry a code, by the place of the code in the requests that carry one; every
// other request shows all of its bytes. The cases run in order: a variant-0 "DD" is placed by
// the "DA" before it.
TEST(FrameCodes, AreFoundByTheirPlaceInTheirFrame)
{
    const QByteArray code("\x12\x34\x56", 3);
    const QByteArray arm = "\x80" + code;
    // A block-protocol frame: header, length 24, the command, status, then 1, 0, the user
    // number, 18 bytes of code data, a partition byte, and the CRC.
    const auto blockFrame = [](const char* command) {
        return QByteArray::fromHex(QByteArray("041800") + command + "00010003") + QByteArray(18, '\x77') +
               QByteArray::fromHex("01abcd");
    };
    const auto request = [](const QByteArray& command, const QByteArray& data, int variant, bool tcp) {
        return BuildRequestFrame(command, data, variant, tcp, "ID1234");
    };
    struct Case {
        const char* name;
        RequestFrame frame;
        int variant;
        bool tcp;
        CommLogSpans expected;
    };
    const QList<Case> cases = {
        {"identification, variant 0", request("DP", code, 0, false), 0, false, {{4, 3}}},
        {"identification, variant 3 over TCP/IP", request("DP", code, 3, true), 3, true, {{14, 3}}},
        {"identification, variant 2", request("PS", code + "QZ", 2, false), 2, false, {{4, 3}}},
        {"identification, variant 1", request(QByteArray(1, '\0'), code, 1, false), 1, false, {{1, 3}}},
        {"identification, variant 1, dialled once", request(QByteArray(1, ' '), code, 1, false), 1, false, {{1, 3}}},
        {"arm record, variant 1", request("\xA0", "\x20\x01" + arm, 1, false), 1, false, {{4, 3}}},
        {"other record, variant 1", request("\xA0", "\x20\x02" + arm, 1, false), 1, false, {}},
        {"read, variant 1", request("\x80", "\x20\x01\x20\x01", 1, false), 1, false, {}},
        {"arm record, variant 3", request("DD", "\x20\x01" + arm, 3, false), 3, false, {{7, 3}}},
        {"arm record, variant 3 over TCP/IP", request("DD", "\x20\x01" + arm, 3, true), 3, true, {{17, 3}}},
        {"write at the same place, variant 2", request("DD", "\x20\x01" + arm, 2, false), 2, false, {}},
        {"address of the arm record, variant 0", request("DA", "\x20\x01", 0, false), 0, false, {}},
        {"write pointer read back, variant 0", request("UA", "\x10\x00", 0, false), 0, false, {}},
        {"arm record, variant 0", request("DD", arm, 0, false), 0, false, {{5, 3}}},
        {"the next bytes, variant 0", request("DD", arm, 0, false), 0, false, {}},
        {"address of another record, variant 0", request("DA", "\x20\x02", 0, true), 0, true, {}},
        {"another record, variant 0", request("DD", arm, 0, true), 0, true, {}},
        {"status request with zeros, variant 0", request("UA", QByteArray(2, '\0'), 0, false), 0, false, {}},
        {"user-code record", request(blockFrame("0c"), {}, 5, false), 5, false, {{10, 18}}},
        {"user-code record over TCP/IP", request(blockFrame("0c"), {}, 5, true), 5, true, {{18, 18}}},
        {"other block command", request(blockFrame("0b"), {}, 5, false), 5, false, {}},
    };
    for (const Case& c : cases) {
        const CommLogSpans got = RequestCodeSpans(c.frame, c.variant, c.tcp);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].offset, c.expected[i].offset) << c.name;
            EXPECT_EQ(got[i].length, c.expected[i].length) << c.name;
        }
    }
    // Inside the internal-bus frame of the direct cable the runs move with the request.
    const RequestFrame identFrame = request("DP", code, 0, false);
    const QByteArray& ident = identFrame.bytes;
    const CommLogSpans spans = RequestCodeSpans(identFrame, 0, false);
    const QByteArray busHeader("\x00\x01\xF1\x09\x63", 5);
    const CommLogSpans moved = CodeSpansWithin(busHeader + ident + "\x5A", ident, spans);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0].offset, 9);
    const CommLogSpans all = CodeSpansWithin(busHeader + "\x5A", ident, spans);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].length, 6) << "not found whole: all of it hidden";
}

// The arm record of a monitor button: the access code in it is hidden where the "DD" frame
// carries it, and the panel gets the record whole.
TEST_F(CommLogLinkTest, TheArmRecordsAccessCodeIsHidden)
{
    const QByteArray code("\x12\x34\x56", 3);
    PanelLink link(1, 0, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    Link().SetPanelAccessCode(code);
    window.tickEnabled = true;
    QObject button;
    button.setObjectName(QStringLiteral("Cmd5"));
    {
        // The writer first takes in any late frame: no reply is awaited.
        ScopedLinkTiming fast(FastTiming());
        EXPECT_EQ(SendArmCommand(&button, 0x00) & 1, 1);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.panel->Writes().isEmpty(); }, 20000));
    EXPECT_EQ(link.panel->Writes().last().address, 0x2001);
    EXPECT_EQ(link.panel->Writes().last().bytes, "\x80" + code);
    const QByteArray record = BuildLongRequest("DD", "\x80" + code, false);
    EXPECT_TRUE(log().contains("Sending:  (    9 bytes): " + hexShown(record, 5, 3))) << log().constData();
    EXPECT_FALSE(log().contains("12 34 56")) << log().constData();
}

// A frame refused for its check is logged whole, then the error line, both with their time, on
// a serial line and over TCP/IP alike.
TEST_F(CommLogLinkTest, AFrameRefusedForItsCheckIsLoggedWithItsTime)
{
    FixedClock clock;
    const QByteArray stamp = "14:03:07.045 16.12.2026 ";
    const QByteArray error = stamp + "Error: Frame with wrong checksum received !";
    const auto envelope = [](const QByteArray& inner, quint8 flip) {
        QByteArray e = withCheck(QByteArray("\x00", 1) + char(1 + 3 + inner.size()) + '\0' + char(3) + "ID7" + inner);
        e[e.size() - 1] = char(e.back() ^ flip);
        return e;
    };
    QByteArray badFrame = withCheck(QByteArray("\x84XUDab", 6));
    badFrame[badFrame.size() - 1] = char(badFrame.back() ^ 1);
    const QByteArray goodFrame = withCheck(QByteArray("\x84XUDcd", 6));
    struct Case {
        const char* name;
        bool tcp;
        QByteArray received;
        QByteArray logged;  // the bytes of the received-frame line
    };
    const QList<Case> cases = {
        {"serial frame", false, badFrame + goodFrame, badFrame},
        {"envelope", true, envelope(goodFrame, 0x10), envelope(goodFrame, 0x10)},
        {"frame in its envelope", true, envelope(badFrame, 0), envelope(badFrame, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::resize(folder.File(kCommLogName), 0);
        Link().Reset();
        Link().LinkConnected = true;
        Link().LinkVariant = 2;
        Link().ModemInitActive = false;
        Link().TcpMode = c.tcp;
        Link().ClientId.Set("ID7");
        if (c.tcp)
            TcpReceive(c.received);
        else
            ParseReceivedBytes(c.received);
        EXPECT_EQ(Link().LastLinkError.load(), LinkErrCheckSum);
        QList<QByteArray> l = log().split('\n');
        ASSERT_EQ(l.size(), 3) << log().constData();
        const QByteArray header = QByteArray("Received: (") + QByteArray::number(c.logged.size()).rightJustified(5, ' ') +
                                  " bytes): " + c.logged.toHex(' ') + ' ';
        EXPECT_TRUE(l[0].startsWith(stamp + header)) << l[0].constData();
        EXPECT_EQ(l[1], error + '\r');
    }
}

// A frame is in the log before anyone hears that it is the reply: the waiter that it wakes
// writes its next request after it.
TEST_F(CommLogLinkTest, AFrameIsLoggedBeforeItIsNamedTheReply)
{
    struct Window : LinkWindowServices {
        bool CellularDialChecked() const override { return false; }
        // Asked right after a variant-1 frame was named the reply.
        bool ViewErrorCountChecked() const override
        {
            logAtNaming = folder->Read(kCommLogName);
            return false;
        }
        const TempProgramFolder* folder = nullptr;
        mutable QByteArray logAtNaming;
    } w;
    w.folder = &folder;
    SetLinkWindowService(&w);
    Link().LinkConnected = true;
    Link().LinkVariant = 1;
    Link().ExpectReply();
    ParseReceivedBytes(QByteArray("\x92\x01\x20", 3));
    SetLinkWindowService(&window);
    EXPECT_EQ(Link().Reply(), 0);
    EXPECT_TRUE(w.logAtNaming.contains("Received: (    3 bytes): 92 01 20 ")) << w.logAtNaming.constData();
}

}  // namespace
}  // namespace pravel
