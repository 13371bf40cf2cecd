// The file operations on POSIX calls.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <limits.h>
#include <signal.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

#include "FileSystem.h"
#include "PaneTextErrors.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on a path's links

[[noreturn]] void ThrowOpenError(const fs::path& path, int error) {
    throw EFOpenError("Cannot open file \"" + FullPathText(path) + "\". " + SystemErrorText(error));
}

[[noreturn]] void ThrowCreateError(const fs::path& path, int error) {
    throw EFCreateError("Cannot create file \"" + FullPathText(path) + "\". " +
                        SystemErrorText(error));
}

[[noreturn]] void ThrowWriteError(const fs::path& path, int error) {
    throw EWriteError(FullPathText(path), SystemErrorText(error));
}

[[noreturn]] void ThrowChanged(const fs::path& path) {
    throw EFChangedError("\"" + FullPathText(path) +
                         "\" changed after it was read; it was left as it now is");
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Closes fd once, on every path.
class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (a delayed write error shows here).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Writes all bytes at offset (or at the current position when offset is negative), going on
// after partial writes and interruptions. Returns false with errno set when the system writes
// fewer bytes than asked (a full disk, a file size limit, a reader that went away).
bool WriteAll(int fd, std::string_view bytes, off_t offset = -1) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written =
            offset < 0 ? ::write(fd, data, left) : ::pwrite(fd, data, left, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
        if (offset >= 0) offset += written;
    }
    return true;
}

bool WritePieces(int fd, std::span<const std::string_view> pieces, off_t offset = -1) {
    for (const std::string_view piece : pieces) {
        if (!WriteAll(fd, piece, offset)) return false;
        if (offset >= 0) offset += static_cast<off_t>(piece.size());
    }
    return true;
}

// Holds SIGPIPE and SIGXFSZ back while a save runs, so that a reader that went away or the file
// size limit give a write failure (EPIPE, EFBIG) instead of ending the program. Such a signal
// raised meanwhile is taken off again before the mask is restored; one that was pending before
// is left alone.
class WriteSignalsHeld {
  public:
    WriteSignalsHeld() {
        sigemptyset(&held_);
        sigaddset(&held_, SIGPIPE);
        sigaddset(&held_, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &held_, &old_);
        sigpending(&before_);
    }
    ~WriteSignalsHeld() {
        const int error = errno;
        sigset_t now;
        sigpending(&now);
        for (const int signal : {SIGPIPE, SIGXFSZ}) {
            if (sigismember(&now, signal) == 1 && sigismember(&before_, signal) != 1) {
                sigset_t one;
                sigemptyset(&one);
                sigaddset(&one, signal);
                const timespec zero{0, 0};
                while (sigtimedwait(&one, nullptr, &zero) < 0 && errno == EINTR) {
                }
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        errno = error;
    }
    WriteSignalsHeld(const WriteSignalsHeld&) = delete;
    WriteSignalsHeld& operator=(const WriteSignalsHeld&) = delete;

  private:
    sigset_t held_, old_, before_;
};

// The file a path names once its symbolic links are followed, for a link whose target does
// not exist yet; the path itself when it is no link.
fs::path FollowLinks(fs::path path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error) return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// The same folder, a name that will not be taken: a hidden name made of the target's name
// (cut so that the whole stays within name limits) and a random part.
std::string TemporaryName(const fs::path& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 random(std::random_device{}() ^
                                        (static_cast<std::uint64_t>(::getpid()) << 32));
    std::string name = target.filename().string().substr(0, 200);
    const std::uint64_t tag = random() ^ (counter.fetch_add(1) + attempt);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                  static_cast<unsigned long long>(tag & 0xFFFFFFFFFFFFull));
    return (target.parent_path() / ("." + name + suffix)).string();
}

// The temporary file that a save has named and not yet renamed, for the signal handler: the
// name is written before the flag is set and the flag cleared before the name changes.
char namedTemporary[PATH_MAX];
std::atomic<bool> temporaryNamed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void NoteNamedTemporary(const std::string& name) {
    temporaryNamed.store(false);
    if (name.size() >= sizeof namedTemporary) return;
    std::memcpy(namedTemporary, name.c_str(), name.size() + 1);
    temporaryNamed.store(true);
}

void ForgetNamedTemporary() {
    temporaryNamed.store(false);
}

extern "C" void RemoveTemporaryAndEnd(int signal) {
    if (temporaryNamed.load()) ::unlink(namedTemporary);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// A new file beside the target for its new content. Where the file system can, it has no name
// until Name() gives it one just before the rename, so that a program killed meanwhile leaves
// nothing behind; elsewhere it is named from the start.
class TemporaryFile {
  public:
    TemporaryFile(const fs::path& target, mode_t mode, bool unnamed) : target_(target) {
        if (unnamed) {
            const fs::path folder = target.parent_path();
            fd_ = OpenRetrying(folder.empty() ? "." : folder.c_str(),
                               O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            if (fd_ >= 0) return;
            // File systems without unnamed files say so in one of these ways.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return;
        }
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            name_ = TemporaryName(target, attempt);
            NoteNamedTemporary(name_);
            fd_ = OpenRetrying(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd_ >= 0 || errno != EEXIST) break;
        }
        if (fd_ < 0) {
            ForgetNamedTemporary();
            name_.clear();
        }
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) {
            ::unlink(name_.c_str());
            ForgetNamedTemporary();
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }

    // Closes the file; false (errno set) when a delayed write error shows here.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

    // Gives an unnamed file a name; false with errno when the system will not.
    bool Name() {
        if (!name_.empty()) return true;
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string name = TemporaryName(target_, attempt);
            NoteNamedTemporary(name);
            if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                (errno == ENOENT &&
                 ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)) {
                name_ = name;
                return true;
            }
            if (errno != EEXIST) break;
        }
        const int error = errno;
        ForgetNamedTemporary();
        errno = error;
        return false;
    }

    // Renames the named file over the target; false with errno on failure.
    bool RenameOverTarget() {
        if (::rename(name_.c_str(), target_.c_str()) != 0) return false;
        ForgetNamedTemporary();
        name_.clear();
        return true;
    }

  private:
    fs::path target_;
    int fd_ = -1;
    std::string name_;  // empty while the file has no name
};

// Makes a folder's entries durable after a rename; some file systems cannot, which is no
// failure of the save.
void SyncFolder(const fs::path& folder) {
    const int fd =
        OpenRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

FileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::uint64_t TotalSize(std::span<const std::string_view> pieces) {
    std::uint64_t total = 0;
    for (const std::string_view piece : pieces)
        total += piece.size();
    return total;
}

// EFBIG when the file size limit (RLIMIT_FSIZE) would stop a file of size bytes; 0 otherwise.
int SizeLimitError(std::uint64_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return size > limit.rlim_cur ? EFBIG : 0;
}

// Gives the new file the old one's extended attributes, ACLs (system.posix_acl_access) among
// them. Only security labels that the system will not let us set are left out; any other
// attribute that cannot be copied fails the save, with its name.
void CopyExtendedAttributes(const fs::path& from, int to, const fs::path& named) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) return;  // a file system without them
            ThrowCreateError(named, errno);
        }
        if (size == 0) return;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) ThrowCreateError(named, errno);
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        ssize_t size;
        for (;;) {
            size = ::getxattr(from.c_str(), name, nullptr, 0);
            if (size < 0) break;
            value.resize(static_cast<std::size_t>(size) + 1);
            size = ::getxattr(from.c_str(), name, value.data(), value.size());
            if (size >= 0 || errno != ERANGE) break;
        }
        const bool label = std::strncmp(name, "security.", 9) == 0;
        if (size < 0) {
            if (errno == ENODATA || label) continue;  // gone meanwhile, or a label kept from us
            ThrowCreateError(named, errno);
        }
        if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0 && !label) {
            const int error = errno;
            throw EFCreateError("Cannot create file \"" + FullPathText(named) +
                                "\". Cannot copy its extended attribute " + name + ": " +
                                SystemErrorText(error));
        }
    }
}

// Devices, pipes and sockets: written as they are, with O_TRUNC for what has a length.
void WriteStream(const fs::path& path, std::span<const std::string_view> pieces) {
    FileHandle file(OpenRetrying(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (file.get() < 0) ThrowCreateError(path, errno);
    if (!WritePieces(file.get(), pieces)) ThrowWriteError(path, errno);
    file.Close();
}

// Writes an existing regular file in place, guarded: nothing is changed until the file's new
// size is reserved on the disk and known to be within the file size limit; then the content is
// written over the old and the file cut to its new length. What can still fail half-way cannot
// be known beforehand (an I/O error, a file system that allocates anew on every write).
void WriteInPlaceGuarded(const fs::path& target, const fs::path& named,
                         std::span<const std::string_view> pieces, const WriteOptions& options) {
    FileHandle file(OpenRetrying(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (file.get() < 0) ThrowCreateError(named, errno);
    struct stat info;
    if (::fstat(file.get(), &info) != 0) ThrowCreateError(named, errno);
    if (options.expected && IdentityOf(info) != *options.expected) ThrowChanged(named);

    const std::uint64_t size = TotalSize(pieces);
    if (const int error = SizeLimitError(size)) ThrowWriteError(named, error);
    if (size > 0) {
        const int error = ::posix_fallocate(file.get(), 0, static_cast<off_t>(size));
        if (error != 0) {
            // Where the system reserves by writing zeros past the end, the file may have grown.
            struct stat now;
            if (::fstat(file.get(), &now) == 0 && now.st_size > info.st_size) {
                [[maybe_unused]] const int ignored = ::ftruncate(file.get(), info.st_size);
            }
            ThrowWriteError(named, error);
        }
    }
    if (!WritePieces(file.get(), pieces, 0)) ThrowWriteError(named, errno);
    if (::ftruncate(file.get(), static_cast<off_t>(size)) != 0) ThrowWriteError(named, errno);
    if (::fsync(file.get()) != 0) ThrowWriteError(named, errno);
    if (!file.Close()) ThrowWriteError(named, errno);
}

// Converts the system's text from the character set of the running locale to UTF-8.
std::string FromLocaleCharset(std::string text) {
    const char* charset = nl_langinfo(CODESET);
    if (charset == nullptr || strcasecmp(charset, "UTF-8") == 0 || text.empty()) return text;
    bool ascii = true;
    for (const char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return text;
    const iconv_t converter = iconv_open("UTF-8", charset);
    if (converter == reinterpret_cast<iconv_t>(-1)) return text;
    std::string out(text.size() * 4 + 16, '\0');
    char* in = text.data();
    std::size_t inLeft = text.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    const bool ok =
        iconv(converter, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) &&
        iconv(converter, nullptr, nullptr, &to, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    if (!ok) return text;
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

std::string FullPathText(const fs::path& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    // Dots are resolved by name only, as the path was typed: links are not followed.
    return error ? path.string() : full.lexically_normal().string();
}

std::string ReadFileBytes(const fs::path& path, FileIdentity* identity) {
    // POSIX has no sharing modes: a lock here would bind only programs that take locks
    // themselves, so none is taken, and others may read and write while the file is read.
    FileHandle file(OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) ThrowOpenError(path, errno);
    struct stat info;
    if (::fstat(file.get(), &info) != 0) ThrowOpenError(path, errno);
    if (identity) *identity = IdentityOf(info);

    // One buffer of the file's size and one read for a regular file; the loop goes on until
    // the end for a file that grows meanwhile and for pipes and devices, which know no size.
    std::string bytes(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 65536, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            // A folder opens but cannot be read: that is the open failure to the user.
            if (errno == EISDIR) ThrowOpenError(path, errno);
            throw EFReadError("Cannot read file \"" + FullPathText(path) + "\". " +
                              SystemErrorText(errno));
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

FileReader::FileReader(const fs::path& path)
    : path_(path), handle_(OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (handle_ < 0) ThrowOpenError(path, errno);
    struct stat info;
    if (::fstat(static_cast<int>(handle_), &info) != 0) {
        const int error = errno;
        ::close(static_cast<int>(handle_));
        ThrowOpenError(path, error);
    }
    identity_ = IdentityOf(info);
}

FileReader::~FileReader() {
    Close();
}

void FileReader::Close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

std::size_t FileReader::Read(std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), buffer.data(), buffer.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        // A folder opens but cannot be read: that is the open failure to the user.
        if (errno == EISDIR) ThrowOpenError(path_, errno);
        throw EFReadError("Cannot read file \"" + FullPathText(path_) + "\". " +
                          SystemErrorText(errno));
    }
}

bool FileHolds(const fs::path& path, std::span<const std::string_view> pieces) {
    FileHandle file(OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return false;
    std::vector<char> block(std::size_t{1} << 20);
    std::size_t piece = 0, at = 0;
    for (;;) {
        const ssize_t got = ::read(file.get(), block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got);) {
            while (piece < pieces.size() && at == pieces[piece].size()) {
                ++piece;
                at = 0;
            }
            if (piece == pieces.size()) return false;  // the file is longer
            const std::size_t n =
                std::min(pieces[piece].size() - at, static_cast<std::size_t>(got) - i);
            if (std::memcmp(block.data() + i, pieces[piece].data() + at, n) != 0) return false;
            i += n;
            at += n;
        }
    }
    while (piece < pieces.size() && at == pieces[piece].size()) {
        ++piece;
        at = 0;
    }
    return piece == pieces.size();
}

// A regular file is replaced by a new one renamed over it, unless it has other links, which
// must keep seeing its content: then it is written in place, guarded.
void WriteFileAtomically(const fs::path& path, std::span<const std::string_view> pieces,
                         const WriteOptions& options) {
    const WriteSignalsHeld held;
    struct stat info;
    fs::path target;
    mode_t mode = 0666;  // a new file: the umask applies as the file is created
    bool existing = false;
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            // Devices, pipes and sockets are written as they are, never replaced; a folder
            // fails here with the reason the system gives.
            WriteStream(path, pieces);
            return;
        }
        if (options.expected && IdentityOf(info) != *options.expected) ThrowChanged(path);
        std::error_code error;
        target = fs::canonical(path, error);
        if (error) target = FollowLinks(path);
        mode = info.st_mode & 07777;
        existing = true;
        // Renaming over a file needs only the folder's permission: a file its user may not
        // write (read-only, on a read-only mount) must fail as opening it for writing would.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOSYS) {
            ThrowCreateError(path, errno);
        }
        if (info.st_nlink > 1) {
            WriteInPlaceGuarded(target, path, pieces, options);
            return;
        }
    } else if (errno == ENOENT) {
        if (options.expected) ThrowChanged(path);  // it was read, and is gone
        target = FollowLinks(path);                // a link to a file not made yet stays a link
    } else {
        ThrowCreateError(path, errno);
    }

    const std::uint64_t size = TotalSize(pieces);
    if (const int error = SizeLimitError(size)) ThrowWriteError(path, error);
    // An unnamed file first; should the system refuse it a name, once more with a named one.
    for (const bool unnamed : {true, false}) {
        TemporaryFile temporary(target, mode, unnamed);
        if (temporary.fd() < 0) {
            const int error = errno;
            // A folder where only the file itself may be written: write it in place.
            if (existing && (error == EACCES || error == EPERM || error == EROFS)) {
                WriteInPlaceGuarded(target, path, pieces, options);
                return;
            }
            ThrowCreateError(path, error);
        }
        if (existing) {
            // Root may save another user's file: keep its owner (best effort), then its mode
            // bits, which a change of owner may have cleared.
            if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
                [[maybe_unused]] const int ignored =
                    ::fchown(temporary.fd(), info.st_uid, info.st_gid);
            }
            ::fchmod(temporary.fd(), mode);
            CopyExtendedAttributes(target, temporary.fd(), path);
        }
        if (!WritePieces(temporary.fd(), pieces) || ::fsync(temporary.fd()) != 0) {
            ThrowWriteError(path, errno);
        }
        // The last moment to find that another program changed the file meanwhile.
        if (options.expected) {
            struct stat now;
            if (::stat(target.c_str(), &now) != 0 || IdentityOf(now) != *options.expected) {
                ThrowChanged(path);
            }
        }
        if (!temporary.Name()) {
            if (unnamed && errno != EEXIST) continue;
            ThrowCreateError(path, errno);
        }
        if (!temporary.Close()) ThrowWriteError(path, errno);
        if (!temporary.RenameOverTarget()) ThrowCreateError(path, errno);
        SyncFolder(target.parent_path());
        return;
    }
}

void WriteFileAtomically(const fs::path& path, std::string_view bytes,
                         const WriteOptions& options) {
    const std::string_view pieces[] = {bytes};
    WriteFileAtomically(path, pieces, options);
}

void RemoveTemporaryFileOnSignals() {
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndEnd;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

std::string SystemErrorText(int error) {
    char buffer[256] = {};
    // strerror_r is the XSI one (int) or the GNU one (char*) depending on the C library.
    struct Pick {
        const char* buffer;
        const char* operator()(int result) const { return result == 0 ? buffer : ""; }
        const char* operator()(const char* result) const { return result ? result : ""; }
    };
    // The text is in the language and character set of the running locale.
    std::string text = FromLocaleCharset(Pick{buffer}(::strerror_r(error, buffer, sizeof buffer)));
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        if (last > ' ' && last != '.' && last != 0x7F) break;
        text.pop_back();
    }
    return text;
}

}  // namespace corvalen
