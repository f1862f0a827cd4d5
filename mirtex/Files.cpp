/*
 * Finds files by name and moves whole contents through POSIX descriptors, reporting failure by
 * return value. ResolvePath walks a path with one FolderIndex per component, which tries the exact
 * name on disk before its case-blind table. FileHandle owns each descriptor, and ReadRest and
 * WriteAll loop on it until everything is transferred. A TargetFile is opened, filled through its
 * handle, for example by ReplaceContents, and ended by Finish; a destructor that still finds it
 * open treats the write as failed.
 */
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
        // readlink cuts a long path without an error and adds no NUL, so a result that fills the
        // buffer may be incomplete and is read again into twice the room, 4096 then 8192 bytes.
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
    // A folder that cannot be opened leaves the table empty, and Path then returns the plain
    // joined name.
    DIR* dir = ::opendir(folder_.empty() ? "." : folder_.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        auto [it, added] = byLowerName_.try_emplace(ToLowerAscii(name), name);
        // Keeps the result independent of the order readdir gives: of "Data.ini" and "data.ini"
        // the first stays, as 'D' sorts before 'd'.
        if (!added && name < it->second)
            it->second = name;
    }
    ::closedir(dir);
}

std::string FolderIndex::Path(const std::string& name) const
{
    const std::string exact = JoinPath(folder_, name);
    struct stat st {};
    // lstat also accepts a link whose target is missing, so such a link still wins over another
    // spelling.
    if (::lstat(exact.c_str(), &st) == 0)
        return exact;
    const auto it = byLowerName_.find(ToLowerAscii(name));
    return it == byLowerName_.end() ? exact : JoinPath(folder_, it->second);
}

std::string ResolvePath(const std::string& base, const std::string& relative)
{
    std::string path = base;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        // Empty parts come from leading or doubled separators: "/A//b" is looked up as "A", then
        // "b" inside the folder found for "A".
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
    // Cleared even when close reports an error, since Linux has released the number by then and a
    // second close could hit a file opened later.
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
        // Tested before appending, so data never exceeds limit; a file of exactly limit bytes
        // passes, because the next read returns 0.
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
        // write may take only part: of 10 bytes with 4 taken, the next round sends the remaining
        // 6.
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

TargetFile::TargetFile(std::string path) : path_(std::move(path))
{
    // Opened without blocking, so that a pipe without a reader cannot hold the call; the writes
    // then block as usual.
    file_ = FileHandle(::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (file_.IsOpen()) {
        (void)::fcntl(file_.Fd(), F_SETFL, ::fcntl(file_.Fd(), F_GETFL) & ~O_NONBLOCK);
        return;
    }
    // errno is still that of open here, because assigning a failed handle to an empty one makes no
    // system call.
    if (errno != ENOENT)
        return;
    // Not there (or a link to nothing): created, and so removed again should the write fail.
    struct stat st {};
    const bool linkThere = ::lstat(path_.c_str(), &st) == 0;
    file_ = FileHandle(::open(path_.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666));
    // With a dangling link, open creates the file it names, but path_ is the link itself; created_
    // stays false so that a failed write does not unlink it.
    created_ = file_.IsOpen() && !linkThere;
}

TargetFile::~TargetFile()
{
    if (file_.IsOpen()) {
        file_.Close();
        if (created_)
            ::unlink(path_.c_str());
    }
}

bool TargetFile::Finish()
{
    if (!file_.IsOpen())
        return false;
    // EINVAL means the descriptor, such as a pipe, does not support syncing, which is no write
    // failure.
    const bool synced = ::fsync(file_.Fd()) == 0 || errno == EINVAL;
    const bool closed = file_.Close();
    if (synced && closed)
        return true;
    if (created_)
        ::unlink(path_.c_str());
    return false;
}

bool ReplaceContents(const FileHandle& file, std::string_view bytes)
{
    struct stat st {};
    if (::fstat(file.Fd(), &st) != 0)
        return false;
    const bool regular = S_ISREG(st.st_mode);
    if (regular && off_t(bytes.size()) > st.st_size) {
        // Returns the error number itself and leaves errno alone. It is needed only when the file
        // grows, say from 100 to 150 bytes.
        const int error = ::posix_fallocate(file.Fd(), 0, off_t(bytes.size()));
        // Where the file system cannot reserve room, the write itself tells. Room taken in part
        // is given back, so that the old contents stay as they were.
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
            (void)::ftruncate(file.Fd(), st.st_size);
            return false;
        }
    }
    if (regular && ::lseek(file.Fd(), 0, SEEK_SET) != 0)
        return false;
    if (!WriteAll(file, bytes.data(), bytes.size()))
        return false;
    // Cutting comes last: 100 bytes written over 150 leave 50 old ones at the end until here.
    return !regular || ::ftruncate(file.Fd(), off_t(bytes.size())) == 0;
}

}  // namespace mirtex
