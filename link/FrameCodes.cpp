#include "link/FrameCodes.h"

#include <algorithm>
#include <atomic>

namespace pravel {

namespace {

constexpr int kArmRecordAddress = 0x2001;
constexpr quint8 kUserCodeCommand = 12;
constexpr int kUserCodeBytes = 18;

// The panel address that the next variant-0 "DD" writes to (-1: none announced). Requests are
// sent by one thread at a time.
std::atomic<int> g_writeAddress{-1};

int msb16(const QByteArray& bytes, int at)
{
    return (quint8(bytes[at]) << 8) | quint8(bytes[at + 1]);
}

void add(CommLogSpans& spans, int offset, int length)
{
    if (length > 0)
        spans.append({offset, length});
}

// Bytes 1 to 3 of an arm record whose data run from `from` to `end`.
void addArmRecord(CommLogSpans& spans, int from, int end)
{
    add(spans, from + 1, std::min(3, end - from - 1));
}

CommLogSpans blockFrameSpans(const QByteArray& frame)
{
    // Header, length (2 bytes), command, status, body, CRC (2 bytes). The body of a user-code
    // record: 1, 0, the user number, the code data, and on some panels a partition byte.
    CommLogSpans spans;
    if (frame.size() >= 5 && quint8(frame[3]) == kUserCodeCommand) {
        const int from = 5 + 3;
        add(spans, from, std::min(kUserCodeBytes, int(frame.size()) - 2 - from));
    }
    return spans;
}

CommLogSpans shortRequestSpans(const QByteArray& frame)
{
    // Command in the high four bits of the header, then the data; no check.
    CommLogSpans spans;
    const int end = int(frame.size());
    switch (quint8(frame[0]) & 0xF0) {
    case 0x00:
    case 0x20: add(spans, 1, end - 1); break;
    case 0xA0:
        if (end >= 3 && msb16(frame, 1) == kArmRecordAddress)
            addArmRecord(spans, 3, end);
        break;
    default: break;
    }
    return spans;
}

CommLogSpans longRequestSpans(const QByteArray& frame, int variant)
{
    // Header, 'X', the command, the data, the check.
    CommLogSpans spans;
    if (frame.size() < 5 || frame[1] != 'X')
        return spans;
    const QByteArray command = frame.mid(2, 2);
    const int from = 4;
    const int end = int(frame.size()) - 1;
    if (command == "DP") {
        add(spans, from, end - from);
    } else if (command == "PS") {
        add(spans, from, end - from - 2);  // the code, then "QZ"
    } else if (variant == 0 && command == "DA") {
        g_writeAddress.store(end - from >= 2 ? msb16(frame, from) : -1);
    } else if (variant == 0 && command == "DD") {
        const int address = g_writeAddress.load();
        if (address == kArmRecordAddress)
            addArmRecord(spans, from, end);
        if (address >= 0)
            g_writeAddress.store(address + end - from);
    } else if (variant == 3 && (command == "DD" || command == "DC") && end - from >= 2 &&
               msb16(frame, from) == kArmRecordAddress) {
        addArmRecord(spans, from + 2, end);
    }
    return spans;
}

}  // namespace

CommLogSpans RequestCodeSpans(const RequestFrame& sent, int variant, bool tcp)
{
    // The request inside its TCP envelope (0x00, length, n, identifier, request, check), or
    // after the two leading bytes of a block frame on a serial line. Short requests are never
    // wrapped.
    const QByteArray& frame = sent.bytes;
    int at = 0;
    int end = int(frame.size());
    if (sent.shortRequest) {
        // As they are.
    } else if (tcp) {
        if (frame.size() < 5)
            return {};
        at = 4 + quint8(frame[3]);
        end -= 1;
    } else if (variant == 5) {
        at = 2;
    }
    if (end - at < 1)
        return {};
    const QByteArray request = frame.mid(at, end - at);
    CommLogSpans spans;
    if (sent.shortRequest)
        spans = shortRequestSpans(request);
    else if (variant == 5)
        spans = blockFrameSpans(request);
    else
        spans = longRequestSpans(request, variant);
    for (CommLogSpan& span : spans)
        span.offset += at;
    return spans;
}

CommLogSpans CodeSpansWithin(const QByteArray& outer, const QByteArray& frame, const CommLogSpans& spans)
{
    if (spans.isEmpty())
        return spans;
    const qsizetype at = outer.indexOf(frame);
    if (at < 0)
        return {{0, int(outer.size())}};
    CommLogSpans moved = spans;
    for (CommLogSpan& span : moved)
        span.offset += int(at);
    return moved;
}

}  // namespace pravel
