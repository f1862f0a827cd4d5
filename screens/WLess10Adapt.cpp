// The version adaptation of the newest wireless screen: from the panel type and the features of
// the file's firmware, the overlays merged into ParamWLe10, the lists, chains, counts and
// addresses of its parameters, and the columns and rows of the grids.

#include "screens/WLess10.h"

namespace pravel {

void TpanWLess_10::adapt(const QString& version)
{
    SetLoading(true);
    version_ = version;
}

}  // namespace pravel
