#pragma once

// Small text helpers of the conversion library. Its files are 8-bit and its names ASCII, so
// letter case is folded for ASCII letters only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirtex {

// An integer as the settings files write it: optional blanks in front, a sign, then decimal
// digits, or hexadecimal after "$" or "0x"; nothing may follow. 32 bits, as the old reader took
// them: hexadecimal may fill all bits ("$FFFFFFFF" is -1).
bool TryParseInt(std::string_view text, int32_t& value);
int32_t ParseIntDef(std::string_view text, int32_t fallback);

// Hexadecimal digits only (no sign, blanks or prefix), as version digits are written; false
// when the text is empty, holds anything else or does not fit 31 bits.
bool TryParseHexDigits(std::string_view text, int32_t& value);

std::string ToLowerAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Case-blind ordering (ASCII letters folded).
bool LessNoCase(std::string_view a, std::string_view b);
bool StartsWith(std::string_view text, std::string_view prefix);
std::string_view Trim(std::string_view text);
std::string RemoveChar(std::string_view text, char c);
// Fills text on the right with c until it is length characters long.
std::string PadRight(std::string text, std::size_t length, char c);

// The lines of a text file, ended by a line feed, a carriage return or both (CR LF); a last
// line without its end counts, a final line end opens no empty line.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace mirtex
