// What only Windows has: the system's ANSI code page, sharing modes, wide paths, replacing a
// file whole, the system's error texts. The code page suites run once per locale that wine is
// started under (see windows.cmake); WindowsFiles runs under any.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CodePage.h"
#include "FileSystem.h"
#include "PaneFile.h"
#include "PaneTestSupport.h"
#include "PaneTextErrors.h"
#include "TextEncoding.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;
using testing::Hex;
using testing::MessageOf;
using testing::ReadBytes;
using testing::Show;
using testing::TempFolder;
using testing::WriteBytes;

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string OpenMessage(const fs::path& path, DWORD error) {
    return "Cannot open file \"" + Utf8(path) + "\". " + SystemErrorText(static_cast<int>(error));
}

std::string CreateMessage(const fs::path& path, DWORD error) {
    return "Cannot create file \"" + Utf8(path) + "\". " + SystemErrorText(static_cast<int>(error));
}

// Another program's handle on a file, for as long as the test holds it.
class OtherHandle {
  public:
    OtherHandle(const fs::path& path, DWORD access, DWORD share)
        : handle_(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OtherHandle() {
        if (ok()) CloseHandle(handle_);
    }
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

std::vector<std::wstring> Entries(const fs::path& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().wstring());
    }
    return names;
}

struct SaveCase {
    std::u16string text;
    std::string bytes;
};

// Saves each text, checks the file's bytes, and loads it back exactly: the code page where it
// holds the text, else UTF-8 with its mark, else UTF-16LE with its mark.
void ExpectSavedAs(const std::vector<SaveCase>& cases) {
    TempFolder folder;
    const fs::path file = folder / "saved.dfm";
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.text));
        SavePaneText(file, c.text);
        EXPECT_EQ(Hex(ReadBytes(file)), Hex(c.bytes));
        EXPECT_EQ(Show(LoadPaneText(file)), Show(c.text));
    }
}

// The code page wine gives a process started under LC_ALL=zh_CN.UTF-8.
class CodePage936 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 936u) << "this suite runs under LC_ALL=zh_CN.UTF-8";
    }
};

TEST_F(CodePage936, FileWithoutMarkLoadsInTheCodePage) {
    TempFolder folder;
    WriteBytes(folder / "a.dfm", "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(Show(LoadPaneText(folder / "a.dfm")), Show(u"中文"));
    WriteBytes(folder / "b.dfm", "Caption = '\xD6\xD0'\n");
    EXPECT_EQ(Show(LoadPaneText(folder / "b.dfm")), Show(u"Caption = '中'\r\n"));
}

TEST_F(CodePage936, SaveWritesTheFirstEncodingThatHoldsTheText) {
    ExpectSavedAs({
        {u"中文", "\xD6\xD0\xCE\xC4"},
        {u"中", "\xD6\xD0"},  // one character alone
        {u"a\r\n中", "a\r\n\xD6\xD0"},
        {u"\u0E01", "\xEF\xBB\xBF\xE0\xB8\x81"},                  // Thai: not in the code page
        {u"x\xD800y", std::string("\xFF\xFEx\0\x00\xD8y\0", 8)},  // a lone surrogate
        {u"x\xD800", std::string("\xFF\xFEx\0\x00\xD8", 6)},      // one at the end
    });
}

// Strict reading (the tool's --from ansi) refuses bytes the code page does not define, naming the
// first: it never reads them as nothing.
TEST_F(CodePage936, StrictReadingNamesTheFirstByteNotInTheCodePage) {
    const struct {
        std::string bytes;
        std::size_t offset;
    } cases[] = {
        {"C = 'ab\xFF"
         "c'",
         7},
        {"\xD6\xD0\xD6", 2},  // cut short at the end
        {"\xFF", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        std::size_t offset = 99;
        const std::optional<std::u16string> text = AnsiToUtf16Exact(c.bytes, &offset);
        EXPECT_FALSE(text.has_value()) << Show(*text);
        EXPECT_EQ(offset, c.offset);
    }
    EXPECT_EQ(Show(AnsiToUtf16Exact("\xD6\xD0"
                                    "a")
                       .value_or(u"(refused)")),
              Show(u"中a"));
}

TEST_F(CodePage936, SystemErrorTextIsUtf8WithoutItsFullStop) {
    const std::string text = SystemErrorText(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(Utf8ToUtf16(text).has_value()) << Hex(text);
    EXPECT_FALSE(text.ends_with("\xE3\x80\x82")) << text;  // "。"
}

// The code page wine gives a process started under LC_ALL=C.UTF-8 or en_US.UTF-8.
class CodePage1252 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 1252u) << "this suite runs under LC_ALL=C.UTF-8 or en_US.UTF-8";
    }
};

TEST_F(CodePage1252, FileWithoutMarkLoadsInTheCodePage) {
    TempFolder folder;
    WriteBytes(folder / "a.dfm", "\x80\xE9\r\n\xD6\xD0");
    EXPECT_EQ(Show(LoadPaneText(folder / "a.dfm")), Show(u"\u20AC\u00E9\r\n\u00D6\u00D0"));
}

TEST_F(CodePage1252, SaveWritesTheFirstEncodingThatHoldsTheText) {
    ExpectSavedAs({
        {u"\u20AC\u00E9", "\x80\xE9"},
        {u"\u00E9", "\xE9"},  // one character alone
        {u"中文", "\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87"},
        {u"x\xDC00y", std::string("\xFF\xFEx\0\x00\xDCy\0", 8)},  // a lone surrogate
    });
}

TEST(WindowsFiles, LoadOpensForReadingAndLetsOthersOnlyRead) {
    struct Case {
        const char* other;
        DWORD access;
        DWORD share;
        bool loads;
    } cases[] = {
        {"reading, sharing reading", GENERIC_READ, FILE_SHARE_READ, true},
        {"reading, sharing all", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"writing, sharing all", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"reading, sharing nothing", GENERIC_READ, 0, false},
    };
    TempFolder folder;
    const fs::path file = folder / "a.dfm";
    WriteBytes(file, "a\nb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        OtherHandle other(file, c.access, c.share);
        ASSERT_TRUE(other.ok());
        if (c.loads) {
            EXPECT_EQ(LoadPaneText(file), u"a\r\nb");
            continue;
        }
        EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadPaneText(file); }),
                  OpenMessage(file, ERROR_SHARING_VIOLATION));
    }
}

TEST(WindowsFiles, SaveFailsWhileAnotherHandleHasTheFileOpen) {
    TempFolder folder;
    const fs::path file = folder / "a.dfm";
    WriteBytes(file, "old");
    {
        OtherHandle reader(file, GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        ASSERT_TRUE(reader.ok());
        EXPECT_EQ(MessageOf<EFCreateError>([&] { SavePaneText(file, u"new"); }),
                  CreateMessage(file, ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(ReadBytes(file), "old");
    EXPECT_EQ(Entries(folder.path()), std::vector<std::wstring>{L"a.dfm"});
}

// A new file takes the old one's place whole: another identity, only the new bytes, and no
// temporary file left beside it.
TEST(WindowsFiles, SaveReplacesTheFileWhole) {
    const auto identity = [](const fs::path& path) {
        OtherHandle file(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        BY_HANDLE_FILE_INFORMATION info{};
        EXPECT_TRUE(file.ok() && GetFileInformationByHandle(file.get(), &info));
        return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    };
    TempFolder folder;
    const fs::path file = folder / "a.dfm";
    WriteBytes(file, "a much longer old content\r\n");
    const std::uint64_t before = identity(file);

    SavePaneText(file, u"new");
    EXPECT_EQ(ReadBytes(file), "new");
    EXPECT_NE(identity(file), before);
    SavePaneText(file, u"");
    EXPECT_EQ(ReadBytes(file), "");
    EXPECT_EQ(Entries(folder.path()), std::vector<std::wstring>{L"a.dfm"});
}

// The file's access control list, as text (SDDL).
std::wstring DaclOf(const fs::path& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return L"(unreadable)";
    }
    LPWSTR text = nullptr;
    std::wstring result = L"(no text)";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        result = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return result;
}

// Replacing a file keeps who may do what with it: a narrowed ACL stays narrow.
TEST(WindowsFiles, SaveKeepsTheFilesAccessControlList) {
    TempFolder folder;
    const fs::path file = folder / "guarded.dfm";
    WriteBytes(file, "old");
    // Protected (no inheritance): the owner may do all, everyone else only read.
    PSECURITY_DESCRIPTOR wanted = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FA;;;OW)(A;;FR;;;WD)", SDDL_REVISION_1, &wanted, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted));
    ASSERT_EQ(SetNamedSecurityInfoW(const_cast<LPWSTR>(file.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, dacl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    LocalFree(wanted);
    const std::wstring before = DaclOf(file);
    WriteBytes(folder / "plain.dfm", "x");
    if (before == DaclOf(folder / "plain.dfm")) {
        // Wine keeps no access control list of its own: it derives one from the POSIX mode.
        GTEST_SKIP() << "this system does not keep a file's own access control list";
    }

    SavePaneText(file, u"new");
    EXPECT_EQ(ReadBytes(file), "new");
    EXPECT_EQ(DaclOf(file), before);
}

TEST(WindowsFiles, NewFileGetsOrdinaryAttributes) {
    TempFolder folder;
    const fs::path file = folder / "new.dfm";
    SavePaneText(file, u"x");
    const DWORD attributes = GetFileAttributesW(file.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY),
              0u);
}

TEST(WindowsFiles, ChinesePathsWork) {
    TempFolder folder;
    const fs::path inner = folder.path() / u8"中文目录";
    fs::create_directory(inner);
    const fs::path file = inner / u8"窗体.dfm";

    SavePaneText(file, u"a\r\nb");
    EXPECT_EQ(ReadBytes(file), "a\r\nb");
    EXPECT_EQ(LoadPaneText(file), u"a\r\nb");
    EXPECT_EQ(FullPathText(file), Utf8(file));
    EXPECT_EQ(Entries(inner), std::vector<std::wstring>{L"窗体.dfm"});

    const fs::path missing = inner / u8"缺少.dfm";
    EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadPaneText(missing); }),
              OpenMessage(missing, ERROR_FILE_NOT_FOUND));
}

TEST(WindowsFiles, FailuresCarryThePathAndTheSystemsReason) {
    TempFolder folder;
    fs::create_directory(folder / "folder.dfm");
    WriteBytes(folder / "old.dfm", "old");
    struct Case {
        const char* name;
        bool save;
        DWORD error;
    } cases[] = {
        {"missing.dfm", false, ERROR_FILE_NOT_FOUND},
        {"missing\\a.dfm", false, ERROR_PATH_NOT_FOUND},
        {"folder.dfm", false, ERROR_ACCESS_DENIED},
        {"missing\\a.dfm", true, ERROR_PATH_NOT_FOUND},
        {"folder.dfm", true, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.save ? "save " : "load ") + c.name);
        const fs::path path = folder / c.name;
        try {
            if (c.save) {
                SavePaneText(path, u"new");
            } else {
                LoadPaneText(path);
            }
            ADD_FAILURE() << "no failure";
        } catch (const EFOpenError& error) {
            EXPECT_FALSE(c.save);
            EXPECT_EQ(error.what(), OpenMessage(path, c.error));
        } catch (const EFCreateError& error) {
            EXPECT_TRUE(c.save);
            EXPECT_EQ(error.what(), CreateMessage(path, c.error));
        }
    }
    EXPECT_TRUE(fs::is_directory(folder / "folder.dfm"));
    EXPECT_EQ(Entries(folder.path()).size(), 2u) << "a temporary file was left behind";
}

TEST(WindowsFiles, SystemErrorTextIsTheSystemsDescriptionWithoutItsEnd) {
    for (const DWORD error : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                              ERROR_SHARING_VIOLATION, ERROR_DISK_FULL}) {
        SCOPED_TRACE(error);
        wchar_t* raw = nullptr;
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                           FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
        ASSERT_NE(raw, nullptr);
        const std::string full = Utf8(fs::path(raw));
        LocalFree(raw);

        const std::string text = SystemErrorText(static_cast<int>(error));
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(full.starts_with(text)) << full;
        EXPECT_GT(static_cast<unsigned char>(text.back()), ' ');
        EXPECT_NE(text.back(), '.');
    }
    EXPECT_EQ(SystemErrorText(0x2FFFFFFF), "");
}

// The window reads and saves only files on disk; where streams are allowed (the tool's -o), a
// device is written as it is.
TEST(WindowsFiles, DevicesAreRefusedUnlessStreamsAreAllowed) {
    WriteOptions streams;
    streams.streams = true;
    for (const char* device : {"NUL", "\\\\.\\NUL"}) {
        SCOPED_TRACE(device);
        EXPECT_EQ(MessageOf<EFCreateError>([&] { SavePaneText(device, u"text"); }),
                  "Cannot create file \"" + FullPathText(device) + "\". Not a regular file");
        EXPECT_NO_THROW(WriteFileAtomically(device, "text", streams));
    }
    EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadPaneText("NUL"); }),
              "Cannot open file \"" + FullPathText("NUL") + "\". Not a regular file");
}

// Our own processes lock a file from the read to the replace: the holder replaces it, whole or
// in place (a second link), while another waits, then fails naming the file. A reader that
// waited long enough reads what the holder wrote.
TEST(WindowsFiles, LockFromTheReadToTheReplace) {
    TempFolder folder;
    const fs::path file = folder / "a.dfm";
    const std::string reason = "Another Corvalen program is writing it (waited 1 s)";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "two links" : "one link");
        fs::remove(folder / "b.dfm");
        WriteBytes(file, "old content, longer than the new");
        if (linked) fs::create_hard_link(file, folder / "b.dfm");
        std::string waited;
        std::atomic<bool> done{false};
        {
            // Joined at the end of the block, after the holder below has let the file go.
            std::jthread waiter;
            FileReader reader(file, ReadOptions{FileLock::Exclusive, true});
            WriteOptions other;
            other.lockWait = std::chrono::milliseconds(100);
            EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileAtomically(file, "x", other); }),
                      "Cannot create file \"" + Utf8(file) + "\". " + reason);
            const ReadOptions briefly{FileLock::Shared, true, std::chrono::milliseconds(100)};
            EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadFileBytes(file, nullptr, briefly); }),
                      "Cannot open file \"" + Utf8(file) + "\". " + reason);
            // This one waits as long as a reader normally does.
            waiter = std::jthread([&] {
                try {
                    waited = ReadFileBytes(file, nullptr, ReadOptions{FileLock::Shared, true});
                } catch (const std::exception& error) {
                    waited = error.what();
                }
                done = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            WriteOptions held;
            held.expected = reader.Identity();
            held.lockedBy = &reader;
            FileReplacement replacement(file, held);
            replacement.Write("new ");
            replacement.Write("text");
            EXPECT_EQ(ReadBytes(file), "old content, longer than the new");
            EXPECT_FALSE(done) << "the reader did not wait for the lock";
            replacement.Commit();
        }
        EXPECT_EQ(waited, "new text");
        EXPECT_EQ(ReadBytes(file), "new text");
        if (linked) {
            EXPECT_EQ(ReadBytes(folder / "b.dfm"), "new text");
        }
        EXPECT_EQ(Entries(folder.path()).size(), linked ? 2u : 1u);
    }
}

// A reader waiting for our lock reads the file that takes the held one's place, even where the
// name is missing for a moment in between, as where the old file is moved aside first (wine's
// ReplaceFileW does so). A file that stays missing is reported so once the wait is over.
TEST(WindowsFiles, ReaderWaitsWhileTheHeldFileIsReplaced) {
    TempFolder folder;
    const fs::path file = folder / "a.dfm";
    constexpr std::chrono::milliseconds kWait(600);
    for (const bool comesBack : {true, false}) {
        SCOPED_TRACE(comesBack ? "a new file comes" : "none comes");
        WriteBytes(file, "old");
        std::optional<FileReader> holder(std::in_place, file,
                                         ReadOptions{FileLock::Exclusive, true});
        std::string read, failure;
        std::jthread waiter([&] {
            try {
                read = ReadFileBytes(file, nullptr, {FileLock::Shared, true, kWait});
            } catch (const EFOpenError& error) {
                failure = error.what();
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(MoveFileExW(file.c_str(), (folder / "aside").c_str(), 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (comesBack) WriteBytes(file, "new");
        waiter.join();
        EXPECT_EQ(read, comesBack ? "new" : "");
        EXPECT_EQ(failure, comesBack ? "" : OpenMessage(file, ERROR_FILE_NOT_FOUND));
        holder.reset();
        fs::remove(folder / "aside");
    }
}

// A handle that only sets times needs no sharing: another program can touch the file while a
// save has it open. Such a change between the start and the commit of a replacement leaves the
// file as it now is, whether it would be replaced or written in place.
TEST(WindowsFiles, FileTouchedWhileItIsReplacedIsLeftAlone) {
    TempFolder folder;
    const fs::path file = folder / "a.dfm";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "two links" : "one link");
        fs::remove(folder / "b.dfm");
        WriteBytes(file, "read");
        if (linked) fs::create_hard_link(file, folder / "b.dfm");
        FileIdentity identity;
        ReadFileBytes(file, &identity);
        {
            FileReplacement replacement(file, WriteOptions{identity});
            replacement.Write("converted");
            {
                OtherHandle toucher(file, FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
                ASSERT_TRUE(toucher.ok());
                const FILETIME time{0, 30000000};  // a day in 2009
                ASSERT_TRUE(SetFileTime(toucher.get(), nullptr, nullptr, &time));
            }
            EXPECT_EQ(MessageOf<EFChangedError>([&] { replacement.Commit(); }),
                      "\"" + Utf8(file) + "\" changed after it was read; it was left as it now is");
        }
        EXPECT_EQ(ReadBytes(file), "read");
        EXPECT_EQ(Entries(folder.path()).size(), linked ? 2u : 1u);
    }
}

// Asked to, a replacement whose content equals the file's leaves the file and its times alone.
TEST(WindowsFiles, UnchangedContentKeepsTheFile) {
    TempFolder folder;
    const fs::path file = folder / "a.dfm";
    WriteBytes(file, "same content");
    const auto identity = [&] {
        FileIdentity seen;
        ReadFileBytes(file, &seen);
        return seen;
    };
    const FileIdentity before = identity();
    WriteOptions keeping;
    keeping.keepUnchanged = true;
    WriteFileAtomically(file, "same content", keeping);
    EXPECT_TRUE(identity() == before);
    WriteFileAtomically(file, "same contenT", keeping);
    EXPECT_FALSE(identity() == before);
    EXPECT_EQ(ReadBytes(file), "same contenT");
    EXPECT_EQ(Entries(folder.path()), std::vector<std::wstring>{L"a.dfm"});
}

// Sets an environment variable of this process while it lives, and puts the old value back.
class ScopedVariable {
  public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        wchar_t old[32768];
        const DWORD length = GetEnvironmentVariableW(name, old, 32768);
        had_ = length > 0 && length < 32768;
        if (had_) old_.assign(old, length);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const wchar_t* name_;
    std::wstring old_;
    bool had_ = false;
};

// A new folder in folder whose full path, with the separator after it, is exactly length units
// long.
fs::path FolderOfLength(const fs::path& folder, std::size_t length) {
    wchar_t full[MAX_PATH + 1] = {};
    std::wstring path(full, GetFullPathNameW(folder.c_str(), MAX_PATH + 1, full, nullptr));
    // Names of at most 100 units, the last at least one unit long.
    for (std::size_t left = length - 1 - path.size(); left > 0;) {
        const std::size_t name = left <= 101 ? left - 1 : std::min<std::size_t>(100, left - 3);
        path += L'\\' + std::wstring(name, L'd');
        left -= name + 1;
    }
    fs::create_directories(path);
    return path;
}

// A file with a second link is written in place, its old content kept aside in the user's
// temporary folder first. The longest folder the system hands out works; one it refuses (its
// path too long) fails the write with that reason, the file untouched and no copy made anywhere
// else (the current folder is the test's own, to see that). A long output held for standard
// output names the refused folder.
TEST(WindowsFiles, InPlaceWritesUseTheTemporaryFolderTheSystemGives) {
    TempFolder folder;
    const fs::path file = folder / "a.dfm";
    const fs::path other = folder / "b.dfm";
    WriteBytes(file, "old content");
    fs::create_hard_link(file, other);
    {
        // The longest the system hands out: MAX_PATH less the ending 0 (and wine keeps one more).
        const fs::path longest = FolderOfLength(folder.path() / "t", MAX_PATH - 1);
        ScopedVariable tmp(L"TMP", longest.wstring());
        wchar_t given[MAX_PATH + 1];
        ASSERT_EQ(GetTempPathW(MAX_PATH + 1, given), MAX_PATH - 1u);
        WriteFileAtomically(file, "new content");
        EXPECT_EQ(ReadBytes(other), "new content");
        EXPECT_TRUE(fs::is_empty(longest));
    }
    {
        const std::wstring tooLong = folder.path().wstring() + L"\\" + std::wstring(300, L'x');
        ScopedVariable tmp(L"TMP", tooLong);
        ScopedVariable temp(L"TEMP", tooLong);
        const fs::path here = fs::current_path();
        fs::current_path(folder.path());
        EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileAtomically(file, "newer"); }),
                  CreateMessage(file, ERROR_FILENAME_EXCED_RANGE));
        fs::current_path(here);
        // A long output is held in a file there: the message names the folder the system read.
        EXPECT_EQ(MessageOf<EFCreateError>([] { SpoolFile spool; }),
                  CreateMessage(tooLong, ERROR_FILENAME_EXCED_RANGE));
    }
    EXPECT_EQ(ReadBytes(file), "new content");
    EXPECT_EQ(Entries(folder.path()), (std::vector<std::wstring>{L"a.dfm", L"b.dfm", L"t"}));
}

// A file kept in the user's temporary folder is named after the process and a count: names
// another file has taken are passed over, up to 100 in a row, then the save fails with the
// system's reason, naming the folder.
TEST(WindowsFiles, TemporaryFolderNamesTakenArePassedOver) {
    TempFolder folder;
    ScopedVariable tmp(L"TMP", folder.path().wstring());
    wchar_t given[MAX_PATH + 1];
    const std::wstring system(given, GetTempPathW(MAX_PATH + 1, given));
    ASSERT_FALSE(system.empty());
    const auto name = [](unsigned count) {
        wchar_t text[64];
        std::swprintf(text, 64, L".corvalen-%lx-%x.tmp", GetCurrentProcessId(), count);
        return std::wstring(text);
    };
    // The count the next file takes: one more than the one a file made now takes.
    unsigned next = 0;
    {
        SpoolFile first;
        const std::vector<std::wstring> names = Entries(folder.path());
        ASSERT_EQ(names.size(), 1u);
        const std::size_t count = names[0].rfind(L'-') + 1;
        next = static_cast<unsigned>(std::wcstoul(names[0].c_str() + count, nullptr, 16));
        ASSERT_EQ(names[0], name(next));
        ++next;
    }
    const auto take = [&](unsigned count) {
        for (const unsigned end = next + count; next < end; ++next) {
            WriteBytes(folder.path() / name(next), "taken");
        }
    };
    take(99);
    EXPECT_NO_THROW({
        SpoolFile spool;
        spool.Write("the 100th name");
    });
    ++next;
    take(100);
    EXPECT_EQ(MessageOf<EFCreateError>([] { SpoolFile spool; }),
              CreateMessage(system, ERROR_FILE_EXISTS));
    EXPECT_EQ(Entries(folder.path()).size(), 199u);
}

// A file with a second link is written in place through a copy of one MiB at a time: content of
// one byte, of a MiB and one byte, none, and longer than the file all reach both names.
TEST(WindowsFiles, InPlaceWritesOfEverySize) {
    TempFolder folder;
    const fs::path file = folder / "a.dfm";
    WriteBytes(file, "old content");
    fs::create_hard_link(file, folder / "b.dfm");
    for (const std::size_t size :
         {std::size_t{1}, (std::size_t{1} << 20) + 1, std::size_t{0}, std::size_t{40}}) {
        SCOPED_TRACE(size);
        std::string content(size, 'x');
        for (std::size_t i = 0; i < size; i += 997)
            content[i] = static_cast<char>('a' + i % 26);
        WriteFileAtomically(file, content);
        EXPECT_TRUE(ReadBytes(folder / "b.dfm") == content);
    }
    EXPECT_EQ(Entries(folder.path()), (std::vector<std::wstring>{L"a.dfm", L"b.dfm"}));
}

TEST(WindowsFiles, LargeFileReadWhole) {
    TempFolder folder;
    std::string bytes(3 * 1024 * 1024 + 7, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 4099)
        bytes[i] = '\n';
    WriteBytes(folder / "large.dfm", bytes);
    const std::string read = ReadFileBytes(folder / "large.dfm");
    EXPECT_EQ(read.size(), bytes.size());
    EXPECT_TRUE(read == bytes);
}

}  // namespace
}  // namespace corvalen
