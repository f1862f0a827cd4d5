#pragma once

// The communication debug log "comm_debug.txt" beside the program: time-stamped lines and hex
// dumps of what goes over the panel link. Off unless CommDebugLog is set ([Debug] CommDebugLog=1
// in PravelCS.ini); RawReceiveDump adds dumps of the raw received bytes.
//
// Lines end in CR LF and every call reaches the file at once. The file is capped: when it
// passes CommLogCap bytes it is renamed to "comm_debug.old.txt" (replacing an older one) and a
// new file is started. Registered secrets (passcodes, access codes) never reach the file: their
// bytes are written as "*".

#include <QByteArray>
#include <QDateTime>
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

void CommLogSending(const QByteArray& frame);
void CommLogReceived(const QByteArray& text);
// Bytes 0 to lastIndex of buffer.
void CommLogReceivedBuf(const unsigned char* buffer, int lastIndex);
void CommLogRawReceived(const QByteArray& bytes);

// Byte sequences that must never appear in the log.
void CommLogAddSecret(const QByteArray& secret);
void CommLogClearSecrets();

// The time-stamp prefix of a line for a local time ("14:03:07.045 16.12.2026 ").
QByteArray CommLogStamp(const QDateTime& time);

}  // namespace pravel
