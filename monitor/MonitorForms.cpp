#include "monitor/MonitorForms.h"

#include "foundation/DynForm.h"
#include "foundation/ReportedForm.h"
#include "monitor/LogViews.h"
#include "monitor/MonQuimbo.h"
#include "monitor/MonTarsel.h"
#include "monitor/MonWLess.h"

namespace pravel {

void RegisterMonitorForms()
{
    // A monitor that cannot be built is reported; the connection then goes on without one.
    RegisterDynForm(22, NewFormOrReport<TmonQuimbo>);
    RegisterDynForm(23, NewFormOrReport<TmonTarsel_2>);
    RegisterDynForm(26, NewFormOrReport<TmonWLess_6>);
    RegisterDynForm(13, NewFormOrReport<TlgvTarsel_2>);
    RegisterDynForm(28, NewFormOrReport<TlgvWLess_6>);
}

}  // namespace pravel
