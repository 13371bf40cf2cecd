// The file operations on Win32 calls, with wide-character paths throughout.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "CodePage.h"
#include "FileSystem.h"
#include "FileSystemErrors.h"
#include "PaneTextErrors.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;

// ReadFile and WriteFile take a DWORD count: larger files go in requests of this size.
constexpr std::size_t kLargestRequest = std::size_t{1} << 30;

// Closes a handle once, on every path.
class Handle {
  public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // Gives the handle up without closing it.
    void Release() { handle_ = INVALID_HANDLE_VALUE; }
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void Reset(HANDLE handle) {
        Close();
        handle_ = handle;
    }
    // Closes now and reports whether the close succeeded.
    bool Close() {
        if (!ok()) return true;
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

  private:
    HANDLE handle_;
};

std::string WideToUtf8(const wchar_t* text, int length) {
    if (length == 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), size, nullptr, nullptr);
    }
    return bytes;
}

std::string WideToUtf8(const std::wstring& text) {
    return WideToUtf8(text.data(), static_cast<int>(text.size()));
}

FileIdentity IdentityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return {};
    FILE_BASIC_INFO basic{};
    const bool changed = GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
    return {info.dwVolumeSerialNumber,
            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
            (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
            static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                      info.ftLastWriteTime.dwLowDateTime),
            changed ? static_cast<std::int64_t>(basic.ChangeTime.QuadPart) : 0};
}

DWORD LinkCount(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(file, &info) ? info.nNumberOfLinks : 1;
}

bool SetSize(HANDLE file, std::uint64_t size) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// Writes all bytes; false (the error in GetLastError) when the system writes fewer than asked.
bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t request = bytes.size() < kLargestRequest ? bytes.size() : kLargestRequest;
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), static_cast<DWORD>(request), &written, nullptr)) {
            return false;
        }
        if (written == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

// Paths in the device namespace (\\.\NUL, \\.\COM1, \\.\PhysicalDrive0) name no file in a
// folder: they are written as they are, never replaced.
bool IsDevicePath(const std::wstring& path) {
    return path.size() >= 4 && (path[0] == L'\\' || path[0] == L'/') &&
           (path[1] == L'\\' || path[1] == L'/') && path[2] == L'.' &&
           (path[3] == L'\\' || path[3] == L'/');
}

// The file a handle has open, as a path the wide calls take, its links followed; empty when the
// system cannot tell.
std::wstring FinalPath(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

// Creates a new file beside target, named after it with a part that no other save uses; on
// failure returns INVALID_HANDLE_VALUE and sets error.
HANDLE CreateTemporary(const fs::path& target, std::wstring& name, DWORD& error) {
    static std::atomic<unsigned> counter{0};
    const std::wstring folder = target.parent_path().wstring();
    const std::wstring base = target.filename().wstring().substr(0, 200);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        wchar_t tag[48];
        std::swprintf(tag, sizeof tag / sizeof tag[0], L".%lx-%llx-%x.tmp", GetCurrentProcessId(),
                      static_cast<unsigned long long>(GetTickCount64()), counter.fetch_add(1));
        name = folder.empty() ? L"." + base + tag : folder + L"\\." + base + tag;
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

// Takes our processes' lock on an open file: a byte far beyond any end of file, which no read
// or write touches, locked exclusively or shared. Waits up to wait; false on time out.
bool LockWaiting(HANDLE file, FileLock lock, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    DWORD pause = 2;
    for (;;) {
        OVERLAPPED at{};
        at.Offset = 0xFFFFFFFE;
        at.OffsetHigh = 0x7FFFFFFF;
        const DWORD flags =
            LOCKFILE_FAIL_IMMEDIATELY | (lock == FileLock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (LockFileEx(file, flags, 0, 1, 0, &at)) return true;
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
            return true;  // a file system without locks: nothing to wait for
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Sleep(pause);
        pause = std::min<DWORD>(pause * 2, 50);
    }
}

// Whether one of our processes holds its lock on the file at path (and so has it open).
bool LockedByUs(const std::wstring& path) {
    Handle other(CreateFileW(path.c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!other.ok()) return false;
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFE;
    at.OffsetHigh = 0x7FFFFFFF;
    if (!LockFileEx(other.get(), LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return true;
    UnlockFileEx(other.get(), 0, 1, 0, &at);
    return false;
}

// Opens a file as options say: with an exclusive lock also for writing (the file is then
// written through this handle), others only reading; without, others may read, not write.
// A handle another program has open for writing makes this one wait, as our lock does.
HANDLE OpenForReading(const fs::path& path, const ReadOptions& options) {
    const bool exclusive = options.lock == FileLock::Exclusive;
    const DWORD access = GENERIC_READ | (exclusive ? GENERIC_WRITE : 0);
    const DWORD share = FILE_SHARE_READ | (exclusive ? FILE_SHARE_DELETE : 0);
    const auto deadline = std::chrono::steady_clock::now() + options.lockWait;
    // Once our lock was seen, a missing file is our holder putting its new file in the old one's
    // place, which may leave the name empty for a moment (the old file moved aside first).
    bool waited = false;
    // Our holder may let go between a failed open and the look at its lock: one more open tells.
    bool retried = false;
    HANDLE file;
    for (;;) {
        file = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) break;
        const DWORD error = GetLastError();
        const bool replacing = waited && error == ERROR_FILE_NOT_FOUND;
        // Only our own processes are waited for; another program's handle fails the open now.
        if (options.lock == FileLock::None || (error != ERROR_SHARING_VIOLATION && !replacing)) {
            ThrowOpenError(path, error);
        }
        if (!replacing && !LockedByUs(path.wstring())) {
            if (retried) ThrowOpenError(path, error);
            retried = true;
            continue;
        }
        waited = true;
        retried = false;
        if (std::chrono::steady_clock::now() >= deadline) {
            if (replacing) ThrowOpenError(path, error);
            ThrowLockedOpen(path, options.lockWait);
        }
        Sleep(20);
    }
    Handle held(file);
    if (options.regularOnly && GetFileType(file) != FILE_TYPE_DISK) {
        ThrowNotRegularOpen(path);
    }
    if (options.lock != FileLock::None && GetFileType(file) == FILE_TYPE_DISK &&
        !LockWaiting(file, options.lock, options.lockWait)) {
        ThrowLockedOpen(path, options.lockWait);
    }
    held.Release();
    return file;
}

// Copies size bytes from the start of from over the start of to, through one buffer. False (the
// error in GetLastError) on failure; *touched tells whether any byte reached to.
bool CopyContent(HANDLE from, HANDLE to, std::uint64_t size, bool* touched) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(from, start, nullptr, FILE_BEGIN) ||
        !SetFilePointerEx(to, start, nullptr, FILE_BEGIN)) {
        return false;
    }
    std::string buffer(std::size_t{1} << 20, '\0');
    for (std::uint64_t done = 0; done < size;) {
        const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(size - done, buffer.size()));
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), want, &got, nullptr)) return false;
        if (got == 0) {
            SetLastError(ERROR_HANDLE_EOF);
            return false;
        }
        if (!WriteAll(to, std::string_view(buffer.data(), got))) return false;
        *touched = true;
        done += got;
    }
    return true;
}

// Reads up to size bytes at offset, whatever the handle's position; the count read, 0 on failure.
DWORD ReadAt(HANDLE file, char* data, DWORD size, std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return ReadFile(file, data, size, &got, &at) ? got : 0;
}

// Whether the first size bytes of two files are the same, read through two fixed buffers.
bool SameBytes(HANDLE a, HANDLE b, std::uint64_t size) {
    std::string left(std::size_t{1} << 18, '\0'), right(left.size(), '\0');
    for (std::uint64_t at = 0; at < size;) {
        const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(size - at, left.size()));
        const DWORD got = ReadAt(a, left.data(), want, at);
        if (got == 0 || ReadAt(b, right.data(), got, at) != got) return false;
        if (left.compare(0, got, right, 0, got) != 0) return false;
        at += got;
    }
    return true;
}

// The user's temporary folder; empty (the error in GetLastError) when the system gives none.
std::wstring TemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return {};
    return std::wstring(folder, length);
}

// The temporary folder for messages: where the system refuses the folder (its path too long),
// the setting it read, the first of TMP, TEMP and USERPROFILE that is set, as the system reads
// them.
std::wstring TemporaryFolderName() {
    std::wstring folder = TemporaryFolder();
    for (const wchar_t* variable : {L"TMP", L"TEMP", L"USERPROFILE"}) {
        if (!folder.empty()) break;
        folder.resize(GetEnvironmentVariableW(variable, nullptr, 0));
        const DWORD length =
            GetEnvironmentVariableW(variable, folder.data(), static_cast<DWORD>(folder.size()));
        folder.resize(length < folder.size() ? length : 0);
    }
    return folder;
}

// A new file in the user's temporary folder, removed when closed. A failure names forPath.
HANDLE CreateUnnamedTemporary(const fs::path& forPath) {
    const std::wstring folder = TemporaryFolder();
    if (folder.empty()) ThrowCreateError(forPath, static_cast<int>(GetLastError()));
    static std::atomic<unsigned> counter{0};
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        wchar_t tag[64];
        std::swprintf(tag, sizeof tag / sizeof tag[0], L".corvalen-%lx-%x.tmp",
                      GetCurrentProcessId(), counter.fetch_add(1));
        const std::wstring staging = folder + tag;
        const HANDLE file =
            CreateFileW(staging.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    ThrowCreateError(forPath, static_cast<int>(GetLastError()));
}

}  // namespace

std::string FullPathText(const fs::path& path) {
    const std::wstring given = path.wstring();
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return WideToUtf8(given);
        if (length < full.size()) {
            full.resize(length);
            return WideToUtf8(full);
        }
        full.resize(length);
    }
}

std::string ReadFileBytes(const fs::path& path, FileIdentity* identity,
                          const ReadOptions& options) {
    // Others may read the file meanwhile, but not write it.
    Handle file(OpenForReading(path, options));
    if (identity) *identity = IdentityOf(file.get());

    // One buffer of the file's size and one read for a file on disk; consoles, pipes and devices
    // know no size and are read to their end.
    LARGE_INTEGER size{};
    const bool sized =
        GetFileType(file.get()) == FILE_TYPE_DISK && GetFileSizeEx(file.get(), &size) != 0;
    std::string bytes(sized && size.QuadPart > 0 ? static_cast<std::size_t>(size.QuadPart) + 1
                                                 : std::size_t{65536},
                      '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const std::size_t left = bytes.size() - used;
        const std::size_t request = left < kLargestRequest ? left : kLargestRequest;
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + used, static_cast<DWORD>(request), &got,
                      nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;  // the end
            ThrowReadError(path, static_cast<int>(error));
        }
        if (got == 0) break;
        used += got;
    }
    bytes.resize(used);
    return bytes;
}

FileReader::FileReader(const fs::path& path, const ReadOptions& options) : path_(path) {
    const HANDLE file = OpenForReading(path, options);
    handle_ = reinterpret_cast<std::intptr_t>(file);
    identity_ = IdentityOf(file);
}

FileReader::~FileReader() {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::size_t FileReader::Read(std::span<char> buffer) {
    const std::size_t request = buffer.size() < kLargestRequest ? buffer.size() : kLargestRequest;
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer.data(), static_cast<DWORD>(request),
                  &got, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // the end
        ThrowReadError(path_, static_cast<int>(error));
    }
    return got;
}

// How a replacement puts its new content in place.
enum class ReplacementKind {
    New,      // no file yet: the new file is given the name
    Replace,  // the new file takes the old one's place
    InPlace,  // the new content is copied over the old file's own
    Stream    // a device, console or pipe, written as it is
};

struct FileReplacement::State {
    fs::path path;  // as given, for the messages
    WriteOptions options;
    ReplacementKind kind = ReplacementKind::New;
    fs::path target;    // the path with its links followed
    Handle existing;    // the old file, shared with no one, without options.lockedBy
    Handle file;        // where the new content goes
    std::wstring name;  // the new file's name, while it has one to remove
    std::uint64_t written = 0;
    bool done = false;

    ~State() {
        file.Close();
        if (!name.empty()) DeleteFileW(name.c_str());
    }

    HANDLE Old() const {
        return options.lockedBy ? reinterpret_cast<HANDLE>(options.lockedBy->Handle())
                                : existing.get();
    }

    // The new file beside the target; false (error set) when the folder will not take one.
    bool CreateBeside(DWORD& error) {
        file.Reset(CreateTemporary(target, name, error));
        if (!file.ok()) name.clear();
        return file.ok();
    }

    // Storage for content copied in place: the new file beside the target when there is one,
    // else one in the user's temporary folder, removed when closed.
    void CreateStaging() {
        if (file.ok()) return;
        file.Reset(CreateUnnamedTemporary(path));
    }

    void Start() {
        const std::wstring given = path.wstring();
        if (IsDevicePath(given)) {
            if (!options.streams) {
                ThrowNotRegularCreate(path);
            }
            kind = ReplacementKind::Stream;
            file.Reset(CreateFileW(given.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file.ok()) ThrowCreateError(path, GetLastError());
            return;
        }
        if (!options.lockedBy) {
            // The file as it stands, opened as a save opens it (sharing nothing): a file that
            // another program has open, a read-only file and a folder fail here, before anything
            // is written. Another of our processes is waited for.
            const auto deadline = std::chrono::steady_clock::now() + options.lockWait;
            for (;;) {
                existing.Reset(CreateFileW(given.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
                if (existing.ok() || GetLastError() != ERROR_SHARING_VIOLATION) break;
                // Only our own lock is waited for; another program's handle fails the save now.
                const bool ours = LockedByUs(given);
                if (!ours || std::chrono::steady_clock::now() >= deadline) {
                    if (ours) {
                        ThrowLockedCreate(path, options.lockWait);
                    }
                    ThrowCreateError(path, ERROR_SHARING_VIOLATION);
                }
                Sleep(20);
            }
            if (!existing.ok()) {
                const DWORD error = GetLastError();
                if (error != ERROR_FILE_NOT_FOUND) ThrowCreateError(path, error);
                if (options.expected) ThrowChanged(path);  // it was read, and is gone
                kind = ReplacementKind::New;
                target = path;
                DWORD created = 0;
                if (!CreateBeside(created)) ThrowCreateError(path, created);
                return;
            }
        }
        if (GetFileType(Old()) != FILE_TYPE_DISK) {
            // Consoles, pipes and devices (CON, NUL, ...) are written as they are.
            if (!options.streams) {
                ThrowNotRegularCreate(path);
            }
            kind = ReplacementKind::Stream;
            HANDLE copy = INVALID_HANDLE_VALUE;
            DuplicateHandle(GetCurrentProcess(), Old(), GetCurrentProcess(), &copy, 0, FALSE,
                            DUPLICATE_SAME_ACCESS);
            file.Reset(copy);
            return;
        }
        kind = ReplacementKind::InPlace;
        if (options.expected && IdentityOf(Old()) != *options.expected) ThrowChanged(path);
        // A symbolic link is followed: the file it names is replaced, the link stays.
        target = path;
        const std::wstring final = FinalPath(Old());
        if (!final.empty()) target = final;
        // Other links must keep seeing the file's content: it is written in place.
        if (LinkCount(Old()) > 1) return CreateStaging();
        DWORD error = 0;
        if (!CreateBeside(error)) {
            // A folder where only the file itself may be written: it is written in place.
            if (error == ERROR_ACCESS_DENIED) return CreateStaging();
            ThrowCreateError(path, error);
        }
        kind = ReplacementKind::Replace;
    }

    void Commit() {
        if (kind == ReplacementKind::Stream) {
            if (!file.Close()) ThrowWriteError(path, GetLastError());
            return;
        }
        LARGE_INTEGER size{};
        if (options.keepUnchanged && kind != ReplacementKind::New && GetFileSizeEx(Old(), &size) &&
            static_cast<std::uint64_t>(size.QuadPart) == written &&
            SameBytes(file.get(), Old(), written)) {
            return;
        }
        if (!FlushFileBuffers(file.get())) ThrowWriteError(path, GetLastError());
        if (kind == ReplacementKind::InPlace) return WriteInPlace();
        if (!file.Close()) ThrowWriteError(path, GetLastError());
        if (kind == ReplacementKind::Replace) {
            // Nobody else could write the file since it was checked: our handle shares no write.
            if (IdentityOf(Old()) != options.expected.value_or(IdentityOf(Old()))) {
                ThrowChanged(path);
            }
            existing.Close();
        }
        const std::wstring targetName = target.wstring();
        // ReplaceFileW keeps the old file's attributes, security and creation time; where it
        // cannot (a new file, a file system that lacks it), a plain rename over the old file.
        if (kind == ReplacementKind::Replace &&
            ReplaceFileW(targetName.c_str(), name.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                         nullptr, nullptr)) {
            name.clear();
            return;
        }
        const DWORD flags = MOVEFILE_WRITE_THROUGH |
                            (kind == ReplacementKind::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (!MoveFileExW(name.c_str(), targetName.c_str(), flags)) {
            const DWORD error = GetLastError();
            if (kind == ReplacementKind::New &&
                (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
                throw EFChangedError("\"" + FullPathText(path) +
                                     "\" was made by another program while it was written; it "
                                     "was left as it now is");
            }
            ThrowCreateError(path, error);
        }
        name.clear();
    }

    // Copies the new content over the old, guarded: its new size is set first, which reserves
    // the room on the disk, and only then is the content written over the old and the file cut
    // to its length. What can still fail half-way cannot be known beforehand (an I/O error, a
    // network drive); the message then says what the file holds.
    void WriteInPlace() {
        HANDLE out = Old();
        if (options.expected && IdentityOf(out) != *options.expected) ThrowChanged(path);
        LARGE_INTEGER old{};
        if (!GetFileSizeEx(out, &old)) ThrowCreateError(path, GetLastError());
        if (written > static_cast<std::uint64_t>(old.QuadPart) && !SetSize(out, written)) {
            const DWORD error = GetLastError();
            SetSize(out, static_cast<std::uint64_t>(old.QuadPart));
            ThrowWriteError(path, error);
        }
        bool touched = false;
        const auto fail = [&](WriteOutcome outcome) {
            throw EWriteError(FullPathText(path), SystemErrorText(static_cast<int>(GetLastError())),
                              touched ? outcome : WriteOutcome::Untouched);
        };
        if (!CopyContent(file.get(), out, written, &touched)) fail(WriteOutcome::Damaged);
        touched = true;
        if (!SetSize(out, written)) fail(WriteOutcome::Damaged);
        if (!FlushFileBuffers(out)) fail(WriteOutcome::WholeWritten);
        if (!options.lockedBy && !existing.Close()) fail(WriteOutcome::WholeWritten);
    }
};

FileReplacement::FileReplacement(const fs::path& path, const WriteOptions& options)
    : state_(new State{}) {
    state_->path = path;
    state_->options = options;
    state_->Start();
}

FileReplacement::~FileReplacement() = default;

void FileReplacement::Write(std::string_view bytes) {
    if (state_->done) return;
    if (!WriteAll(state_->file.get(), bytes)) ThrowWriteError(state_->path, GetLastError());
    state_->written += bytes.size();
}

// Each replacement is flushed as it is committed: the batch has nothing left to do.
SyncBatch::~SyncBatch() = default;
void SyncBatch::AddFolder(std::intptr_t, const fs::path&) {}
void SyncBatch::Flush() {}
std::size_t SyncBatch::Capacity() {
    return 1;
}

void FileReplacement::Commit() {
    if (state_->done) return;
    state_->Commit();
    state_->done = true;
}

void FileReplacement::Placed() const {}

// Console programs end on Ctrl+C before a named temporary file could be removed here; the
// temporary file is removed on every other path of a save.
void RemoveTemporaryFileOnSignals() {}

SpoolFile::SpoolFile()
    : folder_(TemporaryFolderName()),
      handle_(reinterpret_cast<std::intptr_t>(CreateUnnamedTemporary(folder_))) {}

SpoolFile::~SpoolFile() {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void SpoolFile::Write(std::string_view bytes) {
    if (!WriteAll(reinterpret_cast<HANDLE>(handle_), bytes))
        ThrowWriteError(folder_, static_cast<int>(GetLastError()));
}

void SpoolFile::ReadBack(std::span<char> buffer,
                         const std::function<void(std::string_view)>& take) {
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        ThrowReadError(folder_, static_cast<int>(GetLastError()));
    const DWORD request = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), kLargestRequest));
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), request, &got, nullptr))
            ThrowReadError(folder_, static_cast<int>(GetLastError()));
        if (got == 0) return;
        take(std::string_view(buffer.data(), got));
    }
}

}  // namespace corvalen
