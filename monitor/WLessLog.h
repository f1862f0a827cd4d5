#pragma once

// Decoding of the 8-byte event records of the wireless families (panel types 6, 11; 10, 15)
// into the 64-byte rows of ParamLog.LogV and the texts of their "Zone / User / Device" column,
// the firmware record the upload appends to the log, the device signatures of the names block
// and the text export of the log grid. Nothing here touches a window: the log view hands in the
// event-text lists of its form, the names and prefixes of the open programming screen and the
// captions of the main window's device-signature texts.
//
// Record layouts (the log's last record is the firmware record, all others are events):
//   basic and report layouts: byte 0 report bits, byte 1 event code, byte 2 number, byte 3
//     device or auxiliary value, bytes 4-7 a 32-bit little-endian date (seconds / 2 in bits
//     0-4, minute 5-10, hour 11-15, day 16-20, month 21-24, year - 2000 25-31);
//   channel layout, the record as a 64-bit little-endian number: six 2-bit report channels in
//     bits 0-11, reporting disabled in bit 13, event code 14-21, number 22-29, device value
//     30-37, minute 38-43, hour 44-48, day 49-53, month 54-57, year - 2000 58-63.
// The firmware record: short form when bytes 3 to 7 and byte 0 are 0 and byte 2 is 0 or 1, the
// firmware number in bytes 1-2; otherwise the long form, the number in bytes 0-1 (type 6 adds a
// hardware byte at 2 and the PSTN and GSM modules' numbers at 3-4 and 5-6).

#include "monitor/LogRecords.h"
#include "platform/StringList.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pravel {

inline constexpr int kWLessRecordBytes = 8;

enum class WLessLayout { Basic, Report, Channel };

// The view's form-local lists (lookup lines "name=code", Range lines as FindRangeEntry reads).
struct WLessLogLists {
    StringList typeWLess, type135, type186, type204, type206, type209, type250, miscEvents, typeHyb, typePelmar, typeKRV;
    StringList rangeWLess, rangeKRV;  // source groups: Range of TypeWLess and of TypeKRV
    StringList devices;               // source words, line n names Devices n
    StringList hidden;                // Range of Devices: codes the restricted mode hides
};

// Name of line n of a lookup list (the text before its last "="); empty when there is none.
QString WLessWord(const StringList& list, int n);

// --- the firmware record ----------------------------------------------------------------------

struct WLessTrailer {
    // The last record is the firmware record. A log cut short, or one that reached the file
    // some other way, ends in an event instead: it is then shown as one.
    bool present = false;
    bool shortForm = false;
    int firmware = 0;
    QByteArray bytes;  // the record (8 bytes) when present
};

// raw: the log's bytes, whole records of recordLength bytes.
WLessTrailer WLessTrailerOf(const QByteArray& raw, int recordLength);
// "S" and digits 2 to 4 of the firmware number in four hexadecimal digits: 0x0207 gives S207.
QString WLessFirmwareText(int firmware);

// Text after the caption's upload stamp: the panel's firmware and, on type 6, its modules'; on
// types 10, 11 and 15 the version of every device whose signature the names block holds.
// captions: the main window's device-signature texts by index.
QString WLessCaptionFirmware(const WLessTrailer& trailer, int panelType, const QByteArray& names,
                             const QStringList& captions);

// --- the conversion -------------------------------------------------------------------------

struct WLessLogState {
    int panelType = 10;
    WLessLayout layout = WLessLayout::Basic;
    bool feature8 = false;          // the log firmware tells a valid report result (bit 7)
    bool restricted = false;        // the restricted mode of the program
    bool restrictedFilter = false;  // hide only row 1 of the hidden codes
    bool extendedEvents = false;    // Type250, the environmental events and TypeKRV
    bool extendedSources = false;   // the source groups of TypeKRV
    bool deviceException = false;   // codes 38, 39, 82, 83 are device events (type 10)
    bool hybrid = false;            // type 10 with feature 29: TypeHyb, else TypePelmar
    bool sirenNames = false;        // device value 20 names the siren (features 63 and 68)
    // Feature tests of the log firmware text, of the customer version and of the panel version.
    bool logF7 = false, logF8 = false, logF10 = false, logF14 = false, logF17 = false;
};

// customerVersion: the file's version; logFirmware: WLessFirmwareText of the firmware record;
// panelVersion: the version the file's control-panel signature tells (over the stored one).
WLessLogState WLessLogStateOf(int panelType, const QString& customerVersion, const QString& logFirmware,
                              const QString& panelVersion, bool restricted);

// The lookup list of TypeWL for the conversion. A code no line names reads as empty and the
// grid shows Devices 17 ("Unknown") for it.
StringList WLessEventList(const WLessLogLists& lists, const WLessLogState& state);

// Names and prefixes from the programming screen of the customer's family that is open. A list
// without an entry for a number, or no screen at all, leaves prefix and number.
struct WLessSources {
    QStringList zones, users, keyfobs, smartKeys, keypads, repeaters, expanders, sirens;
    QString zone = QStringLiteral("Zone"), user = QStringLiteral("User"), keyfob = QStringLiteral("Keyfob"),
            smartKey = QStringLiteral("Smartkey"), keypad = QStringLiteral("Keypad"),
            repeater = QStringLiteral("WLRep"), expander, siren;
    bool newestScreen = false;  // the screen of types 10 and 15 is open
    bool f63 = false;           // ... for a version with feature 63
    bool type15 = false;        // ... for panel type 15
    bool fahrenheit = false;    // ... and shows its temperatures in Fahrenheit
    // Main window's device-signature texts 30 and 33 (TU Interface, CM).
    QString tuCaption = QStringLiteral("TU Interface"), cmCaption = QStringLiteral("CM");
};

struct WLessRecordDecoder {
    const WLessLogLists* lists = nullptr;
    WLessLogState state;
    WLessSources sources;

    // Fills the 64-byte row (already zero) from one record and gives the text of its zone,
    // user or device column; false when the restricted mode hides the record. A record of
    // fewer than 8 bytes is not read past its end: it shows its bytes in the text column.
    bool Decode(const uchar* record, int recordLength, uchar* row, QString& text) const;

    // The text of a source: code, number and device value as the record gives them.
    QString SourceText(int code, int n, int d) const;

private:
    QString zoneText(int code, int n, int d) const;
    QString deviceText(int kind, int number, bool wiredKeypadRule, int code, int d) const;
    QString moduleText(int n) const;
    QString word(int n) const;
};

// --- the cells of the grid ------------------------------------------------------------------

// The report column: in the channel layout the state's first 3 characters and the six channel
// letters (channels: row bytes 62-63 as a 16-bit number); in the others the first 4 characters
// and " R" with the receiver number when there is one. The state word alone in the restricted
// mode and for states 0 ("Not Reported") and 4 ("Disabled").
QString WLessReportCell(const QString& text, int state, int receiver, int channels, bool channelLayout, bool restricted);

// Splits a zone text at its carriage return: the part after it (at most 20 characters, the
// temperature) goes to the end of the event text.
void WLessSplitZoneText(QString& zone, QString& event);

// --- device signatures ------------------------------------------------------------------------

struct WLessSignatures {
    QStringList header;         // nine column captions
    QList<QStringList> rows;    // one per slot whose record is not blank; one empty row when none
    QString hint;               // "|" + caption 32 + " " + the control panel's hardware code
    bool serialShown = false;   // the label shows a text (types 10 and 15)
    bool serialRead = false;    // the block holds the serial number's bytes
    QString serial;             // caption 9, four spaces, the ten digits or caption 8
};

// names: the file's names block (signature record of slot s at 32 + 15 s, serial number at 22).
WLessSignatures WLessSignaturesOf(const QByteArray& names, int panelType, const QStringList& captions);

// English captions of the main window's device-signature texts, for a run without its list.
const QStringList& WLessDefaultCaptions();

// --- text export --------------------------------------------------------------------------------

// The grid as lines of fields parted by separator, each line ended by "\r\n", in the 8-bit
// text code page. Only a field that holds the separator, a quote or a line break is quoted,
// with its quotes doubled, so every line keeps its columns.
QByteArray WLessLogText(const QList<QStringList>& lines, QChar separator);

}  // namespace pravel
