#pragma once

// The communication debug log "comm_debug.txt" beside the program: time-stamped lines and hex
// dumps of what goes over the panel link. Off unless CommDebugLog is set ([Debug] CommDebugLog=1
// in PravelCS.ini); RawReceiveDump adds dumps of the raw received bytes.
//
// Lines end in CR LF and every call reaches the file at once, as one line that the lines of
// other threads never split. The file is readable by its owner only, and capped: when it
// passes CommLogCap bytes it is renamed to "comm_debug.old.txt" (replacing an older one) and a
// new file is started. The bytes of a frame that carry a code (the panel's access code, a user
// code) are shown as "**" and "." where the caller names them, so a dump keeps its widths.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>

namespace pravel {

extern std::atomic<bool> CommDebugLog;
extern std::atomic<bool> RawReceiveDump;
extern std::atomic<qint64> CommLogCap;

inline constexpr const char* kCommLogName = "comm_debug.txt";
inline constexpr const char* kCommLogOldName = "comm_debug.old.txt";

// Opens the log in folder for appending and writes the opening lines: an empty line, then
// "Pravel version <version> started" (or "Pravel started" when version is empty). Does
// nothing while CommDebugLog is off; false when the file cannot be opened.
bool CommLogOpen(const QString& folder, const QString& version);
// Writes "Pravel ended" and closes the log; later writes are skipped.
void CommLogEnd();
bool CommLogIsOpen();

// printf-style: CommLog puts the time stamp in front, CommLogRaw writes the text as it is. The
// caller supplies the line end.
void CommLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void CommLogRaw(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A run of bytes of a dumped frame that carries a code; the part outside the frame is ignored.
struct CommLogSpan {
    int offset = 0;
    int length = 0;
};
using CommLogSpans = QList<CommLogSpan>;

void CommLogSending(const QByteArray& frame, const CommLogSpans& hidden = {});
// A frame that goes out one byte at a time: the sent-frame header and the hex bytes, without
// the character column.
void CommLogSendingBytewise(const QByteArray& frame, const CommLogSpans& hidden = {});
void CommLogReceived(const QByteArray& text);
// Bytes 0 to lastIndex of buffer.
void CommLogReceivedBuf(const unsigned char* buffer, int lastIndex);
void CommLogRawReceived(const QByteArray& bytes);

// The time-stamp prefix of a line for a local time ("14:03:07.045 16.12.2026 ").
QByteArray CommLogStamp(const QDateTime& time);

}  // namespace pravel
