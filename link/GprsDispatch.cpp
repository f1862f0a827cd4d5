// The frames the panel sends on the block protocol: the receive queue and the dispatcher that
// fills the block list, the digests, the segments of a read, the status records, the hardware
// entries and the language and default-set lists, and answers what it cannot take.

#include "link/GprsProt.h"

#include "app/CommLog.h"
#include "link/GprsInternal.h"
#include "link/Identify.h"
#include "link/LinkState.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"
#include "platform/IntParse.h"

#include <deque>

namespace pravel {

namespace {

// The largest value length kept per status type.
constexpr std::array<int, gprs::kStatusTypes> kStatusMaxima = {22, 5, 5, 5, 5, 10, 9, 11, 7, 11, 11, 2, 21, 21, 3};
// Frames a waiting thread has not taken yet; a panel that floods the line loses its oldest.
constexpr size_t kQueueLimit = 1024;

// Guards g_queue alone; the frame handlers run after it has been released.
std::mutex g_queueLock;
std::deque<QByteArray> g_queue;

TDataInfo* hwBlock()
{
    return gprs::Component<TDataInfo>("ParamWLe10.HWVerInfo");
}

// Moves the oldest frame out, so the lock is held only for the removal and new frames can be
// queued while this one is handled. An empty array stands for an empty queue.
QByteArray takeFrame()
{
    std::lock_guard<std::mutex> lock(g_queueLock);
    if (g_queue.empty())
        return QByteArray();
    QByteArray f = std::move(g_queue.front());
    g_queue.pop_front();
    return f;
}

int bcd(quint8 b)
{
    // 0x59 gives 59. Digits above 9 are not rejected: 0x1A gives 20.
    return (b >> 4) * 10 + (b & 0x0F);
}

void setInfoByte(int offset, quint8 value)
{
    QByteArray info = ConnectedPanelInfo();
    info[offset] = char(value);
    SetConnectedPanelInfo(info);
}

void logDigest(const char* prefix, int position, const QByteArray& digest)
{
    CommLogRaw("%s%d: Hash=%s\n", prefix, position, gprs::DigestHex(digest).constData());
}

// --- the commands; each returns whether the frame was taken -----------------------------------

bool blockList(const QByteArray& body)
{
    GprsState& g = Gprs();
    const int w = gprs::Le16(body, 0);
    // Six bytes per block after the leading word, so a body of 20 bytes holds three. The word
    // itself only has to be nonzero; the size decides the count.
    const int n = body.size() >= 2 ? int(body.size() - 2) / 6 : 0;
    if (w <= 0 || n <= 0)
        return false;
    CommLogRaw("   RC_IC_CONN_ULS frame with %d blocks:\n", n);
    g.Blocks.resize(size_t(n));
    g.BlockListRefusal.clear();
    for (int i = 0; i < n; ++i) {
        TParamBlock& b = g.Blocks[size_t(i)];
        b.Id = gprs::Le16(body, 2 + 6 * i);
        b.start = gprs::Le16(body, 4 + 6 * i);
        b.length = gprs::Le16(body, 6 + 6 * i);
        // A placeholder until the panel's digests arrive; compared before that, a used block would
        // count as changed.
        b.digest = QByteArray(gprs::kDigestBytes, ' ');
        b.needsUpdate = false;
        CommLogRaw("     Block #%d: Id=%d,Start address=%d,Length=%d [%d-%d]\n", i, b.Id, b.start, b.length, b.start,
                   b.End() - 1);
        // The write command carries the position and the read command the Id, both in four
        // bits: a list that breaks that would move bytes to or from the wrong block.
        if (b.Used() && b.Id != i && g.BlockListRefusal.isEmpty())
            g.BlockListRefusal = QStringLiteral("block %1 has the identifier %2").arg(i).arg(b.Id);
    }
    if (n > gprs::kMaxBlocks)
        g.BlockListRefusal = QStringLiteral("%1 blocks, more than %2").arg(n).arg(gprs::kMaxBlocks);
    if (!g.BlockListRefusal.isEmpty())
        CommLog("The panel's block list cannot be used: %s\n", qUtf8Printable(g.BlockListRefusal));
    // An unusable list still counts as taken, so the panel gets no refusal; BlockListRefusal
    // carries the verdict instead.
    return true;
}

bool digests(const QByteArray& body)
{
    GprsState& g = Gprs();
    const int n = int(body.size()) / 18;
    if (n <= 0)
        return false;
    CommLogRaw("   RC_IC_CONN_BLOCK_ST frame with %d blocks:\n", n);
    for (int i = 0; i < n; ++i) {
        const int id = gprs::Le16(body, 18 * i);
        const QByteArray digest = body.mid(18 * i + 2, gprs::kDigestBytes);
        // Matched by Id and not by position, and without stopping at the first match; an Id that
        // is not in the list changes nothing.
        for (TParamBlock& b : g.Blocks) {
            if (b.Id == id) {
                b.digest = digest;
                logDigest("     Block #", i, digest);
            }
        }
    }
    // Compared once all digests of the frame are in, so that no block is judged by an old one.
    UpdateBlocksToWrite();
    return true;
}

// Stores one segment of the event log and decides whether it was the last. The segment list must
// have been set up with the log's owner mark beforehand.
bool logSegment(const QByteArray& body)
{
    GprsState& g = Gprs();
    const int size = int(body.size());
    if (size < 4)
        return false;
    const int i = gprs::Le16(body, 2);
    // Counted as refused but returned as taken, so no answer goes back to the panel.
    if (i >= int(g.Segments.size()) || g.Segments[size_t(i)].owner != gprs::kLogOwner) {
        ++g.FramesRefused;
        return true;
    }
    TParamSegm& segment = g.Segments[size_t(i)];
    // A segment that comes twice, or after the end was found, is dropped without touching the log.
    if (!segment.pending)
        return true;
    segment.pending = false;
    int records = (size - 4) / gprs::kLogRecordBytes;
    int position = gprs::kSegmentLength * i;
    const int end = position / gprs::kLogRecordBytes + records;
    // A segment that is not full can only be the end of the log.
    bool last = size - 4 < gprs::kSegmentLength;
    if (end > g.LogCapacity) {
        // With a capacity of 100, ten records that would end at 104 are cut to six.
        records = std::max(records - (end - g.LogCapacity), 0);
        last = true;
    }
    if (QByteArray* target = g.LogTarget) {
        for (int r = 0; r < records; ++r) {
            const QByteArray record = body.mid(4 + r * gprs::kLogRecordBytes, gprs::kLogRecordBytes);
            if (position + gprs::kLogRecordBytes > target->size())
                break;
            std::copy(record.constBegin(), record.constEnd(), target->begin() + position);
            // Eight set bits across the second and third byte mark the end. That record is copied,
            // but position does not move past it, so it is not counted.
            if (((gprs::Le16(record, 1) >> 6) & 0xFF) == 0xFF) {
                last = true;
                break;
            }
            position += gprs::kLogRecordBytes;
        }
    }
    if (last) {
        g.LogRecords = std::min(g.LogCapacity - 1, position / gprs::kLogRecordBytes);
        // Nothing more is expected, so later segments must not stay pending and keep a reader
        // waiting.
        for (size_t j = size_t(i) + 1; j < g.Segments.size(); ++j)
            g.Segments[j].pending = false;
        g.LogComplete = true;
    }
    return true;
}

// Rearranges the panel's record 0 into the layout kept here. It needs a record already sized by
// Reset and at least 15 received bytes; anything less leaves the old state.
void statusRecord0(const QByteArray& x, int kept)
{
    GprsState& g = Gprs();
    QByteArray r = g.Status.Get(0);
    if (r.size() < 22 || kept < 15)
        return;
    const auto at = [&x](int i) { return i < x.size() ? quint8(x[i]) : quint8(0); };
    // Bit 0x20 belongs to hardwareInfo and is carried over. Received bytes 0x05 and 0x42 give
    // 0x05, 0x10 and 0x40, together 0x55, or 0x75 with that bit set.
    r[0] = char((quint8(r[0]) & 0x20) | (at(0) & 0x0F) | ((at(1) & 0x3E) ? 0x10 : 0) | (at(1) & 0xC0));
    // Bits 3, 6 and 7 of the first byte move to bits 4, 3 and 2: 0xC8 with a third byte of 0x01
    // gives 0x1D.
    r[1] = char(((at(0) & 0x08) * 2) | ((at(0) & 0x40) / 8) | ((at(0) & 0x80) / 32) | (at(2) & 0x03));
    r[8] = char(at(4));
    r[13] = char(at(5));
    r[14] = char(at(12));
    for (int i = 0; i < std::min(kept - 15, 7); ++i)
        r[15 + i] = char(at(13 + i));
    // Must come before the clock is packed: PackPanelClock writes bytes 9 to 12 of the same
    // record, and storing r afterwards would put the old time back.
    g.Status.Set(0, r);
    PackPanelClock(bcd(at(9)), bcd(at(10)), bcd(at(11)), bcd(at(8)), bcd(at(7)), bcd(at(6)));
}

// Walks a list of type, length and value entries. The loop is bounded by both the announced count
// and the body, and entries stored before a bad one stay stored.
bool statusRecords(const QByteArray& body)
{
    GprsState& g = Gprs();
    const int count = gprs::Le16(body, 0);
    const int size = int(body.size());
    if (count <= 0 || size <= 2)
        return false;
    int q = 2;
    for (int n = 0; n < count && q + 2 <= size; ++n) {
        const int type = quint8(body[q]);
        const int length = quint8(body[q + 1]);
        // An unknown type ends the walk, and the rest of the body is left unread.
        if (type >= gprs::kStatusTypes)
            break;
        // A record is kept only when its whole value lies inside the body.
        if (q + 2 + length > size) {
            ++g.FramesRefused;
            break;
        }
        const int kept = std::min(length, kStatusMaxima[size_t(type)]);
        const QByteArray value = body.mid(q + 2, kept);
        // Type 1 has no record of its own and lands in record 0 from byte 2 on; type 2 is read
        // past and not kept.
        if (type == 0)
            statusRecord0(value, kept);
        else if (type == 1)
            g.Status.Put(0, 2, value);
        else if (type >= 3)
            g.Status.Put(type, 0, value);
        // Steps by the sent length and not by the kept one, or a shortened value would throw the
        // walk off the next entry.
        q += 2 + length;
    }
    return true;
}

bool oneDigest(const QByteArray& body)
{
    GprsState& g = Gprs();
    if (body.size() < 18)
        return false;
    // Here the number is a position in the block list, whereas digests looks for an Id.
    const int k = gprs::Le16(body, 0);
    if (k < int(g.Blocks.size()))
        g.Blocks[size_t(k)].digest = body.mid(2, gprs::kDigestBytes);
    else
        ++g.FramesRefused;
    return true;
}

bool hardwareInfo(const QByteArray& body)
{
    GprsState& g = Gprs();
    const int c = body.isEmpty() ? 0 : quint8(body[0]);
    // Each entry is a type byte and 15 bytes of content; an incomplete one at the end is dropped.
    const int e = body.isEmpty() ? 0 : int(body.size() - 1) / 16;
    if (c <= 0 || e <= 0)
        return false;
    g.HwInfoRaw = body.mid(1, e * 16);
    TDataInfo* hw = hwBlock();
    const bool haveSlots = hw && hw->HasBuffer() && hw->ByteCount() >= gprs::kHwSerialAt;
    if (haveSlots) {
        // Slots the panel does not report must not keep the values of an earlier panel, so all are
        // filled with 0xFF first.
        std::fill(hw->Bytes(), hw->Bytes() + gprs::kHwSerialAt, uchar(0xFF));
        hw->SetModified(true);
    }
    // Raised for as long as no entry for slot 4 has been seen; the loop clears it when one comes.
    g.Status.Put(0, 0, QByteArray(1, char(g.Status.Byte(0, 0) | 0x20)));
    const auto& types = gprs::HwInfoTypes();
    for (int i = 0; i < e; ++i) {
        const QByteArray entry = g.HwInfoRaw.mid(16 * i, 16);
        const auto found = std::find(types.begin(), types.end(), quint8(entry[0]));
        if (found == types.end())
            continue;
        // The position of the type in HwInfoTypes is the slot number: type 0x01 goes to slot 0 and
        // 0x41 to slot 4.
        const int j = int(found - types.begin());
        if (haveSlots)
            std::copy(entry.constBegin() + 1, entry.constEnd(), hw->Bytes() + j * gprs::kHwSlotBytes);
        if (j == 0) {
            // descriptorList writes the first three language codes to these same info bytes, so
            // whichever frame comes later wins.
            for (int b = 0; b < 3; ++b)
                setInfoByte(cpi::InfoBytes + 4 + b, quint8(entry[6 + b]));
        } else if (j == 4) {
            setInfoByte(cpi::FeatureBytes + 3, quint8(entry[3]));
            setInfoByte(cpi::FeatureBytes + 2, quint8(entry[4]));
            setInfoByte(cpi::InfoBytes + 1, quint8(entry[12]));
            g.Status.Put(0, 0, QByteArray(1, char(g.Status.Byte(0, 0) & ~0x20)));
        }
    }
    return true;
}

// The name of a code in the description list of the customer data module.
QByteArray describedName(const char* list, int code)
{
    // The lines pair a name with a number; a line whose value is not a number is passed over, and
    // the first match wins.
    if (const auto* p = gprs::Component<TParameter>(list)) {
        const StringList& lines = p->LookUpList();
        for (int i = 0; i < lines.Count(); ++i) {
            int value = 0;
            if (TryStrToInt(lines.ValueFromIndex(i).trimmed(), value) && value == code)
                return lines.Names(i).toLatin1();
        }
    }
    return "UNKNOWN(" + QByteArray::number(code) + ")";
}

bool descriptorList(int command, const QByteArray& body)
{
    GprsState& g = Gprs();
    const bool languages = command == gprs::cmdLanguages;
    const int c = body.isEmpty() ? 0 : quint8(body[0]);
    // An entry is a code byte and 16 name bytes, so a body of 52 bytes holds three.
    const int e = body.isEmpty() ? 0 : int(body.size() - 1) / 17;
    const bool taken = c > 0 && e > 0;
    if (taken) {
        QByteArray& names = languages ? g.LangNames : g.DefsNames;
        QByteArray& codes = languages ? g.LangCodes : g.DefsCodes;
        // The lists grow but do not shrink: after a shorter frame, the entries past e remain from
        // the earlier one.
        if (names.size() < 16 * e)
            names = QByteArray(16 * e, ' ');
        if (codes.size() < e)
            codes = codes.leftJustified(e, '\0');
        for (int i = 0; i < e; ++i) {
            const quint8 code = quint8(body[1 + 17 * i]);
            if (languages && i < 3)
                setInfoByte(cpi::InfoBytes + 4 + i, code);
            codes[i] = char(code);
            const QByteArray name = body.mid(2 + 17 * i, 16);
            if (!name.isEmpty() && name[0] != '\0') {
                // Padded or cut to exactly 16 bytes, since names are found by position alone.
                names.replace(16 * i, 16, name.leftJustified(16, ' ', true));
            } else {
                const QByteArray found = describedName(languages ? "Data1.LangDesc" : "Data1.DefsDesc", code).left(16);
                // Replaces just as many bytes as it inserts, so the slots behind this one do not
                // shift.
                names.replace(16 * i, found.size(), found);
            }
        }
    }
    StoreDescriptorLists();
    // Set even when the body was unusable: the bit records that the panel has answered, while the
    // return value tells whether the answer was taken.
    g.ListsReceived |= languages ? 1 : 2;
    return taken;
}

// The panel's answer to a block write: send again, or the block's new digest.
bool writeAnswer(int n, const QByteArray& body)
{
    GprsState& g = Gprs();
    const int size = int(body.size());
    // Sixteen bytes are the block's new digest, four name a run of segments to send again, and
    // none asks for the whole block.
    if (size != 0 && size != 4 && size != 16)
        return false;
    if (n >= int(g.Blocks.size())) {
        ++g.FramesRefused;
        return true;
    }
    g.LastWriteAnswer = gprs::cmdBlockWrite + n;
    if (size == 16) {
        g.Blocks[size_t(n)].digest = body;
        CommLogRaw("    RC_DE_DN_BASE: New hash for block#%d received after download:\n", n);
        logDigest("      Block #", n, body);
        // After a partial write, or one with skipped ranges, the comparison of the whole image is
        // left out. Both flags are used up by this one answer.
        if (g.RangeWrite || g.HoleFlag) {
            g.RangeWrite = false;
            g.HoleFlag = false;
        } else {
            UpdateBlocksToWrite();
        }
        return true;
    }
    CommLogRaw("    RC_DE_DN_BASE: Got for block#%d, frame len=%d\n", n, size);
    // A range write does not go through the segment list below, so the request is accepted without
    // sending anything from it.
    if (g.RangeWrite)
        return true;
    // What the last segment list made for the block, and nothing past it. The whole block is
    // every segment made: a skipped range can cut one short, so there can be more of them than
    // the block's length gives in 224-byte pieces.
    const int made = g.SegmentsBlock == n ? g.SegmentsMade : 0;
    int first = 0;
    int count = made;
    // The count comes before the first segment. With five segments made, a request for ten from
    // number 3 sends two.
    if (size == 4) {
        count = gprs::Le16(body, 0);
        first = gprs::Le16(body, 2);
    }
    // Also false when the last list was made for another block, because made is 0 then.
    if (first < made)
        SendBlockSegments(n, first, std::min(count, made - first), 0);
    return true;
}

// Places one segment of a block read into the reader's buffer. The address comes from the index,
// 224 bytes per segment, and not from the stored offset, so the list must have been made without
// skipped ranges.
bool blockSegment(int n, const QByteArray& body)
{
    GprsState& g = Gprs();
    const int size = int(body.size());
    if (size < 3)
        return false;
    const int i = gprs::Le16(body, 0);
    const QByteArray data = body.mid(2);
    QByteArray* target = g.ReadTarget;
    // The owner test ties the list to the block, so a late segment of another block cannot land in
    // this read.
    if (n >= int(g.Blocks.size()) || !target || i >= int(g.Segments.size()) || g.Segments[size_t(i)].owner != g.Blocks[size_t(n)].Id) {
        ++g.FramesRefused;
        return true;
    }
    const TParamBlock& block = g.Blocks[size_t(n)];
    const int offset = gprs::kSegmentLength * i;
    const int address = block.start + offset;
    // The two limits differ: the data must fit the reader's buffer and must also not run into the
    // block that follows.
    if (address + data.size() > target->size() || offset + data.size() > block.length) {
        ++g.FramesRefused;
        return true;
    }
    // Cleared only after every test, so a refused segment is still seen as missing.
    g.Segments[size_t(i)].pending = false;
    std::copy(data.constBegin(), data.constEnd(), target->begin() + address);
    CommLogRaw("    RC_DE_BL_UP_BASE: Data for block#%d/segment#%d/Segment Offset=%d/EEPROM Address=%d/Len=%d received:\n", n,
               i, offset, address, int(data.size()));
    HexDumpToLog(reinterpret_cast<const unsigned char*>(data.constData()), 0, int(data.size()), 6);
    return true;
}

}  // namespace

namespace gprs {

QByteArray DigestHex(const QByteArray& digest)
{
    return digest.toHex().toUpper();
}

}  // namespace gprs

void GprsFrameReceived(const unsigned char* frame, int count)
{
    if (!frame || count <= 0)
        return;
    std::lock_guard<std::mutex> lock(g_queueLock);
    // Making room at the front keeps the newest frames; the loss is counted in FramesDropped.
    if (g_queue.size() >= kQueueLimit) {
        g_queue.pop_front();
        ++Gprs().FramesDropped;
    }
    // The bytes are copied, so the caller may reuse its buffer right away.
    g_queue.emplace_back(reinterpret_cast<const char*>(frame), count);
}

int GprsFramesQueued()
{
    std::lock_guard<std::mutex> lock(g_queueLock);
    return int(g_queue.size());
}

void ClearGprsFrames()
{
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.clear();
}

// Takes one frame from the queue and hands it to its handler. Returns 0 for an empty queue or a
// malformed frame, the command when it was taken, and the command with kNotTaken added when it was
// not.
int ProcessGprsFrame(int* status)
{
    const QByteArray frame = takeFrame();
    if (frame.size() < 3)
        return 0;
    GprsState& g = Gprs();
    const int header = quint8(frame[0]);
    const int length = gprs::Le16(frame, 1);
    // The length counts command, status and body: a body of 4 bytes gives 6, and the frame needs
    // at least 9. This test also covers the reads of bytes 3 and 4 below.
    if (length == 0 || frame.size() < length + 3) {
        ++g.FramesRefused;
        return 0;
    }
    CommLogReceivedBuf(reinterpret_cast<const unsigned char*>(frame.constData()) + 3, length - 1);
    const int command = quint8(frame[3]);
    // Written before the command is handled, so the caller has the panel's status even for a frame
    // that is not taken.
    if (status && length >= 2)
        *status = quint8(frame[4]);
    const QByteArray body = length > 2 ? frame.mid(5, length - 2) : QByteArray();

    // The answer for a known command with an unusable body; the default case replaces it for an
    // unknown one.
    int answer = gprs::kStatusNotUsable;
    bool taken = false;
    if (length == 2 && (command & 0xF0) == gprs::cmdBlockWrite) {
        // The panel's empty answer to a block write asks for the whole block again: the rule of
        // that answer wins over the one for frames without a body.
        taken = writeAnswer(command & 0x0F, body);
    } else if (length == 2) {
        taken = true;  // a frame without body (the panel's end of session among them)
    } else if (length > 2) {
        const int n = command & 0x0F;
        switch (command) {
        case gprs::cmdBlockList: taken = blockList(body); break;
        case gprs::cmdDigests: taken = digests(body); break;
        case gprs::cmdLogRead:
        case gprs::cmdLogSegment: taken = logSegment(body); break;
        case gprs::cmdStatus:
        case gprs::cmdRemoteStatus: taken = statusRecords(body); break;
        case gprs::cmdUserCode: taken = oneDigest(body); break;
        case gprs::cmdHwInfo: taken = hardwareInfo(body); break;
        case gprs::cmdLanguages:
        case gprs::cmdDefaultSets: taken = descriptorList(command, body); break;
        default:
            if ((command & 0xF0) == gprs::cmdBlockRead)
                taken = blockSegment(n, body);
            else if ((command & 0xF0) == gprs::cmdBlockWrite)
                taken = writeAnswer(n, body);
            else
                answer = gprs::kStatusUnknownCommand;
            break;
        }
    }
    if (!taken) {
        ++g.FramesRefused;
        // The panel hears of a refusal only if its header asked for an answer; the reply repeats
        // the command with an empty body.
        if (header & 0x04)
            SendGprsFrame(command, QByteArray(), answer, 0);
        return command | gprs::kNotTaken;
    }
    return command;
}

// Handles the waiting frames and reports the last command, except that an end of session anywhere
// among them wins over whatever followed it.
int PollGprsFrames()
{
    int last = 0;
    bool ended = false;
    // The bound keeps a panel that sends without pause from holding the caller here forever.
    for (int guard = 0; guard < int(kQueueLimit) + 1; ++guard) {
        const int r = ProcessGprsFrame();
        // A malformed frame ends the pass as well; what is queued behind it waits for the next
        // call.
        if (r == 0)
            break;
        last = r;
        ended = ended || r == gprs::cmdEndSession;
    }
    return ended ? int(gprs::cmdEndSession) : last;
}

// Writes both lists into the hardware block as a zero byte, the length of the names, the names
// parted by '|', and then each code list behind its own count.
void StoreDescriptorLists()
{
    const GprsState& g = Gprs();
    TDataInfo* hw = hwBlock();
    if (!hw || !hw->HasBuffer())
        return;
    QByteArray lists;
    lists.append('\0');
    // Three languages and two default sets give 48 + 32 + 1 = 81, the last one being the
    // separator.
    gprs::PutLe16(lists, int(g.LangNames.size() + g.DefsNames.size() + 1));
    lists += g.LangNames + '|' + g.DefsNames;
    lists.append(char(g.LangCodes.size()));
    lists += g.LangCodes;
    lists.append(char(g.DefsCodes.size()));
    lists += g.DefsCodes;
    const qsizetype room = hw->ByteCount() - gprs::kHwListsAt;
    if (room <= 0)
        return;
    // Lists too long for the block are cut at its end and do not overrun it.
    const qsizetype n = std::min(room, lists.size());
    std::copy(lists.constBegin(), lists.constBegin() + n, hw->Bytes() + gprs::kHwListsAt);
    hw->SetModified(true);
}

void PackPanelClock(int year, int month, int day, int hour, int minute, int second)
{
    // Seconds are halved to fit five bits, so odd ones are rounded down. Year 24, month 3, day 5
    // at 10:20:30 packs to 0x3065528F.
    const quint32 value = (quint32(year) << 25) + (quint32(month) << 21) + (quint32(day) << 16) +
                          (quint32(hour) << 11) + (quint32(minute) << 5) + quint32(second / 2);
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    // Stored low byte first in bytes 9 to 12, here 8F 52 65 30; the write has no effect while
    // record 0 is empty.
    Gprs().Status.Put(0, 9, bytes);
}

}  // namespace pravel
