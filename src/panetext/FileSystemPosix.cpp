// The file operations on POSIX calls.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "FileSystem.h"
#include "FileSystemErrors.h"
#include "PaneTextErrors.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on a path's links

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
    FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    // Gives the descriptor up without closing it.
    void Release() { fd_ = -1; }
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
// *wrote, when given, counts the bytes written.
bool WriteAll(int fd, std::string_view bytes, off_t offset = -1, std::size_t* wrote = nullptr) {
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
        if (wrote) *wrote += static_cast<std::size_t>(written);
        if (offset >= 0) offset += written;
    }
    return true;
}

// The system's temporary folder.
std::string TemporaryFolder() {
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    return error ? std::string("/tmp") : temporary.string();
}

// A file in the system's temporary folder that no name reaches, gone when closed: unnamed where
// the file system can make one, else named and removed at once. A failure names forPath.
int CreateUnnamedTemporary(const fs::path& forPath) {
    const std::string where = TemporaryFolder();
    const int fd = OpenRetrying(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string pattern = where + "/.corvalen-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named < 0) ThrowCreateError(forPath, errno);
    ::unlink(pattern.c_str());
    return named;
}

// Holds SIGPIPE and SIGXFSZ back while a save writes, so that a reader that went away or the
// file size limit give a write failure (EPIPE, EFBIG) instead of ending the program. Such a
// signal raised meanwhile is taken off again before the mask is restored; one that was pending
// before is left alone.
class WriteSignalsHeld {
  public:
    WriteSignalsHeld() {
        sigemptyset(&held_);
        sigaddset(&held_, SIGPIPE);
        sigaddset(&held_, SIGXFSZ);
        sigaddset(&held_, SIGIO);  // the news that a lease is broken (WriteLease)
        pthread_sigmask(SIG_BLOCK, &held_, &old_);
        sigpending(&before_);
    }
    ~WriteSignalsHeld() {
        const int error = errno;
        sigset_t now;
        sigpending(&now);
        for (const int signal : {SIGPIPE, SIGXFSZ, SIGIO}) {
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

// The signals whose default action ends the program and that come from outside it: the
// real-time ones among them. The program's own faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGTRAP, SIGSYS) are left alone: holding them back cannot stop the fault. SIGPIPE, SIGXFSZ and
// SIGIO are held as a write's failures (WriteSignalsHeld).
std::vector<int> TerminatingSignals() {
    std::vector<int> signals = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2,
                                SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSTKFLT, SIGPWR};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals.push_back(signal);
    return signals;
}

// Holds the catchable signals that end a program while a file is put in place, so that it is
// never left half written or swapped; one that came meanwhile acts when they are let go.
class TerminationHeld {
  public:
    TerminationHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : TerminatingSignals())
            sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &old_);
    }
    ~TerminationHeld() {
        const int error = errno;
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        errno = error;
    }
    TerminationHeld(const TerminationHeld&) = delete;
    TerminationHeld& operator=(const TerminationHeld&) = delete;

  private:
    sigset_t old_;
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

// A name in the target's folder that will not be taken: hidden, made of the target's name (cut
// so that the whole stays within name limits) and a random part; short, without the target's
// name, for file systems whose names are shorter.
std::string TemporaryName(const fs::path& target, unsigned attempt, bool shortName) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 random(std::random_device{}() ^
                                        (static_cast<std::uint64_t>(::getpid()) << 32));
    const std::uint64_t tag = random() ^ (counter.fetch_add(1) + attempt);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                  static_cast<unsigned long long>(tag & 0xFFFFFFFFFFFFull));
    std::string name = ".";
    name += shortName ? std::string("corvalen") : target.filename().string().substr(0, 200);
    name += suffix;
    return name;
}

// The temporary file that a save has named and not yet renamed, for the signal handler: the
// folder and name are written before the flag is set, and the flag cleared before they change.
int namedFolder = -1;
char namedTemporary[NAME_MAX + 1];
std::atomic<bool> temporaryNamed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void NoteNamedTemporary(int folder, const std::string& name) {
    temporaryNamed.store(false);
    if (name.size() >= sizeof namedTemporary) return;
    namedFolder = folder;
    std::memcpy(namedTemporary, name.c_str(), name.size() + 1);
    temporaryNamed.store(true);
}

void ForgetNamedTemporary() {
    temporaryNamed.store(false);
}

extern "C" void RemoveTemporaryAndEnd(int signal) {
    if (temporaryNamed.load()) ::unlinkat(namedFolder, namedTemporary, 0);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

FileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The same content and the same file, whatever its last change of metadata: a rename or an
// exchange changes that time itself.
bool SameContent(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.file == b.file && a.size == b.size && a.modified == b.modified;
}

// EFBIG when the file size limit (RLIMIT_FSIZE) would stop a file of size bytes; 0 otherwise.
int SizeLimitError(std::uint64_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return size > limit.rlim_cur ? EFBIG : 0;
}

// Takes the advisory lock on fd, waiting up to wait while another process holds it. A file
// system without locks counts as locked: there is nothing to wait for. False on time out.
bool LockWaiting(int fd, FileLock lock, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(2);
    for (;;) {
        if (::flock(fd, (lock == FileLock::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;  // ENOLCK, EOPNOTSUPP, EINVAL: no locks here
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(
            std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                                std::chrono::milliseconds(1)));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

// Opens a file for reading as options say. With a lock, the file is the one the path names
// once the lock is held: a file replaced meanwhile by the process that held it is opened anew.
int OpenForReading(const fs::path& path, const ReadOptions& options, struct stat& info) {
    const int flags = O_RDONLY | O_CLOEXEC | (options.regularOnly ? O_NONBLOCK : 0);
    for (int attempt = 0;; ++attempt) {
        FileHandle file(OpenRetrying(path.c_str(), flags));
        if (file.get() < 0) {
            const int error = errno;
            // A socket cannot be opened at all.
            if (options.regularOnly && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
                ThrowNotRegularOpen(path);
            }
            ThrowOpenError(path, error);
        }
        if (::fstat(file.get(), &info) != 0) ThrowOpenError(path, errno);
        if (options.regularOnly) {
            if (S_ISDIR(info.st_mode)) ThrowOpenError(path, EISDIR);
            if (!S_ISREG(info.st_mode)) ThrowNotRegularOpen(path);
            ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
        }
        if (options.lock == FileLock::None || !S_ISREG(info.st_mode)) {
            const int fd = file.get();
            file.Release();
            return fd;
        }
        if (!LockWaiting(file.get(), options.lock, options.lockWait)) {
            ThrowLockedOpen(path, options.lockWait);
        }
        struct stat now;
        if (::fstat(file.get(), &info) != 0) ThrowOpenError(path, errno);
        if ((::stat(path.c_str(), &now) == 0 && SameFile(now, info)) || attempt == 100) {
            const int fd = file.get();
            file.Release();
            return fd;
        }
    }
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A file's extended attributes, names and values, in the order the system lists them. Security
// labels that the system will not let us read are left out. Nothing (errno set) when another
// cannot be read; none on a file system without them.
std::optional<Attributes> ExtendedAttributes(int fd) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) return Attributes{};
            return std::nullopt;
        }
        if (size == 0) return Attributes{};
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    Attributes attributes;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        ssize_t size;
        for (;;) {
            size = ::fgetxattr(fd, name, nullptr, 0);
            if (size < 0) break;
            value.resize(static_cast<std::size_t>(size) + 1);
            size = ::fgetxattr(fd, name, value.data(), value.size());
            if (size >= 0 || errno != ERANGE) break;
        }
        if (size < 0) {
            // Gone meanwhile, or a label kept from us.
            if (errno == ENODATA || std::strncmp(name, "security.", 9) == 0) continue;
            return std::nullopt;
        }
        attributes.emplace_back(name, std::string(value.data(), static_cast<std::size_t>(size)));
    }
    return attributes;
}

// Gives a file the extended attributes, ACLs (system.posix_acl_access) among them. Only
// security labels that the system will not let us set are left out. False (errno set) when
// another cannot be set.
bool SetExtendedAttributes(int to, const Attributes& attributes) {
    for (const auto& [name, value] : attributes) {
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0 &&
            !name.starts_with("security.")) {
            return false;
        }
    }
    return true;
}

// Makes a file's content and attributes durable: the one place where the file layer syncs.
// False with errno set.
bool SyncFile(int fd) {
    return ::fsync(fd) == 0;
}

// Makes a folder's entries durable after a rename; some file systems cannot, which is no
// failure of the save.
void SyncFolder(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    SyncFile(fd);
    ::close(fd);
}

// A file being written starts going to the disk at each step of this many bytes.
constexpr std::uint64_t kWriteBackStep = std::uint64_t{1} << 20;

// Starts sending the data written to a file to the disk, without waiting for it.
void StartWriteOut(int fd, off_t from = 0, off_t size = 0) {
    ::sync_file_range(fd, from, size, SYNC_FILE_RANGE_WRITE);
}

// The data written to a file is sent to the disk, as fsync would send it, without the wait for
// its metadata and the disk's cache: a batch's one sync then makes it durable.
void WriteOut(int fd, const fs::path& path) {
    if (::sync_file_range(fd, 0, 0,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                              SYNC_FILE_RANGE_WAIT_AFTER) == 0) {
        return;
    }
    // A file system without it: the full sync.
    if (errno != ENOSYS && errno != EINVAL && errno != ESPIPE) ThrowWriteError(path, errno);
    if (!SyncFile(fd)) ThrowWriteError(path, errno);
}

int ExchangeNames(int folder, const char* from, const char* to, unsigned flags) {
    return ::renameat2(folder, from, folder, to, flags);
}

// Copies size bytes from the start of from to the start of to, with the kernel's copy where it
// can and through one buffer elsewhere. Returns false with errno set; *touched tells whether
// any byte reached to.
bool CopyContent(int from, int to, std::uint64_t size, bool* touched) {
    off_t in = 0, out = 0;
    bool kernel = true;
    std::vector<char> buffer;
    while (static_cast<std::uint64_t>(out) < size) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(size - static_cast<std::uint64_t>(out), std::size_t{1} << 20));
        if (kernel) {
            const ssize_t copied = ::copy_file_range(from, &in, to, &out, want, 0);
            if (copied > 0) {
                *touched = true;
                continue;
            }
            if (copied < 0 && errno == EINTR) continue;
            if (copied == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                errno == EOPNOTSUPP || errno == EBADF) {
                if (copied == 0 && *touched) {
                    errno = EIO;  // the new content ended early
                    return false;
                }
                kernel = false;
                buffer.resize(std::size_t{1} << 20);
                continue;
            }
            return false;
        }
        const ssize_t got = ::pread(from, buffer.data(), want, in);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        if (!WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)), out)) {
            return false;
        }
        *touched = true;
        in += got;
        out += got;
    }
    return true;
}

// The piece in which a write in place goes, each checked before it is written.
constexpr std::size_t kInPlacePiece = std::size_t{1} << 18;

// Copies size bytes from `from` at fromAt to `to` at toAt, forward in pieces (so toAt may lie
// before fromAt in the same file). False with errno set.
bool CopyRange(int from, std::uint64_t fromAt, int to, std::uint64_t toAt, std::uint64_t size) {
    std::vector<char> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(size, kInPlacePiece)));
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - done, buffer.size()));
        const ssize_t got = ::pread(from, buffer.data(), want, static_cast<off_t>(fromAt + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        const auto n = static_cast<std::size_t>(got);
        if (!WriteAll(to, std::string_view(buffer.data(), n), static_cast<off_t>(toAt + done))) {
            return false;
        }
        done += n;
    }
    return true;
}

// Cuts a file of size `end` to size `to`: what another program appended meanwhile moves down
// with it. Nothing is cut when nothing has to go, so that an append then is never at risk.
bool Shorten(int fd, std::uint64_t end, std::uint64_t to) {
    if (to >= end) return true;
    struct stat now;
    if (::fstat(fd, &now) != 0) return false;
    const auto size = static_cast<std::uint64_t>(now.st_size);
    if (size > end && !CopyRange(fd, end, fd, to, size - end)) return false;
    return ::ftruncate(fd, static_cast<off_t>(to + (size > end ? size - end : 0))) == 0;
}

// How far into [from, to) of a file its last byte that is not zero lies: 0 when all are zeros
// (or cannot be read).
std::uint64_t NonZeroLength(int fd, std::uint64_t from, std::uint64_t to) {
    std::vector<char> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(to - std::min(from, to), kInPlacePiece)));
    std::uint64_t length = 0;
    for (std::uint64_t at = from; at < to;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(to - at, buffer.size()));
        const ssize_t got = ::pread(fd, buffer.data(), want, static_cast<off_t>(at));
        if (got <= 0) break;
        for (std::size_t i = static_cast<std::size_t>(got); i > 0; --i) {
            if (buffer[i - 1] != 0) {
                length = at + i - from;
                break;
            }
        }
        at += static_cast<std::size_t>(got);
    }
    return length;
}

// Whether the bytes [from, to) of two files are the same, read through two fixed buffers.
bool SameBytes(int a, int b, std::uint64_t to, std::uint64_t from = 0) {
    std::vector<char> left(std::size_t{1} << 18), right(left.size());
    for (std::uint64_t at = from; at < to;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(to - at, left.size()));
        const ssize_t got = ::pread(a, left.data(), want, static_cast<off_t>(at));
        if (got <= 0) return false;
        const auto n = static_cast<std::size_t>(got);
        for (std::size_t done = 0; done < n;) {
            const ssize_t other =
                ::pread(b, right.data() + done, n - done, static_cast<off_t>(at + done));
            if (other <= 0) return false;
            done += static_cast<std::size_t>(other);
        }
        if (std::memcmp(left.data(), right.data(), n) != 0) return false;
        at += n;
    }
    return true;
}

}  // namespace

// How a replacement puts its new content in place.
enum class ReplacementKind {
    New,      // no file yet: the new file is given the name
    Replace,  // the new file takes the old one's place
    InPlace,  // the new content is copied over the old file's own
    Stream    // a device or pipe, written as it is
};

// A read lease on a file: granted only while no program has it open for writing, it makes the
// system hold back any program that opens it for writing until the lease is let go, and tell
// us. Such a program could otherwise write into the old file after the last look at it. Where
// the system grants none (another file system, another user's file), only that look remains.
class WriteLease {
  public:
    WriteLease(int folder, const char* name)
        : fd_(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)) {
        if (fd_.get() < 0) return;
        if (::fcntl(fd_.get(), F_SETLEASE, F_RDLCK) == 0) {
            held_ = true;
        } else {
            busy_ = errno == EAGAIN;
        }
    }
    // Some program has the file open for writing now.
    bool Busy() const { return busy_; }
    // Some program opened the file for writing since the lease was granted.
    bool Broken() const { return held_ && ::fcntl(fd_.get(), F_GETLEASE) != F_RDLCK; }

  private:
    FileHandle fd_;  // closing it lets the lease go
    bool held_ = false;
    bool busy_ = false;
};

struct FileReplacement::State {
    fs::path path;  // as given, for the messages
    WriteOptions options;
    ReplacementKind kind = ReplacementKind::New;
    fs::path target;      // the path with its links followed
    struct stat old {};   // the target as the replacement found it
    FileHandle lock{-1};  // our own lock on the target, without options.lockedBy
    FileHandle folder{-1};
    FileHandle file{-1};  // where the new content goes
    std::string name;     // the new file's name in folder, once it has one
    std::uint64_t written = 0;
    bool done = false;
    Attributes attributes;       // the target's extended attributes, given to the new file
    FileHandle backup{-1};       // the old content, kept aside while it is written in place
    bool waiting = false;        // ready in options.batch, to be put in place by its Flush()
    std::exception_ptr failure;  // why the batch could not put it in place

    // The folder's new entry made durable now, or by the batch's flush.
    void FolderChanged() {
        if (options.batch) {
            options.batch->AddFolder(folder.get(), target.parent_path());
        } else {
            SyncFolder(folder.get());
        }
    }

    int LockFd() const {
        return options.lockedBy ? static_cast<int>(options.lockedBy->Handle()) : lock.get();
    }

    ~State() {
        if (!name.empty()) {
            ::unlinkat(folder.get(), name.c_str(), 0);
            ForgetNamedTemporary();
        }
    }

    [[noreturn]] void Changed() const {
        if (kind == ReplacementKind::New) {
            throw EFChangedError("\"" + FullPathText(path) +
                                 "\" was made by another program while it was written; it was "
                                 "left as it now is");
        }
        ThrowChanged(path);
    }

    // The file the new content will replace, as it should still be.
    FileIdentity Reference() const { return options.expected.value_or(IdentityOf(old)); }

    void OpenFolder() {
        const fs::path parent = target.parent_path();
        folder = FileHandle(
            OpenRetrying(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0) ThrowCreateError(path, errno);
    }

    // Makes the new file beside the target, unnamed where the file system can; errno on failure.
    bool CreateBeside(mode_t mode) {
        file = FileHandle(::openat(folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (file.get() >= 0) return true;
        // File systems without unnamed files say so in one of these ways.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
        return TryNames([&](const std::string& candidate) {
            file = FileHandle(::openat(folder.get(), candidate.c_str(),
                                       O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            return file.get() >= 0;
        });
    }

    // Tries names beside the target until take succeeds with one that is free: the target's
    // own name first, a short one when that is too long. Each is noted for the signal handler
    // before it is tried; errno on failure.
    template <typename Take>
    bool TryNames(Take take) {
        for (const bool shortName : {false, true}) {
            for (unsigned attempt = 0; attempt < 100; ++attempt) {
                const std::string candidate = TemporaryName(target, attempt, shortName);
                NoteNamedTemporary(folder.get(), candidate);
                if (take(candidate)) {
                    name = candidate;
                    return true;
                }
                if (errno != EEXIST) break;
            }
            const int error = errno;
            ForgetNamedTemporary();
            errno = error;
            if (error != ENAMETOOLONG) return false;
        }
        return false;
    }

    // Gives the new file a name in the folder; errno on failure.
    bool Name() {
        if (!name.empty()) return true;
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", file.get());
        return TryNames([&](const std::string& candidate) {
            return ::linkat(AT_FDCWD, self, folder.get(), candidate.c_str(), AT_SYMLINK_FOLLOW) ==
                       0 ||
                   (errno == ENOENT &&
                    ::linkat(file.get(), "", folder.get(), candidate.c_str(), AT_EMPTY_PATH) == 0);
        });
    }

    // Storage for content that will be copied in place: the new file beside the target when
    // there is one, else an unnamed file in the system's temporary folder.
    void CreateStaging() {
        if (file.get() >= 0) return;
        file = FileHandle(CreateUnnamedTemporary(path));
    }

    // Whether the new file now has the old one's owner, group, mode and attributes, given them
    // where they differ; false when any cannot be given.
    bool TakeOverAttributes() {
        struct stat now;
        if (::fstat(file.get(), &now) != 0) return false;
        if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
            ::fchown(file.get(), old.st_uid, old.st_gid) != 0) {
            return false;
        }
        std::optional<Attributes> read = ExtendedAttributes(LockFd());
        if (!read || !SetExtendedAttributes(file.get(), *read)) return false;
        attributes = std::move(*read);
        return GiveMode() && ::fstat(file.get(), &now) == 0 && now.st_uid == old.st_uid &&
               now.st_gid == old.st_gid;
    }

    // Gives the new file the old one's mode, set-user and set-group bits included; false when
    // they do not hold. A change of owner and a write clear those bits: the mode goes after both.
    bool GiveMode() {
        struct stat now;
        return ::fchmod(file.get(), old.st_mode & 07777) == 0 && ::fstat(file.get(), &now) == 0 &&
               (now.st_mode & 07777) == (old.st_mode & 07777);
    }

    void Start() {
        struct stat info;
        if (::stat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) ThrowCreateError(path, errno);
            if (options.expected) ThrowChanged(path);  // it was read, and is gone
            kind = ReplacementKind::New;
            target = FollowLinks(path);  // a link to a file not made yet stays a link
            OpenFolder();
            // A new file: the umask applies as it is made.
            if (!CreateBeside(0666)) ThrowCreateError(path, errno);
            return;
        }
        if (S_ISDIR(info.st_mode)) ThrowCreateError(path, EISDIR);
        if (!S_ISREG(info.st_mode)) {
            if (!options.streams || S_ISSOCK(info.st_mode) || S_ISBLK(info.st_mode)) {
                ThrowNotRegularCreate(path);
            }
            // Without waiting for a reader: a pipe that no program reads fails (ENXIO).
            kind = ReplacementKind::Stream;
            file =
                FileHandle(OpenRetrying(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC));
            if (file.get() < 0) ThrowCreateError(path, errno);
            ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
            return;
        }
        kind = ReplacementKind::InPlace;
        std::error_code error;
        target = fs::canonical(path, error);
        if (error) target = FollowLinks(path);
        // Renaming over a file needs only the folder's permission: a file its user may not
        // write (read-only, on a read-only mount) must fail as opening it for writing would.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOSYS) {
            ThrowCreateError(path, errno);
        }
        if (!options.lockedBy) {
            const ReadOptions locking{FileLock::Exclusive, true, options.lockWait};
            try {
                lock = FileHandle(OpenForReading(target, locking, old));
            } catch (const EFOpenError& error) {
                // The same reason, as the failure to create the file.
                const std::string_view opened = "Cannot open file";
                throw EFCreateError(
                    "Cannot create file" +
                    std::string(std::string_view(error.what()).substr(opened.size())));
            }
        } else if (::fstat(LockFd(), &old) != 0) {
            ThrowCreateError(path, errno);
        } else if (!SameFile(old, info)) {
            Changed();  // the path no longer names the file that was read
        }
        // Our own lock waited for, the file is the one the path names now; it must still be the
        // one that was read.
        if (options.expected && IdentityOf(old) != *options.expected) Changed();
        OpenFolder();
        // Other links must keep seeing the file's content: it is written in place.
        if (old.st_nlink > 1) return CreateStaging();
        if (!CreateBeside(0600)) {
            const int error = errno;
            // A folder where only the file itself may be written: it is written in place.
            if (error == EACCES || error == EPERM || error == EROFS) return CreateStaging();
            ThrowCreateError(path, error);
        }
        // Another user's file, say: what the new file cannot be given, writing in place keeps.
        if (TakeOverAttributes()) kind = ReplacementKind::Replace;
    }

    void Commit(FileReplacement* owner) {
        if (kind == ReplacementKind::Stream) {
            if (!file.Close()) ThrowWriteError(path, errno);
            return;
        }
        if (options.keepUnchanged && kind != ReplacementKind::New &&
            written == static_cast<std::uint64_t>(old.st_size) &&
            SameBytes(file.get(), LockFd(), written)) {
            return;
        }
        {
            const WriteSignalsHeld writeSignals;
            // The mode last: writing the content clears the set-user and set-group bits.
            if (kind == ReplacementKind::Replace && !GiveMode()) kind = ReplacementKind::InPlace;
            // A new file without a name leaves nothing behind if the program ends: it waits in
            // the batch, its data already on the way to the disk.
            if (options.batch && kind != ReplacementKind::InPlace && name.empty()) {
                StartWriteOut(file.get());
                options.batch->waiting_.push_back(owner);
                waiting = true;
                return;
            }
            if (!SyncFile(file.get())) ThrowWriteError(path, errno);
        }
        Place();
    }

    // Puts the new content in place, its data already durable.
    void Place() {
        const WriteSignalsHeld writeSignals;
        const TerminationHeld held;
        switch (kind) {
            case ReplacementKind::New:
                return PutNew();
            case ReplacementKind::Replace:
                return Exchange();
            case ReplacementKind::InPlace:
                return WriteInPlace();
            case ReplacementKind::Stream:
                break;
        }
    }

    void PutNew() {
        if (!Name()) ThrowCreateError(path, errno);
        const std::string targetName = target.filename().string();
        if (ExchangeNames(folder.get(), name.c_str(), targetName.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) Changed();
            if (errno != EINVAL && errno != ENOSYS) ThrowCreateError(path, errno);
            if (::renameat(folder.get(), name.c_str(), folder.get(), targetName.c_str()) != 0) {
                ThrowCreateError(path, errno);
            }
        }
        ForgetNamedTemporary();
        name.clear();
        file.Close();  // no longer open for writing when a waiting run takes the lock
        FolderChanged();
    }

    // The last check before the exchange, with the time of the last change, which no program
    // can set back. Returns the file as it was checked.
    struct stat CheckUnchanged() const {
        struct stat locked, named;
        if (::fstat(LockFd(), &locked) != 0 || ::stat(target.c_str(), &named) != 0 ||
            !SameFile(locked, named) || IdentityOf(locked) != Reference()) {
            Changed();
        }
        return locked;
    }

    // The message for a file that another program has open for writing.
    [[noreturn]] void OpenElsewhere() const {
        throw EFChangedError("\"" + FullPathText(path) +
                             "\" is open for writing in another program; it was left as it is");
    }

    void Exchange() {
        const std::string targetName = target.filename().string();
        const WriteLease lease(folder.get(), targetName.c_str());
        if (lease.Busy()) OpenElsewhere();
        const struct stat checked = CheckUnchanged();
        if (!Name()) ThrowCreateError(path, errno);
        if (ExchangeNames(folder.get(), name.c_str(), targetName.c_str(), RENAME_EXCHANGE) != 0) {
            if (errno == ENOENT) Changed();  // deleted meanwhile
            if (errno != EINVAL && errno != ENOSYS) ThrowCreateError(path, errno);
            // A file system that cannot exchange: the rename right after the last check.
            CheckUnchanged();
            if (::renameat(folder.get(), name.c_str(), folder.get(), targetName.c_str()) != 0) {
                ThrowCreateError(path, errno);
            }
            ForgetNamedTemporary();
            name.clear();
            file.Close();
            FolderChanged();
            return;
        }
        // The old file now has the temporary name: it must be the one we locked and checked,
        // with nothing written to it since; else it goes back. The exchange changes its ctime
        // itself, so what a later ctime would tell (a new mode, owner, link or attribute) is
        // compared one by one with the file as it was checked.
        struct stat locked, taken;
        if (::fstat(LockFd(), &locked) != 0 ||
            ::fstatat(folder.get(), name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(locked, taken) || !SameContent(IdentityOf(locked), Reference()) ||
            locked.st_mode != checked.st_mode || locked.st_uid != checked.st_uid ||
            locked.st_gid != checked.st_gid || locked.st_nlink != checked.st_nlink ||
            ExtendedAttributes(LockFd()) != attributes || lease.Broken()) {
            if (ExchangeNames(folder.get(), name.c_str(), targetName.c_str(), RENAME_EXCHANGE) !=
                0) {
                // Should the way back fail, the other program's version keeps the temporary name.
                std::string message = "\"";
                message += FullPathText(path);
                message += "\" changed while it was replaced, and the changed file could not be ";
                message += "put back: it is \"" + FullPathText(target.parent_path() / name);
                message += "\" (" + SystemErrorText(errno) + ")";
                ForgetNamedTemporary();
                name.clear();
                throw EFChangedError(message);
            }
            Changed();
        }
        file.Close();  // no longer open for writing when a waiting run takes the lock
        const bool removed = ::unlinkat(folder.get(), name.c_str(), 0) == 0;
        const int error = errno;
        ForgetNamedTemporary();
        const fs::path left = target.parent_path() / name;
        name.clear();
        FolderChanged();
        if (!removed) {
            throw PaneTextError("\"" + FullPathText(path) +
                                "\" holds the new text, but its old version could not be removed: "
                                "it is \"" +
                                FullPathText(left) + "\" (" + SystemErrorText(error) + ")");
        }
    }

    // Copies the new content over the old, guarded. First the old content is kept aside, under
    // a lease where the system grants one (no program has the file open for writing, and one
    // that opens it meanwhile is seen). Nothing is changed until the file's new size is reserved
    // on the disk and known to be within the file size limit. Before each piece, the file must
    // still be at its path, of the size it was left, with the old content where the piece goes;
    // at the end, it must hold exactly what was written. Another program's change seen on the
    // way puts the old content back with that change, and fails. What can still fail half-way
    // cannot be known beforehand (an I/O error, a file system that allocates anew on every
    // write); the message then says what the file holds.
    void WriteInPlace() {
        const std::uint64_t oldSize = static_cast<std::uint64_t>(old.st_size);
        {
            const std::string targetName = target.filename().string();
            const WriteLease lease(folder.get(), targetName.c_str());
            if (lease.Busy()) OpenElsewhere();
            backup = FileHandle(CreateUnnamedTemporary(path));
            bool copied = false;
            if (!CopyContent(LockFd(), backup.get(), oldSize, &copied)) {
                ThrowWriteError(path, errno);
            }
            if (lease.Broken()) Changed();
            CheckUnchanged();
        }
        FileHandle out(OpenRetrying(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (out.get() < 0) ThrowCreateError(path, errno);
        struct stat info;
        if (::fstat(out.get(), &info) != 0) ThrowCreateError(path, errno);
        if (!SameFile(info, old) || IdentityOf(info) != Reference()) Changed();
        if (const int error = SizeLimitError(written)) ThrowWriteError(path, error);
        // The file's size from the reservation to the end of the write.
        const std::uint64_t whole = std::max(oldSize, written);
        // Takes back the zeros by which the reservation grew the file, and only those, when
        // nothing of the new text went in: the file is then as it was.
        const auto unreserve = [&] {
            const int error = errno;
            struct stat now;
            if (::fstat(out.get(), &now) == 0 &&
                static_cast<std::uint64_t>(now.st_size) > oldSize &&
                static_cast<std::uint64_t>(now.st_size) <= whole &&
                NonZeroLength(out.get(), oldSize, static_cast<std::uint64_t>(now.st_size)) == 0) {
                [[maybe_unused]] const int ignored =
                    ::ftruncate(out.get(), static_cast<off_t>(oldSize));
            }
            errno = error;
        };
        if (written > 0) {
            // A descriptor for reading too: where the file system cannot reserve, the C
            // library reserves by reading and writing each block.
            const int error = ::posix_fallocate(out.get(), 0, static_cast<off_t>(written));
            if (error != 0) {
                // Where the system reserves by writing zeros past the end, the file may have grown.
                unreserve();
                ThrowWriteError(path, error);
            }
        }
        bool touched = false;
        const auto fail = [&](WriteOutcome outcome) {
            if (!touched) unreserve();
            throw EWriteError(FullPathText(path), SystemErrorText(errno),
                              touched ? outcome : WriteOutcome::Untouched);
        };
        // Whether [from, to) of the file holds what kept holds there, and beyond the old size
        // the zeros of the reservation; then, last, whether the file is still at its path and
        // of the size it was left.
        const auto holds = [&](int kept, std::uint64_t from, std::uint64_t to) {
            const std::uint64_t split = std::clamp(oldSize, from, to);
            if (kept == backup.get() && NonZeroLength(out.get(), split, to) != 0) return false;
            const std::uint64_t same = kept == backup.get() ? split : to;
            struct stat now, named;
            return (from >= same || SameBytes(out.get(), kept, same, from)) &&
                   ::fstat(out.get(), &now) == 0 &&
                   static_cast<std::uint64_t>(now.st_size) == whole &&
                   ::stat(target.c_str(), &named) == 0 && SameFile(now, named);
        };
        std::vector<char> piece(kInPlacePiece);
        for (std::uint64_t at = 0; at < written;) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<std::uint64_t>(written - at, piece.size()));
            if (!holds(backup.get(), at, at + size)) PutBack(out.get(), at, whole);
            const ssize_t got = ::pread(file.get(), piece.data(), size, static_cast<off_t>(at));
            if (got != static_cast<ssize_t>(size)) {
                if (got >= 0) errno = EIO;  // the new content ended early
                fail(WriteOutcome::Damaged);
            }
            std::size_t wrote = 0;
            const bool complete = WriteAll(out.get(), std::string_view(piece.data(), size),
                                           static_cast<off_t>(at), &wrote);
            touched = touched || wrote > 0;
            if (!complete) fail(WriteOutcome::Damaged);
            at += size;
        }
        if (!holds(backup.get(), written, std::max(written, oldSize)) ||
            !holds(file.get(), 0, written)) {
            PutBack(out.get(), written, whole);
        }
        if (!Shorten(out.get(), whole, written)) {
            fail(WriteOutcome::NewTextThenOld);
        }
        touched = true;
        if (!SyncFile(out.get())) fail(WriteOutcome::WholeWritten);
        if (!out.Close()) fail(WriteOutcome::WholeWritten);
    }

    // Another program changed the file while it was written in place, before the piece at `at`:
    // [0, at) holds the new text, the rest the old text with that program's change, and a file
    // that grew for the new text has whole bytes before what was appended. The old text goes
    // back under that change; where the change reached the new text too, it stays, and the old
    // text is kept in a file that the message names.
    [[noreturn]] void PutBack(int out, std::uint64_t at, std::uint64_t whole) {
        const std::uint64_t oldSize = static_cast<std::uint64_t>(old.st_size);
        struct stat now, named;
        const bool moved =
            ::stat(target.c_str(), &named) != 0 || ::fstat(out, &now) != 0 || !SameFile(now, named);
        if (::fstat(out, &now) != 0) ThrowWriteError(path, errno);
        const auto end = static_cast<std::uint64_t>(now.st_size);
        const std::uint64_t front = std::min(oldSize, end);
        // Appended before the file grew for the new text: ahead of the reservation's zeros.
        const std::uint64_t early =
            at <= oldSize ? NonZeroLength(out, front, std::min(whole, end)) : 0;
        const std::uint64_t appended = end > whole ? end - whole : 0;
        const std::string quoted = "\"" + FullPathText(path) + "\"";
        if (at > 0 && !SameBytes(file.get(), out, std::min(at, end))) {
            std::string message = quoted +
                                  " changed while it was written in place, where the new text "
                                  "was written too: it holds part of the new text with that "
                                  "change, and its old text ";
            const std::optional<std::string> kept = NameBackup();
            throw EFChangedError(message +
                                 (kept ? "is kept in \"" + *kept + "\""
                                       : "could not be kept (" + SystemErrorText(errno) + ")"));
        }
        const bool back = CopyRange(backup.get(), 0, out, 0, std::min(at, front)) &&
                          CopyRange(out, whole, out, front + early, appended) &&
                          Shorten(out, end, front + early + appended) && SyncFile(out);
        if (!back) {
            const int error = errno;
            const std::optional<std::string> kept = NameBackup();
            throw EFChangedError(quoted +
                                 " changed while it was written in place, and its old text "
                                 "could not be put back (" +
                                 SystemErrorText(error) +
                                 "): it holds part of the new text; its old text " +
                                 (kept ? "is kept in \"" + *kept + "\"" : "is lost"));
        }
        if (moved) {
            throw EFChangedError(quoted +
                                 " was renamed or replaced while it was written in place; "
                                 "the file now at that path was left as it is, and the one "
                                 "that was written holds its old text again");
        }
        if (at == 0) Changed();
        throw EFChangedError(quoted +
                             " changed while it was written in place; its old text was put "
                             "back with the other program's change");
    }

    // Gives the kept old content a name in the system's temporary folder; its full path, or
    // nothing (errno set).
    std::optional<std::string> NameBackup() const {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", backup.get());
        const std::string where = TemporaryFolder();
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate =
                fs::path(where) / TemporaryName(target, attempt, false).substr(1);
            if (::linkat(AT_FDCWD, self, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                return FullPathText(candidate);
            }
            if (errno != EEXIST) return std::nullopt;
        }
        return std::nullopt;
    }
};

std::string FullPathText(const fs::path& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    // Dots are resolved by name only, as the path was typed: links are not followed.
    return error ? path.string() : full.lexically_normal().string();
}

std::string ReadFileBytes(const fs::path& path, FileIdentity* identity,
                          const ReadOptions& options) {
    struct stat info;
    FileHandle file(OpenForReading(path, options, info));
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
            ThrowReadError(path, errno);
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

FileReader::FileReader(const fs::path& path, const ReadOptions& options) : path_(path) {
    struct stat info;
    handle_ = OpenForReading(path, options, info);
    identity_ = IdentityOf(info);
}

FileReader::~FileReader() {
    ::close(static_cast<int>(handle_));
}

std::size_t FileReader::Read(std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), buffer.data(), buffer.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        // A folder opens but cannot be read: that is the open failure to the user.
        if (errno == EISDIR) ThrowOpenError(path_, errno);
        ThrowReadError(path_, errno);
    }
}

FileReplacement::FileReplacement(const fs::path& path, const WriteOptions& options)
    : state_(new State{}) {
    state_->path = path;
    state_->options = options;
    state_->Start();
}

FileReplacement::~FileReplacement() {
    if (!state_->waiting) return;
    std::vector<FileReplacement*>& waiting = state_->options.batch->waiting_;
    waiting.erase(std::find(waiting.begin(), waiting.end(), this));
}

void FileReplacement::Write(std::string_view bytes) {
    if (state_->done) return;
    const WriteSignalsHeld held;
    if (!WriteAll(state_->file.get(), bytes)) ThrowWriteError(state_->path, errno);
    const std::uint64_t before = state_->written;
    state_->written += bytes.size();
    // A large file starts going to the disk as it is written, so that the sync at the end has
    // little left to wait for; a stream has no disk to go to.
    if (state_->kind != ReplacementKind::Stream &&
        before / kWriteBackStep != state_->written / kWriteBackStep) {
        const std::uint64_t start = before / kWriteBackStep * kWriteBackStep;
        StartWriteOut(
            state_->file.get(), static_cast<off_t>(start),
            static_cast<off_t>(state_->written / kWriteBackStep * kWriteBackStep - start));
    }
}

SyncBatch::~SyncBatch() {
    // Replacements still waiting are left undone: their targets stay as they were.
    for (FileReplacement* replacement : waiting_)
        replacement->state_->waiting = false;
    for (const Folder& folder : folders_)
        ::close(static_cast<int>(folder.handle));
}

std::size_t SyncBatch::Capacity() {
    // A waiting replacement holds its new file, its folder, the read that locks its target and
    // perhaps the folder's copy for the flush; some descriptors are left for everything else.
    constexpr rlim_t kPerReplacement = 4, kLeftOver = 64, kMost = 4096, kFewest = 16;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return kFewest;
    const rlim_t room =
        limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kMost * kPerReplacement
            ? kMost
            : (limit.rlim_cur > kLeftOver ? (limit.rlim_cur - kLeftOver) / kPerReplacement : 0);
    return static_cast<std::size_t>(std::max(room, kFewest));
}

void SyncBatch::AddFolder(std::intptr_t handle, const fs::path& path) {
    struct stat info;
    if (::fstat(static_cast<int>(handle), &info) != 0) {
        SyncFolder(static_cast<int>(handle));  // cannot tell it apart: synced now
        return;
    }
    for (const Folder& folder : folders_) {
        if (folder.device == info.st_dev && folder.file == info.st_ino) return;
    }
    // The handle only names the folder (O_PATH): a sync needs it open for reading, and a folder
    // that cannot be opened so cannot be synced at all.
    const int copy = ::openat(static_cast<int>(handle), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return;
    folders_.push_back({static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino), copy, path});
}

void SyncBatch::Flush() {
    std::vector<FileReplacement*> waiting;
    waiting.swap(waiting_);
    // Every waiting file's data written out, then made durable by one sync: the sync of one
    // file flushes the disk's cache, and with it the data of all (git's batch mode does the
    // same). Only then does any of them take its name.
    int synced = -1;
    for (FileReplacement* replacement : waiting) {
        FileReplacement::State& state = *replacement->state_;
        state.waiting = false;
        try {
            WriteOut(state.file.get(), state.path);
            synced = state.file.get();
        } catch (...) {
            state.failure = std::current_exception();
        }
    }
    const int syncError = synced >= 0 && !SyncFile(synced) ? errno : 0;
    for (FileReplacement* replacement : waiting) {
        FileReplacement::State& state = *replacement->state_;
        if (state.failure) continue;
        try {
            if (syncError != 0) ThrowWriteError(state.path, syncError);
            state.Place();
        } catch (...) {
            state.failure = std::current_exception();
        }
    }
    std::vector<Folder> folders;
    folders.swap(folders_);
    int error = 0;
    const fs::path* failed = nullptr;
    for (const Folder& folder : folders) {
        // The folder's sync also commits the journal that holds its files' new metadata; some
        // file systems cannot sync a folder, which is no failure.
        if (!SyncFile(static_cast<int>(folder.handle)) && errno != EINVAL && !failed) {
            error = errno;
            failed = &folder.path;
        }
        ::close(static_cast<int>(folder.handle));
    }
    if (failed) ThrowWriteError(*failed, error);
}

void FileReplacement::Commit() {
    if (state_->done) return;
    state_->Commit(this);
    state_->done = true;
}

void FileReplacement::Placed() const {
    if (state_->failure) std::rethrow_exception(state_->failure);
}

void RemoveTemporaryFileOnSignals() {
    std::vector<int> signals = TerminatingSignals();
    signals.insert(signals.end(), {SIGPIPE, SIGXFSZ, SIGIO});
    for (const int signal : signals) {
        struct sigaction old {};
        // A signal the program was started to ignore (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndEnd;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

SpoolFile::SpoolFile() : folder_(TemporaryFolder()), handle_(CreateUnnamedTemporary(folder_)) {}

SpoolFile::~SpoolFile() {
    ::close(static_cast<int>(handle_));
}

void SpoolFile::Write(std::string_view bytes) {
    if (!WriteAll(static_cast<int>(handle_), bytes)) ThrowWriteError(folder_, errno);
}

void SpoolFile::ReadBack(std::span<char> buffer,
                         const std::function<void(std::string_view)>& take) {
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(static_cast<int>(handle_), buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowReadError(folder_, errno);
        if (got == 0) return;
        take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        at += got;
    }
}

}  // namespace corvalen
