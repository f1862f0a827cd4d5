// Block reads and writes of the block protocol, the event-log read and their progress, and the
// reader and writer the Upload and Download engines run on this variant.

#include "link/GprsProt.h"

#include "app/CommLog.h"
#include "link/GprsInternal.h"
#include "link/LinkServices.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ReplyWait.h"
#include "link/TransferSupport.h"
#include "params/DataInfo.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <functional>

namespace pravel {

namespace gprs {

// This is the stop test shared by waitFrames, the passes of readBlock and the loops of
// WriteChangedBlocks: once transfer::MayGoOn() turns false they end early, and what has not
// arrived counts as failed.
bool LinkUsable()
{
    return transfer::MayGoOn();
}

}  // namespace gprs

namespace {

// After this many unconfirmed sends of one block, WriteChangedBlocks gives up the whole write and
// does not go on to the next block.
constexpr int kBlockTries = 3;
// The division drops the remainder, so a window never spans more than 720 bytes. ReadEventLogGprs
// divides by the same 720 for its percentage; change both together.
constexpr int kLogWindow = 720 / gprs::kSegmentLength;  // segments of one event-log request

// Waits, taking the panel's frames, until done() holds, the link is no longer usable or the
// time-out has passed; returns done().
bool waitFrames(const std::function<bool()>& done, int timeoutMs)
{
    WaitLinkCondition(
        [&] {
            // Frames are taken before done() is asked, because it is the taking of frames that
            // changes the state done() looks at.
            PollGprsFrames();
            return done() || !gprs::LinkUsable();
        },
        timeoutMs, true);
    // The wait can also end through the time-out or a lost link, so the condition itself is asked
    // once more instead of trusting the way the wait ended.
    return done();
}

// A block that reaches past the image never matches. Without the size test, mid() would return
// fewer bytes and the digest would be taken over a shortened block.
bool digestMatches(const QByteArray& image, const TParamBlock& b)
{
    return b.End() <= image.size() && !BlockHashDiffers(image.mid(b.start, b.length), b.digest);
}

// Gate for every read and write entry point here. An empty list fails silently, while a refused
// list also logs its reason. Callers may index g.Blocks[0] only after this has returned true.
bool blockListUsable()
{
    const GprsState& g = Gprs();
    if (g.Blocks.empty())
        return false;
    if (!g.BlockListRefusal.isEmpty()) {
        CommLog("Nothing is moved: the panel's block list cannot be used (%s)\n", qUtf8Printable(g.BlockListRefusal));
        return false;
    }
    return true;
}

// The added one covers a last, partly filled segment. With a log of 1000 bytes and segments of
// 300, for example, 1000 / 300 + 1 gives 4. A log that divides evenly is counted with one segment
// more.
int logSegments()
{
    return gprs::kLogRecordBytes * Link().GprsLogRecords.load() / gprs::kSegmentLength + 1;
}

// The image the segments of a write are cut from: the open file's, or the bytes of a range at
// their addresses.
QByteArray g_writeSource;

// Reads the segments of block k that overlap [from, to) (the whole block when from >= to).
bool readBlock(int k, int from, int to, QByteArray* target)
{
    GprsState& g = Gprs();
    LinkState& l = Link();
    const bool tcp = l.TcpMode.load();
    // A k from kLogOwner upwards is not a block index: kLogOwner + w stands for window w of the
    // event log.
    const bool log = k >= gprs::kLogOwner;
    int passes = 3;
    int command = gprs::cmdLogRead;
    int owner = gprs::kLogOwner;
    int first = 0;
    int end = 0;
    if (log) {
        const int total = logSegments();
        // Window w covers the segments from w * kLogWindow up to, but not including, (w + 1) *
        // kLogWindow, cut at the end of the log.
        first = (k - gprs::kLogOwner) * kLogWindow;
        end = std::min(first + kLogWindow, total);
        if (g.Segments.size() < size_t(total))
            g.Segments.resize(size_t(total));
    } else {
        if (k < 0 || k >= int(g.Blocks.size()) || !g.Blocks[size_t(k)].Used())
            return false;
        const TParamBlock& b = g.Blocks[size_t(k)];
        owner = b.Id;
        command = gprs::cmdBlockRead + b.Id;
        end = b.SegmentCount();
        // The segment table grows but is not shrunk here, so it may still hold entries of a longer
        // block. The marking loop below clears the pending flag of those beyond end.
        if (g.Segments.size() < size_t(end))
            g.Segments.resize(size_t(end));
        // A range read over TCP gets its own time-out and up to 30 passes instead of 3. The usual
        // TCP time-out is put back after the passes.
        if (from < to && tcp) {
            g.ReplyTimeoutMs = CurrentLinkTiming().GprsRangePassTcpMs;
            passes = 30;
        }
    }
    for (size_t j = 0; j < g.Segments.size(); ++j) {
        TParamSegm& s = g.Segments[j];
        s.owner = owner;
        const int i = int(j);
        if (log) {
            // Segments before this window keep their flags, so one still missing from an earlier
            // window is asked for first and keeps the result false.
            if (i >= first)
                s.pending = i < end;
        } else if (from < to) {
            const int spanFrom = g.Blocks[size_t(k)].start + gprs::kSegmentLength * i;
            // Both spans are half-open. With segments of 100 bytes and a block starting at 1000,
            // the range [1150, 1250) marks segment 1 (1100 to 1199) and segment 2 (1200 to 1299),
            // but neither 0 nor 3.
            s.pending = i < end && spanFrom < to && from < spanFrom + gprs::kSegmentLength;
        } else {
            s.pending = i < end;
        }
    }
    // The old target is put back on the way out, so no pointer to the caller's buffer stays in the
    // shared state. Log windows leave it alone, since ReadEventLogGprs supplies LogTarget instead.
    QByteArray* const savedTarget = g.ReadTarget;
    if (!log)
        g.ReadTarget = target;

    const auto firstPending = [&g]() -> int {
        for (size_t j = 0; j < g.Segments.size(); ++j) {
            if (g.Segments[j].pending)
                return int(j);
        }
        return -1;
    };
    // Every pass asks for the first run still missing and waits for it; a run that did not
    // come whole is asked for again from its first missing segment.
    for (int pass = 0; pass < passes && gprs::LinkUsable(); ++pass) {
        const int start = firstPending();
        if (start < 0)
            break;
        // The run ends at the first segment that is not pending. With 2, 3, 4 and 7 missing, this
        // pass asks for three segments from 2; segment 7 has to wait for a later pass.
        int stop = start;
        while (stop < int(g.Segments.size()) && g.Segments[size_t(stop)].pending)
            ++stop;
        const int count = stop - start;
        SendGprsFrame(command, gprs::Body16(count, start, gprs::kSegmentLength), 0, 4);
        if (!log)
            CommLogRaw("    RC_DE_BL_UP_BASE: Request for block#%d, %d segment(s), starting from %d, segment length %d\n", owner,
                       count, start, gprs::kSegmentLength);
        const size_t lastOfRun = size_t(stop - 1);
        // Only the last segment of the run ends the wait early. A gap before it stays pending and
        // becomes the start of the next pass.
        waitFrames([&] { return !g.Segments[lastOfRun].pending; }, g.ReplyTimeoutMs);
    }
    if (tcp)
        g.ReplyTimeoutMs = CurrentLinkTiming().GprsReplyTimeoutTcpMs;
    g.ReadTarget = savedTarget;
    // Success is judged by the flags, not by the number of passes, so segments that came in during
    // the last pass still count.
    return firstPending() < 0;
}

// Reads every segment of the blocks that hold bytes of [from, from + length).
bool readRange(int from, int length, QByteArray* target)
{
    const GprsState& g = Gprs();
    bool any = false;
    for (int k = 0; k < int(g.Blocks.size()); ++k) {
        const TParamBlock& b = g.Blocks[size_t(k)];
        if (!b.Used() || b.End() <= from || from + length <= b.start)
            continue;
        any = true;
        if (!readBlock(k, from, from + length, target))
            return false;
    }
    // Bytes that no block holds cannot be read.
    int covered = from;
    // Walks from block end to block start. With blocks [0, 100) and [150, 300), the range from 50
    // to 200 stops at 100 and fails, although the overlapping blocks have been read by then.
    while (covered < from + length) {
        const int k = FindBlockOfAddress(covered);
        if (k < 0)
            return false;
        covered = g.Blocks[size_t(k)].End();
    }
    return any;
}

// Gives 0 when there is no image or no buffer, which makes DownloadDataInfoGprs refuse any range
// that holds bytes.
int imageSize()
{
    const TDataInfo* image = GprsImageBlock();
    return image && image->HasBuffer() ? int(image->ByteCount()) : 0;
}

// Bytes from address 0 to the end of the last block: room for any block read.
int blocksEnd()
{
    int end = 0;
    for (const TParamBlock& b : Gprs().Blocks) {
        if (b.Used())
            end = std::max(end, b.End());
    }
    return end;
}

}  // namespace

// A percent of -1 asks for the share of used blocks that are no longer marked for update. With 8
// used blocks and 3 still marked, 5 * 100 / 8 shows 62. Other values are passed on unchanged.
void ShowGprsProgress(int message, int percent)
{
    if (percent == -1) {
        const GprsState& g = Gprs();
        int used = 0;
        int done = 0;
        for (const TParamBlock& b : g.Blocks) {
            if (!b.Used())
                continue;
            ++used;
            if (!b.needsUpdate)
                ++done;
        }
        // No block to move is no progress, not a division.
        percent = used > 0 ? done * 100 / used : 0;
    }
    transfer::ShowProgress(message, percent);
}

// Sends one run of segments cut from g_writeSource, which the caller must have filled beforehand
// with bytes at their panel addresses. In a range write the offsets count up in whole segments
// from base; otherwise offset and length come from the list in g.Segments and base is ignored.
void SendBlockSegments(int k, int first, int count, int base)
{
    GprsState& g = Gprs();
    if (k < 0 || k >= int(g.Blocks.size()))
        return;
    const TParamBlock& block = g.Blocks[size_t(k)];
    const QByteArray& source = g_writeSource;
    const int last = first + count - 1;
    for (int i = first; i <= last; ++i) {
        int length = gprs::kSegmentLength;
        int offset = base + gprs::kSegmentLength * i;
        if (!g.RangeWrite) {
            if (i >= int(g.Segments.size()))
                break;
            offset = g.Segments[size_t(i)].offset;
            length = g.Segments[size_t(i)].length;
        }
        const int address = block.start + offset;
        if (address >= source.size() || offset >= block.length)
            break;
        // A segment that would pass the end of the block or of the source is cut and closes the
        // run. With 40 bytes left and a length of 100, 40 bytes go out as the last frame.
        const int room = std::min(block.End(), int(source.size())) - address;
        bool endOfRun = i == last;
        if (room < length) {
            length = room;
            endOfRun = true;
        }
        // The frame carries the offset within the block, not the address in the image; the address
        // serves to find the bytes and for the log.
        QByteArray body = gprs::Body16(count, i, offset);
        const QByteArray data = source.mid(address, length);
        body += data;
        SendGprsFrame(gprs::cmdBlockWrite + k, body, 0, endOfRun ? 4 : 0);
        CommLogRaw("    RC_DE_DN_BASE: Sending data for block#%d/segment %d of %d/Segment Address=%d/EEPROM Address=%d/Len=%d:\n", k,
                   i + 1, count, offset, address, length);
        HexDumpToLog(reinterpret_cast<const unsigned char*>(data.constData()), 0, int(data.size()), 6);
        if (endOfRun)
            break;
    }
}

// Sends the marked blocks of the image one after another and drops a mark once the block is
// confirmed. NeedsWrite is cleared only when no mark is left, and DownloadDataInfoGprs takes that
// as its success.
void WriteChangedBlocks()
{
    GprsState& g = Gprs();
    // The order of these tests matters: blockListUsable() rules out an empty list before Blocks[0]
    // is touched. A first digest made up of blanks also stops the write.
    if (!g.NeedsWrite || !blockListUsable() || g.Blocks[0].digest == QByteArray(gprs::kDigestBytes, ' '))
        return;
    const TDataInfo* image = GprsImageBlock();
    if (!image || !image->HasBuffer())
        return;
    // The frames and the digest check both use this one source, so what is verified is what was
    // sent.
    g_writeSource = image->Buffer();
    for (int j = 0; j < int(g.Blocks.size()) && g.ImageWrite && gprs::LinkUsable(); ++j) {
        ShowGprsProgress(29, -1);
        if (!g.Blocks[size_t(j)].needsUpdate)
            continue;
        const int c = BuildSegmentList(j);
        // With no segment to send there is nothing to confirm, so the block counts as done.
        if (c == 0) {
            g.Blocks[size_t(j)].needsUpdate = false;
            continue;
        }
        // A block whose skipped bytes are not written is confirmed by the digest coming, since
        // the panel's digest covers its own bytes there.
        const bool verify = !g.HoleFlag;
        for (int tries = 0; tries < kBlockTries && g.Blocks[size_t(j)].needsUpdate && g.ImageWrite && gprs::LinkUsable();
             ++tries) {
            SendBlockSegments(j, 0, c, 0);
            // From here HoleFlag has a second use: it is raised for the wait, and its turning
            // false ends it. That is why its earlier value was kept in verify above.
            g.HoleFlag = true;
            waitFrames([&g] { return !g.HoleFlag || !g.ImageWrite; }, g.ReplyTimeoutMs);
            if (verify) {
                // Here the digest alone decides. The block stays marked and is sent again if the
                // digest differs, even if the wait ended before the time-out.
                if (digestMatches(g_writeSource, g.Blocks[size_t(j)]))
                    g.Blocks[size_t(j)].needsUpdate = false;
            } else if (!g.HoleFlag) {
                g.Blocks[size_t(j)].needsUpdate = false;
            }
        }
        // A lost link or a cleared ImageWrite also ends up here with the block still marked. The
        // blocks after it keep their marks too, so NeedsWrite stays true.
        if (g.Blocks[size_t(j)].needsUpdate) {
            CommLog("Block #%d was not confirmed by the panel after %d tries\n", j, kBlockTries);
            break;
        }
    }
    bool marked = false;
    for (const TParamBlock& b : g.Blocks)
        marked = marked || b.needsUpdate;
    if (!marked)
        g.NeedsWrite = false;
    g_writeSource.clear();
}

// Writes a range that lies inside one block: first its whole segments as one run, then the
// remaining bytes as a frame of their own, waiting for the panel after each. A failed first part
// keeps the rest from being sent.
bool WriteGprsRange(const TDataInfo& range)
{
    GprsState& g = Gprs();
    int address = 0;
    if (!range.TryAddressValue(address) || !blockListUsable())
        return false;
    const int length = int(range.ByteCount());
    const int k = FindBlockOfAddress(address);
    if (k < 0)
        return false;
    const TParamBlock& block = g.Blocks[size_t(k)];
    // A range that reaches past its block would be cut there and reported as written.
    if (address + length > block.End()) {
        CommLog("The range %d-%d does not lie inside one block of the panel; not written\n", address, address + length - 1);
        return false;
    }
    // The source is laid out by panel address up to the end of the block, so the same address
    // arithmetic serves ranges and the image. The zeros around the range are not sent.
    g_writeSource = QByteArray(block.End(), '\0');
    std::copy(range.Buffer().constBegin(), range.Buffer().constBegin() + length, g_writeSource.begin() + address);

    // The old answer is cleared first, so that one left from the previous run cannot end this
    // wait. An answer for this block ends the wait, but success also needs RangeWrite to have been
    // cleared.
    const auto waitAnswer = [&] {
        g.LastWriteAnswer = 0;
        waitFrames([&] { return !g.RangeWrite || g.LastWriteAnswer == gprs::cmdBlockWrite + k; }, g.ReplyTimeoutMs);
        if (g.RangeWrite) {
            g.RangeWrite = false;
            return false;
        }
        return true;
    };
    // With segments of 100 bytes, a range of 250 goes out as a run of two segments and then 50
    // bytes from address + 200.
    const int full = length / gprs::kSegmentLength;
    int at = address;
    bool ok = true;
    if (full > 0) {
        // Must be set before the call, because SendBlockSegments chooses between base and the
        // segment list by this flag.
        g.RangeWrite = true;
        SendBlockSegments(k, 0, full, address - block.start);
        ok = waitAnswer();
        at += gprs::kSegmentLength * full;
    }
    if (ok && at < address + length) {
        const int rest = address + length - at;
        QByteArray body = gprs::Body16(1, 0, at - block.start);
        body += g_writeSource.mid(at, rest);
        g.RangeWrite = true;
        SendGprsFrame(gprs::cmdBlockWrite + k, body, 0, 4);
        ok = waitAnswer();
    }
    // A digest covers a whole block, so it can confirm only a range that is exactly the block. For
    // a smaller range the panel's answer is the sole check.
    if (ok && address == block.start && length == block.length)
        ok = digestMatches(g_writeSource, g.Blocks[size_t(k)]);
    g.RangeWrite = false;
    g_writeSource.clear();
    return ok;
}

// Log windows come first and ignore range and target. Without a range the whole of block k is
// read; with one, its address decides which blocks are read and k is not used.
bool ReadBlockSegments(int k, const TDataInfo* range, QByteArray* target)
{
    if (!blockListUsable())
        return false;
    if (k >= gprs::kLogOwner)
        return readBlock(k, 0, 0, nullptr);
    if (!range)
        return readBlock(k, 0, 0, target);
    int address = 0;
    if (!range->TryAddressValue(address) || FindBlockOfAddress(address) < 0)
        return false;
    // A range of length zero still asks for one byte, which keeps from below to in readBlock;
    // otherwise the whole block would be requested.
    return readRange(address, std::max(range->Length(), 1), target);
}

// Asks for one log window after another until LogComplete is raised while frames are taken, a
// window fails, or the windows run out. The result is LogComplete itself, so having fetched every
// window is not enough.
bool ReadEventLogGprs(QByteArray& records, int capacity)
{
    GprsState& g = Gprs();
    g.LogComplete = false;
    g.LogRecords = 0;
    if (!blockListUsable())
        return false;
    g.LogTarget = &records;
    g.LogCapacity = capacity;
    // Serves the percentage only; the loop is bounded by logSegments(). A log of 4000 bytes gives
    // 4000 / 720 + 1 = 6, so window 3 shows 50.
    const int windows = gprs::kLogRecordBytes * Link().GprsLogRecords.load() / 720 + 1;
    for (int w = 0; !g.LogComplete && kLogWindow * w < logSegments(); ++w) {
        ShowGprsProgress(124, w * 100 / windows);
        if (!readBlock(gprs::kLogOwner + w, 0, 0, nullptr))
            break;
    }
    // The records buffer belongs to the caller, so the shared pointer to it must not outlast this
    // call.
    g.LogTarget = nullptr;
    return g.LogComplete;
}

bool UploadDataInfoGprs(TDataInfo& block, QByteArray& buffer, int& position)
{
    GprsState& g = Gprs();
    const QString name = block.objectName();
    if (name == QLatin1String("ParData")) {
        // On the first call the buffer starts as a copy of the stored image, so blocks that are
        // not marked need no reading. Position 1 keeps a repeated call from overwriting the blocks
        // it has already fetched.
        if (position == 0) {
            if (const TDataInfo* image = GprsImageBlock(); image && image->HasBuffer())
                std::copy(image->Buffer().constBegin(), image->Buffer().constBegin() + std::min(image->ByteCount(), buffer.size()),
                          buffer.begin());
            position = 1;
        }
        if (!blockListUsable())
            return false;
        MarkChangedBlocks(buffer, false);
        for (int k = 0; k < int(g.Blocks.size()); ++k) {
            if (!g.Blocks[size_t(k)].needsUpdate)
                continue;
            ShowGprsProgress(123, -1);
            if (!readBlock(k, 0, 0, &buffer))
                return false;
            // The mark goes only after the whole block has come, so the progress counts finished
            // blocks.
            g.Blocks[size_t(k)].needsUpdate = false;
        }
        ShowGprsProgress(123, -1);
        return true;
    }
    if (name == QLatin1String("Log") && block.Record()) {
        const bool complete = ReadEventLogGprs(buffer, block.Length());
        if (complete)
            position = g.LogRecords;
        return complete;
    }
    int address = 0;
    if (!block.TryAddressValue(address))
        return false;
    // Reads place bytes by panel address and in whole segments, so they need room beyond the
    // range. The wanted bytes are copied out afterwards, which leaves buffer untouched when the
    // read fails.
    QByteArray scratch(std::max(blocksEnd(), address + int(buffer.size())), '\0');
    if (!readRange(address, int(buffer.size()), &scratch))
        return false;
    std::copy(scratch.constBegin() + address, scratch.constBegin() + address + buffer.size(), buffer.begin());
    position = int(buffer.size());
    return true;
}

// Anything but ParData goes out as one range, which must lie inside the image. ParData is written
// block by block, either the registered devices alone or every block marked as changed.
bool DownloadDataInfoGprs(TDataInfo& block, int& position)
{
    GprsState& g = Gprs();
    if (block.objectName() != QLatin1String("ParData")) {
        int address = 0;
        if (!block.TryAddressValue(address) || address + block.ByteCount() > imageSize())
            return false;
        const bool ok = WriteGprsRange(block);
        if (ok)
            position = int(block.ByteCount());
        return ok;
    }
    g.ImageWrite = true;
    bool ok = false;
    const LinkWindowServices* window = LinkWindowService();
    if (window && window->PeripheralsOnlyChecked()) {
        // The registered devices alone.
        for (TParamBlock& b : g.Blocks)
            b.needsUpdate = false;
        const int k = g.RegDTypeBlock;
        if (k >= 0 && k < int(g.Blocks.size())) {
            g.Blocks[size_t(k)].needsUpdate = true;
            g.NeedsWrite = true;
            // Raised beforehand so that a WriteChangedBlocks that returns early leaves it set and
            // the result stays false. Success needs the flag cleared and the digest matching.
            g.HoleFlag = true;
            WriteChangedBlocks();
            ok = !g.HoleFlag && digestMatches(block.Buffer(), g.Blocks[size_t(k)]);
        }
        g.HoleFlag = false;
    } else {
        UpdateBlocksToWrite();
        WriteChangedBlocks();
        ok = !g.NeedsWrite;
        if (!ok) {
            for (const TParamBlock& b : g.Blocks) {
                // With several blocks left over, the last of them in list order gives the position
                // reported.
                if (b.needsUpdate)
                    position = b.start;
            }
        }
    }
    g.ImageWrite = false;
    if (ok)
        position = int(block.ByteCount());
    return ok;
}

}  // namespace pravel
