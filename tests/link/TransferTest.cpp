// Identification, Upload and Download against the simulated panel, over a pseudo-terminal and
// over loopback TCP.

#include "link/Transfer.h"

#include "app/CommLog.h"
#include "link/Frames.h"

#include "tests/link/ProtocolSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QTimer>

namespace pravel {
namespace {

using namespace test;

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        SetPrompter(&prompter);
    }
    void TearDown() override
    {
        if (NotifyNotCancelled())
            CloseNotify();
        SetPrompter(nullptr);
        Link().Reset();
    }

    ScopedLinkTiming timing{FastTiming()};
    ScriptedPrompter prompter;
    ProgressWindow progress;
    TestData1 data;
    TestWindow window;
};

struct Case {
    int type;
    int variant;
    Transport transport;
    const char* version;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return "Type" + std::to_string(info.param.type) + "Variant" + std::to_string(info.param.variant) +
           (info.param.transport == Transport::Pty ? "Pty" : "Tcp");
}

class TransferRoad : public TransferTest, public ::testing::WithParamInterface<Case> {};

// Identifies the panel, uploads its image, changes the program's copy and downloads it whole:
// afterwards program image and panel memory are equal outside the holes, and the holes of the
// panel keep what the panel had.
TEST_P(TransferRoad, IdentifiesUploadsAndDownloadsTheImage)
{
    const Case c = GetParam();
    const int size = TestImageSize(c.type);
    window.cellular = c.variant == 1;
    PanelLink link(c.type, c.variant, c.transport);
    const QByteArray panelImage = Pattern(size, c.type);
    link.sim->LoadImage(panelImage);
    ASSERT_TRUE(link.Identify());
    EXPECT_TRUE(Link().PanelIdentified);
    EXPECT_EQ(Link().LinkPanelType.load(), c.type);
    EXPECT_EQ(QString::fromLatin1(Link().FirmwareVersionText.Get()), c.version);

    data.SetImage(c.type, QByteArray(size, '\x55'));
    const QByteArray before = data.ParData->Buffer();
    TransferOptions upload;
    upload.skipRanges = {"10-19"};
    ASSERT_TRUE(UploadDataInfo(*data.ParData, true, 123, upload));
    QByteArray expected = panelImage;
    // The variant-1 readers take the block whole.
    if (c.variant != 1)
        expected.replace(10, 10, QByteArray(10, '\0'));
    EXPECT_EQ(data.ParData->Buffer(), expected) << "the holes are not read";
    EXPECT_TRUE(data.ParData->Modified());

    QByteArray changed = data.ParData->Buffer();
    for (int i = 0; i < size; i += 3)
        changed[i] = char(~changed[i]);
    data.ParData->SetBuffer(changed);
    TransferOptions download;
    download.skipRanges = {"10-19", QString("%1-%2").arg(size - 5).arg(size - 1)};
    ASSERT_TRUE(DownloadDataInfo(*data.ParData, true, 29, download));
    const int address = sim::PanelSim::ImageAddress(c.type);
    const QByteArray panelNow = link.sim->ReadMemory(address, size);
    if (c.variant == 2 || c.variant == 3) {
        EXPECT_EQ(panelNow.mid(0, 10), changed.mid(0, 10));
        EXPECT_EQ(panelNow.mid(10, 10), panelImage.mid(10, 10)) << "a hole is not written";
        EXPECT_EQ(panelNow.mid(20, size - 25), changed.mid(20, size - 25));
        EXPECT_EQ(panelNow.right(5), panelImage.right(5));
    } else {
        // The variant-0 and variant-1 writers write the whole block.
        ASSERT_EQ(panelNow.size(), changed.size());
        EXPECT_EQ(panelNow, changed);
    }
    EXPECT_FALSE(Link().TransferActive);
    EXPECT_NE(before, data.ParData->Buffer());
}

INSTANTIATE_TEST_SUITE_P(Panels, TransferRoad,
                         ::testing::Values(Case{1, 0, Transport::Pty, "S125"}, Case{4, 0, Transport::Pty, "S207"},
                                           Case{2, 0, Transport::Pty, "H60 S205"},
                                           Case{14, 3, Transport::Pty, "FH020501"},
                                           Case{6, 2, Transport::Pty, "S2.13"},
                                           Case{14, 1, Transport::Pty, "FH020501"},
                                           Case{3, 1, Transport::Pty, "HN001E01"},
                                           Case{1, 0, Transport::Tcp, "S125"},
                                           Case{2, 0, Transport::Tcp, "H60 S205"},
                                           Case{14, 3, Transport::Tcp, "FH020501"},
                                           Case{6, 2, Transport::Tcp, "S2.13"}),
                         caseName);

// A panel of type 14 on a serial line, identified, with its image loaded.
class Type14Test : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        link = std::make_unique<PanelLink>(14, 3, Transport::Pty);
        link->sim->LoadImage(image);
        ASSERT_TRUE(link->Identify());
        link->panel->ClearWrites();
        data.SetImage(14, QByteArray(742, '\x55'));
    }
    void TearDown() override
    {
        link.reset();
        TransferTest::TearDown();
    }
    // Addresses of the "UD" requests the panel received (most significant byte first).
    QList<int> readAddresses() const
    {
        QList<int> addresses;
        for (const QByteArray& r : link->panel->Requests()) {
            if (r.startsWith("UD"))
                addresses.append((quint8(r[2]) << 8 | quint8(r[3])) - 0xB600);
        }
        return addresses;
    }

    const QByteArray image = Pattern(742, 14);
    std::unique_ptr<PanelLink> link;
};

TEST_F(Type14Test, ReadsUpToEachHoleAndGoesOnAfterIt)
{
    TransferOptions options;
    options.skipRanges = {"54-57", "3-3"};
    ASSERT_TRUE(UploadDataInfo(*data.ParData, true, 123, options));
    EXPECT_EQ(readAddresses().mid(0, 4), (QList<int>{0, 4, 58, 117}));
    EXPECT_EQ(data.ParData->Buffer().mid(4, 50), image.mid(4, 50));
    EXPECT_EQ(data.ParData->Buffer().mid(54, 4), QByteArray(4, '\0'));
    EXPECT_EQ(window.progress.first(), 0);
    EXPECT_EQ(window.progress.last(), -1) << "the bar is hidden at the end";
    EXPECT_TRUE(window.progress.contains(100));
}

TEST_F(Type14Test, LostCorruptOrMalformedRepliesAreAskedForAgain)
{
    const int first = link->sim->RepliesSent();
    // The second read's reply is lost, the third's check is broken, and the fourth's header
    // claims more data than its frame carries.
    link->sim->AddFault({sim::ReplyFault::Kind::Drop, first + 2, 0, {}});
    link->sim->AddFault({sim::ReplyFault::Kind::CorruptCheck, first + 4, 0, {}});
    QByteArray malformed = QByteArray("\x45XUD\xB6\x00\x01\x02", 8);
    malformed.append(char(FrameCheck(malformed)));
    link->sim->AddFault({sim::ReplyFault::Kind::Replace, first + 6, 0, malformed});
    ASSERT_TRUE(UploadDataInfo(*data.ParData, true, 123));
    EXPECT_EQ(data.ParData->Buffer(), image);
    const QList<int> reads = readAddresses();
    EXPECT_EQ(reads.mid(0, 8), (QList<int>{0, 59, 59, 118, 118, 177, 177, 236})) << "each failed read is repeated";
    EXPECT_EQ(Link().ErrorCount.load(), 0);
}

TEST_F(Type14Test, ACancelledOrFailedUploadLeavesTheImageAsItWas)
{
    const QByteArray before = data.ParData->Buffer();
    // Cancelled while reading: the panel answers two reads and then no more, so the upload is
    // still waiting whenever the Cancel comes.
    int first = link->sim->RepliesSent();
    link->sim->AddFault({sim::ReplyFault::Kind::Drop, first + 3, 0, {}, true});
    {
        When cancel([&] { return link->sim->RepliesSent() >= first + 2; }, [] { CloseNotify(); });
        EXPECT_FALSE(UploadDataInfo(*data.ParData, true, 123));
        EXPECT_TRUE(cancel.Fired());
    }
    link->sim->ClearFaults();
    EXPECT_EQ(data.ParData->Buffer(), before);
    EXPECT_FALSE(data.ParData->Modified());
    EXPECT_FALSE(Link().TransferActive);

    // The link lost and not coming back: the engine waits while the progress window is up;
    // Cancel ends that.
    first = link->sim->RepliesSent();
    link->sim->AddFault({sim::ReplyFault::Kind::Drop, first + 3, 0, {}, true});
    {
        When lose([&] { return link->sim->RepliesSent() >= first + 2; }, [] { Link().LinkConnected = false; });
        When cancel([] { return Link().ReconnectWait.load(); }, [] { CloseNotify(); });
        EXPECT_FALSE(UploadDataInfo(*data.ParData, true, 123));
        EXPECT_TRUE(cancel.Fired());
    }
    EXPECT_EQ(data.ParData->Buffer(), before);
    EXPECT_FALSE(data.ParData->Modified());
}

TEST_F(Type14Test, AnUploadGoesOnWhereItStoppedOnceTheLinkIsBack)
{
    // The fourth answer is lost, so the upload is waiting for it when the link goes.
    const int first = link->sim->RepliesSent();
    link->sim->AddFault({sim::ReplyFault::Kind::Drop, first + 4, 0, {}});
    When lose([&] { return link->sim->RepliesSent() >= first + 3; }, [] { Link().LinkConnected = false; });
    When regain([] { return Link().ReconnectWait.load(); }, [] { Link().LinkConnected = true; });
    ASSERT_TRUE(UploadDataInfo(*data.ParData, true, 123));
    EXPECT_TRUE(regain.Fired()) << "the upload waited for the link";
    EXPECT_EQ(data.ParData->Buffer(), image);
    EXPECT_FALSE(Link().ReconnectWait);
    const QList<int> reads = readAddresses();
    EXPECT_GT(reads.first(), -1);
    EXPECT_EQ(reads.count(0), 1) << "the upload did not start over";
}

TEST_F(Type14Test, ADownloadOfChangesWritesOnlyTheChangedChunks)
{
    data.SetImage(14, image);
    QByteArray changed = image;
    changed[5] = char(~changed[5]);
    changed[130] = char(~changed[130]);
    changed[131] = char(~changed[131]);
    data.ParData->SetBuffer(changed);
    TransferOptions options;
    options.onlyChanges = true;
    options.snapshot = image;
    ASSERT_TRUE(DownloadDataInfo(*data.ParData, true, 29, options));
    const QList<sim::FramedPanel::Write> writes = link->panel->Writes();
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0].address, 0xB600);
    EXPECT_EQ(writes[1].address, 0xB600 + 118);
    EXPECT_EQ(link->sim->ReadMemory(0xB600, 742), changed);
    EXPECT_FALSE(Link().OnlyChanges) << "only for this download";

    // Written all the same when asked to.
    link->panel->ClearWrites();
    options.forceWrite = true;
    ASSERT_TRUE(DownloadDataInfo(*data.ParData, true, 29, options));
    EXPECT_EQ(link->panel->Writes().size(), (742 + 58) / 59);
}

TEST_F(Type14Test, APanelThatTakesPartOfAChunkIsGivenTheRest)
{
    link->panel->SetWriteLimit(52);
    const QByteArray changed = Pattern(742, 99);
    data.ParData->SetBuffer(changed);
    ASSERT_TRUE(DownloadDataInfo(*data.ParData, true, 29));
    EXPECT_EQ(link->sim->ReadMemory(0xB600, 742), changed);
    const QList<sim::FramedPanel::Write> writes = link->panel->Writes();
    ASSERT_GE(writes.size(), 2);
    EXPECT_EQ(writes[1].address, 0xB600 + 52);
}

TEST_F(Type14Test, TheLogEndsAtItsEndMarkAndCarriesTheFirmwareNumber)
{
    // A Tarsel-family log of 40 records, then its end.
    Link().LinkPanelType = 12;
    Link().FirmwareVersionText.Set("S205");
    QByteArray records;
    for (int i = 0; i < 40; ++i)
        records += QByteArray(1, char(i + 1)) + "abcd";
    records += QByteArray(5, '\0');
    link->panel->SetLog(records, 5);
    data.Log->Allocate(data.Log->Length(), '\x77');
    ASSERT_TRUE(UploadDataInfo(*data.Log, true, 124));
    EXPECT_EQ(data.Log->Length(), 41);
    const QByteArray log = data.Log->Buffer();
    EXPECT_EQ(log.left(200), records.left(200));
    EXPECT_EQ(log.mid(200, 5), QByteArray("\0\x05\x02\0\0", 5)) << "the marker record holds 0x205";

    // A panel type whose log the link cannot read: nothing happens.
    Link().LinkPanelType = 4;
    const QByteArray before = data.Log->Buffer();
    EXPECT_FALSE(UploadDataInfo(*data.Log, true, 124));
    EXPECT_EQ(data.Log->Buffer(), before);
}

TEST_F(TransferTest, TheVariantZeroWriterNeverSendsBytesFromPastTheBlock)
{
    // Newer type-8 firmware: 8-byte "DD" frames; the image is 158 bytes.
    PanelLink link(8, 0, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    EXPECT_EQ(Link().PanelVersionLevel.load(), 202);
    const QByteArray image = Pattern(158, 8);
    data.SetImage(8, image);
    link.panel->ClearWrites();
    ASSERT_TRUE(DownloadDataInfo(*data.ParData, true, 29));
    EXPECT_EQ(link.sim->ReadMemory(0, 158), image);
    const QList<sim::FramedPanel::Write> writes = link.panel->Writes();
    for (const auto& w : writes) {
        EXPECT_LE(w.address + w.bytes.size(), 158) << w.address;
        EXPECT_LE(w.bytes.size(), 8);
    }
    EXPECT_EQ(writes.last().bytes.size(), 6);
    EXPECT_EQ(link.sim->ReadMemory(158, 8), QByteArray(8, '\0')) << "nothing past the image";

    // The clock record goes as one 5-byte frame.
    TDataInfo clock;
    clock.setObjectName(QStringLiteral("QuimboDownloadClock"));
    clock.SetAddress(QStringLiteral("0x2004"));
    clock.SetRecord(true);
    clock.SetRecordLength(5);
    clock.SetLength(1);
    clock.SetBuffer("\x01\x02\x03\x04\x05");
    link.panel->ClearWrites();
    ASSERT_TRUE(DownloadDataInfo(clock, true, 29));
    // A record goes out without an answer from the panel: give it the time to take it in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !link.panel->Writes().isEmpty(); }, 2000));
    ASSERT_EQ(link.panel->Writes().size(), 1);
    EXPECT_EQ(link.panel->Writes()[0].address, 0x2004);
    EXPECT_EQ(link.panel->Writes()[0].bytes, "\x01\x02\x03\x04\x05");
}

TEST_F(TransferTest, TheTarselFamilyTakesItsRequestsOneByteAtATime)
{
    ScopedLinkTiming patient{PatientTiming()};
    TempProgramFolder folder;
    CommDebugLog = true;
    ASSERT_TRUE(CommLogOpen(folder.Path(), QString()));
    PanelLink link(2, 0, Transport::Pty);
    // A panel without a link variant of its own: the paced form of sending.
    Link().ModemInitActive = false;
    ASSERT_TRUE(link.Identify());
    link.sim->LoadImage(Pattern(500, 2));
    TDataInfo block;
    block.setObjectName(QStringLiteral("ZoneBlock"));
    block.SetAddress(QStringLiteral("0xB600"));
    block.SetLength(24);
    block.Allocate(24);
    ASSERT_TRUE(UploadDataInfo(block, true, 28));
    CommLogEnd();
    CommDebugLog = false;
    EXPECT_EQ(block.Buffer(), Pattern(500, 2).left(24));
    const QByteArray log = folder.Read(kCommLogName);
    EXPECT_TRUE(log.contains("Sending:  (    7 bytes): c4 58 55 41 b6 00 ")) << log.right(400).toHex(' ').constData();
}

// A frame that comes in while a request still goes out byte by byte answers an earlier
// request (one whose reply was given up on): it is not taken as the answer to this one.
TEST_F(TransferTest, AFrameThatArrivesWhileARequestGoesOutIsNotItsAnswer)
{
    ScopedLinkTiming patient{PatientTiming()};
    PanelLink link(2, 0, Transport::Pty);
    Link().ModemInitActive = false;
    ASSERT_TRUE(link.Identify());
    link.sim->LoadImage(Pattern(500, 2));
    QByteArray late = QByteArray("\x86XUDLATE", 8);
    late.append(char(FrameCheck(late)));
    late += QByteArray("\xC0" "0\x0F", 3);
    // The gaps between the bytes of a request serve the events of the user-interface thread;
    // the panel's own answer takes its time.
    QTimer::singleShot(0, [late] { ParseReceivedBytes(late); });
    link.sim->AddFault({sim::ReplyFault::Kind::Delay, link.sim->RepliesSent() + 1, 1000, {}});
    SendRequest("UA", QByteArray("\xB6\x04", 2));
    ASSERT_TRUE(WaitReply(false));
    EXPECT_EQ(Link().UnitBytes(Link().Reply()).mid(2, 6), "UD" + Pattern(500, 2).mid(4, 4));
}

// The Tarsel family's write pointer reads 4 ahead of the address announced: the writer takes
// that as the confirmation and sends the record once, without a failure.
TEST_F(TransferTest, TheTarselFamilyConfirmsTheAnnouncedAddressFourAhead)
{
    ScopedLinkTiming patient{PatientTiming()};
    PanelLink link(2, 0, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    link.panel->ClearWrites();
    TDataInfo record;
    record.SetAddress(QStringLiteral("0x2003"));
    record.SetRecord(true);
    record.SetRecordLength(4);
    record.SetLength(1);
    record.SetBuffer(QByteArray("\x6C\0\0\0", 4));
    // A writer that never takes the confirmation announces again and again: it is cancelled.
    When giveUp([&] { return link.panel->RequestsReceived() > 20; }, [] { CloseNotify(); });
    DownloadDataInfo(record, true, 29);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.panel->Writes().isEmpty(); }, 20000));
    EXPECT_EQ(link.panel->Commands(), (QList<QByteArray>{"DA", "UA", "DD"}));
    EXPECT_EQ(link.panel->Writes().first().address, 0x2003);
    EXPECT_EQ(Link().ErrorCount.load(), 0);
}

TEST_F(TransferTest, WritingTheImageGivesTheLinkItsNewAccessCode)
{
    data.AccessCode->SetAddress(20);
    PanelLink link(2, 0, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    data.SetImage(2, Pattern(500, 5));
    ASSERT_TRUE(DownloadDataInfo(*data.ParData, true, 29));
    EXPECT_EQ(Link().PanelAccessCode(), Pattern(500, 5).mid(20, 3));
}

TEST_F(TransferTest, AWirelessUploadWithoutItsDeviceSignaturesChangesNothing)
{
    LinkState& l = Link();
    l.LinkVariant = 2;
    l.LinkPanelType = 10;
    l.LinkConnected = true;
    l.PanelIdentified = true;
    data.SetImage(10, QByteArray(4096, '\x33'));
    prompter.AnswerMessage(1);
    EXPECT_FALSE(UploadDataInfo(*data.ParData, true, 123));
    EXPECT_EQ(window.messages.size(), 0);
    EXPECT_EQ(prompter.MessageTexts(),
              QStringList{"Could not retrieve devices signatures. Upload operation cannot continue."});
    EXPECT_EQ(data.ParData->Buffer(), QByteArray(4096, '\x33'));
    EXPECT_FALSE(l.TransferActive);
}

// The cellular writer reads each chunk back. Unanswered read-backs count as errors, so the
// supervision ends the session; a lost link stops the writer at once, and the engine waits for
// the link to come back.
TEST_F(TransferTest, TheCellularWriterStopsWhenItsReadBacksGoUnansweredOrTheLinkIsLost)
{
    window.cellular = true;
    PanelLink link(3, 1, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    data.SetImage(3, Pattern(30, 9));
    LinkState& l = Link();
    l.HaGsmDlTimeoutMs = 250;
    for (const bool loseLink : {false, true}) {
        SCOPED_TRACE(loseLink ? "link lost" : "read-backs unanswered");
        l.LinkConnected = true;
        l.PanelIdentified = true;
        l.MaxSubSeqErrs = 3;
        link.sim->ClearFaults();
        link.panel->ClearWrites();
        // The first chunk is acknowledged; its read-back and every reply after it are lost.
        sim::ReplyFault lost;
        lost.reply = link.sim->RepliesSent() + 2;
        lost.persistent = true;
        link.sim->AddFault(lost);
        bool waitingForLink = false;
        bool hung = false;
        QTimer session;
        QObject::connect(&session, &QTimer::timeout, [&] {
            if (loseLink && l.LinkConnected && link.panel->Commands().contains("80"))
                l.LinkConnected = false;
            if (!loseLink && l.ErrorLimitPassed() && l.LinkConnected) {
                l.LinkConnected = false;
                l.PanelIdentified = false;
                CloseNotify();
            }
            if (l.ReconnectWait && !waitingForLink) {
                waitingForLink = true;
                CloseNotify();
            }
        });
        session.start(10);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            hung = true;
            CloseNotify();
        });
        watchdog.start(20000);
        EXPECT_FALSE(DownloadDataInfo(*data.ParData, true, 29));
        EXPECT_FALSE(hung) << "the writer went on until Cancel";
        EXPECT_EQ(waitingForLink, loseLink);
    }
}

TEST_F(TransferTest, TheCellularVariantIsRefusedOverTcp)
{
    Link().LinkVariant = 1;
    Link().TcpMode = true;
    prompter.AnswerMessage(1);
    data.SetImage(14, QByteArray(742, '\x01'));
    EXPECT_FALSE(UploadDataInfo(*data.ParData, true, 123));
    EXPECT_EQ(prompter.Messages().size(), 1);
}

}  // namespace
}  // namespace pravel
