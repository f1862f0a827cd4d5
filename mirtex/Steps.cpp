#include "mirtex/Converter.h"

#include "mirtex/Files.h"
#include "mirtex/IniText.h"
#include "mirtex/Log.h"
#include "mirtex/Mirtex.h"
#include "mirtex/Text.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirtex {

namespace {

constexpr const char* kHookLibrary = "libMirtexExt.so";
constexpr const char* kHookEntry = "_Mirtex_External";

// The source offset of a section: its name as an integer, or the part before a "#" so that
// several sections can start from one offset. -1 counts as no offset.
bool sectionOffset(const std::string& name, int32_t& offset)
{
    if (TryParseInt(name, offset) && offset != -1)
        return true;
    const std::size_t hash = name.find('#');
    if (hash == std::string::npos || hash == 0)
        return false;
    return TryParseInt(std::string_view(name).substr(0, hash), offset) && offset != -1;
}

bool inside(int64_t offset, int64_t length, std::size_t blockSize)
{
    return offset >= 0 && length >= 0 && offset + length <= int64_t(blockSize);
}

// One section: moves bytes or a bit field from the working block into the default block.
// kConvertStepDamaged when the section itself is no transfer, kConvertStepFailed when it names
// places outside the blocks.
int32_t applySection(const IniText::Section& section, const std::string& working, std::string& target, bool backward)
{
    int32_t from = 0;
    if (!sectionOffset(section.Name(), from))
        return kConvertStepDamaged;
    int32_t to = section.Integer("Address", -1);
    if (to == -1)
        return kConvertStepDamaged;
    if (backward)
        std::swap(from, to);

    // Only a missing Size makes a bit-field transfer, and only a missing MaskOut keeps the bits
    // in place: a value that is no number marks a damaged step file, not a default.
    int32_t size = 0;
    if (!section.StrictInteger("Size", 0, size) || size < 0)
        return kConvertStepDamaged;
    if (size != 0) {
        if (!inside(from, size, working.size()) || !inside(to, size, target.size()))
            return kConvertStepFailed;
        std::memcpy(target.data() + to, working.data() + from, std::size_t(size));
        return kConvertOk;
    }

    auto mask = uint8_t(section.Integer("Mask", 0));
    int32_t maskOutValue = 0;
    if (mask == 0 || !section.StrictInteger("MaskOut", 0, maskOutValue))
        return kConvertStepDamaged;
    if (!inside(from, 1, working.size()) || !inside(to, 1, target.size()))
        return kConvertStepFailed;
    auto maskOut = uint8_t(maskOutValue);
    const auto source = uint8_t(working[std::size_t(from)]);
    auto& destination = reinterpret_cast<unsigned char&>(target[std::size_t(to)]);
    if (maskOut == 0) {
        destination = uint8_t((destination & ~mask) | (source & mask));
        return kConvertOk;
    }
    if (backward)
        std::swap(mask, maskOut);
    const auto field = uint8_t(uint8_t((source & mask) >> std::countr_zero(mask)) << std::countr_zero(maskOut));
    // Kept inside MaskOut, so that a wider source field cannot spill into neighbouring bits.
    destination = uint8_t((destination & ~maskOut) | (field & maskOut));
    return kConvertOk;
}

// "21100to21300.ini" gives "2110021300".
std::string stepName(const std::string& stepFile)
{
    std::string name = FileNamePart(stepFile);
    const std::size_t to = ToLowerAscii(name).find("to");
    if (to != std::string::npos)
        name.erase(to, 2);
    const std::size_t point = name.find('.');
    if (point != std::string::npos)
        name.erase(point, 4);
    return name;
}

void hookNote(const std::string& text)
{
    ConverterGlobals& g = Globals();
    if (!g.HookNoteGiven)
        LogNote(text);
    g.HookNoteGiven = true;
}

// The hook library runs inside the program, so only the program's user or root may have put
// it, or its folder, in place, and no one else may change either.
const char* untrustedBecause(const struct stat& file, const struct stat& folder)
{
    const auto foreign = [](const struct stat& st) { return st.st_uid != ::geteuid() && st.st_uid != 0; };
    const auto writable = [](const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; };
    if (!S_ISREG(file.st_mode))
        return "it is no regular file";
    if (foreign(file))
        return "it belongs to another user";
    if (foreign(folder))
        return "the program folder belongs to another user";
    if (writable(file) || writable(folder))
        return "it or its folder is writable by others than its owner";
    return nullptr;
}

// The hook library beside the program, open for loading once it passed the checks; nothing open
// when there is none or it may not be loaded. It is opened without following a symbolic link
// and checked through the open descriptor, so the file checked is the file loaded.
FileHandle openHookLibrary(const std::string& folder, const std::string& path)
{
    const FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    FileHandle file(dir.IsOpen() ? ::openat(dir.Fd(), kHookLibrary, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                                 : -1);
    if (!file.IsOpen()) {
        const int error = errno;
        if (error != ENOENT)
            hookNote("hook library " + path + " not loaded: " +
                     (error == ELOOP ? std::string("it is a symbolic link") : std::string(std::strerror(error))));
        return {};
    }
    struct stat fileStat {};
    struct stat dirStat {};
    if (::fstat(file.Fd(), &fileStat) != 0 || ::fstat(dir.Fd(), &dirStat) != 0) {
        const int error = errno;
        hookNote("hook library " + path + " not loaded: " + std::strerror(error));
        return {};
    }
    if (const char* reason = untrustedBecause(fileStat, dirStat)) {
        hookNote("hook library " + path + " not loaded: " + reason);
        return {};
    }
    return file;
}

}  // namespace

int32_t ApplyConversionStep(std::string& working)
{
    ConverterGlobals& g = Globals();
    const IniText step = IniText::FromFile(g.StepFileName);
    std::string& target = g.TargetDefaultBlock;
    if (step.Sections().empty())
        return kConvertStepDamaged;
    if (working.size() < target.size())
        return kConvertStepFailed;
    for (const IniText::Section& section : step.Sections()) {
        if (const int32_t result = applySection(section, working, target, g.Backward); result != kConvertOk)
            return result;
    }
    std::memcpy(working.data(), target.data(), target.size());
    return kConvertOk;
}

void RunExternalStep(const std::string& previous, std::string& next, const std::string& stepFile)
{
    // Only the program's own folder is searched: a library found on a search path would run
    // foreign code inside the program.
    const std::string folder = ProgramFolder();
    const std::string path = JoinPath(folder, kHookLibrary);
    FileHandle file = openHookLibrary(folder, path);
    if (!file.IsOpen())
        return;
    // Loaded through the descriptor, not by name: the name may meanwhile lead to another file.
    void* handle = ::dlopen(("/proc/self/fd/" + std::to_string(file.Fd())).c_str(), RTLD_NOW | RTLD_LOCAL);
    file.Close();
    if (!handle) {
        const char* error = ::dlerror();
        hookNote("hook library " + path + " not loaded: " + (error ? error : "unknown error"));
        return;
    }
    struct Unload {
        void* handle;
        ~Unload() { ::dlclose(handle); }
    } unload{handle};
    const auto entry = reinterpret_cast<MirtexExternalEntry>(::dlsym(handle, kHookEntry));
    if (!entry)
        return;
    const std::string name = stepName(stepFile);
    entry(reinterpret_cast<const unsigned char*>(previous.data()), int32_t(previous.size()),
          reinterpret_cast<unsigned char*>(next.data()), name.c_str());
}

int32_t RunConversionSteps(std::string& working)
{
    ConverterGlobals& g = Globals();
    std::string previous = working;
    for (std::size_t i = 0; i < g.StepFileList.size(); ++i) {
        g.DefaultFileName = g.DefaultFileList[i];
        const FileHandle file = OpenForReading(g.DefaultFileName);
        if (!file.IsOpen())
            return kConvertFileUnopened;
        ParamFileRecord defaults;
        if (!ReadParamFile(file, defaults, g.DefaultFileName))
            return kConvertFileInvalid;
        g.TargetDefaultBlock = std::move(defaults.DataBlock);
        g.StepFileName = g.StepFileList[i];
        if (const int32_t result = ApplyConversionStep(working); result != kConvertOk)
            return result;
        RunExternalStep(previous, working, g.StepFileName);
        previous.assign(working, 0, previous.size());
    }
    return kConvertOk;
}

}  // namespace mirtex
