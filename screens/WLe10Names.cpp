/*
 * Turns the panel's names block into the language and default-set names, the editor lists, the
 * character class and the version text. ReadNamesTables decides which of two layouts the block has
 * and cuts out names and codes; the list builders and the single-name lookups start from its
 * result. Flags, taken from panel type and firmware version, choose how positions and codes map to
 * each other. Most functions work on bytes and flags passed in, while OfOpenFile, GetLanguageClass
 * and GetPanelVersionText read the open file through the global Data1. The last functions assemble
 * interface and protocol choices from text lines.
 */
#include "screens/WLe10Names.h"

#include "customers/Data1.h"
#include "link/DeviceSignature.h"
#include "mainwindow/DevSignatures.h"
#include "params/DataInfo.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "platform/CodePage.h"
#include "platform/db/DataSet.h"
#include "screens/WLessLogic.h"

namespace pravel::wle10 {

namespace {

// Where the parts of the names block lie.
constexpr int kLanguageBytes = devsign::kNamesLanguageBytes;  // the seven language bytes of the link
constexpr int kSignatures = devsign::kNamesSignatures;        // the records, copied when they changed
constexpr int kPanelRecord = 32;  // the control panel's record of the log upload
// The offsets 5 and 8 within record 0 match kHwRecordLanguages and kHwRecordDefaultSets below, so
// a change to one pair needs the same change in the other.
constexpr int kLanguagePresent = kSignatures + 5;    // old layout, record 0's language bytes
constexpr int kDefaultSetPresent = kSignatures + 8;  // old layout, record 0's default-set bytes
constexpr int kTables = devsign::kNamesTables;
constexpr int kOldDefaultSetNames = 1056;
constexpr int kOldNames = 3;

// Where the hardware information keeps the same.
constexpr int kHwRecordLanguages = 5;
constexpr int kHwRecordDefaultSets = 8;

// An image byte that selects nothing: no list position and no code reaches it.
constexpr int kNoSelection = 100;
constexpr uchar kAbsent = 0xFF;

// Cuts text into consecutive pieces of kNameField bytes, so that piece i belongs to code byte i. A
// remainder shorter than a full field is dropped, and a text shorter than one field gives an empty
// list.
QList<QByteArray> fields(const QByteArray& text)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at + kNameField <= text.size(); at += kNameField)
        out.append(text.mid(at, kNameField));
    return out;
}

// Outside the array the result is -1, which no real byte can give: the uchar cast keeps 0xFF at
// 255 instead of turning it into -1.
int byteAt(const QByteArray& bytes, qsizetype at)
{
    return at >= 0 && at < bytes.size() ? uchar(bytes[at]) : -1;
}

// Gives the part before the first "=", or the whole line when it has none: "Abc=5" gives "Abc". An
// index outside the list gives an empty string.
QString lineName(const QStringList& lines, int index)
{
    if (index < 0 || index >= lines.size())
        return QString();
    const QString& line = lines[index];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// An index outside the list gives an empty string, which addIfAny then leaves out, so a short text
// list shortens the choices instead of adding blank ones.
QString line(const QStringList& lines, int index)
{
    return index >= 0 && index < lines.size() ? lines[index] : QString();
}

void addIfAny(QStringList& out, const QString& line)
{
    if (!line.isEmpty())
        out.append(line);
}

// The byte of image at the address the newest map's parameter holds after the version overlays.
int imageByte(const QByteArray& image, const char* paramName)
{
    // The address is looked up on each call, not kept, because it may change with the version
    // overlays. The result is -1 when the parameter does not resolve or its address lies outside
    // the image.
    const auto* p = qobject_cast<const TParameter*>(
        ResolveParamReference(QStringLiteral("ParamWLe10.") + QLatin1String(paramName), nullptr));
    return p ? byteAt(image, p->Address()) : -1;
}

// Whether list position p takes the panel's code for it or the position itself: type 15 always
// numbers by position; type 10 by the panel's codes when the firmware gives them.
int listCode(const Flags& flags, const QByteArray& codes, int p)
{
    // With codes {4, 16} and feature 64, position 1 gives 16 on type 10 but stays 1 on type 15. A
    // position past the codes also stands for itself.
    if (flags.panelType == 15 || !flags.f64 || p >= codes.size())
        return p;
    return uchar(codes[p]);
}

// A selection index turned into the code the walk looks for (type 15 with feature 64 stores the
// position), then the first name whose own code it is.
QString walkNames(int v, const QByteArray& namesPart, const QByteArray& codes, const Flags& flags, uchar* found)
{
    // With codes {4, 16}, a type 15 panel with feature 64 that stores 1 is first turned into 16,
    // and the loop then stops at name 1. Other panels are matched with the stored value as it is.
    // When codes repeat, the first match wins; when none matches, the result is empty and found
    // keeps its earlier value.
    const QList<QByteArray> names = fields(namesPart);
    if (v >= 0 && v < names.size() && flags.panelType == 15 && flags.f64 && v < codes.size())
        v = uchar(codes[v]);
    for (int i = 0; i < names.size() && i < codes.size(); ++i) {
        if (uchar(codes[i]) == v) {
            if (found)
                *found = uchar(v);
            return NameText(names[i]);
        }
    }
    return QString();
}

}  // namespace

// --- flags ----------------------------------------------------------------------------------

Flags Flags::Of(int panelType, const QString& version)
{
    Flags f;
    f.panelType = panelType;
    // Each feature is asked for this version and panel type, so the same number may answer
    // differently on another type.
    const auto has = [&](int feature) { return VersionFeature(version, feature, panelType); };
    f.isGprs35 = has(35);
    f.isT15 = panelType == 15;
    f.isT15New = panelType == 15 && has(77);
    f.isT10Zyb = panelType == 10 && VersionFeature(version, 63, 10);
    f.f38 = has(38);
    f.f56 = has(56);
    f.f57 = has(57);
    f.f63 = has(63);
    f.f64 = has(64);
    f.f66 = has(66);
    return f;
}

Flags Flags::OfOpenFile()
{
    // Without Data1 the flags keep their defaults. With no customer record open the panel type
    // still counts, and the version goes in as an empty string.
    if (!Data1)
        return Flags();
    QString version;
    db::DataSet* customer = Data1->Customer;
    if (Data1->CurCustId != 0 && customer && customer->Active() && !customer->IsEmpty())
        version = customer->FieldByName(QStringLiteral("Version")).AsString();
    return Of(Data1->CPType, version);
}

// --- the names block ------------------------------------------------------------------------

QByteArray NamesTables::LanguageNames() const
{
    // Languages stand before the first "|" and default sets after it. Without a bar the whole text
    // is languages and DefaultSetNames gives nothing; with a leading bar the languages are empty.
    const qsizetype bar = text.indexOf('|');
    return bar < 0 ? text : text.left(bar);
}

QByteArray NamesTables::DefaultSetNames() const
{
    const qsizetype bar = text.indexOf('|');
    return bar < 0 ? QByteArray() : text.mid(bar + 1);
}

NamesTables ReadNamesTables(const QByteArray& names)
{
    NamesTables t;
    // A block of any other size leaves t with its default layout, neither Old nor New, and callers
    // then fall back to their own texts.
    if (names.size() != kNamesBlockSize)
        return t;
    // The first byte at kTables tells the layouts apart: in the old one a name begins there, so it
    // is not zero; a zero leads on to the new table.
    if (names[kTables] != 0) {
        t.layout = NamesTables::Layout::Old;
        t.oldLanguageNames = names.mid(kTables, kOldNames * kNameField);
        t.oldDefaultSetNames = names.mid(kOldDefaultSetNames, kOldNames * kNameField);
        return t;
    }
    // Lengths and counts come from the panel: each part must lie inside the block, else the
    // table is not there at all.
    const std::optional<devsign::LanguageTable> table = devsign::ReadLanguageTable(names, kTables);
    if (!table)
        return t;
    t.layout = NamesTables::Layout::New;
    t.text = table->text;
    t.languageCodes = table->languageCodes;
    t.defaultSetCodes = table->defaultSetCodes;
    return t;
}

// Answers kAbsent, not -1, for a block of the wrong size or an address outside it, so an
// unreadable block looks to callers like one whose entries are all missing.
int NamesByte(const QByteArray& names, int at)
{
    if (names.size() != kNamesBlockSize || at < 0 || at >= names.size())
        return kAbsent;
    return uchar(names[at]);
}

QString NameText(const QByteArray& field)
{
    // Trims spaces and control bytes, all below 33, from both ends before the conversion. The
    // uchar cast matters: where char is signed, letters from 128 up would compare as negative and
    // be trimmed too.
    qsizetype from = 0;
    qsizetype to = field.size();
    while (from < to && uchar(field[from]) < 33)
        ++from;
    while (to > from && uchar(field[to - 1]) < 33)
        --to;
    return ToUnicode(field.mid(from, to - from), ParamCodePage());
}

// --- language class and characters ----------------------------------------------------------

int LanguageClass(int selected, const QByteArray& names, const Flags& flags)
{
    // First the stored selection becomes a language code: the old layout uses its low two bits to
    // pick a language byte, the new one indexes the code table. A position past the codes, or an
    // isT10Zyb panel, keeps the value as the code itself.
    int v = selected;
    const NamesTables t = ReadNamesTables(names);
    if (t.layout == NamesTables::Layout::Old)
        v = NamesByte(names, kLanguageBytes + (v & 3));
    else if (t.layout == NamesTables::Layout::New && !flags.isT10Zyb && v >= 0 && v < t.languageCodes.size())
        v = uchar(t.languageCodes[v]);
    // These firmware lines number the Cyrillic class 16 where the others say 15, and give 16 to
    // a Latin language.
    if (flags.isGprs35 || flags.isT10Zyb || flags.f38 || flags.f57) {
        // The else matters: 15 must end as 16, not run on through the second test to 1.
        if (v == 15)
            v = 16;
        else if (v == 16)
            v = 1;
    }
    // Comes after the renumbering, since a 33 turned into 16 any earlier would be changed to 1 on
    // those firmware lines. Whatever is not 4, 16 or 20 ends as class 1.
    if (v == 33)
        v = 16;
    return v == 4 || v == 16 || v == 20 ? v : 1;
}

int GetLanguageClass(const Flags& flags)
{
    const auto block = [](const char* name) {
        return qobject_cast<const TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.") + QLatin1String(name), nullptr));
    };
    const TDataInfo* image = block("ParData");
    const TDataInfo* names = block("Names");
    const int selected = image ? imageByte(image->Buffer(), "SyLangNew") : -1;
    // Class 1 is also the answer when the image, the names or the selection byte cannot be had.
    if (selected < 0 || !names)
        return 1;
    return LanguageClass(selected, names->Buffer(), flags);
}

const QStringList& TextParams()
{
    static const QStringList params = {
        QStringLiteral("DeKFDesc"),  QStringLiteral("UserName"),    QStringLiteral("DeSmKey"),   QStringLiteral("DeKPad"),
        QStringLiteral("DeWLRep"),   QStringLiteral("DeHADesc"),    QStringLiteral("ZoLCD"),     QStringLiteral("ZoLCD2W"),
        QStringLiteral("SyPGMDesc"), QStringLiteral("SyBaner"),     QStringLiteral("TeSimCreMsg"), QStringLiteral("SyP1_Desc"),
        QStringLiteral("SyP2_Desc"), QStringLiteral("DeWLExp"),     QStringLiteral("DeWSir"),    QStringLiteral("InCPID"),
        QStringLiteral("InEPWord"),  QStringLiteral("InApn"),       QStringLiteral("InUsName"),  QStringLiteral("InPWord"),
    };
    return params;
}

bool ApplyCharTable(TParameter* parLang, const QString& baseRange, int languageClass, bool useFile)
{
    return wless::ApplyCharTable(parLang, baseRange, languageClass, useFile, QStringLiteral("ParamWLe10"), TextParams(), true);
}

// --- the language and default-set editors ---------------------------------------------------

bool LanguageLocked(const Flags& flags, int linkSeventhByte, int multiLangByte)
{
    // The link's byte, when there is one, decides alone by its lowest bit; a negative value means
    // it is not available. So 2 from the link leaves the language unlocked even if multiLangByte
    // is 1.
    if (linkSeventhByte >= 0)
        return (linkSeventhByte & 1) != 0;
    if (flags.isT15New)
        return false;
    return !(flags.f63 && flags.f66) && multiLangByte >= 0 && (multiLangByte & 1) != 0;
}

// Builds "name=code" lines for the editors. The two default-set lists grow together, so line n of
// both carries the same code. The hardware bytes serve only the old layout, where they tell which
// of the three entries exist.
LanguageLists BuildLanguageLists(const QByteArray& names, const QByteArray& hw, bool fromHardware, const Flags& flags,
                                 const Texts& texts)
{
    LanguageLists lists;
    const NamesTables t = ReadNamesTables(names);
    const bool isNew = t.layout == NamesTables::Layout::New;
    const bool isOld = t.layout == NamesTables::Layout::Old;
    // Presence bytes: the panel's record 0 as just read, or the file's copies.
    const auto present = [&](int hwAt, int namesAt, int i) {
        return fromHardware ? byteAt(hw, hwAt + i) : NamesByte(names, namesAt + i);
    };

    if (isNew) {
        const QList<QByteArray> sets = fields(t.DefaultSetNames());
        for (int p = 0; p < sets.size(); ++p) {
            // For position 1 with code 7 the first list gets the panel's name with "=7" and the
            // system list the default word with "2=7": the shown number counts from 1, the code
            // does not.
            const QString code = QString::number(listCode(flags, t.defaultSetCodes, p));
            const QString line = NameText(sets[p]) + QLatin1Char('=') + code;
            lists.defaultSets.append(line);
            lists.systemDefaultSets.append(flags.isT15New ? line
                                                          : texts.defaultWord + QLatin1Char(' ') + QString::number(p + 1)
                                                                + QLatin1Char('=') + code);
        }
    } else if (isOld) {
        for (int i = 0; i < kOldNames; ++i) {
            const int b = present(kHwRecordDefaultSets, kDefaultSetPresent, i);
            // Both tests are needed: byteAt reports a missing byte as -1, NamesByte as kAbsent. A
            // skipped entry does not renumber the rest, so with the middle one absent the codes
            // are 0 and 2.
            if (b < 0 || b == kAbsent)
                continue;
            const QString code = QString::number(i);
            lists.defaultSets.append(NameText(t.oldDefaultSetNames.mid(i * kNameField, kNameField)) + QLatin1Char('=') + code);
            lists.systemDefaultSets.append(texts.defaultWord + QLatin1Char(' ') + QString::number(i + 1) + QLatin1Char('=') + code);
        }
    }
    // Reached with an unreadable block as well as with a table that names no sets; both lists are
    // replaced together so that they stay in step.
    if (lists.defaultSets.isEmpty()) {
        lists.defaultSets = texts.defaultSetLines;
        lists.systemDefaultSets = texts.defaultSetLines;
    }

    if (isNew) {
        const QList<QByteArray> languages = fields(t.LanguageNames());
        for (int p = 0; p < languages.size(); ++p)
            lists.languages.append(NameText(languages[p]) + QLatin1Char('=')
                                   + QString::number(listCode(flags, t.languageCodes, p)));
    } else if (isOld) {
        for (int i = 0; i < kOldNames; ++i) {
            const int b = present(kHwRecordLanguages, kLanguageBytes, i);
            if (b < 0 || b == kAbsent)
                continue;
            int code = i;
            if (flags.f64) {
                // With feature 64 the line carries the language byte from the names block instead
                // of the position, and 254 there is written as 0.
                code = NamesByte(names, kLanguageBytes + i);
                if (code == 254)
                    code = 0;
            }
            lists.languages.append(NameText(t.oldLanguageNames.mid(i * kNameField, kNameField)) + QLatin1Char('=')
                                   + QString::number(code));
        }
    }
    if (lists.languages.isEmpty())
        lists.languages.append(texts.firstLanguageLine);
    return lists;
}

// --- names an image selects -----------------------------------------------------------------

QString LanguageNameAt(int selected, const QByteArray& names, const Flags& flags, const Texts& texts)
{
    int v = selected;
    const NamesTables t = ReadNamesTables(names);
    // The new layout has language names to search only when something stands before the bar;
    // otherwise the result is the English text. A search that finds no code gives an empty name,
    // not English.
    if (t.layout == NamesTables::Layout::New) {
        if (t.BarAt() >= 1)
            return walkNames(v, t.LanguageNames(), t.languageCodes, flags, nullptr);
        v = kNoSelection;
    }
    if (t.layout != NamesTables::Layout::Old || v < 0 || v >= kOldNames || NamesByte(names, kLanguagePresent + v) == kAbsent)
        return texts.english;
    return NameText(t.oldLanguageNames.mid(v * kNameField, kNameField));
}

QString DefaultSetNameAt(int selected, const QByteArray& names, const Flags& flags, uchar& code, const Texts& texts)
{
    int v = selected;
    const NamesTables t = ReadNamesTables(names);
    // Only the low two bits count in the old layout, so 5 selects entry 1, while 3 has no entry
    // and is turned away by the range test below.
    if (t.layout == NamesTables::Layout::Old)
        v &= 3;
    if (t.layout == NamesTables::Layout::New) {
        // A panel without languages still names its default sets after a leading "|".
        if (t.HasBar())
            return walkNames(v, t.DefaultSetNames(), t.defaultSetCodes, flags, &code);
        v = kNoSelection;
    }
    if (v < 0 || v >= kOldNames) {
        code = kAbsent;
        return QString();
    }
    // In the old layout code receives the entry's presence byte, whereas walkNames hands back the
    // matching code of the new table.
    code = uchar(NamesByte(names, kDefaultSetPresent + v));
    if (code != kAbsent)
        return t.layout == NamesTables::Layout::Old ? NameText(t.oldDefaultSetNames.mid(v * kNameField, kNameField)) : QString();
    // If all three entries are absent, position 0 still gets the name defaultOne, though code
    // stays kAbsent. A block of the wrong size ends here too, because NamesByte reports each entry
    // as absent.
    bool none = true;
    for (int i = 0; i < kOldNames; ++i)
        none = none && NamesByte(names, kDefaultSetPresent + i) == kAbsent;
    return none && v == 0 ? texts.defaultOne : QString();
}

QString LanguageNameOf(const QByteArray& image, const QByteArray& names, const Flags& flags, const Texts& texts)
{
    const int selected = imageByte(image, "SyLangNew");
    return LanguageNameAt(selected < 0 ? kNoSelection : selected, names, flags, texts);
}

QString DefaultSetNameOf(const QByteArray& image, const QByteArray& names, const Flags& flags, uchar& code, const Texts& texts)
{
    const int selected = imageByte(image, "FaCurDefault");
    return DefaultSetNameAt(selected < 0 ? kNoSelection : selected, names, flags, code, texts);
}

// --- version texts ----------------------------------------------------------------------------

QString GetPanelVersionText()
{
    if (!Data1)
        return QString();
    QString version;
    db::DataSet* customer = Data1->Customer;
    if (Data1->CurCustId != 0 && customer && customer->Active() && !customer->IsEmpty())
        version = customer->FieldByName(QStringLiteral("Version")).AsString();
    // Without a names block the record passed on is empty, and mid shortens it if the block ends
    // early, so nothing is read past the end.
    const QByteArray names = Data1->Names ? Data1->Names->Buffer() : QByteArray();
    return SignatureVersionText(names.mid(kPanelRecord, kSignatureRecordSize), version, Data1->CPType);
}

// --- interface and protocol lists -------------------------------------------------------------

QStringList SignatureListLines(const Flags& flags, const QStringList& devSignLines, const QStringList& descLines)
{
    // Takes only the name of a signature line and gives it the list's own value: "Abc=9" with "0"
    // becomes "Abc=0". Lines from descLines go in whole and bring their own values.
    const auto named = [&](int index, const char* value) {
        const QString name = lineName(devSignLines, index);
        return name.isEmpty() ? QString() : name + QLatin1Char('=') + QLatin1String(value);
    };
    QStringList out;
    addIfAny(out, named(12, "0"));  // GSM
    addIfAny(out, named(13, "1"));  // PSTN
    addIfAny(out, flags.isGprs35 || flags.isT10Zyb ? line(descLines, 0) : named(30, "2"));  // GPRS, TU Interface
    addIfAny(out, line(descLines, 7));                                                       // LAN
    if (flags.isT15New)
        addIfAny(out, line(descLines, 17));  // WiFi
    return out;
}

bool CmsRestriction(const Flags& flags, bool cmsEditorVisible, int cmsValue)
{
    // The value counts only while its editor is visible, so a leftover 1 in a hidden editor
    // restricts nothing.
    return flags.isT10Zyb && cmsEditorVisible && cmsValue == 1;
}

QStringList ProtocolListLines(const Flags& flags, bool cmsRestriction, const QStringList& descLines)
{
    QStringList out;
    if (!cmsRestriction) {
        addIfAny(out, line(descLines, 8));   // SMS SIA
        addIfAny(out, line(descLines, 10));  // SIA
    }
    addIfAny(out, line(descLines, 9));  // SMS Follow Me
    if (!cmsRestriction)
        addIfAny(out, line(descLines, 11));  // Contact ID
    addIfAny(out, line(descLines, 12));       // TWA Follow Me
    if (flags.isGprs35 || flags.isT15 || flags.isT10Zyb) {
        addIfAny(out, line(descLines, 1));  // IP Protocol
        addIfAny(out, line(descLines, 2));  // Voice Report
        if (!cmsRestriction && flags.f56)
            addIfAny(out, line(descLines, 13));  // SMS Contact ID
    }
    return out;
}

}  // namespace pravel::wle10
