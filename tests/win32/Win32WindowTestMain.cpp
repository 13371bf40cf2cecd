// The window tests' entry: the application set up once for the whole run. Started as
// `PROGRAM --record-link FILE LINK` (the mail program the link tests register), it only writes
// LINK to FILE, in UTF-16, and ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "WindowDriver.h"

namespace {

// The link goes to FILE.part first, which then takes FILE's name: a reader sees it whole.
int RecordLink() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 4 || std::wstring(arguments[1]) != L"--record-link")
        return -1;
    const std::wstring file = arguments[2];
    const std::wstring part = file + L".part";
    HANDLE out = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const BOOL wrote = WriteFile(out, arguments[3], static_cast<DWORD>(wcslen(arguments[3]) * 2),
                                 &written, nullptr);
    CloseHandle(out);
    LocalFree(arguments);
    return wrote && MoveFileExW(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && std::string(argv[1]) == "--record-link") return RecordLink();
    ::testing::InitGoogleTest(&argc, argv);
    driver::StartApplication(argc, argv);
    return RUN_ALL_TESTS();
}
