#pragma once

// The event log of a simulated panel: the record layouts of the panel types, a generator of
// deterministic logs, the circular form of types 8 and 9, and the --log option.
//
// A log is held as the program receives it, record 1 first, and that is the newest event: the
// link's converter of the circular log gives the newest first, and the other logs are kept in
// the same order. So a generated log's times go forward from its last record to its first.
//
// Tarsel family, 5 bytes (types 2, 5, 14 / types 3, 12):
//   byte 0: event code in bits 0-5; types 3 and 12 the report state in bits 6-7.
//   byte 1: types 2, 5, 14: user number in bits 0-3 (0 = programmer or system), zone - 1 in
//           bits 0-4, keypad key events partition - 1 in bits 0-1, partition - 1 in bits 4-5,
//           report state in bits 6-7; types 3, 12: zone - 1 or user number in bits 0-4, keypad
//           key events partition - 1 in bits 0-1, partition - 1 in bits 5-6, type 3 codes 22 and
//           23 the low three bits of the unit number in bits 5-7; unit events (16 to 21) the unit
//           number from bit 0.
//   byte 2: minute in bits 0-5, hour bits 3-4 in bits 6-7.
//   byte 3: day in bits 0-4, hour bits 0-2 in bits 5-7.
//   byte 4: month 1-12 in bits 0-3; type 3 codes 22 and 23 unit number bits 3-4 in bits 4-5.
//   Byte 0 = 0 ends the log; no real record has it.
// Types 8 and 9, 8 bytes: bytes 0-1 a little-endian word, year - 2000 in bits 0-9 and the month
// from 0 in bits 10-13; byte 2 day; byte 3 hour; byte 4 minute; byte 5 event code in bits 0-5 and
// "reported" in bit 7; byte 6 zone, user (1-5), keypad (42-44) or 0 for the panel; byte 7 0.
//
// The circular log of types 8 and 9 lies at 0x3000: 61 slots of 3 bytes, 60 entries and the
// empty one (0xFF 0xFF 0xFF) after the newest. An entry is the 24-bit value of its bytes, most
// significant first:
//   date:  year - 2000 in bits 14-18, month from 0 in bits 8-11, day in bits 0-7 (value at most
//          0x7FFFF); it stands before the first event of each date;
//   event: event code in bits 19-23, number in bits 13-18, minute of the day in bits 2-12,
//          "reported" in bit 0.
// The panel writes the slots in turn from slot 0 after a clear; once it has written more than 60
// entries it goes round, always erasing the slot after the newest, so the oldest entries are
// those after that empty slot.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace pravel::sim {

// Bytes of one log record of the panel type: 5 for the Tarsel family, 8 for types 8 and 9 and
// the wireless types; 0 for a type whose log the program does not read.
int LogRecordLength(int panelType);
// The most records a panel of the type keeps: 100 for types 2, 3, 5 and 12, 256 for type 14, 59
// for types 8 and 9 (the 60 entries of the circular log hold 59 events of one date); 0 where the
// panel sets no limit here.
int LogCapacity(int panelType);

// A deterministic log of that many records, newest first, with events of every kind of the
// type's record layout and valid times going forward (oldest at `oldest`, then one every
// stepMinutes). Empty for a type without a layout here (the wireless types and 1, 4, 7).
QByteArray GeneratedLog(int panelType, int records);
QByteArray GeneratedLog(int panelType, int records, const QDateTime& oldest, int stepMinutes);

// The leading (newest) records of a log that the panel keeps: up to LogCapacity for the Tarsel
// family, as many as fit the circular log for types 8 and 9.
int LogRecordsKept(int panelType, const QByteArray& records, int recordLength);

inline constexpr int kXlLogAddress = 0x3000;
inline constexpr int kXlLogSlots = 61;
inline constexpr int kXlLogEntries = 60;

// The circular entries of a log of 8-byte records (newest first), oldest entry first.
QList<quint32> XlLogEntries(const QByteArray& records);
// The circular log at 0x3000 (kXlLogSlots x 3 bytes) of a log of 8-byte records, newest first,
// whose records all fit (LogRecordsKept); written is the number of entries the panel wrote since
// its last clear (more than 60 once it went round).
QByteArray XlLogRing(const QByteArray& records, int written);
// Why an 8-byte record cannot be kept in the circular log as it stands; empty when it can.
QString XlRecordProblem(const QByteArray& record);

// The log the --log option gives: "generated" (the largest log the type keeps),
// "generated:N", or the name of a file of raw records of the type's record length. False with a
// message in error when it gives none.
bool LoadLogOption(const QString& value, int panelType, QByteArray& records, int& recordLength, QString* error);

}  // namespace pravel::sim
