// The process's standard streams, read and written in large blocks on the system's own calls.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include "CliTool.h"
#include "CodePage.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvalen::cli {
namespace {

constexpr int kInput = 0;
constexpr int kOutput = 1;
constexpr int kError = 2;
constexpr std::size_t kLargestRequest = std::size_t{1} << 30;

// The description of an errno value (on Windows SystemErrorText takes a system error code).
std::string ErrnoText(int error) {
#ifdef _WIN32
    return std::generic_category().message(error);
#else
    return SystemErrorText(error);
#endif
}

// Reads at most count bytes; 0 at the end, -1 on an error (errno set).
long long ReadSome(int descriptor, char* buffer, std::size_t count) {
    count = count < kLargestRequest ? count : kLargestRequest;
#ifdef _WIN32
    return _read(descriptor, buffer, static_cast<unsigned>(count));
#else
    return ::read(descriptor, buffer, count);
#endif
}

long long WriteSome(int descriptor, const char* bytes, std::size_t count) {
    count = count < kLargestRequest ? count : kLargestRequest;
#ifdef _WIN32
    return _write(descriptor, bytes, static_cast<unsigned>(count));
#else
    return ::write(descriptor, bytes, count);
#endif
}

// Writes all bytes; false on an error (errno set).
bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const long long written = WriteSome(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

StandardConsole::StandardConsole() {
#ifdef _WIN32
    // Text mode would turn LF into CR LF and stop at a byte 26.
    _setmode(kInput, _O_BINARY);
    _setmode(kOutput, _O_BINARY);
    _setmode(kError, _O_BINARY);
#endif
}

std::size_t StandardConsole::ReadInput(std::span<char> buffer) {
    for (;;) {
        const long long got = ReadSome(kInput, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::runtime_error("Cannot read standard input. " + ErrnoText(errno));
        return static_cast<std::size_t>(got);
    }
}

void StandardConsole::WriteOutput(std::string_view bytes) {
    if (!WriteAll(kOutput, bytes)) {
        throw std::runtime_error("Cannot write standard output. " + ErrnoText(errno));
    }
}

void StandardConsole::WriteError(std::string_view text) {
    WriteAll(kError, text);
}

bool StandardConsole::OutputIsTerminal() const {
#ifdef _WIN32
    return false;  // the console shows escape sequences only when asked to
#else
    const char* term = std::getenv("TERM");
    return ::isatty(kOutput) == 1 && !(term && std::string_view(term) == "dumb");
#endif
}

// On Windows standard output is held back in a spool file instead.
std::optional<std::uint64_t> StandardConsole::OutputFileEnd(std::uint64_t readDevice,
                                                            std::uint64_t readFile) {
#ifdef _WIN32
    (void)readDevice;
    (void)readFile;
    return std::nullopt;
#else
    struct stat info {};
    if (::fstat(kOutput, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (static_cast<std::uint64_t>(info.st_dev) == readDevice &&
        static_cast<std::uint64_t>(info.st_ino) == readFile) {
        return std::nullopt;
    }
    // Written anywhere but at its end, the output would overwrite bytes that cutting back
    // cannot bring back.
    const int flags = ::fcntl(kOutput, F_GETFL);
    if (flags < 0) return std::nullopt;
    if ((flags & O_APPEND) == 0 && ::lseek(kOutput, 0, SEEK_CUR) != info.st_size) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
#endif
}

void StandardConsole::CutOutputBack(std::uint64_t end) {
#ifdef _WIN32
    (void)end;
#else
    const auto length = static_cast<off_t>(end);
    if (::ftruncate(kOutput, length) != 0 || ::lseek(kOutput, length, SEEK_SET) < 0) {
        throw std::runtime_error("Cannot cut standard output back to its " + std::to_string(end) +
                                 " bytes. " + ErrnoText(errno));
    }
#endif
}

}  // namespace corvalen::cli
