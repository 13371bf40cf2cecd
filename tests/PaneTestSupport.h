// Helpers for the pane text tests: a temporary folder, files as bytes, a locale for one test.
#pragma once

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "UnitText.h"

#ifndef _WIN32
#include <locale.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

namespace corvalen::testing {

// A fresh folder under the system's temporary folder, removed with all it holds.
class TempFolder {
  public:
    TempFolder() {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("corvalen-test-" + std::to_string(random()) + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The message of the PaneTextError that f throws, or a note that it threw none.
template <typename Error, typename F>
std::string MessageOf(F f) {
    try {
        f();
    } catch (const Error& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("another exception: ") + error.what();
    }
    return "no exception";
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("test set-up could not write " + path.string());
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("test could not read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes that hex pairs name, "FF FE 61 00", so that a table row keeps its bytes on one line.
inline std::string Bytes(std::string_view hex) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        throw std::invalid_argument("not a hex digit in a test's bytes");
    };
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        if (hex[i] == ' ') continue;
        if (i + 1 >= hex.size()) throw std::invalid_argument("half a byte in a test's bytes");
        bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
        ++i;
    }
    return bytes;
}

// Bytes as hex pairs, for messages that show a case.
inline std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Texts are shown by the one printer of the tests.
using test::Show;

#ifndef _WIN32
// Sets LC_ALL for the current scope, which the code page layer reads on each call.
class ScopedLocale {
  public:
    explicit ScopedLocale(const char* name) {
        if (const char* old = std::getenv("LC_ALL")) old_ = old;
        ::setenv("LC_ALL", name, 1);
    }
    ~ScopedLocale() {
        if (old_) {
            ::setenv("LC_ALL", old_->c_str(), 1);
        } else {
            ::unsetenv("LC_ALL");
        }
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    static bool Installed(const char* name) {
        locale_t locale = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
        if (locale == static_cast<locale_t>(0)) return false;
        ::freelocale(locale);
        return true;
    }

  private:
    std::optional<std::string> old_;
};

// Runs body in a child process and returns its exit status (or 128 + the signal that ended
// it). The child ends with _exit, so it runs no test framework code after body, and with the
// test program when that is killed (a time limit) while the child still runs.
template <typename Body>
int RunInChild(Body body) {
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
#ifdef __linux__
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
#endif
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

}  // namespace corvalen::testing
