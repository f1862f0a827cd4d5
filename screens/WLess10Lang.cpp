// The panel's languages and default sets on the newest wireless screen: the language class and
// the character table of every text, and the lists of the language and default-set editors.

#include "screens/WLess10.h"

namespace pravel {

void TpanWLess_10::addLangHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("LangSetText"), &TpanWLess_10::LangSetText);
    AddHandler(h, QStringLiteral("SyFaCurDefExit"), &TpanWLess_10::SyFaCurDefExit);
    AddHandler(h, QStringLiteral("FaCurDefExit"), &TpanWLess_10::FaCurDefExit);
}

int TpanWLess_10::GetLanguageClass() const { return 1; }
void TpanWLess_10::BuildLanguageLists(bool, bool) {}
void TpanWLess_10::RefreshLanguageList() {}
void TpanWLess_10::LangSetText(QObject*) {}
void TpanWLess_10::SyFaCurDefExit(QObject*) {}
void TpanWLess_10::FaCurDefExit(QObject*) {}

}  // namespace pravel
