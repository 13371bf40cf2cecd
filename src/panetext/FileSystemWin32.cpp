// The file operations on Win32 calls, with wide-character paths throughout.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FileSystem.h"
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

[[noreturn]] void ThrowOpenError(const fs::path& path, DWORD error) {
    throw EFOpenError("Cannot open file \"" + FullPathText(path) + "\". " +
                      SystemErrorText(static_cast<int>(error)));
}

[[noreturn]] void ThrowCreateError(const fs::path& path, DWORD error) {
    throw EFCreateError("Cannot create file \"" + FullPathText(path) + "\". " +
                        SystemErrorText(static_cast<int>(error)));
}

[[noreturn]] void ThrowWriteError(const fs::path& path, DWORD error) {
    throw EWriteError(FullPathText(path), SystemErrorText(static_cast<int>(error)));
}

[[noreturn]] void ThrowChanged(const fs::path& path) {
    throw EFChangedError("\"" + FullPathText(path) +
                         "\" changed after it was read; it was left as it now is");
}

FileIdentity IdentityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return {};
    return {info.dwVolumeSerialNumber,
            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
            (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
            static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                      info.ftLastWriteTime.dwLowDateTime)};
}

DWORD LinkCount(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(file, &info) ? info.nNumberOfLinks : 1;
}

std::uint64_t TotalSize(std::span<const std::string_view> pieces) {
    std::uint64_t total = 0;
    for (const std::string_view piece : pieces)
        total += piece.size();
    return total;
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

bool WritePieces(HANDLE file, std::span<const std::string_view> pieces) {
    for (const std::string_view piece : pieces) {
        if (!WriteAll(file, piece)) return false;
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
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

// Writes the open file in place, guarded: its new size is set first, which reserves the room on
// the disk, and only then is the content written over the old and the file cut to its length.
// What can still fail half-way cannot be known beforehand (an I/O error, a network drive).
void WriteInPlaceGuarded(const fs::path& path, Handle& file,
                         std::span<const std::string_view> pieces) {
    const std::uint64_t size = TotalSize(pieces);
    LARGE_INTEGER old{};
    if (!GetFileSizeEx(file.get(), &old)) ThrowCreateError(path, GetLastError());
    if (size > static_cast<std::uint64_t>(old.QuadPart) && !SetSize(file.get(), size)) {
        const DWORD error = GetLastError();
        SetSize(file.get(), static_cast<std::uint64_t>(old.QuadPart));
        ThrowWriteError(path, error);
    }
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) ||
        !WritePieces(file.get(), pieces) || !SetSize(file.get(), size) ||
        !FlushFileBuffers(file.get())) {
        ThrowWriteError(path, GetLastError());
    }
    if (!file.Close()) ThrowWriteError(path, GetLastError());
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

std::string ReadFileBytes(const fs::path& path, FileIdentity* identity) {
    // Others may read the file meanwhile, but not write it.
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) ThrowOpenError(path, GetLastError());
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
            throw EFReadError("Cannot read file \"" + FullPathText(path) + "\". " +
                              SystemErrorText(static_cast<int>(error)));
        }
        if (got == 0) break;
        used += got;
    }
    bytes.resize(used);
    return bytes;
}

FileReader::FileReader(const fs::path& path) : path_(path) {
    // Others may read the file meanwhile, but not write it.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowOpenError(path, GetLastError());
    handle_ = reinterpret_cast<std::intptr_t>(file);
    identity_ = IdentityOf(file);
}

FileReader::~FileReader() {
    Close();
}

void FileReader::Close() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

std::size_t FileReader::Read(std::span<char> buffer) {
    const std::size_t request = buffer.size() < kLargestRequest ? buffer.size() : kLargestRequest;
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer.data(), static_cast<DWORD>(request),
                  &got, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // the end
        throw EFReadError("Cannot read file \"" + FullPathText(path_) + "\". " +
                          SystemErrorText(static_cast<int>(error)));
    }
    return got;
}

bool FileHolds(const fs::path& path, std::span<const std::string_view> pieces) {
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) return false;
    std::string block(std::size_t{1} << 20, '\0');
    std::size_t piece = 0, at = 0;
    const auto skipEmpty = [&] {
        while (piece < pieces.size() && at == pieces[piece].size()) {
            ++piece;
            at = 0;
        }
    };
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) {
            return false;
        }
        if (got == 0) break;
        for (std::size_t i = 0; i < got;) {
            skipEmpty();
            if (piece == pieces.size()) return false;  // the file is longer
            const std::size_t n = std::min<std::size_t>(pieces[piece].size() - at, got - i);
            if (block.compare(i, n, pieces[piece].substr(at, n)) != 0) return false;
            i += n;
            at += n;
        }
    }
    skipEmpty();
    return piece == pieces.size();
}

void WriteFileAtomically(const fs::path& path, std::span<const std::string_view> pieces,
                         const WriteOptions& options) {
    const std::wstring given = path.wstring();
    if (IsDevicePath(given)) {
        Handle device(CreateFileW(given.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!device.ok()) ThrowCreateError(path, GetLastError());
        if (!WritePieces(device.get(), pieces)) ThrowWriteError(path, GetLastError());
        return;
    }

    // The file as it stands, opened as a save opens it (sharing nothing): a file that another
    // program has open, a read-only file and a folder fail here, before anything is written.
    Handle existing(CreateFileW(given.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    fs::path target = path;
    const bool replacing = existing.ok();
    if (replacing) {
        if (GetFileType(existing.get()) != FILE_TYPE_DISK) {
            // Consoles, pipes and devices (CON, NUL, ...) are written as they are.
            if (!WritePieces(existing.get(), pieces)) ThrowWriteError(path, GetLastError());
            return;
        }
        if (options.expected && IdentityOf(existing.get()) != *options.expected) ThrowChanged(path);
        // Other links must keep seeing the file's content: write it in place.
        if (LinkCount(existing.get()) > 1) {
            WriteInPlaceGuarded(path, existing, pieces);
            return;
        }
        // A symbolic link is followed: the file it names is replaced, the link stays.
        const std::wstring final = FinalPath(existing.get());
        if (!final.empty()) target = final;
    } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        ThrowCreateError(path, error);
    } else if (options.expected) {
        ThrowChanged(path);  // it was read, and is gone
    }

    std::wstring temporaryName;
    DWORD temporaryError = 0;
    Handle temporary(CreateTemporary(target, temporaryName, temporaryError));
    if (!temporary.ok()) {
        // A folder where only the file itself may be written: write it in place.
        if (temporaryError == ERROR_ACCESS_DENIED && replacing) {
            WriteInPlaceGuarded(path, existing, pieces);
            return;
        }
        ThrowCreateError(path, temporaryError);
    }

    if (!WritePieces(temporary.get(), pieces) || !FlushFileBuffers(temporary.get()) ||
        !temporary.Close()) {
        const DWORD error = GetLastError();
        temporary.Close();
        DeleteFileW(temporaryName.c_str());
        ThrowWriteError(path, error);
    }
    // The handle that shares nothing has kept other writers out since the check above.
    existing.Close();

    const std::wstring targetName = target.wstring();
    // ReplaceFileW keeps the old file's attributes, security and creation time; where it cannot
    // (a new file, a file system that lacks it), a plain rename over the old file.
    if (replacing && ReplaceFileW(targetName.c_str(), temporaryName.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return;
    }
    if (!MoveFileExW(temporaryName.c_str(), targetName.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporaryName.c_str());
        ThrowCreateError(path, error);
    }
}

void WriteFileAtomically(const fs::path& path, std::string_view bytes,
                         const WriteOptions& options) {
    const std::string_view pieces[] = {bytes};
    WriteFileAtomically(path, pieces, options);
}

// Console programs end on Ctrl+C before a named temporary file could be removed here; the
// temporary file is removed on every other path of a save.
void RemoveTemporaryFileOnSignals() {}

std::string SystemErrorText(int error) {
    wchar_t* buffer = nullptr;
    // Language 0: the system's own language, as the user reads it.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    LocalFree(buffer);
    // Blanks, control characters and full stops at the end go; the Chinese full stop too.
    while (!text.empty()) {
        const wchar_t last = text.back();
        if (last > L' ' && last != L'.' && last != 0x7F && last != 0x3000 && last != 0x3002) break;
        text.pop_back();
    }
    return WideToUtf8(text);
}

}  // namespace corvalen
