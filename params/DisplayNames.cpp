/*
 * Turns the stored name of a panel into the one shown to the user, in two steps. CPModelName first
 * swaps the name for a later model when the panel type and version call for it, then hands the
 * result to ApplyCPSubstitutions, so the find texts of the list are compared with the swapped name
 * and not the table's. CPDisplayName branches off only for a generic type 8 or 9 name holding "XL"
 * and otherwise passes straight through.
 */
#include "params/DisplayNames.h"

#include "foundation/StartupValues.h"
#include "params/Versions.h"
#include "platform/IntParse.h"

namespace pravel {

namespace {

// Characters 3 to 5 of the version read as a decimal number exceed 24. A version without such
// digits (empty, short, "S") is not the later model; the name stays.
bool laterXtModel(const QString& version)
{
    // With "AB025" the cut is "025", so n is 25 and the answer is true; "AB024" gives false.
    int n = 0;
    return TryStrToInt(QStringView(version).mid(2, 3), n) && n > 24;
}

}  // namespace

QString ApplyCPSubstitutions(const QString& name)
{
    for (const QString& line : CPSubstitutionList) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString find = line.left(eq);
        if (find.isEmpty())
            continue;  // an empty find text would match everywhere without end
        const QString replacement = line.mid(eq + 1);
        QString out;
        qsizetype from = 0;
        bool replaced = false;
        while (true) {
            // The search runs over name and never over out, so a replacement that contains its own
            // find text, such as "a=aa", is not replaced again.
            const qsizetype at = name.indexOf(find, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            out += QStringView(name).mid(from, at - from);
            out += replacement;
            from = at + find.size();
            replaced = true;
        }
        if (replaced) {
            out += QStringView(name).mid(from);
            return out;
        }
    }
    return name;
}

QString CPModelName(const QString& name, int panelType, const QString& version)
{
    QString shown = name;
    switch (panelType) {
    case 8:
    case 9:
        if (laterXtModel(version)) {
            // Only the first "XL" in exactly these capitals changes.
            const qsizetype at = shown.indexOf(QLatin1String("XL"));
            if (at >= 0)
                shown.replace(at, 2, QStringLiteral("XT"));
        }
        break;
    case 10: {
        // Only the first feature of the list that the version has decides.
        static const struct {
            int feature;
            const char* model;
        } models[] = {{29, "Ondrel Pelmar Hybrid"}, {35, "Halvex"}, {46, "Halvex p"}, {63, "Brimlo"}};
        for (const auto& m : models) {
            if (VersionFeature(version, m.feature, 10)) {
                if (shown == QLatin1String("Ondrel Pelmar"))
                    shown = QLatin1String(m.model);
                // The break stands outside the name test: a version with feature 29 ends the
                // search even when the name is a different one, and 35 is not tried.
                break;
            }
        }
        break;
    }
    case 11:
        if (shown == QLatin1String("Ondrel Pelmar Broadband") && VersionFeature(version, 46, 11))
            shown = QStringLiteral("Halvex bb");
        break;
    case 15:
        if (shown == QLatin1String("Sleddon") && VersionFeature(version, 77, 15))
            shown = QStringLiteral("Marvix");
        break;
    default:
        break;
    }
    return ApplyCPSubstitutions(shown);
}

QString CPDisplayName(const QString& name, int panelType, const QString& version, bool generic)
{
    if ((panelType == 8 || panelType == 9) && generic) {
        const qsizetype at = name.indexOf(QLatin1String("XL"));
        if (at >= 0) {
            QString shown = name;
            shown.replace(at, 2, QStringLiteral("XL/XT"));
            return ApplyCPSubstitutions(shown);
        }
    }
    return CPModelName(name, panelType, version);
}

}  // namespace pravel
