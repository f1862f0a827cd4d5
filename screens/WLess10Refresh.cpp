// The refresh of the newest wireless screen after a load: the values that follow other values,
// the production serial, and whether the registered devices may be written.

#include "screens/WLess10.h"

namespace pravel {

void TpanWLess_10::addRefreshHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("PanesChange"), &TpanWLess_10::PanesChange);
}

void TpanWLess_10::refreshDependent()
{
    SetLoading(false);
}

void TpanWLess_10::RefreshCommunFields(bool) {}
void TpanWLess_10::UpdatePgmGridEnabled() {}
void TpanWLess_10::ShowProdSerial() {}
void TpanWLess_10::UpdateRegisteredState() {}
QString TpanWLess_10::GetProdSerialText() const { return QString(); }
void TpanWLess_10::PanesChange(QObject*) {}

}  // namespace pravel
