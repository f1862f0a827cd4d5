#pragma once

// Small image operations the handlers of the newest wireless screen share when they pack what
// the installer edits one item per byte (in the Temp block) back into the bit fields of the image,
// without a window: whole image bytes read and written, Temp bit groups read, and the digit
// notation of day and keypad selections.

#include <QString>

namespace pravel {

class TParameter;

namespace wle10 {

// A byte of the image now in Data1.ParData; -1 outside it or without an image.
int ImageByte(int address);
// Writes a whole image byte, marking the image modified when the byte changes; false (nothing
// written) outside the image.
bool PutImageByte(int address, int value);
// Two bytes, least significant first; false (nothing written) unless both lie inside the image.
bool PutImageWord(int address, int value);

// count groups of n bits at bit shift of count consecutive bytes of p's block from the byte of
// item first on (first group lowest); 0 for a missing parameter or bytes outside its block.
quint32 TempGroups(TParameter* p, int first, int count, int n, int shift);
// The byte of item index of p in its block; -1 outside it.
int ItemByte(TParameter* p, int index);
// Writes the byte of item index of p in its block (other bits kept only by the caller).
bool PutItemByte(TParameter* p, int index, int value);

// The hint of an editor of numbers, "Value Range: [minimum - maximum]".
QString RangeHint(int minimum, int maximum);

// A decimal entry; invalid or empty as 0.
int NumberOf(const QString& text);

// The digits 1 to count of the bits 0 to count-1 that are set, lowest first ("13" for bits 0 and 2).
QString BitDigits(int bits, int count);
// The bits of the digits "1" to count in text (other characters count for nothing).
int DigitBits(const QString& text, int count);

}  // namespace wle10
}  // namespace pravel
