// The library's C calls. Each runs its work inside a guard: nothing may leave them as an
// exception, and every failure is a result code.

#include "mirtex/Mirtex.h"

#include "mirtex/Converter.h"
#include "mirtex/Log.h"
#include "mirtex/Text.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#define MIRTEX_EXPORT extern "C" __attribute__((visibility("default")))

namespace mirtex {
namespace {

std::string text(const char* s)
{
    return s ? std::string(s) : std::string();
}

// onNoMemory and onFailure are the results when the work runs out of memory or fails otherwise.
template <typename Work>
int32_t guarded(const char* call, int32_t onNoMemory, int32_t onFailure, Work work) noexcept
{
    try {
        Globals().HookNoteGiven = false;
        return work();
    } catch (const std::bad_alloc&) {
        LogFailure(call, "out of memory");
        return onNoMemory;
    } catch (const std::exception& e) {
        LogFailure(call, e.what());
    } catch (...) {
        LogFailure(call, "unexpected failure");
    }
    return onFailure;
}

}  // namespace
}  // namespace mirtex

using namespace mirtex;

MIRTEX_EXPORT int32_t _Mirtex_Check(const char* sourceVersion, char* targetVersion, const char* infoFolderName,
                                    int32_t* maxKnownVersion)
{
    return guarded("_Mirtex_Check", kCallRefused, kCallRefused, [&]() -> int32_t {
        SetInfoFolder(text(infoFolderName));
        std::string target = text(targetVersion);
        const int32_t result = CheckConversion(text(sourceVersion), target);
        // Written back only where it changed: the caller's own text is already there.
        if (targetVersion && target != targetVersion)
            std::memcpy(targetVersion, target.c_str(), target.size() + 1);
        if (result == 0 && maxKnownVersion)
            *maxKnownVersion = MaxKnownVersion();
        return result;
    });
}

MIRTEX_EXPORT int32_t _Mirtex_BufToBuf(const unsigned char* data, int32_t size, unsigned char** result,
                                       int32_t* resultSize, const char* sourceVersion, const char* targetVersion)
{
    return guarded("_Mirtex_BufToBuf", kConvertNoMemory, kCallRefused, [&]() -> int32_t {
        if (size < 0 || (!data && size > 0) || !result || !resultSize)
            return kCallRefused;
        std::string working(reinterpret_cast<const char*>(data), std::size_t(size));
        std::string target = text(targetVersion);
        if (CheckConversion(text(sourceVersion), target) != 0)
            return kConvertCheckFailed;
        if (const int32_t steps = RunConversionSteps(working); steps != kConvertOk)
            return steps;
        ConverterGlobals& g = Globals();
        *resultSize = int32_t(working.size());
        if (!working.empty()) {
            std::free(g.ResultBlock);
            g.ResultBlock = static_cast<unsigned char*>(std::malloc(working.size()));
            if (!g.ResultBlock)
                return kConvertNoMemory;
            std::memcpy(g.ResultBlock, working.data(), working.size());
        }
        *result = g.ResultBlock;
        return kConvertOk;
    });
}

MIRTEX_EXPORT int32_t _Mirtex_FileToFile(const char* sourceFile, const char* targetFile, const char* sourceVersion,
                                         const char* targetVersion)
{
    return guarded("_Mirtex_FileToFile", kCallRefused, kCallRefused, [&]() -> int32_t {
        ConverterGlobals& g = Globals();
        std::string target = text(targetVersion);
        if (CheckConversion(text(sourceVersion), target) != 0)
            return kConvertCheckFailed;
        const std::string source = text(sourceFile);
        if (source.empty() || !IsFile(source))
            return kConvertNoSourceFile;
        const std::string destination = text(targetFile);
        if (destination.empty())
            return kConvertNoTargetName;
        {
            const FileHandle file = OpenForReading(source);
            if (!file.IsOpen())
                return kConvertFileUnopened;
            if (!ReadParamFile(file, g.SharedFileRecord, source))
                return kConvertFileInvalid;
        }
        ParamFileRecord& record = g.SharedFileRecord;
        if (const int32_t steps = RunConversionSteps(record.DataBlock); steps != kConvertOk)
            return steps;
        // The caller's version text, not the reached knot.
        record.VersionText = text(targetVersion);
        if (ParseIntDef(record.FileType, -1) == 6 && record.VersionText == "S5.01") {
            record.FileType = "10";
            record.VersionText = "S1.01";
        }
        // The target itself is written, so that its links, owner and rights stay, and a caller
        // needs the right to write the file, not its folder.
        TargetFile out(destination);
        if (!out.IsOpen() || !WriteParamFile(out.File(), record) || !out.Finish())
            return kConvertTargetNotWritten;
        return kConvertOk;
    });
}

MIRTEX_EXPORT int32_t _GetNewParams(const char* sourceVersion, const char* targetVersion, char** text)
{
    // The length of the text is the result, so every failure gives 0 and no text.
    if (text)
        *text = nullptr;
    return guarded("_GetNewParams", 0, 0, [&]() -> int32_t {
        if (!text)
            return 0;
        ConverterGlobals& g = Globals();
        const std::string result = BuildNewParamsText(mirtex::text(sourceVersion), mirtex::text(targetVersion));
        std::free(g.NewParamsBlock);
        g.NewParamsBlock = static_cast<char*>(std::malloc(result.size() + 1));
        *text = g.NewParamsBlock;
        if (!g.NewParamsBlock)
            return 0;
        std::memcpy(g.NewParamsBlock, result.c_str(), result.size() + 1);
        return int32_t(result.size() + 1);
    });
}
