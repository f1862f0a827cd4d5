#pragma once

// Decoding of raw event-log records into the rows of ParamLog.LogV: the 5-byte records of the
// Tarsel family and of panel type 3 into 62-byte rows, the records of panel types 8 and 9 into
// 64-byte rows. Nothing here touches a window or a parameter map: the log views hand in the
// event-text lists of their forms (so that a translated form reaches the rows), the names the
// programming screen gives zones and users, and the row to fill. The texts land in the row
// exactly as the log map's parameters read them back (8-bit in the parameters' code page).

#include "platform/StringList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pravel {

inline constexpr int kTarselRowBytes = 62;
inline constexpr int kWirelessRowBytes = 64;
// Fields both row forms share: the zone/user text (NUL-terminated when shorter) and the date
// (space-padded, no terminator).
inline constexpr int kLogTextAt = 2;
inline constexpr int kLogTextBytes = 45;
inline constexpr int kLogDateAt = 47;
inline constexpr int kLogDateChars = 15;

// The row of a code in a Range list (FindRangeEntry); a malformed line counts as no row, so that
// a damaged list never takes a whole conversion down.
int LogRangeRow(int code, const StringList& ranges);

// Texts each decoder puts before numbers, each ending in one space.
struct LogPrefixes {
    QString zone, user, unit, keypad, panel;
};

// --- Tarsel family and type 3: 5-byte records, 62-byte rows -----------------------------------

// The view's event-text lists as its form holds them (lookup lists and Range lists).
struct TarselLogLists {
    StringList type24, type25, type30, type31;  // LookUpList of each
    StringList range24, range25, range31;       // Range of Type24, Type25, Type31
    // Name of the form's Unknown line; "?" stands for the code.
    QString unknown = QStringLiteral("Unknown event ?");
};

struct TarselLogFormat {
    int number = 35;      // log format number
    int textClass = 1;    // 0, 1 or 2
    bool dk = false;      // a "DK" version
    bool marker = false;  // the last record is a format marker, not an event
};

// raw: the raw log block's bytes (whole records of recordLength bytes, oldest first).
TarselLogFormat TarselLogFormatOf(int panelType, const QString& version, const QByteArray& raw, int recordLength);

// The lookup list the Type column reads for a text class and panel type, followed by one
// "<unknown text with ? replaced by the code>=<code>" line for every code 0-63 that no line
// names, so that a code no list knows still says so in the event column.
StringList TarselEventList(const TarselLogLists& lists, int textClass, int panelType);

// "Zone / User / Unit" -> zone "Zone ", user "User ", unit "Unit " (keypad and panel stay empty).
LogPrefixes TarselPrefixesOf(const QString& zoneUserName);

struct TarselRecordDecoder {
    int panelType = 2;
    int textClass = 1;
    const TarselLogLists* lists = nullptr;
    QStringList userNames;  // index 0 = user 1, texts as the screen's Users grid gives them
    QStringList zoneNames;  // index 0 = zone 1; empty text where the zone has no descriptor
    LogPrefixes prefixes;

    // Fills the 62-byte row (already zero) from one 5-byte record.
    void Decode(const uchar* record, uchar* row) const;
};

// --- panel types 8 and 9: 8-byte records, 64-byte rows ----------------------------------------

struct XlLogLists {
    StringList events, eventRanges;  // TypeQuimboXL: LookUpList and Range
    StringList devices;              // QuimboXLDevices: LookUpList; word k = name of line k
    QString unknown = QStringLiteral("Unknown event ?");
};

// The lookup list of TypeWL for these panels (the events, then the unknown lines as above).
StringList XlEventList(const XlLogLists& lists);

// " Zone ", " User ", " Keypad ", " CP " from the device words (unit stays empty).
LogPrefixes XlPrefixesOf(const XlLogLists& lists);

struct XlRecordDecoder {
    // The record bytes the layout reads (0 to 6).
    static constexpr int kNeededBytes = 7;

    const XlLogLists* lists = nullptr;
    QStringList userNames;  // users 1 to 4
    LogPrefixes prefixes;

    // Fills the 64-byte row (already zero) from one record of recordLength bytes. A record
    // shorter than kNeededBytes (the 5-byte records older firmware may keep) is not read past
    // its end: the row shows its bytes in hex in the text column, event code 0 and no date.
    void Decode(const uchar* record, int recordLength, uchar* row) const;
};

// The moment a record was stamped with, as far as its fields go.
struct LogStamp {
    int day = 0;
    int month = 0;
    int hour = 0;
    int minute = 0;
    int year = -1;     // years since 2000; -1: the record carries none, so a 29 February may be one
    int seconds = -1;  // -1: the record carries none
    // Whether the fields make a moment: month 1-12, the day within that month of that year (of a
    // leap year when the record carries no year), hour, minute and seconds in range.
    bool Possible() const;
};

// Text of the date column: day and month in the order and with the separator of the short date
// format (ListDateFormat), the year when showYear and the stamp carries one (at least two digits,
// placed where that format puts it), then " HH:MM"; padded with spaces to 15 characters and cut
// there. A stamp that is no moment reads "Invalid date", so a corrupt record says so.
QString LogDateText(const LogStamp& stamp, bool showYear);
// The same for a stamp of those fields; the year is shown where given (yearFrom2000 >= 0).
QString LogDateText(int day, int month, int hour, int minute, int yearFrom2000 = -1);

}  // namespace pravel
