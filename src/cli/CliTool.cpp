#include "CliTool.h"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

#include "CodeConversion.h"
#include "CodePage.h"
#include "FileSystem.h"
#include "PaneFile.h"
#include "PaneTextErrors.h"
#include "TextEncoding.h"

#ifndef CORVALEN_VERSION
#define CORVALEN_VERSION "unknown"
#endif

namespace corvalen::cli {
namespace {

constexpr std::string_view kProgram = "corvalen-cli";
constexpr std::string_view kHelpHint = "Try 'corvalen-cli --help' for more information.\n";
constexpr std::string_view kEncodingNames = "ansi, utf-8, utf-8-bom, utf-16le or utf-16be";
constexpr std::string_view kStandardInput = "standard input";

constexpr std::string_view kUsage =
    "Usage: corvalen-cli decode [options] [FILE...]\n"
    "       corvalen-cli encode [options] [FILE...]\n"
    "       corvalen-cli check [--from ENC] [-v] FILE...\n"
    "\n"
    "Converts the character codes of Object Pascal form files (#20013#25991) into readable\n"
    "characters ('中文') with decode, and back with encode. check tells, for each FILE, whether\n"
    "encoding its decoded text gives the file back exactly, and shows the first line where it\n"
    "does not.\n"
    "\n"
    "Without FILE, reads standard input and writes standard output, in UTF-8 unless --from and\n"
    "--to say otherwise. Each FILE is read by its byte-order mark (UTF-16LE, UTF-16BE, UTF-8),\n"
    "otherwise in the system's ANSI code page; its line breaks are kept as they are. The files'\n"
    "converted texts go to standard output one after another unless -o or -i is given.\n"
    "\n"
    "Options:\n"
    "  --from ENC         read the input in ENC (for files: instead of looking for a mark)\n"
    "  --to ENC           write the output in ENC (default: ansi for files, utf-8 for\n"
    "                     standard input)\n"
    "  -o, --output OUT   write the output to OUT (one input only)\n"
    "  -i, --in-place     replace each FILE with its converted text\n"
    "  -v, --verbose      print a summary on standard error\n"
    "  -h, --help         show this help\n"
    "      --version      show the version\n"
    "\n"
    "Encodings: ansi (the system's ANSI code page; on Linux the locale's character set),\n"
    "utf-8, utf-8-bom, utf-16le, utf-16be.\n"
    "\n"
    "Exit status: 0 when all went well; 1 when check found a file that does not come back the\n"
    "same; 2 when an argument, an input or a file failed.\n";

// A wrong command line: reported with the hint to the help.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An input or output that the tool itself refuses; the message names it.
class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Command { Decode, Encode, Check };

struct Options {
    Command command = Command::Decode;
    std::optional<TextEncoding> from;
    std::optional<TextEncoding> to;
    std::optional<std::string> output;
    bool inPlace = false;
    bool verbose = false;
    std::vector<std::string> files;
};

struct CommandLine {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    Options options;
};

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

TextEncoding ParseEncodingArgument(std::string_view value) {
    const std::optional<TextEncoding> encoding = ParseTextEncoding(value);
    if (!encoding) {
        throw UsageError("unknown encoding " + Quoted(value) + " (use " +
                         std::string(kEncodingNames) + ")");
    }
    return *encoding;
}

CommandLine ParseArguments(const std::vector<std::string>& args) {
    CommandLine line;
    // Help and version win wherever they stand among the options.
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (arg == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
    }
    if (args.empty()) throw UsageError("no command given (decode, encode or check)");

    Options& options = line.options;
    const std::string& command = args.front();
    if (command == "decode") {
        options.command = Command::Decode;
    } else if (command == "encode") {
        options.command = Command::Encode;
    } else if (command == "check") {
        options.command = Command::Check;
    } else if (command.starts_with("-")) {
        throw UsageError("the command (decode, encode or check) must come first, before " +
                         Quoted(command));
    } else {
        throw UsageError("unknown command " + Quoted(command) + " (use decode, encode or check)");
    }

    bool toGiven = false;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Options with a value take it from the next argument or after "=".
        std::string name = arg;
        std::optional<std::string> value;
        if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        const bool takesValue =
            name == "--from" || name == "--to" || name == "-o" || name == "--output";
        if (takesValue && !value) {
            if (i + 1 == args.size()) throw UsageError("option " + Quoted(name) + " needs a value");
            value = args[++i];
        }
        if (!takesValue && value) {
            throw UsageError("option " + Quoted(name) + " takes no value");
        }
        if (name == "--from") {
            options.from = ParseEncodingArgument(*value);
        } else if (name == "--to") {
            options.to = ParseEncodingArgument(*value);
            toGiven = true;
        } else if (name == "-o" || name == "--output") {
            if (value->empty()) throw UsageError("option " + Quoted(name) + " needs a file name");
            options.output = *value;
        } else if (name == "-i" || name == "--in-place") {
            options.inPlace = true;
        } else if (name == "-v" || name == "--verbose") {
            options.verbose = true;
        } else {
            throw UsageError("unknown option " + Quoted(arg));
        }
    }

    if (options.command == Command::Check) {
        if (toGiven) throw UsageError("option \"--to\" does not apply to check");
        if (options.output) throw UsageError("option \"-o\" does not apply to check");
        if (options.inPlace) throw UsageError("option \"--in-place\" does not apply to check");
        if (options.files.empty()) throw UsageError("check needs at least one FILE");
        return line;
    }
    if (options.inPlace && options.output) {
        throw UsageError("options \"-o\" and \"--in-place\" cannot be used together");
    }
    if (options.inPlace && options.files.empty()) {
        throw UsageError("option \"--in-place\" needs at least one FILE");
    }
    if (options.output && options.files.size() > 1) {
        throw UsageError("option \"-o\" writes one input, but " +
                         std::to_string(options.files.size()) + " files were given");
    }
    return line;
}

bool IsLineBreak(char16_t unit) {
    return unit == u'\r' || unit == u'\n';
}

// The 1-based number of the line that holds the unit at index; CR LF, a lone CR and a lone LF
// each end a line.
std::size_t LineNumberAt(std::u16string_view text, std::size_t index) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < index && i < text.size(); ++i) {
        if (text[i] == u'\n' ||
            (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))) {
            ++line;
        }
    }
    return line;
}

// Text for a message: UTF-8, a lone surrogate shown as U+FFFD.
std::string DisplayText(std::u16string_view text) {
    std::u16string shown(text);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const char16_t unit = shown[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < shown.size() && shown[i + 1] >= 0xDC00 &&
            shown[i + 1] <= 0xDFFF) {
            ++i;  // a pair
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            shown[i] = u'\uFFFD';
        }
    }
    return Utf16ToUtf8(shown).value_or(std::string());
}

std::string UnitName(char16_t unit) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string name = "U+";
    for (int shift = 12; shift >= 0; shift -= 4)
        name += kHex[(unit >> shift) & 0xF];
    return name;
}

// The bytes of text in the output encoding; source names the input in the message when the
// encoding cannot hold the text.
std::string EncodeOutput(std::u16string_view text, TextEncoding encoding, std::string_view source) {
    try {
        return EncodeText(text, encoding);
    } catch (const PaneTextError&) {
        std::size_t index = 0;
        if (Utf16ToUtf8(text, &index)) throw;  // not the failure this tool explains
        throw ConversionError(
            std::string(source) + ": the converted text holds a lone surrogate (" +
            UnitName(text[index]) + ") on line " + std::to_string(LineNumberAt(text, index)) +
            ", which UTF-8 cannot hold; nothing was written "
            "(--to utf-16le or utf-16be keep it)");
    }
}

// Standard input's bytes as text: no mark is looked for, UTF-16 units pass exactly.
std::u16string DecodeStandardInput(std::string_view bytes, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Ansi:
            return AnsiToUtf16(bytes);
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            if (bytes.size() % 2 != 0) {
                throw ConversionError(std::string(kStandardInput) +
                                      ": UTF-16 input with an odd number of bytes (" +
                                      std::to_string(bytes.size()) + ")");
            }
            return Utf16BytesToUnits(bytes, encoding == TextEncoding::Utf16BE);
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom: {
            std::size_t skipped = 0;
            if (encoding == TextEncoding::Utf8Bom && bytes.starts_with("\xEF\xBB\xBF")) {
                skipped = 3;
            }
            std::size_t errorOffset = 0;
            std::optional<std::u16string> text = Utf8ToUtf16(bytes.substr(skipped), &errorOffset);
            if (!text) {
                throw ConversionError(std::string(kStandardInput) + ": not valid UTF-8 at byte " +
                                      std::to_string(skipped + errorOffset));
            }
            return std::move(*text);
        }
    }
    return {};
}

std::u16string Convert(Command command, std::u16string_view text) {
    return command == Command::Encode ? CharsToCodes(text) : CodesToChars(text);
}

// One run of the tool: its options, its console and what has happened so far.
class Run {
  public:
    Run(const Options& options, Console& console) : options_(options), console_(console) {}

    int Execute() {
        if (options_.command == Command::Check) {
            for (const std::string& file : options_.files)
                Guarded([&] { CheckFile(file); });
        } else if (options_.files.empty()) {
            Guarded([&] { ConvertStandardInput(); });
        } else {
            for (const std::string& file : options_.files)
                Guarded([&] { ConvertFile(file); });
        }
        if (options_.verbose) ReportSummary();
        if (failed_ > 0) return kExitFailure;
        if (differ_ > 0) return kExitDiffers;
        return kExitSuccess;
    }

  private:
    // Runs one input's work; a failure is reported and counted, and the next input goes on.
    template <typename Work>
    void Guarded(Work work) {
        try {
            work();
            ++done_;
            return;
        } catch (const std::bad_alloc&) {
            Report("not enough memory");
        } catch (const std::exception& e) {
            Report(e.what());
        }
        ++failed_;
    }

    void Report(std::string_view message) {
        console_.WriteError(std::string(kProgram) + ": " + std::string(message) + "\n");
    }

    void ConvertStandardInput() {
        std::u16string text =
            DecodeStandardInput(console_.ReadInput(), options_.from.value_or(TextEncoding::Utf8));
        text = Convert(options_.command, text);
        Deliver(EncodeOutput(text, options_.to.value_or(TextEncoding::Utf8), kStandardInput));
    }

    void ConvertFile(const std::string& file) {
        const std::filesystem::path path = PathFromArgument(file);
        std::string bytes = ReadFileBytes(path);
        std::u16string text = DecodeFileBytes(bytes, path, options_.from).text;
        if (!options_.inPlace) bytes = std::string();  // only -i compares with it
        text = Convert(options_.command, text);
        std::string converted =
            EncodeOutput(text, options_.to.value_or(TextEncoding::Ansi), FullPathText(path));
        text = std::u16string();
        if (!options_.inPlace) {
            Deliver(converted);
        } else if (converted != bytes) {  // a file that does not change keeps its time stamp
            WriteFileAtomically(path, converted);
        }
    }

    void Deliver(std::string_view bytes) {
        if (options_.output) {
            WriteFileAtomically(PathFromArgument(*options_.output), bytes);
        } else {
            console_.WriteOutput(bytes);
        }
    }

    void CheckFile(const std::string& file) {
        const std::filesystem::path path = PathFromArgument(file);
        const std::u16string text = DecodeFileBytes(ReadFileBytes(path), path, options_.from).text;
        const std::u16string back = CharsToCodes(CodesToChars(text));
        if (back == text) return;
        ++differ_;

        const std::size_t at = static_cast<std::size_t>(
            std::mismatch(text.begin(), text.end(), back.begin(), back.end()).first - text.begin());
        // The differing line starts after the last line break before the difference; a CR
        // right before it may be the first half of a CR LF, so it stays with the line.
        std::size_t start = at > 0 && text[at - 1] == u'\r' ? at - 1 : at;
        while (start > 0 && !IsLineBreak(text[start - 1]))
            --start;
        const auto lineOf = [start](std::u16string_view whole) {
            std::size_t end = start;
            while (end < whole.size() && !IsLineBreak(whole[end]))
                ++end;
            return whole.substr(start, end - start);
        };
        console_.WriteOutput(file + ":" + std::to_string(LineNumberAt(text, start)) +
                             ": decoding and encoding change this line\n  - " +
                             DisplayText(lineOf(text)) + "\n  + " + DisplayText(lineOf(back)) +
                             "\n");
    }

    void ReportSummary() {
        const auto files = [](std::size_t n) {
            return std::to_string(n) + (n == 1 ? " file" : " files");
        };
        if (options_.command == Command::Check) {
            Report(files(done_ + failed_) + " checked: " + std::to_string(done_ - differ_) +
                   " come back the same, " + std::to_string(differ_) + " differ, " +
                   std::to_string(failed_) + " failed");
        } else {
            Report(files(done_) + " converted, " + std::to_string(failed_) + " failed");
        }
    }

    const Options& options_;
    Console& console_;
    std::size_t done_ = 0;
    std::size_t differ_ = 0;
    std::size_t failed_ = 0;
};

}  // namespace

std::filesystem::path PathFromArgument(const std::string& argument) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(argument.begin(), argument.end()));
#else
    return std::filesystem::path(argument);
#endif
}

int RunCli(const std::vector<std::string>& args, Console& console) {
    CommandLine line;
    try {
        line = ParseArguments(args);
    } catch (const UsageError& e) {
        console.WriteError(std::string(kProgram) + ": " + e.what() + "\n" + std::string(kHelpHint));
        return kExitFailure;
    }
    try {
        switch (line.action) {
            case CommandLine::Action::Help:
                console.WriteOutput(kUsage);
                return kExitSuccess;
            case CommandLine::Action::Version:
                console.WriteOutput(std::string(kProgram) + " " + CORVALEN_VERSION + "\n");
                return kExitSuccess;
            case CommandLine::Action::Run:
                break;
        }
    } catch (const std::exception& e) {
        console.WriteError(std::string(kProgram) + ": " + e.what() + "\n");
        return kExitFailure;
    }
    return Run(line.options, console).Execute();
}

}  // namespace corvalen::cli
