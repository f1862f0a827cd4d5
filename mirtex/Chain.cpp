#include "mirtex/Converter.h"

#include "mirtex/Files.h"
#include "mirtex/IniText.h"
#include "mirtex/Text.h"

#include <algorithm>
#include <cstdlib>

namespace mirtex {

namespace {

constexpr const char* kConfigName = "Mirtex.ini";
constexpr const char* kKnotsSection = "Knots List";
constexpr const char* kDefaultInfoFolder = "ConvInfo";
// A target digit text that is no number stands above every knot.
constexpr int32_t kAboveEveryKnot = 0x99999;
// The caller's target buffer holds 10 bytes with the terminating NUL.
constexpr std::size_t kMaxVersionText = 9;

std::string mid(const std::string& text, std::size_t start, std::size_t count)
{
    return start < text.size() ? text.substr(start, count) : std::string();
}

// A knot key filled to five digits, read as hexadecimal; -1 when it is no number.
int32_t knotValue(const std::string& key)
{
    int32_t value = 0;
    return TryParseHexDigits(PadRight(key, 5, '0'), value) ? value : -1;
}

bool isDecimalAboveZero(const std::string& digits)
{
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::any_of(digits.begin(), digits.end(), [](char c) { return c != '0'; });
}

// The version text of a knot key: 21400 gives S2.14.00, 214 gives S2.14. A point follows the
// first digit, and a second one the next two when more than three follow the first.
std::string versionTextOfKey(const std::string& key)
{
    const std::string rest = mid(key, 1, std::string::npos);
    std::string text("S");
    text.append(mid(key, 0, 1)).append(".");
    if (rest.size() > 3)
        text.append(rest, 0, 2).append(".").append(rest, 2, std::string::npos);
    else
        text.append(rest);
    return text;
}

}  // namespace

ConverterGlobals::ConverterGlobals() = default;

ConverterGlobals::~ConverterGlobals()
{
    std::free(ResultBlock);
    std::free(NewParamsBlock);
}

ConverterGlobals& Globals()
{
    static ConverterGlobals globals;
    return globals;
}

void SetInfoFolder(const std::string& folderName)
{
    Globals().InfoFolder = ResolvePath(ProgramFolder(), folderName);
}

void EnsureInfoFolder()
{
    if (Globals().InfoFolder.empty())
        SetInfoFolder(kDefaultInfoFolder);
}

bool BuildConversionChain(std::string& source, std::string& targetDigits)
{
    ConverterGlobals& g = Globals();
    if (!StartsWith(source, "S"))
        return false;
    int32_t sourceNumber = 0;
    // A source that is no version is refused: read as "above every knot" it would turn the
    // request into a conversion down to the target.
    if (!TryParseHexDigits(mid(PadRight(RemoveChar(source, '.'), 6, '0'), 1, 5), sourceNumber))
        return false;
    int32_t targetNumber = 0;
    if (!TryParseHexDigits(targetDigits, targetNumber))
        targetNumber = kAboveEveryKnot;

    const FolderIndex folder(g.InfoFolder);
    const std::string config = folder.Path(kConfigName);
    if (!IsFile(config))
        return false;
    const std::vector<std::string> knots = IniText::FromFile(config).Keys(kKnotsSection);
    if (knots.empty())
        return false;
    // A list out of order is refused whatever part of it a request would use. A key that is no
    // knot fails only a scan that reaches it: one behind the range a request needs is no reason
    // to refuse the request.
    std::vector<int32_t> values;
    values.reserve(knots.size());
    int32_t previous = 0;
    for (const std::string& key : knots) {
        const int32_t value = knotValue(key);
        if (value >= 0) {
            if (value < previous)
                return false;
            previous = value;
        }
        values.push_back(value);
    }

    g.Backward = sourceNumber > targetNumber;
    const int32_t low = std::min(sourceNumber, targetNumber);
    const int32_t high = std::max(sourceNumber, targetNumber);
    g.StepFileList.clear();
    g.DefaultFileList.clear();

    const int count = int(knots.size());
    int start = -1;
    int end = -1;
    for (int i = 0; i < count; ++i) {
        const int32_t value = values[std::size_t(i)];
        if (value < 0)
            return false;
        if (start < 0) {
            if (value < low || value > high)
                continue;
            // A version between two knots shares the layout of the knot below it.
            start = (i > 0 && value != low) ? i - 1 : i;
            if (value == high) {
                end = i;
                break;
            }
        } else if (value > high) {
            end = i - 1;
            break;
        }
    }
    if (start < 0)
        start = end = 0;
    else if (end < 0)
        end = count - 1;
    source = knots[std::size_t(start)];

    // The longest step available from each knot.
    for (int current = start; current < end;) {
        int next = -1;
        for (int j = end; j > current && next < 0; --j)
            if (folder.HasFile(knots[std::size_t(current)] + "to" + knots[std::size_t(j)] + ".ini"))
                next = j;
        if (next < 0)
            return false;
        g.StepFileList.push_back(folder.Path(knots[std::size_t(current)] + "to" + knots[std::size_t(next)] + ".ini"));
        g.DefaultFileList.push_back(folder.Path(knots[std::size_t(next)] + "Def.zqe"));
        current = next;
    }

    if (!g.Backward) {
        targetDigits = knots[std::size_t(end)];
        return true;
    }
    // Downwards the steps run from the high knot, each in reverse and against the default file
    // of its lower knot.
    std::reverse(g.StepFileList.begin(), g.StepFileList.end());
    targetDigits = knots[std::size_t(start)];
    if (!g.DefaultFileList.empty()) {
        g.DefaultFileList.pop_back();
        g.DefaultFileList.insert(g.DefaultFileList.begin(), folder.Path(knots[std::size_t(start)] + "Def.zqe"));
        std::reverse(g.DefaultFileList.begin(), g.DefaultFileList.end());
    }
    return true;
}

int32_t CheckConversion(const std::string& sourceVersion, std::string& targetVersion)
{
    ConverterGlobals& g = Globals();
    if (!StartsWith(targetVersion, "S"))
        return 10;
    const std::string digits = PadRight(RemoveChar(mid(targetVersion, 1, 7), '.'), 5, '0');
    if (!isDecimalAboveZero(digits))
        return 10;
    EnsureInfoFolder();
    std::string source = sourceVersion;
    std::string reached = digits;
    if (!BuildConversionChain(source, reached))
        return 9;
    if (reached != digits) {
        const std::string text = versionTextOfKey(reached);
        // A knot key too long for the caller's buffer cannot be reported, so it is no chain.
        if (text.size() > kMaxVersionText)
            return 9;
        targetVersion = text;
    }
    for (std::size_t i = 0; i < g.StepFileList.size(); ++i) {
        const std::string& defaultFile = g.DefaultFileList[i];
        if (!IsFile(defaultFile))
            return 2;
        const FileHandle file = OpenForReading(defaultFile);
        if (!file.IsOpen())
            return 3;
        if (!ReadParamFile(file, g.SharedFileRecord, defaultFile))
            return 4;
        if (!IsFile(g.StepFileList[i]))
            return 1;
    }
    if (!g.StepFileList.empty())
        g.TargetDefaultBlock = g.SharedFileRecord.DataBlock;
    return 0;
}

int32_t MaxKnownVersion()
{
    const ConverterGlobals& g = Globals();
    const IniText config = IniText::FromFile(FolderIndex(g.InfoFolder).Path(kConfigName));
    int32_t value = 0;
    return TryParseHexDigits(PadRight(config.Value("Configuration", "MaxKnownVer", "0"), 5, '0'), value) ? value : 0;
}

}  // namespace mirtex
