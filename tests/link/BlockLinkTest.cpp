// The block protocol against the simulated panel of types 10 and 15, over a pseudo-terminal and
// loopback TCP: the session start, Upload, Download and Download of changes through the engines,
// the event log and the remote commands, and what every fault of the line or the panel leaves.

#include "link/GprsProt.h"

#include "link/Transfer.h"
#include "tests/link/ProtocolSupport.h"
#include "tools/panelsim/BlockPanel.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace pravel {
namespace {

using namespace test;

constexpr int kImageSize = 4096;

QByteArray panelImage(int seed)
{
    QByteArray b(kImageSize, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char((i * 13 + seed * 7 + (i >> 8)) & 0xFF);
    return b;
}

struct Line {
    int type;
    Transport transport;
};

std::string lineName(const ::testing::TestParamInfo<Line>& info)
{
    return "Type" + std::to_string(info.param.type) + (info.param.transport == Transport::Pty ? "Pty" : "Tcp");
}

class BlockLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        ResetBlockProtocol();
        InstallBlockProtocol();
        SetPrompter(&prompter);
    }
    void TearDown() override
    {
        if (NotifyNotCancelled())
            CloseNotify();
        link.reset();
        SetLinkExtensions({});
        SetPrompter(nullptr);
        ResetBlockProtocol();
        Link().Reset();
    }

    // Short waits for the faults: an answer that never comes costs this long. replyMs is the
    // time a block read or write gives its answer, where a busy machine must not make a late
    // answer a lost one, or where an answer is never to come.
    static LinkTiming FaultTiming(int replyMs = 1000)
    {
        LinkTiming t = FastTiming();
        t.GprsReplyTimeoutMs = replyMs;
        t.GprsReplyTimeoutTcpMs = replyMs;
        t.GprsRangePassTcpMs = replyMs / 2;
        t.GprsTcpBatchWaitMs = replyMs;
        t.GprsSerialResendMs = replyMs;
        t.GprsSessionLimitMs = 6 * replyMs;
        t.CompleteShowMs = 0;
        return t;
    }
    static LinkTiming Timing()
    {
        LinkTiming t = FastTiming();
        t.CompleteShowMs = 0;
        return t;
    }

    // The panel with its image, identified over the line; the open file's image as given.
    void Connect(int type, Transport transport, const QList<sim::BlockPanel::Block>& blocks = {})
    {
        auto panel = std::make_shared<sim::BlockPanel>(type);
        if (!blocks.isEmpty())
            panel->SetBlocks(blocks);
        link = std::make_unique<SimulatedLink<sim::BlockPanel>>(panel, type, 2, transport);
        link->sim->LoadImage(panelImage(type));
        ASSERT_TRUE(link->Identify());
        ASSERT_EQ(Link().LinkVariant.load(), 5);
        ASSERT_EQ(Link().LinkPanelType.load(), type);
        data.SetImage(type, QByteArray(kImageSize, '\0'));
    }
    sim::BlockPanel& Panel() { return *link->panel; }
    QByteArray PanelMemory() const { return link->sim->ReadMemory(0, kImageSize); }
    static void Progress() { ShowNotify(QStringLiteral("Pravel"), QStringLiteral("Retrieving devices signatures..."), true); }
    bool Start()
    {
        Progress();
        StartGprsSession();
        return Link().GprsSessionStarted.load();
    }
    QList<int> CommandsSent() const
    {
        QList<int> commands;
        for (const auto& f : link->panel->Frames())
            commands.append(f.command);
        return commands;
    }
    // The engine gives a failed transfer up to the supervision, which ends the session and
    // its progress window.
    When SupervisionDisconnects()
    {
        return When([] { return Link().ErrorLimitPassed() && Link().LinkConnected.load(); },
                    [] {
                        Link().LinkConnected = false;
                        if (NotifyNotCancelled())
                            CloseNotify();
                    });
    }

    ScopedLinkTiming timing{Timing()};
    ScriptedPrompter prompter;
    ProgressWindow progress;
    TestData1 data;
    WirelessMaps maps;
    TestWindow window;
    std::unique_ptr<SimulatedLink<sim::BlockPanel>> link;
};

class BlockLine : public BlockLink, public ::testing::WithParamInterface<Line> {};

// The session start asks for what is still missing (over TCP all at once, on the serial link one
// request at a time), then the digests, then the three reads of the panel's own bytes; a second
// call in the same connection asks nothing.
TEST_P(BlockLine, TheSessionStartGathersThePanelAndReadsItsSerialNumber)
{
    const Line c = GetParam();
    Connect(c.type, c.transport);
    ASSERT_TRUE(Start());
    const QList<int> sent = CommandsSent();
    ASSERT_GE(sent.size(), 9) << ::testing::PrintToString(std::vector<int>(sent.begin(), sent.end()));
    EXPECT_EQ(sent.mid(0, 6), (QList<int>{13, 5, 17, 18, 10, 6}));
    // The serial number and supervision byte lie in the last block, the telecontrol bytes in
    // the third.
    EXPECT_EQ(sent.mid(6), (QList<int>{0xA9, 0xA9, 0xA2}));
    if (c.transport == Transport::Tcp) {
        EXPECT_EQ(Panel().Frames()[4].header, 4) << "one batch, every request of it wanting its answer";
    }
    const GprsState& g = Gprs();
    const auto blocks = Panel().Blocks();
    ASSERT_EQ(g.Blocks.size(), size_t(blocks.size()));
    for (int k = 0; k < blocks.size(); ++k) {
        EXPECT_EQ(g.Blocks[size_t(k)].start, blocks[k].start);
        EXPECT_EQ(g.Blocks[size_t(k)].digest,
                  QCryptographicHash::hash(PanelMemory().mid(blocks[k].start, blocks[k].length), QCryptographicHash::Md5));
    }
    EXPECT_EQ(maps.Newest->Buffer().mid(gprs::kHwSerialAt, 10), PanelMemory().mid(4080, 10));
    EXPECT_EQ(g.ListsReceived, 3);
    EXPECT_EQ(g.PendingRegMask, PanelMemory().mid(670 + 328, 10));
    EXPECT_EQ(data.ParData->Buffer(), QByteArray(kImageSize, '\0')) << "the reads leave the open file alone";

    Panel().ClearRecords();
    StartGprsSession();
    EXPECT_TRUE(Panel().Frames().isEmpty());
}

// Upload, a change in one block, Download of that change, and a Download with nothing changed:
// the image and the panel's memory are the same, and only the changed block travels.
TEST_P(BlockLine, UploadDownloadAndDownloadOfChangesLeaveImageAndPanelEqual)
{
    const Line c = GetParam();
    Connect(c.type, c.transport);
    ASSERT_TRUE(UploadDataInfo(*data.ParData, true, 28));
    EXPECT_EQ(data.ParData->Buffer(), PanelMemory());

    QByteArray image = data.ParData->Buffer();
    image[1600] = char(image[1600] ^ 0x5A);
    image[1601] = char(image[1601] ^ 0x5A);
    data.ParData->SetBuffer(image);
    Panel().ClearRecords();
    CloseNotify();
    ASSERT_TRUE(DownloadDataInfo(*data.ParData, true, 29));
    EXPECT_EQ(PanelMemory(), image);
    const auto writes = Panel().Writes();
    ASSERT_FALSE(writes.isEmpty());
    int bytes = 0;
    for (const auto& w : writes) {
        EXPECT_EQ(w.position, 4) << "the block of address 1600";
        bytes += int(w.bytes.size());
    }
    EXPECT_EQ(bytes, 700) << "the block's segments, once";

    Panel().ClearRecords();
    CloseNotify();
    ASSERT_TRUE(DownloadDataInfo(*data.ParData, true, 29));
    EXPECT_TRUE(Panel().Writes().isEmpty());
}

// The panel asks for a whole block again (its empty answer to the block's last segment): every
// segment made for the block goes again at once, and the block is confirmed in the first round.
// Two skipped ranges cut the 700-byte block at 1568 into five segments, one more than its
// length gives in 224-byte pieces.
TEST_P(BlockLine, ABlockThePanelAsksForAgainIsSentAgainWholeAtOnce)
{
    const Line c = GetParam();
    // An answer that never came would hold the write far longer than the test waits.
    LinkTiming t = FaultTiming(600000);
    t.GprsSessionLimitMs = 30000;
    ScopedLinkTiming patientAnswer{t};
    Connect(c.type, c.transport);
    ASSERT_TRUE(UploadDataInfo(*data.ParData, true, 28));
    QByteArray image = data.ParData->Buffer();
    for (int i = 1570; i < 2260; i += 50)
        image[i] = char(~image[i]);
    data.ParData->SetBuffer(image);
    Panel().LoseWriteSegment(4, 1, 1, true);
    Panel().ClearRecords();
    CloseNotify();
    TransferOptions options;
    options.skipRanges = StringList{"1600-1601", "1900-1901"};
    bool done = false;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        if (NotifyNotCancelled())
            CloseNotify();
    });
    giveUp.start(30000);
    done = DownloadDataInfo(*data.ParData, true, 29, options);
    ASSERT_TRUE(done) << "the write waited for an answer that was not to come";
    QList<sim::BlockPanel::Frame> segments;
    for (const auto& f : Panel().Frames()) {
        if (f.command == 0xC4)
            segments.append(f);
    }
    ASSERT_EQ(segments.size(), 10) << "five segments, and all five again";
    for (int i = 0; i < 5; ++i) {
        const QByteArray& again = segments[5 + i].body;
        EXPECT_EQ(again.left(4), QByteArray::fromHex("0500") + char(i) + '\0') << "segment " << i << " of five";
        EXPECT_EQ(segments[5 + i].header, i == 4 ? 4 : 0);
    }
    const QByteArray memory = PanelMemory();
    EXPECT_EQ(memory.mid(1568, 32), image.mid(1568, 32));
    EXPECT_EQ(memory.mid(1602, 298), image.mid(1602, 298));
    EXPECT_EQ(memory.mid(1902, 366), image.mid(1902, 366));
}

INSTANTIATE_TEST_SUITE_P(Panels, BlockLine,
                         ::testing::Values(Line{10, Transport::Pty}, Line{10, Transport::Tcp}, Line{15, Transport::Pty},
                                           Line{15, Transport::Tcp}),
                         lineName);

// A write skips the ranges it is given, and is confirmed by the panel's new digest although
// the bytes there differ from the file's.
TEST_F(BlockLink, ADownloadSkipsItsRangesAndIsConfirmedByTheNewDigest)
{
    Connect(10, Transport::Tcp);
    ASSERT_TRUE(UploadDataInfo(*data.ParData, true, 28));
    QByteArray image = data.ParData->Buffer();
    for (int i = 700; i < 760; ++i)
        image[i] = char(~image[i]);
    data.ParData->SetBuffer(image);
    Panel().ClearRecords();
    CloseNotify();
    TransferOptions options;
    options.skipRanges = StringList{"710-719"};
    ASSERT_TRUE(DownloadDataInfo(*data.ParData, true, 29, options));
    const QByteArray memory = PanelMemory();
    EXPECT_EQ(memory.mid(700, 10), image.mid(700, 10));
    EXPECT_EQ(memory.mid(710, 10), panelImage(10).mid(710, 10)) << "the skipped range keeps the panel's bytes";
    EXPECT_EQ(memory.mid(720, 40), image.mid(720, 40));
    for (const auto& w : Panel().Writes())
        EXPECT_TRUE(w.address + w.bytes.size() <= 710 || w.address >= 720) << w.address;
}

// The event log comes in windows of segments up to its end mark; the remote commands reach the
// panel and their answers come back.
TEST_F(BlockLink, TheEventLogAndTheRemoteCommandsReachThePanelAndComeBack)
{
    Connect(10, Transport::Pty);
    QByteArray records;
    for (int i = 0; i < 70; ++i)
        records += QByteArray(1, char(i)) + QByteArray("\x01\x02\x03\x04\x05\x06\x07", 7);
    ASSERT_EQ(Panel().SetLog(records), 70);
    data.Log->SetRecordLength(8);
    ASSERT_TRUE(UploadDataInfo(*data.Log, true, 124));
    EXPECT_EQ(data.Log->Buffer().left(70 * 8), records);
    EXPECT_EQ(data.Log->Length(), 71) << "the records and the panel's marker";
    int logRequests = 0;
    for (const auto& f : Panel().Frames())
        logRequests += f.command == gprs::cmdLogRead;
    EXPECT_EQ(logRequests, 1) << "70 records end in the first window of three segments";

    CloseNotify();
    Progress();
    Panel().SetRemoteResult(14, 3);
    Link().PendingCommand.Set("CPA4");
    int match = 0;
    EXPECT_TRUE(SendRemoteCommand(1, 0, &match));
    EXPECT_EQ(match, 1);
    EXPECT_TRUE(SendRemoteCommand(14, 0, &match));
    EXPECT_EQ(match, 2) << "the panel refused it";
    Gprs().UserCodeRecord = QByteArray(1, char(3)) + QByteArray(18, '7');
    EXPECT_TRUE(SendRemoteCommand(100, 0, &match));
    EXPECT_TRUE(SendRemoteCommand(103, 0, &match));
    const auto remote = Panel().RemoteCommands();
    ASSERT_EQ(remote.size(), 3);
    EXPECT_EQ(remote[0].body.toHex(' '), QByteArray("08"));
    EXPECT_EQ(remote[1].body.toHex(' '), QByteArray("0e 01"));
    EXPECT_EQ(remote[2].body, QByteArray("\x01\x00", 2) + Gprs().UserCodeRecord);
    EXPECT_EQ(Gprs().Status.Byte(14, 0), 14);
}

// A read segment that never comes is asked for again in the next pass; a lost write segment is
// sent again when the panel asks for it; a wrong digest is tried again, and three of them fail
// the Download, which never reports success.
TEST_F(BlockLink, LostSegmentsAreAskedForAgainAndAWrongDigestFailsTheDownload)
{
    ScopedLinkTiming faults{FaultTiming()};
    Connect(10, Transport::Pty);
    Panel().DropReadSegment(4, 1);
    ASSERT_TRUE(UploadDataInfo(*data.ParData, true, 28));
    EXPECT_EQ(data.ParData->Buffer(), PanelMemory());
    bool askedAgain = false;
    for (const auto& f : Panel().Frames()) {
        if (f.command == 0xA4 && f.body.left(4) == QByteArray("\x01\x00\x01\x00", 4))
            askedAgain = true;
    }
    EXPECT_TRUE(askedAgain) << "the missing segment alone";

    QByteArray image = data.ParData->Buffer();
    image[2000] = char(~image[2000]);
    data.ParData->SetBuffer(image);
    Panel().LoseWriteSegment(4, 1);
    Panel().WrongDigestAfterWrite(1);
    CloseNotify();
    ASSERT_TRUE(DownloadDataInfo(*data.ParData, true, 29));
    EXPECT_EQ(PanelMemory(), image);

    image[2001] = char(~image[2001]);
    data.ParData->SetBuffer(image);
    Panel().WrongDigestAfterWrite(3);
    CloseNotify();
    const When disconnect = SupervisionDisconnects();
    EXPECT_FALSE(DownloadDataInfo(*data.ParData, true, 29));
}

// The image with two blocks: the telecontrol bytes and the panel's own bytes at the end.
const QList<sim::BlockPanel::Block> kFaultBlocks = {{0, 600, 450}, {1, 4000, 96}};

// Every answer of the panel in turn, lost once, repeated or overtaken by the next: the Upload
// still reads the panel's image. One test a kind of fault, so that they run side by side.
class BlockLinkFault : public BlockLink, public ::testing::WithParamInterface<sim::ReplyFault::Kind> {};

TEST_P(BlockLinkFault, AtEveryAnswerLeavesAnUploadWhole)
{
    ScopedLinkTiming faults{FaultTiming()};
    const sim::ReplyFault::Kind kind = GetParam();
    for (int reply = 1;; ++reply) {
        SCOPED_TRACE(::testing::Message() << "fault " << int(kind) << " at reply " << reply);
        ResetBlockProtocol();
        Link().Reset();
        Connect(10, Transport::Tcp, kFaultBlocks);
        const int before = link->sim->RepliesSent();
        link->sim->AddFault({kind, before + reply, 0, {}});
        ASSERT_TRUE(UploadDataInfo(*data.ParData, true, 28));
        const QByteArray memory = PanelMemory();
        EXPECT_EQ(data.ParData->Buffer().mid(600, 450), memory.mid(600, 450));
        EXPECT_EQ(data.ParData->Buffer().mid(4000, 96), memory.mid(4000, 96));
        const bool fired = link->sim->FaultsFired() > 0;
        CloseNotify();
        link.reset();
        if (!fired)
            break;
        ASSERT_LT(reply, 40);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BlockLinkFault,
                         ::testing::Values(sim::ReplyFault::Kind::Drop, sim::ReplyFault::Kind::Repeat,
                                           sim::ReplyFault::Kind::Swap),
                         [](const ::testing::TestParamInfo<sim::ReplyFault::Kind>& info) {
                             switch (info.param) {
                             case sim::ReplyFault::Kind::Drop:
                                 return std::string("Lost");
                             case sim::ReplyFault::Kind::Repeat:
                                 return std::string("Repeated");
                             default:
                                 return std::string("Swapped");
                             }
                         });

// Every answer lost for good from there on: the Upload fails and the open file keeps its image,
// its unsaved edits included.
TEST_F(BlockLink, AnswersLostForGoodFailTheUploadAndLeaveTheFileAsItWas)
{
    // Nothing answers any more: the waits may be short.
    ScopedLinkTiming faults{FaultTiming(300)};
    const QByteArray edits = QByteArray(kImageSize, '\x5C');
    for (int reply = 1;; ++reply) {
        SCOPED_TRACE(::testing::Message() << "lost from reply " << reply);
        ResetBlockProtocol();
        Link().Reset();
        Connect(10, Transport::Pty, kFaultBlocks);
        data.SetImage(10, edits);
        data.ParData->SetModified(true);
        const int before = link->sim->RepliesSent();
        sim::ReplyFault lost{sim::ReplyFault::Kind::Drop, before + reply, 0, {}};
        lost.persistent = true;
        link->sim->AddFault(lost);
        prompter.AnswerMessage(mrOk);  // when the session start is what fails
        const When disconnect = SupervisionDisconnects();
        const bool read = UploadDataInfo(*data.ParData, true, 28);
        const bool fired = link->sim->FaultsFired() > 0;
        if (NotifyNotCancelled())
            CloseNotify();
        link.reset();
        if (!fired)
            break;  // past the last answer of an Upload
        EXPECT_FALSE(read);
        EXPECT_EQ(data.ParData->Buffer(), edits);
        EXPECT_TRUE(data.ParData->Modified());
        ASSERT_LT(reply, 40);
    }
}

// A range is written from its own bytes: a short one in one frame at its offset in the block, a
// longer one as a whole piece first and the rest after it; a range across two blocks is refused.
// The monitor's memory commands read and write through the same blocks.
TEST_F(BlockLink, RangesAndTheMonitorsMemoryCommandsGoThroughTheirBlock)
{
    Connect(10, Transport::Tcp);
    ASSERT_TRUE(Start());
    const auto range = [](int address, const QByteArray& bytes) {
        auto block = std::make_unique<TDataInfo>();
        block->SetAddress(QString::number(address));
        block->SetLength(int(bytes.size()));
        block->SetBuffer(bytes);
        return block;
    };
    Panel().ClearRecords();
    ASSERT_TRUE(WriteGprsRange(*range(700, QByteArray(10, 'a'))));
    ASSERT_EQ(Panel().Frames().size(), 1);
    EXPECT_EQ(Panel().Frames()[0].command, 0xC2);
    EXPECT_EQ(Panel().Frames()[0].body.left(6).toHex(' '), QByteArray("01 00 00 00 64 00")) << "offset 100 of block 2";
    EXPECT_EQ(PanelMemory().mid(700, 10), QByteArray(10, 'a'));

    Panel().ClearRecords();
    QByteArray longer(300, '\0');
    for (int i = 0; i < longer.size(); ++i)
        longer[i] = char(i);
    ASSERT_TRUE(WriteGprsRange(*range(610, longer)));
    const auto frames = Panel().Frames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].body.left(6).toHex(' '), QByteArray("01 00 00 00 0a 00"));
    EXPECT_EQ(frames[0].body.size(), 6 + 224);
    EXPECT_EQ(frames[1].body.left(6).toHex(' '), QByteArray("01 00 00 00 ea 00"));
    EXPECT_EQ(frames[1].body.size(), 6 + 76);
    EXPECT_EQ(PanelMemory().mid(610, 300), longer);

    Panel().ClearRecords();
    EXPECT_FALSE(WriteGprsRange(*range(1100, QByteArray(40, 'b'))));
    EXPECT_TRUE(Panel().Frames().isEmpty());

    // The monitor's "UD" read of 16 bytes, and its "DC" write.
    Link().PendingCommand.Set(QByteArray("UD") + char(4080 & 0xFF) + char(4080 >> 8));
    ASSERT_TRUE(SendRemoteCommand(101, 0));
    EXPECT_EQ(Gprs().RemoteReadReply, PanelMemory().mid(4080, 16));
    CloseNotify();
    Link().PendingCommand.Set(QByteArray("DC") + char(3000 & 0xFF) + char(3000 >> 8));
    Link().PendingData.Set("\x11\x22\x33");
    ASSERT_TRUE(SendRemoteCommand(101, 0));
    EXPECT_EQ(PanelMemory().mid(3000, 3), QByteArray("\x11\x22\x33"));
}

// A Cancel in the middle of an Upload ends it, and the file keeps its image.
TEST_F(BlockLink, ACancelledUploadLeavesTheFileAsItWas)
{
    Connect(15, Transport::Pty);
    const QByteArray edits(kImageSize, '\x3C');
    data.SetImage(15, edits);
    // The Upload waits for a segment of block 3 that does not come, and the installer cancels.
    Panel().DropReadSegment(3, 0, 100);
    const auto blockThreeAsked = [this] {
        for (const auto& f : Panel().Frames()) {
            if (f.command == 0xA3)
                return true;
        }
        return false;
    };
    const When cancel([&] { return blockThreeAsked() && NotifyNotCancelled(); },
                      [] { speNotify()->stdCancelBtn->click(); });
    EXPECT_FALSE(UploadDataInfo(*data.ParData, true, 28));
    EXPECT_TRUE(cancel.Fired());
    EXPECT_EQ(data.ParData->Buffer(), edits);
}

// No used block: the progress of a block transfer is 0 %, not a division by nothing.
TEST_F(BlockLink, AListWithoutAUsedBlockShowsNoProgress)
{
    Progress();
    ShowGprsProgress(29, -1);
    EXPECT_EQ(window.progress.value(window.progress.size() - 1, -1), 0);
}

}  // namespace
}  // namespace pravel
