/*
 * Talks to a simulated panel in raw bytes, over a pseudo-terminal or loopback TCP, and checks what
 * it answers to identification, reads, writes, log requests, remote commands and frames it cannot
 * take. Requests are built and answers unpacked by helpers that compute checksums and digests
 * apart from the panel, so an error in the panel's own framing shows up as a mismatch. A rig sets
 * up the simulator first and then opens the program's end of the line, which gathers incoming
 * bytes in a buffer, cuts them into frames and queues those for the tests. To learn that the panel
 * has nothing more to say, an exchange ends with a block-list request and collects what comes
 * before its answer. The last tests use an echo panel instead, to check repeated and swapped
 * replies by themselves.
 */
#include "tools/panelsim/BlockPanel.h"
#include "tools/panelsim/PanelSim.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QMap>
#include <QTcpSocket>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace pravel {
namespace {

using sim::BlockPanel;
using sim::PanelSim;
using sim::ReplyFault;

// How long a test waits for what it expects before it gives up.
constexpr int kWaitMs = 30000;

// CRC-16/XMODEM bit by bit, apart from the panel's table; the check values pin it.
quint16 Crc(const QByteArray& bytes)
{
    // The register starts at zero and the result is returned without a final inversion. Starting
    // from FFFF would give another CRC and the check value 0x31C3 for "123456789" would no longer
    // come out.
    quint16 crc = 0;
    for (const char c : bytes) {
        // The byte enters at the top of the register because the polynomial is shifted out from
        // the high bit.
        crc ^= quint16(quint8(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// Two bytes, low one first: 700 is 0x02BC and becomes BC 02. Bits above the sixteenth are dropped.
QByteArray Le(int value)
{
    return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF);
}

// The reverse of Le: BC 02 gives 700. The casts matter where char is signed, since BC would
// otherwise be widened as a negative number. The caller must make sure that two bytes exist at the
// position.
int Le16(const QByteArray& bytes, qsizetype at)
{
    return quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8);
}

// Lays out header, length, command, status, body and CRC. The length counts command, status and
// body, so a whole frame is five bytes longer than its length field says. Frame(7, {}, 0) becomes
// 00 02 00 07 00 FF 74: length 2, and the CRC 0x74FF over the five bytes before it, low byte
// first.
QByteArray Frame(quint8 command, const QByteArray& body = QByteArray(), quint8 header = 4, quint8 status = 0)
{
    QByteArray frame(1, char(header));
    frame += Le(2 + int(body.size()));
    frame += char(command);
    frame += char(status);
    frame += body;
    return frame + Le(Crc(frame));
}

// A segment request: count, first, segment length.
QByteArray Segments(int count, int first, int length = 224)
{
    // Six bytes: asking for five segments from number 2 on gives 05 00 02 00 E0 00, where E0 is
    // 224.
    return Le(count) + Le(first) + Le(length);
}

// A write frame of one segment of a run.
QByteArray WriteFrame(int position, int count, int index, int offset, const QByteArray& data, quint8 header)
{
    // The block's position is added to the command byte, so block 4 is written with C4. The offset
    // is in bytes from the start of the block and does not follow from the index, which lets a
    // single segment write a range in the middle of a block.
    return Frame(quint8(0xC0 + position), Le(count) + Le(index) + Le(offset) + data, header);
}

QByteArray Md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// The check byte of the identification frames and of the TCP envelope, which do not use the CRC:
// the XOR of the bytes, inverted. For "PC" it is 50 ^ 43 = 13, inverted EC.
quint8 Check(const QByteArray& bytes)
{
    quint8 x = 0;
    for (const char c : bytes)
        x ^= quint8(c);
    return quint8(~x);
}

// The length field counts the identifier's length byte, the identifier and the content, so the
// envelope takes four bytes more: a 7-byte frame gives length 1 + 2 + 7 = 10 and 14 bytes in all.
// The check byte covers everything before it and so has to be added last.
QByteArray Envelope(const QByteArray& inner)
{
    const QByteArray id("PC");
    QByteArray envelope(1, '\0');
    envelope += Le(1 + int(id.size()) + int(inner.size()));
    envelope += char(id.size());
    envelope += id + inner;
    return envelope + char(Check(envelope));
}

// The term with i >> 8 keeps one 256-byte page from repeating the next, because i * 31 alone
// starts over every 256 bytes. Byte 0 is 5 and byte 256 is 12, so data taken from the wrong page
// does not compare equal.
QByteArray Image()
{
    QByteArray image(4096, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 31 + (i >> 8) * 7 + 5) & 0xFF);
    return image;
}

// A block frame from the panel after take() has checked and removed its length and CRC.
struct Got {
    quint8 header;
    quint8 command;
    quint8 status;
    QByteArray body;
};

enum class Transport { Pty, Tcp };
// GoogleTest finds this overload through the namespace and prints the parameter of a failing test
// with it, in place of a bare number.
void PrintTo(Transport transport, std::ostream* os)
{
    *os << (transport == Transport::Tcp ? "TCP" : "pseudo-terminal");
}

// The program's end of the line, as raw bytes: a pseudo-terminal's slave opened as a serial
// port, or a loopback TCP connection.
class Wire {
public:
    // The simulator must be started before this runs, because its port or its terminal's name is
    // read here. A failure is only noted in connected_, which the rig and the fixture then check.
    Wire(PanelSim& sim, Transport transport) : tcp_(transport == Transport::Tcp)
    {
        if (tcp_) {
            socket_.connectToHost(QStringLiteral("127.0.0.1"), sim.TcpPort());
            connected_ = socket_.waitForConnected(kWaitMs);
        } else {
            // O_NOCTTY keeps the terminal from becoming the controlling one of the test process.
            // O_NONBLOCK makes reads and writes return at once, so that the waiting is done in
            // poll with a time limit.
            fd_ = ::open(QFile::encodeName(sim.Address()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            connected_ = fd_ >= 0;
        }
    }
    ~Wire()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Connected() const { return connected_; }

    // Frames as the program sends them: each after 55 AA on the serial line, all in one envelope
    // over TCP.
    void Send(const QList<QByteArray>& frames)
    {
        QByteArray bytes;
        for (const QByteArray& f : frames)
            bytes += tcp_ ? f : QByteArray("\x55\xAA", 2) + f;
        SendRaw(tcp_ ? Envelope(bytes) : bytes);
    }
    void SendRaw(const QByteArray& bytes)
    {
        // A QTcpSocket queues what it is given; the wait pushes it out, as no event loop runs here
        // to do so.
        if (tcp_) {
            socket_.write(bytes);
            socket_.waitForBytesWritten(kWaitMs);
            return;
        }
        // One write may take only part of the bytes, so the position moves on by what was taken
        // and the rest follows in the next turn.
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.constData() + at, size_t(bytes.size() - at));
            if (n > 0) {
                at += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                ADD_FAILURE() << "write to the pseudo-terminal failed";
                return;
            } else {
                // The terminal's buffer is full or a signal came in between: wait up to 100 ms for
                // room and try the same bytes again.
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
        }
    }

    // The next count block frames the panel sent (fewer when they do not come in time).
    QList<Got> Take(int count)
    {
        // The time limit holds for the whole call and starts once, however many frames are asked
        // for.
        const QDeadlineTimer deadline(kWaitMs);
        for (;;) {
            // Parsing comes before reading, since an earlier read may have left complete frames in
            // the buffer. Reading first could wait for bytes although the frame is already there.
            parse();
            if (frames_.size() >= count || deadline.hasExpired() || !fill(deadline))
                break;
        }
        // mid() gives what there is when fewer frames came, so callers check the size. Frames
        // beyond the count stay queued for the next call.
        const QList<Got> taken = frames_.mid(0, count);
        frames_.remove(0, std::min<qsizetype>(count, frames_.size()));
        return taken;
    }

    // Sends the frames and then the block-list request, and gives what the panel answered
    // before the block list: nothing the panel answers can come after that answer.
    QList<Got> Exchange(const QList<QByteArray>& frames)
    {
        // The frames passed in must not hold a block-list request of their own: its answer would
        // end the collection early and leave the second list for the next call. With no frames at
        // all, this checks that no earlier answer is still on its way.
        Send(frames + QList<QByteArray>{Frame(5)});
        QList<Got> answers;
        for (;;) {
            const QList<Got> next = Take(1);
            if (next.isEmpty()) {
                ADD_FAILURE() << "the block list did not come";
                return answers;
            }
            if (next[0].command == 5)
                return answers;
            answers.append(next[0]);
        }
    }

    // The identification answer ("RV" and the rest) to a framed "PS".
    QByteArray Ident()
    {
        const QByteArray body("PS1234QZ");
        // The first byte carries the length of the body in its low six bits with the top bit set:
        // 8 characters give 88. The check byte covers this byte, the 'X' and the body.
        QByteArray request(1, char(0x80 | body.size()));
        request += 'X';
        request += body;
        request += char(Check(request));
        // On the serial line the request goes out bare, without the 55 AA that block frames have.
        SendRaw(tcp_ ? Envelope(request) : request);
        const QDeadlineTimer deadline(kWaitMs);
        for (;;) {
            // Works on a copy, so that an incomplete answer stays in the buffer until more bytes
            // come. parse() is left out because an identification answer has another layout than a
            // block frame.
            QByteArray frame = buffer_;
            if (tcp_ && frame.size() >= 4) {
                const int length = Le16(frame, 1);
                const int n = quint8(frame[3]);
                // Takes the envelope off: the content starts after four bytes and the n bytes of
                // the identifier. An incomplete envelope gives an empty frame, which sends the
                // loop on to read more.
                frame = frame.size() >= length + 4 ? frame.mid(4 + n, length - 1 - n) : QByteArray();
            }
            if (frame.size() >= 2) {
                const int n = quint8(frame[0]) & 0x3F;
                if (frame.size() >= n + 3) {
                    EXPECT_EQ(quint8(frame[1]), 'X');
                    EXPECT_EQ(Check(frame.left(n + 2)), quint8(frame[n + 2]));
                    // Drops whatever else has arrived with the answer, so no block frame may be
                    // outstanding when this is called.
                    buffer_.clear();
                    return frame.mid(2, n);
                }
            }
            if (deadline.hasExpired() || !fill(deadline))
                return QByteArray();
        }
    }

private:
    // Reads what has come, waiting for it until the deadline; false when nothing came.
    bool fill(const QDeadlineTimer& deadline)
    {
        if (tcp_) {
            // Bytes that have already arrived are checked for first, because waitForReadyRead
            // waits for new ones. The timeout is kept at 1 ms or more, as a negative one would
            // mean waiting without end.
            if (!socket_.bytesAvailable() && !socket_.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
                return false;
            buffer_ += socket_.readAll();
            return true;
        }
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<qint64>(deadline.remainingTime(), 1))) <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0)
            buffer_.append(chunk, n);
        // End of file and a read error count as nothing received, which ends the caller's wait.
        return n > 0;
    }

    // Unpacks one complete frame that has lost its envelope or prefix. A digest answer has length
    // 18: its CRC stands at 21 and its body is the 16 bytes from 5 on. A bad CRC is reported as a
    // failure, but the frame is queued all the same.
    void take(const QByteArray& frame)
    {
        const int length = Le16(frame, 1);
        EXPECT_EQ(Crc(frame.left(length + 3)), Le16(frame, length + 3)) << "a frame of the panel has a bad CRC";
        frames_.append({quint8(frame[0]), quint8(frame[3]), quint8(frame[4]), frame.mid(5, length - 2)});
    }

    // Moves the complete frames from buffer_ to frames_ and leaves an unfinished one at the end
    // for the next read.
    void parse()
    {
        for (;;) {
            if (tcp_) {
                if (buffer_.size() < 4 || buffer_.size() < Le16(buffer_, 1) + 4)
                    return;
                const int length = Le16(buffer_, 1);
                const int n = quint8(buffer_[3]);
                const QByteArray envelope = buffer_.left(length + 4);
                // The envelope is removed before its content is checked, so a failed expectation
                // cannot make the loop meet the same bytes again.
                buffer_.remove(0, length + 4);
                EXPECT_EQ(Check(envelope.left(length + 3)), quint8(envelope[length + 3]));
                EXPECT_EQ(envelope.mid(4, n), "PC") << "the panel answers with the client identifier it was given";
                const QByteArray inner = envelope.mid(4 + n, length - 1 - n);
                EXPECT_GE(inner.size(), 7);
                // A frame is five bytes longer than its length field. A second frame in the same
                // envelope would make the content longer than that.
                EXPECT_EQ(Le16(inner, 1) + 5, inner.size()) << "one answer frame to an envelope";
                take(inner);
                continue;
            }
            const qsizetype at = buffer_.indexOf(QByteArray("\x55\xAA", 2));
            if (at < 0)
                return;
            EXPECT_EQ(at, 0) << "the panel sent bytes outside its frames";
            buffer_.remove(0, at);
            // The prefix is still in front, so the length field stands at 3 and the whole takes
            // seven bytes more than it says. If the rest has not come yet, the prefix stays in the
            // buffer and is found again next time.
            if (buffer_.size() < 7 || buffer_.size() < Le16(buffer_, 3) + 7)
                return;
            const QByteArray frame = buffer_.mid(2, Le16(buffer_, 3) + 5);
            buffer_.remove(0, frame.size() + 2);
            take(frame);
        }
    }

    const bool tcp_;
    bool connected_ = false;
    // Stays at -1 over TCP and when the open failed, which tells the destructor that there is
    // nothing to close.
    int fd_ = -1;
    QTcpSocket socket_;
    // Bytes received but not yet cut into frames. Ident() reads them directly, while Take() goes
    // through parse().
    QByteArray buffer_;
    QList<Got> frames_;
};

// A block-protocol panel with the test image, and the program's end of its line.
struct Rig {
    Rig(int type, Transport transport) : panel(std::make_shared<BlockPanel>(type))
    {
        // Type, image, line kind and responder are set before the line starts, so the panel is
        // complete when the first byte arrives. The wire comes last because it needs the port or
        // terminal name that starting the line produces.
        sim.SetPanelType(type);
        sim.LoadImage(Image());
        if (transport == Transport::Tcp)
            panel->SetTcp();
        sim.SetResponder(panel);
        QString error;
        started = transport == Transport::Tcp ? sim.StartTcp(0, &error) : sim.StartPty(&error);
        EXPECT_TRUE(started) << error.toStdString();
        wire = std::make_unique<Wire>(sim, transport);
        EXPECT_TRUE(wire->Connected());
    }

    // Members are destroyed in reverse order: the wire closes the program's end before the panel
    // and the simulator go.
    PanelSim sim;
    std::shared_ptr<BlockPanel> panel;
    std::unique_ptr<Wire> wire;
    bool started = false;
};

// The panel on each kind of line.
class Line : public ::testing::TestWithParam<Transport> {
protected:
    // The rig is built with the fixture, before SetUp runs. A fatal assertion is made here because
    // it then keeps the test body from running on a dead line.
    void SetUp() override { ASSERT_TRUE(rig.started && rig.wire->Connected()); }

    QByteArray Memory(const BlockPanel::Block& block) const { return rig.sim.ReadMemory(block.start, block.length); }
    // Takes the position in the block list, not the Id. In the panel's own list the two agree, but
    // after SetBlocks they may not.
    BlockPanel::Block Block(int position) const { return rig.panel->Blocks().at(position); }

    // Must stand before the two references, which are bound to its members during construction.
    Rig rig{10, GetParam()};
    Wire& wire = *rig.wire;
    BlockPanel& panel = *rig.panel;
};

INSTANTIATE_TEST_SUITE_P(BlockPanel, Line, ::testing::Values(Transport::Pty, Transport::Tcp),
                         [](const auto& info) { return info.param == Transport::Tcp ? "Tcp" : "Pty"; });

TEST(BlockPanelCrc, GivesTheCheckValuesThatTheTestsFramesAreBuiltWith)
{
    EXPECT_EQ(BlockPanel::Crc16("123456789"), 0x31C3);
    EXPECT_EQ(Crc("123456789"), 0x31C3);
    // Pins the byte order as well: the CRC 0x74FF stands in the frame as FF 74.
    EXPECT_EQ(BlockPanel::Crc16(QByteArray("\x00\x02\x00\x07\x00", 5)), 0x74FF);
    EXPECT_EQ(Frame(7, QByteArray(), 0), QByteArray("\x00\x02\x00\x07\x00\xFF\x74", 7));
    // A full segment makes the table and the bit-by-bit CRC agree over 231 bytes, not just over
    // short strings.
    const QByteArray segment = Frame(0xA3, Le(1) + Image().left(224));
    EXPECT_EQ(BlockPanel::Crc16(segment.chopped(2)), Le16(segment, segment.size() - 2));
}

// The program identifies the panel over the framed protocol, and does so again on the same line
// after block frames.
TEST_P(Line, IdentifiesAsABlockProtocolPanelBeforeAndBetweenBlockFrames)
{
    struct Case {
        int type;
        quint8 hardware;
        int version[3];
    };
    for (const Case& c : {Case{10, 0x03, {3, 1, 2}}, Case{15, 0x0B, {3, 0x14, 7}}}) {
        SCOPED_TRACE(c.type);
        Rig r(c.type, GetParam());
        // Only type 15 is given a version. For type 10 the expected 3, 1, 2 is what the panel
        // reports by itself.
        if (c.type == 15)
            r.panel->SetVersion(c.version[0], c.version[1], c.version[2]);
        const QByteArray expected = QByteArray("RV") + char(c.hardware) + char(c.version[0]) + char(c.version[1]) +
                                    char(c.version[2]) + 'D';
        EXPECT_EQ(r.wire->Ident().left(7), expected);
        // Puts a block frame between the two identifications, so the second one shows that the
        // panel finds its way back to the framed protocol.
        EXPECT_EQ(r.wire->Exchange({}).size(), 0);
        EXPECT_EQ(r.wire->Ident().left(7), expected);
        EXPECT_EQ(r.panel->Framed().Commands().count("PS"), 2);
        EXPECT_EQ(r.panel->FramesIgnored(), 0);
    }
}

// The session start asks everything in one batch over TCP (one frame at a time on the serial
// line, which the panel takes alike), then the digests.
TEST_P(Line, AnswersTheSessionStartFrameByFrame)
{
    // With the clock stopped, the seconds in the status record can be compared exactly.
    panel.Live().SetTimeRunning(false);
    panel.Live().SetClock(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)));
    wire.Send({Frame(13, "\xFF"), Frame(5), Frame(17), Frame(18), Frame(10, "\xFF")});
    // Exchange() cannot be used here: the batch holds a block-list request itself, whose answer
    // would end the collection after the first frame.
    const QList<Got> answers = wire.Take(5);
    ASSERT_EQ(answers.size(), 5);
    for (const Got& a : answers) {
        EXPECT_EQ(a.header, 0);
        EXPECT_EQ(a.status, 0);
    }

    // Hardware entries: the panel's own with its version and languages, the cellular module's.
    ASSERT_EQ(answers[0].command, 13);
    const QByteArray hw = answers[0].body;
    ASSERT_EQ(hw.size(), 1 + 16 * quint8(hw[0]));
    // Entries are found by their first byte, so the order in which the panel lists them does not
    // matter.
    QMap<quint8, QByteArray> entries;
    for (int i = 0; i < quint8(hw[0]); ++i)
        entries[quint8(hw[1 + 16 * i])] = hw.mid(1 + 16 * i, 16);
    ASSERT_TRUE(entries.contains(0x01) && entries.contains(0x41));
    EXPECT_EQ(entries[0x01].mid(3, 3), QByteArray("\x03\x01\x02", 3));
    EXPECT_EQ(entries[0x01].mid(6, 3), QByteArray("\x00\x02\x01", 3)) << "the codes of the language list";
    EXPECT_EQ(entries[0x41].mid(3, 2), QByteArray("\x21\x03", 2));
    EXPECT_EQ(quint8(entries[0x41][12]), 0x07);

    // The block list covers the image without a gap, in blocks the command numbers can address.
    ASSERT_EQ(answers[1].command, 5);
    const QByteArray list = answers[1].body;
    // Two bytes of count, then six for each block: Id, start and length.
    const int n = int(list.size() - 2) / 6;
    EXPECT_EQ(Le16(list, 0), n);
    EXPECT_TRUE(n >= 8 && n <= 16) << n;
    int end = 0;
    // At least one block must end in a short segment, as 700 bytes do with 3 * 224 + 28. Otherwise
    // the tests of reads and writes would not meet that case.
    bool uneven = false;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(Le16(list, 2 + 6 * i), i);
        EXPECT_EQ(Le16(list, 4 + 6 * i), end);
        uneven = uneven || Le16(list, 6 + 6 * i) % 224 != 0;
        end += Le16(list, 6 + 6 * i);
    }
    EXPECT_EQ(end, 4096);
    EXPECT_TRUE(uneven);

    ASSERT_EQ(answers[2].command, 17);
    // A count, then a code byte and a name padded to 16 characters for each language. The zero
    // code is added as a character of its own because a zero inside a string literal would end it.
    EXPECT_EQ(answers[2].body, QByteArray("\x03", 1) + '\x00' + "English         " + '\x02' + "French          " + '\x01' +
                                   "German          ");
    ASSERT_EQ(answers[3].command, 18);
    EXPECT_EQ(answers[3].body.left(18), QByteArray("\x03", 1) + '\x00' + "Standard        ");

    // Status records: each type at the largest length the program keeps, the clock in BCD.
    ASSERT_EQ(answers[4].command, 10);
    const QByteArray status = answers[4].body;
    QMap<int, QByteArray> records;
    // After the two bytes of count, each record is a type byte, a length byte and that many bytes
    // of data.
    qsizetype at = 2;
    for (int i = 0; i < Le16(status, 0); ++i) {
        ASSERT_LE(at + 2, status.size());
        records[quint8(status[at])] = status.mid(at + 2, quint8(status[at + 1]));
        at += 2 + quint8(status[at + 1]);
    }
    // The lengths must lead exactly to the end of the body, with no bytes left over.
    EXPECT_EQ(at, status.size());
    const QMap<int, int> lengths{{0, 22}, {1, 5}, {3, 5},  {4, 5},   {5, 10},  {6, 9},   {7, 11}, {8, 7},
                                 {9, 11}, {10, 11}, {11, 2}, {12, 21}, {13, 21}, {14, 3}};
    // Comparing the keys also catches a type too many, such as 2, which is absent from the list.
    EXPECT_EQ(records.keys(), lengths.keys());
    for (auto l = lengths.begin(); l != lengths.end(); ++l)
        EXPECT_EQ(records.value(l.key()).size(), l.value()) << "type " << l.key();
    // Seconds, minutes, hours, year, month and day, with two decimal digits to a byte: 58 59 23 24
    // 12 31 is 23:59:58 on 31 December 2024.
    EXPECT_EQ(records[0].mid(6, 6), QByteArray("\x58\x59\x23\x24\x12\x31", 6));
    EXPECT_EQ(records[14], QByteArray("\x00\x7F\x00", 3));

    const QList<Got> digests = wire.Exchange({Frame(6, "\xFF\xFF")});
    ASSERT_EQ(digests.size(), 1);
    // Two bytes of Id and 16 of MD5 for each block.
    ASSERT_EQ(digests[0].body.size(), 18 * n);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(Le16(digests[0].body, 18 * i), i);
        EXPECT_EQ(digests[0].body.mid(18 * i + 2, 16), Md5(Memory(Block(i)))) << "block " << i;
    }
    EXPECT_EQ(panel.FramesIgnored(), 0);
}

// A read names the block by its Id and gets as many segments as the block has from the first.
TEST_P(Line, ReadsTheSegmentsOfTheBlockWithThatId)
{
    const BlockPanel::Block block = Block(4);
    // The numbers below rest on this length: three segments of 224 bytes and a last one of 28.
    ASSERT_EQ(block.length, 700);
    QList<Got> segments = wire.Exchange({Frame(0xA4, Segments(4, 0))});
    ASSERT_EQ(segments.size(), 4);
    QByteArray data;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(segments[i].command, 0xA4);
        EXPECT_EQ(Le16(segments[i].body, 0), i);
        data += segments[i].body.mid(2);
    }
    EXPECT_EQ(segments[3].body.size(), 2 + 700 - 3 * 224);
    EXPECT_EQ(data, Memory(block));

    // Five segments from number 2 on would reach number 6, but the block ends with number 3, so
    // two come back.
    segments = wire.Exchange({Frame(0xA4, Segments(5, 2))});
    ASSERT_EQ(segments.size(), 2) << "segments past the block's end are not answered";
    EXPECT_EQ(Le16(segments[1].body, 0), 3);

    // Ids that are not positions, and an unused entry.
    panel.SetBlocks({{7, 1000, 300}, {0xFFFF, 0, 0}, {2, 0, 1000}});
    // Id 7 stands at position 0 and its 300 bytes make two segments, 224 and 76. Segment 4 of Id 2
    // starts at 896 and holds the remaining 104 bytes.
    segments = wire.Exchange({Frame(0xA7, Segments(2, 0)), Frame(0xA2, Segments(1, 4))});
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(segments[0].body.mid(2) + segments[1].body.mid(2), rig.sim.ReadMemory(1000, 300));
    EXPECT_EQ(segments[2].command, 0xA2);
    EXPECT_EQ(segments[2].body.mid(2), rig.sim.ReadMemory(4 * 224, 1000 - 4 * 224));
    EXPECT_EQ(panel.FramesIgnored(), 0);
    // Position 0 is in use, by Id 7. A panel that looked blocks up by position would answer this
    // request.
    EXPECT_TRUE(wire.Exchange({Frame(0xA0, Segments(1, 0))}).isEmpty()) << "no block has Id 0";
    EXPECT_EQ(panel.FramesIgnored(), 1);
}

// Only the last frame of a run (header 4) is answered, with the digest of what the block holds
// then; a segment that would reach past its block is written nowhere.
TEST_P(Line, WritesARunAndAnswersItsLastFrameWithTheNewDigest)
{
    const BlockPanel::Block block = Block(1);
    ASSERT_EQ(block.length, 344);
    const QByteArray data = QByteArray(344, '\x3C');
    // Kept from before the writes, to show later that the segment reaching past the block left its
    // neighbour alone.
    const QByteArray after = rig.sim.ReadMemory(block.start + block.length, 100);
    QList<Got> answers = wire.Exchange({WriteFrame(1, 2, 0, 0, data.left(224), 0), WriteFrame(1, 2, 1, 224, data.mid(224), 4)});
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].command, 0xC1);
    EXPECT_EQ(answers[0].body, Md5(data));
    EXPECT_EQ(Memory(block), data);
    const QList<BlockPanel::Write> writes = panel.Writes();
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0].position, 1);
    EXPECT_EQ(writes[0].address, block.start);
    EXPECT_EQ(writes[1].address, block.start + 224);
    EXPECT_EQ(writes[1].bytes, data.mid(224));

    // A range of 10 bytes inside the block: one frame with its offset.
    answers = wire.Exchange({WriteFrame(1, 1, 0, 100, QByteArray(10, '\x01'), 4)});
    ASSERT_EQ(answers.size(), 1);
    // The digest is that of the whole block, 100 + 10 + 234 bytes, although ten were written.
    EXPECT_EQ(answers[0].body, Md5(data.left(100) + QByteArray(10, '\x01') + data.mid(110)));

    // 300 + 45 is 345, one byte more than the block has. The segment is refused as a whole, yet
    // the frame is still answered because its header is 4.
    answers = wire.Exchange({WriteFrame(1, 1, 0, 300, QByteArray(45, '\x77'), 4)});
    EXPECT_EQ(panel.WritesRefused(), 1);
    EXPECT_EQ(rig.sim.ReadMemory(block.start + block.length, 100), after);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].body, Md5(Memory(block))) << "the digest of the block as it stands";
    EXPECT_TRUE(wire.Exchange({WriteFrame(12, 1, 0, 0, "x", 4)}).isEmpty()) << "there is no block 12";
    // A write to a block that does not exist counts as a refused write, not as an ignored frame.
    EXPECT_EQ(panel.WritesRefused(), 2);
    EXPECT_EQ(panel.FramesIgnored(), 0);
}

// A panel that missed segments of a run asks for the first stretch it misses, until it has them
// all; or for the whole block; or, when it missed the last frame, does not answer at all.
TEST_P(Line, AsksAgainForTheSegmentsOfARunThatItLost)
{
    struct Case {
        const char* name;
        // Indexes of the segments that the panel is to lose, once each.
        QList<int> lost;
        bool whole;
        QList<QByteArray> asked;  // the answers before the digest
    };
    // A request for segments is a count and a first index. Losing 1 and 2 gives one request, "2
    // from 1"; losing 0 and 2 gives two in turn, "1 from 0" and then "1 from 2". An empty body
    // asks for the whole block, and "none" stands for no answer.
    const QList<Case> cases = {
        {"one", {1}, false, {Le(1) + Le(1)}},
        {"two in a row", {1, 2}, false, {Le(2) + Le(1)}},
        {"two apart", {0, 2}, false, {Le(1) + Le(0), Le(1) + Le(2)}},
        {"the whole block", {2}, true, {QByteArray()}},
        {"the last frame", {3}, false, {"none"}},
    };
    const BlockPanel::Block block = Block(4);
    const int segments = 4;
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case fills the block with another byte, 41, 42 and so on, so what an earlier case
        // wrote cannot pass for this one's data.
        const QByteArray data(block.length, char(0x40 + ++round));
        for (const int index : c.lost)
            panel.LoseWriteSegment(4, index, 1, c.whole);
        // Sends a stretch as a run of its own: the count is that of the stretch, the indexes and
        // offsets remain those of the block, and the last frame of the stretch asks for the
        // answer. For "2 from 1", segment 2 carries header 4.
        const auto send = [&](int count, int first) {
            QList<QByteArray> frames;
            for (int i = first; i < first + count; ++i)
                frames.append(WriteFrame(4, count, i, 224 * i, data.mid(224 * i, 224), i == first + count - 1 ? 4 : 0));
            return wire.Exchange(frames);
        };
        QList<QByteArray> asked;
        QList<Got> answers = send(segments, 0);
        // Bounded, so that a panel which keeps asking fails the comparison below instead of
        // holding the test.
        for (int turn = 0; turn < 5; ++turn) {
            // The lost frame was the one with header 4, so nothing prompted the panel to answer;
            // the whole run goes again.
            if (answers.isEmpty()) {
                asked.append("none");
                answers = send(segments, 0);
                continue;
            }
            ASSERT_EQ(answers.size(), 1);
            ASSERT_EQ(answers[0].command, 0xC4);
            const QByteArray body = answers[0].body;
            // The length tells the answers apart: 16 bytes are the digest, 4 a request for a
            // stretch, and none a request for the whole block.
            if (body.size() == 16)
                break;
            asked.append(body);
            answers = body.isEmpty() ? send(segments, 0) : send(Le16(body, 0), Le16(body, 2));
        }
        EXPECT_EQ(asked, c.asked);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].body, Md5(data));
        EXPECT_EQ(Memory(block), data);
    }
}

TEST_P(Line, ReportsAWrongDigestAsOftenAsItIsTold)
{
    const BlockPanel::Block block = Block(5);
    ASSERT_EQ(block.length, 224);
    panel.WrongDigestAfterWrite(1);
    const QByteArray write = WriteFrame(5, 1, 0, 0, QByteArray(224, '\x11'), 4);
    // Both writes carry the same data, so the right digest is the same for both and only the first
    // answer may differ from it.
    QList<Got> answers = wire.Exchange({write, write});
    ASSERT_EQ(answers.size(), 2);
    EXPECT_NE(answers[0].body, Md5(Memory(block)));
    // A wrong digest still has the full length and so cannot be taken for a request to send
    // segments again.
    EXPECT_EQ(answers[0].body.size(), 16);
    EXPECT_EQ(answers[1].body, Md5(Memory(block)));
}

TEST_P(Line, LeavesOutAReadSegmentAsOftenAsItIsTold)
{
    // Segment 2 of block 4 is left out twice: the first read brings 0, 1 and 3, the request for it
    // alone brings nothing, and the third attempt gets it.
    panel.DropReadSegment(4, 2, 2);
    QList<Got> segments = wire.Exchange({Frame(0xA4, Segments(4, 0))});
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(Le16(segments[2].body, 0), 3);
    EXPECT_TRUE(wire.Exchange({Frame(0xA4, Segments(1, 2))}).isEmpty());
    segments = wire.Exchange({Frame(0xA4, Segments(1, 2))});
    ASSERT_EQ(segments.size(), 1);
    EXPECT_EQ(segments[0].body.mid(2), rig.sim.ReadMemory(Block(4).start + 448, 224));
}

// The log goes out in segments of 28 records, newest first, followed by end marks to the end of
// its space; segments past that space are not answered.
TEST_P(Line, ReadsTheLogInSegmentsEndedByEndMarks)
{
    QByteArray records;
    // A record has 8 bytes, so 28 fill a segment of 224. Its number is stored inside it, which
    // makes a record in the wrong place visible.
    for (int i = 0; i < 600; ++i)
        records += QByteArray("\x01\x02", 2) + Le(i) + QByteArray("\x05\x06\x07", 3) + char(i & 0x3F);
    EXPECT_EQ(panel.SetLog(records.left(60 * 8)), 60);
    QList<Got> segments = wire.Exchange({Frame(8, Segments(3, 0))});
    ASSERT_EQ(segments.size(), 3);
    QByteArray log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(segments[i].command, 8);
        EXPECT_EQ(segments[i].body.left(4), Le(0) + Le(i));
        EXPECT_EQ(segments[i].body.size(), 4 + 224);
        log += segments[i].body.mid(4);
    }
    // 60 records take 480 of the 672 bytes in three segments; the other 192 must be FF.
    EXPECT_EQ(log, records.left(60 * 8) + QByteArray(3 * 224 - 60 * 8, char(0xFF)));

    struct Case {
        int capacity;  // 0: that of a type-10 panel with 3.x firmware
        int lastSegment;
    };
    // 512 records take 4096 bytes, and segment 18 starts at 4032: it holds 8 records and then end
    // marks. With 1024 records, segment 36 starts at 8064 and holds 16.
    for (const Case& c : {Case{0, 18}, Case{1024, 36}}) {
        SCOPED_TRACE(c.capacity);
        if (c.capacity)
            panel.SetLogCapacity(c.capacity);
        const int capacity = c.capacity ? c.capacity : 512;
        // 1200 records are offered, more than either capacity; the first ones up to the capacity
        // are kept.
        EXPECT_EQ(panel.SetLog(records + records), capacity);
        // Three segments are asked for from the last one on, so an answer to either of the two
        // beyond it would show.
        segments = wire.Exchange({Frame(8, Segments(3, c.lastSegment))});
        ASSERT_EQ(segments.size(), 1);
        EXPECT_EQ(Le16(segments[0].body, 2), c.lastSegment);
        const QByteArray full = (records + records).left(capacity * 8);
        EXPECT_EQ(segments[0].body.mid(4), full.mid(224 * c.lastSegment).leftJustified(224, char(0xFF)));
        EXPECT_EQ(segments[0].body.right(8), QByteArray(8, char(0xFF)));
    }
}

TEST_P(Line, AnswersRemoteCommandsWithTheirResult)
{
    // Command 15 is given result 3; the other commands in the table keep the result 1.
    panel.SetRemoteResult(15, 3);
    struct Case {
        QByteArray body;
        QByteArray record14;
    };
    const QList<Case> cases = {
        {QByteArray("\x0E\x05", 2), QByteArray("\x0E\x01\x05", 3)},
        {QByteArray("\x0F\x06", 2), QByteArray("\x0F\x03\x06", 3)},
        {QByteArray("\x01\x08", 2), QByteArray("\x01\x01\x00", 3)},
        {QByteArray("\x07", 1), QByteArray("\x07\x01\x00", 3)},
        {QByteArray("\x0A\x01\x02\x03", 4), QByteArray("\x0A\x01\x00", 3)},
    };
    for (const Case& c : cases) {
        const QList<Got> answers = wire.Exchange({Frame(11, c.body)});
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].command, 19);
        // The status answer ends with record 14 in its usual form: type 0E, length 3, then the
        // command, its result and a third byte. That byte repeats the second byte of the request
        // for 0E and 0F and is zero for the others.
        EXPECT_TRUE(answers[0].body.endsWith(QByteArray("\x0E\x03", 2) + c.record14)) << c.body.toHex().toStdString();
    }
    const QByteArray value("\x01\x56\x34\x12", 4);
    const QByteArray userCode = QByteArray("\x01\x00", 2) + QByteArray(19, '\x09');
    const QList<Got> answers = wire.Exchange({Frame(2, value), Frame(12, userCode), Frame(7, QByteArray(), 0)});
    // Three frames but two answers: the end of session is sent with header 0, and SessionEnds()
    // shows that it was taken.
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0].command, 2);
    EXPECT_TRUE(answers[0].body.isEmpty());
    EXPECT_EQ(answers[1].command, 12);
    EXPECT_EQ(answers[1].body, Le(0) + Md5(Memory(Block(0))));
    EXPECT_EQ(panel.SessionEnds(), 1);

    const QList<BlockPanel::Frame> commands = panel.RemoteCommands();
    // The value and the user code are recorded along with the commands of the table, in the order
    // of arrival; the end of session is not.
    ASSERT_EQ(commands.size(), int(cases.size()) + 2);
    EXPECT_EQ(commands[0].body, cases[0].body);
    EXPECT_EQ(commands[cases.size()].body, value);
    EXPECT_EQ(commands[cases.size() + 1].body, userCode);
    EXPECT_EQ(panel.FramesIgnored(), 0);
}

// Nothing the panel cannot take is carried out or answered; the program's refusal of a panel
// frame is only recorded.
TEST_P(Line, DropsAndCountsTheFramesItCannotTake)
{
    QByteArray badCrc = Frame(13, "\xFF");
    // Exchanging the two CRC bytes spoils the checksum and leaves the rest of the frame as it was.
    std::swap(badCrc[badCrc.size() - 2], badCrc[badCrc.size() - 1]);
    const QList<QByteArray> unusable = {
        Frame(0x30),                          // unknown command
        Frame(13, QByteArray(1, '\0')),       // body that does not fit
        Frame(5, QByteArray(), 2),            // header neither 0 nor 4
        Frame(0xC2, "\x01\x00"),              // write without offset
        Frame(7, "\x01"),                     // end of session with a body
        Frame(8, Segments(1, 0, 0)),          // segments of no length
    };
    EXPECT_TRUE(wire.Exchange(QList<QByteArray>{badCrc} + unusable + QList<QByteArray>{Frame(0xC3, {}, 0, 253)}).isEmpty());
    EXPECT_EQ(panel.CrcErrors(), 1);
    // The frame with the bad CRC is counted apart from these, and the refusal with status 253 is
    // in neither count.
    EXPECT_EQ(panel.FramesIgnored(), int(unusable.size()));
    EXPECT_EQ(panel.SessionEnds(), 0);
    EXPECT_TRUE(panel.Writes().isEmpty());
    const QList<BlockPanel::Frame> frames = panel.Frames();
    ASSERT_GE(frames.size(), 2);
    // The refusal is the last but one, because Exchange() adds its block-list request at the end.
    EXPECT_EQ(frames[frames.size() - 2].command, 0xC3);
    EXPECT_EQ(frames[frames.size() - 2].status, 253);
}

// Frames arrive in pieces of any size, and a serial line carries bytes before the prefix.
TEST_P(Line, TakesFramesInPiecesAndSkipsWhatComesBeforeThePrefix)
{
    const QByteArray frame = Frame(0xA5, Segments(1, 0));
    // The bytes before the prefix hold single 55s, the last directly in front of 55 AA. A search
    // that gave up both bytes after a failed match would miss the prefix there.
    const QByteArray bytes = GetParam() == Transport::Tcp ? Envelope(frame) : QByteArray("\x11\x55\x22\x55\x55\xAA", 6) + frame;
    for (const char b : bytes)
        wire.SendRaw(QByteArray(1, b));
    const QList<Got> segment = wire.Take(1);
    ASSERT_EQ(segment.size(), 1);
    EXPECT_EQ(segment[0].body.mid(2), Memory(Block(5)));
    EXPECT_EQ(panel.CrcErrors(), 0);
}

// Each answer frame is a reply of its own, so the reply faults reorder, repeat and drop frames.
TEST_P(Line, TheReplyFaultsActOnSingleAnswerFrames)
{
    // Replies are numbered from 1. Segments 0 and 1 change places, segment 2 comes twice and
    // segment 3 is dropped, which gives 1, 0, 2, 2.
    rig.sim.AddFault({ReplyFault::Kind::Swap, 1, 0, {}});
    rig.sim.AddFault({ReplyFault::Kind::Repeat, 3, 0, {}});
    rig.sim.AddFault({ReplyFault::Kind::Drop, 4, 0, {}});
    wire.Send({Frame(0xA4, Segments(4, 0))});
    const QList<Got> segments = wire.Take(4);
    ASSERT_EQ(segments.size(), 4);
    QList<int> order;
    for (const Got& s : segments)
        order.append(Le16(s.body, 0));
    EXPECT_EQ(order, (QList<int>{1, 0, 2, 2}));
    EXPECT_TRUE(wire.Exchange({}).isEmpty());
}

// Replies sent twice and replies that change places, on the echo panel.
class PanelSimFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.SetResponder(std::make_shared<sim::EchoResponder>());
        ASSERT_TRUE(sim.StartTcp());
        socket.connectToHost(QStringLiteral("127.0.0.1"), sim.TcpPort());
        ASSERT_TRUE(socket.waitForConnected(kWaitMs));
    }
    // Sends each request once the panel has taken the one before, then reads count bytes.
    QByteArray Exchange(const QList<QByteArray>& requests, int count)
    {
        // Counts on from what the panel has received already, as a test may call this more than
        // once on the same connection.
        int sent = int(sim.Received().size());
        for (const QByteArray& r : requests) {
            socket.write(r);
            socket.waitForBytesWritten(kWaitMs);
            sent += int(r.size());
            // TCP keeps no boundary between writes: without the wait, two requests could arrive
            // together and no longer count as two replies.
            EXPECT_TRUE(sim.WaitReceived(sent, kWaitMs));
        }
        QByteArray got;
        const QDeadlineTimer deadline(kWaitMs);
        while (got.size() < count && !deadline.hasExpired()) {
            if (socket.bytesAvailable() || socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
                got += socket.readAll();
        }
        return got;
    }
    PanelSim sim;
    QTcpSocket socket;
};

TEST_F(PanelSimFaults, RepeatsAReplyAndLetsTheNextOneOvertakeAHeldOne)
{
    sim.AddFault({ReplyFault::Kind::Repeat, 2, 0, {}});
    sim.AddFault({ReplyFault::Kind::Swap, 3, 0, {}});
    EXPECT_EQ(Exchange({"r1", "r2"}, 6), "r1r2r2");
    // Reply 3 is held back until reply 4 has gone out, then follows it; reply 5 is not affected.
    EXPECT_EQ(Exchange({"r3", "r4", "r5"}, 6), "r4r3r5");
    // A repeated reply counts once: five replies, although twelve bytes came back in six pieces.
    EXPECT_EQ(sim.RepliesSent(), 5);
    EXPECT_EQ(sim.FaultsFired(), 2);
}

TEST_F(PanelSimFaults, APersistentSwapTurnsTheRepliesRoundInPairs)
{
    ReplyFault swap{ReplyFault::Kind::Swap, 2, 0, {}};
    swap.persistent = true;
    sim.AddFault(swap);
    // The first reply passes. From the second on, b waits for c and d waits for e.
    EXPECT_EQ(Exchange({"a", "b", "c", "d", "e"}, 5), "acbed");
}

}  // namespace
}  // namespace pravel
