#include "mirtex/Files.h"

#include "mirtex/Text.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirtex {

std::string ProgramFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return ".";
        if (std::size_t(n) < buffer.size()) {
            const std::string path(buffer.data(), std::size_t(n));
            const std::size_t slash = path.rfind('/');
            if (slash == std::string::npos)
                return ".";
            return slash == 0 ? std::string("/") : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

std::string FileNamePart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FolderIndex::FolderIndex(std::string folder) : folder_(std::move(folder))
{
    DIR* dir = ::opendir(folder_.empty() ? "." : folder_.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        auto [it, added] = byLowerName_.try_emplace(ToLowerAscii(name), name);
        if (!added && name < it->second)
            it->second = name;
    }
    ::closedir(dir);
}

std::string FolderIndex::Path(const std::string& name) const
{
    const std::string exact = JoinPath(folder_, name);
    struct stat st {};
    if (::lstat(exact.c_str(), &st) == 0)
        return exact;
    const auto it = byLowerName_.find(ToLowerAscii(name));
    return it == byLowerName_.end() ? exact : JoinPath(folder_, it->second);
}

std::string ResolvePath(const std::string& base, const std::string& relative)
{
    if (!relative.empty() && relative.front() == '/')
        return relative;
    std::string path = base;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (!part.empty())
            path = (part == "." || part == "..") ? JoinPath(path, part) : FolderIndex(path).Path(part);
        start = end + 1;
    }
    return path;
}

FileHandle::~FileHandle()
{
    Close();
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool FileHandle::Close()
{
    if (fd_ < 0)
        return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
}

FileHandle OpenForReading(const std::string& path)
{
    return FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

bool ReadRest(const FileHandle& file, std::string& data, std::size_t limit)
{
    data.clear();
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(file.Fd(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (data.size() + std::size_t(n) > limit)
            return false;
        data.append(chunk, std::size_t(n));
    }
}

bool WriteAll(const FileHandle& file, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(file.Fd(), p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

bool ReadTextFile(const std::string& path, std::string& text)
{
    const FileHandle file = OpenForReading(path);
    constexpr std::size_t kTextLimit = 64u << 20;
    return file.IsOpen() && ReadRest(file, text, kTextLimit);
}

ReplacementFile::ReplacementFile(std::string target) : target_(std::move(target))
{
    const std::size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    struct stat old {};
    const bool replaces = ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 100 && !file_.IsOpen(); ++attempt) {
        temp_ = folder + "." + name + ".mirtex-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        file_ = FileHandle(::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file_.IsOpen() && errno != EEXIST)
            break;
    }
    if (file_.IsOpen() && replaces)
        (void)::fchmod(file_.Fd(), old.st_mode & 07777);
}

ReplacementFile::~ReplacementFile()
{
    if (file_.IsOpen()) {
        file_.Close();
        ::unlink(temp_.c_str());
    }
}

bool ReplacementFile::Commit()
{
    if (!file_.IsOpen())
        return false;
    const bool synced = ::fsync(file_.Fd()) == 0 || errno == EINVAL;
    if (!file_.Close() || !synced || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        ::unlink(temp_.c_str());
        return false;
    }
    return true;
}

}  // namespace mirtex
