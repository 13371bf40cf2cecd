/*
 * Turns the words after the program name into a CommandLine, or throws UsageError for the first
 * misuse it meets. The parse runs in stages: a scan for help and version that wins over everything
 * else, then the command word, which must come first, then a left-to-right pass over options and
 * operands, and last the checks of which options fit which command. The checks for strings and
 * translate live in CheckCatalogueCommand. UsageText, HelpHint and VersionText hand out fixed
 * texts for the caller to print.
 */
#include "CliArguments.h"

#include <algorithm>

#ifndef CORVALEN_VERSION
// Without a version from the build, VersionText reports the version as "unknown".
#define CORVALEN_VERSION "unknown"
#endif

namespace corvalen::cli {
namespace {

constexpr std::string_view kHelpHint = "Try 'corvalen-cli --help' for more information.\n";
// Named in the error for an unknown --from or --to value, so the list given there is the one the
// help also shows.
constexpr std::string_view kEncodingNames =
    "ansi, utf-8, utf-8-bom, utf-16le, utf-16be, utf-16le-bom or utf-16be-bom";

constexpr std::string_view kUsage =
    "Usage: corvalen-cli decode [options] [FILE...]\n"
    "       corvalen-cli encode [options] [FILE...]\n"
    "       corvalen-cli check [--from ENC] [-v] FILE...\n"
    "       corvalen-cli grep [-i] [-l] [-c] [--column] [--from ENC] PATTERN [FILE...]\n"
    "       corvalen-cli strings [--skip PROPERTY] [--keep PROPERTY] [-o OUT.pot] FILE...\n"
    "       corvalen-cli translate --po FILE.po (-o OUT | -i) FILE...\n"
    "\n"
    "Converts the character codes of Object Pascal form files (#20013#25991) into readable\n"
    "characters ('中文') with decode, and back with encode. check tells, for each FILE, whether\n"
    "encoding its decoded text gives the file back exactly, and shows the line and column of the\n"
    "first difference, one line PATH:LINE:COLUMN: per file. grep prints each line where PATTERN\n"
    "(literal text) occurs in a string value as a reader sees it: codes decoded, doubled\n"
    "apostrophes single, \"' +\" lines joined, list items one by one; as PATH:LINE:text, the line\n"
    "decoded.\n"
    "\n"
    "A FILE that is a folder stands for the form files below it (.dfm, .lfm, .fmx), in the order\n"
    "of their names; hidden folders and symbolic links to folders are skipped. A binary form\n"
    "file fails as one.\n"
    "\n"
    "strings writes a PO template of the FILEs' strings that people read (captions, hints,\n"
    "texts, titles, list items), each with its property path as msgctxt. translate writes each\n"
    "FILE with the translated values of the PO file put in, and ends with counts of applied,\n"
    "untranslated, fuzzy, stale and unknown entries.\n"
    "\n"
    "Without FILE, or for a FILE \"-\", reads standard input, in UTF-8 unless --from says\n"
    "otherwise. Each FILE is read by its byte-order mark (UTF-16LE, UTF-16BE, UTF-8), otherwise\n"
    "in the system's ANSI code page, strictly: bytes that are not valid there fail the file. Its\n"
    "line breaks are kept as they are. The converted texts go to standard output one after\n"
    "another unless -o or -i is given. A text that the output encoding cannot hold exactly fails\n"
    "its file, and nothing is written for it. Standard input streams: a failure part way ends\n"
    "its output there.\n"
    "\n"
    "Options:\n"
    "  --from ENC         read the input in ENC (for files: instead of looking for a mark)\n"
    "  --to ENC           write the output in ENC (default: to a file, the input file's own\n"
    "                     encoding and mark; to standard output, ansi for files and utf-8 for\n"
    "                     standard input)\n"
    "  -o, --output OUT   write the output to OUT (one input only; \"-\" is standard output)\n"
    "  -i, --in-place     replace each FILE with its converted text, unless it changed meanwhile\n"
    "  -v, --verbose      print a summary on standard error\n"
    "      --include GLOB read the files of a folder whose name matches GLOB instead (repeatable)\n"
    "  --skip PROPERTY    strings: leave out PROPERTY (Hint, EditLabel.Caption)\n"
    "  --keep PROPERTY    strings: take in PROPERTY (TextHint, Font.Name)\n"
    "  --po FILE.po       translate: the translated catalogue\n"
    "  -h, --help         show this help\n"
    "      --version      show the version\n"
    "\n"
    "grep's options:\n"
    "  -i, --ignore-case  ignore case (Unicode simple case folding)\n"
    "  -l, --files-with-matches\n"
    "                     print only the names of the files with a match\n"
    "  -c, --count        print only the number of matching lines of each file\n"
    "      --column       print the column where each line's first match begins\n"
    "\n"
    "Encodings: ansi (the system's ANSI code page; on Linux the locale's character set),\n"
    "utf-8, utf-8-bom, utf-16le, utf-16be, utf-16le-bom, utf-16be-bom.\n"
    "\n"
    "Exit status: 0 when all went well; 1 when check found a file that does not come back the\n"
    "same; 2 when an argument, an input or a file failed. grep: 0 when a line was found, 1 when\n"
    "none was, 2 when an argument, an input or a file failed.\n";

// Adds double quotes around the text without escaping anything; Quoted("x") gives "\"x\"", and a
// value that holds quotes shows them as they are.
std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Accepts exactly what ParseTextEncoding accepts; anything else becomes a usage error that names
// the value and lists the valid names.
TextEncoding ParseEncodingArgument(std::string_view value) {
    const std::optional<TextEncoding> encoding = ParseTextEncoding(value);
    if (!encoding) {
        throw UsageError("unknown encoding " + Quoted(value) + " (use " +
                         std::string(kEncodingNames) + ")");
    }
    return *encoding;
}

// strings and translate read named files only; strings writes one template, translate each
// file to -o or in place.
void CheckCatalogueCommand(const Options& options, bool toGiven) {
    // The checks run in a fixed order, so the first rule broken is the one reported: --to, then no
    // FILE, then "-" among the files, then in-place for strings, then the catalogue and the output
    // target for translate.
    const bool strings = options.command == Command::Strings;
    const std::string command = strings ? "strings" : "translate";
    if (toGiven) throw UsageError("option \"--to\" does not apply to " + command);
    if (options.files.empty()) throw UsageError(command + " needs at least one FILE");
    // std::count is nonzero when "-" appears at least once, and any nonzero count converts to
    // true.
    if (std::count(options.files.begin(), options.files.end(), kStandardStream)) {
        throw UsageError(command + " reads files, not standard input (\"-\")");
    }
    if (strings) {
        if (options.inPlace) throw UsageError("option \"--in-place\" does not apply to strings");
        return;
    }
    if (!options.po) throw UsageError("translate needs the catalogue: --po FILE.po");
    // Demands exactly one target: with both -o and --in-place the test is true == true, and with
    // neither it is false == false; either way it throws.
    if (options.inPlace == options.output.has_value()) {
        throw UsageError("translate needs one of \"-o\" and \"--in-place\"");
    }
    if (options.output && options.files.size() > 1) {
        throw UsageError("option \"-o\" writes one input, but " +
                         std::to_string(options.files.size()) + " files were given");
    }
}

}  // namespace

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
    // Checked only after the help scan, so an empty list fails here, but a lone "--help" does not.
    if (args.empty()) {
        throw UsageError("no command given (decode, encode, check, grep, strings or translate)");
    }

    Options& options = line.options;
    const std::string& command = args.front();
    if (command == "decode") {
        options.command = Command::Decode;
    } else if (command == "encode") {
        options.command = Command::Encode;
    } else if (command == "check") {
        options.command = Command::Check;
    } else if (command == "grep") {
        options.command = Command::Grep;
    } else if (command == "strings") {
        options.command = Command::Strings;
    } else if (command == "translate") {
        options.command = Command::Translate;
    } else if (command.starts_with("-")) {
        throw UsageError(
            "the command (decode, encode, check, grep, strings or translate) must come first, "
            "before " +
            Quoted(command));
    } else {
        throw UsageError("unknown command " + Quoted(command) +
                         " (use decode, encode, check, grep, strings or translate)");
    }
    const bool grep = options.command == Command::Grep;
    bool patternGiven = false;

    bool toGiven = false;
    bool optionsEnded = false;
    // toGiven records that --to appeared, because the command checks below refuse it for some
    // commands even though options.to holds a value.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters, so it counts as an operand (standard input),
        // not an option. The empty string counts as one too. For grep the first operand is the
        // PATTERN and every later one is a FILE.
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            if (grep && !patternGiven) {
                options.pattern = arg;
                patternGiven = true;
            } else {
                options.files.push_back(arg);
            }
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Options with a value take it from the next argument or after "=".
        std::string name = arg;
        std::optional<std::string> value;
        // Only long options split at "=": "--from=utf-8" gives the name "--from" and the value
        // "utf-8", but "-o=x" stays whole and falls through to "unknown option".
        if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        const bool takesValue = name == "--from" || name == "--to" || name == "-o" ||
                                name == "--output" || name == "--po" || name == "--skip" ||
                                name == "--keep" || name == "--include";
        // The next argument is taken as the value whatever it looks like, so "--from -x" yields
        // "-x" and then fails as an unknown encoding. At the end of the list this throws instead.
        if (takesValue && !value) {
            if (i + 1 == args.size()) throw UsageError("option " + Quoted(name) + " needs a value");
            value = args[++i];
        }
        // A "=" value given to an option that takes none, such as "--verbose=1", is refused here,
        // before the name is matched.
        if (!takesValue && value) {
            throw UsageError("option " + Quoted(name) + " takes no value");
        }
        if (name == "--from") {
            options.from = ParseEncodingArgument(*value);
        } else if (name == "--to") {
            options.to = ParseEncodingArgument(*value);
            toGiven = true;
        } else if (name == "-o" || name == "--output") {
            // Reached with "--output=" or an empty next argument, since the value is then present
            // but empty.
            if (value->empty()) throw UsageError("option " + Quoted(name) + " needs a file name");
            options.output = *value;
        } else if (name == "--include") {
            if (value->empty()) throw UsageError("option \"--include\" needs a glob");
            options.includes.push_back(*value);
        } else if (grep && (name == "-i" || name == "--ignore-case")) {
            options.grep.ignoreCase = true;
        } else if (grep && (name == "-l" || name == "--files-with-matches")) {
            options.grep.filesWithMatches = true;
        } else if (grep && (name == "-c" || name == "--count")) {
            options.grep.count = true;
        } else if (grep && name == "--column") {
            options.grep.column = true;
        } else if (name == "-i" || name == "--in-place") {
            options.inPlace = true;
        } else if (name == "-v" || name == "--verbose") {
            options.verbose = true;
        } else if (name == "--po") {
            if (value->empty()) throw UsageError("option \"--po\" needs a file name");
            options.po = *value;
        } else if (name == "--skip" || name == "--keep") {
            if (value->empty()) throw UsageError("option " + Quoted(name) + " needs a property");
            // Each pair holds the property and true for --keep, in the order given on the line.
            options.properties.emplace_back(*value, name == "--keep");
        } else {
            // The message quotes the whole argument, "=value" included.
            throw UsageError("unknown option " + Quoted(arg));
        }
    }

    // Two "-" operands would read standard input twice.
    if (std::count(options.files.begin(), options.files.end(), kStandardStream) > 1) {
        throw UsageError("standard input (\"-\") can be read only once");
    }
    // These checks come before the per-command checks, so "--po" on decode fails here and never
    // reaches the checks for -o and -i.
    if (options.command != Command::Translate && options.po) {
        throw UsageError("option \"--po\" applies to translate only");
    }
    if (options.command != Command::Strings && !options.properties.empty()) {
        throw UsageError("options \"--skip\" and \"--keep\" apply to strings only");
    }
    // strings and translate return here, so none of the decode and encode checks below apply to
    // them.
    if (options.command == Command::Strings || options.command == Command::Translate) {
        CheckCatalogueCommand(options, toGiven);
        return line;
    }
    if (grep) {
        if (!patternGiven) throw UsageError("grep needs a PATTERN");
        // An empty operand such as "" counts as the pattern, and it is refused here rather than
        // taken as a FILE.
        if (options.pattern.empty()) throw UsageError("grep's PATTERN is empty");
        if (toGiven) throw UsageError("option \"--to\" does not apply to grep");
        if (options.output) throw UsageError("option \"-o\" does not apply to grep");
        if (options.inPlace) throw UsageError("option \"--in-place\" does not apply to grep");
        return line;
    }
    // check may read standard input as one of its FILEs, but it needs at least one operand to be
    // named.
    if (options.command == Command::Check) {
        if (toGiven) throw UsageError("option \"--to\" does not apply to check");
        if (options.output) throw UsageError("option \"-o\" does not apply to check");
        if (options.inPlace) throw UsageError("option \"--in-place\" does not apply to check");
        if (options.files.empty()) throw UsageError("check needs at least one FILE");
        return line;
    }
    // From here on the command is decode or encode. -o without any FILE passes, since it then
    // writes the converted standard input.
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
    // One FILE with -o passes. With two, the message carries the count, for example "but 2 files
    // were given".
    if (options.output && options.files.size() > 1) {
        throw UsageError("option \"-o\" writes one input, but " +
                         std::to_string(options.files.size()) + " files were given");
    }
    return line;
}

std::string_view UsageText() {
    return kUsage;
}

std::string_view HelpHint() {
    return kHelpHint;
}

std::string VersionText() {
    return std::string(kProgram) + " " + CORVALEN_VERSION + "\n" + CORVALEN_COPYRIGHT +
           "\n"
           "MIT License: free to use, change and pass on, with no warranty.\n";
}

}  // namespace corvalen::cli
