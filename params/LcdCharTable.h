#pragma once

// The characters the keypads of the wireless panels can show. Every panel knows the basic set,
// codes 32 to 95 (blank, digits, punctuation, capital letters); the characters a display
// language adds, and the panel codes they have, come from "OndrelML.txt" beside the program:
// one section per language class ("[4]", "[16]" ...), lines "key=value" of exactly nine
// characters, the key the character's code in the language's text code page, the value its
// panel code (for example "0xE0=0x60"). A site may replace the shipped file with its own.

#include "platform/StringList.h"

#include <QChar>
#include <QString>

namespace pravel {

inline constexpr const char* kLcdCharFileName = "OndrelML.txt";

// Appends to conversion (a TParameter character-conversion list, cleared by the caller) the
// basic set, one line "character=code" per code 32 to 95, and with useFile the counted lines of
// the class's section of the display-character file as they stand. Returns the class's
// characters as range items to append to a range text (",'c'" each, converted from the text
// code page); empty without useFile, without counted lines, or while the text code page is the
// system's (0). A missing or unreadable file gives the basic set alone and a note in the
// communication debug log.
QString LoadLcdCharTable(StringList& conversion, int languageClass, bool useFile);

// A text as a display field of width cells shows it: letters a to z in capitals, a character
// from code 256 on taking two cells and starting on an even cell (a blank goes before it when
// it would start on an odd one), cut to width characters, without trailing blanks.
QString UpperCaseFixedWidth(const QString& text, int width);

// A typed character in upper case (the locale's rule), except for class 20, whose keys stay as
// typed.
void UpperCaseKey(int languageClass, QChar& key);

}  // namespace pravel
