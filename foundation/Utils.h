#pragma once

// Small stateless helpers shared by the screens, monitors, log views, the customer data module
// and the translation form: name-and-value and range lists, dates, temperatures, file lists and
// hex texts.

#include "platform/StringList.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace pravel {

// --- lists -----------------------------------------------------------------------------------

// First line any of whose items (numbers, or "[first-last]") holds number; -1 when none.
// Raises ConvertError on an item that is not a number.
int FindRangeEntry(int number, const StringList& list);
// First line holding "=" immediately followed by text (letter case counted); -1 when none.
int FindListLine(const StringList& list, const QString& text);
// First line whose value (at most 10 characters after the first "=") equals number; -1 when
// none or when there is no list. Raises ConvertError on a value that is not a number.
int FindEntryByValue(const StringList* list, int number);
bool DeleteEntryByValue(StringList* list, int number);
// Replaces everything before the LAST "=" of line index by name (a line without "=" gets the
// name put in front).
void SetListEntryName(StringList& list, int index, const QString& name);
inline void SetListItemName(StringList& list, int index, const QString& name)
{
    SetListEntryName(list, index, name);
}
// In every line with "=", the first occurrence of text in the name part (letter case ignored)
// is replaced; values stay untouched.
void ReplaceListText(StringList& list, const QString& text, const QString& replacement);

// --- dates, numbers, devices -------------------------------------------------------------------

bool IsLeapYear(int year);
bool ValidDate(int day, int month, int year);
// Whole degrees: to Fahrenheit truncates; to Celsius rounds a remainder away from zero.
int ConvertTemperature(int degrees, bool toFahrenheit);
// The GSM module of a wireless panel from its 15-byte device record; empty when absent.
QString GsmEngineText(const QByteArray& record);

// The date pattern of lists and log views (for example dd/MM/yyyy), derived from the user's
// short date format by the data-aware list view; empty until then.
extern QString ListDateFormat;
extern QString ListDateTimeFormat;
enum : int { dsNoTime = 0x1, dsNoYear = 0x2 };
// Date (and time) of a stamp in the order of ListDateFormat.
QString FormatDateStamp(const QDateTime& time, int flags);
// The packed DOS file date and time stored in the time-stamp fields: year-1980 (7 bits),
// month, day, hour, minute, seconds/2. Times before 1980 give 1 January 1980, 00:00.
qint32 DosDateTime(const QDateTime& time);
QDateTime FromDosDateTime(qint32 packed);

// --- files -------------------------------------------------------------------------------------

// Names (without folder) of the entries of the folder matching the mask ("dir/*.txt"), letter
// case ignored. The list is cleared first.
void ListFiles(const QString& pathWithMask, StringList& list);
// Each returns true only when every listed file succeeded; a failure does not stop the rest.
bool CopyFileList(const QString& targetFolder, const QString& sourceFolder, const StringList& names,
                  bool failIfExists);
bool DeleteFileList(const QString& folder, const StringList& names);
// A file name made of a text (a customer's name): every character that a file name cannot hold
// here or on the systems the files travel to (path separators, control characters,
// : * ? " < > |) becomes "_", and blanks and dots at either end go, so that the name always
// names a file inside its folder. Empty when nothing is left.
QString FileNameFromText(const QString& text);
// The path a save dialog proposes for a file named after the text: inside the folder, with the
// extension (".zqe"); the folder alone when the text leaves no name.
QString ProposedFilePath(const QString& folder, const QString& text, const QString& extension);
// Renames each file to newBaseName plus its own extension. A rename whose target exists, or
// that two files would share, is refused and its file left alone.
bool RenameFileList(const QString& folder, const StringList& names, const QString& newBaseName);

// --- bytes -----------------------------------------------------------------------------------

// To bytes: blank-separated hex tokens ("0D 0A"); any token above FF or not hex, or no token at
// all, gives an empty result. To text: each byte as two upper-case hex digits and two blanks.
QByteArray ConvertHexString(const QByteArray& text, bool toBytes);

}  // namespace pravel
