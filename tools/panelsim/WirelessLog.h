#pragma once

// The event log of a simulated wireless panel (types 6, 10, 11, 15): 8-byte records in the
// basic layout of types 6, 10 and 11 (report byte, event code, number, device value, a 32-bit
// little-endian date: seconds / 2 in bits 0-4, minute 5-10, hour 11-15, day 16-20, month 21-24,
// year - 2000 25-31) or the channel layout of type 15 and of type-10 firmware with the GPRS
// line (the record as a 64-bit little-endian number: six 2-bit report channels in bits 0-11,
// reporting disabled 13, code 14-21, number 22-29, device value 30-37, minute 38-43, hour
// 44-48, day 49-53, month 54-57, year - 2000 58-63). The panel keeps only events; the firmware
// record at the end of a log is the program's, written by its upload.

#include <QByteArray>
#include <QDateTime>

namespace pravel::sim {

enum class WirelessLogLayout { Basic, Channel };

// The layout a panel of the type keeps by default: the channel layout for type 15.
WirelessLogLayout DefaultWirelessLayout(int panelType);

// Records the wireless panels keep: 256.
inline constexpr int kWirelessLogCapacity = 256;

// A deterministic log of that many records, newest first, with zone, user, keyfob, keypad,
// module and supervision events, every report state, and times going forward (oldest at
// `oldest`, then one every stepMinutes). No record starts with 0xFF, which ends a log read.
QByteArray GeneratedWirelessLog(WirelessLogLayout layout, int records, const QDateTime& oldest, int stepMinutes);
QByteArray GeneratedWirelessLog(WirelessLogLayout layout, int records);

// One record of each layout.
QByteArray WirelessBasicRecord(int reportByte, int code, int number, int device, const QDateTime& t);
QByteArray WirelessChannelRecord(int channels, bool disabled, int code, int number, int device, const QDateTime& t);

}  // namespace pravel::sim
