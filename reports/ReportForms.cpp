/*
 * Ties seven form numbers to report form classes, handing over a factory for each and not an
 * instance, after the component classes have been registered.
 */
#include "reports/ReportForms.h"

#include "foundation/DynForm.h"
#include "foundation/ReportedForm.h"
#include "reports/Comp.h"
#include "reports/Compare.h"
#include "reports/CompareWL.h"
#include "reports/HexVals.h"
#include "reports/LogList.h"
#include "reports/ParVals.h"
#include "reports/ParValsWL.h"
#include "reports/Preview.h"
#include "reports/ReportComponents.h"

namespace pravel {

void RegisterReportForms()
{
    // The loader must know the component classes before it builds a form resource that uses them.
    RegisterReportComponents();
    RegisterPreviewComponents();
    RegisterDynForm(4, NewFormOrReport<TrepComp>);
    RegisterDynForm(8, NewFormOrReport<TrepParVal>);
    RegisterDynForm(9, NewFormOrReport<TrepHexVal>);
    RegisterDynForm(12, NewFormOrReport<TrepLogList>);
    RegisterDynForm(20, NewFormOrReport<TfrmCompare>);
    RegisterDynForm(27, NewFormOrReport<TrepWLess>);
    RegisterDynForm(29, NewFormOrReport<TrepCompWL>);
}

}  // namespace pravel
