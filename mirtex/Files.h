#pragma once

// Files of the conversion library: where the program lives, names found without regard to
// letter case, whole-file reads, and target files written in place.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mirtex {

// The folder of the running program (the executable of the process, not this library), without
// a trailing "/".
std::string ProgramFolder();

std::string JoinPath(const std::string& folder, const std::string& name);
std::string FileNamePart(const std::string& path);

// True when path names a regular file (symbolic links followed).
bool IsFile(const std::string& path);

// The names of one folder, read once, so that a file is found whatever the letter case of its
// name: an exact match wins, else the first case-blind match in byte order.
class FolderIndex {
public:
    explicit FolderIndex(std::string folder);
    const std::string& Folder() const { return folder_; }
    // The full path of the entry named name; the folder joined with name when there is none.
    std::string Path(const std::string& name) const;
    bool HasFile(const std::string& name) const { return IsFile(Path(name)); }

private:
    std::string folder_;
    std::unordered_map<std::string, std::string> byLowerName_;
};

// Resolves a path below base one component at a time, each without regard to letter case; a
// leading separator does not leave base.
std::string ResolvePath(const std::string& base, const std::string& relative);

// An open file descriptor that closes itself.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileHandle& operator=(FileHandle&& other) noexcept;
    ~FileHandle();
    int Fd() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    bool Close();

private:
    int fd_ = -1;
};

FileHandle OpenForReading(const std::string& path);
// Reads what is left of the file, at most limit bytes; false on a read error or a longer file.
bool ReadRest(const FileHandle& file, std::string& data, std::size_t limit);
bool WriteAll(const FileHandle& file, const void* data, std::size_t size);
bool ReadTextFile(const std::string& path, std::string& text);

// The file at a path, opened for writing as it stands: an existing file, or the file a symbolic
// link names, is written itself and keeps its links, owner and rights; a missing one is created.
// A file that was created here is removed again unless Finish succeeds.
class TargetFile {
public:
    explicit TargetFile(std::string path);
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;
    bool IsOpen() const { return file_.IsOpen(); }
    const FileHandle& File() const { return file_; }
    // Brings the written contents to the disk and closes the file.
    bool Finish();

private:
    std::string path_;
    FileHandle file_;
    bool created_ = false;
};

// Puts bytes in place of the file's contents. Room for them is taken first, so that a full disk
// is found before the old contents are touched; then they are written from the start and the
// file is cut to their length.
bool ReplaceContents(const FileHandle& file, std::string_view bytes);

}  // namespace mirtex
