/*
 * Defines the shared start-up values once, each with the default that holds until other code
 * assigns it.
 */
#include "foundation/StartupValues.h"

namespace pravel {

QString AppTitle = QStringLiteral("Pravel");
QString CompanyCaption = QStringLiteral("QZ");
StringList CPSubstitutionList;
bool USEdition = false;
bool HybridDefaultsExcluded = false;
bool LowCostPstnOption = false;
QString SupportedTypesFilter;
StringList SupportedTypes;
bool RestrictedMode = true;
quint32 LogoDeadline = 0;

}  // namespace pravel
