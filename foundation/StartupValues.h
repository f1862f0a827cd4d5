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

}  // namespace pravel
