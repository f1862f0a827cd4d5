// The block protocol without a panel: frames and their CRC byte for byte, the receivers on
// split, noisy and batched streams, the block list with its digests and the segments of a write,
// the dispatcher's records and refusals, and the remote commands' frames and answers.

#include "link/GprsProt.h"

#include "link/Frames.h"
#include "link/ReceiveParser.h"
#include "link/Sender.h"
#include "tests/link/ProtocolSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <random>

namespace pravel {
namespace {

using namespace test;

// Turns spaced hex text into bytes, so "0e 03" becomes the two bytes 0E and 03 and the expected
// frames can be written as they look on the wire.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Writes the low 16 bits of v with the low byte first, the order of the counts, ids, starts and
// lengths in these frames: 500 is 0x01F4 and gives F4 01. Higher bits are dropped without notice.
QByteArray le16(int v)
{
    QByteArray b;
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
    return b;
}

QByteArray md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// The socket of a TCP link that keeps what the program sends.
class CapturingSocket : public LinkSocket {
public:
    // The socket is connected from the start and Send takes every byte at once, so no test here
    // goes through a broken link or a partial write.
    bool Connected() const override { return true; }
    qint64 Send(const QByteArray& bytes) override
    {
        sent += bytes;
        return bytes.size();
    }
    // The block frames sent, out of their envelopes.
    QList<QByteArray> Frames() const
    {
        // An envelope is one lead byte, a two-byte length, the length n of the id, the id, the
        // block frames and one closing byte. Its length counts the id's length byte, the id and
        // the frames, so "ID1" around a 7-byte frame gives 1 + 3 + 7 = 11, and the whole envelope
        // takes 11 + 4 = 15 bytes.
        QList<QByteArray> frames;
        int at = 0;
        while (at + 5 <= sent.size()) {
            const int length = quint8(sent[at + 1]) | (quint8(sent[at + 2]) << 8);
            const int n = quint8(sent[at + 3]);
            QByteArray inner = sent.mid(at + 4 + n, length - 1 - n);
            // One envelope may hold several frames. A frame's own length l counts command, status
            // and body; the header byte, the two length bytes and the two CRC bytes add the 5. An
            // empty frame has l = 2 and takes 7 bytes.
            while (inner.size() >= 5) {
                const int l = quint8(inner[1]) | (quint8(inner[2]) << 8);
                frames.append(inner.left(l + 5));
                inner.remove(0, l + 5);
            }
            at += length + 4;
        }
        return frames;
    }
    // Grows with each Send and is never emptied by the socket itself, so a test that counts frames
    // clears it first.
    QByteArray sent;
};

// Starts each test as an identified panel on a connected TCP link with client id "ID1". The link
// and protocol state are global, so both are reset before and after each test; otherwise blocks,
// status records or queued frames would leak into the next one.
class BlockProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resets come first because they would wipe the link fields set below them.
        Link().Reset();
        ResetBlockProtocol();
        InstallBlockProtocol();
        LinkState& l = Link();
        l.LinkVariant = 5;
        l.TcpMode = true;
        l.ClientId.Set("ID1");
        l.LinkConnected = true;
        l.PanelIdentified = true;
        SetLinkSocket(&socket);
    }
    void TearDown() override
    {
        // A test may leave its notify window open, so it is closed here while the socket and the
        // protocol state are still in place.
        if (NotifyNotCancelled())
            CloseNotify();
        // The socket is a member of the fixture and is destroyed after TearDown, so the link must
        // let go of it here or be left with a dangling pointer.
        SetLinkSocket(nullptr);
        SetLinkExtensions({});
        ResetBlockProtocol();
        Link().Reset();
    }

    // A frame of the panel, as the receiver hands it on.
    static void receive(int command, const QByteArray& body, int status = 0, int header = 0)
    {
        const QByteArray f = BuildGprsFrame(command, body, status, header);
        GprsFrameReceived(reinterpret_cast<const unsigned char*>(f.constData()), int(f.size()));
    }
    // Six bytes: id, start, length. Block 1 at 400 with 400 bytes is 01 00 90 01 90 01.
    static QByteArray blockEntry(int id, int start, int length) { return le16(id) + le16(start) + le16(length); }
    // The block list of the panel, taken by the dispatcher.
    static void blocks(const QList<std::array<int, 3>>& list)
    {
        // The list is a two-byte count followed by the entries. It goes through the real
        // dispatcher, so the tests work on blocks stored the way a panel's list would be. The
        // ASSERT leaves only this helper; the calling test runs on after a failure.
        QByteArray body = le16(int(list.size()));
        for (const auto& b : list)
            body += blockEntry(b[0], b[1], b[2]);
        receive(gprs::cmdBlockList, body);
        ASSERT_EQ(ProcessGprsFrame(), gprs::cmdBlockList);
    }

    ScopedLinkTiming timing{FastTiming()};
    CapturingSocket socket;
    TestData1 data;
    WirelessMaps maps;
    TestWindow window;
    ProgressWindow progress;
};

// --- frames ------------------------------------------------------------------------------------

TEST(BlockFrames, AreBuiltByteForByteWithTheirCrc)
{
    // 0x31C3 is the well-known check value of CRC-16/XMODEM for these nine digits. It pins
    // polynomial and start value apart from any frame layout.
    EXPECT_EQ(CalcCrc16(QByteArray("123456789")), 0x31C3);
    struct Case {
        int command;
        QByteArray body;
        int status;
        int header;
        const char* bytes;
    };
    // Expected bytes run header, length low and high, command, status, body, CRC. In the fourth
    // case the six body bytes plus command and status make the length 08 00.
    const Case cases[] = {
        {7, {}, 0, 0, "00 02 00 07 00 ff 74"},
        {13, hex("ff"), 0, 4, "04 03 00 0d 00 ff d2 b4"},
        {6, hex("ff ff"), 0, 4, "04 04 00 06 00 ff ff f1 fd"},
        {0xA3, hex("02 00 01 00 e0 00"), 0, 4, "04 08 00 a3 00 02 00 01 00 e0 00 d6 b8"},
        {0xC1, hex("01 00 00 00 10 00 de ad"), 0, 4, "04 0a 00 c1 00 01 00 00 00 10 00 de ad 9f ef"},
        {11, hex("ff 03"), 252, 0, "00 04 00 0b fc ff 03 11 bd"},
    };
    for (const Case& c : cases) {
        const QByteArray frame = BuildGprsFrame(c.command, c.body, c.status, c.header);
        EXPECT_EQ(frame.toHex(' '), QByteArray(c.bytes)) << c.command;
        const auto* bytes = reinterpret_cast<const unsigned char*>(frame.constData());
        // CheckFrameCrc is given the length without the CRC and reads the two bytes after it,
        // hence the minus 2.
        EXPECT_TRUE(CheckFrameCrc(bytes, int(frame.size()) - 2));
        QByteArray swapped = frame;
        // A CRC with its bytes the wrong way round must fail. This works only while the two bytes
        // differ, as they do in all six cases; a new case with two equal CRC bytes would fail
        // here.
        std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
        EXPECT_FALSE(CheckFrameCrc(reinterpret_cast<const unsigned char*>(swapped.constData()), int(frame.size()) - 2));
    }
}

TEST(BlockFrames, DumpSixteenBytesALineWithTheirCharacters)
{
    const QByteArray bytes = QByteArray("ABCDEFGHIJKLMNOPQRST") + char(0x01) + char(0xFF);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const QByteArray indent(6, ' ');
    const auto blanks = [](int n) { return QByteArray(n, ' '); };
    // Dumps 8 bytes from offset 14. Rows stay aligned to 16, so the first row leaves 14 columns
    // blank and shows only O and P (4F 50), though the buffer holds bytes there. The second row
    // starts at 0010 with the other six. Each row has an extra space after its eighth column, in
    // both the hex and the character part, and 01 and FF print as dots.
    EXPECT_EQ(HexDumpLines(b, 14, 8, 6),
              indent + "0000  " + blanks(8 * 3) + ' ' + blanks(6 * 3) + "4F 50 " + ' ' + blanks(8) + ' ' + blanks(6) +
                  "OP\n" + indent + "0010  " + "51 52 53 54 01 FF " + blanks(2 * 3) + ' ' + blanks(8 * 3) + ' ' +
                  "QRST.." + blanks(2) + ' ' + blanks(8) + '\n');
}

// --- receiving -----------------------------------------------------------------------------------

TEST_F(BlockProtocolTest, SplitAndNoisyStreamsGiveTheSameFramesOnBothLinks)
{
    // Three different commands, so the order of the frames can be checked as well as their number.
    const QList<QByteArray> frames = {BuildGprsFrame(5, le16(1) + blockEntry(0, 0, 500), 0, 0),
                                      BuildGprsFrame(10, le16(1) + hex("0e 03 05 01 01"), 0, 0),
                                      BuildGprsFrame(7, {}, 0, 0)};
    // The serial link: each frame behind 55 AA, noise (with stray 55s) between them, cut at
    // random places.
    std::mt19937 random(7);
    // The generator is seeded once, outside the loop: the 20 runs cut the stream in different
    // places, yet the same places each time the test is run.
    for (int run = 0; run < 20; ++run) {
        ClearGprsFrames();
        Link().TcpMode = false;
        QByteArray stream = hex("55 00 aa 55");
        // The doubled 55 is the hard part: after 55 55 the parser must still take the second 55 as
        // the start of the marker, or it loses the frame. The AA after each frame has no 55 before
        // it and must start nothing.
        for (const QByteArray& f : frames)
            stream += hex("13 55 55 aa") + f + hex("00 aa");
        int at = 0;
        while (at < stream.size()) {
            // Pieces of 1 to 9 bytes can split the marker, the length or the CRC between two
            // calls, so the parser has to keep its state from one call to the next.
            const int piece = 1 + int(random() % 9);
            ParseReceivedBytes(stream.mid(at, piece));
            at += piece;
        }
        ASSERT_EQ(GprsFramesQueued(), 3) << "run " << run;
        EXPECT_EQ(ProcessGprsFrame(), 5);
        EXPECT_EQ(ProcessGprsFrame(), 10);
        EXPECT_EQ(ProcessGprsFrame(), 7);
    }

    // TCP: one envelope a frame, and all three in one envelope.
    Link().TcpMode = true;
    QByteArray separate;
    for (const QByteArray& f : frames)
        separate += WrapTcpEnvelope(f, "ID1");
    for (const QByteArray& stream : {separate, WrapTcpEnvelope(frames[0] + frames[1] + frames[2], "ID1")}) {
        ClearGprsFrames();
        // Three bytes at a time splits the envelope's length field and its id as well as the
        // frames inside.
        for (int at = 0; at < stream.size(); at += 3)
            TcpReceive(stream.mid(at, 3));
        ASSERT_EQ(GprsFramesQueued(), 3);
        EXPECT_EQ(PollGprsFrames(), 7) << "the panel ended the session";
    }
}

TEST_F(BlockProtocolTest, AFrameWithABadCrcOrALengthThatDoesNotFitIsNeverTaken)
{
    QByteArray bad = BuildGprsFrame(5, le16(1) + blockEntry(0, 0, 500), 0, 0);
    // One flipped bit in the last CRC byte; the rest of the frame is a valid one-entry block list,
    // so only the CRC can turn it away.
    bad[bad.size() - 1] = char(bad.back() ^ 0x01);
    Link().TcpMode = false;
    ParseReceivedBytes(hex("55 aa") + bad);
    EXPECT_EQ(Link().LastLinkError.load(), LinkErrCheckSum);
    // Over TCP: a frame that claims more bytes than its envelope holds, and a bad CRC.
    Link().TcpMode = true;
    QByteArray longer = BuildGprsFrame(10, le16(1) + hex("0e 03 05 01 01"), 0, 0);
    // The frame has 14 bytes with a length of 9. Claiming 13 makes it 18 bytes long, 4 more than
    // the envelope carries.
    longer[1] = char(quint8(longer[1]) + 4);
    TcpReceive(WrapTcpEnvelope(longer, "ID1"));
    TcpReceive(WrapTcpEnvelope(bad, "ID1"));
    EXPECT_EQ(GprsFramesQueued(), 0);
    EXPECT_TRUE(Gprs().Blocks.empty());
}

// --- blocks and segments -------------------------------------------------------------------------

TEST_F(BlockProtocolTest, SegmentsOfABlockWriteGoAroundTheSkippedRanges)
{
    struct Case {
        int start;
        int length;
        StringList skip;
        QList<std::pair<int, int>> segments;  // offset, length
        bool holeFlag;
    };
    // Skip ranges are image addresses with both ends included, while segment offsets count from
    // the block's start; a segment holds at most 224 bytes. With "54-57" the first segment is
    // bytes 0 to 53 and the next starts at 58, then 282, 506, 730 and 954, where 46 bytes remain
    // of 1000. With "480-511" and a block at 500, the last skipped offset is 11, so writing starts
    // at 12.
    const Case cases[] = {
        {0, 300, {}, {{0, 224}, {224, 76}}, false},
        {0, 224, {}, {{0, 224}}, false},
        {0, 1000, {"54-57"}, {{0, 54}, {58, 224}, {282, 224}, {506, 224}, {730, 224}, {954, 46}}, true},
        // A range from before the block reaches into it: its bytes inside are skipped.
        {500, 300, {"480-511"}, {{12, 224}, {236, 64}}, true},
        // A range at the block's start still means the panel's digest confirms the write.
        {500, 300, {"500-509"}, {{10, 224}, {234, 66}}, true},
        // A range past the block does not lengthen the last segment.
        {0, 300, {"900-950"}, {{0, 224}, {224, 76}}, false},
        {0, 600, {"224-447"}, {{0, 224}, {448, 152}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skip.Text().toStdString() + " at " + std::to_string(c.start));
        ResetBlockProtocol();
        blocks({{0, c.start, c.length}});
        Gprs().SkipRanges = c.skip;
        const int n = BuildSegmentList(0);
        QList<std::pair<int, int>> made;
        // Only the first n entries belong to this list; BuildSegmentList returns that count.
        for (int i = 0; i < n; ++i)
            made.append({Gprs().Segments[size_t(i)].offset, Gprs().Segments[size_t(i)].length});
        EXPECT_EQ(made, c.segments);
        EXPECT_EQ(Gprs().HoleFlag, c.holeFlag);
    }
}

TEST_F(BlockProtocolTest, DigestsMarkTheBlocksThatDifferAndAnAddressFindsTheLastBlockHoldingIt)
{
    // The pattern i * 7 wraps within a byte but repeats only after 256 bytes, so a digest taken
    // over a shifted range would not match by chance, as it would with a constant fill.
    QByteArray image(1200, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    data.SetImage(10, image);
    // Blocks 0 and 1 overlap from 400 to 499, the unused entry covers the whole image, and block 3
    // ends at 1300, past the image's 1200 bytes. Each layout serves one of the checks below.
    blocks({{0, 0, 500}, {1, 400, 400}, {gprs::kUnusedBlock, 0, 1200}, {3, 1000, 300}});
    // The panel's digests: block 0 as the image, block 1 different, block 3 past the image.
    QByteArray body = le16(0) + md5(image.mid(0, 500)) + le16(1) + md5("other") + le16(3) + md5("x");
    receive(gprs::cmdDigests, body);
    ASSERT_EQ(ProcessGprsFrame(), gprs::cmdDigests);
    const GprsState& g = Gprs();
    EXPECT_FALSE(g.Blocks[0].needsUpdate);
    EXPECT_TRUE(g.Blocks[1].needsUpdate);
    EXPECT_FALSE(g.Blocks[2].needsUpdate) << "an unused entry is never marked";
    EXPECT_FALSE(g.Blocks[3].needsUpdate) << "a block past the image is never marked";
    EXPECT_TRUE(g.NeedsWrite);
    // Address 450 lies in block 0 (0 to 499) and in block 1 (400 to 799); the later entry wins.
    EXPECT_EQ(FindBlockOfAddress(450), 1);
    EXPECT_EQ(FindBlockOfAddress(10), 0);
    EXPECT_EQ(FindBlockOfAddress(900), -1) << "only the unused entry holds it";
    EXPECT_EQ(FindBlockOfAddress(1299), 3);
    // The image write passes over the block of the registered devices and the clear-log flag.
    Gprs().ImageWrite = true;
    // Block 1 is the only one that differs. Once it is named as the block to pass over, the call
    // with true finds nothing to mark; with false it counts again.
    Gprs().RegDTypeBlock = 1;
    EXPECT_FALSE(MarkChangedBlocks(image, true));
    EXPECT_TRUE(MarkChangedBlocks(image, false));
}

TEST_F(BlockProtocolTest, ABlockListThatTheCommandsCannotNumberIsRefused)
{
    QList<std::array<int, 3>> seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen.append({i, i * 100, 100});
    // The first list is one entry too long. The second has id 5 in position 1: apart from unused
    // entries, an id must equal its position in the list.
    for (const auto& list : {seventeen, QList<std::array<int, 3>>{{0, 0, 100}, {5, 100, 100}}}) {
        ResetBlockProtocol();
        // The dispatcher still takes such a list as a normal frame. The refusal is kept as text
        // and takes effect later, when a read is started.
        blocks(list);
        EXPECT_FALSE(Gprs().BlockListRefusal.isEmpty());
        ShowNotify(QStringLiteral("Pravel"), QStringLiteral("Downloading."), true);
        QByteArray buffer(1700, '\0');
        EXPECT_FALSE(ReadBlockSegments(0, nullptr, &buffer));
        EXPECT_TRUE(socket.Frames().isEmpty()) << "nothing is asked of the panel";
    }
    ResetBlockProtocol();
    // An unused entry keeps its place, so id 2 in position 2 is in order and the list is accepted.
    blocks({{0, 0, 100}, {gprs::kUnusedBlock, 0, 0}, {2, 200, 100}});
    EXPECT_TRUE(Gprs().BlockListRefusal.isEmpty());
}

// --- the dispatcher ------------------------------------------------------------------------------

TEST_F(BlockProtocolTest, StatusRecordsKeepWhatLiesInsideTheirBodyAndTheClockIsPacked)
{
    Gprs().Status.Reset();
    // Type 7 with 20 bytes keeps 11; the record after it is read 22 bytes on.
    QByteArray value7;
    for (int i = 0; i < 20; ++i)
        value7.append(char(0x70 + i));
    // A record is type, length, value. The step to the next record uses the stated length, 2 + 20
    // = 22 bytes, not the 11 that were kept; stepping by the kept length would read value bytes as
    // a record type.
    receive(10, le16(2) + hex("07 14") + value7 + hex("0e 03 0e 01 05"));
    EXPECT_EQ(ProcessGprsFrame(), 10);
    EXPECT_EQ(Gprs().Status.Get(7), value7.left(11));
    EXPECT_EQ(Gprs().Status.Get(14).toHex(' '), QByteArray("0e 01 05"));
    // A type above 14 ends the frame; a record running past the body is not kept; type 0 with
    // 14 bytes changes nothing.
    receive(19, le16(3) + hex("0e 03 0f 01 09") + hex("0f 01 00") + hex("03 01 aa"));
    receive(19, le16(1) + hex("05 08 01 02 03"));
    receive(10, le16(1) + hex("00 0e") + QByteArray(14, char(0x11)));
    EXPECT_EQ(PollGprsFrames(), 10);
    EXPECT_EQ(Gprs().Status.Get(14).toHex(' '), QByteArray("0f 01 09"));
    EXPECT_EQ(Gprs().Status.Byte(3, 0), 0);
    EXPECT_EQ(Gprs().Status.Byte(5, 0), 0);
    // Reset leaves record 0 as 22 blanks, and the short record must not overwrite any of them.
    EXPECT_EQ(Gprs().Status.Get(0), QByteArray(22, ' '));

    // The clock 24-12-31 23:59:58 in BCD, with the state bits of type 0.
    QByteArray x(22, '\0');
    x[0] = char(0xC9);  // zone bits 1 and 8, bits 6 and 7
    x[1] = char(0x42);
    x[2] = char(0x03);
    x[4] = char(0x44);
    x[6] = char(0x58);
    x[7] = char(0x59);
    x[8] = char(0x23);
    x[9] = char(0x24);
    x[10] = char(0x12);
    x[11] = char(0x31);
    receive(10, le16(1) + hex("00 16") + x);
    EXPECT_EQ(ProcessGprsFrame(), 10);
    const QByteArray r = Gprs().Status.Get(0);
    // Read low byte first, the four bytes are 0x319FBF7D. From the top: 7 bits of year (24), 4 of
    // month (12), 5 of day (31), 5 of hour (23), 6 of minute (59) and 5 of seconds halved (29 for
    // 58). An odd second therefore cannot be kept exactly.
    EXPECT_EQ(r.mid(9, 4).toHex(' '), QByteArray("7d bf 9f 31"));
    // The blank left by Reset is 0x20, which is where bit 5 comes from: a clock record leaves it
    // alone, and a module entry in a hardware frame clears it.
    EXPECT_EQ(quint8(r[0]), 0x20 | 0x09 | 0x10 | 0x40) << "bit 5 is the hardware entries' own";
    EXPECT_EQ(quint8(r[1]), 0x10 | 0x08 | 0x04 | 0x03);
    EXPECT_EQ(quint8(r[8]), 0x44);
}

TEST_F(BlockProtocolTest, HardwareEntriesAndDescriptorListsFillTheHardwareBlock)
{
    Gprs().Status.Reset();
    QByteArray panel(16, '\0');
    panel[0] = char(0x01);
    panel[6] = char(1);
    panel[7] = char(4);
    panel[8] = char(16);
    QByteArray module(16, char(0x22));
    module[0] = char(0x41);
    QByteArray stranger(16, char(0x33));
    stranger[0] = char(0x99);
    // One count byte, then entries of 16 bytes: a type and 15 bytes of data. Type 0x01 goes to
    // slot 0 and 0x41 to slot 4, at 4 * 15 = 60, both without the type byte. The unknown type 0x99
    // must not fall into slot 1, which stays FF.
    receive(13, QByteArray(1, char(3)) + panel + module + stranger);
    EXPECT_EQ(ProcessGprsFrame(), 13);
    const QByteArray hw = maps.Newest->Buffer();
    EXPECT_EQ(hw.mid(0, 15), panel.mid(1));
    EXPECT_EQ(hw.mid(4 * 15, 15), module.mid(1));
    EXPECT_EQ(hw.mid(15, 15), QByteArray(15, char(0xFF)));
    EXPECT_EQ(ConnectedPanelInfo().mid(cpi::InfoBytes + 4, 3).toHex(' '), QByteArray("01 04 10"));
    EXPECT_EQ(Gprs().Status.Byte(0, 0) & 0x20, 0) << "the module entry came";

    // Languages: a name of its own, one from the description list, and an unknown code.
    QByteArray langs(1, char(3));
    langs += char(1) + QByteArray("Englisch").leftJustified(16, ' ');
    langs += char(16) + QByteArray(16, '\0');
    // Where char is signed this is stored as -56, so the code must be read back as unsigned to
    // give UNKNOWN(200).
    langs += char(200) + QByteArray(16, '\0');
    receive(17, langs);
    receive(18, QByteArray(1, char(1)) + char(2) + QByteArray(16, '\0'));
    EXPECT_EQ(PollGprsFrames(), 18);
    EXPECT_EQ(Gprs().ListsReceived, 3);
    const QByteArray names = Gprs().LangNames;
    EXPECT_EQ(names.mid(0, 16), QByteArray("Englisch").leftJustified(16, ' '));
    EXPECT_EQ(names.mid(16, 16), QByteArray("Russian").leftJustified(16, ' '));
    EXPECT_EQ(names.mid(32, 16), QByteArray("UNKNOWN(200)").leftJustified(16, ' '));
    // The stored lists are a 3-byte head with the name length in its last two bytes, 48 bytes of
    // language names, a bar and 16 bytes of country name. After these 68 bytes come a count and
    // the codes for each list: 03 01 10 c8, then 01 02.
    const QByteArray lists = maps.Newest->Buffer().mid(gprs::kHwListsAt, 3 + 48 + 1 + 16 + 1 + 3 + 1 + 1);
    EXPECT_EQ(lists.left(3).toHex(' '), QByteArray("00 41 00")) << "48 + 16 + 1 name bytes";
    EXPECT_EQ(lists.mid(3, 48), names);
    EXPECT_EQ(lists.mid(51, 1), QByteArray("|"));
    EXPECT_EQ(lists.mid(52, 16), QByteArray("Israel").leftJustified(16, ' '));
    EXPECT_EQ(lists.mid(68).toHex(' '), QByteArray("03 01 10 c8 01 02"));
}

TEST_F(BlockProtocolTest, FramesItCannotTakeAreAnsweredOnlyWhenAnAnswerIsWanted)
{
    blocks({{0, 0, 500}, {1, 500, 500}, {2, 1000, 500}, {3, 1500, 500}});
    socket.sent.clear();
    receive(0xC3, hex("01 02 03 04 05"), 0, 4);  // a block answer of 5 bytes
    receive(0x33, hex("01"), 0, 4);              // a command the program does not know
    receive(0x34, hex("01"), 0, 0);              // the same without an answer wanted
    receive(0x55, {}, 0, 4);                     // no body: taken, whatever the command
    // The command comes back with kNotTaken set, so the caller sees both which frame it was and
    // that it was not handled. An empty queue gives 0.
    EXPECT_EQ(ProcessGprsFrame(), 0xC3 | gprs::kNotTaken);
    EXPECT_EQ(ProcessGprsFrame(), 0x33 | gprs::kNotTaken);
    EXPECT_EQ(ProcessGprsFrame(), 0x34 | gprs::kNotTaken);
    EXPECT_EQ(ProcessGprsFrame(), 0x55);
    EXPECT_EQ(ProcessGprsFrame(), 0);
    const QList<QByteArray> answers = socket.Frames();
    ASSERT_EQ(answers.size(), 2);
    // Answers repeat the command with an empty body. Status 253 goes to a known command whose body
    // does not fit, 252 to an unknown one.
    EXPECT_EQ(answers[0], BuildGprsFrame(0xC3, {}, 253, 0));
    EXPECT_EQ(answers[1], BuildGprsFrame(0x33, {}, 252, 0));
}

TEST_F(BlockProtocolTest, LogSegmentsEndAtTheEndMarkAndSegmentsOutOfRangeAreDropped)
{
    blocks({{0, 0, 500}});
    ShowNotify(QStringLiteral("Pravel"), QStringLiteral("Uploading Log."), true);
    QByteArray log(513 * 8, char(0x77));
    Gprs().LogTarget = &log;
    Gprs().LogCapacity = 513;
    // A segment holds 224 / 8 = 28 records, so 513 records need 19 segments: 18 give 504 and the
    // last brings the other 9.
    Gprs().Segments.assign(19, TParamSegm{gprs::kLogOwner, true, 0, 0});
    // Segment 2: its third record is the end mark.
    QByteArray records;
    for (int i = 0; i < 28; ++i)
        records += i == 2 ? QByteArray(8, char(0xFF)) : QByteArray(8, char(i));
    // Segment 40 is past the 19 that were asked for. This frame and the next are the two counted
    // in FramesRefused, and neither may touch the log.
    receive(8, le16(0) + le16(40) + records);  // no such segment
    receive(0xA0, le16(1) + QByteArray(10, 'x'));  // a block segment outside any read
    receive(8, le16(0) + le16(2) + records);
    PollGprsFrames();
    EXPECT_TRUE(Gprs().LogComplete);
    // The count comes from the position of the end mark, not from what has arrived: segments 0 and
    // 1 count as 56 records although they never came, and two more stand before the mark.
    EXPECT_EQ(Gprs().LogRecords, 2 * 28 + 2);
    EXPECT_EQ(log.mid(2 * 224, 16), QByteArray(8, char(0)) + QByteArray(8, char(1)));
    EXPECT_EQ(log.mid(0, 8), QByteArray(8, char(0x77))) << "segment 0 never came";
    // Nothing follows the end mark, so the later segments stop being waited for.
    for (int i = 3; i < 19; ++i)
        EXPECT_FALSE(Gprs().Segments[size_t(i)].pending) << i;
    EXPECT_EQ(Gprs().FramesRefused, 2);
    // The log is a local of this test and is gone before TearDown runs, so the global state must
    // not keep its address.
    Gprs().LogTarget = nullptr;
}

// --- remote commands -----------------------------------------------------------------------------

TEST_F(BlockProtocolTest, RemoteCommandsSendTheirFramesAndMatchThePanelsAnswer)
{
    Gprs().Status.Reset();
    ShowNotify(QStringLiteral("Monitor"), QStringLiteral("Sending Command."), true);
    struct Case {
        int subCode;
        int value;
        QByteArray command;  // what the monitor left in the link
        QByteArray data;
        QList<QByteArray> frames;  // what goes to the panel
        int answer;                // what the panel answers (0: nothing)
    };
    // 1193046 is 0x123456 and goes out as 56 34 12. Sub-code 10 splits its data over two frames,
    // bytes 4 to 6 first and then bytes 1 to 3; the seventh byte is not sent. Sub-code 102 has no
    // answer to wait for, and its match stays 0.
    const Case cases[] = {
        {1, 0, "CPA4", {}, {BuildGprsFrame(11, hex("08"))}, 19},
        {1, 0, "CPA0", {}, {BuildGprsFrame(11, hex("00"))}, 19},
        {4, 1193046, {}, {}, {BuildGprsFrame(2, hex("01 56 34 12"))}, 2},
        {9, 0, {}, hex("05 07"), {BuildGprsFrame(11, hex("09 05 01"))}, 19},
        {10, 0, {}, hex("01 02 03 04 05 06 07"), {BuildGprsFrame(11, hex("0a 04 05 06")), BuildGprsFrame(11, hex("0b 01 02 03"))}, 19},
        {103, 0, {}, {}, {BuildGprsFrame(10, hex("ff"))}, 10},
        {102, 0, {}, {}, {BuildGprsFrame(7, {}, 0, 0)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subCode);
        socket.sent.clear();
        Link().PendingCommand.Set(c.command);
        Link().PendingData.Set(c.data);
        // The panel answers each frame as it goes out.
        const int answer = c.answer;
        QObject guard;
        QTimer answering;
        int answered = 0;
        // SendRemoteCommand blocks until the answer is in, so the panel's side has to run from a
        // timer during that wait. The answered count gives each outgoing frame exactly one answer,
        // also when a command sends two.
        QObject::connect(&answering, &QTimer::timeout, &guard, [&] {
            while (answer != 0 && answered < socket.Frames().size()) {
                ++answered;
                receive(answer, answer == 19 ? le16(1) + hex("0e 03 00 01 00") : QByteArray(), 0, 0);
            }
        });
        answering.start(1);
        int match = -1;
        EXPECT_TRUE(SendRemoteCommand(c.subCode, c.value, &match));
        EXPECT_EQ(socket.Frames(), c.frames);
        EXPECT_EQ(match, c.answer == 0 ? 0 : 1);
    }
    // The arm digit 9 is no mode: nothing goes, and nothing is waited for.
    socket.sent.clear();
    Link().PendingCommand.Set("CPA9");
    EXPECT_TRUE(SendRemoteCommand(1, 0));
    EXPECT_TRUE(socket.sent.isEmpty());
}

TEST_F(BlockProtocolTest, SequencedCommandsAreMatchedByTheirSequenceAndResult)
{
    Gprs().Status.Reset();
    GprsState& g = Gprs();
    // The sequence runs 1, 2, ... after a session start and from 255 back to 1.
    for (int expected : {1, 2}) {
        socket.sent.clear();
        // Nobody answers in this test, so the wait for a reply is cut to 1 ms. The result of the
        // send is not checked for the same reason.
        SetLinkTiming([] {
            LinkTiming t = FastTiming();
            t.GprsRemoteReplyMs = 1;
            return t;
        }());
        SendRemoteCommand(15, 0);
        ASSERT_EQ(socket.Frames().size(), 1);
        EXPECT_EQ(socket.Frames()[0], BuildGprsFrame(11, QByteArray(1, char(15)) + char(expected)));
    }
    // After 255 comes 1, not 0. A panel that reports no result yet has sequence 0 in its record,
    // and a command numbered 0 could not be told from that.
    g.RemoteSeq = 255;
    socket.sent.clear();
    SendRemoteCommand(14, 0);
    EXPECT_EQ(socket.Frames().value(0), BuildGprsFrame(11, hex("0e 01")));

    // Record 14: sub-code, result, sequence.
    g.RemoteSeq = 7;
    // The command waiting is sub-code 14 with sequence 7. MatchRemoteReply gives 1 for a match, 2
    // for a refusal and 0 for a frame that is not the answer, as with sequence 6 below.
    g.Status.Set(14, hex("0e 03 07"));
    EXPECT_EQ(MatchRemoteReply(19, 14, 19), 2) << "refused";
    g.Status.Set(14, hex("0e 01 07"));
    EXPECT_EQ(MatchRemoteReply(19, 14, 19), 1);
    g.Status.Set(14, hex("0e 01 06"));
    EXPECT_EQ(MatchRemoteReply(19, 14, 19), 0) << "the answer to an earlier command";
    g.Status.Set(14, hex("0e 7f 00"));
    EXPECT_EQ(MatchRemoteReply(19, 14, 19), 1) << "a panel that reports no result yet";
    // Sub-code 103 is matched by the received command alone: 10 is what it waits for, and 19 is
    // not.
    EXPECT_EQ(MatchRemoteReply(10, 103, 10), 1);
    EXPECT_EQ(MatchRemoteReply(19, 103, 10), 0);
}

}  // namespace
}  // namespace pravel
