#pragma once

// The rules of the newest wireless screen (panel types 10 and 15) about the panel's languages and
// default sets, and the small readers of stored signatures and lists, all without a window: the
// names block of the customer file and its language tables, the language class of the selected
// language and the character table that follows from it, the lookup lines of the language and
// default-set editors, the names a parameter image selects, and the interface and protocol
// lists. The screen passes its version flags in; the names block and the hardware information
// are passed as bytes, so that the comparison can pass another file's blocks.
//
// Names block of types 10, 11 and 15 (9444 bytes): bytes 5 to 11 the seven language bytes the
// link reported (5 to 8 the codes of language slots 0 to 3, 0 stored as 254, 255 = none); 22 the
// production serial number; 32 and 512 the 24 device-signature records (512 copied whenever they
// changed, its record 0 telling in bytes 5 to 10 which languages and default sets are present);
// 992 the language tables. Byte 992 tells their layout: not 0, three 16-byte language names at
// 992 and three default-set names at 1056; 0, a 16-bit little-endian length L at 993, L bytes of
// names (16-byte fields: the language names, "|", the default-set names) at 995, then NL and NL
// language codes, then ND and ND default-set codes.

#include "link/DeviceSignature.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pravel {

class TParameter;

namespace wle10 {

inline constexpr int kNamesBlockSize = 9444;
inline constexpr int kNameField = 16;

// The screen's version flags, and the features of the customer's version the rules test.
struct Flags {
    int panelType = 10;     // 10 or 15
    bool isGprs35 = false;  // feature 35
    bool isT15 = false;     // panel type 15
    bool isT15New = false;  // panel type 15 with feature 77
    bool isT10Zyb = false;  // panel type 10 with feature 63
    bool f38 = false;
    bool f56 = false;       // the SMS Contact ID protocol
    bool f57 = false;
    bool f63 = false;
    bool f64 = false;       // the lists carry the panel's own language and default-set codes
    bool f66 = false;

    static Flags Of(int panelType, const QString& version);
    // The open file's: the customer data module's panel type and the stored version.
    static Flags OfOpenFile();
};

// The texts the lists are built from; the screen passes its translated ones.
struct Texts {
    QString english = QStringLiteral("ENGLISH");      // a language that no table names
    QString defaultOne = QStringLiteral("Default 1");  // the only default set of a panel without any
    QString defaultWord = QStringLiteral("Default");   // "Default 2" ... on the system page
    QStringList defaultSetLines = {QStringLiteral("Default 1=0"), QStringLiteral("Default 2=1"),
                                   QStringLiteral("Default 3=2")};
    QString firstLanguageLine = QStringLiteral("English=0");
};

// --- the names block ------------------------------------------------------------------------

// The language tables of a names block as they stand. Absent when the block is not a names block
// of these types (wrong size) or its new-layout table does not fit inside it: nothing of it is
// read then.
struct NamesTables {
    enum class Layout { Absent, Old, New };
    Layout layout = Layout::Absent;
    // New layout.
    QByteArray text;  // the L bytes of names
    QByteArray languageCodes;
    QByteArray defaultSetCodes;
    // Old layout: the three language names and three default-set names, 16 bytes each.
    QByteArray oldLanguageNames;
    QByteArray oldDefaultSetNames;

    // New layout: the names before the first "|" and after it; without "|" all are language names.
    QByteArray LanguageNames() const;
    QByteArray DefaultSetNames() const;
    bool HasBar() const { return text.contains('|'); }
    int BarAt() const { return int(text.indexOf('|')); }
};

NamesTables ReadNamesTables(const QByteArray& names);

// Byte at of the names block; 255 (nothing) outside a names block of the right size.
int NamesByte(const QByteArray& names, int at);

// A 16-byte name field as text: trimmed of bytes below 33 at both ends, converted with the text
// code page.
QString NameText(const QByteArray& field);

// What the main window copies into the block after an upload is mainwindow/DevSignatures.h.

// --- language class and characters ----------------------------------------------------------

// The class (1, 4, 16 or 20) of the language the image selects (selected: the image byte of
// SyLangNew), through the names block's tables.
int LanguageClass(int selected, const QByteArray& names, const Flags& flags);
// The open file's: the image byte of ParamWLe10.SyLangNew in Data1's ParData, Data1's Names; 1
// when the map or a block is missing.
int GetLanguageClass(const Flags& flags);

// The text parameters of ParamWLe10 that hold panel texts, in the order the table reaches them.
const QStringList& TextParams();

// Puts the character table of a language class in force: the text code page, the working table
// of parLang (the basic set and, with useFile, the class's characters from the display-character
// file), and the twenty text parameters' range (baseRange plus the class's characters; none for
// class 20) and conversion. False, changing no text parameter, when they are already in force.
bool ApplyCharTable(TParameter* parLang, const QString& baseRange, int languageClass, bool useFile);

// --- the language and default-set editors ---------------------------------------------------

// Language and default set fixed by the factory. linkSeventhByte: the seventh language byte the
// link reported when connected to a type-10 panel over a link variant other than 5, else -1;
// multiLangByte: the image byte of FaMulLangFeat (-1 when unknown).
bool LanguageLocked(const Flags& flags, int linkSeventhByte, int multiLangByte);

// The lookup lines ("name=code") of the editors.
struct LanguageLists {
    QStringList defaultSets;        // FaCurDefault (factory page)
    QStringList systemDefaultSets;  // SyFaCurDefault (system page)
    QStringList languages;          // SyLangNew
};
// fromHardware: the presence bytes come from the hardware information hw (its record 0) rather
// than from the names block.
LanguageLists BuildLanguageLists(const QByteArray& names, const QByteArray& hw, bool fromHardware, const Flags& flags,
                                 const Texts& texts = Texts());

// --- names an image selects -----------------------------------------------------------------

// The name of the language an image selects (selected: its SyLangNew byte).
QString LanguageNameAt(int selected, const QByteArray& names, const Flags& flags, const Texts& texts = Texts());
// The name of the default set an image selects (selected: its FaCurDefault byte); code receives
// the code of the set found and keeps its value when none is.
QString DefaultSetNameAt(int selected, const QByteArray& names, const Flags& flags, uchar& code,
                         const Texts& texts = Texts());
// The same for whole images, the bytes found at the addresses of ParamWLe10's SyLangNew and
// FaCurDefault; an image without them selects nothing (100).
QString LanguageNameOf(const QByteArray& image, const QByteArray& names, const Flags& flags, const Texts& texts = Texts());
QString DefaultSetNameOf(const QByteArray& image, const QByteArray& names, const Flags& flags, uchar& code,
                         const Texts& texts = Texts());

// --- version texts ----------------------------------------------------------------------------

// SignatureVersionText (the version a signature record tells) is in link/DeviceSignature.h.
// The open file's panel version: its control panel's record (names byte 32) over the stored
// version.
QString GetPanelVersionText();

// --- interface and protocol lists -------------------------------------------------------------

// The lines of the interface list (CoInterf). devSignLines: the lookup lines of the main window's
// device-signature texts; descLines: those of the screen's Desc list.
QStringList SignatureListLines(const Flags& flags, const QStringList& devSignLines, const QStringList& descLines);
// The CMS-report restriction of the protocol list: the FaCMSRep editor is visible and its
// selected entry's value is 1, on a type-10 panel with feature 63.
bool CmsRestriction(const Flags& flags, bool cmsEditorVisible, int cmsValue);
// The lines of the protocol list (CoProt).
QStringList ProtocolListLines(const Flags& flags, bool cmsRestriction, const QStringList& descLines);

}  // namespace wle10
}  // namespace pravel
