// The list fillers and cell rules the version adaptation and the handlers of the pages share.

#include "screens/WLess10.h"

namespace pravel {

void TpanWLess_10::FillInterfaceList(TParameter*) {}
void TpanWLess_10::FillProtocolList() {}
void TpanWLess_10::SetPartitionArmNames(bool) {}
void TpanWLess_10::UpdateZoneCells() {}
void TpanWLess_10::SetZonesWLColWidths(int) {}
void TpanWLess_10::FillTemperatureZoneList() {}
void TpanWLess_10::VoiceMessGrdEnter(QObject*) {}

}  // namespace pravel
