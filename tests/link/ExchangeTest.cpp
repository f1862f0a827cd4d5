// The block read request of each variant and the checks on its reply, against a socket that
// answers as the test says; and the converters of special blocks.

#include "link/Frames.h"
#include "link/Transfer.h"

#include "tests/link/ProtocolSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace pravel {
namespace {

using namespace test;

QByteArray withCheck(QByteArray bytes)
{
    bytes.append(char(FrameCheck(bytes)));
    return bytes;
}

// A TCP link whose peer answers each request (the inner frame) with what reply() returns.
class ScriptedSocket : public LinkSocket {
public:
    ScriptedSocket() { SetLinkSocket(this); }
    ~ScriptedSocket() override { SetLinkSocket(nullptr); }
    bool Connected() const override { return true; }
    qint64 Send(const QByteArray& bytes) override
    {
        const int n = quint8(bytes[3]);
        const QByteArray inner = bytes.mid(4 + n, bytes.size() - 5 - n);
        requests.append(inner);
        const QByteArray answer = reply ? reply(inner) : QByteArray();
        if (!answer.isEmpty()) {
            const QByteArray id = Link().ClientId.Get();
            const int length = 1 + int(id.size()) + int(answer.size());
            const QByteArray envelope =
                withCheck(QByteArray(1, '\0') + char(length & 0xFF) + char(length >> 8) + char(id.size()) + id + answer);
            QTimer::singleShot(1, [envelope] { TcpReceive(envelope); });
        }
        return bytes.size();
    }

    std::function<QByteArray(const QByteArray& request)> reply;
    QList<QByteArray> requests;
};

// A reply frame of variants 0 and 2 (header 0x80 | payload count).
QByteArray frame(const QByteArray& payload)
{
    return withCheck(QByteArray(1, char(0x80 | payload.size())) + 'X' + payload);
}

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        LinkState& l = Link();
        l.TcpMode = true;
        l.LinkConnected = true;
        l.ClientId.Set("C1");
        ShowNotify("Pravel", "Reading", true);
    }
    void TearDown() override
    {
        if (NotifyNotCancelled())
            CloseNotify();
        Link().Reset();
    }

    ScopedLinkTiming timing{FastTiming()};
    ProgressWindow progress;
    TestData1 data;
    ScriptedSocket socket;
};

TEST_F(ExchangeTest, EverySendOverTcpIsFollowedByItsPause)
{
    LinkTiming t = FastTiming();
    t.TcpSendRetryMs = 300;
    ScopedLinkTiming slow{t};
    Link().LinkVariant = 2;
    QElapsedTimer clock;
    clock.start();
    SendRequest("UD", QByteArray::fromHex("00000f00"));
    EXPECT_EQ(socket.requests.size(), 1);
    EXPECT_GE(clock.elapsed(), 300) << "the socket took the whole frame at once; the pause still follows";
}

TEST_F(ExchangeTest, WirelessReadsNameTheirEndOverTcpAndMustBeEchoed)
{
    LinkState& l = Link();
    l.LinkVariant = 2;
    l.LinkPanelType = 6;
    socket.reply = [](const QByteArray& request) { return frame(request.mid(2, 4) + "data"); };
    bool ended = false;
    bool wrong = false;
    int kind = rkMemory;
    EXPECT_TRUE(ExchangeBlockRequest(0x0456, ended, wrong, kind));
    EXPECT_FALSE(wrong);
    EXPECT_EQ(socket.requests.last().mid(2, 6).toHex(), "5544" "5604" "c504");
    // Near the end of the 4096-byte image the end address stops at its last byte.
    EXPECT_TRUE(ExchangeBlockRequest(0x0FC0, ended, wrong, kind));
    EXPECT_EQ(socket.requests.last().mid(2, 6).toHex(), "5544" "c00f" "ff0f");

    // A reply for another address is a wrong answer.
    socket.reply = [](const QByteArray&) { return frame(QByteArray("UD\x57\x04", 4) + "data"); };
    EXPECT_TRUE(ExchangeBlockRequest(0x0456, ended, wrong, kind));
    EXPECT_TRUE(wrong);
    EXPECT_EQ(l.LastLinkError.load(), LinkErrWrongAnswer);
}

TEST_F(ExchangeTest, TheVariantZeroReadGivesItsValueAndHearsTheEndOfTheSession)
{
    Link().LinkVariant = 0;
    socket.reply = [](const QByteArray&) { return frame(QByteArray("UD\x01\x23", 4)); };
    bool ended = false;
    bool wrong = false;
    int value = 0;
    EXPECT_TRUE(ExchangeBlockRequest(0x1000, ended, wrong, value));
    EXPECT_EQ(socket.requests.last().mid(1, 5).toHex(), "58" "5541" "1000");
    EXPECT_EQ(value, 0x0123);

    socket.reply = [](const QByteArray&) { return frame("UH"); };
    EXPECT_TRUE(ExchangeBlockRequest(0x1000, ended, wrong, value));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(NotifyNotCancelled()) << "the progress window is closed";

    // With the progress window cancelled nothing more is sent.
    const qsizetype sent = socket.requests.size();
    ended = false;
    EXPECT_FALSE(ExchangeBlockRequest(0x1000, ended, wrong, value));
    EXPECT_EQ(socket.requests.size(), sent);
}

TEST_F(ExchangeTest, AnUploadIsNeverTakenFromRepliesThatDoNotFit)
{
    // Variant 2 over TCP: the data count comes from the frame; replies whose header or record
    // count disagree are asked for again, and a panel that never answers right gets no success.
    LinkState& l = Link();
    l.LinkVariant = 2;
    l.LinkPanelType = 6;
    l.PanelIdentified = true;
    l.MaxSubSeqErrs = 3;
    int replies = 0;
    socket.reply = [&](const QByteArray& request) {
        ++replies;
        // A frame whose check is right but whose header claims 127 bytes.
        return withCheck(QByteArray(1, char(0xFF)) + 'X' + request.mid(2, 4) + QByteArray(16, 'd'));
    };
    TDataInfo block;
    block.setObjectName("WDevInfo");
    block.SetAddress("0");
    block.SetLength(16);
    block.Allocate(16, 'k');
    When cancel([&] { return replies > 2; }, [] { CloseNotify(); });
    EXPECT_FALSE(UploadDataInfo(block, true, 123));
    EXPECT_GT(replies, 2);
    EXPECT_EQ(block.Buffer(), QByteArray(16, 'k'));
}

TEST(Converters, CircularLogsBecomeEventRecordsNewestFirst)
{
    // The log wraps: the oldest entry (a date: day 5, month 3, year 7) is the last of the
    // buffer, then two events, then the empty entry after the newest.
    const auto entry = [](quint32 v) { return QByteArray(1, char(v >> 16)) + char(v >> 8) + char(v); };
    const quint32 date = (7u << 14) | (3u << 8) | 5u;
    const quint32 event1 = 0x800000 | (2u << 13) | ((61u * 4) & 0x1FFC);  // 01:01
    const quint32 event2 = 0x880000 | (5u << 13) | (125u << 2) | 1;       // 02:05, bit 0 set
    const QByteArray log = entry(event1) + entry(event2) + entry(0xFFFFFF) + entry(date);
    QByteArray records;
    ASSERT_EQ(ConvertXlLog(log, records), 2);
    // The year in bits 0-9 and the month (from 0) in bits 10-13 of the word of bytes 0-1, the
    // day in byte 2: 2007, April, the 5th.
    EXPECT_EQ(records.left(8).toHex(' '), QByteArray("07 0c 05 02 05 91 05 00"));
    EXPECT_EQ(records.mid(8, 8).toHex(' '), QByteArray("07 0c 05 01 01 10 02 00"));
    EXPECT_EQ(ConvertXlLog(entry(date) + entry(event1), records), -1) << "no empty entry";
}

TEST(Converters, AcLossBitsGoToTheDeviceStatusBytes)
{
    TDataInfo target;
    target.Allocate(78, '\x04');
    QByteArray record(14, '\0');
    record[0] = char(0x05);   // devices 0 and 2
    record[4] = char(0x11);   // byte 72 and byte 71
    record[6] = char(0x02);   // second bit, device 1
    StoreAcLossBits(record, target);
    const QByteArray b = target.Buffer();
    EXPECT_EQ(quint8(b[0]), 0x05);
    EXPECT_EQ(quint8(b[1]), 0x06);
    EXPECT_EQ(quint8(b[2]), 0x05);
    EXPECT_EQ(quint8(b[72]), 0x05);
    EXPECT_EQ(quint8(b[71]), 0x05);
    EXPECT_EQ(quint8(b[73]), 0x04);
}

}  // namespace
}  // namespace pravel
