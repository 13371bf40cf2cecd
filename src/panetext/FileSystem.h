// The few file operations the program needs, on the operating system's own calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvalen {

// What tells that a file is still the one that was read: the same file (device and number),
// the same size and the same time of its last change.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch (POSIX), or the FILETIME (Windows)
    bool operator==(const FileIdentity&) const = default;
};

// The path as the messages show it: expanded to a full path, UTF-8.
std::string FullPathText(const std::filesystem::path& path);

// Reads the whole file with one read, opened for reading only (others may read, not write).
// With identity, also says which file was read, as it stood when it was opened.
// Throws EFOpenError, EFReadError.
std::string ReadFileBytes(const std::filesystem::path& path, FileIdentity* identity = nullptr);

// Whether the file's content now equals the pieces, one after another; false when it cannot be
// read. Reads in small blocks.
bool FileHolds(const std::filesystem::path& path, std::span<const std::string_view> pieces);

struct WriteOptions {
    // The file as it was read: when it is no longer that file, nothing is written and
    // EFChangedError is thrown.
    std::optional<FileIdentity> expected;
};

// Replaces the file's content with the pieces, one after another, so that a failure that can be
// known in advance never destroys the old content:
// - a regular file (a symbolic link followed) is written to a new file beside it, which gets the
//   old file's owner, permission bits and extended attributes (ACLs included), is flushed and
//   then renamed over it;
// - a file with more than one link, and a file in a folder where no new file can be made, is
//   written in place, but only after its new size is reserved and the file size limit checked,
//   and cut to its new length at the end;
// - devices and pipes are written as they are.
// Throws EFCreateError, EWriteError, EFChangedError.
void WriteFileAtomically(const std::filesystem::path& path,
                         std::span<const std::string_view> pieces,
                         const WriteOptions& options = {});
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         const WriteOptions& options = {});

// A file read in pieces, opened as ReadFileBytes opens it. Throws EFOpenError.
class FileReader {
  public:
    explicit FileReader(const std::filesystem::path& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Reads up to buffer.size() bytes into buffer; 0 at the end. Throws EFReadError.
    std::size_t Read(std::span<char> buffer);
    // Closes the file now (on Windows an open file cannot be replaced).
    void Close();
    // The file as it stood when it was opened.
    const FileIdentity& Identity() const { return identity_; }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
    FileIdentity identity_;
    std::intptr_t handle_;  // a descriptor (POSIX) or a HANDLE (Windows)
};

// A file's new content written piece by piece, put in place whole by Commit() under the rules
// of WriteFileAtomically. Destroyed without Commit(), it leaves the target as it was.
class FileReplacement {
  public:
    explicit FileReplacement(const std::filesystem::path& path, const WriteOptions& options = {});
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Throws EWriteError.
    void Write(std::string_view bytes);
    // Throws EFCreateError, EWriteError, EFChangedError.
    void Commit();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Makes SIGINT and SIGTERM remove a temporary file that a save has named but not yet renamed,
// before the program ends as the signal says. For programs that own their signal handling.
void RemoveTemporaryFileOnSignals();

// The system's description of an error code in UTF-8 (converted from the locale's character
// set), with blanks, control characters and full stops removed at its end.
std::string SystemErrorText(int error);

}  // namespace corvalen
