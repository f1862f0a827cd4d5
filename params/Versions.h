#pragma once

// What a panel can do, by panel type and firmware version. A version text is "S", the major
// number, ".", the minor number and an optional "." and build, all in hexadecimal digits
// (S2.13.05); panel type 1 writes "S" and three decimal digits (S125). Feature numbers are the
// program's vocabulary for firmware capabilities; the level functions turn a version into an
// ordinal firmware level. Nothing here fails: a text that is no version has no features.

#include <QString>

namespace pravel {

// The version number: the text without its first two ".", the up to five characters after the
// "S" read as hexadecimal; 0 when they are no number. S2.13.05 gives 0x21305.
int VersionNumber(const QString& version);

bool VersionFeature(const QString& version, int feature, int panelType);
bool VersionFeature10(int versionNumber, int feature);
bool VersionFeature15(int versionNumber, int feature);
bool VersionFeature11(const QString& version, int feature);

int VersionLevel6(const QString& version);   // 0 to 16
int VersionLevel11(const QString& version);  // 1 to 4
// Level code of a type-10 version: the step within its line, plus 20000, 30000 or 50000 for
// the 2.x, 3.x and 5.x lines.
int VersionLevel10(const QString& version);
// 40000 plus the step, plus 1000 for the 4.10 line.
int VersionLevel15(const QString& version);
int QuimboVersionLevel(const QString& version);  // 0 to 6

// The version belongs to a firmware line the feature rules of panel types 10 and 15 know (type
// 10: the 1.x, 2.x, 3.x, 5.x and 7.x lines; type 15: the 4.x line). Other types: always true.
bool KnownFirmwareLine(int panelType, const QString& version);

// Characters from (1-based) position first, count of them, as a decimal number; 0 when they are
// not all decimal digits (a hexadecimal or signed text is no version number either).
int VersionDigits(const QString& version, int first, int count);

// Level of a Vesko-family version (panel types 4, 7, 8, 9): an "S" text gives 100, or on type
// 4 1 when its characters 3-4 are above 6, else 0; any other text 200, and on types 8 and 9 one
// more when its characters 3-5 are above 16, one more above 24, and one more when
// FeatureSupportedVesko(version, 1, type). Digits that are no number read as 0.
int VersionLevelVesko(const QString& version, int panelType);
// Feature 1 of types 8 and 9 (the RF-module tamper input and the newer keypad layout): the
// version number n (characters 3-4 of an "S" text, else 3-5) lies in 33..39 or is 43 or above.
bool FeatureSupportedVesko(const QString& version, int feature, int panelType);

// Size in bytes of the parameter image of panel type 1 (the same for every version).
int QuimboImageSize(int versionLevel = 0);

}  // namespace pravel
