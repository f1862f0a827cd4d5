#include "screens/ScreenForms.h"

#include "foundation/DynForm.h"
#include "foundation/ReportedForm.h"
#include "screens/Dravon.h"
#include "screens/MagUniDet.h"
#include "screens/Quimbo.h"
#include "screens/Tarsel.h"
#include "screens/Vesko.h"
#include "screens/WLess.h"
#include "screens/WLess10.h"

namespace pravel {

void RegisterScreenForms()
{
    // A screen that cannot be built is reported; the file then shows without a screen.
    RegisterDynForm(7, NewFormOrReport<TpanTarsel_2>);
    RegisterDynForm(10, NewFormOrReport<TpanQuimbo>);
    RegisterDynForm(21, NewFormOrReport<TpanDravon_3>);
    RegisterDynForm(24, NewFormOrReport<TpanVesko_4>);
    RegisterDynForm(25, NewFormOrReport<TpanWLess_6>);
    RegisterDynForm(30, NewFormOrReport<TpanWLess_10>);
    RegisterDynForm(31, [] { return new TfrmMagUniDet; });
}

}  // namespace pravel
