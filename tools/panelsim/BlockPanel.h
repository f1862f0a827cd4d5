#pragma once

// A panel of the newest wireless families (types 10 and 15) with 3.x firmware, which moves its
// parameter memory as numbered blocks cut into segments, each block guarded by an MD5 digest of
// the panel's own copy, and answers status, descriptor and remote-command frames.
//
// Frames, both ways: header (4: the sender wants an answer, 0: not), length L little-endian
// (2 + body length), command, status, body, CRC-16/XMODEM (Crc16) of everything before it, low
// byte first. On a serial line every frame follows the two bytes 0x55 0xAA; over TCP (SetTcp) the
// frames travel inside the envelope of the framed protocol, several back to back in one envelope
// when the program sends a batch, and every answer frame in an envelope of its own.
//
// The program identifies the panel over the framed protocol first ("PS" -> "RV" with the 3.x
// version, variant 2), which makes it switch to blocks. Framed() answers that and every other
// framed request, as often as it comes: on a serial line whatever does not follow 0x55 0xAA,
// over TCP an envelope whose frame has bit 7 of its header set and 'X' second.
//
// What the panel answers. It answers a request only when its header is 4, each answer frame with
// header 0 and status 0 and with a PanelSim::Reply of its own (so the reply faults act on single
// frames); a frame with header 0 is carried out and not answered. Image addresses are offsets
// into the parameter image (PanelSim::ImageAddress of the type, 0 for types 10 and 15).
//  - 13 (body FF): 13, a count byte and 16-byte entries, a type and a 15-byte signature record.
//    Until SetHardwareEntries: the device groups of WirelessDeviceGroups, the panel's own (0x01)
//    with its version at record bytes 2-4 and the codes of its first three languages at record
//    bytes 5-7 (entry bytes 6-8), and the cellular module 0x41 (entry bytes 3 and 4 its feature
//    bytes 0x21 0x03, entry byte 12 its information byte 0x07).
//  - 5 (empty): 5, a 16-bit word (the number of entries), then Id, start, length (16-bit each)
//    of every entry of the block list (DefaultBlocks until SetBlocks).
//  - 6 (body FF FF): 6, and for every used entry (Id not 0xFFFF; unused ones are left out) its Id
//    and the MD5 of the image bytes start to start + length - 1.
//  - 17, 18 (empty): the language list / default-set list: a count byte, then per entry a code
//    byte and 16 name bytes (padded with blanks; a name given as empty goes out as 16 zero bytes,
//    which makes the program look the code up).
//  - 10 (body FF): 10, a 16-bit count and the status records type, length, value in the order of
//    their types. Records 0, 1 and 3 to 14 have the largest lengths the program keeps (22, 5, 5,
//    5, 10, 9, 11, 7, 11, 11, 2, 21, 21, 3) and carry the live state (Live(),
//    LivePanel::WirelessBlockRecord: the system state, bell, GSM level and the panel clock in BCD
//    at bytes 6 to 11 of record 0, the open zones in record 1, the bypassed zones in record 3,
//    the home-automation units in record 11, the signal level in record 13), zero bytes
//    elsewhere; record 14 (the last remote command: sub-code, result, sequence) is 0 127 0. A
//    record given with SetStatusRecord goes out as given (record 0 with the clock).
//  - 0xA0 + Id, body count, first, segment length s (16-bit each): per segment i from first, as
//    far as the block has segments (those past its end are not answered), a frame 0xA0 + Id with
//    i (16-bit) and the block's bytes s * i to s * i + s - 1 (the last one shorter). The block is
//    found by its Id; an Id that no entry has is ignored.
//  - 0xC0 + n (n the position in the list), body count, index, offset (16-bit each), data: the
//    data go to the block's start + offset and are recorded (Writes). A segment that would reach
//    past the block end, or a position with no used block (never answered), is refused
//    (WritesRefused) and written nowhere. A frame with header 4 ends a run and is answered
//    0xC0 + n: with the 16 bytes of the block's new digest when every index 0 to count - 1 of the
//    run came since it began; otherwise with the 16-bit count and first index of the first
//    stretch of missing indexes (the program sends those again, their frames carrying that count;
//    the last of them with header 4), or, after a segment lost with askWholeBlock, with an empty
//    body (the whole block again).
//    A run begins with a frame that does not continue the open one: another block, or a count
//    other than the run's and than that of the stretch asked again (with an index outside it).
//    A digest or an empty answer ends the run; a refused segment counts as come, so a run that
//    had one ends with the digest of what the block holds.
//  - 8, body count, first, segment length s: per segment i from first a frame 8 with a 16-bit 0,
//    i (16-bit) and the log bytes s * i to s * i + s - 1: the log's 8-byte records newest first,
//    then end-mark records (8 bytes 0xFF) to the end of the log's space, which has room for the
//    capacity and one end mark; segments past that space are not answered. The capacity is the
//    program's: 1024 records on type 15 and on 5.x firmware, 512 otherwise (SetLogCapacity for a
//    type-10 firmware with the larger log).
//  - 11, body sub-code and its bytes: recorded; 19 with the status records, record 14 = sub-code,
//    result (1 until SetRemoteResult), sequence (the byte after a sub-code 14 or 15, else 0).
//  - 2, body 1 or 2 and a 24-bit value: recorded; 2 with an empty body.
//  - 12, body 1, 0 and the user-code record: recorded; 12 with the position of the first used
//    block (16-bit) and that block's digest (the panel keeps no user codes in its image).
//  - 7 (empty): the session ended (SessionEnds); no answer.
// A frame whose CRC does not match is dropped and counted (CrcErrors). A frame with another header
// than 0 and 4, an unknown command, a body that does not fit its command, or a serial frame longer
// than 8192 bytes is not carried out and is counted (FramesIgnored). A frame with a status other
// than 0 is the program's refusal of one of the panel's: it is recorded (Frames) and nothing more.

#include "tools/panelsim/PanelProtocol.h"
#include "tools/panelsim/PanelSim.h"

#include <QByteArray>
#include <QList>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace pravel::sim {

class BlockPanel : public Responder {
public:
    explicit BlockPanel(int panelType = 10);

    static quint16 Crc16(const QByteArray& bytes);

    // The firmware version of the identification answer and of the panel's hardware entry
    // (3.01.02 until set; 5.x is a block-protocol panel too, with the larger log).
    void SetVersion(int major, int minor, int build);
    // Answers inside the TCP envelope with this client identifier (empty: the identifier of the
    // last envelope received).
    void SetTcp(const QByteArray& clientId = QByteArray());
    // The framed side: the identification and whatever else comes on the framed protocol.
    FramedPanel& Framed() const { return *framed_; }
    // The panel's live state, in the status records.
    LivePanel& Live() const { return framed_->Live(); }

    struct Block {
        int id;  // 0xFFFF: an unused entry
        int start;
        int length;
    };
    static constexpr int kUnusedBlock = 0xFFFF;
    // Ten blocks of 62 to 700 bytes over the 4096 bytes of the image, Id = position.
    static QList<Block> DefaultBlocks();
    void SetBlocks(const QList<Block>& blocks);
    QList<Block> Blocks() const;

    // Entries of 16 bytes (type, 15-byte record), answered as given.
    void SetHardwareEntries(const QList<QByteArray>& entries);
    struct Descriptor {
        quint8 code;
        QByteArray name;  // up to 16 bytes; empty: the program looks the code up
    };
    // English 0x00, French 0x02, German 0x01 / Standard 0x00, UK 0x01, US 0x07 until set.
    void SetLanguages(const QList<Descriptor>& languages);
    void SetDefaultSets(const QList<Descriptor>& sets);
    // The value of a status record of that type (any type 0 to 255, any length up to 255; an
    // empty value leaves the record out), in place of what the live state gives. Record 0 keeps
    // the clock at bytes 6 to 11 when it is that long.
    void SetStatusRecord(int type, const QByteArray& value);
    // The result a remote command of that sub-code reports in record 14 (1: carried out).
    void SetRemoteResult(int subCode, int result);

    // While a session runs (from the first block frame to the end of session), the panel reports
    // its status records (frame 10) every intervalMs, as a panel on a GPRS line keeps the line
    // alive. 0 (the default): no reports.
    void SetStatusReports(int intervalMs);
    int TickMs() const override;
    void Tick(PanelSim& sim) override;

    // The event log, 8-byte records newest first; the panel keeps the newest it has room for
    // (the count kept is returned).
    int SetLog(const QByteArray& records);
    void SetLogCapacity(int records);

    // Faults of the panel itself (the frame faults are PanelSim's):
    //  - the next `times` times segment index of the block with that Id would go out on a read,
    //    it does not (the panel sends the others);
    void DropReadSegment(int id, int index, int times = 1);
    //  - the next `times` write frames of segment index of the block at that position are lost
    //    (not written, not answered, so the run's answer asks for them again; with
    //    askWholeBlock for the whole block);
    void LoseWriteSegment(int position, int index, int times = 1, bool askWholeBlock = false);
    //  - the next `times` digests that end a run are wrong (every byte inverted).
    void WrongDigestAfterWrite(int times = 1);

    // What the panel saw. Any thread.
    struct Frame {
        quint8 header;
        quint8 command;
        quint8 status;
        QByteArray body;
    };
    // Every frame with a good CRC and a known header, in order.
    QList<Frame> Frames() const;
    // True once at least count frames came in all; false after timeoutMs.
    bool WaitFrames(int count, int timeoutMs) const;
    // The frames of the remote commands (2, 11 and 12), in order.
    QList<Frame> RemoteCommands() const;
    struct Write {
        int position;
        int address;  // in the parameter image
        QByteArray bytes;
    };
    QList<Write> Writes() const;
    int SessionEnds() const;
    int CrcErrors() const;
    int FramesIgnored() const;
    int WritesRefused() const;
    void ClearRecords();

    void Received(PanelSim& sim, const QByteArray& bytes) override;

private:
    struct SegmentFault {
        int block;
        int index;
        int left;
        bool wholeBlock;
    };
    // The write run in hand.
    struct Run {
        bool open = false;
        int position = 0;
        int count = 0;
        std::vector<bool> received;
        int askedFirst = 0;  // the stretch asked again, if any
        int askedCount = 0;
        bool wholeBlock = false;
    };

    void serialBytes(PanelSim& sim, const QByteArray& bytes);
    void tcpBytes(PanelSim& sim, const QByteArray& bytes);
    void frame(PanelSim& sim, const QByteArray& bytes);
    // False when the frame is not one the panel carries out.
    bool carryOut(PanelSim& sim, const Frame& f);
    bool readSegments(PanelSim& sim, int id, const QByteArray& body, bool answer);
    bool writeSegment(PanelSim& sim, int position, const QByteArray& body, bool answer);
    bool logSegments(PanelSim& sim, const QByteArray& body, bool answer);
    void send(PanelSim& sim, quint8 command, const QByteArray& body);
    QByteArray digest(PanelSim& sim, const Block& block) const;
    QByteArray hardwareAnswer() const;
    QByteArray statusAnswer() const;
    static QByteArray descriptorAnswer(const QList<Descriptor>& list);
    // Counts down a fault of the list that matches; its entry when one did.
    int logCapacityLocked() const;
    static std::optional<SegmentFault> takeFault(std::vector<SegmentFault>& faults, int block, int index);

    const int type_;
    const std::unique_ptr<FramedPanel> framed_;
    mutable std::mutex lock_;
    mutable std::condition_variable framesCv_;
    quint8 version_[3] = {3, 1, 2};
    bool tcp_ = false;
    QByteArray clientId_;
    QByteArray lastClientId_;
    QList<Block> blocks_;
    std::optional<QList<QByteArray>> hardware_;
    QList<Descriptor> languages_;
    QList<Descriptor> defaultSets_;
    std::map<int, QByteArray> status_;
    std::set<int> explicit_;  // types given with SetStatusRecord
    std::map<int, int> remoteResults_;
    QByteArray log_;
    int logCapacity_ = 0;  // 0: the type's and version's
    std::vector<SegmentFault> readDrops_;
    std::vector<SegmentFault> writeLosses_;
    int wrongDigests_ = 0;
    Run run_;
    QList<Frame> frames_;
    QList<Write> writes_;
    int sessionEnds_ = 0;
    int reportMs_ = 0;
    bool sessionOn_ = false;
    int crcErrors_ = 0;
    int ignored_ = 0;
    int refused_ = 0;
    // Thread only.
    QByteArray pending_;
};

}  // namespace pravel::sim
