/*
 * Builds the text that lists the parameters added between two versions. The versions become knot
 * keys, the chain builder must accept them, and the information file is then cut down to the lines
 * between the two knots' markers. Those lines are split into names, which are sorted and freed of
 * duplicates, and values, which keep their file order. An empty result means there is nothing to
 * show, whether a step failed or no line was left.
 */
#include "mirtex/Converter.h"

#include "mirtex/Files.h"
#include "mirtex/Text.h"

#include <algorithm>

namespace mirtex {

namespace {

constexpr const char* kNewParamsFile = "NewPars.txt";
constexpr const char* kNamesHeader = "New Parameter";
constexpr const char* kValuesHeader = "New Parameter Value";

// The marker of a knot in the text file: 21300 is written S213, 21305 stays S21305.
std::string marker(std::string key)
{
    if (key.size() == 5 && key.compare(3, 2, "00") == 0)
        key.resize(3);
    return "S" + key;
}

// Gives lines.size() when no line matches, which the caller uses as an end position.
std::size_t findMarker(const std::vector<std::string>& lines, const std::string& wanted)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (EqualsNoCase(lines[i], wanted))
            return i;
    return lines.size();
}

}  // namespace

std::string BuildNewParamsText(const std::string& sourceVersion, const std::string& targetVersion)
{
    ConverterGlobals& g = Globals();
    EnsureInfoFolder();
    const std::string plain = RemoveChar(targetVersion, '.');
    // The first character is dropped and the rest filled to five: "V2.13" becomes "V213", then
    // "213", then "21300".
    std::string targetKnot = PadRight(plain.size() > 1 ? plain.substr(1, 5) : std::string(), 5, '0');
    std::string sourceKnot = sourceVersion;
    if (!BuildConversionChain(sourceKnot, targetKnot))
        return {};
    std::string text;
    if (!ReadTextFile(FolderIndex(g.InfoFolder).Path(kNewParamsFile), text))
        return {};
    std::vector<std::string> lines = SplitLines(text);
    if (lines.empty())
        return {};

    const std::size_t from = findMarker(lines, marker(sourceKnot));
    // Without a source marker nothing is cut, so the list starts at the top of the file.
    if (from < lines.size())
        lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(from) + 1);
    // Searched only after the cut above, so the index fits the shortened list; a missing marker
    // gives the end and erases nothing.
    const std::size_t to = findMarker(lines, marker(targetKnot));
    lines.erase(lines.begin() + std::ptrdiff_t(to), lines.end());

    std::vector<std::string> names;
    std::vector<std::string> values;
    bool inNames = false;
    for (std::string& line : lines) {
        if (line.find(kValuesHeader) != std::string::npos) {
            inNames = false;
            // The heading stays among the values, so each group keeps its own heading in the
            // output.
            values.push_back(std::move(line));
        } else if (line == kNamesHeader) {
            inNames = true;
        } else if (StartsWith(line, "S")) {
            continue;
        } else if (inNames) {
            names.push_back(std::move(line));
        } else {
            values.push_back(std::move(line));
        }
    }
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
    // unique drops only neighbours, so it relies on the sort; of "Delay" and "delay" the one
    // earlier in the file stays.
    names.erase(std::unique(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return EqualsNoCase(a, b); }),
                names.end());
    if (names.empty() && values.empty())
        return {};

    std::string out;
    if (!names.empty()) {
        out += kNamesHeader;
        out += "\r\n";
        for (const std::string& name : names)
            out += name + "\r\n";
    }
    for (const std::string& value : values)
        out += value + "\r\n";
    return out;
}

}  // namespace mirtex
