#pragma once

// The rules of the older wireless screen (panel types 6 and 11) that work on the image, the
// names block and the map alone: the panel's language class and the display-character table of
// its texts, the typing rules of names, and the settings the image packs bit by bit or nibble
// by nibble, which the screen shows one byte per item in the derived-values block Temp.
//
// Everything here works on the blocks of the customer data module (ParData, Names, Temp) and on
// the parameters of ParamWLess found by name; a missing block or parameter makes an operation
// do nothing.

#include <QChar>
#include <QString>
#include <QStringList>

namespace pravel {

class TParameter;

namespace wless {

// The firmware conditions under which the packed settings move.
struct Firmware {
    int panelType = 6;  // 6, or 11 for the broadband variant
    bool f15 = false;   // type 11, or type 6 with feature 15
    bool f18 = false;   // type 11, or f15 and type-6 feature 18
    bool f21 = false;   // type 6 with feature 21: the siren cut-off counts tens of seconds

    static Firmware Of(int panelType, const QString& versionText);
    // The open file's: the panel type of the customer data module and the version stored in the
    // customer record.
    static Firmware OfOpenFile();
};

// --- language and characters ----------------------------------------------------------------

// The class of the panel's language (1 Latin, 4 Hebrew, 14 Chinese, 16 Cyrillic): the first
// language slot, in the order of languageLines (the lookup lines of the language editor's
// parameter, each "name=slot"), whose code in names (byte 5 + slot) belongs to a class other
// than 1 decides.
int LanguageClass(const QStringList& languageLines, const QByteArray& names, int panelType);

// Puts the display-character table of a language class in force: sets the text code page, fills
// the conversion list of the working table parLang (the basic set and, with useFile, the
// class's characters from the display-character file), and gives the eight text parameters of
// ParamWLess the range baseRange plus the class's characters and a copy of the conversion list.
// Returns false, changing no text parameter, when that range is already in force.
bool ApplyCharTable(TParameter* parLang, const QString& baseRange, int languageClass, bool useFile);

// The same for the text parameters textParams of the map mapName (the first one tells whether the
// table is already in force). newestWireless selects the family's numbering of the class whose
// texts go through the code page alone (20 on the newest family, 14 on the older one).
bool ApplyCharTable(TParameter* parLang, const QString& baseRange, int languageClass, bool useFile, const QString& mapName,
                    const QStringList& textParams, bool newestWireless);

// A typed character of a name, as the panel's keypad would show it: upper case for every class
// but 14.
void TypedNameKey(int languageClass, QChar& key);

// A name or banner entry as it is stored: for class 14 fitted to the 16 display cells of the
// panel (two cells for a wide character, which starts on an even cell); unchanged otherwise.
QString NameEntry(int languageClass, const QString& entry);

// --- derived values -------------------------------------------------------------------------

// Copies the packed settings of the image into their Temp bytes (each into its own bit plane);
// the image is not touched.
void DeriveTempValues(const Firmware& fw);

enum class Packed {
    CallContinue,       // CoCCont, three lines
    CallAttempts,       // CoAcRet, three lines
    KeyfobTypes,        // DeKFType
    SmartKeyTypes,      // DeSKType
    EventGroups,        // CoEvGO1..CoEvGO8 and their second bit
    KeypadSupervision,  // FaKP_SV, type 11
};

// Packs the Temp bytes of one setting back into the image and marks the image modified.
// False, with nothing written, where the firmware variant gives the setting no place.
bool WriteBack(Packed what, const Firmware& fw);

// True when the firmware variant gives the setting a place in the image (an editor of a
// setting without one is shown disabled).
bool HasPlace(Packed what, const Firmware& fw);

// --- siren cut-off in minutes and tens of seconds (f21 files) ---------------------------------

// The text the tens-of-seconds editor shows for its stored text: the value times ten, "00" for 0.
QString SirenTensShown(const QString& stored);

// What an entry of one of the two editors leaves behind: the number that replaces the entry,
// and which of the two editors must show its value again.
struct SirenEntry {
    int value = 0;
    bool reloadMinutes = false;
    bool reloadTens = false;
};
// An entry of the tens-of-seconds editor: stores the minutes and tens in Temp and the cut-off
// byte of the image (never 0, minutes below the maximum).
SirenEntry EnterSirenTens(const QString& entry);
// An entry of the minutes editor.
SirenEntry EnterSirenMinutes(const QString& entry);

}  // namespace wless
}  // namespace pravel
