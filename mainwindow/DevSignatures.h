#pragma once

// What a wireless panel (types 10, 11 and 15) tells of its attached devices and its language
// tables, as the customer file keeps it and the windows show it, without a window: the texts of a
// device's codes and of a signature record's grid row, the copies from the link's hardware
// information into the names block, and the test whether the panel carries the language the
// file selects. The main window applies them to its blocks and header; the wireless log view
// shows records with the same texts.
//
// Hardware information (HWVerInfo of the wireless map): 24 signature records of 15 bytes from
// byte 0, the production serial number at 480, the language tables at 490. The names block keeps
// the records at 512 and the tables at 992, and the seven language bytes of the link at 5. Both
// hold the tables in one of two layouts. Old: the first byte is that of a name, never 0; three
// 16-byte language names, one unused field, three default-set names. New: 0, a 16-bit
// little-endian length L, L bytes of names, NL and NL language codes, ND and ND default-set codes.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace pravel::devsign {

// Where the names block keeps what the panel told.
inline constexpr int kNamesLanguageBytes = 5;  // the seven bytes of the link's language record
inline constexpr int kLanguageRecordSize = 7;
inline constexpr int kNamesSignatures = 512;
inline constexpr int kSignatureBytes = 360;   // 24 records of 15 bytes
inline constexpr int kNamesTables = 992;      // the block holds signatures when it reaches here
// Where the hardware information keeps the tables.
inline constexpr int kHwTables = 490;

// A device's language code (bytes 5 to 7 of its record): a numbered code "005|0102", letters,
// or the bytes in hexadecimal; 255 is no byte.
QString FormatDeviceCode(uchar b0, uchar b1, uchar b2);
// A device's default-set code (bytes 8 to 10): the bytes in hexadecimal, or a numbered code
// counted from 154.
QString FormatDeviceCodeHex(uchar b0, uchar b1, uchar b2);

// The hardware code of a record (bytes 13 and 14) as the control panel's hint shows it.
QString HardwareCodeText(const QByteArray& record);
// The columns of a device's row after its name: abbreviation, version, language, default set,
// software/hardware byte, feature byte, hardware code, and the control panel's hardware
// revision (eight texts). A record of fifteen 0 bytes is a known slot without a device:
// notAvailable, then nothing. controlPanel: the record of slot 0; newest: panel types 10 and 15,
// whose control panel splits its hardware code over the last two columns.
QStringList SignatureCells(const QByteArray& record, bool controlPanel, bool newest, const QString& notAvailable);
// The version of a device as the customer header shows it: the abbreviation and major.minor,
// the whole version for the control panel.
QString HeaderVersionText(const QByteArray& record, bool controlPanel);

// A language table of the new layout at offset at of bytes. None when the byte at offset is not
// 0 or any part of the table (counts come from the panel) lies outside bytes.
struct LanguageTable {
    QByteArray text;  // the L bytes of names
    QByteArray languageCodes;
    QByteArray defaultSetCodes;
    // Its bytes from the layout marker on.
    qsizetype Size() const { return 5 + text.size() + languageCodes.size() + defaultSetCodes.size(); }
};
std::optional<LanguageTable> ReadLanguageTable(const QByteArray& bytes, qsizetype at);

// The copies after an upload; each returns true when it changed names. hwRead: the link read the
// hardware information hw in this connection. Neither reads or writes outside either block.
// The signature records (hardware bytes 0 to 359 to names byte 512), into a block that holds
// them (992 bytes or more).
bool SyncDevInfoToNames(QByteArray& names, const QByteArray& hw, bool hwRead);
// The language tables (hardware byte 490 on to names byte 992 on): the old layout only when read
// in this connection, the new one whenever it lies whole inside hw; and, when hwRead, the link's
// language record panelLanguages to names bytes 5 to 11 (0 kept as 254 in the four slot codes).
bool SyncLangTablesToNames(QByteArray& names, const QByteArray& hw, bool hwRead, const QByteArray& panelLanguages);

// Whether a panel of types 10 and 15 carries the language the file selects. selected: the image
// byte of the selected language; f64: the connected firmware numbers its languages by the
// panel's own codes; panelLanguages: the link's language record (its first three bytes the
// panel's language codes).
bool NewestLanguageMatches(int connectedType, bool f64, int selected, const QByteArray& names, const QByteArray& hw,
                           const QByteArray& panelLanguages);
// The same for types 6 and 11, from the language class (1, 4, 14, 16) that the older screen
// derived for the file.
bool OlderLanguageMatches(int connectedType, int screenClass, const QByteArray& names, const QByteArray& panelLanguages);

}  // namespace pravel::devsign
