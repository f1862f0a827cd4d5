/*
 * Writes a parameter block to a panel, with one writer for each of three request styles. Each
 * loops from state.position, sends the bytes that follow it and repeats a piece whose check fails.
 * The link's shared error count steers the loops: while it is above zero, nothing is skipped as
 * unchanged, so a confirmed piece has to clear it. The position lives in the caller's state, so a
 * later call can go on where an earlier one stopped. state.complete tells whether the position
 * reached the block's length; a return for want of an address or buffer leaves it untouched.
 */
#include "link/Transfer.h"

#include "foundation/Notify.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "link/TransferSupport.h"
#include "params/DataInfo.h"
#include "platform/IntParse.h"

#include <algorithm>

namespace pravel {

using namespace transfer;

namespace {

// High byte first: 0x1234 is appended as 12 34. Bits above the lower 16 are dropped, so an address
// has to stay below 65536.
void put16Msb(QByteArray& data, int value)
{
    data.append(char((value >> 8) & 0xFF));
    data.append(char(value & 0xFF));
}

// Low byte first: 0x1234 is appended as 34 12. The DC writer uses this order for variants other
// than 3.
void put16Lsb(QByteArray& data, int value)
{
    data.append(char(value & 0xFF));
    data.append(char((value >> 8) & 0xFF));
}

// count bytes of the block from offset equal the snapshot's (a snapshot too short never does).
bool sameAsSnapshot(const TDataInfo& block, const QByteArray& snapshot, int offset, int count)
{
    // mid() clips a range that runs past the end, so two short pieces could compare equal. A range
    // outside either buffer therefore counts as different, and its bytes get written.
    if (count <= 0 || offset < 0 || offset + count > snapshot.size() || offset + count > block.ByteCount())
        return false;
    return block.Buffer().mid(offset, count) == snapshot.mid(offset, count);
}

// Type 1 firmware whose number (three digits after the first character) is below 113.
bool olderQuimbo()
{
    const LinkState& l = Link();
    if (l.LinkPanelType.load() != 1)
        return false;
    const QString version = QString::fromLatin1(l.FirmwareVersionText.Get());
    // Characters 1 to 3 hold the number: "V112" gives 112, which is below 113. Text without a
    // readable number gives 1000 and so counts as newer firmware.
    return StrToIntDef(QStringView(version).mid(1, 3), 1000) < 113;
}

}  // namespace

// Sets an address with "DA", sends a burst of "DD" frames that carry data only, then either asks
// for the panel's write pointer or reads a chunk back. Read-back serves changes-only transfers and
// the passes in which verify counts down. A failed check leaves the position alone, so the next
// pass works on the same address. True means that the panel ended the session; finished, cancelled
// and broken-off transfers return false, and state.complete tells which of them finished.
bool DownloadDataInfoDA(TDataInfo& block, TransferState& state, int message, const TransferOptions& options)
{
    LinkState& l = Link();
    const LinkTiming timing = CurrentLinkTiming();
    DelayMs(timing.DaStartWaitMs);
    WaitReply(false);

    const int start = BlockAddress(block);
    const bool record = block.Record();
    const int recordLength = std::max(block.RecordLength(), 1);
    const int length = block.Length();
    const int chunk = std::max(l.DaChunk.load(), 1);
    const bool onlyChanges = options.onlyChanges;
    const int family = l.PollFamily.load();
    const int type = l.LinkPanelType.load();
    if (start < 0 || !block.HasBuffer())
        return false;
    const QByteArray& bytes = block.Buffer();
    int burst = 8;
    int verify = 0;
    bool resent = false;  // a chunk has needed a resend since the writer started

    while (state.position < length && NotifyNotCancelled()) {
        // The position counts records in a record block and bytes otherwise: record 3 of 8 bytes
        // each starts at offset 24.
        const int offset = record ? state.position * recordLength : state.position;
        const int address = start + offset;
        const int rest = record ? recordLength : length - state.position;
        // A changes-only transfer steps over a chunk equal to the snapshot without any traffic. A
        // pending error switches the comparison off until the current chunk is confirmed.
        if (!record && l.ErrorCount.load() == 0 && onlyChanges) {
            const int n = std::min(chunk, rest);
            if (sameAsSnapshot(block, options.snapshot, offset, n)) {
                state.position += n;
                continue;
            }
        }
        DelayMs(timing.DaChunkPauseMs);
        if (!l.LinkConnected.load() || !l.PanelIdentified.load())
            break;

        // With an error count above zero and no resend needed so far, nothing is sent and the pass
        // goes straight to the check. That is how the chunks of a verified burst are read back in
        // turn without being written again. Once resent is set it stays set, and each pass sends
        // before it checks.
        if (!(l.ErrorCount.load() > 0 && !resent)) {
            SendRequest("DA", [&] {
                QByteArray d;
                put16Msb(d, address);
                return d;
            }());
            // These panels are asked for their write pointer before any data goes out. The data
            // frames name no address, so with a wrong pointer the burst would land elsewhere; the
            // address is sent again instead.
            if (family == 2 || olderQuimbo()) {
                bool ended = false;
                bool wrong = false;
                int value = 0;
                const bool arrived = ExchangeBlockRequest(l.WriteAckAddress.load(), ended, wrong, value);
                if (ended)
                    return true;
                // The Tarsel family's write pointer reads 4 ahead of the address it was given.
                if (family == 2)
                    value -= 4;
                if (!arrived || wrong || value != address) {
                    resent = true;
                    CountFailure(false);
                    continue;
                }
            }
            ShowProgress(message, Percent(state.position, length));
            const int pieces = record ? length - state.position : (rest + chunk - 1) / chunk;
            // A read-back pass compares a single chunk, so it sends a single frame. Otherwise
            // family 2 starts at 8 frames each time and, except on type 5, sets verify to have
            // them read back; other families keep the burst length that earlier passes arrived at.
            if (verify > 0 || onlyChanges) {
                burst = 1;
            } else if (family == 2) {
                burst = 8;
                if (type != 5)
                    verify = burst;
            }
            // With 36 bytes left and chunks of 16, pieces is 3, so a burst of 8 shrinks to three
            // frames of 16, 16 and 4 bytes.
            burst = std::clamp(std::min(burst, pieces), 1, 8);
            const int saved = l.ErrorCount.load();
            for (int i = 0; i < burst; ++i) {
                // The last frame carries only the bytes left in the block.
                const int from = record ? offset : offset + i * chunk;
                const int end = record ? std::min(offset + recordLength, int(bytes.size())) : length;
                const int n = std::min(record ? recordLength : chunk, end - from);
                if (n <= 0)
                    break;
                const QByteArray piece = bytes.mid(from, std::min(n, chunk));
                SendRequest("DD", piece);
                ShowBlockHex(start + from, reinterpret_cast<const unsigned char*>(piece.constData()), int(piece.size()));
            }
            // The count is put back to its value before the burst, so the frames sent without a
            // check of their own do not alter it.
            l.ErrorCount.store(saved);
            if (record) {
                ++state.position;
                continue;
            }
        }

        bool ended = false;
        bool wrong = false;
        if (onlyChanges || verify > 0) {
            int kind = 0;
            QByteArray reply;
            const bool arrived = ExchangeBlockRequest(address, ended, wrong, kind, &reply);
            if (ended)
                return true;
            const int n = std::min(chunk, rest);
            // The reply has to be at least n + 5 bytes long, and the data compared begin at index
            // 4.
            const int dataCount = int(reply.size()) - 3 - 2;
            if (arrived && !wrong && dataCount >= n && reply.mid(4, n) == bytes.mid(offset, n)) {
                l.ClearErrors();
                // While chunks of the burst remain to be verified, the count is set to 1 on
                // purpose: it keeps the next pass from sending new data or skipping a chunk. The
                // last one leaves it cleared, and normal sending resumes.
                if (verify > 0 && --verify > 0)
                    l.ErrorCount.store(1);
                state.position += n;
            } else {
                resent = true;
                CountFailure(false);
            }
        } else {
            int pointer = 0;
            const bool arrived = ExchangeBlockRequest(l.WriteAckAddress.load(), ended, wrong, pointer);
            if (ended)
                return true;
            // The pointer has to stand right behind the burst, or at the block's end when the last
            // frame was short. From address 64, three frames of 16 would reach 112; in a block of
            // 100 bytes from address 0 a pointer of 100 is accepted, and the position grows by 36.
            const int sent = burst * chunk;
            const int end = start + length;
            if (!arrived || wrong) {
                resent = true;
                CountFailure(false);
            } else if (pointer == address + sent || (pointer == end && pointer < address + sent)) {
                l.ClearErrors();
                state.position += pointer - address;
                burst = std::min(burst + 1, 8);
            } else if (pointer <= address || family == 2 || olderQuimbo()) {
                // Family 2 keeps its burst length and has the chunks read back, which shows which
                // of them arrived. The others halve the burst, 8 to 4 to 2 to 1, while a good
                // burst adds just one frame, so the length drops quickly on a poor link and
                // recovers slowly.
                if (family == 2) {
                    verify = burst;
                } else {
                    if (burst > 1)
                        burst /= 2;
                    resent = true;
                }
                CountFailure(false);
            } else {
                // A pointer short of the burst's end does not tell which frame was lost: the data
                // frames carry no address, so after a lost frame every later one was written a
                // chunk too low. The burst is written again from its address.
                resent = true;
                CountFailure(false);
            }
        }
        if (l.ErrorCount.load() < 2)
            ShowProgress(message, Percent(state.position, length));
    }
    state.complete = state.position >= length;
    return false;
}

// Writes up to 10 bytes per request (a whole record in a record block), each request carrying its
// own address. Depending on HaGsmDlCheck, the block and the panel type, a write counts as accepted
// on its acknowledgement alone or after the bytes were read back. An unaccepted write leaves the
// position alone and goes out again on the next pass.
void DownloadDataInfoHa(TDataInfo& block, TransferState& state, int message, const TransferOptions& options)
{
    LinkState& l = Link();
    // Tied to the scope, so that the flag is cleared on each way out, the early return included.
    struct Flag {
        Flag() { Link().HaGsmDownload.store(true); }
        ~Flag() { Link().HaGsmDownload.store(false); }
    } running;
    const int start = BlockAddress(block);
    const bool record = block.Record();
    const int recordLength = std::max(block.RecordLength(), 1);
    const int length = block.Length();
    const int type = l.LinkPanelType.load();
    if (start < 0 || !block.HasBuffer())
        return;
    const QByteArray& bytes = block.Buffer();

    while (state.position < length && MayGoOn()) {
        const int offset = record ? state.position * recordLength : state.position;
        int n = record ? recordLength : std::min(10, length - state.position);
        if (!record && l.ErrorCount.load() == 0 && options.onlyChanges) {
            // Equal bytes are stepped over one at a time, then the run of differing bytes is sent.
            // If only bytes 3 and 4 of a stretch changed, three passes skip and the fourth writes
            // 2 bytes. After an error the full 10 bytes go out without comparison.
            if (sameAsSnapshot(block, options.snapshot, offset, 1)) {
                ++state.position;
                continue;
            }
            int differing = 1;
            while (differing < n && !sameAsSnapshot(block, options.snapshot, offset + differing, 1))
                ++differing;
            n = differing;
        }
        // A buffer shorter than the block's length ends the loop here, with the transfer left
        // incomplete.
        n = std::min(n, int(bytes.size()) - offset);
        if (n <= 0)
            break;
        const int address = start + offset;
        QByteArray addressBytes;
        put16Msb(addressBytes, address);
        const QByteArray chunk = bytes.mid(offset, n);
        SendRequest(QByteArray(1, char(0xA0)), addressBytes + chunk);
        bool accepted = false;
        if (WaitRequestReply()) {
            const auto acknowledged = [&] {
                const QByteArray r = l.UnitBytes(l.Reply());
                return r.size() >= 3 && quint8(r[0]) == 0x92 && r.mid(1, 2) == addressBytes;
            };
            // A missing or wrong acknowledgement gets a second wait without a second send, so a
            // late answer still counts.
            if (!l.HaGsmDlCheck.load() || record) {
                accepted = acknowledged();
                if (!accepted) {
                    l.RequestReceiveReset();
                    l.ExpectReply();
                    accepted = WaitRequestReply() && acknowledged();
                }
            } else if (type == 14) {
                accepted = acknowledged();
            } else {
                // The read-back request names the first and the last address: 10 bytes at 0x0120
                // are asked for as 01 20 01 29.
                QByteArray readBack = addressBytes;
                put16Msb(readBack, address + n - 1);
                // Read back until the chunk's bytes come. A read-back that goes unanswered, or
                // answers something else, is a failed exchange like any other: the supervision
                // ends a session whose panel no longer answers.
                while (MayGoOn()) {
                    SendRequest(QByteArray(1, char(0x80)), readBack);
                    if (!WaitRequestReply()) {
                        l.CountError();
                        continue;
                    }
                    const QByteArray r = l.UnitBytes(l.Reply());
                    const quint8 header = r.isEmpty() ? 0 : quint8(r[0]);
                    // The low half of the header has to cover the two address bytes and the data,
                    // at least 12 for 10 bytes. The data begin at index 3.
                    if ((header >> 4) != 0x7 || r.mid(1, 2) != addressBytes || (header & 0x0F) < n + 2 ||
                        r.size() < 3 + n) {
                        l.CountError();
                        continue;
                    }
                    // Differing bytes end the read-back with accepted false, so the chunk is
                    // written again rather than read again.
                    accepted = r.mid(3, n) == chunk;
                    break;
                }
            }
        }
        if (accepted) {
            ShowBlockHex(address, reinterpret_cast<const unsigned char*>(chunk.constData()), n);
            state.position += record ? 1 : n;
            ShowProgress(message, Percent(state.position, length));
            l.ClearErrors();
        } else {
            l.CountError();
        }
    }
    state.complete = state.position >= length;
}

// Sends address and data together and moves on by what the answer confirms. Address ranges in skip
// are passed over and left out of the progress figure; they are measured in bytes, so a record
// block, whose position counts records, ignores them.
void DownloadDataInfoDC(TDataInfo& block, TransferState& state, bool cancelable, int message,
                        const TransferOptions& options, const AddressRanges& skip)
{
    LinkState& l = Link();
    const int variant = l.LinkVariant.load();
    const bool tcp = l.TcpMode.load();
    int chunk = 16;
    // The long chunk needs variant 2 over TCP and a transfer that does not compare with the
    // snapshot. Variant 3 uses 59 whatever the options are.
    if (variant == 2 && tcp && (!options.onlyChanges || options.forceWrite))
        chunk = 112;
    if (variant == 3)
        chunk = 59;
    const int start = BlockAddress(block);
    const bool record = block.Record();
    const int recordLength = std::max(block.RecordLength(), 1);
    const int length = block.Length();
    const bool image = Named(block, "ParData");
    if (start < 0 || !block.HasBuffer())
        return;
    const AddressRanges ranges = record ? AddressRanges() : skip;
    // Only a transfer from the start resets the range bookkeeping. One that resumes keeps it,
    // since it belongs to the position reached.
    if (state.position == 0) {
        state.skipped = 0;
        state.rangeIndex = 0;
    }
    const int skippedTotal = RangesSize(ranges);
    // Progress is measured against the bytes really to be sent: 1000 bytes with 200 in ranges give
    // a base of 800. With nothing left to send, no progress window is shown.
    const int progressBase = length - skippedTotal;
    if (progressBase > 0)
        ShowNotify(Caption(), Message(message), cancelable);
    const QByteArray& bytes = block.Buffer();
    const QByteArray command = (!options.onlyChanges || variant == 3) ? QByteArray("DD") : QByteArray("DC");

    while (state.position < length && MayGoOn()) {
        state.SkipRanges(ranges);
        if (state.position >= length)
            break;
        int n = record ? recordLength : std::min(chunk, length - state.position);
        // A chunk stops where the next range begins: at position 90 with a range from 100, a chunk
        // of 16 is cut to 10.
        if (state.rangeIndex < ranges.size())
            n = std::min(n, ranges[state.rangeIndex].first - state.position);
        const int offset = record ? state.position * recordLength : state.position;
        n = std::min(n, int(bytes.size()) - offset);
        if (n <= 0)
            break;
        // Only the "ParData" block is compared here; other blocks are sent in full even in a
        // changes-only transfer. A pending error or forceWrite also turns the comparison off.
        if (image && options.onlyChanges && !options.forceWrite && l.ErrorCount.load() == 0 &&
            sameAsSnapshot(block, options.snapshot, offset, n)) {
            state.position += record ? 1 : n;
            continue;
        }
        const int address = start + offset;
        QByteArray addressBytes;
        if (variant == 3)
            put16Msb(addressBytes, address);
        else
            put16Lsb(addressBytes, address);
        SendRequest(command, addressBytes + bytes.mid(offset, n));
        const bool arrived = WaitRequestReply();
        int next = -1;
        if (arrived) {
            const QByteArray r = l.UnitBytes(l.Reply());
            const auto at = [&r](int i) { return i < r.size() ? quint8(r[i]) : quint8(0); };
            // The answer to "DC" repeats the address, which confirms the whole chunk. The answer
            // to "DD" gives the next address instead, in the byte order of the request, and may
            // confirm only part of it.
            if (command == "DC") {
                if (r.mid(2, 2) == "DC" && r.mid(4, 2) == addressBytes)
                    next = address + n;
            } else if (r.mid(2, 2) == "DD" && r.size() >= 7) {
                next = variant == 3 ? (at(4) << 8) | at(5) : at(4) | (at(5) << 8);
            }
        }
        // An address at or before the start, or beyond the chunk, is refused. For 16 bytes at 512,
        // an answer of 520 confirms 8, and the next pass goes on from 520.
        const int limit = record ? 1 : n;
        if (next > address && next - address <= limit) {
            const int written = next - address;
            ShowBlockHex(address, reinterpret_cast<const unsigned char*>(bytes.constData()) + offset, written);
            state.position += record ? 1 : written;
            ShowProgress(message, Percent(state.position - state.skipped, std::max(progressBase, 1)));
            l.ClearErrors();
        } else {
            if (arrived)
                l.LastLinkError.store(LinkErrWrongAnswer);
            CountFailure(arrived);
        }
    }
    state.complete = state.position >= length;
}

}  // namespace pravel
