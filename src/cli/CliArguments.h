// corvalen-cli's command line: the usage text, the options and their parser.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ConversionEngine.h"
#include "FormGrep.h"
#include "TextEncoding.h"

namespace corvalen::cli {

inline constexpr std::string_view kProgram = "corvalen-cli";
// "-" as a FILE or as OUT: standard input, standard output.
inline constexpr std::string_view kStandardStream = "-";

// A wrong command line: reported with the hint to the help.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Options {
    Command command = Command::Decode;
    std::optional<TextEncoding> from;
    std::optional<TextEncoding> to;
    std::optional<std::string> output;
    bool inPlace = false;
    bool verbose = false;
    // The globs that choose the files of a folder; none: the form files' extensions.
    std::vector<std::string> includes;
    // grep's PATTERN, as given, and its options.
    std::string pattern;
    GrepOptions grep;
    std::vector<std::string> files;
    std::optional<std::string> po;  // translate: the catalogue
    // strings: --keep (true) and --skip (false) in the order given
    std::vector<std::pair<std::string, bool>> properties;
};

struct CommandLine {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    Options options;
};

// The arguments (without the program's name) as an action and its options. Throws UsageError.
CommandLine ParseArguments(const std::vector<std::string>& args);

// What --help prints.
std::string_view UsageText();
// The line after a usage error's message.
std::string_view HelpHint();
// What --version prints: the version, the copyright and the licence.
std::string VersionText();

}  // namespace corvalen::cli
