// The block list with its digests, the segments of a block write, and the state of the block
// protocol.

#include "link/GprsProt.h"

#include "app/CommLog.h"
#include "link/LinkState.h"
#include "params/DataInfo.h"
#include "params/ParamModule.h"

#include <QCryptographicHash>

#include <algorithm>

namespace pravel {

namespace {

// The record sizes the session start gives the status records (the largest value kept of
// their types); 0: the type is not kept.
constexpr std::array<int, gprs::kStatusTypes> kRecordSizes = {22, 0, 0, 16, 16, 10, 9, 11, 7, 11, 11, 16, 21, 21, 3};

}  // namespace

QByteArray GprsStatusRecords::Get(int type) const
{
    // The record is returned by value, so the caller's copy stays unchanged when a later frame
    // updates the record.
    std::lock_guard<std::mutex> lock(lock_);
    return type >= 0 && type < gprs::kStatusTypes ? records_[size_t(type)] : QByteArray();
}

quint8 GprsStatusRecords::Byte(int type, int index) const
{
    std::lock_guard<std::mutex> lock(lock_);
    if (type < 0 || type >= gprs::kStatusTypes)
        return 0;
    const QByteArray& r = records_[size_t(type)];
    return index >= 0 && index < r.size() ? quint8(r[index]) : 0;
}

void GprsStatusRecords::Set(int type, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (type >= 0 && type < gprs::kStatusTypes)
        records_[size_t(type)] = bytes;
}

// Overwrites part of a record without ever growing it: five bytes at offset 2 of a three-byte
// record store one. An empty record takes nothing, so Reset has to size the records before any
// status frame can be kept.
void GprsStatusRecords::Put(int type, int offset, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (type < 0 || type >= gprs::kStatusTypes || offset < 0)
        return;
    QByteArray& r = records_[size_t(type)];
    // Negative when the offset lies past the end of the record, hence the test before the copy.
    const qsizetype n = std::min<qsizetype>(bytes.size(), r.size() - offset);
    if (n > 0)
        std::copy(bytes.constBegin(), bytes.constBegin() + n, r.begin() + offset);
}

void GprsStatusRecords::Reset()
{
    std::lock_guard<std::mutex> lock(lock_);
    // Record 0 starts as spaces, which also sets bit 0x20 of its first byte; hardwareInfo later
    // sets and clears that bit.
    for (int type = 0; type < gprs::kStatusTypes; ++type)
        records_[size_t(type)] = QByteArray(kRecordSizes[size_t(type)], type == 0 ? ' ' : '\0');
    records_[14][1] = char(127);  // no remote-command result yet
}

void GprsState::ResetSession()
{
    Status.Reset();
    PendingRegMask = QByteArray(10, '\0');
    RemoteSeq = 0;
    HwInfoRaw.clear();
    LangNames.clear();
    DefsNames.clear();
    LangCodes.clear();
    DefsCodes.clear();
    ListsReceived = 0;
    Blocks.clear();
    BlockListRefusal.clear();
    NeedsWrite = false;
    HoleFlag = false;
    RangeWrite = false;
}

GprsState& Gprs()
{
    static GprsState state;
    return state;
}

void ResetBlockProtocol()
{
    GprsState& g = Gprs();
    // This sizes the records for a session; the loop below empties them again, so Put stores
    // nothing until the next ResetSession.
    g.ResetSession();
    g.Status.Set(0, QByteArray());
    for (int type = 0; type < gprs::kStatusTypes; ++type)
        g.Status.Set(type, QByteArray());
    g.Segments.clear();
    g.SegmentsBlock = -1;
    g.SegmentsMade = 0;
    g.SkipRanges = StringList();
    g.ImageWrite = false;
    g.LogComplete = false;
    g.ReplyTimeoutMs = 10000;
    g.FaClrLogBlock = 0;
    g.RegDTypeBlock = 0;
    g.LastWriteAnswer = 0;
    g.RemoteSubCode = 0;
    g.UserCodeRecord.clear();
    g.RemoteReadReply.clear();
    g.ReadTarget = nullptr;
    g.LogTarget = nullptr;
    g.LogCapacity = 0;
    g.LogRecords = 0;
    g.FramesRefused = 0;
    g.FramesDropped = 0;
    ClearGprsFrames();
}

TDataInfo* GprsImageBlock()
{
    return qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.ParData"), nullptr));
}

bool BlockHashDiffers(const QByteArray& bytes, const QByteArray& digest)
{
    // The digest is the 16 raw bytes of an MD5, so a value of any other length always counts as
    // different.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5) != digest;
}

bool MarkChangedBlocks(const QByteArray& image, bool ownImage)
{
    GprsState& g = Gprs();
    // The two special blocks are passed over only while the program's own image is being written;
    // a RegDTypeBlock of 0 turns the exemption off.
    const bool passSpecial = ownImage && g.ImageWrite && g.RegDTypeBlock != 0;
    bool marked = false;
    for (size_t k = 0; k < g.Blocks.size(); ++k) {
        TParamBlock& b = g.Blocks[k];
        b.needsUpdate = false;
        // A block reaching past the image would be hashed over too few bytes, so it stays
        // unmarked.
        if (b.End() > image.size() || !b.Used())
            continue;
        if (passSpecial && (int(k) == g.RegDTypeBlock || int(k) == g.FaClrLogBlock))
            continue;
        if (BlockHashDiffers(image.mid(b.start, b.length), b.digest)) {
            b.needsUpdate = true;
            marked = true;
            CommLogRaw("    Block #%d needs to be updated due to hash mismatch\n", int(k));
        }
    }
    return marked;
}

void UpdateBlocksToWrite()
{
    GprsState& g = Gprs();
    const TDataInfo* image = GprsImageBlock();
    // A missing image or one without a buffer counts as nothing to write, which also ends
    // ImageWrite below.
    g.NeedsWrite = image && image->HasBuffer() && MarkChangedBlocks(image->Buffer(), true);
    if (!g.NeedsWrite)
        g.ImageWrite = false;
}

int FindBlockOfAddress(int address)
{
    const GprsState& g = Gprs();
    // Searching from the end makes the later block win where two overlap.
    for (int k = int(g.Blocks.size()) - 1; k >= 0; --k) {
        const TParamBlock& b = g.Blocks[size_t(k)];
        if (b.Used() && b.start <= address && address < b.End())
            return k;
    }
    return -1;
}

// Cuts block k into segments of at most 224 bytes that leave out the skipped ranges, and returns
// their number. Block 1000-1499 with the range 1300-1309 gives offset 0 length 224, offset 224
// length 76, and offset 310 length 190.
int BuildSegmentList(int k)
{
    GprsState& g = Gprs();
    g.HoleFlag = false;
    g.SegmentsBlock = -1;
    g.SegmentsMade = 0;
    if (k < 0 || k >= int(g.Blocks.size()))
        return 0;
    const TParamBlock& block = g.Blocks[size_t(k)];
    const int S = block.start;
    const int E = block.End();
    // The skipped ranges that reach into the block, cut to it, in address order.
    std::vector<std::pair<int, int>> holes;
    const StringList& lines = g.SkipRanges;
    for (int i = 0; i < lines.Count(); ++i) {
        const QString& line = lines[i];
        const int dash = line.indexOf(QLatin1Char('-'));
        if (dash < 0)
            continue;
        bool okA = false;
        bool okB = false;
        const int a = line.left(dash).trimmed().toInt(&okA);
        const int b = line.mid(dash + 1, 10).trimmed().toInt(&okB);
        // Both ends of a range belong to it; a line that does not parse, runs backwards or misses
        // the block is ignored.
        if (!okA || !okB || b < S || a >= E || b < a)
            continue;
        holes.emplace_back(std::max(a, S), std::min(b, E - 1));
    }
    // The walk below only moves forward, so the ranges must come in order of their start.
    std::sort(holes.begin(), holes.end());

    std::vector<TParamSegm> pieces;
    const auto add = [&](int from, int length) {
        TParamSegm s;
        s.owner = block.Id;
        s.offset = from - S;
        s.length = length;
        pieces.push_back(s);
    };
    int p = S;
    for (const auto& [a, b] : holes) {
        g.HoleFlag = true;
        // An earlier, longer range already covers this one; going on would only repeat work.
        if (b < p)
            continue;
        // Strictly greater, so a gap of exactly 224 bytes is left to the test below and comes out
        // as one segment.
        while (a - p > gprs::kSegmentLength) {
            add(p, gprs::kSegmentLength);
            p += gprs::kSegmentLength;
        }
        if (p < a)
            add(p, a - p);
        // With overlapping ranges the end may lie behind p or ahead of it; p must never move back,
        // or skipped bytes would be included.
        p = std::max(p, b + 1);
    }
    for (; p < E; p += gprs::kSegmentLength)
        add(p, std::min(gprs::kSegmentLength, E - p));

    // The list only grows here, so entries of an earlier block can remain behind the new ones.
    // SegmentsMade, not the size of the list, tells how many belong to this block.
    if (g.Segments.size() < pieces.size())
        g.Segments.resize(pieces.size());
    std::copy(pieces.begin(), pieces.end(), g.Segments.begin());
    g.SegmentsBlock = k;
    g.SegmentsMade = int(pieces.size());
    return int(pieces.size());
}

void FreeBlockLists()
{
    GprsState& g = Gprs();
    g.Blocks.clear();
    g.Segments.clear();
}

}  // namespace pravel
