/*
 * Reads blocks of panel memory and event logs over the link into a buffer, and turns some raw
 * replies into stored records. The three upload functions share one pattern: ask for what is still
 * missing, check the reply, copy it, advance the state, and ask again until the block is complete
 * or ReaderMayGoOn refuses. Progress lives in the caller's TransferState, so a later call with the
 * same state goes on where the last one stopped. ParseRanges, RangesSize and SkipRanges serve the
 * framed reader, which can leave parts of an image out.
 */
#include "link/Transfer.h"

#include "foundation/Notify.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "link/TransferSupport.h"
#include "params/DataInfo.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>

namespace pravel {

using namespace transfer;

namespace {

// High byte first: 0x1234 is appended as 0x12, 0x34. Bits above the lowest sixteen are dropped.
void put16Msb(QByteArray& data, int value)
{
    data.append(char((value >> 8) & 0xFF));
    data.append(char(value & 0xFF));
}

// Takes the frames of one request in order for as long as the object lives.
class CaptureScope {
public:
    CaptureScope() { Link().StartUnitCapture(); }
    ~CaptureScope() { Link().StopUnitCapture(); }
};

// Clears CurrentReadBlock however the reader ends.
class ReadBlockScope {
public:
    // The destructor stores null, not the pointer that was there before, so two of these scopes
    // must not be nested.
    explicit ReadBlockScope(TDataInfo& block) { Link().CurrentReadBlock.store(&block); }
    ~ReadBlockScope() { Link().CurrentReadBlock.store(nullptr); }
};

// The data of a framed reply (variants 0, 2, 3): where they start and how many there are, from
// the frame as received. A header that disagrees with the frame's length, or a reply without
// data, gives count 0.
struct ReplyData {
    int offset = 0;
    int count = 0;
};

// The length in the header must be the frame size less 3. In variant 0 a 19-byte frame has payload
// 16, so 14 data bytes start at offset 4 and the last byte of the frame is left out. An
// rkParamWindow reply leaves out two bytes at its end, hence the 5 in place of 4.
ReplyData replyData(const QByteArray& reply, int variant, int kind, bool tcp)
{
    ReplyData d;
    if (reply.size() < 4)
        return d;
    const auto header = quint8(reply[0]);
    const int payload = int(reply.size()) - 3;
    int fromHeader = 0;
    if (variant == 3)
        fromHeader = header;
    else
        fromHeader = header & (tcp ? 0x7F : 0x3F);
    if (fromHeader != payload)
        return d;
    switch (variant) {
    case 0:
        d.offset = 4;
        d.count = payload - 2;
        break;
    case 2:
        d.offset = 6;
        d.count = payload - (kind == rkParamWindow ? 5 : 4);
        break;
    case 3:
        d.offset = 6;
        d.count = payload - 4;
        break;
    default:
        break;
    }
    // Frames too short for their own fixed part would give a negative count here.
    d.count = std::max(d.count, 0);
    return d;
}

// Clips the copy to the end of the buffer and never enlarges it. A position outside the buffer or
// a count of zero or less copies nothing.
void copyInto(QByteArray& buffer, qsizetype at, const char* from, qsizetype count)
{
    if (at < 0 || at >= buffer.size() || count <= 0)
        return;
    std::memcpy(buffer.data() + at, from, size_t(std::min(count, buffer.size() - at)));
}

}  // namespace

// Takes lines of the form "first-last" in decimal. A line without a dash, with a leading dash,
// with text that is no number or with last below first is left out without a report. The result is
// sorted because SkipRanges walks it once, from front to back.
AddressRanges ParseRanges(const StringList& lines)
{
    AddressRanges ranges;
    for (const QString& line : lines) {
        const qsizetype dash = line.indexOf(QLatin1Char('-'));
        if (dash <= 0)
            continue;
        bool okFirst = false;
        bool okLast = false;
        const int first = line.left(dash).trimmed().toInt(&okFirst, 10);
        const int last = line.mid(dash + 1).trimmed().toInt(&okLast, 10);
        if (okFirst && okLast && first >= 0 && last >= first)
            ranges.emplace_back(first, last);
    }
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

// Both ends belong to a range, so 10-19 counts 10 and 7-7 counts 1.
int RangesSize(const AddressRanges& ranges)
{
    int total = 0;
    for (const auto& [first, last] : ranges)
        total += last - first + 1;
    return total;
}

int RangeListSize(const StringList& lines)
{
    return RangesSize(ParseRanges(lines));
}

// Moves position past the ranges that begin at or before it, and adds to skipped just the
// positions really jumped. With 0-9 and 5-14 from position 0 it goes to 10 and then to 15, and
// skipped is 15. Needs sorted ranges, since rangeIndex only moves forward. Position can end beyond
// the block, so the caller compares it with the count again.
void TransferState::SkipRanges(const AddressRanges& ranges)
{
    while (rangeIndex < ranges.size() && ranges[rangeIndex].first <= position) {
        const int last = ranges[rangeIndex].second;
        if (last + 1 > position) {
            skipped += last + 1 - position;
            position = last + 1;
        }
        ++rangeIndex;
    }
}

// Reads a block through ExchangeBlockRequest. Position counts records for a record block and bytes
// otherwise. A failed or refused reply leaves position alone, so the next pass asks for the same
// place. The return value is the ended flag of the exchange, not success; completion is in
// state.complete.
bool UploadDataInfoBlocks(TDataInfo& block, QByteArray& buffer, TransferState& state, int message,
                          const AddressRanges& skip)
{
    LinkState& l = Link();
    ReadBlockScope current(block);
    const int variant = l.LinkVariant.load();
    const bool tcp = l.TcpMode.load();
    const bool record = block.Record();
    const int recordLength = std::max(block.RecordLength(), 1);
    const bool log = Named(block, "Log") && record;
    const int count = log ? block.Length() - 1 : block.Length();
    int kind = rkMemory;
    if (variant == 2) {
        if (log)
            kind = rkLogRecords;
        else if (Named(block, "WDevInfo") || Named(block, "WLDevExtraInfo") || Named(block, "ZoExpInfo"))
            kind = rkParamWindow;
    }
    const quint8 endMark = variant == 2 ? 0xFF : 0x00;
    const int start = BlockAddress(block);
    if (start < 0 || count <= 0)
        return false;
    // Skipped ranges are parts of the image; a record block has none.
    const AddressRanges ranges = record ? AddressRanges() : skip;
    // Position 0 means a fresh start, so the range walk begins again too. At another position both
    // values are kept and the read resumes.
    if (state.position == 0) {
        state.skipped = 0;
        state.rangeIndex = 0;
    }
    const int skippedTotal = RangesSize(ranges);
    // At least 1, so that the percentage has a usable divisor even when the ranges cover the whole
    // block.
    const int progressBase = std::max(count - skippedTotal, 1);

    bool ended = false;
    while (state.position < count && ReaderMayGoOn()) {
        state.SkipRanges(ranges);
        if (state.position >= count)
            break;
        ShowProgress(message, Percent(state.position - state.skipped, progressBase));
        // A copy for this request, so kind keeps its value for the next one.
        int kindAndResult = kind;
        bool wrong = false;
        QByteArray reply;
        // The event-log read of variant 2 names a record by its one-byte index, counted from the
        // log's first record: 0 to 255 hold a full log. The memory reads name an address.
        const int asked = kind == rkLogRecords ? state.position : start + state.position;
        const bool arrived = ExchangeBlockRequest(asked, ended, wrong, kindAndResult, &reply);
        if (ended)
            break;
        if (!arrived || wrong) {
            CountFailure(wrong);
            continue;
        }
        const ReplyData data = replyData(reply, variant, kind, tcp);
        if (data.count <= 0) {
            l.LastLinkError.store(LinkErrWrongAnswer);
            CountFailure(true);
            continue;
        }
        const char* bytes = reply.constData() + data.offset;
        if (record) {
            // Only whole records are taken: with a record length of 8, a reply of 20 bytes is
            // refused and asked for again.
            if (data.count % recordLength != 0) {
                CountFailure(false);
                continue;
            }
            l.ClearErrors();
            int records = data.count / recordLength;
            bool logEnd = false;
            if (log) {
                for (int i = 0; i < records; ++i) {
                    // The first byte of a record tells whether the log ends there. Records before
                    // the mark are kept; a mark in the first record gives 0 records, and the log
                    // is still complete.
                    if (quint8(bytes[i * recordLength]) == endMark) {
                        records = i;
                        logEnd = true;
                        break;
                    }
                }
            }
            records = std::min(records, count - state.position);
            copyInto(buffer, qsizetype(state.position) * recordLength, bytes, qsizetype(records) * recordLength);
            state.position += records;
            ShowBlockHex(start + state.position, reinterpret_cast<const unsigned char*>(bytes), data.count);
            if (logEnd) {
                state.complete = true;
                break;
            }
        } else {
            l.ClearErrors();
            int take = std::min(data.count, count - state.position);
            // A reply is taken only up to the next range left out.
            if (state.rangeIndex < ranges.size())
                take = std::min(take, ranges[state.rangeIndex].first - state.position);
            copyInto(buffer, state.position, bytes, take);
            ShowBlockHex(start + state.position, reinterpret_cast<const unsigned char*>(bytes), take);
            state.position += std::max(take, 0);
        }
    }
    // A skipped range at the end of the block can carry position past count without a further
    // reply, and that completes the block as well.
    if (state.position >= count)
        state.complete = true;
    if (state.complete)
        ShowProgress(message, 100);
    return ended;
}

// One request here is answered by a series of frames, each of which must continue exactly at
// position. Frames copied before a series breaks stay valid, so the next request starts after
// them, except for a log of a type other than 14, which starts over.
void UploadDataInfoHa(TDataInfo& block, QByteArray& buffer, TransferState& state, int message)
{
    LinkState& l = Link();
    const LinkTiming timing = CurrentLinkTiming();
    const int type = l.LinkPanelType.load();
    const bool log = Named(block, "Log") && block.Record();
    const bool windowed = type == 14 && Named(block, "ParData");
    const int recordLength = std::max(block.RecordLength(), 1);
    const int start = BlockAddress(block);
    const int count = log ? (type == 14 ? block.Length() : 100) : block.Length();
    if (start < 0 || count <= 0)
        return;

    while (state.position < count && ReaderMayGoOn()) {
        QByteArray data;
        int lastWanted = count - 1;  // last byte or record this request asks for
        quint8 command = 0x80;
        if (log) {
            command = 0xC0;
            if (type == 14) {
                // Both ends are included, so a request from 0 asks for records 0 to 20. Near the
                // end lastWanted can equal the block length, one above the last index; the test
                // against count then closes the window.
                lastWanted = std::min(state.position + 20, block.Length());
                put16Msb(data, state.position);
                put16Msb(data, lastWanted);
            } else {
                state.position = 0;  // the panel sends its whole log again
            }
        } else {
            // Without windows one request covers the rest of the block. With them it covers 11
            // bytes per window unit: 55 at window 5, 110 at window 10.
            const int window = windowed ? 11 * state.window : count - state.position;
            lastWanted = std::min(state.position + window, count) - 1;
            put16Msb(data, start + state.position);
            put16Msb(data, start + lastWanted);
        }
        ShowProgress(message, Percent(state.position, count));
        // Opened before the request is sent, so that an early first frame is captured too.
        CaptureScope capture;
        SendRequest(QByteArray(1, char(command)), data);

        int frames = 0;
        bool windowDone = false;
        QByteArray r;
        while (!windowDone) {
            if (!WaitCapturedUnit(r, ReplyTimeoutMs(true, false)))
                break;
            l.ExpectReply();
            const quint8 header = r.isEmpty() ? 0 : quint8(r[0]);
            if ((header >> 4) != (log ? 0xB : 0x7)) {
                windowDone = frames > 0;  // another frame ends the series
                break;
            }
            l.ClearErrors();
            // The low four bits of the header count the two address bytes and the data: 0x7D gives
            // 13 - 2 = 11 data bytes, and the frame must hold at least 14 bytes.
            const int n = (header & 0x0F) - 2;
            const int address = r.size() >= 3 ? (quint8(r[1]) << 8) | quint8(r[2]) : -1;
            const int expected = log ? state.position : start + state.position;
            if (n < 1 || r.size() < 3 + n || address != expected || (log && n != 5 && n != 10))
                break;
            ++frames;
            const char* bytes = r.constData() + 3;
            if (log) {
                int records = n / recordLength;
                // A record whose first byte is 0 marks the end of the log. It can be the first or
                // the second record of a frame; in the second case the first record is still
                // stored.
                if (quint8(bytes[0]) == 0) {
                    state.complete = true;
                    break;
                }
                bool end = false;
                if (records > 1 && quint8(bytes[recordLength]) == 0) {
                    records = 1;
                    end = true;
                }
                records = std::min(records, count - state.position);
                copyInto(buffer, qsizetype(state.position) * recordLength, bytes, qsizetype(records) * recordLength);
                state.position += records;
                if (end) {
                    state.complete = true;
                    break;
                }
                windowDone = state.position >= count || (type == 14 && state.position > lastWanted);
            } else {
                const int take = std::min(n, count - state.position);
                copyInto(buffer, state.position, bytes, take);
                state.position += take;
                windowDone = state.position > lastWanted;
            }
            ShowBlockHex(address, reinterpret_cast<const unsigned char*>(bytes), n);
            ShowProgress(message, Percent(state.position, count));
        }
        if (state.complete)
            break;
        if (windowDone) {
            // The second good window in a row raises the size to 10. A single failure brings it
            // back to 5 and starts the count again.
            if (windowed && ++state.goodWindows > 1)
                state.window = 10;
            if (type == 3)
                DelayMs(timing.HaSeriesPauseType3Ms);
            continue;
        }
        // No frame, a broken series, or silence before the window was complete: ask again.
        l.CountError();
        if (windowed) {
            state.window = 5;
            state.goodWindows = 0;
        }
    }
    if (state.position >= count)
        state.complete = true;
}

// Keeps one flag per byte instead of a single position, so frames lost in the middle of a series
// cost just their own bytes. Each pass asks for the first run of missing bytes: with 0-3 and 7-9
// received out of 10, it asks for 4 to 6.
void UploadDataInfoHaMap(TDataInfo& block, QByteArray& buffer, TransferState& state)
{
    LinkState& l = Link();
    const LinkTiming timing = CurrentLinkTiming();
    const int length = block.Length();
    const int start = BlockAddress(block);
    if (start < 0 || length <= 0)
        return;
    // Flags of the right size are kept from an earlier call, which lets an interrupted read
    // resume. Another size starts an empty map.
    if (state.received.size() != size_t(length))
        state.received.assign(size_t(length), false);
    constexpr int kMessage = 123;

    while (ReaderMayGoOn()) {
        const auto missing = std::find(state.received.begin(), state.received.end(), false);
        if (missing == state.received.end()) {
            state.complete = true;
            state.received.clear();
            state.position = length;
            return;
        }
        const int first = int(missing - state.received.begin());
        int last = first;
        while (last + 1 < length && !state.received[size_t(last + 1)])
            ++last;
        QByteArray data;
        put16Msb(data, start + first);
        put16Msb(data, start + last);
        CaptureScope capture;
        SendRequest(QByteArray(1, char(0x80)), data);
        const quint32 sent = TickCount();
        QByteArray r;
        if (!WaitCapturedUnit(r, ReplyTimeoutMs(true, false))) {
            l.CountError();
            continue;
        }
        int budget = timing.HaMapFirstBudgetMs;
        int bytesReceived = 0;
        bool failed = false;
        bool more = true;
        while (more) {
            l.ExpectReply();
            const auto header = qint8(r.isEmpty() ? 0 : r[0]);
            const int n = (header & 0x0F) - 2;
            const int address = r.size() >= 3 ? (quint8(r[1]) << 8) | quint8(r[2]) : -1;
            // The header is signed here, so values from 0x80 up are negative and fail as well;
            // 0x70 to 0x7F pass. An address above the expected one is accepted, because the gap
            // stays marked as missing.
            if (header < 0x70 || n < 1 || r.size() < 3 + n || address < start + first) {
                failed = true;
                break;
            }
            l.ClearErrors();
            for (int i = 0; i < n; ++i) {
                const int offset = address - start + i;
                if (offset >= 0 && offset < length) {
                    buffer[offset] = r[3 + i];
                    state.received[size_t(offset)] = true;
                }
            }
            bytesReceived += n;
            const auto got = std::count(state.received.begin(), state.received.end(), true);
            ShowProgress(kMessage, Percent(got, length));
            ShowBlockHex(address, reinterpret_cast<const unsigned char*>(r.constData()) + 3, n);
            const bool runMissing = std::find(state.received.begin() + first, state.received.begin() + last + 1,
                                              false) != state.received.begin() + last + 1;
            // The series ends with the frame that reaches the last address asked for, even if
            // earlier ones were lost. The outer loop finds those gaps and asks for them.
            if (address + n - 1 >= start + last || !runMissing)
                break;
            // At least 1, since the rate divides by it.
            const quint32 elapsed = std::max<quint32>(TickCount() - sent, 1);
            const double rate = double(bytesReceived) / elapsed;
            if (rate > 0) {
                const int stillExpected = start + last - (address + n - 1);
                // Waits half as long again as the rate so far suggests. After 110 bytes in 550
                // ticks the rate is 0.2, so 220 bytes still expected give 1.5 * 220 / 0.2 = 1650.
                // The cap also keeps the conversion to int in range.
                budget = int(std::min(1.5 * stillExpected / rate, 600000.0));
            }
            more = WaitCapturedUnit(r, std::max(budget, 1));
            if (!more)
                failed = true;
        }
        if (failed)
            l.CountError();
    }
    // Reached when the read stops early: position is then the number of bytes received, not an
    // address to go on from. The flags hold the real state.
    state.position = int(std::count(state.received.begin(), state.received.end(), true));
}

// Turns a ring of 3-byte entries into 8-byte records, last entry of the ring first. Returns the
// number of records without the date entries, or -1 when no entry is empty, because then nothing
// shows where the ring begins.
int ConvertXlLog(const QByteArray& circular, QByteArray& records)
{
    records.clear();
    const int entries = int(circular.size() / 3);
    const auto byte = [&](int entry, int i) { return quint8(circular[entry * 3 + i]); };
    const auto empty = [&](int entry) { return byte(entry, 0) == 0xFF; };
    int firstEmpty = -1;
    for (int e = 0; e < entries; ++e) {
        if (empty(e)) {
            firstEmpty = e;
            break;
        }
    }
    if (firstEmpty < 0)
        return -1;
    // Goes backwards from the first empty entry to the next empty one; the used run starts right
    // after it. With 8 entries and 3 and 4 empty, this finds 4, and the run is 5, 6, 7, 0, 1, 2. A
    // single empty entry finds itself after a full turn.
    int previous = firstEmpty;
    for (int step = 1; step <= entries; ++step) {
        const int e = (firstEmpty - step + entries) % entries;
        if (empty(e)) {
            previous = e;
            break;
        }
    }
    int day = 0;
    int month = 0;
    int year = 1;
    QList<QByteArray> out;
    for (int step = 1; step <= entries; ++step) {
        const int e = (previous + step) % entries;
        if (empty(e))
            break;
        const quint32 v = (quint32(byte(e, 0)) << 16) | (quint32(byte(e, 1)) << 8) | byte(e, 2);
        // An entry with any of its top five bits set is an event; the others set the date for the
        // events after them. For 0x292BC9, minutes is 754, stored as 12 and 34, rec[5] is 0x85 and
        // rec[6] is 9.
        if (v > 0x7FFFF) {
            const quint32 minutes = (v >> 2) & 0x7FF;
            // The record's date: year in bits 0-9 and month in bits 10-13 of the little-endian
            // word of bytes 0-1, the day in byte 2.
            QByteArray rec(8, '\0');
            rec[0] = char(year & 0xFF);
            rec[1] = char(((year >> 8) & 0x03) | (month * 4));
            rec[2] = char(day);
            rec[3] = char(minutes / 60);
            rec[4] = char(minutes % 60);
            rec[5] = char((byte(e, 0) >> 3) | ((v & 1) << 7));
            rec[6] = char((v >> 13) & 0x3F);
            out.append(rec);
        } else {
            // The bytes 0x05, 0xC5, 0x11 give day 17, month 5 and year 23.
            day = byte(e, 2);
            month = byte(e, 1) & 0x0F;
            year = int((v >> 14) & 0x1F);
        }
    }
    // Reversed only now, because the dates had to be carried forward in ring order first.
    for (auto it = out.crbegin(); it != out.crend(); ++it)
        records += *it;
    return int(out.size());
}

// Spreads bit masks over the target, one bit in each byte. Record bytes 0-3 go to bit 0 of target
// bytes 0-31; byte 4 goes to bytes 72-75 and, with its bit 4, to 71. That makes 75 the highest
// index written, hence the minimum of 76. Other bits of those bytes are kept.
void StoreAcLossBits(const QByteArray& record, TDataInfo& target)
{
    if (target.ByteCount() < 76 || record.size() < 5)
        return;
    uchar* bytes = target.Bytes();
    const auto apply = [&](int bit, int from, int flags) {
        const quint32 mask = quint8(record[from]) | (quint32(quint8(record[from + 1])) << 8) |
                             (quint32(quint8(record[from + 2])) << 16) | (quint32(quint8(record[from + 3])) << 24);
        const auto set = [&](int at, bool on) {
            // Clears as well as sets: a first record byte of 0x05 sets the bit in target bytes 0
            // and 2 and clears it in 1 and 3 to 7.
            bytes[at] = uchar(on ? (bytes[at] | (1 << bit)) : (bytes[at] & ~(1 << bit)));
        };
        for (int i = 0; i < 32; ++i)
            set(i, (mask >> i) & 1);
        const quint8 more = quint8(record[flags]);
        for (int i = 0; i < 4; ++i)
            set(72 + i, (more >> i) & 1);
        set(71, (more >> 4) & 1);
    };
    apply(0, 0, 4);
    // A record shorter than 14 bytes leaves bit 1 of the target as it was.
    if (record.size() >= 14)
        apply(1, 6, 10);
    target.SetModified(true);
}

}  // namespace pravel
