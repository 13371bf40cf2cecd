// The file operations on POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "FileSystem.h"
#include "PaneTextErrors.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWriteError = "Stream write error";
constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on a path's links

[[noreturn]] void ThrowOpenError(const fs::path& path, int error) {
    throw EFOpenError("Cannot open file \"" + FullPathText(path) + "\". " + SystemErrorText(error));
}

[[noreturn]] void ThrowCreateError(const fs::path& path, int error) {
    throw EFCreateError("Cannot create file \"" + FullPathText(path) + "\". " +
                        SystemErrorText(error));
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

// Writes all bytes, going on after partial writes and interruptions. Returns false with errno
// set when the system writes fewer bytes than asked (a full disk, a file size limit).
bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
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
    }
    return true;
}

// Writes to a pipe or socket with SIGPIPE held back, so that a reader that went away gives
// EPIPE (a write failure) instead of ending the program. A SIGPIPE raised by this write is
// taken off again before the mask is restored; one that was pending before is left alone.
bool WriteAllWithoutSigpipe(int fd, std::string_view bytes) {
    sigset_t sigpipe, old, pending;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe, &old);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    const bool ok = WriteAll(fd, bytes);
    const int error = errno;
    if (!ok && error == EPIPE && !wasPending) {
        const timespec zero{0, 0};
        while (sigtimedwait(&sigpipe, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return ok;
}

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

// Creates a new temporary file beside target; returns its fd and name, or -1 with errno.
int CreateTemporary(const fs::path& target, mode_t mode, std::string& name) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName(target, attempt);
        const int fd = OpenRetrying(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Makes a folder's entries durable after a rename; some file systems cannot, which is no
// failure of the save.
void SyncFolder(const fs::path& folder) {
    const int fd =
        OpenRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The old way: create or empty the file itself, then write it. named is the path the caller
// gave, for the message.
void WriteInPlace(const fs::path& path, const fs::path& named, std::string_view bytes, int flags,
                  bool regular) {
    FileHandle file(OpenRetrying(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() < 0) ThrowCreateError(named, errno);
    const bool ok =
        regular ? WriteAll(file.get(), bytes) : WriteAllWithoutSigpipe(file.get(), bytes);
    if (!ok) throw EWriteError(kWriteError);
    if (regular && ::fsync(file.get()) != 0) throw EWriteError(kWriteError);
    if (!file.Close() && regular) throw EWriteError(kWriteError);
}

}  // namespace

std::string FullPathText(const fs::path& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    // Dots are resolved by name only, as the path was typed: links are not followed.
    return error ? path.string() : full.lexically_normal().string();
}

std::string ReadFileBytes(const fs::path& path) {
    // POSIX has no sharing modes: a lock here would bind only programs that take locks
    // themselves, so none is taken, and others may read and write while the file is read.
    FileHandle file(OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) ThrowOpenError(path, errno);
    struct stat info;
    if (::fstat(file.get(), &info) != 0) ThrowOpenError(path, errno);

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

// A regular file is replaced by a new one renamed over it: another hard link to the old file
// keeps the old content, as with every editor that saves this way.
void WriteFileAtomically(const fs::path& path, std::string_view bytes) {
    struct stat info;
    fs::path target;
    mode_t mode = 0666;  // a new file: the umask applies as the file is created
    bool existing = false;
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            // Devices, pipes and sockets are written as they are, never replaced; a folder
            // fails here with the reason the system gives.
            WriteInPlace(path, path, bytes, O_TRUNC, false);
            return;
        }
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
    } else if (errno == ENOENT) {
        target = FollowLinks(path);  // a link to a file not made yet stays a link
    } else {
        ThrowCreateError(path, errno);
    }

    std::string temporary;
    FileHandle file(CreateTemporary(target, mode, temporary));
    if (file.get() < 0) {
        const int error = errno;
        // A folder where only the file itself may be written: write it in place.
        if (error == EACCES || error == EPERM || error == EROFS) {
            WriteInPlace(target, path, bytes, O_CREAT | O_TRUNC, true);
            return;
        }
        ThrowCreateError(path, error);
    }

    if (existing) {
        // Root may save another user's file: keep its owner (best effort), then its mode bits,
        // which a change of owner may have cleared.
        if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(file.get(), info.st_uid, info.st_gid);
        }
        ::fchmod(file.get(), mode);
    }
    if (!WriteAll(file.get(), bytes) || ::fsync(file.get()) != 0 || !file.Close()) {
        ::unlink(temporary.c_str());
        throw EWriteError(kWriteError);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        ThrowCreateError(path, error);
    }
    SyncFolder(target.parent_path());
}

std::string SystemErrorText(int error) {
    char buffer[256] = {};
    // strerror_r is the XSI one (int) or the GNU one (char*) depending on the C library.
    struct Pick {
        const char* buffer;
        const char* operator()(int result) const { return result == 0 ? buffer : ""; }
        const char* operator()(const char* result) const { return result ? result : ""; }
    };
    std::string text = Pick{buffer}(::strerror_r(error, buffer, sizeof buffer));
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        if (last > ' ' && last != '.' && last != 0x7F) break;
        text.pop_back();
    }
    return text;
}

}  // namespace corvalen
