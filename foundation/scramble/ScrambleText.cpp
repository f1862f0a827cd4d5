/*
 * Shifts bytes in place against a repeating key table, or shifts them back. The first byte sets
 * where in the table the second one starts, and addition and subtraction wrap at 256.
 */
#include "foundation/scramble/ScrambleText.h"

namespace pravel {

const std::uint8_t kScrambleKey[kScrambleKeyLength] = {
    0x5A, 0xC3, 0x17, 0x8E, 0x2B, 0xF4, 0x61, 0x09, 0xB7, 0x3D,
    0xE2, 0x74, 0x1F, 0xA8, 0x4C, 0x96, 0x0B, 0xD5, 0x68, 0x33,
};

namespace {
constexpr std::uint8_t kFirstByteShift = 17;
}

void ScrambleText(std::uint8_t* data, std::size_t length, bool scramble)
{
    if (length == 0)
        return;
    std::size_t start;
    if (scramble) {
        // The table position follows the first plain byte, so it is taken before the change.
        start = data[0] % kScrambleKeyLength;
        data[0] = std::uint8_t(data[0] + kFirstByteShift);
    } else {
        data[0] = std::uint8_t(data[0] - kFirstByteShift);
        // The shift is undone first, because the position belongs to the plain byte: a stored 82
        // gives 65, and 65 % 20 = 5.
        start = data[0] % kScrambleKeyLength;
    }
    for (std::size_t i = 1; i < length; ++i) {
        data[i] = scramble ? std::uint8_t(data[i] + kScrambleKey[start])
                           : std::uint8_t(data[i] - kScrambleKey[start]);
        start = (start + 1) % kScrambleKeyLength;
    }
}

void ScrambleText(std::string& text, bool scramble)
{
    ScrambleText(reinterpret_cast<std::uint8_t*>(text.data()), text.size(), scramble);
}

}  // namespace pravel
