#pragma once

// The name shown for a panel: the panel-type table's name, turned into the model name that
// the firmware makes of it, then renamed by the site's substitution list (CPSubstitutionList,
// lines "find=replacement" of the site-wide settings).

#include <QString>

namespace pravel {

// The model name for the type and version, then the substitutions. A version whose digits
// cannot be read keeps the name as it is.
QString CPModelName(const QString& name, int panelType, const QString& version);
// With the generic flag, a type-8 or type-9 name holding "XL" names both models ("XL/XT");
// otherwise the same as CPModelName.
QString CPDisplayName(const QString& name, int panelType, const QString& version, bool generic);
// The first line of the substitution list whose find text occurs in the name (letter case
// ignored) replaces every occurrence; the rest of the name keeps its letters.
QString ApplyCPSubstitutions(const QString& name);

}  // namespace pravel
