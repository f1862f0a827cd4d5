#include "monitor/MonitorForms.h"

#include "foundation/DynForm.h"
#include "foundation/FormResource.h"
#include "foundation/Messages.h"
#include "monitor/MonQuimbo.h"
#include "monitor/MonTarsel.h"

#include <QWidget>

namespace pravel {

namespace {

// A monitor that cannot be built is reported; the connection then goes on without one.
template <class Monitor>
[[maybe_unused]] QWidget* makeMonitor()
{
    try {
        return new Monitor;
    } catch (const FormError& e) {
        ShowExceptionMessage(QStringLiteral("%1 (%2, line %3)").arg(e.Message(), e.File()).arg(e.Line()));
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    }
    return nullptr;
}

}  // namespace

void RegisterMonitorForms()
{
    // The monitors register here as they are built: monQuimbo (22) and monTarsel_2 (23).
    RegisterDynForm(22, makeMonitor<TmonQuimbo>);
    RegisterDynForm(23, makeMonitor<TmonTarsel_2>);
}

}  // namespace pravel
