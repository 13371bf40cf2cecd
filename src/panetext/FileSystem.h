// The few file operations the program needs, on the operating system's own calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvalen {

// What tells that a file is still the one that was read: the same file (device and number),
// the same size, the same time of its last write and of its last change of any kind (content,
// owner, mode, links), which a program cannot set back.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch (POSIX), or the FILETIME (Windows)
    std::int64_t changed = 0;   // the same for the last change (ctime; ChangeTime on Windows)
    bool operator==(const FileIdentity&) const = default;
};

// How long a process waits for another of ours that has the same file locked.
inline constexpr std::chrono::milliseconds kLockWait{10000};

// An advisory lock that our own processes take on a file they read and then replace, so that
// two of them never work on one file at once. Programs that take no lock are not held back.
enum class FileLock { None, Shared, Exclusive };

struct ReadOptions {
    FileLock lock = FileLock::None;
    // A FIFO, socket or device is refused ("not a regular file") instead of being read; it is
    // opened without waiting for a writer, so that nothing blocks.
    bool regularOnly = false;
    std::chrono::milliseconds lockWait = kLockWait;
};

// The path as the messages show it: expanded to a full path, UTF-8.
std::string FullPathText(const std::filesystem::path& path);

// Reads the whole file with one read, opened for reading only (others may read, not write).
// With identity, also says which file was read, as it stood when it was opened.
// Throws EFOpenError, EFReadError.
std::string ReadFileBytes(const std::filesystem::path& path, FileIdentity* identity = nullptr,
                          const ReadOptions& options = {});

class FileReader;
class SyncBatch;
class FileReplacement;

struct WriteOptions {
    // The file as it was read: when it is no longer that file (written, touched, replaced,
    // deleted), nothing is written and EFChangedError is thrown.
    std::optional<FileIdentity> expected;
    // The reader that read the target with FileLock::Exclusive and holds that lock until the
    // replacement is done; it must outlive Commit(). Without one, the replacement takes the lock
    // itself when it starts.
    const FileReader* lockedBy = nullptr;
    // Character devices and pipes are written as they are (never replaced); otherwise a target
    // that is not a regular file is refused.
    bool streams = false;
    // A file whose content already equals the new content is left alone, its times with it.
    bool keepUnchanged = false;
    std::chrono::milliseconds lockWait = kLockWait;
    // Replacements of one run made durable together (see SyncBatch): Commit() then leaves the
    // new file waiting in the batch, and the batch's Flush() puts it in place. Without one, each
    // is synced to the disk, with its folder, before Commit() returns.
    SyncBatch* batch = nullptr;
};

// Many replacements made durable together, as git's batch mode does: each new file's data is
// sent to the disk as it is committed, and Flush() waits for all of it with one flush of the
// disk's cache, then gives every new file its name, then syncs each folder once. A crash at any
// moment leaves each target old or new, whole. Replacements that cannot wait (written in place,
// a file system without unnamed files) are put in place when committed, and only their folders
// wait for Flush(). (On Windows each replacement is still flushed as it is committed.)
class SyncBatch {
  public:
    SyncBatch() = default;
    ~SyncBatch();
    SyncBatch(const SyncBatch&) = delete;
    SyncBatch& operator=(const SyncBatch&) = delete;

    // Puts every waiting replacement in place and makes them durable: their data and their
    // folders' entries. One whose data could not be made durable is not put in place; each one's
    // failure is kept for its Placed(). Throws EWriteError naming the first folder that could not
    // be synced.
    void Flush();
    // How many replacements wait for Flush().
    std::size_t Waiting() const { return waiting_.size(); }
    // How many may wait at once: each holds a few descriptors until the flush, and the process
    // may open only so many.
    static std::size_t Capacity();

    // For the file layer: a folder (a descriptor on POSIX) whose entries changed.
    void AddFolder(std::intptr_t folder, const std::filesystem::path& path);

  private:
    friend class FileReplacement;
    struct Folder {
        std::uint64_t device;
        std::uint64_t file;
        std::intptr_t handle;
        std::filesystem::path path;
    };
    std::vector<Folder> folders_;
    std::vector<FileReplacement*> waiting_;
};

// Replaces the file's content with the pieces, one after another: a FileReplacement given them
// all, then committed. Throws what it throws.
void WriteFileAtomically(const std::filesystem::path& path,
                         std::span<const std::string_view> pieces,
                         const WriteOptions& options = {});
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         const WriteOptions& options = {});

// A file read in pieces, opened as ReadFileBytes opens it. With a lock, waits up to
// options.lockWait for another process of ours to let go of the file, then reads the file the
// path names at that moment. Throws EFOpenError.
class FileReader {
  public:
    explicit FileReader(const std::filesystem::path& path, const ReadOptions& options = {});
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Reads up to buffer.size() bytes into buffer; 0 at the end. Throws EFReadError.
    std::size_t Read(std::span<char> buffer);
    // The file as it stood when it was opened.
    const FileIdentity& Identity() const { return identity_; }
    const std::filesystem::path& Path() const { return path_; }

    // The descriptor (POSIX) or HANDLE (Windows) that holds the file and its lock.
    std::intptr_t Handle() const { return handle_; }

  private:
    std::filesystem::path path_;
    FileIdentity identity_;
    std::intptr_t handle_;  // a descriptor (POSIX) or a HANDLE (Windows)
};

// A file's new content written piece by piece into a new file, and put in place whole by
// Commit(); memory stays the same whatever the size. Destroyed without Commit(), it leaves the
// target as it was. The rule: the target is replaced whole, keeping its owner, group, mode,
// extended attributes (ACLs) and links, or it is left as it is and the failure says why.
// - A regular file (a symbolic link followed) is replaced by the new file, which gets the old
//   one's owner, group, mode and extended attributes. On Linux the two are exchanged and the
//   old one checked once more after the exchange; changed meanwhile, it is put back.
// - A file with other links, one in a folder where no file can be made, and one whose owner,
//   group, mode or attributes the new file cannot be given (another user's file), is written
//   in place from the new file: its old content kept aside first, its new size reserved and
//   the file size limit checked, each piece written only where the old content still is, and
//   every terminating signal from outside held until it is whole. A change by another program
//   seen on the way puts the old content back with that change, and fails.
// - Devices and pipes are written as they are when options.streams allows it, else refused.
// Our own processes lock the target from the read (FileReader with FileLock::Exclusive, given
// as options.lockedBy) or from the start of the replacement to its end.
// Throws EFCreateError, EWriteError, EFChangedError.
class FileReplacement {
  public:
    explicit FileReplacement(const std::filesystem::path& path, const WriteOptions& options = {});
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Throws EWriteError.
    void Write(std::string_view bytes);
    // Throws EFCreateError, EWriteError, EFChangedError. With a batch, a new file that can wait
    // is left in it, ready: the batch's Flush() puts it in place. The replacement (and the
    // reader in options.lockedBy) must then live until that Flush(); destroyed before it, the
    // target is left as it was.
    void Commit();
    // After the batch's Flush(): throws what putting this replacement in place threw, if
    // anything. Otherwise does nothing.
    void Placed() const;

  private:
    friend class SyncBatch;
    struct State;
    std::unique_ptr<State> state_;
};

// Bytes kept in a file of the system's temporary folder that no name reaches and that is gone
// when closed: output that waits until it is known to be whole, in little memory.
// Throws EFCreateError, EWriteError, EFReadError.
class SpoolFile {
  public:
    SpoolFile();
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    void Write(std::string_view bytes);
    // Hands what was written to take, from the start, in pieces of at most buffer's size.
    void ReadBack(std::span<char> buffer, const std::function<void(std::string_view)>& take);

  private:
    std::filesystem::path folder_;  // for messages
    std::intptr_t handle_;          // a descriptor (POSIX) or a HANDLE (Windows)
};

// Makes every signal that ends the program from outside (those not ignored) remove a temporary
// file that a save has named but not yet renamed, before the program ends as the signal says.
// For programs that own their signal handling.
void RemoveTemporaryFileOnSignals();

}  // namespace corvalen
