// corvalen-cli: the program's entry; the tool itself is RunCli.
#include <string>
#include <vector>

#include "CliTool.h"
#include "FileSystem.h"

#ifndef _WIN32
#include <signal.h>
#endif

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "TextEncoding.h"
#endif

namespace {

// The arguments after the program's name, each in UTF-8 on Windows and as given elsewhere.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
    // argv holds the arguments in the ANSI code page, which loses characters outside it.
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide != nullptr && i < count; ++i) {
        const std::u16string_view units(reinterpret_cast<const char16_t*>(wide[i]));
        args.push_back(corvalen::Utf16ToUtf8(units).value_or(std::string()));
    }
    LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    // A file size limit must give a message, not end the program; a temporary file named for a
    // rename goes with an interrupt.
    ::signal(SIGXFSZ, SIG_IGN);
    corvalen::RemoveTemporaryFileOnSignals();
#endif
    corvalen::cli::StandardConsole console;
    return corvalen::cli::RunCli(Arguments(argc, argv), console);
}
