// Failures that real files cannot be made to show on demand: a failed read, a close that
// reports a delayed write error, a file system without unnamed files. This test program stands in
// for the C library's read, close and openat, which pass every call through until a test arms them.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
// The file whose reads fail with EIO while armed.
char failingRead[PATH_MAX];
std::atomic<bool> readArmed{false};
// O_TMPFILE refused as a file system without unnamed files refuses it.
std::atomic<bool> unnamedRefused{false};
// The last file made with O_CREAT | O_EXCL: its folder's descriptor and its name.
int createdFolder = -1;
char createdName[NAME_MAX + 1];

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
    if (readArmed.load() && Names(fd, failingRead)) {
        errno = EIO;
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
    if (unnamedRefused.load() && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = real(folder, path, flags, mode);
    if (fd >= 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) &&
        std::strlen(path) < sizeof createdName) {
        createdFolder = folder;
        std::strcpy(createdName, path);
    }
    return fd;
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
}

// A close that fails after the new content went over the old is a write failure that says so.
TEST(FileFaults, FailedCloseAfterAnInPlaceWrite) {
    TempFolder folder;
    const fs::path path = folder / "a.dfm";
    WriteBytes(path, "old");
    fs::create_hard_link(path, folder / "b.dfm");  // written in place
    FailNextClose(path);
    try {
        WriteFileAtomically(path, "new content");
        ADD_FAILURE() << "no failure";
    } catch (const EWriteError& error) {
        EXPECT_EQ(error.outcome(), WriteOutcome::WholeWritten);
        EXPECT_EQ(error.reason(), SystemErrorText(EIO));
    }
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

// A signal that ends the program while a save's named file exists removes that file; once a
// save is over, the signal removes nothing, even a file of that name where the save's folder
// descriptor now names the same folder.
TEST(FileFaults, SignalRemovesOnlyAPendingNamedTemporaryFile) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old");
    const int pending = RunInChild([&] {
        unnamedRefused.store(true);
        RemoveTemporaryFileOnSignals();
        FileReplacement replacement(path);
        replacement.Write("new");
        ::raise(SIGTERM);
        return 0;
    });
    EXPECT_EQ(pending, 128 + SIGTERM);
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"form.dfm"}));

    const int over = RunInChild([&] {
        unnamedRefused.store(true);
        RemoveTemporaryFileOnSignals();
        {
            FileReplacement abandoned(path);
            abandoned.Write("new");
        }
        const std::string name = createdName;
        WriteBytes(folder / name, "another file of that name");
        const int again = ::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (again < 0 || ::dup2(again, createdFolder) < 0) return 3;
        ::raise(SIGTERM);
        return 0;
    });
    EXPECT_EQ(over, 128 + SIGTERM);
    EXPECT_EQ(Names(folder.path()).size(), 2u) << "the file of the old name was removed";
}

}  // namespace
}  // namespace corvalen
