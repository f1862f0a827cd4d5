#include "screens/WLessLogic.h"

#include "customers/Data1.h"
#include "params/DataInfo.h"
#include "params/FieldChecks.h"
#include "params/LcdCharTable.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/ParamGrid.h"
#include "params/Versions.h"
#include "platform/db/DataSet.h"
#include "screens/WLessRegistered.h"

namespace pravel::wless {

namespace {

// The text parameters of the map that show panel texts, in the order the table reaches them.
const char* const kTextParams[] = {"DeKFDesc", "UserName", "DeSmKey", "DeKPad", "DeHADesc", "ZoLCD", "DeWLRep", "SyBaner"};

// Display width of the panel's name fields, in cells.
constexpr int kNameCells = 16;
// The names block holds the language code of slot v at this byte + v.
constexpr int kLanguageSlots = 5;

TParameter* mapParam(const char* name)
{
    return qobject_cast<TParameter*>(ResolveParamReference(QLatin1String("ParamWLess.") + QLatin1String(name), nullptr));
}

// The class a language code of the panel stands for. Each panel type numbers its languages
// its own way; only Hebrew, Chinese and the Cyrillic languages leave the Latin class.
int classOfCode(int code, int panelType)
{
    if (code == 4)
        return 4;
    if (code == 33)
        return 16;
    if (panelType == 11)
        return code == 15 ? 16 : code == 20 ? 14 : 1;
    return code == 14 ? 14 : code == 16 ? 16 : 1;
}

}  // namespace

// --- language and characters ----------------------------------------------------------------

int LanguageClass(const QStringList& languageLines, const QByteArray& names, int panelType)
{
    for (const QString& line : languageLines) {
        int slot = 0;
        if (!TParameter::LookUpLineValue(line, slot) || slot < 0 || kLanguageSlots + qint64(slot) >= names.size())
            continue;
        const int languageClass = classOfCode(uchar(names[kLanguageSlots + slot]), panelType);
        if (languageClass != 1)
            return languageClass;
    }
    return 1;
}

bool ApplyCharTable(TParameter* parLang, const QString& baseRange, int languageClass, bool useFile)
{
    QStringList params;
    for (const char* name : kTextParams)
        params.append(QLatin1String(name));
    return ApplyCharTable(parLang, baseRange, languageClass, useFile, QStringLiteral("ParamWLess"), params, false);
}

bool ApplyCharTable(TParameter* parLang, const QString& baseRange, int languageClass, bool useFile, const QString& mapName,
                    const QStringList& textParams, bool newestWireless)
{
    // The loader converts the class's characters with the code page, so it comes first.
    SetParamCodePage(CodePageOfLanguageClass(languageClass, newestWireless));
    StringList conversion;
    StringList range;
    // The Chinese class writes the code page's bytes as they are: no table, and any character
    // the code page holds may be typed.
    if (languageClass != (newestWireless ? 20 : 14))
        range.Add(baseRange + LoadLcdCharTable(conversion, languageClass, useFile));
    if (parLang)
        parLang->SetCharConvert(conversion);

    const auto find = [&mapName](const QString& name) {
        return qobject_cast<TParameter*>(ResolveParamReference(mapName + QLatin1Char('.') + name, nullptr));
    };
    TParameter* first = textParams.isEmpty() ? nullptr : find(textParams.first());
    if (!first)
        return false;
    if (first->Range().Lines() == range.Lines() && first->CharConvert().Lines() == conversion.Lines())
        return false;
    for (const QString& name : textParams) {
        if (TParameter* p = find(name)) {
            p->SetRange(range);
            p->SetCharConvert(conversion);
        }
    }
    return true;
}

void TypedNameKey(int languageClass, QChar& key)
{
    UpperCaseKey(languageClass == 14 ? 20 : languageClass, key);
}

QString NameEntry(int languageClass, const QString& entry)
{
    return languageClass == 14 ? UpperCaseFixedWidth(entry, kNameCells) : entry;
}

// --- derived values -------------------------------------------------------------------------

namespace {

// The two places of a packed setting: the first on type 11, the second on type 6.
int at(const Firmware& fw, int type11, int type6)
{
    return fw.panelType == 11 ? type11 : type6;
}

// Where the packed settings lie in the image of a firmware variant.
struct Places {
    int callContinue;  // bits 0-2
    int attempts;      // line 1 high nibble, line 2 low nibble; line 3 in the next byte's high nibble
    int keyfobTypes;   // one bit per keyfob, keyfobBits of them
    int keyfobBits;
    int smartKeyTypes; // 16-bit word
    int groupReports;  // one bit per event group: its report bit
    int groupSecond;   // one bit per event group: its second bit
};

Places placesOf(const Firmware& fw)
{
    Places p{};
    p.callContinue = at(fw, 93, 88);
    p.attempts = at(fw, 88, 83);
    p.groupReports = at(fw, 97, 92);
    if (!fw.f15) {
        p.keyfobTypes = 1308;
        p.smartKeyTypes = 1306;
        p.groupSecond = 1309;
    } else if (!fw.f18) {
        p.keyfobTypes = 1372;
        p.smartKeyTypes = 1370;
        p.groupSecond = 1373;
    } else {
        p.keyfobTypes = at(fw, 1552, 1546);
        p.smartKeyTypes = at(fw, 1550, 1544);
        p.groupSecond = at(fw, 1555, 1549);
    }
    // Only type 6 with the later layout has 19 keyfobs; the broadband variant keeps eight.
    p.keyfobBits = (fw.panelType == 6 && fw.f18) ? 19 : 8;
    return p;
}

constexpr int kKeypadSupervision = 4090;  // low nibble, type 11
constexpr int kTensPerMinute = 6;         // the siren cut-off of type-6 files with feature 21
constexpr int kSmartKeys = 16;
constexpr int kGroups = 8;
constexpr int kLines = 3;
constexpr int kKeypads = 4;

// The image, the derived-values block and the Temp bytes where the settings begin.
struct Blocks {
    TDataInfo* image = nullptr;
    TDataInfo* temp = nullptr;
    int lines = 0;   // CoCCont: call continue, keyfob and smart-key types, call attempts
    int groups = 0;  // CoEvGO1: event-group report bits
    int keypads = -1;  // FaKP_SV
    bool ok = false;
};

Blocks blocks()
{
    Blocks b;
    b.image = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.ParData"), nullptr));
    TParameter* lines = mapParam("CoCCont");
    TParameter* groups = mapParam("CoEvGO1");
    TParameter* keypads = mapParam("FaKP_SV");
    if (!b.image || !lines || !groups)
        return b;
    b.temp = lines->DataInfo();
    b.lines = lines->Address();
    b.groups = groups->Address();
    if (keypads && keypads->DataInfo() == b.temp)
        b.keypads = keypads->Address();
    b.ok = b.temp && groups->DataInfo() == b.temp && b.image->HasBuffer() && b.temp->HasBuffer();
    return b;
}

// count bytes of a block from address, least significant first; false when they lie outside.
bool readBytes(const TDataInfo* block, int address, int count, quint32& value)
{
    if (!block || !block->Contains(address, count))
        return false;
    value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | block->Bytes()[address + i];
    return true;
}

// Stores the bits of mask from value into count bytes from address; the other bits stay.
void writeBytes(TDataInfo* block, int address, int count, quint32 value, quint32 mask)
{
    if (!block || !block->Contains(address, count))
        return;
    for (int i = 0; i < count; ++i) {
        const uchar m = uchar(mask >> (8 * i));
        uchar& byte = block->Bytes()[address + i];
        byte = uchar((byte & ~m) | (uchar(value >> (8 * i)) & m));
    }
}

// count items of n bits at bit shift of the Temp bytes from first, written from the value or
// read into it.
bool tempGroups(const Blocks& b, quint32& value, int n, int first, int shift, int count, bool write)
{
    return TempBitField(b.temp, value, n, first, write, shift, first + count - 1);
}

quint32 lowBits(int n)
{
    return n >= 32 ? 0xFFFFFFFFu : (quint32(1) << n) - 1;
}

}  // namespace

Firmware Firmware::Of(int panelType, const QString& versionText)
{
    Firmware f;
    f.panelType = panelType;
    const bool type6 = panelType == 6;
    f.f15 = panelType == 11 || (type6 && VersionFeature(versionText, 15, 6));
    f.f18 = panelType == 11 || (f.f15 && VersionFeature(versionText, 18, 6));
    f.f21 = type6 && VersionFeature(versionText, 21, 6);
    return f;
}

Firmware Firmware::OfOpenFile()
{
    if (!Data1)
        return Firmware();
    QString version;
    db::DataSet* customer = Data1->Customer;
    if (Data1->CurCustId != 0 && customer && customer->Active() && !customer->IsEmpty())
        version = customer->FieldByName(QStringLiteral("Version")).AsString();
    return Of(Data1->CPType, version);
}

void DeriveTempValues(const Firmware& fw)
{
    Blocks b = blocks();
    if (!b.ok)
        return;
    const Places p = placesOf(fw);
    quint32 v = 0;
    if (readBytes(b.image, p.callContinue, 1, v)) {
        v &= 0x07;
        tempGroups(b, v, 1, b.lines, 0, kLines, true);
    }
    if (readBytes(b.image, p.keyfobTypes, (p.keyfobBits + 7) / 8, v)) {
        v &= lowBits(p.keyfobBits);
        tempGroups(b, v, 1, b.lines, 1, p.keyfobBits, true);
    }
    if (readBytes(b.image, p.smartKeyTypes, 2, v))
        tempGroups(b, v, 1, b.lines, 2, kSmartKeys, true);
    if (readBytes(b.image, p.attempts, 2, v)) {
        const quint32 first = v & 0xFF;
        const quint32 second = v >> 8;
        v = (first >> 4) | ((first & 0x0F) << 4) | ((second >> 4) << 8);
        tempGroups(b, v, 4, b.lines, 3, kLines, true);
    }
    if (readBytes(b.image, p.groupReports, 1, v))
        tempGroups(b, v, 1, b.groups, 4, kGroups, true);
    if (readBytes(b.image, p.groupSecond, 1, v))
        tempGroups(b, v, 1, b.groups, 3, kGroups, true);
    if (fw.f21) {
        TParameter* cutOff = mapParam("SySCOTime");
        TParameter* minutes = mapParam("SySCOTempTimeM");
        TParameter* tens = mapParam("SySCOTempTimeS");
        if (cutOff && minutes && tens && readBytes(b.image, cutOff->GetAddress(1), 1, v)) {
            // These files count the cut-off in tens of seconds.
            writeBytes(minutes->DataInfo(), minutes->GetAddress(1), 1, v / kTensPerMinute, 0xFF);
            writeBytes(tens->DataInfo(), tens->GetAddress(1), 1, v % kTensPerMinute, 0xFF);
        }
    }
    if (fw.panelType == 11 && b.keypads >= 0 && readBytes(b.image, kKeypadSupervision, 1, v)) {
        v &= 0x0F;
        tempGroups(b, v, 1, b.keypads, 5, kKeypads, true);
    }
}

bool HasPlace(Packed what, const Firmware& fw)
{
    return what != Packed::KeypadSupervision || fw.panelType == 11;
}

bool WriteBack(Packed what, const Firmware& fw)
{
    Blocks b = blocks();
    if (!b.ok || !HasPlace(what, fw))
        return false;
    const Places p = placesOf(fw);
    quint32 v = 0;
    switch (what) {
    case Packed::CallContinue:
        if (!tempGroups(b, v, 1, b.lines, 0, kLines, false) || !b.image->Contains(p.callContinue, 1))
            return false;
        writeBytes(b.image, p.callContinue, 1, v, 0x07);
        break;
    case Packed::CallAttempts: {
        if (!tempGroups(b, v, 4, b.lines, 3, kLines, false) || !b.image->Contains(p.attempts, 2))
            return false;
        const quint32 line1 = v & 0x0F;
        const quint32 line2 = (v >> 4) & 0x0F;
        const quint32 line3 = (v >> 8) & 0x0F;
        // The low nibble of the second byte is not the attempts'.
        writeBytes(b.image, p.attempts, 2, (line1 << 4) | line2 | (line3 << 12), 0xF0FF);
        break;
    }
    case Packed::KeyfobTypes:
        // Only the keyfobs the variant derived: the broadband variant's eight live in one byte,
        // and Temp items past them still hold what another file left there.
        if (!tempGroups(b, v, 1, b.lines, 1, p.keyfobBits, false) ||
            !b.image->Contains(p.keyfobTypes, (p.keyfobBits + 7) / 8))
            return false;
        writeBytes(b.image, p.keyfobTypes, (p.keyfobBits + 7) / 8, v, lowBits(p.keyfobBits));
        break;
    case Packed::SmartKeyTypes:
        if (!tempGroups(b, v, 1, b.lines, 2, kSmartKeys, false) || !b.image->Contains(p.smartKeyTypes, 2))
            return false;
        writeBytes(b.image, p.smartKeyTypes, 2, v, 0xFFFF);
        break;
    case Packed::EventGroups: {
        quint32 second = 0;
        if (!tempGroups(b, v, 1, b.groups, 4, kGroups, false) || !tempGroups(b, second, 1, b.groups, 3, kGroups, false) ||
            !b.image->Contains(p.groupReports, 1) || !b.image->Contains(p.groupSecond, 1))
            return false;
        writeBytes(b.image, p.groupReports, 1, v, 0xFF);
        writeBytes(b.image, p.groupSecond, 1, second, 0xFF);
        break;
    }
    case Packed::KeypadSupervision:
        if (b.keypads < 0 || !tempGroups(b, v, 1, b.keypads, 5, kKeypads, false) ||
            !b.image->Contains(kKeypadSupervision, 1))
            return false;
        writeBytes(b.image, kKeypadSupervision, 1, v, 0x0F);
        break;
    }
    b.image->SetModified(true);
    return true;
}

// --- siren cut-off ----------------------------------------------------------------------------

namespace {

constexpr int kDefaultMaxMinutes = 20;

struct SirenPlaces {
    TDataInfo* image = nullptr;
    TParameter* cutOff = nullptr;
    TParameter* minutes = nullptr;
    TParameter* tens = nullptr;
    bool ok = false;

    int read(TParameter* p) const { return p->DataInfo()->Bytes()[p->GetAddress(1)]; }
    void write(TParameter* p, int value) const { p->DataInfo()->Bytes()[p->GetAddress(1)] = uchar(value); }
    int maxMinutes() const { return minutes->MaxValue() > 0 ? minutes->MaxValue() : kDefaultMaxMinutes; }
    void store(int m, int t) const
    {
        image->Bytes()[cutOff->GetAddress(1)] = uchar(m * kTensPerMinute + t);
        image->SetModified(true);
    }
};

SirenPlaces sirenPlaces()
{
    SirenPlaces s;
    s.image = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.ParData"), nullptr));
    s.cutOff = mapParam("SySCOTime");
    s.minutes = mapParam("SySCOTempTimeM");
    s.tens = mapParam("SySCOTempTimeS");
    const auto holds = [](TParameter* p) { return p && p->DataInfo() && p->DataInfo()->Contains(p->GetAddress(1), 1); };
    s.ok = s.image && holds(s.cutOff) && s.cutOff->DataInfo() == s.image && holds(s.minutes) && holds(s.tens);
    return s;
}

int entryNumber(const QString& entry)
{
    bool ok = false;
    const int n = entry.trimmed().toInt(&ok);
    return ok ? n : 0;
}

}  // namespace

QString SirenTensShown(const QString& stored)
{
    bool ok = false;
    const int tens = stored.trimmed().toInt(&ok);
    if (!ok)
        return stored;
    return tens == 0 ? QStringLiteral("00") : QString::number(tens * 10);
}

SirenEntry EnterSirenTens(const QString& entry)
{
    SirenEntry result;
    const SirenPlaces s = sirenPlaces();
    if (!s.ok)
        return result;
    int t = entryNumber(entry);
    t = (t >= 1 && t <= 9) ? 1 : t / 10;
    // An entry the editor would refuse never runs into the next minute.
    t = qBound(0, t, kTensPerMinute - 1);
    int m = s.read(s.minutes);
    if (t == 0 && m == 0)
        t = 1;  // the siren never stops at once
    if (m >= s.maxMinutes()) {
        m = s.maxMinutes() - 1;
        s.write(s.minutes, m);
        result.reloadMinutes = true;
    }
    s.write(s.tens, t);
    s.store(m, t);
    result.value = t;
    return result;
}

SirenEntry EnterSirenMinutes(const QString& entry)
{
    SirenEntry result;
    const SirenPlaces s = sirenPlaces();
    if (!s.ok)
        return result;
    const int m = qBound(0, entryNumber(entry), s.maxMinutes());
    int t = s.read(s.tens);
    if (m == 0 && t == 0) {
        t = 1;
        s.write(s.tens, t);
        result.reloadTens = true;
    }
    if (m >= s.maxMinutes()) {
        t = 0;
        s.write(s.tens, t);
        result.reloadTens = true;
    }
    s.write(s.minutes, m);
    s.store(m, t);
    result.value = m;
    return result;
}

}  // namespace pravel::wless

namespace pravel {

void SetNumberColumnReadOnly(TParamGrid& g, bool readOnly)
{
    StringList lines = g.ReadOnlyCol();
    if (lines.IsEmpty())
        lines.Add(QString());
    lines.SetStrings(0, readOnly ? QStringLiteral("1") : QStringLiteral("0"));
    g.SetReadOnlyCol(lines);
}

}  // namespace pravel
