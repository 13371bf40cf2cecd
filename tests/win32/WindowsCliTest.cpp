// corvalen-cli.exe run as a process on Windows: its standard streams in binary mode (no CR
// added before LF, no end at the byte 26) and its arguments in UTF-16, so that paths with
// Chinese characters work.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "PaneTestSupport.h"

namespace {

namespace fs = std::filesystem;
using corvalen::testing::Hex;
using corvalen::testing::ReadBytes;
using corvalen::testing::TempFolder;
using corvalen::testing::WriteBytes;

struct Outcome {
    DWORD status = 0;
    std::string output;
    std::string errors;
};

HANDLE Inheritable(const fs::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the tool with the arguments (a command line, UTF-16) and input as its standard input,
// its standard output and error going to files.
Outcome RunCli(const std::wstring& arguments, std::string_view input) {
    TempFolder folder;
    WriteBytes(folder / "in", input);
    const HANDLE in = Inheritable(folder / "in", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = Inheritable(folder / "out", GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = Inheritable(folder / "err", GENERIC_WRITE, CREATE_ALWAYS);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + fs::path(CORVALEN_CLI_PATH).wstring() + L"\" " + arguments;
    Outcome outcome;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &outcome.status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        ADD_FAILURE() << "cannot start " << CORVALEN_CLI_PATH;
    }
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    outcome.output = ReadBytes(folder / "out");
    outcome.errors = ReadBytes(folder / "err");
    return outcome;
}

// UTF-16LE bytes: "\n" is 0A 00, which text mode would write as 0D 0A 00.
std::string Le(std::u16string_view units) {
    std::string bytes;
    for (const char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::wstring Quoted(const fs::path& path) {
    return L"\"" + path.wstring() + L"\"";
}

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TEST(WindowsCli, StandardStreamsPassEveryByte) {
    struct Case {
        const wchar_t* arguments;
        std::string input;
        std::string output;
    } cases[] = {
        {L"decode", "C = #20013\n\x1A\r\nD\n", "C = '\xE4\xB8\xAD'\n\x1A\r\nD\n"},
        {L"encode", "C = '\xE4\xB8\xAD'\r\n\x1A", "C = #20013\r\n\x1A"},
        {L"decode --from utf-16le --to utf-16le", Le(u"#20013\n\x1A"), Le(u"'中'\n\x1A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.input));
        const Outcome outcome = RunCli(c.arguments, c.input);
        EXPECT_EQ(outcome.status, 0u) << outcome.errors;
        EXPECT_EQ(Hex(outcome.output), Hex(c.output));
    }
}

// A line grep shows is written in the locale's characters; a lone surrogate, which UTF-8 cannot
// hold, takes the whole line into the code page, where it shows as the system's substitute.
TEST(WindowsCli, GrepShowsALoneSurrogateAsTheCodePagesSubstitute) {
    const Outcome outcome = RunCli(L"grep ab", "A = 'ab'#55296'c'\r\nB = 'ab'\r\n");
    EXPECT_EQ(outcome.status, 0u) << outcome.errors;
    EXPECT_EQ(Hex(outcome.output),
              Hex("(standard input):1:A = 'ab?c'\n(standard input):2:B = 'ab'\n"));
}

TEST(WindowsCli, PathsWithChineseCharacters) {
    TempFolder folder;
    const fs::path input = folder.path() / u8"窗体.dfm";
    const fs::path output = folder.path() / u8"输出.txt";
    WriteBytes(input, "C = #20013\r\n");

    Outcome outcome = RunCli(L"decode --to utf-8 " + Quoted(input), "");
    EXPECT_EQ(outcome.status, 0u) << outcome.errors;
    EXPECT_EQ(outcome.output, "C = '\xE4\xB8\xAD'\r\n");

    outcome = RunCli(L"decode --to utf-8 -o " + Quoted(output) + L" " + Quoted(input), "");
    EXPECT_EQ(outcome.status, 0u) << outcome.errors;
    EXPECT_EQ(ReadBytes(output), "C = '\xE4\xB8\xAD'\r\n");

    // Messages are UTF-8 and name the path as it is.
    const fs::path missing = folder.path() / u8"缺少.dfm";
    outcome = RunCli(L"decode " + Quoted(missing), "");
    EXPECT_EQ(outcome.status, 2u);
    const std::string quoted = '"' + Utf8(missing) + '"';
    EXPECT_NE(outcome.errors.find(quoted), std::string::npos) << outcome.errors;
}

}  // namespace
