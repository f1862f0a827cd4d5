#pragma once

// Moving memory blocks between the program and the connected panel: the Upload and Download
// engines, and the readers and writers of each link variant that they run.
//
// The engines run on the user-interface thread and serve its events all the time, so the
// progress window's Cancel works; they own the link (TransferActive) while they read or
// write. An Upload reads into a new buffer that replaces the block's only when the whole block
// was read; a Download reports success only when the whole block was written.

#include "platform/StringList.h"

#include <QByteArray>

#include <utility>
#include <vector>

namespace pravel {

class TDataInfo;

// What a caller hands the engines besides the block.
struct TransferOptions {
    // Address ranges of the block ("first-last", decimal, both included) that are left out.
    StringList skipRanges;
    // Download: write only the chunks that differ from the snapshot (the image as it was last
    // uploaded, loaded or saved). Without a snapshot every chunk is written.
    bool onlyChanges = false;
    QByteArray snapshot;
    // Download: unchanged chunks are written too.
    bool forceWrite = false;
    // Upload: set to whether the read failed because its exchanges failed as often in a row as
    // the link's error limit allows (the link then stays up, and the block keeps its bytes).
    bool* gaveUp = nullptr;
};

// Reads the block from the panel. True when the whole block was read; the block then holds the
// new bytes and is marked modified. message: the progress text (28, 123, 124 ...).
bool UploadDataInfo(TDataInfo& block, bool cancelable, int message, const TransferOptions& options = {});
// Writes the block to the panel. True when the whole block was written with the link up and
// the progress window not cancelled. message: the progress text, usually 29.
bool DownloadDataInfo(TDataInfo& block, bool cancelable, int message, const TransferOptions& options = {});

// --- the readers and writers (the engines choose them) ----------------------------------------

// Ranges as numbers, sorted, each (first, last).
using AddressRanges = std::vector<std::pair<int, int>>;
AddressRanges ParseRanges(const StringList& lines);
// Bytes the ranges cover: last - first + 1 of each line "first-last"; other lines count 0.
int RangeListSize(const StringList& lines);

// Where a reader or writer stands; the engine keeps it across reconnections.
struct TransferState {
    int position = 0;      // next byte, or record of a record block
    int skipped = 0;       // bytes of skipped ranges passed
    size_t rangeIndex = 0;
    bool complete = false;  // the block (or a log up to its end mark) is done
    // The received-byte map of the variant-1 map reader, kept across calls.
    std::vector<bool> received;
    int window = 10;        // variant-1 window of the type-14 image, in 11-byte frames
    int goodWindows = 0;

    // Moves the position past every range that starts at or before it, counting what it passes.
    void SkipRanges(const AddressRanges& ranges);
};

// Bytes the ranges cover.
int RangesSize(const AddressRanges& ranges);

// Variants 0, 2 and 3. Returns true when the panel ended the session.
bool UploadDataInfoBlocks(TDataInfo& block, QByteArray& buffer, TransferState& state, int message,
                          const AddressRanges& skip);
// Variant 1, the panel answering each request with a series of frames.
void UploadDataInfoHa(TDataInfo& block, QByteArray& buffer, TransferState& state, int message);
// Variant 1, panel type 3, blocks other than the log: asks again for what is still missing.
void UploadDataInfoHaMap(TDataInfo& block, QByteArray& buffer, TransferState& state);

// Variant 0. Returns true when the panel ended the session.
bool DownloadDataInfoDA(TDataInfo& block, TransferState& state, int message, const TransferOptions& options);
// Variant 1.
void DownloadDataInfoHa(TDataInfo& block, TransferState& state, int message, const TransferOptions& options);
// Variants 2 and 3.
void DownloadDataInfoDC(TDataInfo& block, TransferState& state, bool cancelable, int message,
                        const TransferOptions& options, const AddressRanges& skip);

// A circular log of 3-byte entries (types 8 and 9 of newer firmware) as 8-byte event records,
// newest first. Returns the number of records, or -1 when the log has no empty entry.
int ConvertXlLog(const QByteArray& circular, QByteArray& records);
// The AC-loss bits of a device-status record (5 or 14 bytes) into the device-status block.
void StoreAcLossBits(const QByteArray& record, TDataInfo& target);

}  // namespace pravel
