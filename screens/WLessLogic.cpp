#include "screens/WLessLogic.h"

#include "params/DataInfo.h"
#include "params/LcdCharTable.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"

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
    // The loader converts the class's characters with the code page, so it comes first.
    SetParamCodePage(CodePageOfLanguageClass(languageClass, false));
    StringList conversion;
    StringList range;
    // The Chinese class writes the code page's bytes as they are: no table, and any character
    // the code page holds may be typed.
    if (languageClass != 14)
        range.Add(baseRange + LoadLcdCharTable(conversion, languageClass, useFile));
    if (parLang)
        parLang->SetCharConvert(conversion);

    TParameter* first = mapParam(kTextParams[0]);
    if (!first)
        return false;
    if (first->Range().Lines() == range.Lines() && first->CharConvert().Lines() == conversion.Lines())
        return false;
    for (const char* name : kTextParams) {
        if (TParameter* p = mapParam(name)) {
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

Firmware Firmware::Of(int panelType, const QString&) { Firmware f; f.panelType = panelType; return f; }
Firmware Firmware::OfOpenFile() { return Firmware(); }
void DeriveTempValues(const Firmware&) {}
bool WriteBack(Packed, const Firmware&) { return false; }
bool HasPlace(Packed, const Firmware&) { return false; }
QString SirenTensShown(const QString& stored) { return stored; }
SirenEntry EnterSirenTens(const QString&) { return SirenEntry(); }
SirenEntry EnterSirenMinutes(const QString&) { return SirenEntry(); }

}  // namespace pravel::wless
