// corvalen-cli: decoding and encoding the character codes of form files from the command line,
// and checking that a file survives both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvalen::cli {

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitDiffers = 1;  // check: a file does not come back the same
inline constexpr int kExitFailure = 2;  // a usage error, or a file or input that failed

// Where the tool reads standard input and writes standard output and its messages.
class Console {
  public:
    virtual ~Console() = default;
    // The next bytes of standard input; 0 at its end. Throws std::runtime_error.
    virtual std::size_t ReadInput(std::span<char> buffer) = 0;
    // Writes bytes to standard output. Throws std::runtime_error when it cannot take them all.
    virtual void WriteOutput(std::string_view bytes) = 0;
    // Writes a message (UTF-8) to standard error.
    virtual void WriteError(std::string_view text) = 0;
    // Whether standard output is a terminal, where matches are coloured.
    virtual bool OutputIsTerminal() const { return false; }
    // Where standard output ends, when it is a regular file that a file's output can go
    // straight into and be cut back from: written at its end, and not the file (device and
    // number) being read, which would grow under its own reading. std::nullopt otherwise.
    virtual std::optional<std::uint64_t> OutputFileEnd(std::uint64_t /*readDevice*/,
                                                       std::uint64_t /*readFile*/) {
        return std::nullopt;
    }
    // Cuts standard output back to the length OutputFileEnd gave. Throws std::runtime_error.
    virtual void CutOutputBack(std::uint64_t /*end*/) {}
};

// Standard input, output and error of the process, all in binary mode.
class StandardConsole : public Console {
  public:
    StandardConsole();
    std::size_t ReadInput(std::span<char> buffer) override;
    void WriteOutput(std::string_view bytes) override;
    void WriteError(std::string_view text) override;
    bool OutputIsTerminal() const override;
    std::optional<std::uint64_t> OutputFileEnd(std::uint64_t readDevice,
                                               std::uint64_t readFile) override;
    void CutOutputBack(std::uint64_t end) override;
};

// Runs the tool on its arguments (without the program's name, each in UTF-8) and returns the
// exit status.
int RunCli(const std::vector<std::string>& args, Console& console);

// The message for the exception being handled, which failed the work on file ("-": standard
// input). Call it only inside a catch block.
std::string FailureText(std::string_view file);

// Text as the tool writes it for reading: in the locale's character set, as the file names it
// shows; UTF-8 on Windows, where the names are UTF-8 too.
std::string InLocaleCharacters(std::u16string_view text);

// A path from a command-line argument: UTF-8 on Windows, the system's own bytes elsewhere.
std::filesystem::path PathFromArgument(const std::string& argument);

}  // namespace corvalen::cli
