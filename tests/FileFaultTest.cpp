// Failures and races that real files cannot be made to show on demand: a failed read, a close
// that reports a delayed write error, a full disk, short writes, a file system without unnamed
// files or leases, another program's change at a given moment of a save. This test program stands
// in for some of the C library's file calls (read, write, open, rename, attributes, leases), which
// pass every call through until a test arms them.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CodePage.h"
#include "FileSystem.h"
#include "PaneTestSupport.h"
#include "PaneTextErrors.h"

namespace {

// The file whose next close of a descriptor open for writing fails with EIO (after closing it).
char failingClose[PATH_MAX];
std::atomic<bool> closeArmed{false};
// The file whose reads fail with EIO while armed. While readInterruptions is positive, each
// read of it counts it down and fails with EINTR instead.
char failingRead[PATH_MAX];
std::atomic<bool> readArmed{false};
std::atomic<int> readInterruptions{0};
// O_TMPFILE refused as a file system without unnamed files refuses it.
std::atomic<bool> unnamedRefused{false};
// O_TMPFILE failing with this error while nonzero.
std::atomic<int> unnamedError{0};
// Files made with O_CREAT | O_EXCL fail with this error while it is nonzero.
std::atomic<int> createError{0};
// The last file tried with O_CREAT | O_EXCL: its folder's descriptor and its name.
int createdFolder = -1;
char createdName[NAME_MAX + 1];

// Run once, just before the given write into a file (counted from 1) or the next exchange of
// two names: the stops at which a test plays another program.
char stoppedFile[PATH_MAX];
int writesUntilStop = 0;
std::function<void()> atStop;
// The file whose opens for writing fail with EACCES while armed.
char failingOpen[PATH_MAX];
std::atomic<bool> openArmed{false};
// The file that takes only this many more bytes, unless negative: a write beyond them writes
// what fits and the next fails with EIO, as on a full disk.
char failingWrite[PATH_MAX];
std::atomic<long long> writeRoom{-1};
// While nonzero, every write writes at most this many bytes, as a pipe or a slow device may.
std::atomic<std::size_t> shortWrites{0};
// While set, every write takes no byte and reports no error, as a device may.
std::atomic<bool> writesTakeNothing{false};
// Leases refused, as on a file system without them.
std::atomic<bool> leasesRefused{false};
// Renames with flags (an exchange of two names, a rename that replaces nothing) refused with
// EINVAL, as on a file system that has neither.
std::atomic<bool> exchangeRefused{false};
// Counted down by each exchange or rename of names while positive: the one that brings it to
// zero fails with EIO.
std::atomic<int> renamesUntilFailure{0};
// ftruncate fails with EIO, and unlinkat with EPERM, while armed.
std::atomic<bool> truncateArmed{false};
std::atomic<bool> unlinkArmed{false};
// Run once, just before the next reservation of a file's new size.
std::function<void()> atReserve;
// The next reservation grows the file to its new size, then fails with ENOSPC, as the C
// library's reservation by writing does on a file system that fills up on the way.
std::atomic<bool> reserveFailsPartWay{false};
// The next endedReads reads of this file from this offset on find its end (readFromError 0)
// or fail with readFromError, as if another program had cut it or its disk failed. Counted, so
// that a caller that keeps trying gets through, and shows.
char endedFile[PATH_MAX];
off_t endedFrom = 0;
int readFromError = 0;
std::atomic<int> endedReads{0};
// While positive, counted down by each of those reads, which first fails with EINTR.
std::atomic<int> endedInterruptions{0};
// Reading this extended attribute's value fails with attributeError while that is nonzero.
char unreadableAttribute[64];
std::atomic<int> attributeError{0};
// While set, the next reading of user.grows's value first makes that value longer, as another
// program could between the reading of its size and of the value.
std::atomic<bool> attributeGrows{false};
// copy_file_range fails with this error while nonzero, as between two file systems it cannot
// copy across.
std::atomic<int> kernelCopyError{0};
// While positive, counted down by each copy_file_range, which fails with EINTR.
std::atomic<int> kernelCopyInterruptions{0};
// Unless negative, copy_file_range copies this many more times, then finds the end of its
// source (returns 0), as when another program cuts the file meanwhile.
std::atomic<int> kernelCopiesBeforeEnd{-1};
// Run once, just before the next copy by the kernel: while the old text is kept aside.
std::function<void()> atCopy;
// Links made from /proc/self/fd fail with ENOENT, as on a system without /proc mounted.
std::atomic<bool> procLinksRefused{false};
// The next listing of a file's attributes into a buffer fails with this error while nonzero,
// after the count of their size went through: EIO, or ERANGE as when an attribute is added
// between the count and the listing.
std::atomic<int> attributeListError{0};
// While positive, counted down by each flock, which fails with EINTR; after that, flock fails
// with flockError while it is nonzero, as on a file system without locks.
std::atomic<int> flockInterruptions{0};
std::atomic<int> flockError{0};
// Giving a file this extended attribute fails with attributeSetError while that is nonzero.
char refusedAttribute[64];
std::atomic<int> attributeSetError{0};
// Counts of the size of a file's attributes fail with this error while it is nonzero.
std::atomic<int> attributeCountError{0};
// sync_file_range fails with this error while nonzero, as on a file system or a kernel
// without it.
std::atomic<int> rangeSyncError{0};
// The syncs of this file or folder fail with syncError while that is nonzero.
char failingSync[PATH_MAX];
std::atomic<int> syncError{0};
// The syncs of every regular file fail with this error while it is nonzero.
std::atomic<int> fileSyncError{0};
// The syncs of this file or folder are counted.
char watchedSync[PATH_MAX];
std::atomic<int> watchedSyncs{0};

bool Names(int fd, const char* path) {
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length < 0) return false;
    target[length] = '\0';
    return std::strcmp(target, path) == 0;
}

}  // namespace

extern "C" int close(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "close"));
    if (closeArmed.load() && (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY &&
        Names(fd, failingClose)) {
        closeArmed.store(false);
        real(fd);
        errno = EIO;
        return -1;
    }
    return real(fd);
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    static const auto real =
        reinterpret_cast<ssize_t (*)(int, void*, size_t)>(::dlsym(RTLD_NEXT, "read"));
    if ((readArmed.load() || readInterruptions.load() > 0) && Names(fd, failingRead)) {
        errno = readInterruptions.load() > 0 ? EINTR : EIO;
        if (errno == EINTR) --readInterruptions;
        return -1;
    }
    return real(fd, buffer, size);
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    static const auto real =
        reinterpret_cast<int (*)(int, const char*, int, ...)>(::dlsym(RTLD_NEXT, "openat"));
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if ((unnamedRefused.load() || unnamedError.load() != 0) && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = unnamedRefused.load() ? EOPNOTSUPP : unnamedError.load();
        return -1;
    }
    const bool creating = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    if (creating && std::strlen(path) < sizeof createdName) {
        createdFolder = folder;
        std::strcpy(createdName, path);
    }
    if (creating && createError.load() != 0) {
        errno = createError.load();
        return -1;
    }
    return real(folder, path, flags, mode);
}

extern "C" int open(const char* path, int flags, ...) {
    static const auto real =
        reinterpret_cast<int (*)(const char*, int, ...)>(::dlsym(RTLD_NEXT, "open"));
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (unnamedRefused.load() && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (openArmed.load() && (flags & O_ACCMODE) != O_RDONLY &&
        std::strcmp(path, failingOpen) == 0) {
        errno = EACCES;
        return -1;
    }
    return real(path, flags, mode);
}

// How much of a write of size bytes into fd goes through: 0 with errno set for none.
std::size_t WritableSize(int fd, std::size_t size) {
    if (shortWrites.load() != 0) size = std::min(size, shortWrites.load());
    if (writeRoom.load() >= 0 && Names(fd, failingWrite)) {
        const auto room = static_cast<std::size_t>(writeRoom.load());
        if (room == 0) errno = EIO;
        size = std::min(size, room);
        writeRoom -= static_cast<long long>(size);
    }
    return size;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
    static const auto real =
        reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(::dlsym(RTLD_NEXT, "write"));
    if (size > 0 && writesTakeNothing.load()) return 0;
    const std::size_t writable = size == 0 ? 0 : WritableSize(fd, size);
    if (size > 0 && writable == 0) return -1;
    return real(fd, buffer, writable);
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    static const auto real = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(
        ::dlsym(RTLD_NEXT, "pwrite"));
    if (size > 0 && writesTakeNothing.load()) return 0;
    const std::size_t writable = size == 0 ? 0 : WritableSize(fd, size);
    if (size > 0 && writable == 0) return -1;
    if (atStop && writesUntilStop > 0 && Names(fd, stoppedFile) && --writesUntilStop == 0) {
        const auto stop = std::move(atStop);
        atStop = nullptr;
        stop();
    }
    return real(fd, buffer, writable, offset);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    static const auto real =
        reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(::dlsym(RTLD_NEXT, "pread"));
    if (endedReads.load() > 0 && offset >= endedFrom && Names(fd, endedFile)) {
        if (endedInterruptions.load() > 0) {
            --endedInterruptions;
            errno = EINTR;
            return -1;
        }
        --endedReads;
        if (readFromError == 0) return 0;
        errno = readFromError;
        return -1;
    }
    return real(fd, buffer, size, offset);
}

extern "C" ssize_t copy_file_range(int from, loff_t* fromAt, int to, loff_t* toAt, size_t size,
                                   unsigned flags) {
    static const auto real =
        reinterpret_cast<ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned)>(
            ::dlsym(RTLD_NEXT, "copy_file_range"));
    if (atCopy) {
        const auto stop = std::move(atCopy);
        atCopy = nullptr;
        stop();
    }
    if (kernelCopyError.load() != 0) {
        errno = kernelCopyError.load();
        return -1;
    }
    if (kernelCopyInterruptions.load() > 0) {
        --kernelCopyInterruptions;
        errno = EINTR;
        return -1;
    }
    if (kernelCopiesBeforeEnd.load() == 0) return 0;
    if (kernelCopiesBeforeEnd.load() > 0) --kernelCopiesBeforeEnd;
    return real(from, fromAt, to, toAt, size, flags);
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t size, unsigned flags) {
    static const auto real = reinterpret_cast<int (*)(int, off64_t, off64_t, unsigned)>(
        ::dlsym(RTLD_NEXT, "sync_file_range"));
    if (rangeSyncError.load() != 0) {
        errno = rangeSyncError.load();
        return -1;
    }
    return real(fd, offset, size, flags);
}

extern "C" int fsync(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    if (watchedSync[0] != 0 && Names(fd, watchedSync)) ++watchedSyncs;
    if (syncError.load() != 0 && Names(fd, failingSync)) {
        errno = syncError.load();
        return -1;
    }
    struct stat info;
    if (fileSyncError.load() != 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        errno = fileSyncError.load();
        return -1;
    }
    return real(fd);
}

extern "C" ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
    static const auto real = reinterpret_cast<ssize_t (*)(int, const char*, void*, size_t)>(
        ::dlsym(RTLD_NEXT, "fgetxattr"));
    if (attributeError.load() != 0 && std::strcmp(name, unreadableAttribute) == 0) {
        errno = attributeError.load();
        return -1;
    }
    if (size > 0 && std::strcmp(name, "user.grows") == 0 && attributeGrows.exchange(false)) {
        const std::string longer(16, 'g');
        if (::fsetxattr(fd, name, longer.data(), longer.size(), 0) != 0) return -1;
    }
    return real(fd, name, value, size);
}

extern "C" int flock(int fd, int operation) {
    static const auto real = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "flock"));
    if (flockInterruptions.load() > 0) {
        --flockInterruptions;
        errno = EINTR;
        return -1;
    }
    if (flockError.load() != 0) {
        errno = flockError.load();
        return -1;
    }
    return real(fd, operation);
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    static const auto real = reinterpret_cast<int (*)(int, const char*, const void*, size_t, int)>(
        ::dlsym(RTLD_NEXT, "fsetxattr"));
    if (attributeSetError.load() != 0 && std::strcmp(name, refusedAttribute) == 0) {
        errno = attributeSetError.load();
        return -1;
    }
    return real(fd, name, value, size, flags);
}

extern "C" ssize_t flistxattr(int fd, char* list, size_t size) {
    static const auto real =
        reinterpret_cast<ssize_t (*)(int, char*, size_t)>(::dlsym(RTLD_NEXT, "flistxattr"));
    if (size == 0 && attributeCountError.load() != 0) {
        errno = attributeCountError.load();
        return -1;
    }
    if (size > 0 && attributeListError.load() != 0) {
        errno = attributeListError.exchange(0);
        return -1;
    }
    return real(fd, list, size);
}

extern "C" int posix_fallocate(int fd, off_t offset, off_t size) {
    static const auto real =
        reinterpret_cast<int (*)(int, off_t, off_t)>(::dlsym(RTLD_NEXT, "posix_fallocate"));
    if (atReserve) {
        const auto stop = std::move(atReserve);
        atReserve = nullptr;
        stop();
    }
    if (reserveFailsPartWay.exchange(false)) {
        if (::ftruncate(fd, offset + size) != 0) return errno;
        return ENOSPC;
    }
    return real(fd, offset, size);
}

extern "C" int renameat2(int from, const char* fromName, int to, const char* toName,
                         unsigned flags) {
    static const auto real =
        reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned)>(
            ::dlsym(RTLD_NEXT, "renameat2"));
    if (atStop && writesUntilStop == 0) {
        const auto stop = std::move(atStop);
        atStop = nullptr;
        stop();
    }
    if (exchangeRefused.load() && flags != 0) {
        errno = EINVAL;
        return -1;
    }
    if (renamesUntilFailure.load() > 0 && --renamesUntilFailure == 0) {
        errno = EIO;
        return -1;
    }
    return real(from, fromName, to, toName, flags);
}

extern "C" int renameat(int from, const char* fromName, int to, const char* toName) {
    static const auto real = reinterpret_cast<int (*)(int, const char*, int, const char*)>(
        ::dlsym(RTLD_NEXT, "renameat"));
    if (renamesUntilFailure.load() > 0 && --renamesUntilFailure == 0) {
        errno = EIO;
        return -1;
    }
    return real(from, fromName, to, toName);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    static const auto real = reinterpret_cast<int (*)(int, const char*, int, const char*, int)>(
        ::dlsym(RTLD_NEXT, "linkat"));
    if (procLinksRefused.load() && std::strncmp(from, "/proc/self/fd/", 14) == 0) {
        errno = ENOENT;
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int fcntl(int fd, int command, ...) {
    static const auto real = reinterpret_cast<int (*)(int, int, ...)>(::dlsym(RTLD_NEXT, "fcntl"));
    va_list arguments;
    va_start(arguments, command);
    void* const argument = va_arg(arguments, void*);  // as the C library reads it
    va_end(arguments);
    if (leasesRefused.load() && command == F_SETLEASE) {
        errno = EINVAL;
        return -1;
    }
    return real(fd, command, argument);
}

extern "C" int ftruncate(int fd, off_t size) {
    static const auto real = reinterpret_cast<int (*)(int, off_t)>(::dlsym(RTLD_NEXT, "ftruncate"));
    if (truncateArmed.load()) {
        errno = EIO;
        return -1;
    }
    return real(fd, size);
}

extern "C" int unlinkat(int folder, const char* name, int flags) {
    static const auto real =
        reinterpret_cast<int (*)(int, const char*, int)>(::dlsym(RTLD_NEXT, "unlinkat"));
    if (unlinkArmed.load()) {
        errno = EPERM;
        return -1;
    }
    return real(folder, name, flags);
}

namespace corvalen {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RunInChild;
using testing::TempFolder;
using testing::WriteBytes;

void FailNextClose(const fs::path& path) {
    const std::string full = fs::canonical(path).string();
    ASSERT_LT(full.size(), sizeof failingClose);
    std::strcpy(failingClose, full.c_str());
    closeArmed.store(true);
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives path the text old and a second link beside it, link.dfm, so that a save writes it in
// place.
void WriteLinked(const fs::path& path, std::string_view old) {
    const fs::path link = path.parent_path() / "link.dfm";
    WriteBytes(path, old);
    fs::remove(link);
    fs::create_hard_link(path, link);
}

// Expects save to fail with a write error of that outcome and the system's reason for error.
template <typename Save>
void ExpectWriteFailure(Save save, WriteOutcome outcome, int error) {
    try {
        save();
        ADD_FAILURE() << "no failure";
    } catch (const EWriteError& failure) {
        EXPECT_EQ(failure.outcome(), outcome) << failure.what();
        EXPECT_EQ(failure.reason(), SystemErrorText(error));
    }
}

// A read that fails is a read failure, whole or in pieces.
TEST(FileFaults, FailedRead) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "content");
    const std::string full = fs::canonical(path).string();
    ASSERT_LT(full.size(), sizeof failingRead);
    std::strcpy(failingRead, full.c_str());
    const std::string expected =
        "Cannot read file \"" + FullPathText(path) + "\". " + SystemErrorText(EIO);
    readArmed.store(true);
    EXPECT_EQ(testing::MessageOf<EFReadError>([&] { ReadFileBytes(path); }), expected);
    FileReader reader(path);
    char buffer[16];
    EXPECT_EQ(testing::MessageOf<EFReadError>([&] { reader.Read(buffer); }), expected);
    readArmed.store(false);

    // A read interrupted by a signal is tried again.
    readInterruptions.store(2);
    EXPECT_EQ(ReadFileBytes(path), "content");
    readInterruptions.store(2);
    FileReader again(path);
    EXPECT_EQ(std::string(buffer, again.Read(buffer)), "content");
    EXPECT_EQ(readInterruptions.load(), 0);
}

// A close that fails after the new content went over the old is a write failure that says so.
TEST(FileFaults, FailedCloseAfterAnInPlaceWrite) {
    TempFolder folder;
    const fs::path path = folder / "a.dfm";
    WriteBytes(path, "old");
    fs::create_hard_link(path, folder / "b.dfm");  // written in place
    FailNextClose(path);
    ExpectWriteFailure([&] { WriteFileAtomically(path, "new content"); },
                       WriteOutcome::WholeWritten, EIO);
    closeArmed.store(false);
    EXPECT_EQ(ReadBytes(folder / "b.dfm"), "new content");
}

TEST(FileFaults, FailedCloseOfAStream) {
    TempFolder folder;
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    FailNextClose(fifo);
    WriteOptions options;
    options.streams = true;
    EXPECT_EQ(testing::MessageOf<EWriteError>([&] { WriteFileAtomically(fifo, "abc", options); }),
              EWriteError(FullPathText(fifo), SystemErrorText(EIO)).what());
    closeArmed.store(false);
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 3);
    ::close(reader);
}

// Without unnamed files the new content goes into a named file beside the target, which no
// path of a save leaves behind.
TEST(FileFaults, NamedTemporaryFilesWhereUnnamedOnesAreRefused) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    const fs::path linked = folder / "linked.dfm";
    WriteBytes(path, "old");
    WriteBytes(linked, "old");
    fs::create_hard_link(linked, folder / "other-link.dfm");
    unnamedRefused.store(true);
    WriteFileAtomically(path, "replaced");
    // Hidden, named after the target, with a random part.
    EXPECT_THAT(std::string(createdName),
                ::testing::MatchesRegex("\\.form\\.dfm\\.[0-9a-f]{12}\\.tmp"));
    WriteFileAtomically(folder / "new.dfm", "made");
    WriteFileAtomically(linked, "in place");
    {
        FileReplacement abandoned(path);
        abandoned.Write("never committed");
    }
    unnamedRefused.store(false);
    EXPECT_EQ(ReadBytes(path), "replaced");
    EXPECT_EQ(ReadBytes(folder / "new.dfm"), "made");
    EXPECT_EQ(ReadBytes(folder / "other-link.dfm"), "in place");
    EXPECT_EQ(Names(folder.path()),
              (std::vector<std::string>{"form.dfm", "linked.dfm", "new.dfm", "other-link.dfm"}));
}

// In a temporary folder without unnamed files, the spool and the old text kept aside for a
// write in place are named files removed at once: they work, and leave nothing there. A spool
// that cannot be written says so, naming the temporary folder.
TEST(FileFaults, TemporaryFilesWithoutUnnamedFiles) {
    TempFolder folder, temporary;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old");
    fs::create_hard_link(path, folder / "link.dfm");  // written in place
    const int status = RunInChild([&] {
        if (::setenv("TMPDIR", temporary.path().c_str(), 1) != 0) return 3;
        unnamedRefused.store(true);
        SpoolFile spool;
        spool.Write("spooled");
        if (!Names(temporary.path()).empty()) return 4;
        std::string back;
        char buffer[4];
        spool.ReadBack(buffer, [&](std::string_view piece) { back += piece; });
        if (back != "spooled") return 5;
        WriteFileAtomically(path, "new");
        if (!Names(temporary.path()).empty()) return 6;
        writesTakeNothing.store(true);
        try {
            spool.Write("more");
        } catch (const EWriteError& error) {
            return error.path() == FullPathText(temporary.path()) &&
                           error.reason() == SystemErrorText(ENOSPC)
                       ? 0
                       : 7;
        }
        return 8;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(folder / "link.dfm"), "new");
}

// A signal that ends the program while a save's named file exists removes that file, and the
// program ends by that signal, the first and last real-time ones and a write's own failures
// among them; a signal the program was started to ignore stays ignored. Once a save is over,
// the signal removes nothing, even a file of that name where the save's folder descriptor now
// names the same folder.
TEST(FileFaults, SignalRemovesOnlyAPendingNamedTemporaryFile) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old");
    for (const int signal : {SIGTERM, SIGHUP, SIGRTMIN, SIGRTMAX, SIGPIPE, SIGXFSZ, SIGIO}) {
        for (const bool ignored : {false, true}) {
            SCOPED_TRACE("signal " + std::to_string(signal) + (ignored ? ", ignored" : ""));
            const int pending = RunInChild([&] {
                if (ignored) ::signal(signal, SIG_IGN);
                unnamedRefused.store(true);
                RemoveTemporaryFileOnSignals();
                FileReplacement replacement(path);
                replacement.Write("new");
                ::raise(signal);
                return Names(folder.path()).size() == 2 ? 0 : 3;
            });
            EXPECT_EQ(pending, ignored ? 0 : 128 + signal);
            EXPECT_EQ(ReadBytes(path), "old");
            EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"form.dfm"}));
        }
    }

    // Another file under the name the save tried last, in the folder that the save's folder
    // descriptor names again; then the signal.
    const auto signalOverAnotherFile = [&] {
        WriteBytes(folder / createdName, "another file of that name");
        const int again = ::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (again < 0 || ::dup2(again, createdFolder) < 0) return 3;
        ::raise(SIGTERM);
        return 0;
    };
    const int over = RunInChild([&] {
        unnamedRefused.store(true);
        RemoveTemporaryFileOnSignals();
        {
            FileReplacement abandoned(path);
            abandoned.Write("new");
        }
        return signalOverAnotherFile();
    });
    EXPECT_EQ(over, 128 + SIGTERM);
    EXPECT_EQ(Names(folder.path()).size(), 2u) << "the file of the old name was removed";
    for (const std::string& name : Names(folder.path()))
        if (name != "form.dfm") fs::remove(folder / name);

    // A save whose named file could not be made, for a reason no other name avoids, fails with
    // that reason; the name it tried is no longer its own.
    const fs::path made = folder / "made.dfm";
    const int failed = RunInChild([&] {
        unnamedRefused.store(true);
        createError.store(ENOSPC);
        RemoveTemporaryFileOnSignals();
        const std::string message =
            testing::MessageOf<EFCreateError>([&] { WriteFileAtomically(made, "new"); });
        createError.store(0);
        if (message !=
            "Cannot create file \"" + FullPathText(made) + "\". " + SystemErrorText(ENOSPC)) {
            return 4;
        }
        return signalOverAnotherFile();
    });
    EXPECT_EQ(failed, 128 + SIGTERM);
    EXPECT_EQ(Names(folder.path()).size(), 2u) << "the file of the tried name was removed";
}

// Stops the next save before its n-th write into path (0: before it exchanges the names).
void StopAt(const fs::path& path, int n, std::function<void()> stop) {
    const std::string full = fs::canonical(path).string();
    ASSERT_LT(full.size(), sizeof stoppedFile);
    std::strcpy(stoppedFile, full.c_str());
    writesUntilStop = n;
    atStop = std::move(stop);
}

void Append(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

void Overwrite(const fs::path& path, std::uint64_t at, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// A signal that would end the program while the new text is put in place (the names exchanged,
// the new file named, a piece written in place) waits until it is: the save ends whole, leaving
// no other file, and then the signal ends the program.
TEST(FileFaults, ASignalWhileTheTextIsPutInPlaceWaitsForIt) {
    struct Case {
        const char* what;
        bool exists;
        bool linked;
        int stop;  // the write into the file at which the signal comes, 0 for the rename
    };
    const Case cases[] = {{"replaced", true, false, 0},
                          {"made", false, false, 0},
                          {"written in place", true, true, 1}};
    for (const Case& c : cases) {
        for (const int signal : {SIGTERM, SIGRTMIN, SIGRTMAX}) {
            SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(signal));
            TempFolder folder;
            const fs::path path = folder / "form.dfm";
            std::vector<std::string> names{"form.dfm"};
            if (c.exists) WriteBytes(path, "old");
            if (c.linked) {
                fs::create_hard_link(path, folder / "link.dfm");
                names.push_back("link.dfm");
            }
            const int status = RunInChild([&] {
                StopAt(c.exists ? path : folder.path(), c.stop, [&] { ::raise(signal); });
                WriteFileAtomically(path, "new");
                return 0;
            });
            EXPECT_EQ(status, 128 + signal);
            EXPECT_EQ(ReadBytes(path), "new");
            EXPECT_EQ(Names(folder.path()), names);
        }
    }
}

// Another program changes a file written in place (it has a second link) while the new text
// goes in, piece by piece: before the first piece, between two, after the last. The change is
// never lost and the save fails: the old text is put back with the change, or, where the change
// reached the new text, the message names the file that keeps the old text.
TEST(FileFaults, AChangeDuringAWriteInPlaceIsKept) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    const fs::path other = folder / "other-link.dfm";
    std::string old, fresh;
    for (int i = 0; i < 40000; ++i) {  // 800 kB, 4 pieces of the new text
        old += "  C = #20013#25991\n";
        fresh += "  C = '\xE4\xB8\xAD\xE6\x96\x87'\n";
    }
    const std::string changed =
        "changed while it was written in place; its old text was put back "
        "with the other program's change";
    struct Case {
        const char* what;
        int stop;
        std::string newText;
        std::function<void()> change;
        std::string expected;
    };
    const std::string shorter = fresh.substr(0, 300000);
    const std::string longer = fresh + fresh;
    const Case cases[] = {
        {"an append as the first piece goes in", 1, fresh, [&] { Append(path, "L1\n"); },
         old + "L1\n"},
        {"an append between pieces", 3, fresh, [&] { Append(path, "L1\n"); }, old + "L1\n"},
        {"an append to a text that grows", 3, longer, [&] { Append(path, "L1\n"); }, old + "L1\n"},
        {"an append to a text that shrinks", 2, shorter, [&] { Append(path, "L1\n"); },
         old + "L1\n"},
        {"a second append as the old text goes back", 3, longer,
         [&] {
             Append(path, "L1\n");
             StopAt(path, 1, [&] { Append(path, "L2\n"); });
         },
         old + "L1\nL2\n"},
        {"a same-size overwrite ahead", 2, fresh, [&] { Overwrite(path, old.size() - 4, "ZZZ\n"); },
         old.substr(0, old.size() - 4) + "ZZZ\n"},
        {"an overwrite where a later piece goes", 2, fresh, [&] { Overwrite(path, 550000, "ZZZ"); },
         old.substr(0, 550000) + "ZZZ" + old.substr(550003)},
        {"a truncation ahead", 2, fresh, [&] { fs::resize_file(path, 700000); },
         old.substr(0, 700000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, old);
        fs::remove(other);
        fs::create_hard_link(path, other);
        StopAt(path, c.stop, c.change);
        EXPECT_THAT(
            testing::MessageOf<EFChangedError>([&] { WriteFileAtomically(path, c.newText); }),
            ::testing::HasSubstr(changed));
        atStop = nullptr;
        EXPECT_TRUE(ReadBytes(path) == c.expected) << ReadBytes(path).size() << " bytes";
        EXPECT_EQ(ReadBytes(other), ReadBytes(path));
    }

    // A change where the new text already went: the old text is kept in a file of its own.
    WriteBytes(path, old);
    StopAt(path, 3, [&] { Overwrite(path, 0, "ZZZ"); });
    const std::string message =
        testing::MessageOf<EFChangedError>([&] { WriteFileAtomically(path, fresh); });
    atStop = nullptr;
    EXPECT_EQ(ReadBytes(path).substr(0, 3), "ZZZ");
    const std::string kept = "its old text is kept in \"";
    const std::size_t at = message.find(kept);
    ASSERT_NE(at, std::string::npos) << message;
    const fs::path keeper = message.substr(at + kept.size(), message.size() - at - kept.size() - 1);
    EXPECT_EQ(keeper.parent_path(), fs::temp_directory_path());
    EXPECT_THAT(keeper.filename().string(),
                ::testing::MatchesRegex("form\\.dfm\\.[0-9a-f]{12}\\.tmp"));
    EXPECT_TRUE(ReadBytes(keeper) == old);
    fs::remove(keeper);

    // Renamed away and replaced meanwhile: the new file at the path is left alone, and the one
    // that was written holds its old text again.
    WriteBytes(path, old);
    StopAt(path, 2, [&] {
        fs::rename(path, folder / "moved.dfm");
        WriteBytes(path, "another file");
    });
    EXPECT_THAT(testing::MessageOf<EFChangedError>([&] { WriteFileAtomically(path, fresh); }),
                ::testing::HasSubstr("was renamed or replaced while it was written in place"));
    atStop = nullptr;
    EXPECT_EQ(ReadBytes(path), "another file");
    EXPECT_TRUE(ReadBytes(folder / "moved.dfm") == old);
}

// Where the kernel cannot copy (between file systems, on one without the call, or one whose
// copy gives nothing), the old text is kept aside through a buffer, piece after piece, and each
// piece of the new text is checked against it: a text of several such pieces, or of one byte, is
// written in place whole. Any other failure of the kernel's copy, or a copy that ends before
// the old text's end, fails the save with the file untouched.
TEST(FileFaults, AnOldTextKeptAsideWithoutTheKernelsCopy) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    std::string old, fresh;
    for (int i = 0; old.size() < (std::size_t{5} << 19); ++i) {  // 2.5 MiB
        old += "  Tag = " + std::to_string(i) + "\n";
        fresh += "  Tag = " + std::to_string(-i) + "\n";
    }
    struct Case {
        int error;          // of the kernel's copy, 0 for none
        int interruptions;  // of the kernel's copy, each then tried again
        int copiesBefore;   // the kernel's copies before it finds the end, -1 for never
        std::string oldText;
        int failure;  // the save's reason, 0 for none
    };
    const Case cases[] = {
        {EXDEV, 0, -1, old, 0},      {EINVAL, 0, -1, old, 0},      {ENOSYS, 0, -1, old, 0},
        {EOPNOTSUPP, 0, -1, old, 0}, {EBADF, 0, -1, old, 0},       {EXDEV, 0, -1, "o", 0},
        {0, 0, 0, old, 0},           {0, 2, -1, old, 0},           {0, 1, 0, "o", 0},
        {EIO, 0, -1, old, EIO},      {ENOSPC, 0, -1, "o", ENOSPC}, {0, 0, 1, old, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("copy error " + SystemErrorText(c.error) + ", " +
                     std::to_string(c.interruptions) + " interruptions, ending after " +
                     std::to_string(c.copiesBefore) + ", " + std::to_string(c.oldText.size()) +
                     " bytes");
        WriteLinked(path, c.oldText);
        kernelCopyError.store(c.error);
        kernelCopyInterruptions.store(c.interruptions);
        kernelCopiesBeforeEnd.store(c.copiesBefore);
        try {
            WriteFileAtomically(path, fresh);
            EXPECT_EQ(c.failure, 0) << "no failure";
        } catch (const EWriteError& error) {
            EXPECT_EQ(error.outcome(), WriteOutcome::Untouched) << error.what();
            EXPECT_EQ(error.reason(), SystemErrorText(c.failure));
        }
        kernelCopyError.store(0);
        kernelCopyInterruptions.store(0);
        kernelCopiesBeforeEnd.store(-1);
        EXPECT_TRUE(ReadBytes(folder / "link.dfm") == (c.failure == 0 ? fresh : c.oldText));
        EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"form.dfm", "link.dfm"}));
    }
}

// Another program that deletes the file, or opens it for writing, while its old text is kept
// aside for a write in place: nothing is written, and the save says the file changed.
TEST(FileFaults, AChangeWhileTheOldTextIsKeptAsideStopsTheSave) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"deleted", [&] { fs::remove(path); }},
        {"opened for writing",
         [&] {
             // Without waiting: the open that breaks the lease is refused until it is let go.
             const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
             if (fd >= 0) ::close(fd);
         }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        WriteLinked(path, "old");
        atCopy = change;
        EXPECT_EQ(
            testing::MessageOf<EFChangedError>([&] { WriteFileAtomically(path, "new"); }),
            "\"" + FullPathText(path) + "\" changed after it was read; it was left as it now is");
        atCopy = nullptr;
        EXPECT_EQ(ReadBytes(folder / "link.dfm"), "old");
    }
}

// An append that lands before a growing text's new size is reserved lies ahead of the
// reservation's zeros: the old text comes back with exactly that append, nothing cut from it
// and no zeros after it. Seen before the first piece, nothing was written; seen where the old
// text ended (an old text of one whole piece), the old text is put back under it, and a later
// append after it.
TEST(FileFaults, AnAppendBeforeTheReservationIsKept) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    const std::string piece(std::size_t{1} << 18, 'o');
    const struct {
        std::string old, fresh, said;
        std::string later;  // appended as the first piece goes in, after the reservation
    } cases[] = {
        {"old\n", "a new text, longer than the old\n",
         "changed after it was read; it was left as it now is", ""},
        {piece, std::string(piece.size() * 2, 'n'),
         "changed while it was written in place; its old text was put back with the other "
         "program's change",
         ""},
        {piece, std::string(piece.size() * 2, 'n'),
         "changed while it was written in place; its old text was put back with the other "
         "program's change",
         "L2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.old.size()) + " bytes");
        WriteLinked(path, c.old);
        atReserve = [&] { Append(path, "L1\n"); };
        if (!c.later.empty()) StopAt(path, 1, [&] { Append(path, c.later); });
        EXPECT_EQ(testing::MessageOf<EFChangedError>([&] { WriteFileAtomically(path, c.fresh); }),
                  "\"" + FullPathText(path) + "\" " + c.said);
        atReserve = nullptr;
        atStop = nullptr;
        const std::string expected = c.old + "L1\n" + c.later;
        EXPECT_TRUE(ReadBytes(path) == expected) << ReadBytes(path).size() << " bytes";
        EXPECT_TRUE(ReadBytes(folder / "link.dfm") == expected);
    }
}

// A reservation that fails after it grew the file leaves the file at its old size and text.
TEST(FileFaults, AReservationThatFailsPartWayLeavesTheFile) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old\n");
    fs::create_hard_link(path, folder / "link.dfm");  // written in place
    reserveFailsPartWay.store(true);
    ExpectWriteFailure([&] { WriteFileAtomically(path, "a new text, longer than the old\n"); },
                       WriteOutcome::Untouched, ENOSPC);
    EXPECT_FALSE(reserveFailsPartWay.exchange(false)) << "nothing was reserved";
    EXPECT_EQ(ReadBytes(path), "old\n");
}

// Reading the old text fails, or finds the file ended early (another program cut it), as
// the old text is kept aside or as it is put back under another program's append: the message
// gives the system's reason, an early end being an I/O error.
TEST(FileFaults, AFailingReadOfTheOldTextSaysWhy) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    const std::string fresh = "new text\n";
    for (const auto& [error, interruptions] : {std::pair{0, 0}, {ESTALE, 0}, {0, 1}}) {
        SCOPED_TRACE("read error " + std::to_string(error) + " after " +
                     std::to_string(interruptions) + " interruptions");
        // An interrupted read is tried again, and then fails as the others.
        const auto endReads = [&, error = error, interruptions = interruptions](off_t from) {
            const std::string full = fs::canonical(path).string();
            ASSERT_LT(full.size(), sizeof endedFile);
            std::strcpy(endedFile, full.c_str());
            endedFrom = from;
            readFromError = error;
            endedInterruptions.store(interruptions);
            endedReads.store(100);
        };
        const std::string reason = SystemErrorText(error == 0 ? EIO : error);
        WriteLinked(path, "old\n");

        // Kept aside by reading and writing, where the kernel cannot copy.
        kernelCopyError.store(EXDEV);
        endReads(0);
        try {
            WriteFileAtomically(path, fresh);
            ADD_FAILURE() << "no failure";
        } catch (const EWriteError& failure) {
            EXPECT_EQ(failure.outcome(), WriteOutcome::Untouched);
            EXPECT_EQ(failure.reason(), reason);
        }
        endedReads.store(0);
        kernelCopyError.store(0);
        EXPECT_EQ(ReadBytes(path), "old\n");

        // Put back: an append as the new text goes in, which then cannot be read to move it.
        StopAt(path, 1, [&] {
            Append(path, "L1\n");
            endReads(static_cast<off_t>(fresh.size()));
        });
        const std::string message =
            testing::MessageOf<EFChangedError>([&] { WriteFileAtomically(path, fresh); });
        endedReads.store(0);
        atStop = nullptr;
        const std::string said = "could not be put back (" + reason +
                                 "): it holds part of the new text; its old text is kept in \"";
        const std::size_t at = message.find(said);
        ASSERT_NE(at, std::string::npos) << message;
        const fs::path keeper =
            message.substr(at + said.size(), message.size() - at - said.size() - 1);
        EXPECT_EQ(ReadBytes(keeper), "old\n");
        fs::remove(keeper);
    }
}

// The new text, kept in a named file beside the target (without unnamed files) for a write in
// place (the attributes could not be given to it), cannot be read back: it ends early, or the
// read fails. Nothing was written, and the reason is the system's, an early end an I/O error.
TEST(FileFaults, ANewTextThatCannotBeReadBackLeavesTheFile) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    for (const int error : {0, ESTALE}) {
        SCOPED_TRACE("read error " + std::to_string(error));
        WriteBytes(path, "old");
        unnamedRefused.store(true);
        attributeCountError.store(EIO);  // written in place
        FileReplacement replacement(path);
        attributeCountError.store(0);
        unnamedRefused.store(false);
        replacement.Write("new text");
        const std::string full = (fs::canonical(folder.path()) / createdName).string();
        ASSERT_LT(full.size(), sizeof endedFile);
        std::strcpy(endedFile, full.c_str());
        endedFrom = 0;
        readFromError = error;
        endedReads.store(1);
        try {
            replacement.Commit();
            ADD_FAILURE() << "no failure";
        } catch (const EWriteError& failure) {
            EXPECT_EQ(failure.outcome(), WriteOutcome::Untouched) << failure.what();
            EXPECT_EQ(failure.reason(), SystemErrorText(error == 0 ? EIO : error));
        }
        EXPECT_EQ(endedReads.exchange(0), 0) << "the new text was not read back";
        EXPECT_EQ(ReadBytes(path), "old");
    }
}

// An attribute that cannot be read for a reason that stops nothing (a security label the
// system keeps from us, one removed meanwhile) is left out: the file is still replaced whole,
// with its other attributes.
TEST(FileFaults, AnAttributeThatCannotBeReadIsLeftOut) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    const std::pair<const char*, int> cases[] = {{"security.corvalen", EACCES},
                                                 {"user.gone", ENODATA}};
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(name);
        WriteBytes(path, "old");
        if (::setxattr(path.c_str(), name, "1", 1, 0) != 0) {
            GTEST_SKIP() << name << " cannot be set here: " << SystemErrorText(errno);
        }
        ASSERT_EQ(::setxattr(path.c_str(), "user.mark", "1", 1, 0), 0);
        struct stat before, after;
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        std::strcpy(unreadableAttribute, name);
        attributeError.store(error);
        WriteFileAtomically(path, "new");
        attributeError.store(0);
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
        EXPECT_EQ(ReadBytes(path), "new");
        EXPECT_EQ(::getxattr(path.c_str(), "user.mark", nullptr, 0), 1);
        fs::remove(path);
    }
}

// An attribute that another program makes longer while the save reads it (between the reading of
// its size and of its value) is a change of the file like any other: the save fails naming it,
// and the file keeps its text and the new value.
TEST(FileFaults, AnAttributeChangedWhileItIsReadFailsTheSave) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old");
    if (::setxattr(path.c_str(), "user.grows", "1", 1, 0) != 0) {
        GTEST_SKIP() << "user attributes cannot be set here: " << SystemErrorText(errno);
    }
    struct stat before, after;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    attributeGrows.store(true);
    EXPECT_THROW(
        {
            try {
                WriteFileAtomically(path, "new");
            } catch (const EFChangedError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "\"" + FullPathText(path) +
                              "\" changed after it was read; it was left as it now is");
                throw;
            }
        },
        EFChangedError);
    EXPECT_FALSE(attributeGrows.exchange(false)) << "the value was never read";
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadBytes(path), "old");
    char value[64] = {};
    const ssize_t size = ::getxattr(path.c_str(), "user.grows", value, sizeof value);
    EXPECT_EQ(std::string(value, size > 0 ? static_cast<std::size_t>(size) : 0),
              std::string(16, 'g'));
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"form.dfm"});
}

// Attributes whose list cannot be read, or one that the new file cannot be given, keep the
// file in place, where it keeps them. A list that grew between its count and its reading is
// read again, and a file system without attributes has none to give: the file is replaced. So
// is a file whose security label the system will not let us give: the label is left out.
TEST(FileFaults, AttributesThatCannotBeListedKeepTheFileInPlace) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    const struct {
        const char* what;
        const char* name;  // the file's attribute
        int countError;
        int listError;
        int setError;  // giving the new file that attribute
        bool inPlace;
    } cases[] = {{"the count fails", "user.mark", EIO, 0, 0, true},
                 {"the list fails", "user.mark", 0, EIO, 0, true},
                 {"the list grew", "user.mark", 0, ERANGE, 0, false},
                 {"no attributes here", "user.mark", ENOTSUP, 0, 0, false},
                 {"one cannot be given", "user.mark", 0, 0, EPERM, true},
                 {"a label cannot be given", "security.corvalen", 0, 0, EPERM, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, "old");
        if (::setxattr(path.c_str(), c.name, "1", 1, 0) != 0) {
            GTEST_SKIP() << c.name << " cannot be set here: " << SystemErrorText(errno);
        }
        struct stat before, after;
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        attributeCountError.store(c.countError);
        attributeListError.store(c.listError);
        std::strcpy(refusedAttribute, c.name);
        attributeSetError.store(c.setError);
        EXPECT_EQ(testing::MessageOf<PaneTextError>([&] { WriteFileAtomically(path, "new"); }),
                  "no exception");
        attributeCountError.store(0);
        attributeSetError.store(0);
        EXPECT_EQ(attributeListError.exchange(0), 0) << "the attributes were not listed";
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        EXPECT_EQ(ReadBytes(path), "new");
        // A new file can be given none where the system says it has none.
        const bool kept = c.inPlace || (c.countError == 0 && c.setError == 0);
        EXPECT_EQ(::getxattr(path.c_str(), c.name, nullptr, 0), kept ? 1 : -1);
        fs::remove(path);
    }
}

// A change of the old file's content, mode, links or attributes just before the exchange (its
// ctime tells, but the exchange changes that too) puts the old file back, with the change.
// Leases are refused, as on a file system without them: the check after the exchange is then
// what sees a change of the content.
TEST(FileFaults, AChangeJustBeforeTheExchangeIsKept) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string content;
        std::function<bool()> kept;
    };
    const Case cases[] = {
        {"a new mode", [&] { fs::permissions(path, fs::perms(0600)); }, "old",
         [&] { return (fs::status(path).permissions() & fs::perms::all) == fs::perms(0600); }},
        {"a new link", [&] { fs::create_hard_link(path, folder / "link.dfm"); }, "old",
         [&] { return fs::hard_link_count(path) == 2; }},
        {"a new attribute", [&] { ::setxattr(path.c_str(), "user.mark", "1", 1, 0); }, "old",
         [&] { return ::getxattr(path.c_str(), "user.mark", nullptr, 0) == 1; }},
        {"an append", [&] { Append(path, "L1\n"); }, "oldL1\n", [] { return true; }},
        {"a same-size overwrite", [&] { Overwrite(path, 0, "OLD"); }, "OLD", [] { return true; }},
    };
    leasesRefused.store(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder / "link.dfm");
        WriteBytes(path, "old");
        fs::permissions(path, fs::perms(0644));
        // An hour old: a write now gives it another time, however coarse the clock.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
        StopAt(path, 0, c.change);
        EXPECT_THROW(WriteFileAtomically(path, "new"), EFChangedError);
        atStop = nullptr;
        EXPECT_EQ(ReadBytes(path), c.content);
        EXPECT_TRUE(c.kept());
    }
    leasesRefused.store(false);

    // Under a lease, a program that opens the file for writing just before the exchange is
    // seen even though it changed nothing yet: the old file is put back.
    WriteBytes(path, "old");
    StopAt(path, 0, [&] {
        // Without waiting: the open that breaks the lease is refused until it is let go.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    });
    EXPECT_EQ(testing::MessageOf<EFChangedError>([&] { WriteFileAtomically(path, "new"); }),
              "\"" + FullPathText(path) + "\" changed after it was read; it was left as it now is");
    atStop = nullptr;
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"form.dfm"});
}

// When the changed file cannot be put back after the exchange, it keeps the name it was given,
// which the message says; it is not removed.
TEST(FileFaults, AChangedFileThatCannotBePutBackIsNamed) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old");
    fs::permissions(path, fs::perms(0644));
    StopAt(path, 0, [&] { fs::permissions(path, fs::perms(0600)); });
    renamesUntilFailure.store(2);  // the exchange goes, the way back fails
    const std::string message =
        testing::MessageOf<EFChangedError>([&] { WriteFileAtomically(path, "new"); });
    renamesUntilFailure.store(0);
    atStop = nullptr;
    const std::vector<std::string> names = Names(folder.path());
    ASSERT_EQ(names.size(), 2u) << message;
    EXPECT_EQ(message, "\"" + FullPathText(path) +
                           "\" changed while it was replaced, and the changed file could not be "
                           "put back: it is \"" +
                           FullPathText(folder / names[0]) + "\" (" + SystemErrorText(EIO) + ")");
    EXPECT_EQ(ReadBytes(folder / names[0]), "old");
    EXPECT_EQ(fs::status(folder / names[0]).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(ReadBytes(path), "new");
}

// A write in place whose last sync fails has changed the file all the same, even to an empty
// text: the failure says that the file holds the whole new text, with the system's reason.
TEST(FileFaults, AWriteInPlaceThatCannotBeMadeDurableSaysSo) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    for (const std::string fresh : {"", "new", "a new text, longer than the old one"}) {
        SCOPED_TRACE("\"" + fresh + "\"");
        WriteLinked(path, "the old text");
        const std::string full = fs::canonical(path).string();
        ASSERT_LT(full.size(), sizeof failingSync);
        std::strcpy(failingSync, full.c_str());
        syncError.store(EIO);
        ExpectWriteFailure([&] { WriteFileAtomically(path, fresh); }, WriteOutcome::WholeWritten,
                           EIO);
        syncError.store(0);
        EXPECT_EQ(ReadBytes(folder / "link.dfm"), fresh);
    }
}

// What a failure late in a save leaves is said: a truncation that fails leaves the whole new
// text before the old text's end; an old file that cannot be removed after the exchange is
// named.
TEST(FileFaults, LateFailuresSayWhatIsLeft) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old content, longer");
    fs::create_hard_link(path, folder / "link.dfm");
    truncateArmed.store(true);
    try {
        WriteFileAtomically(path, "new");
        ADD_FAILURE() << "no failure";
    } catch (const EWriteError& error) {
        EXPECT_EQ(error.outcome(), WriteOutcome::NewTextThenOld);
        EXPECT_THAT(error.what(), ::testing::HasSubstr("holds the whole new text followed by the "
                                                       "end of the old text"));
    }
    truncateArmed.store(false);
    EXPECT_EQ(ReadBytes(path), "new content, longer");

    fs::remove(folder / "link.dfm");
    unlinkArmed.store(true);
    const std::string message =
        testing::MessageOf<PaneTextError>([&] { WriteFileAtomically(path, "newer"); });
    unlinkArmed.store(false);
    EXPECT_EQ(ReadBytes(path), "newer");
    const std::vector<std::string> names = Names(folder.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(message, "\"" + FullPathText(path) +
                           "\" holds the new text, but its old version could not be removed: it "
                           "is \"" +
                           FullPathText(folder / names[0]) + "\" (" + SystemErrorText(EPERM) + ")");
    EXPECT_EQ(ReadBytes(folder / names[0]), "new content, longer");
}

// A write in place that fails before it changed a byte says so, with the system's reason: the
// file cannot be opened for writing, or its first write fails.
TEST(FileFaults, AWriteInPlaceThatCannotStartLeavesTheFile) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old");
    fs::create_hard_link(path, folder / "link.dfm");  // written in place
    const std::string full = fs::canonical(path).string();
    ASSERT_LT(full.size(), sizeof failingOpen);

    std::strcpy(failingOpen, full.c_str());
    openArmed.store(true);
    const std::string message =
        testing::MessageOf<EFCreateError>([&] { WriteFileAtomically(path, "new"); });
    openArmed.store(false);
    EXPECT_EQ(message,
              "Cannot create file \"" + FullPathText(path) + "\". " + SystemErrorText(EACCES));
    EXPECT_EQ(ReadBytes(path), "old");

    // The new file cannot be made beside it for a reason no other way avoids.
    unnamedError.store(ENOSPC);
    EXPECT_EQ(
        testing::MessageOf<EFCreateError>([&] { WriteFileAtomically(folder / "b", "new"); }),
        "Cannot create file \"" + FullPathText(folder / "b") + "\". " + SystemErrorText(ENOSPC));
    WriteBytes(folder / "single.dfm", "old");
    EXPECT_EQ(testing::MessageOf<EFCreateError>(
                  [&] { WriteFileAtomically(folder / "single.dfm", "new"); }),
              "Cannot create file \"" + FullPathText(folder / "single.dfm") + "\". " +
                  SystemErrorText(ENOSPC));
    unnamedError.store(0);
    EXPECT_EQ(ReadBytes(folder / "single.dfm"), "old");

    // A folder where only the file itself may be written: the file is written in place.
    for (const int error : {EACCES, EPERM, EROFS}) {
        SCOPED_TRACE(SystemErrorText(error));
        struct stat before, after;
        ASSERT_EQ(::stat((folder / "single.dfm").c_str(), &before), 0);
        unnamedError.store(error);
        EXPECT_EQ(testing::MessageOf<PaneTextError>(
                      [&] { WriteFileAtomically(folder / "single.dfm", "new"); }),
                  "no exception");
        unnamedError.store(0);
        ASSERT_EQ(::stat((folder / "single.dfm").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
        EXPECT_EQ(ReadBytes(folder / "single.dfm"), "new");
        WriteBytes(folder / "single.dfm", "old");
    }

    std::strcpy(failingWrite, full.c_str());
    // A text of the old size, and a longer one, whose reservation is taken back.
    for (const std::string fresh : {"new", "a new text, longer than the old"}) {
        SCOPED_TRACE(fresh);
        writeRoom.store(0);
        ExpectWriteFailure([&] { WriteFileAtomically(path, fresh); }, WriteOutcome::Untouched, EIO);
        writeRoom.store(-1);
        EXPECT_EQ(ReadBytes(path), "old");
        EXPECT_EQ(ReadBytes(folder / "link.dfm"), "old");
    }
}

// A write in place that the disk stops part way, after its first byte or after some pieces,
// says that the file holds only part of the new text.
TEST(FileFaults, AWriteInPlaceStoppedPartWaySaysTheFileIsDamaged) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    const std::string fresh(600000, 'n');  // three pieces
    for (const long long room : {1LL, 300000LL}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        WriteLinked(path, "old");
        const std::string full = fs::canonical(path).string();
        ASSERT_LT(full.size(), sizeof failingWrite);
        std::strcpy(failingWrite, full.c_str());
        writeRoom.store(room);
        ExpectWriteFailure([&] { WriteFileAtomically(path, fresh); }, WriteOutcome::Damaged, EIO);
        writeRoom.store(-1);
        EXPECT_EQ(ReadBytes(path).substr(0, static_cast<std::size_t>(room)),
                  fresh.substr(0, static_cast<std::size_t>(room)));
    }
}

// Writes that take only part of their bytes at a time (as into a pipe or a slow device) go on
// where they stopped: a new file, a replaced one and one written in place get exactly the text.
TEST(FileFaults, ShortWritesGoOnWhereTheyStopped) {
    TempFolder folder;
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += static_cast<char>('a' + i % 23);
    WriteBytes(folder / "replaced.dfm", "old");
    WriteBytes(folder / "in-place.dfm", "old");
    fs::create_hard_link(folder / "in-place.dfm", folder / "link.dfm");
    shortWrites.store(1000);
    for (const char* name : {"new.dfm", "replaced.dfm", "in-place.dfm"})
        WriteFileAtomically(folder / name, text);
    shortWrites.store(0);
    for (const char* name : {"new.dfm", "replaced.dfm", "in-place.dfm"})
        EXPECT_TRUE(ReadBytes(folder / name) == text) << name;
}

// A replacement of path's text "old" by "new", committed into batch to wait for its flush.
std::unique_ptr<FileReplacement> WaitingReplacement(const fs::path& path, SyncBatch& batch) {
    WriteBytes(path, "old");
    WriteOptions options;
    options.batch = &batch;
    auto replacement = std::make_unique<FileReplacement>(path, options);
    replacement->Write("new");
    replacement->Commit();
    return replacement;
}

// With named temporary files a replacement in a batch takes its name at once and leaves its
// folder to the batch's flush; a batch that goes without a flush closes that folder all the
// same, and the file is in place.
TEST(FileFaults, ABatchGoneWithoutAFlushClosesItsFolders) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    const auto descriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const auto before = descriptors();
    unnamedRefused.store(true);
    {
        SyncBatch batch;
        WaitingReplacement(path, batch);
    }
    unnamedRefused.store(false);
    EXPECT_EQ(descriptors(), before);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"form.dfm"});
}

// A batch's flush sends each new file's data to the disk by range; where the system has no such
// call (or not for this file system) the full sync stands in and the files are placed, while
// any other failure of it fails that file with the system's reason, its target untouched.
TEST(FileFaults, ABatchWithoutRangeSyncsFallsBackToTheFullSync) {
    const struct {
        int error;
        bool placed;
    } cases[] = {{ENOSYS, true}, {EINVAL, true}, {ESPIPE, true}, {EIO, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(SystemErrorText(row.error));
        TempFolder folder;
        const fs::path path = folder / "form.dfm";
        SyncBatch batch;
        const auto replacement = WaitingReplacement(path, batch);
        rangeSyncError.store(row.error);
        batch.Flush();
        rangeSyncError.store(0);
        if (row.placed) {
            EXPECT_NO_THROW(replacement->Placed());
            EXPECT_EQ(ReadBytes(path), "new");
        } else {
            try {
                replacement->Placed();
                ADD_FAILURE() << "no failure";
            } catch (const EWriteError& error) {
                EXPECT_EQ(error.outcome(), WriteOutcome::Untouched) << error.what();
                EXPECT_EQ(error.reason(), SystemErrorText(row.error));
            }
            EXPECT_EQ(ReadBytes(path), "old");
        }
        EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"form.dfm"});
    }
}

// A new text that cannot be made durable is never put in place: a save, alone or in a batch,
// fails with the system's reason and leaves the target as it was, and no other file.
TEST(FileFaults, ANewTextThatCannotBeSyncedIsNotPutInPlace) {
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "in a batch" : "alone");
        TempFolder folder;
        const fs::path path = folder / "form.dfm";
        SyncBatch batch;
        WriteBytes(path, "old");
        fileSyncError.store(EIO);
        try {
            if (batched) {
                const auto replacement = WaitingReplacement(path, batch);
                batch.Flush();
                replacement->Placed();
            } else {
                WriteFileAtomically(path, "new");
            }
            ADD_FAILURE() << "no failure";
        } catch (const EWriteError& error) {
            EXPECT_EQ(error.outcome(), WriteOutcome::Untouched) << error.what();
            EXPECT_EQ(error.reason(), SystemErrorText(EIO));
        }
        fileSyncError.store(0);
        EXPECT_EQ(ReadBytes(path), "old");
        EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"form.dfm"});
    }
}

// A save on its own makes its folder's new entry durable before it returns, whether the file
// replaced another or is new: the folder is synced.
TEST(FileFaults, ASaveSyncsItsFolder) {
    TempFolder folder;
    const std::string full = fs::canonical(folder.path()).string();
    ASSERT_LT(full.size(), sizeof watchedSync);
    std::strcpy(watchedSync, full.c_str());
    for (const char* name : {"new.dfm", "replaced.dfm"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "replaced.dfm") WriteBytes(folder / name, "old");
        watchedSyncs.store(0);
        WriteFileAtomically(folder / name, "new");
        EXPECT_GE(watchedSyncs.load(), 1);
        EXPECT_EQ(ReadBytes(folder / name), "new");
    }
    watchedSync[0] = 0;
}

// A folder that cannot be synced after its files were placed fails the flush, naming the
// folder and the system's reason; a file system that cannot sync folders at all (EINVAL) is no
// failure. The files are in place either way.
TEST(FileFaults, AFolderSyncThatFailsFailsTheFlush) {
    for (const int error : {EIO, EINVAL}) {
        SCOPED_TRACE(SystemErrorText(error));
        TempFolder other, folder;
        const fs::path path = folder / "form.dfm";
        SyncBatch batch;
        // Another folder of the same file system first: each folder is synced.
        const auto first = WaitingReplacement(other / "form.dfm", batch);
        const auto replacement = WaitingReplacement(path, batch);
        const std::string full = fs::canonical(folder.path()).string();
        ASSERT_LT(full.size(), sizeof failingSync);
        std::strcpy(failingSync, full.c_str());
        syncError.store(error);
        const std::string message = testing::MessageOf<EWriteError>([&] { batch.Flush(); });
        syncError.store(0);
        EXPECT_EQ(message,
                  error == EINVAL
                      ? "no exception"
                      : EWriteError(FullPathText(folder.path()), SystemErrorText(error)).what());
        EXPECT_NO_THROW(replacement->Placed());
        EXPECT_EQ(ReadBytes(path), "new");
    }
}

// A write that takes no byte and reports no error fails the save as a full disk: the target
// is left as it was, whether replaced or written in place.
TEST(FileFaults, AWriteThatTakesNothingFailsTheSave) {
    TempFolder folder;
    WriteBytes(folder / "replaced.dfm", "old");
    WriteBytes(folder / "in-place.dfm", "old");
    fs::create_hard_link(folder / "in-place.dfm", folder / "link.dfm");
    for (const char* name : {"replaced.dfm", "in-place.dfm"}) {
        SCOPED_TRACE(name);
        writesTakeNothing.store(true);
        try {
            WriteFileAtomically(folder / name, "new");
            writesTakeNothing.store(false);
            ADD_FAILURE() << "no failure";
        } catch (const EWriteError& error) {
            writesTakeNothing.store(false);
            EXPECT_EQ(error.outcome(), WriteOutcome::Untouched) << error.what();
            EXPECT_EQ(error.reason(), SystemErrorText(ENOSPC));
        }
        EXPECT_EQ(ReadBytes(folder / name), "old");
    }
}

// Where the file system cannot exchange two names or rename without replacing, the new file
// takes the target's name by a plain rename, right after a last look at the target: the save
// succeeds and leaves no other file, or, when the target changed meanwhile, leaves it with that
// change. Another program that makes the file first keeps it; a rename that fails says why.
TEST(FileFaults, TheNewFileTakesItsNameOrLeavesTheTargetAlone) {
    struct Case {
        const char* what;
        bool exists;
        bool flagsRefused;
        int renamesUntilFailure;
        std::function<void(const fs::path&)> change;  // by another program, just before
        std::string message;
        std::string content;  // "" for no file at the path
        bool madePrivate;     // the change's mode 0600 kept
    };
    const auto changed = [](const fs::path& path) {
        return "\"" + FullPathText(path) + "\" changed after it was read; it was left as it now is";
    };
    const auto cannot = [](const fs::path& path) {
        return "Cannot create file \"" + FullPathText(path) + "\". " + SystemErrorText(EIO);
    };
    const auto toPrivate = [](const fs::path& path) { fs::permissions(path, fs::perms(0600)); };
    const auto made = [](const fs::path& path) { WriteBytes(path, "made elsewhere"); };
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    const Case cases[] = {
        {"replaced by a rename", true, true, 0, nullptr, "no exception", "new", false},
        {"made by a rename", false, true, 0, nullptr, "no exception", "new", false},
        {"changed before the rename", true, true, 0, toPrivate, changed(path), "old", true},
        {"a rename that fails", true, true, 1, nullptr, cannot(path), "old", false},
        {"a new file's rename that fails", false, true, 1, nullptr, cannot(path), "", false},
        {"a new file's first rename that fails", false, false, 1, nullptr, cannot(path), "", false},
        {"made by another program first", false, false, 0, made,
         "\"" + FullPathText(path) +
             "\" was made by another program while it was written; it was left as it now is",
         "made elsewhere", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        if (c.exists) {
            WriteBytes(path, "old");
            fs::permissions(path, fs::perms(0644));
        }
        if (c.change) StopAt(folder.path(), 0, [&] { c.change(path); });
        exchangeRefused.store(c.flagsRefused);
        renamesUntilFailure.store(c.renamesUntilFailure);
        EXPECT_EQ(testing::MessageOf<PaneTextError>([&] { WriteFileAtomically(path, "new"); }),
                  c.message);
        exchangeRefused.store(false);
        renamesUntilFailure.store(0);
        atStop = nullptr;
        EXPECT_EQ(fs::exists(path) ? ReadBytes(path) : "", c.content);
        EXPECT_EQ(Names(folder.path()), c.content.empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{"form.dfm"});
        if (c.madePrivate) {
            EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0600));
        }
    }
}

// Without /proc, an unnamed new file is given its name through its descriptor itself: a new
// file is made and a file replaced, leaving no other file.
TEST(FileFaults, UnnamedFilesAreNamedWithoutProc) {
    if (::geteuid() != 0) GTEST_SKIP() << "naming a descriptor needs CAP_DAC_READ_SEARCH";
    TempFolder folder;
    WriteBytes(folder / "replaced.dfm", "old");
    procLinksRefused.store(true);
    for (const char* name : {"made.dfm", "replaced.dfm"})
        EXPECT_EQ(
            testing::MessageOf<PaneTextError>([&] { WriteFileAtomically(folder / name, "new"); }),
            "no exception")
            << name;
    procLinksRefused.store(false);
    for (const char* name : {"made.dfm", "replaced.dfm"})
        EXPECT_EQ(ReadBytes(folder / name), "new") << name;
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"made.dfm", "replaced.dfm"}));
}

// A lock interrupted by a signal is tried again, and held; a file system without locks (or
// one that cannot lock this file) counts as locked: there is nothing to wait for.
TEST(FileFaults, LocksInterruptedOrMissing) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old");
    const ReadOptions locking{FileLock::Exclusive, true, std::chrono::milliseconds(50)};
    flockInterruptions.store(2);
    {
        const FileReader reader(path, locking);
        EXPECT_EQ(flockInterruptions.load(), 0);
        const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the reader holds no lock";
        ::close(other);
    }
    for (const int error : {ENOLCK, EOPNOTSUPP, EINVAL}) {
        SCOPED_TRACE(SystemErrorText(error));
        flockError.store(error);
        EXPECT_EQ(ReadFileBytes(path, nullptr, locking), "old");
        EXPECT_EQ(testing::MessageOf<PaneTextError>([&] { WriteFileAtomically(path, "old"); }),
                  "no exception");
        flockError.store(0);
    }
}

// A file that another program has open for writing is left as it is, whether it would be
// replaced or written in place, and the message says why; where the system grants no leases,
// that cannot be seen and the save goes through.
TEST(FileFaults, AFileOpenForWritingElsewhereIsLeftAlone) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    for (const bool linked : {false, true}) {
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(std::string(linked ? "in place" : "replaced") +
                         (refused ? ", no leases" : ""));
            WriteBytes(path, "old");
            fs::remove(folder / "link.dfm");
            if (linked) fs::create_hard_link(path, folder / "link.dfm");
            const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(writer, 0);
            leasesRefused.store(refused);
            EXPECT_EQ(testing::MessageOf<EFChangedError>([&] { WriteFileAtomically(path, "new"); }),
                      refused
                          ? "no exception"
                          : "\"" + FullPathText(path) +
                                "\" is open for writing in another program; it was left as it is");
            leasesRefused.store(false);
            ::close(writer);
            EXPECT_EQ(ReadBytes(path), refused ? "new" : "old");
        }
    }
}

// Once a save is committed, its new file is no longer open for writing, even while the reader
// that holds the lock lives on: a run that waited for the lock must find the file closed.
TEST(FileFaults, TheNewFileIsClosedBeforeTheLockGoes) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old");
    const FileReader reader(path, {FileLock::Exclusive, true});
    WriteOptions options;
    options.lockedBy = &reader;
    FileReplacement replacement(path, options);
    replacement.Write("new");
    replacement.Commit();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_SETLEASE, F_RDLCK), 0) << "the file is still open for writing";
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
}

}  // namespace
}  // namespace corvalen
