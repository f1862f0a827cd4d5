/*
 * Parses integers, compares and trims text, and splits it into lines, all without regard to the
 * locale. The number parsers share one digit reader and the case-blind functions share one folding
 * function, so a change to either reaches all of its callers. The parsers write their result only
 * on success.
 */
#include "mirtex/Text.h"

#include <algorithm>
#include <limits>

namespace mirtex {

namespace {

// Gives -1 for any other character; the decimal parser uses it too and refuses digits not below
// its base.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

}  // namespace

bool TryParseInt(std::string_view s, int32_t& value)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    // Only spaces are skipped; a leading tab makes the parse fail.
    while (i < n && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    // A negative decimal may reach 2147483648, one more than a positive one; hexadecimal may fill
    // 32 bits whatever its sign.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull
                                      : uint64_t(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0);
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = hexDigit(s[i]);
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * uint64_t(base) + uint64_t(digit);
        // Tested after each digit, so the magnitude stays within 32 bits and the next
        // multiplication cannot overflow 64, however long the text.
        if (magnitude > limit)
            return false;
    }
    // Hexadecimal is taken as a bit pattern before the sign is applied: "$FFFFFFFF" is -1 and
    // "-$FFFFFFFF" is 1.
    const int64_t v = base == 16 ? int64_t(int32_t(uint32_t(magnitude))) : int64_t(magnitude);
    value = int32_t(negative ? -v : v);
    return true;
}

int32_t ParseIntDef(std::string_view text, int32_t fallback)
{
    int32_t v = 0;
    return TryParseInt(text, v) ? v : fallback;
}

bool TryParseHexDigits(std::string_view text, int32_t& value)
{
    if (text.empty())
        return false;
    int64_t v = 0;
    for (const char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return false;
        // v is at most 2147483647 here, so the 64-bit product fits; "1F" gives 1, then 1 * 16 + 15
        // = 31.
        v = v * 16 + digit;
        if (v > std::numeric_limits<int32_t>::max())
            return false;
    }
    value = int32_t(v);
    return true;
}

std::string ToLowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lower(c);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // The sizes must be compared first, since equal walks b for as long as a lasts.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

bool LessNoCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compared as unsigned, so bytes from 0x80 on sort after ASCII even where char is signed.
        return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
    });
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr stops at the end of a shorter text, which then simply differs; an empty prefix
    // matches everything.
    return text.substr(0, prefix.size()) == prefix;
}

// The result points into the caller's characters, so it must not outlive them.
std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string RemoveChar(std::string_view text, char c)
{
    std::string out;
    out.reserve(text.size());
    for (const char x : text)
        if (x != c)
            out += x;
    return out;
}

std::string PadRight(std::string text, std::size_t length, char c)
{
    // Longer text is returned whole, never cut.
    if (text.size() < length)
        text.append(length - text.size(), c);
    return text;
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t size = text.size();
    while (start < size) {
        // A plain scan: find_first_of would search the set of line ends once per character.
        std::size_t end = start;
        while (end < size && text[end] != '\n' && text[end] != '\r')
            ++end;
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // Steps over the line feed of a CR LF pair, which would otherwise add an empty line:
        // "a\r\n\r\nb" gives "a", "" and "b".
        if (end + 1 < size && text[end] == '\r' && text[end + 1] == '\n')
            ++start;
    }
    return lines;
}

}  // namespace mirtex
