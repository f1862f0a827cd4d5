#pragma once

// The rules of the Tarsel family screen that need no window: how a firmware version text is
// read, what the screen shows for a panel type and version, and how the values the image holds
// packed (expander types, reporting protocols, time windows, account numbers, telephone
// numbers) become the values the grids show and back.

#include "platform/StringList.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pravel {

// A Tarsel firmware version: a number and, for 8-character texts, a two-letter code.
struct TarselVersion {
    int number = 0;
    QString code;

    bool IsDK() const { return code == QLatin1String("DK"); }
    bool IsFDFA() const { return code == QLatin1String("FD") || code == QLatin1String("FA"); }
};

// " S" followed by three hexadecimal digits gives the number (no code); an 8-character text
// gives characters 3 to 5 as the number and the first two as the code; anything else is 0.
TarselVersion ParseTarselVersion(const QString& versionText);
// The Dravon family reads the same texts, but an 8-character text gives only characters 3 and 4.
int DravonVersionNumber(const QString& versionText);

// What the screen shows for a panel type and firmware version.
struct TarselAdaptation {
    bool xl = false;              // the type-14 layout
    bool earlyExpanders = false;  // expander list without the bus expander; byte 497 not read
    bool loopTypes30 = false;     // zone loop list with "DEOLR"
    bool bypassRows = false;      // event rows "Closing With Bypassed Zones" and "Log 75% Full"
    bool sensorRows = false;      // the four gas and water event rows of the XL layout
    bool alarmChime = false;
    bool pulseReadOnly = false;   // the pulse-counter column and editors are locked
    bool tamperAlarm = false;
    bool countryLanguage = false; // country and language editors in place of the AC power group
    bool languageLowBits = false; // the language sits in bits 0-2 of its byte (else 5-7)
    bool acPower = false;
};
TarselAdaptation AdaptTarsel(int panelType, const TarselVersion& version, bool xl);

// --- expanders: two image bytes hold the 3-bit type of each of the four units -----------------

int UnpackExpanderType(int byte476, int byte497, int unit);
// Sets the bits of unit's type; the other bits of both bytes stay.
void PackExpanderType(int& byte476, int& byte497, int unit, int type);
// The Dravon family packs the types of its three units into byte 476 alone.
void PackDravonExpanderType(int& byte476, int unit, int type);

// --- reporting protocols -----------------------------------------------------------------------

// Lines of the protocol list: 14 is "Pulse Protocols" (15), 15 "4/2 Slow" (16), 16 "4/2 Fast" (17).
inline constexpr int kPulseProtocolsLine = 14;
// The line the grid shows for a row: the line of the stored nibble, or for the pulse protocols
// the 4/2 variant that the low bits select. -1 stays -1 (a nibble that names no line).
int ShownProtocolLine(int nibbleLine, int pulseData);
// Rows whose protocol is 12 or 13 carry radio parameters in their telephone field.
bool IsRadioProtocol(int protocol);
// The telephone field a row gets when it becomes a radio row.
inline constexpr const char* kRadioDefaults = "1300000000012335";

// --- opening and closing windows -----------------------------------------------------------------

// Raw mid-time value of "None".
inline constexpr int kNoMidTime = 63;
// The lines of the four-line size list that a window with this raw mid-time may use: sizes that
// would run past midnight are left out.
QList<int> WindowSizeLines(int rawMidTime);
// The text of a window: "from - to" around the mid-time text ("08:00"), half as wide as the size
// allows, each end formatted with timeFormat (a QTime format) and cut to five characters; the
// mid-time text itself for "None" or an empty text.
QString WindowText(const QString& midTimeText, int rawMidTime, int rawSize, const QString& timeFormat);
// The short time format of the system locale.
QString LocaleTimeFormat();

// --- texts --------------------------------------------------------------------------------------

// Account numbers are stored with leading zeros to eight digits and shown without them.
QString PadAccountNumber(const QString& entry);
QString StripAccountNumber(const QString& stored);
// A telephone number ends at its first blank (filler): the panel dials what precedes it.
// Returns the text up to and including the first blank, or the text itself without a blank.
QString CutAtFirstBlank(const QString& text);

// The X10 house codes "A" to "P", each valued by its character code.
StringList HouseCodeList();

// The name a zone-descriptor line gets from a custom descriptor: the text, or "<custom>" when it
// is empty, and its number.
QString CustomDescriptorName(const QString& text, const QString& customWord, int number);

}  // namespace pravel
