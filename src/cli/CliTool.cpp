#include "CliTool.h"

#include <algorithm>
#include <cstdio>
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
constexpr std::string_view kEncodingNames =
    "ansi, utf-8, utf-8-bom, utf-16le, utf-16be, utf-16le-bom or utf-16be-bom";
// "-" as a FILE or as OUT: standard input, standard output.
constexpr std::string_view kStandardStream = "-";
// Texts are converted and encoded in pieces of about this many units, so that the whole
// converted text is never held beside the text and its bytes.
constexpr std::size_t kPieceUnits = std::size_t{1} << 18;
// check shows at most this many characters of a line on each side of the difference.
constexpr std::size_t kContextCharacters = 200;
constexpr std::string_view kStandardInput = "standard input";

constexpr std::string_view kUsage =
    "Usage: corvalen-cli decode [options] [FILE...]\n"
    "       corvalen-cli encode [options] [FILE...]\n"
    "       corvalen-cli check [--from ENC] [-v] FILE...\n"
    "\n"
    "Converts the character codes of Object Pascal form files (#20013#25991) into readable\n"
    "characters ('中文') with decode, and back with encode. check tells, for each FILE, whether\n"
    "encoding its decoded text gives the file back exactly, and shows the line and column of the\n"
    "first difference.\n"
    "\n"
    "Without FILE, or for a FILE \"-\", reads standard input, in UTF-8 unless --from says\n"
    "otherwise. Each FILE is read by its byte-order mark (UTF-16LE, UTF-16BE, UTF-8), otherwise\n"
    "in the system's ANSI code page, strictly: bytes that are not valid there fail the file. Its\n"
    "line breaks are kept as they are. The converted texts go to standard output one after\n"
    "another unless -o or -i is given. A text that the output encoding cannot hold exactly fails\n"
    "its file, and nothing is written for it.\n"
    "\n"
    "Options:\n"
    "  --from ENC         read the input in ENC (for files: instead of looking for a mark)\n"
    "  --to ENC           write the output in ENC (default: to a file, the input file's own\n"
    "                     encoding and mark; to standard output, ansi for files and utf-8 for\n"
    "                     standard input)\n"
    "  -o, --output OUT   write the output to OUT (one input only; \"-\" is standard output)\n"
    "  -i, --in-place     replace each FILE with its converted text, unless it changed meanwhile\n"
    "  -v, --verbose      print a summary on standard error\n"
    "  -h, --help         show this help\n"
    "      --version      show the version\n"
    "\n"
    "Encodings: ansi (the system's ANSI code page; on Linux the locale's character set),\n"
    "utf-8, utf-8-bom, utf-16le, utf-16be, utf-16le-bom, utf-16be-bom.\n"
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

    if (std::count(options.files.begin(), options.files.end(), kStandardStream) > 1) {
        throw UsageError("standard input (\"-\") can be read only once");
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
    if (options.inPlace &&
        std::count(options.files.begin(), options.files.end(), kStandardStream)) {
        throw UsageError("option \"--in-place\" cannot replace standard input (\"-\")");
    }
    if (options.output && options.files.size() > 1) {
        throw UsageError("option \"-o\" writes one input, but " +
                         std::to_string(options.files.size()) + " files were given");
    }
    return line;
}

bool IsLineBreakAt(std::u16string_view text, std::size_t i) {
    return text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'));
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Where a piece of converted text stands in the whole: its line (from 1) and the characters of
// that line before it. A surrogate pair is one character; CR LF, a lone CR and a lone LF each
// end a line.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 0;

    // The position after units; pieces never end inside CR LF or a surrogate pair.
    void Advance(std::u16string_view units) {
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (IsLineBreakAt(units, i)) {
                ++line;
                column = 0;
            } else if (!IsLowSurrogate(units[i]) || i == 0 || units[i - 1] < 0xD800 ||
                       units[i - 1] > 0xDBFF) {
                ++column;
            }
        }
    }
};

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

std::string CharacterName(std::u16string_view text, std::size_t index) {
    const char16_t unit = text[index];
    char32_t code = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < text.size() &&
        IsLowSurrogate(text[index + 1])) {
        code = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[index + 1]} - 0xDC00);
    }
    char name[12];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    return name;
}

bool IsLoneSurrogateAt(std::u16string_view text, std::size_t index) {
    const char16_t unit = text[index];
    if (IsLowSurrogate(unit)) return true;
    if (unit < 0xD800 || unit > 0xDBFF) return false;
    return index + 1 == text.size() || !IsLowSurrogate(text[index + 1]);
}

std::string EncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Ansi:
            return AnsiCodePageName();
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
            return "UTF-8";
        default:
            return "UTF-16";
    }
}

// The encoding without its mark, for the pieces after the first.
TextEncoding WithoutMark(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8Bom:
            return TextEncoding::Utf8;
        case TextEncoding::Utf16LEBom:
            return TextEncoding::Utf16LE;
        case TextEncoding::Utf16BEBom:
            return TextEncoding::Utf16BE;
        default:
            return encoding;
    }
}

// Standard input's bytes as text: no mark is looked for except the one of the encoding named,
// UTF-16 units pass exactly, and bytes that are not valid in the encoding are refused.
std::u16string DecodeStandardInput(std::string_view bytes, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Ansi: {
            std::size_t errorOffset = 0;
            std::optional<std::u16string> text = AnsiToUtf16Exact(bytes, &errorOffset);
            if (!text) {
                throw ConversionError(
                    std::string(kStandardInput) + " is not valid " + AnsiCodePageName() +
                    " at byte " + std::to_string(errorOffset) + "; name its encoding with --from");
            }
            return std::move(*text);
        }
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
        case TextEncoding::Utf16LEBom:
        case TextEncoding::Utf16BEBom: {
            const bool bigEndian =
                encoding == TextEncoding::Utf16BE || encoding == TextEncoding::Utf16BEBom;
            const std::string_view mark = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
            if ((encoding == TextEncoding::Utf16LEBom || encoding == TextEncoding::Utf16BEBom) &&
                bytes.starts_with(mark)) {
                bytes.remove_prefix(2);
            }
            if (bytes.size() % 2 != 0) {
                throw ConversionError(std::string(kStandardInput) +
                                      ": UTF-16 input with an odd number of bytes (" +
                                      std::to_string(bytes.size()) + ")");
            }
            return Utf16BytesToUnits(bytes, bigEndian);
        }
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

// The converted text's bytes in pieces, one after another: the text is converted and encoded
// piece by piece. When the encoding cannot hold a character, the message names the source, the
// line and column of the converted text and the character.
std::vector<std::string> ConvertToBytes(Command command, std::u16string_view text,
                                        TextEncoding encoding, std::string_view source) {
    std::vector<std::string> pieces;
    TextPosition position;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = ConversionPieceEnd(text, start, kPieceUnits);
        const std::u16string converted = Convert(command, text.substr(start, end - start));
        try {
            pieces.push_back(EncodeText(converted, start == 0 ? encoding : WithoutMark(encoding)));
            pieces.back().shrink_to_fit();  // encoders size for the worst case
        } catch (const EUnencodableError& error) {
            const std::size_t index = error.index();
            position.Advance(std::u16string_view(converted).substr(0, index));
            const bool lone = IsLoneSurrogateAt(converted, index);
            throw ConversionError(
                std::string(source) + ": the converted text holds " +
                (lone ? "a lone surrogate (" + CharacterName(converted, index) + ")"
                      : CharacterName(converted, index)) +
                " on line " + std::to_string(position.line) + ", column " +
                std::to_string(position.column + 1) + ", which " + EncodingName(encoding) +
                " cannot hold; nothing was written (--to " + (lone ? "utf-16le-bom" : "utf-8-bom") +
                " keeps it)");
        }
        position.Advance(converted);
        start = end;
    }
    // An empty text still has its mark.
    if (text.empty()) pieces.push_back(EncodeText(u"", encoding));
    return pieces;
}

std::vector<std::string_view> Views(const std::vector<std::string>& pieces) {
    return std::vector<std::string_view>(pieces.begin(), pieces.end());
}

// The rest of a file's bytes, in one buffer of its size for a regular file.
std::string ReadWhole(FileReader& reader) {
    std::string bytes(static_cast<std::size_t>(reader.Identity().size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(std::max<std::size_t>(bytes.size() * 2, 65536));
        const std::size_t got =
            reader.Read(std::span<char>(bytes.data() + used, bytes.size() - used));
        if (got == 0) break;
        used += got;
    }
    bytes.resize(used);
    return bytes;
}

// Frees a string's memory now.
template <typename String>
void Release(String& text) {
    String().swap(text);
}

// One line of check's report: the line that starts at lineStart, at most kContextCharacters
// characters on each side of at, "…" where it is cut.
std::string ContextAround(std::u16string_view text, std::size_t lineStart, std::size_t at) {
    std::size_t start = at;
    for (std::size_t shown = 0; start > lineStart && shown < kContextCharacters; ++shown) {
        --start;
        if (start > lineStart && IsLowSurrogate(text[start]) && IsHighSurrogate(text[start - 1]))
            --start;
    }
    std::size_t end = at;
    const auto atLineEnd = [&] {
        return end == text.size() || text[end] == u'\r' || text[end] == u'\n';
    };
    for (std::size_t shown = 0; !atLineEnd() && shown < kContextCharacters; ++shown) {
        end += IsHighSurrogate(text[end]) && end + 1 < text.size() && IsLowSurrogate(text[end + 1])
                   ? 2
                   : 1;
    }
    return (start > lineStart ? "…" : "") + DisplayText(text.substr(start, end - start)) +
           (atLineEnd() ? "" : "…");
}

// One run of the tool: its options, its console and what has happened so far.
class Run {
  public:
    Run(const Options& options, Console& console) : options_(options), console_(console) {}

    int Execute() {
        if (options_.command == Command::Check) {
            for (const std::string& file : options_.files)
                Guarded(file, [&] { CheckFile(file); });
        } else if (options_.files.empty()) {
            Guarded(kStandardStream, [&] { ConvertStandardInput(); });
        } else {
            for (const std::string& file : options_.files)
                Guarded(file, [&] { ConvertFile(file); });
        }
        if (options_.verbose) ReportSummary();
        if (failed_ > 0) return kExitFailure;
        if (differ_ > 0) return kExitDiffers;
        return kExitSuccess;
    }

  private:
    // Runs one input's work; a failure is reported and counted, and the next input goes on.
    template <typename Work>
    void Guarded(std::string_view file, Work work) {
        try {
            work();
            ++done_;
            return;
        } catch (const std::bad_alloc&) {
            Report(SourceName(file) + ": not enough memory");
        } catch (const EWriteError& e) {
            // A write in place cut short says what the file now holds.
            Report(e.outcome() == WriteOutcome::Untouched
                       ? "cannot write \"" + e.path() + "\": " + e.reason()
                       : std::string(e.what()));
        } catch (const EInvalidBytesError& e) {
            Report(std::string(e.what()) + "; name its encoding with --from");
        } catch (const std::exception& e) {
            Report(e.what());
        }
        ++failed_;
    }

    void Report(std::string_view message) {
        console_.WriteError(std::string(kProgram) + ": " + std::string(message) + "\n");
    }

    static std::string SourceName(std::string_view file) {
        return file == kStandardStream ? std::string(kStandardInput)
                                       : FullPathText(PathFromArgument(std::string(file)));
    }

    bool OutputIsStandard() const {
        return !options_.output || *options_.output == kStandardStream;
    }

    void ConvertStandardInput() {
        std::string bytes = console_.ReadInput();
        std::u16string text =
            DecodeStandardInput(bytes, options_.from.value_or(TextEncoding::Utf8));
        Release(bytes);
        const std::vector<std::string> pieces = ConvertToBytes(
            options_.command, text, options_.to.value_or(TextEncoding::Utf8), kStandardInput);
        Release(text);
        Deliver(pieces);
    }

    void ConvertFile(const std::string& file) {
        if (file == kStandardStream) return ConvertStandardInput();
        const std::filesystem::path path = PathFromArgument(file);
        // In place: a regular file only, locked from this read until it is replaced.
        FileReader reader(
            path, options_.inPlace ? ReadOptions{FileLock::Exclusive, true} : ReadOptions{});
        std::string bytes = ReadWhole(reader);
        DecodedText decoded = DecodeFileBytes(bytes, path, options_.from, Reading::Strict);
        Release(bytes);
        // To a file the text keeps its own encoding and mark; standard output is for reading.
        const TextEncoding encoding = options_.to.value_or(
            options_.inPlace || !OutputIsStandard() ? decoded.encoding : TextEncoding::Ansi);
        const std::vector<std::string> pieces =
            ConvertToBytes(options_.command, decoded.text, encoding, FullPathText(path));
        Release(decoded.text);
        if (!options_.inPlace) return Deliver(pieces);
        WriteOptions write;
        write.expected = reader.Identity();
        write.lockedBy = &reader;
        write.keepUnchanged = true;  // a file that does not change keeps its time stamp
        WriteFileAtomically(path, Views(pieces), write);
    }

    void Deliver(const std::vector<std::string>& pieces) {
        if (OutputIsStandard()) {
            for (const std::string& piece : pieces)
                console_.WriteOutput(piece);
        } else {
            WriteOptions write;
            write.streams = true;  // -o /dev/null, a pipe that a program reads
            WriteFileAtomically(PathFromArgument(*options_.output), Views(pieces), write);
        }
    }

    void CheckFile(const std::string& file) {
        std::u16string text;
        if (file == kStandardStream) {
            std::string bytes = console_.ReadInput();
            text = DecodeStandardInput(bytes, options_.from.value_or(TextEncoding::Utf8));
        } else {
            const std::filesystem::path path = PathFromArgument(file);
            std::string bytes = ReadFileBytes(path);
            text = DecodeFileBytes(bytes, path, options_.from, Reading::Strict).text;
        }
        // Piece by piece: the pieces come back the same exactly when the whole text does.
        TextPosition position;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = ConversionPieceEnd(text, start, kPieceUnits);
            const std::u16string_view piece = std::u16string_view(text).substr(start, end - start);
            const std::u16string back = CharsToCodes(CodesToChars(piece));
            if (back != piece) return ReportDifference(file, piece, back, position);
            position.Advance(piece);
            start = end;
        }
    }

    // The first difference of a piece, by line and column, with the line around it on both
    // sides; position is where the piece begins.
    void ReportDifference(const std::string& file, std::u16string_view piece,
                          std::u16string_view back, TextPosition position) {
        ++differ_;
        std::size_t at = static_cast<std::size_t>(
            std::mismatch(piece.begin(), piece.end(), back.begin(), back.end()).first -
            piece.begin());
        if (at > 0 && at < piece.size() && IsLowSurrogate(piece[at])) --at;  // the pair's start
        // The line starts after the last line break before the difference; a difference at the
        // LF of a CR LF belongs to the line that the CR LF ends.
        std::size_t lineStart = at;
        if (at > 0 && at < piece.size() && piece[at] == u'\n' && piece[at - 1] == u'\r')
            --lineStart;
        while (lineStart > 0 && piece[lineStart - 1] != u'\r' && piece[lineStart - 1] != u'\n')
            --lineStart;
        position.Advance(piece.substr(0, lineStart));
        for (std::size_t i = lineStart; i < at; ++i) {
            if (!IsLowSurrogate(piece[i]) || i == lineStart || !IsHighSurrogate(piece[i - 1]))
                ++position.column;
        }
        console_.WriteOutput(
            file + ":" + std::to_string(position.line) + ":" + std::to_string(position.column + 1) +
            ": decoding and encoding change this line\n  - " + ContextAround(piece, lineStart, at) +
            "\n  + " + ContextAround(back, lineStart, at) + "\n");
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
