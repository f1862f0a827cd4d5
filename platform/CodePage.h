#pragma once

// 8-bit texts of panels and old files <-> Unicode. Code page 0 is the "system" code page: the
// installation's own, a setting (1252 until it is set); the others are 936 (GBK), 1251, 1252 and
// 1255.

#include <QByteArray>
#include <QString>

class QLocale;

namespace pravel {

// The code page that 0 stands for.
int SystemCodePage();
// A code page the program does not convert is ignored.
void SetSystemCodePage(int codePage);
// The system code page of an installation in that locale: 1251 for languages written in
// Cyrillic, 1255 for Hebrew, 936 for Chinese, 1252 for any other.
int DefaultSystemCodePage(const QLocale& locale);

// True for the code pages that the program converts (0, 936, 1251, 1252, 1255).
bool IsSupportedCodePage(int codePage);

// Bytes without a character in the code page come out as U+FFFD; an unknown code page is
// treated as the system code page.
QString ToUnicode(const QByteArray& bytes, int codePage);
// Characters the code page cannot hold come out as "?", as the old program wrote them.
QByteArray FromUnicode(const QString& text, int codePage);

// The code page holds every character of the text: FromUnicode loses nothing.
bool CanEncode(const QString& text, int codePage);
// The bytes are text of the code page throughout: ToUnicode gives no replacement character.
bool CanDecode(const QByteArray& bytes, int codePage);

// How a text file is stored: UTF-8 (with or without byte-order mark) when the bytes are valid
// UTF-8, UTF-16 with its mark, otherwise the system code page.
enum class TextEncoding { Utf8, Utf8WithMark, Utf16LE, Utf16BE, SystemCodePage };
TextEncoding DetectTextEncoding(const QByteArray& bytes);
QString DecodeText(const QByteArray& bytes, TextEncoding encoding);
// The bytes of a text file in that form, with its byte-order mark where it has one.
QByteArray EncodeText(const QString& text, TextEncoding encoding);

// Text files beside the program, in whichever of the forms above they are stored.
QString DecodeTextFile(const QByteArray& bytes);
// The same, but false when a file with a byte-order mark does not hold text of the encoding the
// mark gives (a file cut short or overwritten); a file without one always reads.
bool DecodeMarkedText(const QByteArray& bytes, QString* text);

}  // namespace pravel
