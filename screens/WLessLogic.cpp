#include "screens/WLessLogic.h"

// Interface only for now: the rules are filled in by the work on the older wireless screen.

namespace pravel::wless {

Firmware Firmware::Of(int panelType, const QString&) { Firmware f; f.panelType = panelType; return f; }
Firmware Firmware::OfOpenFile() { return Firmware(); }
int LanguageClass(const QStringList&, const QByteArray&, int) { return 1; }
bool ApplyCharTable(TParameter*, const QString&, int, bool) { return false; }
void TypedNameKey(int, QChar&) {}
QString NameEntry(int, const QString& entry) { return entry; }
void DeriveTempValues(const Firmware&) {}
bool WriteBack(Packed, const Firmware&) { return false; }
bool HasPlace(Packed, const Firmware&) { return false; }
QString SirenTensShown(const QString& stored) { return stored; }
SirenEntry EnterSirenTens(const QString&) { return SirenEntry(); }
SirenEntry EnterSirenMinutes(const QString&) { return SirenEntry(); }

}  // namespace pravel::wless
