#pragma once

// The block protocol of the newest wireless panels (link variant 5), over TCP (GPRS/IP) and the
// serial link. The panel describes its parameter memory as a list of numbered blocks, each with
// an MD5 digest of the panel's copy; the program moves a block as a run of 224-byte segments and
// knows a write arrived when the panel reports the block's new digest. The same frames carry
// the panel's status records, hardware entries, language and default-set lists, its event log
// and the remote commands of the wireless monitor.
//
// Frame: header (4: an answer is wanted; 0: none), length L (16-bit, little-endian: 2 + body),
// command, status, body, CRC-16/XMODEM of everything before it (low byte first). On the serial
// link every frame travels behind 0x55 0xAA; over TCP inside the envelope of the framed protocol.
//
// Threads: the receivers (the serial read thread, the TCP socket on the user-interface thread)
// only queue each good frame (GprsFrameReceived); everything else here runs on the
// user-interface thread, which takes the frames out of the queue while it waits. So the image,
// the log and the hardware block are only ever written by the thread that shows them, and no
// frame is lost when several arrive before the first is looked at. The status records are read
// by the link tick's thread too and are guarded.

#include "platform/StringList.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace pravel {

class TDataInfo;

namespace gprs {

enum Command : int {
    cmdRemoteValue = 2,    // remote command with a value; answer 2
    cmdBlockList = 5,      // the block list (RC_IC_CONN_ULS)
    cmdDigests = 6,        // the digests of all blocks (RC_IC_CONN_BLOCK_ST)
    cmdEndSession = 7,     // end of session; an empty frame 7 of the panel is taken without answer
    cmdLogRead = 8,        // event-log segments; the panel answers one segment a frame
    cmdLogSegment = 9,     // a log segment, taken as 8
    cmdStatus = 10,        // the status records
    cmdRemote = 11,        // remote command; the panel answers with 19
    cmdUserCode = 12,      // user-code record of a remote command; answer: the digest of one block
    cmdHwInfo = 13,        // the hardware entries
    cmdLanguages = 17,     // the language list
    cmdDefaultSets = 18,   // the default-set list
    cmdRemoteStatus = 19,  // status records answering a remote command
    cmdBlockRead = 0xA0,   // + the block's Id: read segments (RC_DE_BL_UP_BASE)
    cmdBlockWrite = 0xC0,  // + the block's position: write one segment (RC_DE_DN_BASE)
};

inline constexpr int kSegmentLength = 224;
inline constexpr int kLogOwner = 100;        // owner of the segments of an event-log read
inline constexpr int kUnusedBlock = 0xFFFF;  // Id of a list entry every operation passes over
// A block number travels in the low four bits of its command.
inline constexpr int kMaxBlocks = 16;
inline constexpr int kStatusTypes = 15;
inline constexpr int kDigestBytes = 16;
// Answer statuses of the program to a frame it could not take.
inline constexpr int kStatusUnknownCommand = 252;
inline constexpr int kStatusNotUsable = 253;
// ProcessGprsFrame: the frame was not taken.
inline constexpr int kNotTaken = 0x100;
// The hardware block (HWVerInfo of the newest wireless map).
inline constexpr int kHwSlots = 24;
inline constexpr int kHwSlotBytes = 15;
inline constexpr int kHwSerialAt = 480;
inline constexpr int kHwListsAt = 490;
inline constexpr int kLogRecordBytes = 8;

// Hardware-entry types; the position of a type is the number of its 15-byte slot.
const std::array<quint8, kHwSlots>& HwInfoTypes();

}  // namespace gprs

// --- frames ----------------------------------------------------------------------------------

// CRC-16/XMODEM over the first count bytes ("123456789" gives 0x31C3).
quint16 CalcCrc16(const unsigned char* bytes, int count);
inline quint16 CalcCrc16(const QByteArray& bytes)
{
    return CalcCrc16(reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
}
// The frame of a command with its body, status and header byte.
QByteArray BuildGprsFrame(int command, const QByteArray& body, int status = 0, int header = 4);
// The two bytes right after the first count bytes (low byte first) are the CRC of those bytes.
// The receivers give a frame of length field L with count L + 3.
bool CheckFrameCrc(const unsigned char* frame, int count);
// Builds the frame, makes it the request of the link and sends it (behind 0x55 0xAA on the
// serial link, in the TCP envelope over TCP).
void SendGprsFrame(int command, const QByteArray& body, int status, int header);
// Sends frames built with BuildGprsFrame, put one after the other, as one request.
void SendGprsBatch(const QByteArray& frames);
// The dump of bytes start to start + count - 1 of buffer, one line of 16 a line, as the
// communication log shows received and sent segments.
QByteArray HexDumpLines(const unsigned char* buffer, int start, int count, int indent);
// Writes that dump to the communication log when it is open.
void HexDumpToLog(const unsigned char* buffer, int start, int count, int indent);

// --- blocks and segments ---------------------------------------------------------------------

struct TParamBlock {
    int Id = gprs::kUnusedBlock;
    int start = 0;
    int length = 0;
    QByteArray digest = QByteArray(gprs::kDigestBytes, ' ');  // 16 blanks while none has come
    bool needsUpdate = false;
    bool Used() const { return Id != gprs::kUnusedBlock; }
    int End() const { return start + length; }
    int SegmentCount() const { return (length + gprs::kSegmentLength - 1) / gprs::kSegmentLength; }
};

struct TParamSegm {
    int owner = -1;  // the block (its Id for a read) or kLogOwner
    bool pending = false;
    int offset = 0;  // from the start of the block (writes)
    int length = 0;  // (writes)
};

// The status records the wireless monitor shows: 0 and 3 to 14 (type 1 lives in record 0, type
// 2 is not kept). Any thread.
class GprsStatusRecords {
public:
    QByteArray Get(int type) const;
    quint8 Byte(int type, int index) const;
    void Set(int type, const QByteArray& bytes);
    // Writes bytes into a record from offset, never past its end.
    void Put(int type, int offset, const QByteArray& bytes);
    void Reset();

private:
    mutable std::mutex lock_;
    std::array<QByteArray, gprs::kStatusTypes> records_;
};

// The state of the block protocol. User-interface thread, but for the status records.
struct GprsState {
    std::vector<TParamBlock> Blocks;  // in the order of the panel's list
    std::vector<TParamSegm> Segments;
    // The ranges a write leaves out (the Download's), lines "first-last".
    StringList SkipRanges;
    // The block the last segment list was made for, and how many segments it made.
    int SegmentsBlock = -1;
    int SegmentsMade = 0;
    // Why the panel's block list cannot be used (more blocks than a command can number, an Id
    // that is not its position); empty when it can.
    QString BlockListRefusal;

    bool NeedsWrite = false;
    bool ImageWrite = false;
    bool HoleFlag = false;
    bool RangeWrite = false;
    bool LogComplete = false;
    int ListsReceived = 0;  // bit 0 languages, bit 1 default sets
    int ReplyTimeoutMs = 10000;
    int FaClrLogBlock = 0;
    int RegDTypeBlock = 0;
    // The last block-write answer the dispatcher handled (0xC0 + n), for a waiting range write.
    int LastWriteAnswer = 0;

    GprsStatusRecords Status;
    QByteArray HwInfoRaw;
    QByteArray LangNames, DefsNames;  // 16 bytes a name
    QByteArray LangCodes, DefsCodes;
    QByteArray PendingRegMask = QByteArray(10, '\0');

    // Remote commands.
    int RemoteSubCode = 0;
    int RemoteSeq = 0;
    QByteArray UserCodeRecord;
    // The 16 bytes a remote "UD" read gave the monitor.
    QByteArray RemoteReadReply;

    // Where the segments of the read in hand go: the buffer of a block read (image addresses)
    // and of a log read; none outside a read, so stray segments change nothing.
    QByteArray* ReadTarget = nullptr;
    QByteArray* LogTarget = nullptr;
    int LogCapacity = 0;  // records the log read may keep
    int LogRecords = 0;   // records it kept

    // Frames refused: a length that does not fit, a record past its body, a segment or block
    // out of range, an unknown command.
    int FramesRefused = 0;
    std::atomic<int> FramesDropped{0};  // the receive queue was full (receivers)

    void ResetSession();
};
GprsState& Gprs();
// Back to the state of the program's start: no blocks, no frames waiting (tests).
void ResetBlockProtocol();

// True when the MD5 digest of the bytes differs from digest.
bool BlockHashDiffers(const QByteArray& bytes, const QByteArray& digest);
// Marks the blocks whose bytes in image differ from the panel's digest; true when it marked
// any. ownImage: image is the open file's image (the special blocks may be passed over).
bool MarkChangedBlocks(const QByteArray& image, bool ownImage);
// NeedsWrite from the open file's image; ImageWrite ends when nothing differs.
void UpdateBlocksToWrite();
// The position of the last used block that holds the address; -1 when none does.
int FindBlockOfAddress(int address);
// Fills the first segments with the pieces a write of block k sends, around the skipped
// ranges of the link; sets HoleFlag when a skipped range reaches into the block. Returns the
// number of segments.
int BuildSegmentList(int k);
void FreeBlockLists();
// The open file's image (ParData of the customer data module); nullptr when there is none.
TDataInfo* GprsImageBlock();

// --- receiving and the dispatcher ------------------------------------------------------------

// A good frame from a receiver (any thread): count bytes from the header byte, CRC included.
void GprsFrameReceived(const unsigned char* frame, int count);
// Frames waiting for the dispatcher.
int GprsFramesQueued();
void ClearGprsFrames();
// Handles the oldest received frame. Returns 0 when there was none, else its command byte,
// plus kNotTaken when it was not taken; status receives the frame's status byte.
int ProcessGprsFrame(int* status = nullptr);
// Handles every waiting frame; returns cmdEndSession when the panel ended the session, else
// the result of the last one (0 for none).
int PollGprsFrames();
// The language and default-set lists into the hardware block from offset 490.
void StoreDescriptorLists();
// The panel clock into bytes 9 to 12 of status record 0.
void PackPanelClock(int year, int month, int day, int hour, int minute, int second);

// --- session start ---------------------------------------------------------------------------

// Asks the panel for everything the program must know before it reads or writes, within a
// bounded time; the outcome is the link's GprsSessionStarted. Ends early when the progress
// window goes.
void StartGprsSession();
// The positions of the blocks that hold the factory clear-log flag and the registered device
// types (after a session start).
void NoteSpecialBlocks();

// --- transfers -------------------------------------------------------------------------------

void SendBlockSegments(int k, int first, int count, int base);
void WriteChangedBlocks();
// Writes the bytes of range (its buffer, at its address) into the one block that holds them.
bool WriteGprsRange(const TDataInfo& range);
// Reads block k (or, with a range, the segments of the block that holds it) into target (image
// addresses), or the window k - 100 of the event log into the log target.
bool ReadBlockSegments(int k, const TDataInfo* range, QByteArray* target);
// Reads the event log into records (capacity records of 8 bytes); true when its end came. The
// number of records kept is in Gprs().LogRecords.
bool ReadEventLogGprs(QByteArray& records, int capacity);
// The progress of a block transfer: message m and per cent (-1: the blocks written so far).
void ShowGprsProgress(int message, int percent);

// The reader and writer of the Upload and Download engines on this variant.
bool UploadDataInfoGprs(TDataInfo& block, QByteArray& buffer, int& position);
bool DownloadDataInfoGprs(TDataInfo& block, int& position);

// --- remote commands -------------------------------------------------------------------------

// Result of MatchRemoteReply: 0 not (yet) the answer, 1 the answer, 2 the panel refused.
int MatchRemoteReply(int result, int subCode, int awaited);
// Sends the remote command of a sub-code (-1: GprsState::RemoteSubCode) with the request the
// monitor left in PendingCommand and PendingData, and waits for the panel's answer. True when
// the awaited answer came with status 0 (or nothing is awaited). match: the last match result.
bool SendRemoteCommand(int subCode, int value, int* match = nullptr);
// Arm digits "0" to "8" as the panel's arm modes.
int GprsArmMode(char digit);

// Makes the block protocol the link's (LinkExtensions), keeping its other parts.
void InstallBlockProtocol();

}  // namespace pravel
