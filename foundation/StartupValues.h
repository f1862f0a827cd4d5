#pragma once

// Values the customer data module reads once at start-up and every subsystem may read for the
// rest of the run.

#include "platform/StringList.h"

#include <QString>

namespace pravel {

extern QString AppTitle;        // "PravelCS.ini" [General] Caption, default "Pravel"
extern QString CompanyCaption;  // "PravelCS.ini" [General] CompanyInCaption, default "QZ"
// Lines name=value of "PravelCS.ini" [CPSubstitutions]: panel names rewritten for display.
extern StringList CPSubstitutionList;
extern bool USEdition;
extern bool HybridDefaultsExcluded;
extern bool LowCostPstnOption;
// "id_s_type = 1 or id_s_type = 5": the record filter of the supported panel types, empty when
// every type is supported; SupportedTypes holds the same numbers as texts, in settings order.
extern QString SupportedTypesFilter;
extern StringList SupportedTypes;
// The entry passcode guards the program (the default); off only by the site-wide settings.
extern bool RestrictedMode;
// Tick count (TickCount) at which the start-up logo may be taken down.
extern quint32 LogoDeadline;

}  // namespace pravel
