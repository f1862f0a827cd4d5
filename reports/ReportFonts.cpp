/*
 * Chooses a font family by language class, such as the one the open wireless screen reports.
 * PanelTextFont looks the class up in a table and changes the family only if the script check
 * accepts it. That check is shared program-wide, so a replacement stays until it is set again.
 */
#include "reports/ReportFonts.h"

#include "mainwindow/WirelessScreenApi.h"
#include "reports/ParValsWL.h"

namespace pravel {

namespace {

FontScriptCheck& scriptCheck()
{
    static FontScriptCheck check;
    return check;
}

bool installedFor(const QString& family, QFontDatabase::WritingSystem script)
{
    if (scriptCheck())
        return scriptCheck()(family, script);
    return QFontDatabase::hasFamily(family) && QFontDatabase::writingSystems(family).contains(script);
}

struct ClassFont {
    int languageClass;
    QFontDatabase::WritingSystem script;
    const char* face;  // nullptr: the label's own
};

constexpr ClassFont kClassFonts[] = {
    {1, QFontDatabase::Latin, nullptr},
    {4, QFontDatabase::Hebrew, nullptr},
    {16, QFontDatabase::Cyrillic, nullptr},
    {20, QFontDatabase::SimplifiedChinese, "SimSun"},
};

}  // namespace

int OpenScreenLanguageClass()
{
    // With no screen, or one without this interface, the cast gives null: class 0, which has no
    // table entry.
    auto* screen = dynamic_cast<WirelessScreenApi*>(WirelessScreenForm());
    return screen ? screen->GetLanguageClass() : 0;
}

QFont PanelTextFont(const QFont& own, int languageClass)
{
    for (const ClassFont& entry : kClassFonts) {
        if (entry.languageClass != languageClass)
            continue;
        // Class 20 asks for SimSun; classes 1, 4 and 16 name no face and keep own's family either
        // way.
        const QString face = entry.face ? QLatin1String(entry.face) : own.family();
        if (!installedFor(face, entry.script))
            return own;
        QFont font = own;
        font.setFamily(face);
        return font;
    }
    return own;
}

void SetFontScriptCheck(FontScriptCheck check)
{
    scriptCheck() = std::move(check);
}

}  // namespace pravel
