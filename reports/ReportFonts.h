#pragma once

// The font of a report column that prints panel texts (zone, user and device names), chosen by
// the language class of the open wireless screen. The panel's 8-bit texts reach the reports as
// Unicode, so a character set of its own is nothing a font needs here: what the class still
// decides is the face, the Chinese one where it is installed with those characters.

#include <QFont>
#include <QFontDatabase>
#include <QString>

#include <functional>

namespace pravel {

// The language class of the open wireless screen, the older family's first; 0 when neither is
// open.
int OpenScreenLanguageClass();

// own, or own in the face that the class asks for when that face is installed with the
// characters of the class's script; a class without an entry keeps own.
QFont PanelTextFont(const QFont& own, int languageClass);

// Whether a font family is installed with the characters of a script; empty restores the font
// database's answer (tests put in their own).
using FontScriptCheck = std::function<bool(const QString& family, QFontDatabase::WritingSystem script)>;
void SetFontScriptCheck(FontScriptCheck check);

}  // namespace pravel
