#pragma once

// The site-wide default user codes of the wireless panels (types 6, 10, 11 and 15), kept in the
// text file "DefUserCodes.txt" beside the program: one line "usercodeNN=CODE" per user slot,
// keys compared trimmed and in any letter case, codes four decimal digits or empty. The main
// window loads the file, checks and stores it slot by slot into the user-code parameter, and
// names the first problem it meets.

#include <QString>
#include <QStringList>

namespace pravel {

class TParameter;

inline const QString DefUserCodesFile = QStringLiteral("DefUserCodes.txt");

enum DefUserCodeResult {
    DefCodeStored = 0,
    // The code is empty (the empty code was stored), or 0000 in a mandatory slot (nothing stored).
    DefCodeEmpty = 1,
    DefCodeNoList = 2,
    // Not exactly four decimal digits.
    DefCodeWrong = 3,
    DefCodeKeyTwice = 4,
    DefCodeKeyMissing = 5,
    // Equals the code another slot already holds.
    DefCodeDuplicated = 6,
};

// The users 26 and 27 (0-based slots 25 and 26) of panel types 6, 10, 11 and 15 are never set
// from the file.
bool IsReservedUserSlot(int slot, int panelType);

// Reads the file at path for the panel type: DefCodeStored with its lines, or DefCodeNoList when
// the type has no default codes or the file cannot be read (lines then stay empty).
int LoadDefUserCodes(int panelType, const QString& path, QStringList& lines);

// Checks the line of user slot n (from 1) and, when it is acceptable, writes its code into item
// n of codes. mandatory: the master and installer slots, where 0000 counts as missing.
int CheckDefUserCode(const QStringList* lines, int n, TParameter* codes, bool mandatory);

}  // namespace pravel
