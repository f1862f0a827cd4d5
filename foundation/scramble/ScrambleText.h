#pragma once

// Header texts of exported parameter files are stored scrambled so that a text viewer does not
// show them. The key table is a constant of the file format: changing it makes every exported
// file unreadable.

#include <cstddef>
#include <cstdint>
#include <string>

namespace pravel {

inline constexpr std::size_t kScrambleKeyLength = 20;
// Header bytes of the older parameter-file layout are stored this much below their value
// (modulo 256); readers add it back. A constant of that file format.
inline constexpr std::uint8_t kOlderHeaderOffset = 15;
extern const std::uint8_t kScrambleKey[kScrambleKeyLength];

// Scrambles (scramble = true) or restores the bytes in place; the length never changes.
void ScrambleText(std::uint8_t* data, std::size_t length, bool scramble);
void ScrambleText(std::string& text, bool scramble);

}  // namespace pravel
