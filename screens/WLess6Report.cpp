/*
 * Refreshes the derived Temp values for the screen's current firmware variant.
 */
#include "screens/WLess.h"

namespace pravel {

void TpanWLess_6::DeriveTempValues()
{
    wless::DeriveTempValues(firmware());
}

}  // namespace pravel
