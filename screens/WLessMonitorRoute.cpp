/*
 * Forwards a button to the live wireless monitor only if no visible notify window, an existing
 * monWLess_6 form and a current monitor are found, in that order.
 */
#include "screens/WLessMonitorRoute.h"

#include "foundation/DynForm.h"
#include "foundation/Notify.h"
#include "link/MonitorHooks.h"

#include <QWidget>

namespace pravel {

bool RunWirelessMonitorCommand(QObject* sender)
{
    if (QWidget* notify = NotifyWidget(); notify && notify->isVisible())
        return false;
    if (!DynFormInstance(QStringLiteral("monWLess_6")))
        return false;
    MonitorWindow* monitor = CurrentMonitor();
    if (!monitor)
        return false;
    // True means only that the click was handed over, not that a transfer succeeded.
    monitor->Cmd8Click(sender);
    return true;
}

}  // namespace pravel
