#pragma once

// 8-bit texts of panels and old files <-> Unicode. Code page 0 is the "system" code page, a
// setting whose default is 1252; the others are 936 (GBK), 1251, 1252 and 1255.

#include <QByteArray>
#include <QString>

namespace pravel {

// The code page that 0 stands for.
int SystemCodePage();
void SetSystemCodePage(int codePage);

// True for the code pages that the program converts (0, 936, 1251, 1252, 1255).
bool IsSupportedCodePage(int codePage);

// Bytes without a character in the code page come out as U+FFFD; an unknown code page is
// treated as the system code page.
QString ToUnicode(const QByteArray& bytes, int codePage);
// Characters the code page cannot hold come out as "?", as the old program wrote them.
QByteArray FromUnicode(const QString& text, int codePage);

// How a text file is stored: UTF-8 (with or without byte-order mark) when the bytes are valid
// UTF-8, UTF-16 with its mark, otherwise the system code page.
enum class TextEncoding { Utf8, Utf8WithMark, Utf16LE, Utf16BE, SystemCodePage };
TextEncoding DetectTextEncoding(const QByteArray& bytes);
QString DecodeText(const QByteArray& bytes, TextEncoding encoding);
// The bytes of a text file in that form, with its byte-order mark where it has one.
QByteArray EncodeText(const QString& text, TextEncoding encoding);

// Text files beside the program, in whichever of the forms above they are stored.
QString DecodeTextFile(const QByteArray& bytes);

}  // namespace pravel
