// The command-line tool driven through RunCli with its standard streams held in strings, and
// real files in a temporary folder.
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "CliArguments.h"
#include "CliTool.h"
#include "CodePage.h"
#include "FileSystem.h"
#include "FormGrep.h"
#include "FormRuleCases.h"
#include "FormWalk.h"
#include "PaneFile.h"
#include "PaneTestSupport.h"
#include "TextEncoding.h"

namespace corvalen::cli {
namespace {

namespace fs = std::filesystem;
using corvalen::testing::ReadBytes;
using corvalen::testing::TempFolder;
using corvalen::testing::WriteBytes;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A Console whose standard input comes from a string and whose standard output and error are
// gathered into public strings, so that a test can run the tool and compare every stream byte for
// byte. Reads can be cut into small pieces through chunk.
class StringConsole : public Console {
  public:
    explicit StringConsole(std::string input, bool terminal = false)
        : input_(std::move(input)), terminal_(terminal) {}
    // The flag given at construction; the grep tests pass true to see matches coloured, and every
    // other test leaves it false.
    bool OutputIsTerminal() const override { return terminal_; }
    std::size_t ReadInput(std::span<char> buffer) override {
        // Each read takes the smallest of the buffer's room, the bytes not yet handed over and
        // chunk. For example, ten bytes with chunk 3 come out as reads of 3, 3, 3 and 1, and every
        // read after those returns 0.
        const std::size_t n = std::min({buffer.size(), input_.size() - read_, chunk});
        std::copy_n(input_.data() + read_, n, buffer.data());
        read_ += n;
        return n;
    }
    void WriteOutput(std::string_view bytes) override { output.append(bytes); }
    void WriteError(std::string_view text) override { errors.append(text); }

    std::string output;
    std::string errors;
    // Left at npos, a read is bounded only by the buffer and what is left. The binary-form test
    // sets 1 and 3 so that the four-byte header arrives split across reads.
    std::size_t chunk = std::string::npos;  // the most bytes one read gives

  private:
    std::string input_;
    std::size_t read_ = 0;
    bool terminal_;
};

// What one run of the tool left behind: its exit status and everything it wrote to each stream.
struct Outcome {
    int status;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Each call builds a fresh console, so no output, error text or read position carries over from
// one run to the next. The strings are copied out after RunCli returns.
Outcome RunTool(const std::vector<std::string>& args, const std::string& input = "",
                bool terminal = false) {
    StringConsole console(input, terminal);
    const int status = RunCli(args, console);
    return {status, console.output, console.errors};
}

// Rebuilds the command line as a shell would show it, for SCOPED_TRACE and failure messages. For
// example, {"decode", "-i"} gives "corvalen-cli decode -i".
std::string Show(const std::vector<std::string>& args) {
    std::string shown = "corvalen-cli";
    for (const std::string& arg : args)
        shown += " " + arg;
    return shown;
}

// A fresh folder for one test, removed with everything in it afterwards.
class CliFiles : public ::testing::Test {
  protected:
    // The name is joined under the test's folder, so a test can name files that it has not yet
    // written, such as an output file or a missing input.
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    // Writing a name that already exists replaces that file's bytes. The path comes back so that a
    // test can pass it straight to the tool as an argument.
    std::string Write(const std::string& name, std::string_view bytes) const {
        WriteBytes(folder_ / name, bytes);
        return PathOf(name);
    }

    static std::string Read(const fs::path& path) { return ReadBytes(path); }

    // The names in the folder, to see that nothing was left behind.
    std::vector<std::string> Names() const {
        // directory_iterator hands out entries in no set order, so the names are sorted before a
        // test compares them with a list. Only the folder's top level is listed.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Each test gets its own TempFolder, so the files of one test are never seen by another.
    TempFolder folder_;
};

// The system's error numbers that the failures below report.
#ifdef _WIN32
constexpr int kNoFile = 2;          // ERROR_FILE_NOT_FOUND
// On POSIX systems a missing folder in a path gives the same ENOENT as a missing file, so the two
// constants differ only on Windows.
constexpr int kNoFolder = 3;        // ERROR_PATH_NOT_FOUND
constexpr int kFolderInTheWay = 5;  // ERROR_ACCESS_DENIED
#else
constexpr int kNoFile = ENOENT;
constexpr int kNoFolder = ENOENT;
// Creating a file over an existing folder fails with EISDIR on POSIX, and with access denied on
// Windows.
constexpr int kFolderInTheWay = EISDIR;
#endif

// Appended only after a refused command line. Failures of files and of input end with their own
// message and no hint, as the later tests expect.
constexpr std::string_view kHint = "Try 'corvalen-cli --help' for more information.\n";

// Every case is checked for exit status 2, for its message followed by the hint on standard error,
// and for empty standard output. The spellings of encodings are matched exactly, so "UTF-8" is
// refused. The "=" form belongs to long options only, so "-o=x" is an unknown option rather than
// "-o" given a value.
TEST(CliArguments, WrongCommandLinesAreRefusedWithTheirReason) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{}, "no command given (decode, encode, check, grep, strings or translate)"},
        {{"convert"},
         "unknown command \"convert\" (use decode, encode, check, grep, strings or translate)"},
        {{"--to", "utf-8", "decode"},
         "the command (decode, encode, check, grep, strings or translate) must come first, "
         "before \"--to\""},
        {{"decode", "--bogus"}, "unknown option \"--bogus\""},
        {{"decode", "-x", "a.dfm"}, "unknown option \"-x\""},
        {{"decode", "--from"}, "option \"--from\" needs a value"},
        {{"encode", "a.dfm", "-o"}, "option \"-o\" needs a value"},
        {{"decode", "--output="}, "option \"--output\" needs a file name"},
        {{"decode", "--from", "latin-1"},
         "unknown encoding \"latin-1\" (use ansi, utf-8, utf-8-bom, utf-16le, utf-16be, "
         "utf-16le-bom or utf-16be-bom)"},
        {{"decode", "--to=UTF-8"},
         "unknown encoding \"UTF-8\" (use ansi, utf-8, utf-8-bom, utf-16le, utf-16be, utf-16le-bom "
         "or utf-16be-bom)"},
        {{"decode", "--in-place=yes", "a.dfm"}, "option \"--in-place\" takes no value"},
        {{"decode", "-o", "out.txt", "a.dfm", "b.dfm"},
         "option \"-o\" writes one input, but 2 files were given"},
        {{"encode", "-i"}, "option \"--in-place\" needs at least one FILE"},
        {{"decode", "-i", "-o", "out.txt", "a.dfm"},
         "options \"-o\" and \"--in-place\" cannot be used together"},
        {{"check"}, "check needs at least one FILE"},
        {{"check", "--to", "utf-8", "a.dfm"}, "option \"--to\" does not apply to check"},
        {{"check", "-o", "out.txt", "a.dfm"}, "option \"-o\" does not apply to check"},
        {{"check", "--in-place", "a.dfm"}, "option \"--in-place\" does not apply to check"},
        {{"decode", "--include=", "dir"}, "option \"--include\" needs a glob"},
        {{"decode", "--include"}, "option \"--include\" needs a value"},
        {{"decode", "--verbose=1"}, "option \"--verbose\" takes no value"},
        {{"decode", "-o=x", "a.dfm"}, "unknown option \"-o=x\""},
        {{"decode", "--po", "x.po"}, "option \"--po\" applies to translate only"},
        {{"check", "--keep", "Hint", "a.dfm"},
         "options \"--skip\" and \"--keep\" apply to strings only"},
        {{"translate", "--po=", "-i", "a.dfm"}, "option \"--po\" needs a file name"},
        {{"strings", "--skip=", "a.dfm"}, "option \"--skip\" needs a property"},
        {{"strings", "a.dfm", "-"}, "strings reads files, not standard input (\"-\")"},
        {{"translate", "--po", "x.po", "-i", "-"},
         "translate reads files, not standard input (\"-\")"},
        {{"translate", "--po", "x.po", "a.dfm"},
         "translate needs one of \"-o\" and \"--in-place\""},
        {{"decode", "-", "a.dfm", "-"}, "standard input (\"-\") can be read only once"},
        {{"decode", "-i", "a.dfm", "-"},
         "option \"--in-place\" cannot replace standard input (\"-\")"},
        {{"grep"}, "grep needs a PATTERN"},
        {{"grep", "-i", "--", ""}, "grep's PATTERN is empty"},
        {{"grep", "--to", "utf-8", "x"}, "option \"--to\" does not apply to grep"},
        {{"grep", "-o", "out.txt", "x"}, "option \"-o\" does not apply to grep"},
        {{"grep", "x", "--in-place"}, "option \"--in-place\" does not apply to grep"},
        {{"decode", "-l"}, "unknown option \"-l\""},
        {{"encode", "--count"}, "unknown option \"--count\""},
        {{"check", "--column", "a.dfm"}, "unknown option \"--column\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.args));
        // Input is given to every case, so a command line that slipped through and converted it
        // would show up on standard output.
        const Outcome outcome = RunTool(c.args, "#20013");
        EXPECT_EQ(outcome.status, kExitFailure);
        EXPECT_EQ(outcome.errors, "corvalen-cli: " + c.message + "\n" + std::string(kHint));
        EXPECT_EQ(outcome.output, "");
    }
}

// Help wins over everything else on the line, even over an unknown option such as "--bogus" that
// comes before it. It goes to standard output with status 0, and the input stays unread.
TEST(CliArguments, HelpAndVersionGoToStandardOutput) {
    const std::vector<std::string> helps[] = {
        {"--help"}, {"-h"}, {"decode", "--help"}, {"check", "--bogus", "-h"}};
    // Given input, which they must leave unread.
    for (const auto& args : helps) {
        SCOPED_TRACE(Show(args));
        const Outcome outcome = RunTool(args, "#20013");
        EXPECT_EQ(outcome.status, kExitSuccess);
        // Only the start and the end of the help text are pinned, so its middle can change without
        // this test changing.
        EXPECT_THAT(outcome.output, StartsWith("Usage: corvalen-cli decode [options] [FILE...]\n"));
        EXPECT_THAT(outcome.output, EndsWith("\nExit status: 0 when all went well; 1 when check "
                                             "found a file that does not come back the\nsame; 2 "
                                             "when an argument, an input or a file failed. grep: "
                                             "0 when a line was found, 1 when\nnone was, 2 when "
                                             "an argument, an input or a file failed.\n"));
        EXPECT_EQ(outcome.errors, "");
    }
    // The version text takes CORVALEN_VERSION from the build, so the test carries no version of
    // its own.
    const Outcome version = RunTool({"--version"}, "#20013");
    EXPECT_EQ(version.status, kExitSuccess);
    EXPECT_EQ(version.output, "corvalen-cli " CORVALEN_VERSION
                              "\nCopyright (c) 2026 The Corvalen authors\n"
                              "MIT License: free to use, change and pass on, with no warranty.\n");
    EXPECT_EQ(version.errors, "");
}

// Each accepted command line and the options it gives, every option in each of its spellings.
TEST(CliArguments, AcceptedCommandLinesGiveTheirOptions) {
    // Each case must parse to Action::Run, so this lambda can only check command lines that are
    // accepted and not help or version requests.
    const auto parse = [](const std::vector<std::string>& args) {
        const CommandLine line = ParseArguments(args);
        EXPECT_EQ(line.action, CommandLine::Action::Run) << Show(args);
        return line.options;
    };
    // Everything as a tuple, to compare whole and show what differs.
    const auto fields = [](const Options& o) {
        // The command goes in as an int, and every field sits in one tuple, so a single EXPECT_EQ
        // compares them all and prints the whole tuple when any field differs.
        return std::make_tuple(static_cast<int>(o.command), o.from, o.to, o.output, o.inPlace,
                               o.verbose, o.includes, o.files, o.po, o.properties);
    };
    // grep's own fields are compared apart, because the table of general cases below leaves them
    // at their defaults.
    const auto grepFields = [](const Options& o) {
        return std::make_tuple(o.pattern, o.grep.ignoreCase, o.grep.filesWithMatches, o.grep.count,
                               o.grep.column, o.grep.colour);
    };
    using Properties = std::vector<std::pair<std::string, bool>>;
    using Files = std::vector<std::string>;
    struct Case {
        std::vector<std::string> args;
        Options options;
    };
    // Starts from a default Options, sets the command, then applies each setter lambda in turn
    // through the fold expression. Any field that no setter touches keeps its default, and it is
    // compared as well.
    const auto options = [](Command command, auto&&... set) {
        Options o;
        o.command = command;
        (set(o), ...);
        return o;
    };
    // Captures the names by value, so the returned setter stays valid after the braced list it was
    // built from is gone.
    const auto files = [](Files names) { return [=](Options& o) { o.files = names; }; };
    const Case cases[] = {
        {{"decode"}, options(Command::Decode)},
        {{"encode", "a.dfm", "-", "b.dfm"},
         options(Command::Encode, files({"a.dfm", "-", "b.dfm"}))},
        {{"decode", "--from", "utf-16le", "--to=utf-8-bom", "-v", "a.dfm"},
         options(Command::Decode, files({"a.dfm"}),
                 [](Options& o) {
                     o.from = TextEncoding::Utf16LE;
                     o.to = TextEncoding::Utf8Bom;
                     o.verbose = true;
                 })},
        {{"encode", "--from=ansi", "--to", "utf-16be-bom", "--verbose", "a.dfm"},
         options(Command::Encode, files({"a.dfm"}),
                 [](Options& o) {
                     o.from = TextEncoding::Ansi;
                     o.to = TextEncoding::Utf16BEBom;
                     o.verbose = true;
                 })},
        {{"decode", "-o", "out.txt", "a.dfm"},
         options(Command::Decode, files({"a.dfm"}), [](Options& o) { o.output = "out.txt"; })},
        {{"decode", "--output", "-", "a.dfm"},
         options(Command::Decode, files({"a.dfm"}), [](Options& o) { o.output = "-"; })},
        {{"decode", "a.dfm", "--output=o=1"},
         options(Command::Decode, files({"a.dfm"}), [](Options& o) { o.output = "o=1"; })},
        {{"encode", "-i", "a.dfm", "b.dfm"},
         options(Command::Encode, files({"a.dfm", "b.dfm"}), [](Options& o) { o.inPlace = true; })},
        {{"encode", "--in-place", "a.dfm"},
         options(Command::Encode, files({"a.dfm"}), [](Options& o) { o.inPlace = true; })},
        {{"check", "--include", "*.txt", "--include=*.inc", "dir"},
         options(Command::Check, files({"dir"}),
                 [](Options& o) {
                     o.includes = {"*.txt", "*.inc"};
                 })},
        {{"check", "--", "-i", "-"}, options(Command::Check, files({"-i", "-"}))},
        {{"strings", "--skip", "Hint", "--keep=Font.Name", "-o", "o.pot", "a.dfm", "b.dfm"},
         options(Command::Strings, files({"a.dfm", "b.dfm"}),
                 [](Options& o) {
                     // The bool of each pair tells the two options apart: false for --skip and
                     // true for --keep, kept in the order they were given.
                     o.properties = Properties{{"Hint", false}, {"Font.Name", true}};
                     o.output = "o.pot";
                 })},
        {{"translate", "--po", "fr.po", "-i", "a.dfm", "b.dfm"},
         options(Command::Translate, files({"a.dfm", "b.dfm"}),
                 [](Options& o) {
                     o.po = "fr.po";
                     o.inPlace = true;
                 })},
        {{"translate", "--po=fr.po", "-o", "x.dfm", "a.dfm"},
         options(Command::Translate, files({"a.dfm"}),
                 [](Options& o) {
                     o.po = "fr.po";
                     o.output = "x.dfm";
                 })},
    };
    // Only accepted lines are listed here; the refused ones are in the first test.
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.args));
        EXPECT_EQ(fields(parse(c.args)), fields(c.options));
    }

    // grep: the first argument that is no option is the PATTERN; each option in both spellings.
    struct GrepCase {
        std::vector<std::string> args;
        std::string pattern;
        GrepOptions grep;
        Files files;
    };
    // The five bools follow GrepOptions' members in order: ignoreCase, filesWithMatches, count,
    // column and colour. A lone "-" is taken as the PATTERN when it comes first. After "--", "-v"
    // becomes the PATTERN and "-c" becomes a FILE.
    const GrepCase greps[] = {
        {{"grep", "x"}, "x", {}, {}},
        {{"grep", "-i", "x", "a.dfm"}, "x", {true, false, false, false, false}, {"a.dfm"}},
        {{"grep", "--ignore-case", "x"}, "x", {true, false, false, false, false}, {}},
        {{"grep", "x", "-l", "a.dfm"}, "x", {false, true, false, false, false}, {"a.dfm"}},
        {{"grep", "--files-with-matches", "x"}, "x", {false, true, false, false, false}, {}},
        {{"grep", "-c", "x"}, "x", {false, false, true, false, false}, {}},
        {{"grep", "--count", "x"}, "x", {false, false, true, false, false}, {}},
        {{"grep", "--column", "x", "-", "b"}, "x", {false, false, false, true, false}, {"-", "b"}},
        {{"grep", "-", "a"}, "-", {}, {"a"}},
        {{"grep", "--", "-v", "-c"}, "-v", {}, {"-c"}},
    };
    for (const GrepCase& c : greps) {
        SCOPED_TRACE(Show(c.args));
        const Options got = parse(c.args);
        EXPECT_EQ(got.command, Command::Grep);
        EXPECT_EQ(got.files, c.files);
        // The expected value starts from a default Options and takes only the pattern and grep
        // options of the case. Any other grep field the parser set would differ.
        Options expected;
        expected.pattern = c.pattern;
        expected.grep = c.grep;
        EXPECT_EQ(grepFields(got), grepFields(expected));
        // For grep, -i is --ignore-case, so it must not also turn on in-place writing.
        EXPECT_FALSE(got.inPlace);
    }
    // -v and --from belong to every command, grep's included.
    const Options verbose = parse({"grep", "-v", "--from", "utf-16be", "x"});
    EXPECT_TRUE(verbose.verbose);
    EXPECT_EQ(verbose.from, TextEncoding::Utf16BE);
}

// After "--" even "--help" is a file name. The tool tries to open it and fails with an error about
// the file, instead of printing help.
TEST(CliArguments, AfterADoubleDashEverythingIsAFile) {
    const Outcome outcome = RunTool({"decode", "--", "--help"});
    EXPECT_EQ(outcome.status, kExitFailure);
    EXPECT_THAT(outcome.errors, HasSubstr("Cannot open file \""));
    EXPECT_THAT(outcome.errors, HasSubstr("--help\"."));
}

// Each UTF-16 unit goes out low byte first, with no mark added. For example, u"a" gives the two
// bytes 'a' and NUL.
std::string Le(std::u16string_view units) {
    std::string bytes;
    for (const char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The same units high byte first, so u"a" gives NUL and then 'a'.
std::string Be(std::u16string_view units) {
    std::string bytes;
    for (const char16_t unit : units) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

// Text in the locale's character set (the ANSI code page on Windows).
std::string Ansi(std::u16string_view text) {
    // Goes through the tool's own encoder, so the expected bytes match whatever the locale's
    // character set is. The encoder throws when that set cannot hold the text, and
    // AnsiHoldsChinese below relies on this.
    return EncodeText(text, TextEncoding::Ansi);
}

const std::string kUtf8Mark = "\xEF\xBB\xBF";

// Whether the locale's character set (the ANSI code page on Windows) holds Chinese text, which
// the tests that write it without --to need; code page 1252 does not.
bool AnsiHoldsChinese() {
    // A throw of any std::exception counts as the character set lacking those characters.
    try {
        EncodeText(u"中文", TextEncoding::Ansi);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A GTEST_SKIP inside an if: the test stops there as skipped, not failed, on systems whose code
// page cannot hold the text.
#define SKIP_UNLESS_ANSI_HOLDS_CHINESE() \
    if (!AnsiHoldsChinese()) GTEST_SKIP() << "the ANSI code page holds no Chinese"
// The mark as a UTF-16 unit of the text itself, so Le and Be write it as ordinary bytes of the
// input.
const std::u16string kUnitMark = u"\xFEFF";  // the mark as a character of the text

// The first two cases show decode turning codes into quoted text, merging 'x'#26412 into one
// literal, and encode undoing it. Read as plain utf-8, a leading mark is kept as a character of
// the text; read as utf-8-bom, it is dropped, and input without it is accepted too. Standard input
// goes out in UTF-8 unless --to says otherwise, so a UTF-16 mark character comes out as the three
// UTF-8 mark bytes.
TEST(CliStandardInput, ConvertsInEachEncodingKeepingLineBreaksAndUnits) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string output;
    };
    // A lone surrogate, a mark character inside the text and every line-break shape pass as
    // they are; no mark is added.
    const std::u16string loneInLiteral = u"a = '\xD800'\r\n";
    // In the encode case with lone units, the units stay as they are, and so does a "#" that is
    // not followed by digits. Empty input gives empty output in any encoding.
    const Case cases[] = {
        {{"decode"}, "C = #20013#25991\r\nD = 'x'#26412\nE\r", "C = '中文'\r\nD = 'x本'\nE\r"},
        {{"encode"}, "C = '中文'\r\nD = 'x本'\nE\r", "C = #20013#25991\r\nD = 'x'#26412\nE\r"},
        {{"decode", "--from", "utf-8", "--to", "utf-8"}, "\xEF\xBB\xBF#20013", "\xEF\xBB\xBF'中'"},
        {{"decode", "--from", "utf-8-bom"}, kUtf8Mark + "#20013\n", "'中'\n"},
        {{"decode", "--from", "utf-8-bom"}, "#20013\n", "'中'\n"},
        {{"encode", "--to", "utf-8-bom"}, "'中'\n", "\xEF\xBB\xBF#20013\n"},
        {{"decode", "--from", "utf-16le", "--to", "utf-16le"},
         Le(u"C = #20013\n"),
         Le(u"C = '中'\n")},
        {{"decode", "--from", "utf-16be", "--to", "utf-16be"},
         Be(u"C = #20013\r\n"),
         Be(u"C = '中'\r\n")},
        {{"decode", "--from=utf-16le"}, Le(kUnitMark + u"C = #20013\r"), kUtf8Mark + "C = '中'\r"},
        {{"encode", "--to=utf-16be"}, "C = '中'\n", Be(u"C = #20013\n")},
        {{"encode", "--from", "utf-16le", "--to", "utf-16le"},
         Le(kUnitMark + u"'中'\r\n"),
         Le(kUnitMark + u"#20013\r\n")},
        {{"decode", "--from", "utf-16le", "--to", "utf-16le"},
         Le(u"a = #55296\r\n"),
         Le(loneInLiteral)},
        {{"encode", "--from", "utf-16be", "--to", "utf-16be"},
         Be(u"\xDC00#\xD800\n"),
         Be(u"\xDC00#\xD800\n")},
        {{"decode", "--from", "ansi", "--to", "ansi"}, "C = #233\n", Ansi(u"C = 'é'\n")},
        {{"decode"}, "", ""},
        {{"decode", "--from", "utf-16le"}, "", ""},
    };
    // Each case must succeed silently, with its converted bytes on standard output and nothing on
    // standard error.
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.args));
        const Outcome outcome = RunTool(c.args, c.input);
        EXPECT_EQ(outcome.status, kExitSuccess);
        EXPECT_EQ(outcome.output, c.output);
        EXPECT_EQ(outcome.errors, "");
    }
}

// The tool applies the conversions' rules at their edges, through its byte engine.
TEST(CliStandardInput, ConversionsFollowTheRulesAtTheirEdges) {
    // The same low-byte-first layout as Le, kept in the lambda so the shared rule tables can be
    // fed as UTF-16LE.
    const auto bytes = [](std::u16string_view text) {
        std::string out;
        for (const char16_t unit : text) {
            out.push_back(static_cast<char>(unit & 0xFF));
            out.push_back(static_cast<char>(unit >> 8));
        }
        return out;
    };
    // Both directions run through the shared rule cases. UTF-16LE in and out lets every unit of
    // the cases, lone surrogates included, pass through unchanged apart from the conversion.
    const std::pair<const char*, std::span<const corvalen::test::FormRuleCase>> commands[] = {
        {"decode", corvalen::test::kDecodeRuleCases}, {"encode", corvalen::test::kEncodeRuleCases}};
    for (const auto& [command, cases] : commands) {
        for (const corvalen::test::FormRuleCase& c : cases) {
            const Outcome outcome =
                RunTool({command, "--from", "utf-16le", "--to", "utf-16le"}, bytes(c.text));
            EXPECT_EQ(outcome.status, 0) << outcome.errors;
            EXPECT_EQ(outcome.output, bytes(c.converted))
                << command << " " << corvalen::test::Show(c.text);
        }
    }
}

// Byte positions count from 0 and include any mark. In "ab\xFF", the bad byte is at 2; after the
// three mark bytes, "ab" fills bytes 3 and 4, so "\xC0" is at 5. Be("'中'") is six bytes, so the
// added "\n" makes seven. Line and column count in the converted text: "C = '" puts the lone unit
// at column 6.
TEST(CliStandardInput, BadInputIsRefusedAndNothingIsWritten) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {{"decode"}, "ab\xFF-z", "standard input: not valid UTF-8 at byte 2"},
        {{"encode"}, "'\xE4\xB8'", "standard input: not valid UTF-8 at byte 1"},
        {{"decode"}, "\xED\xA0\x80", "standard input: not valid UTF-8 at byte 0"},
        {{"decode", "--from", "utf-8-bom"},
         kUtf8Mark + "ab\xC0\xAF",
         "standard input: not valid UTF-8 at byte 5"},
        {{"decode", "--from", "utf-16le"},
         "abc",
         "standard input: UTF-16 input with an odd number of bytes (3)"},
        {{"encode", "--from", "utf-16be"},
         Be(u"'中'") + "\n",
         "standard input: UTF-16 input with an odd number of bytes (7)"},
        {{"decode"},
         "x\r\ny\nC = #55296\r\n",
         "standard input: the converted text holds a lone surrogate (U+D800) on line 3, column 6, "
         "which UTF-8 cannot hold; nothing was written (--to utf-16le-bom keeps it)"},
        {{"encode", "--from", "utf-16le", "--to", "utf-8-bom"},
         Le(u"'x'\r\n\xDFFF"),
         "standard input: the converted text holds a lone surrogate (U+DFFF) on line 2, column 1, "
         "which UTF-8 cannot hold; nothing was written (--to utf-16le-bom keeps it)"},
    };
    // Failed input leaves standard output empty and the message without the hint.
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.args));
        const Outcome outcome = RunTool(c.args, c.input);
        EXPECT_EQ(outcome.status, kExitFailure);
        EXPECT_EQ(outcome.errors, "corvalen-cli: " + c.message + "\n");
        EXPECT_EQ(outcome.output, "");
    }
}

// Standard input cannot be read twice, so a long one streams: what came before a failure part
// way has been written, and the failure ends the output with its message and status 2. A FILE
// that fails the same way writes nothing of itself.
TEST_F(CliFiles, StandardInputStreamsAndAFailurePartWayEndsIt) {
    // Each line is eleven bytes, repeated until the text passes 600 KiB, so that the text is long
    // enough to be streamed. Dividing the size by 11 gives the count of lines, and the bad line
    // added after them is number count + 1.
    std::string lines;
    while (lines.size() < (std::size_t{600} << 10))
        lines += "C = #20013\n";
    // One decoded line, "C = '中'\n", for each eleven-byte input line: the expected output had
    // every line gone through.
    const std::string decoded = [&] {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); i += 11)
            text += "C = '\xE4\xB8\xAD'\n";
        return text;
    }();
    const std::string bad = lines + "C = #55296\n";
    const Outcome streamed = RunTool({"decode"}, bad);
    EXPECT_EQ(streamed.status, kExitFailure);
    EXPECT_THAT(streamed.errors, HasSubstr("on line " + std::to_string(lines.size() / 11 + 1) +
                                           ", column 6, which UTF-8 cannot hold; the output "
                                           "stops before it"));
    // Streamed output must be part of the decoded text and non-empty. That is, some lines went out
    // before the failure, and nothing of the failing line did.
    EXPECT_FALSE(streamed.output.empty());
    EXPECT_TRUE(decoded.starts_with(streamed.output)) << streamed.output.size() << " bytes";

    // Files both held back in memory and, past a MiB, in a spool file.
    for (const std::size_t copies : {std::size_t{1}, std::size_t{9}}) {
        std::string big;
        for (std::size_t i = 0; i < copies; ++i)
            big += lines;
        const Outcome file =
            RunTool({"decode", "--to", "utf-8", Write("bad.dfm", big + "C = #55296\n")});
        EXPECT_EQ(file.status, kExitFailure);
        EXPECT_THAT(file.errors, HasSubstr("nothing was written"));
        EXPECT_EQ(file.output.size(), 0u);
        // The same file without the fault comes out whole, after the one that failed.
        const Outcome good =
            RunTool({"decode", "--to", "utf-8", PathOf("bad.dfm"), Write("good.dfm", big)});
        EXPECT_EQ(good.status, kExitFailure);
        std::string expected;
        for (std::size_t i = 0; i < copies; ++i)
            expected += decoded;
        // Compared through EXPECT_TRUE, so that a mismatch prints only the size and not megabytes
        // of text.
        EXPECT_TRUE(good.output == expected) << good.output.size() << " bytes";
    }
}

// A binary form is told by its first four bytes however standard input hands them over; text
// that only starts like one is converted.
TEST(CliStandardInput, ABinaryFormIsRefusedWhateverTheReadsGive) {
    struct Case {
        std::string input;
        bool binary;
    };
    // The first input holds NULs, so it is built with an explicit length of 12. Only an exact
    // "TPF0" at the very start counts as binary: "TPF", "TPF1", "TPX0" and "xTPF0" are converted
    // as text, and empty input gives empty output.
    const Case cases[] = {
        {std::string("TPF0\x06TForm1\0", 12), true},
        {"TPF0", true},
        {"TPF", false},
        {"TPF1 = #20013", false},
        {"TPX0", false},
        {"xTPF0", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Reads of 1 and 3 bytes split the four-byte header across reads; npos hands it over in
        // one piece.
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::string::npos}) {
            SCOPED_TRACE(c.input + " read " + std::to_string(chunk) + " at a time");
            StringConsole console(c.input);
            console.chunk = chunk;
            const int status = RunCli({"decode", "--to", "utf-8"}, console);
            if (c.binary) {
                EXPECT_EQ(status, kExitFailure);
                EXPECT_EQ(console.errors,
                          "corvalen-cli: standard input is a binary form file; only form files in "
                          "text form are read\n");
                EXPECT_EQ(console.output, "");
            } else {
                EXPECT_EQ(status, kExitSuccess) << console.errors;
                // Text input needs no conversion except for the one case holding a code, so every
                // other case is expected back unchanged.
                EXPECT_EQ(console.output, c.input == "TPF1 = #20013" ? "TPF1 = '中'" : c.input);
            }
        }
    }
}

// Standard output that is a regular file, as the console tells: a file's output past 64 KiB goes
// straight in, and is cut back when the file fails; a write that fails leaves what it wrote.
class FileLikeConsole : public StringConsole {
  public:
    // Standard input is empty; this console only tests what the tool writes.
    FileLikeConsole() : StringConsole("") {}
    // Reports the current length of output as the end of the file, whatever is passed in, which
    // tells the tool that its standard output is a file it can cut back.
    std::optional<std::uint64_t> OutputFileEnd(std::uint64_t, std::uint64_t) override {
        return output.size();
    }
    // cuts counts the calls, so the test can tell how many failed files were cut out of the
    // output.
    void CutOutputBack(std::uint64_t end) override {
        output.resize(end);
        ++cuts;
    }
    void WriteOutput(std::string_view bytes) override {
        // Once a write goes past room, the part that fits is appended and then the write throws,
        // like a full disk. With room at npos the sum never exceeds it.
        if (output.size() + bytes.size() > room) {
            output.append(bytes.substr(0, room - output.size()));
            throw std::runtime_error("Cannot write standard output. No space left on device");
        }
        output.append(bytes);
    }
    std::size_t room = std::string::npos;
    int cuts = 0;
};

TEST_F(CliFiles, OutputToAFileGoesStraightInAndAFailedFileIsCutBack) {
    // Codes decoded into UTF-16 take a third of their bytes: the first pieces of output are held,
    // and go in with the rest once the output outgrows 64 KiB.
    std::string lines;
    std::u16string decoded;
    while (lines.size() < (std::size_t{1500} << 10)) {
        lines += "C = ";
        for (int i = 0; i < 100; ++i)
            lines += "#20013";
        lines += "\n";
        decoded += u"C = '" + std::u16string(100, u'\u4E2D') + u"'\n";
    }
    const std::string good = Write("good.dfm", lines);
    // The bad file is the good text followed by a ten-byte line that holds a NUL, so it fails only
    // after most of its output has gone in.
    const std::string bad = Write("bad.dfm", lines + std::string("C = 'x'\0\n", 10));
    const std::string small = Write("small.dfm", "C = #20013\n");
    FileLikeConsole console;
    // Output already in the file must survive, so a failed file is cut back to where that file
    // began and not to zero.
    console.output = "old\n";
    // The files are good, bad, small, bad, good. The two bad files fail and are each cut back,
    // which leaves old, then the good text, the small line and the good text again, with two cuts.
    const int status = RunCli({"decode", "--to", "utf-16le", good, bad, small, bad, good}, console);
    EXPECT_EQ(status, kExitFailure);
    EXPECT_TRUE(console.output == "old\n" + Le(decoded + u"C = '\u4E2D'\n" + decoded))
        << console.output.size() << " bytes";
    EXPECT_EQ(console.cuts, 2);
    EXPECT_THAT(console.errors, HasSubstr("Contains a NUL character"));

    // With only 100 KiB of room the write fails part way. The bytes written stay where they are,
    // with no cut and status 2.
    FileLikeConsole full;
    full.room = std::size_t{100} << 10;
    EXPECT_EQ(RunCli({"decode", "--to", "utf-16le", good}, full), kExitFailure);
    EXPECT_EQ(full.errors, "corvalen-cli: Cannot write standard output. No space left on device\n");
    EXPECT_EQ(full.output.size(), full.room);
    EXPECT_EQ(full.cuts, 0);
}

// With -o, standard input's conversion goes to the file, and standard output stays empty.
TEST_F(CliFiles, StandardInputCanGoToAnOutputFile) {
    const std::string out = PathOf("out.txt");
    const Outcome outcome = RunTool({"decode", "-o", out}, "C = #20013\n");
    EXPECT_EQ(outcome.status, kExitSuccess);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(Read(out), "C = '中'\n");
}

// Line breaks of every shape, lone CR included, come out as they went in. A mark picks the
// reading: EF BB BF for UTF-8, FF FE for UTF-16LE and FE FF for UTF-16BE. Named with --from
// utf-16le, a file that starts with the mark still comes out without it. A file holding only a
// mark gives empty output.
TEST_F(CliFiles, EachFileIsReadByItsMarkAndKeepsItsLineBreaks) {
    SKIP_UNLESS_ANSI_HOLDS_CHINESE();
    struct Case {
        std::string bytes;
        std::vector<std::string> options;
        std::string output;
    };
    // Without --to the output is in the locale's character set, as a save writes.
    const Case cases[] = {
        {"C = #20013\nD = #25991\n", {}, Ansi(u"C = '中'\nD = '文'\n")},
        {"C = #20013\r\nD = #25991\r\n", {}, Ansi(u"C = '中'\r\nD = '文'\r\n")},
        {"C = #20013\rD\n\rE\r\r\n", {"--to", "utf-8"}, "C = '中'\rD\n\rE\r\r\n"},
        {kUtf8Mark + "C = #20013\n", {}, Ansi(u"C = '中'\n")},
        {kUtf8Mark + "C = #20013\n", {"--to", "utf-8"}, "C = '中'\n"},
        {"\xFF\xFE" + Le(u"C = #20013\n"), {"--to", "utf-8"}, "C = '中'\n"},
        {"\xFE\xFF" + Be(u"C = #20013\r\n"), {"--to", "utf-8"}, "C = '中'\r\n"},
        {"\xFF\xFE" + Le(u"C = #20013\n"), {"--to", "utf-16le"}, Le(u"C = '中'\n")},
        {kUtf8Mark + "C = #20013\n", {"--to", "utf-8-bom"}, kUtf8Mark + "C = '中'\n"},
        {kUtf8Mark + "C = #20013\n", {"--to", "utf-16be"}, Be(u"C = '中'\n")},
        {"C = #20013\n", {"--to", "utf-8"}, "C = '中'\n"},
        {Le(u"C = #20013\n"), {"--from", "utf-16le", "--to", "utf-8"}, "C = '中'\n"},
        {"\xFF\xFE" + Le(u"C = #20013\n"), {"--from", "utf-16le", "--to", "utf-8"}, "C = '中'\n"},
        {"", {}, ""},
        {"\xFE\xFF", {"--to", "utf-16le"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"decode"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // form.dfm is rewritten for each case, so each run reads only that case's bytes.
        args.push_back(Write("form.dfm", c.bytes));
        SCOPED_TRACE(Show(args) + " on " + ::testing::PrintToString(c.bytes));
        const Outcome outcome = RunTool(args);
        EXPECT_EQ(outcome.status, kExitSuccess);
        EXPECT_EQ(outcome.output, c.output);
        EXPECT_EQ(outcome.errors, "");
    }
}

// The codes written are plain ASCII, so the expected output is the same whatever the locale's
// character set is.
TEST_F(CliFiles, EncodeWritesTheLocaleCharacterSetByDefault) {
    const std::string form = Write("form.txt", kUtf8Mark + "C = '中文'\r\n");
    const Outcome outcome = RunTool({"encode", form});
    EXPECT_EQ(outcome.status, kExitSuccess);
    EXPECT_EQ(outcome.output, "C = #20013#25991\r\n");
}

// The files go out in the order named, and each failure, whether a missing file, NUL bytes or a
// bad UTF-8 byte, is reported while the rest still run. The first file, named twice, comes out
// twice.
TEST_F(CliFiles, ManyFilesGoOutOneAfterAnotherAndABadOneDoesNotStopTheOthers) {
    const std::string first = Write("first.dfm", "A = #20013\n");
    const std::string second = Write("second.dfm", "B = #25991\r\n");
    const std::string binary = Write("binary.dfm", std::string("B = 1\n\0\x01", 8));
    const std::string badMark = Write("bad-mark.dfm", kUtf8Mark + "ab\xFF");
    const std::string missing = PathOf("missing.dfm");

    const Outcome outcome =
        RunTool({"decode", "--to", "utf-8", first, missing, binary, second, badMark, first});
    EXPECT_EQ(outcome.status, kExitFailure);
    EXPECT_EQ(outcome.output, "A = '中'\nB = '文'\r\nA = '中'\n");
    // A missing file gives "Cannot open" with the system's text for the error. A file whose bytes
    // are refused gives "Cannot read", with the byte where the fault lies: "B = 1\n" is six bytes,
    // so the NUL is at 6. The bad mark's byte is 5, counted with the mark.
    EXPECT_EQ(outcome.errors,
              "corvalen-cli: Cannot open file \"" + FullPathText(missing) + "\". " +
                  SystemErrorText(kNoFile) + "\n" + "corvalen-cli: Cannot read file \"" +
                  FullPathText(binary) +
                  "\". Contains a NUL character at byte 6; a binary form file is not text\n" +
                  "corvalen-cli: Cannot read file \"" + FullPathText(badMark) +
                  "\". Not valid UTF-8 at byte 5\n");
}

TEST_F(CliFiles, AFileWhoseTextTheOutputCannotHoldFailsAlone) {
    const std::string lone = Write("lone.dfm", "A\r\nB = #56320\r\n");
    const std::string good = Write("good.dfm", "A = #20013\n");
    const Outcome outcome = RunTool({"decode", "--to", "utf-8", lone, good});
    EXPECT_EQ(outcome.status, kExitFailure);
    EXPECT_EQ(outcome.output, "A = '中'\n");
    EXPECT_EQ(outcome.errors,
              "corvalen-cli: " + FullPathText(lone) +
                  ": the converted text holds a lone surrogate (U+DC00) on line 2, column 6, which "
                  "UTF-8 cannot hold; nothing was written (--to utf-16le-bom keeps it)\n");

    // The locale's character set (UTF-8 here) refuses it too: no substitute is written.
    const Outcome ansi = RunTool({"decode", lone});
    EXPECT_EQ(ansi.status, kExitFailure);
    EXPECT_EQ(ansi.output, "");
}

// The new content is shorter than the old, so leftover old bytes would show. Names proves that no
// temporary file stays next to out.txt.
TEST_F(CliFiles, OutputFileIsReplacedWhole) {
    const std::string form = Write("form.dfm", "C = #20013\n");
    const std::string out = Write("out.txt", "an older and much longer content than the new one");
    const Outcome outcome = RunTool({"decode", "--to=utf-8", "--output", out, form});
    EXPECT_EQ(outcome.status, kExitSuccess);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(Read(out), "C = '中'\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"form.dfm", "out.txt"}));
}

// Every failure here, whether a missing folder, a folder in the way of the output, a text UTF-8
// cannot hold or a missing input, leaves out.txt holding "old". Names shows that nothing new was
// made in the folder.
TEST_F(CliFiles, OutputFileThatCannotBeMadeIsReportedAndTheOldOneSurvives) {
    const std::string form = Write("form.dfm", "C = #20013\n");
    const std::string lone = Write("lone.dfm", "C = #55296\n");
    const std::string out = Write("out.txt", "old");
    fs::create_directory(folder_ / "folder");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"decode", "--to", "utf-8", "-o", PathOf("no-such-folder/out.txt"), form},
         "Cannot create file \"" + FullPathText(PathOf("no-such-folder/out.txt")) + "\". " +
             SystemErrorText(kNoFolder)},
        {{"decode", "--to", "utf-8", "-o", PathOf("folder"), form},
         "Cannot create file \"" + FullPathText(PathOf("folder")) + "\". " +
             SystemErrorText(kFolderInTheWay)},
        {{"decode", "--to", "utf-8", "-o", out, lone},
         FullPathText(lone) +
             ": the converted text holds a lone surrogate (U+D800) on line 1, column 6, which "
             "UTF-8 cannot hold; nothing was written (--to utf-16le-bom keeps it)"},
        {{"decode", "-o", out, PathOf("missing.dfm")},
         "Cannot open file \"" + FullPathText(PathOf("missing.dfm")) + "\". " +
             SystemErrorText(kNoFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.args));
        const Outcome outcome = RunTool(c.args);
        EXPECT_EQ(outcome.status, kExitFailure);
        EXPECT_EQ(outcome.errors, "corvalen-cli: " + c.message + "\n");
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(Read(out), "old");
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "form.dfm", "lone.dfm", "out.txt"}));
}

// With -i each file is replaced on its own. The lone-surrogate file fails and stays byte for byte,
// while the files before and after it are converted. --to utf-8-bom turns the UTF-16LE file into
// UTF-8 with a mark, and it gives plain.dfm a mark even though plain.dfm holds nothing to decode.
TEST_F(CliFiles, InPlaceReplacesEachFileAndLeavesAFailedOneAsItWas) {
    const std::string lf = Write("lf.dfm", "object F\n  Caption = #20013#25991\nend\n");
    const std::string crlf = Write("crlf.dfm", "\xFF\xFE" + Le(u"C = 'x'#20013\r\n"));
    const std::string lone = Write("lone.dfm", "C = #55296\r\n");
    const std::string plain = Write("plain.dfm", "C = 'abc'\n");

    const Outcome outcome = RunTool({"decode", "-i", "--to", "utf-8-bom", lf, lone, crlf, plain});
    EXPECT_EQ(outcome.status, kExitFailure);
    EXPECT_EQ(outcome.output, "");
    EXPECT_THAT(outcome.errors, StartsWith("corvalen-cli: " + FullPathText(lone) + ": "));
    EXPECT_EQ(Read(lf), kUtf8Mark + "object F\n  Caption = '中文'\nend\n");
    EXPECT_EQ(Read(crlf), kUtf8Mark + "C = 'x中'\r\n");
    EXPECT_EQ(Read(lone), "C = #55296\r\n");
    EXPECT_EQ(Read(plain), kUtf8Mark + "C = 'abc'\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"crlf.dfm", "lf.dfm", "lone.dfm", "plain.dfm"}));

    // And back, read by their mark and written with it.
    const Outcome back = RunTool({"encode", "--in-place", lf, crlf});
    EXPECT_EQ(back.status, kExitSuccess);
    EXPECT_EQ(back.errors, "");
    EXPECT_EQ(Read(lf), kUtf8Mark + "object F\n  Caption = #20013#25991\nend\n");
    EXPECT_EQ(Read(crlf), kUtf8Mark + "C = 'x'#20013\r\n");

    // A file the conversion leaves as it is keeps its time stamp; one it changes gets a new one.
    // Both given one time, read back: the file system keeps times at its own precision.
    for (const std::string& file : {lf, plain})
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    fs::last_write_time(plain, fs::last_write_time(lf));
    const auto old = fs::last_write_time(lf);
    ASSERT_EQ(fs::last_write_time(plain), old);
    // Both files are already encoded, so neither changes and both keep their time. The -v summary
    // still counts them as converted.
    const Outcome again = RunTool({"encode", "-i", "-v", lf, plain});
    EXPECT_EQ(again.status, kExitSuccess);
    EXPECT_EQ(again.errors, "corvalen-cli: 2 files converted, 0 failed\n");
    EXPECT_EQ(fs::last_write_time(lf), old);
    EXPECT_EQ(fs::last_write_time(plain), old);
    // Decoding changes lf, which gets a new time; plain holds no codes, so it keeps its old one.
    const Outcome changed = RunTool({"decode", "-i", lf, plain});
    EXPECT_EQ(changed.status, kExitSuccess);
    EXPECT_NE(fs::last_write_time(lf), old);
    EXPECT_EQ(fs::last_write_time(plain), old);
}

// A run over more files than one flush of the batch holds puts every one in place; a file named
// twice (once through a link) is converted once and then read as converted, not locked out by
// its own waiting replacement; a failing file fails alone. (Marked as UTF-8, so that every
// system reads them alike.)
TEST_F(CliFiles, InPlaceOverManyFilesWithOneNamedTwice) {
    // 450 files: more than three batches, as the check on SyncBatch::Capacity below demands.
    constexpr int kFiles = 450;
    // For example, i = 7 gives "C = #20013'7'\n" before decoding, and "C = '中7'\n" after it.
    const auto numbered = [](std::string text, int i) {
        text += std::to_string(i);
        text += "'\n";
        return text;
    };
    const auto name = [](int i) {
        std::string text = "f";
        text += std::to_string(i);
        return text + ".dfm";
    };
    std::vector<std::string> args = {"decode", "-i", "-v"};
#ifndef _WIN32  // no symbolic links under wine
    fs::create_symlink(folder_ / "f7.dfm", folder_ / "link.dfm");
#endif
    // File 300 holds a lone surrogate, so it is the only one that fails.
    for (int i = 0; i < kFiles; ++i) {
        args.push_back(
            Write(name(i), kUtf8Mark + (i == 300 ? "C = #55296\n" : numbered("C = #20013'", i))));
        // Named again while its first replacement waits in the batch.
        if (i == 10) {
            args.push_back(PathOf("f7.dfm"));
#ifndef _WIN32
            args.push_back(PathOf("link.dfm"));
#endif
        }
    }

#ifndef _WIN32
    // Few descriptors, so that the files take several flushes.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit before = limit;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 512);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_LT(SyncBatch::Capacity() * 3, std::size_t{kFiles});
#endif
    // A file locked out by its own waiting replacement would fail once the lock wait ran out,
    // which the messages below would show.
    const Outcome outcome = RunTool(args);
#ifndef _WIN32
    setrlimit(RLIMIT_NOFILE, &before);
#endif
    EXPECT_EQ(outcome.status, kExitFailure);
    // The count of converted files is every argument but "decode", "-i", "-v" and the failing
    // f300. The second and third naming of f7 are each counted. On POSIX that is 455 arguments
    // less 4, or 451.
    EXPECT_EQ(outcome.errors, "corvalen-cli: " + FullPathText(PathOf("f300.dfm")) +
                                  ": the converted text holds a lone surrogate (U+D800) on line 1, "
                                  "column 6, which UTF-8 cannot hold; nothing was written "
                                  "(--to utf-16le-bom keeps it)\n"
                                  "corvalen-cli: " +
                                  std::to_string(args.size() - 4) + " files converted, 1 failed\n");
    // f7 shows a single decoding: its later namings read the converted file and found nothing more
    // to change.
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(name(i));
        EXPECT_EQ(Read(PathOf(name(i))),
                  kUtf8Mark + (i == 300 ? "C = #55296\n" : numbered("C = '中", i)));
    }
#ifndef _WIN32
    // One name more than the files, for the link: no batch file is left in the folder.
    EXPECT_EQ(Names().size(), kFiles + 1u);
#endif
}

// Every .dfm in the corpus folder goes to one check run, which must succeed with nothing printed.
// The ASSERT stops the test if the folder holds no form file, which would otherwise pass with
// nothing checked.
TEST_F(CliFiles, CheckPassesQuietlyOnTheRealFormFiles) {
    const fs::path corpus = CORVALEN_CORPUS_DIR;
    std::vector<std::string> args = {"check"};
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() == ".dfm") args.push_back(entry.path().string());
    }
    ASSERT_GT(args.size(), 1u) << "no form files in " << corpus;
    const Outcome outcome = RunTool(args);
    EXPECT_EQ(outcome.status, kExitSuccess);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, "");
}

TEST_F(CliFiles, CheckShowsTheLineAndColumnOfTheFirstDifference) {
    struct Case {
        std::string bytes;
        std::string report;  // after "<file>:"
    };
    const Case cases[] = {
        // A hexadecimal code and a code with a leading zero decode, but encode as plain
        // decimal codes.
        {"object F\r\n  Caption = #$4E2D\r\n  Hint = #$4E2D\r\nend\r\n",
         "2:14: decoding and encoding change this line\n  -   Caption = #$4E2D\n"
         "  +   Caption = #20013\n"},
        {"a\nb\nc = 'x'#0200'y'\n",
         "3:9: decoding and encoding change this line\n"
         "  - c = 'x'#0200'y'\n  + c = 'x'#200'y'\n"},
        {"a\rb\r\nC = #$4E2D",
         "3:6: decoding and encoding change this line\n  - C = #$4E2D\n"
         "  + C = #20013\n"},
        {"#$4E2D", "1:2: decoding and encoding change this line\n  - #$4E2D\n  + #20013\n"},
        {kUtf8Mark + "C = 'a'#$D800 + '中'\n",
         "1:9: decoding and encoding change this line\n"
         "  - C = 'a'#$D800 + '中'\n  + C = 'a'#55296 + #20013\n"},
        // A lone surrogate of the file is shown as U+FFFD.
        {"\xFF\xFE" + Le(u"C = '\xD800'#$4E2D\n"),
         "1:5: decoding and encoding change this line\n  - C = '\uFFFD'#$4E2D\n"
         "  + C = #55296#20013\n"},
    };
    // The report starts with the path as it was given, which is not the full path that error
    // messages show.
    for (const Case& c : cases) {
        const std::string form = Write("form.dfm", c.bytes);
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const Outcome outcome = RunTool({"check", form});
        EXPECT_EQ(outcome.status, kExitDiffers);
        EXPECT_EQ(outcome.output, form + ":" + c.report);
        EXPECT_EQ(outcome.errors, "");
    }
}

// Every file that differs is reported, each time it is named, and a file that comes back the same
// adds nothing. With a missing file as well, status 2 wins over the difference status, and the -v
// summary counts each outcome.
TEST_F(CliFiles, CheckReportsEveryFileAndAFailureWinsOverADifference) {
    const std::string same = Write("same.dfm", "C = #20013\r\n");
    const std::string hex = Write("hex.dfm", "C = #$4E2D\r\n");
    const std::string missing = PathOf("missing.dfm");

    const Outcome differs = RunTool({"check", same, hex, same, hex});
    EXPECT_EQ(differs.status, kExitDiffers);
    const std::string report = hex +
                               ":1:6: decoding and encoding change this line\n  - C = #$4E2D\n"
                               "  + C = #20013\n";
    EXPECT_EQ(differs.output, report + report);
    EXPECT_EQ(differs.errors, "");

    const Outcome failed = RunTool({"check", "-v", hex, missing, same});
    EXPECT_EQ(failed.status, kExitFailure);
    EXPECT_EQ(failed.output, report);
    EXPECT_EQ(failed.errors, "corvalen-cli: Cannot open file \"" + FullPathText(missing) + "\". " +
                                 SystemErrorText(kNoFile) +
                                 "\ncorvalen-cli: 3 files checked: 1 come back the same, 1 "
                                 "differ, 1 failed\n");

    const Outcome verbose = RunTool({"check", "--verbose", same});
    EXPECT_EQ(verbose.status, kExitSuccess);
    EXPECT_EQ(verbose.output, "");
    // A single file is counted as "1 file", not "1 files".
    EXPECT_EQ(verbose.errors,
              "corvalen-cli: 1 file checked: 1 come back the same, 0 differ, 0 failed\n");
}

// With --from utf-16le the file is read as UTF-16LE without a mark. Standard input is named "-" at
// the start of check's report.
TEST_F(CliFiles, CheckReadsWithTheForcedEncoding) {
    const std::string form = Write("form.dfm", Le(u"C = #$4E2D\r\n"));
    const Outcome outcome = RunTool({"check", "--from", "utf-16le", form});
    EXPECT_EQ(outcome.status, kExitDiffers);
    EXPECT_THAT(outcome.output, HasSubstr("  - C = #$4E2D\n"));
    // Standard input is checked too, in UTF-8 unless --from says otherwise.
    for (const auto& [args, input] :
         {std::pair<std::vector<std::string>, std::string>{{"check", "-"}, "C = #$4E2D\r\n"},
          {{"check", "--from", "utf-16le", "-"}, Le(u"C = #$4E2D\r\n")}}) {
        const Outcome stdinCheck = RunTool(args, input);
        EXPECT_EQ(stdinCheck.status, kExitDiffers) << Show(args);
        EXPECT_EQ(stdinCheck.output,
                  "-:1:6: decoding and encoding change this line\n  - C = #$4E2D\n  + C = #20013\n")
            << Show(args);
    }
}

#ifndef _WIN32

// Runs the tool with LC_ALL set for the call (the locale's character set is the ANSI code page).
Outcome RunToolIn(const char* locale, const std::vector<std::string>& args,
                  const std::string& input = "") {
    // The locale is set for this call only, through the ScopedLocale held until RunTool returns.
    corvalen::testing::ScopedLocale scoped(locale);
    return RunTool(args, input);
}

bool Installed(const char* locale) {
    return corvalen::testing::ScopedLocale::Installed(locale);
}

// check's report is in the locale's character set, as the file names it shows.
TEST_F(CliFiles, CheckReportsInTheLocaleCharacterSet) {
    // Without the locale the test is skipped. The bytes D6 D0, the literal '中' in GBK, are read in
    // the locale, and check turns the literal into the code #20013 beside the other.
    if (!Installed("zh_CN.GBK")) GTEST_SKIP() << "zh_CN.GBK is not installed";
    const std::string form = Write("form.dfm", "C = '\xD6\xD0'#$4E2D\n");  // '中'#$4E2D in GBK
    const Outcome outcome = RunToolIn("zh_CN.GBK", {"check", form});
    EXPECT_EQ(outcome.status, kExitDiffers);
    EXPECT_EQ(outcome.output, form +
                                  ":1:5: decoding and encoding change this line\n"
                                  "  - C = '\xD6\xD0'#$4E2D\n  + C = #20013#20013\n");
}

// A text that the output encoding cannot hold fails its file with exit 2: no "?" is written and
// the target is untouched. The message names the file, line, column and character.
TEST_F(CliFiles, CharactersTheOutputCannotHoldFailTheFile) {
    if (!Installed("zh_CN.GBK")) GTEST_SKIP() << "zh_CN.GBK is not installed";
    struct Case {
        std::string bytes;
        std::vector<std::string> options;
        std::string character;  // as the message names it
        std::string where;      // line and column
        std::string encoding;
        std::string suggestion;
    };
    // Column 9 of "  C = 'xı'" is the ı decoded from #305. A surrogate pair is named as the single
    // character U+1F600. A lone surrogate points to utf-16le-bom, and any other character to
    // utf-8-bom. The last case has no -i, so it fails on the way to standard output.
    const Case cases[] = {
        {"A\r\n  C = 'x'#305'y'\r\n", {"-i"}, "U+0131", "line 2, column 9", "GBK", "utf-8-bom"},
        {"C = #54620\n", {"-i"}, "U+D55C", "line 1, column 6", "GBK", "utf-8-bom"},
        {"C = '\xD6\xD0'#12539\n", {"-i"}, "U+30FB", "line 1, column 7", "GBK", "utf-8-bom"},
        {"C = #55357#56832#244\n",
         {"-i", "--to", "ansi"},
         "U+1F600",
         "line 1, column 6",
         "GBK",
         "utf-8-bom"},
        {"C = #55296\n",
         {"-i", "--to", "ansi"},
         "a lone surrogate (U+D800)",
         "line 1, column 6",
         "GBK",
         "utf-16le-bom"},
        {"C = #244\n", {}, "U+00F4", "line 1, column 6", "GBK", "utf-8-bom"},
    };
    for (const Case& c : cases) {
        const std::string form = Write("form.dfm", c.bytes);
        std::vector<std::string> args = {"decode"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(form);
        SCOPED_TRACE(Show(args) + " on " + ::testing::PrintToString(c.bytes));
        const Outcome outcome = RunToolIn("zh_CN.GBK", args);
        EXPECT_EQ(outcome.status, kExitFailure);
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(outcome.errors,
                  "corvalen-cli: " + FullPathText(form) + ": the converted text holds " +
                      c.character + " on " + c.where + ", which " + c.encoding +
                      " cannot hold; nothing was written (--to " + c.suggestion + " keeps it)\n");
        // Every failure leaves the file exactly as it was written.
        EXPECT_EQ(Read(form), c.bytes);
    }
    // The suggested encoding holds it.
    const std::string form = Write("form.dfm", "C = 'x'#305\r\n");
    EXPECT_EQ(RunToolIn("zh_CN.GBK", {"decode", "-i", "--to", "utf-8-bom", form}).status,
              kExitSuccess);
    EXPECT_EQ(Read(form), kUtf8Mark + "C = 'xı'\r\n");
}

// Bytes that are not valid in the locale's character set fail the file, which stays as it was.
TEST_F(CliFiles, BytesNotValidInTheLocaleCharacterSetFailTheFile) {
    struct Case {
        const char* locale;
        std::string bytes;
        std::string where;  // after "is not valid "
    };
    // Byte positions count from 0. In "C = 'caf\xE9'", the quote is at 4 and E9 at 8. In the GBK
    // cases, D6 D0 is a whole character and 81 is then followed by a space, which is refused at
    // byte 7. A lead byte D6 with nothing after it is refused at 5.
    const Case cases[] = {
        {"C.UTF-8", "C = 'caf\xE9'\n", "UTF-8 at byte 8"},
        {"C.UTF-8", "A\nC = #20013 '\xE4\xB8'\n", "UTF-8 at byte 14"},
        {"zh_CN.GBK", "C = '\xD6\xD0\x81\x20'\n", "GBK at byte 7"},
        {"zh_CN.GBK", "C = '\xD6", "GBK at byte 5"},  // a lead byte at the end
    };
    for (const Case& c : cases) {
        // A missing locale is a failure here rather than a skip, so these cases cannot pass
        // without running.
        if (!Installed(c.locale)) {
            ADD_FAILURE() << c.locale << " is not installed";
            continue;
        }
        const std::string form = Write("form.dfm", c.bytes);
        for (const char* command : {"decode", "encode", "check"}) {
            std::vector<std::string> args = {command};
            // check takes no -i, so it reads only; the other commands try to rewrite the file.
            if (std::string_view(command) != "check") args.push_back("-i");
            args.push_back(form);
            SCOPED_TRACE(std::string(c.locale) + ": " + Show(args));
            const Outcome outcome = RunToolIn(c.locale, args);
            EXPECT_EQ(outcome.status, kExitFailure);
            EXPECT_EQ(outcome.errors, "corvalen-cli: \"" + FullPathText(form) + "\" is not valid " +
                                          c.where + "; name its encoding with --from\n");
            EXPECT_EQ(Read(form), c.bytes);
        }
    }
    // --from ansi on standard input uses the locale's UTF-8, so E9 after "caf" is refused at byte
    // 3, and the message names standard input.
    const Outcome input = RunToolIn("C.UTF-8", {"decode", "--from", "ansi"}, "caf\xE9");
    EXPECT_EQ(input.status, kExitFailure);
    EXPECT_EQ(input.errors,
              "corvalen-cli: standard input is not valid UTF-8 at byte 3; name its encoding with "
              "--from\n");
}

#endif

// Written to a file (-i, or -o for a FILE), the text keeps the input file's own encoding and
// mark unless --to names another; standard output keeps its default.
TEST_F(CliFiles, OutputFilesKeepTheInputFilesEncodingAndMark) {
    SKIP_UNLESS_ANSI_HOLDS_CHINESE();
    struct Case {
        std::string bytes;
        std::vector<std::string> options;
        std::string converted;
    };
    // Without --to, the file keeps its encoding and its mark; a mark alone stays a mark. A file
    // without a mark is read and written in the locale's character set. --to replaces both, and
    // --to utf-8 drops the UTF-16 mark.
    const Case cases[] = {
        {"\xFF\xFE" + Le(u"C = #20013\r\n"), {}, "\xFF\xFE" + Le(u"C = '中'\r\n")},
        {"\xFE\xFF" + Be(u"C = #20013\n"), {}, "\xFE\xFF" + Be(u"C = '中'\n")},
        {kUtf8Mark + "C = #20013\n", {}, kUtf8Mark + "C = '中'\n"},
        {"C = #20013\n", {}, Ansi(u"C = '中'\n")},
        {Le(u"C = #20013"), {"--from", "utf-16le"}, Le(u"C = '中'")},
        {"\xFF\xFE" + Le(u"C = #20013"), {"--from", "utf-16le"}, "\xFF\xFE" + Le(u"C = '中'")},
        {"\xFF\xFE", {}, "\xFF\xFE"},
        {"C = #20013\n", {"--to", "utf-16le-bom"}, "\xFF\xFE" + Le(u"C = '中'\n")},
        {"C = #20013\n", {"--to", "utf-16be-bom"}, "\xFE\xFF" + Be(u"C = '中'\n")},
        {"\xFF\xFE" + Le(u"C = #20013\n"), {"--to", "utf-8"}, "C = '中'\n"},
    };
    for (const Case& c : cases) {
        // form.dfm is rewritten before each run, because the -i run replaced it.
        for (const bool inPlace : {true, false}) {
            const std::string form = Write("form.dfm", c.bytes);
            const std::string out = PathOf("out.txt");
            std::vector<std::string> args = {"decode"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            if (inPlace) {
                args.push_back("-i");
            } else {
                args.insert(args.end(), {"-o", out});
            }
            args.push_back(form);
            SCOPED_TRACE(Show(args) + " on " + ::testing::PrintToString(c.bytes));
            const Outcome outcome = RunTool(args);
            EXPECT_EQ(outcome.status, kExitSuccess);
            EXPECT_EQ(outcome.errors, "");
            EXPECT_EQ(Read(inPlace ? form : out), c.converted);
        }
    }
    // Standard output: the locale's character set for a file.
    const std::string form = Write("form.dfm", "\xFF\xFE" + Le(u"C = #20013\n"));
    EXPECT_EQ(RunTool({"decode", form}).output, Ansi(u"C = '中'\n"));
}

#ifndef _WIN32

// decode -i then encode -i gives every real form file back byte for byte, or fails with exit 2
// and the file untouched; in a UTF-8 locale and in a GBK one.
TEST_F(CliFiles, DecodeThenEncodeInPlaceGivesEveryRealFormFileBack) {
    // Each corpus file is decoded in place, then encoded in place, in both locales. A file refused
    // on decoding must give status 2 and stay untouched, and more than half must come back byte
    // for byte.
    std::vector<fs::path> corpus;
    for (const auto& entry : fs::directory_iterator(CORVALEN_CORPUS_DIR)) {
        if (entry.path().extension() == ".dfm") corpus.push_back(entry.path());
    }
    ASSERT_FALSE(corpus.empty());
    for (const char* locale : {"C.UTF-8", "zh_CN.GBK"}) {
        if (!Installed(locale)) {
            ADD_FAILURE() << locale << " is not installed";
            continue;
        }
        corvalen::testing::ScopedLocale scoped(locale);
        std::size_t back = 0, refused = 0;
        for (const fs::path& source : corpus) {
            const std::string original = Read(source);
            const std::string form = Write("form.dfm", original);
            SCOPED_TRACE(std::string(locale) + ": " + source.filename().string());
            const Outcome decoded = RunTool({"decode", "-i", form});
            if (decoded.status != kExitSuccess) {
                EXPECT_EQ(decoded.status, kExitFailure);
                EXPECT_EQ(Read(form), original);
                ++refused;
                continue;
            }
            const Outcome encoded = RunTool({"encode", "-i", form});
            EXPECT_EQ(encoded.status, kExitSuccess) << encoded.errors;
            EXPECT_TRUE(Read(form) == original) << "the file does not come back the same";
            ++back;
        }
        // The counts go to the test's standard output, for a reader of the log, and are not
        // checked.
        std::printf("%s: %zu files back byte for byte, %zu refused\n", locale, back, refused);
        EXPECT_GT(back, corpus.size() / 2);
    }
}

#endif

// Le(u"C = #20013") is 20 bytes, so the added "x" makes 21. The marked file is 23 bytes long, yet
// its message says 21 too, which shows that the count leaves out the mark.
TEST_F(CliFiles, OddLengthUtf16FileIsRefused) {
    const std::string odd = Write("odd.dfm", "\xFF\xFE" + Le(u"C = #20013") + "x");
    const std::string forced = Write("forced.dfm", Le(u"C = #20013") + "x");
    for (const auto& args :
         {std::vector<std::string>{"decode", "-i", odd}, std::vector<std::string>{"check", odd},
          std::vector<std::string>{"decode", "--from", "utf-16le", forced}}) {
        SCOPED_TRACE(Show(args));
        const Outcome outcome = RunTool(args);
        EXPECT_EQ(outcome.status, kExitFailure);
        EXPECT_EQ(outcome.output, "");
        EXPECT_THAT(outcome.errors, HasSubstr("UTF-16 text with an odd number of bytes (21"));
    }
    // -i fails without touching the file.
    EXPECT_EQ(Read(odd), "\xFF\xFE" + Le(u"C = #20013") + "x");
}

// "-" is standard input as a FILE and standard output as OUT.
TEST_F(CliFiles, DashMeansTheStandardStreams) {
    SKIP_UNLESS_ANSI_HOLDS_CHINESE();
    const std::string form = Write("form.dfm", "A = #20013\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string output;
    };
    // Standard input alone goes out in UTF-8, while a file with no --to goes out in the locale's
    // set even through "-o -". "check -" passes quietly, since the input comes back the same.
    const Case cases[] = {
        {{"decode", "-"}, kExitSuccess, "B = '文'\n"},
        {{"decode", "--to", "utf-8", form, "-"}, kExitSuccess, "A = '中'\nB = '文'\n"},
        {{"decode", "-o", "-", form}, kExitSuccess, Ansi(u"A = '中'\n")},
        {{"decode", "-o", "-"}, kExitSuccess, "B = '文'\n"},
        {{"check", "-"}, kExitSuccess, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.args));
        const Outcome outcome = RunTool(c.args, "B = #25991\n");
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.output, c.output);
        EXPECT_EQ(outcome.errors, "");
    }
    // Both refusals are command-line errors, so each ends with the hint.
    EXPECT_EQ(RunTool({"decode", "-i", "-"}).errors,
              "corvalen-cli: option \"--in-place\" cannot replace standard input (\"-\")\n" +
                  std::string(kHint));
    EXPECT_EQ(RunTool({"decode", "-", "-"}).errors,
              "corvalen-cli: standard input (\"-\") can be read only once\n" + std::string(kHint));
    // Nothing named "-" was created in the folder.
    EXPECT_EQ(Names(), std::vector<std::string>{"form.dfm"});
}

// check shows at most about 200 characters on each side of the difference, not whole lines.
TEST_F(CliFiles, CheckShowsBoundedContextOfALongLine) {
    // The '#' sits at 100002, after 100000 'a's and a space, so the first difference, '$' against
    // '2', is at column 100003. The report keeps 200 characters before it, 198 'a's and " #".
    // After it, "$4E2D " and 194 'z's make 200 as well, with an ellipsis on each cut side.
    const std::string before(100000, 'a');
    const std::string after(100000, 'z');
    const std::string form = Write("form.dfm", "x\n" + before + " #$4E2D " + after + "\n");
    const Outcome outcome = RunTool({"check", form});
    EXPECT_EQ(outcome.status, kExitDiffers);
    const std::string context = std::string(198, 'a') + " #";  // 200 characters
    EXPECT_EQ(outcome.output, form + ":2:100003: decoding and encoding change this line\n" +
                                  "  - …" + context + "$4E2D " + std::string(194, 'z') + "…\n" +
                                  "  + …" + context + "20013 " + std::string(194, 'z') + "…\n");
}

#ifndef _WIN32
// check's report is in the locale's character set, as the file names it prints are: under GBK
// its lines are GBK, and what GBK cannot hold is shown as "?".
TEST_F(CliFiles, CheckReportsInTheLocalesCharacterSet) {
    // The file is UTF-8 with a mark. Under GBK, 中 comes out as D6 D0 and ı, which GBK lacks, as
    // "?". Column 9 counts 中 and ı as one column each: "C = " fills 1 to 4, then 中, ı, a space and
    // '#' come before the '$'.
    if (!Installed("zh_CN.GBK")) GTEST_SKIP() << "zh_CN.GBK is not installed";
    // 中 and ı stand outside the literals, where neither conversion touches them.
    const std::string form = Write("form.dfm",
                                   "\xEF\xBB\xBF"
                                   "C = \xE4\xB8\xAD\xC4\xB1 #$4E2D\n");
    const Outcome outcome = RunToolIn("zh_CN.GBK", {"check", form});
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(outcome.status, kExitDiffers);
    EXPECT_EQ(outcome.output, form + ":1:9: decoding and encoding change this line\n" +
                                  "  - C = \xD6\xD0? #$4E2D\n" + "  + C = \xD6\xD0? #20013\n");
}
#endif

// ---- Folders

TEST(FormWalkGlobs, MatchAsTheShellMatchesNames) {
    struct Case {
        const char* glob;
        const char* name;
        bool matches;
    };
    // Matching is case-sensitive, and "*" matches no characters at all, as in ".dfm". In a set, a
    // '-' just before the ']' and a ']' just after the '[' stand for themselves. "!" and "^" both
    // negate. A '[' that no ']' closes is an ordinary character, and "?" needs exactly one
    // character.
    const Case cases[] = {
        {"*.dfm", "a.dfm", true}, {"*.dfm", "a.DFM", false},
        {"*.dfm", ".dfm", true},  {"*.dfm", "a.dfm.bak", false},
        {"a?c.*", "abc.x", true}, {"a?c.*", "ac.x", false},
        {"[ab]*", "b1", true},    {"[!ab]*", "b1", false},
        {"[a-c]x", "cx", true},   {"[a-c]x", "dx", false},
        {"[a-c]x", "bx", true},   {"[a-c]x", "`x", false},
        {"[a-c]x", "-x", false},  {"[ac-]x", "-x", true},  // a '-' before the ']' is itself
        {"[ac-]x", "bx", false},  {"[]a]", "]", true},     // a ']' first in the set is itself
        {"[]a]", "a", true},      {"[!]]", "]", false},
        {"[^a]", "b", true},      {"[^a]", "a", false},
        {"[a", "[a", true},  // a set never closed: the '[' is itself
        {"[a", "a", false},       {"[a-", "[a-", true},
        {"x[a-c", "x[a-c", true}, {"?", "", false},
        {"a?", "ab", true},       {"a?", "abc", false},
        {"*ab", "aab", true},     {"*ab", "aba", false},
        {"a*", "a", true},        {"**b", "b", true},
        {"a", "b", false},        {"ab", "a", false},
        {"a", "ab", false},       {"*a*b*", "xxaxxbxx", true},
        {"*a*b", "ab_", false},   {"[", "[", true},
        {"", "", true},           {"*", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlobMatches(c.glob, c.name), c.matches) << c.glob << " on " << c.name;
    }
}

// The default walk takes .dfm, .lfm and .fmx in any case, but a bare ".dfm", "x.dfmx", "xdfm" and
// "x.d" are not taken. Hidden files are kept, while hidden folders and folder links are not
// entered, and a link to a file is kept. Names come in byte order, so "m/B.dfm" comes before
// "m/a.dfm".
TEST_F(CliFiles, FolderWalkKeepsOrderSkipsHiddenFoldersAndLinksAndHonoursInclude) {
    constexpr std::string_view form = "object F: TF\r\n  Caption = #20013\r\nend\r\n";
    for (const char* name :
         {"b.dfm", "a.lfm", "C.FMX", "notes.txt", "z/y.dfm", "m/B.dfm", "m/a.dfm", ".git/x.dfm",
          "m/.cache/x.dfm", ".hidden.dfm", ".dfm", "z/x.dfmx", "z/x.Dfm", "z/xdfm", "z/x.d"}) {
        fs::create_directories((folder_.path() / name).parent_path());
        Write(name, form);
    }
#ifndef _WIN32
    fs::create_directory_symlink(folder_.path() / "m", folder_.path() / "link");
    fs::create_symlink(folder_.path() / "b.dfm", folder_.path() / "file-link.dfm");
#else
    Write("file-link.dfm", form);  // wine makes no symbolic links: a file in its place
#endif
    const std::string root = folder_.path().string();
    // Paths are made relative to the folder, with '/' separators, so the expected lists read the
    // same on every system.
    const auto names = [&](const FormWalk& walk) {
        std::vector<std::string> relative;
        for (const std::string& file : walk.files)
            relative.push_back(fs::path(file).lexically_relative(root).generic_string());
        return relative;
    };
    EXPECT_EQ(names(WalkFormFiles({root}, {})),
              (std::vector<std::string>{".hidden.dfm", "C.FMX", "a.lfm", "b.dfm", "file-link.dfm",
                                        "m/B.dfm", "m/a.dfm", "z/x.Dfm", "z/y.dfm"}));
    // Given includes, the walk takes only names that match them and no longer the default
    // extensions. The globs match file names, so "y.*" finds "z/y.dfm".
    EXPECT_EQ(names(WalkFormFiles({root}, {"*.txt", "y.*"})),
              (std::vector<std::string>{"notes.txt", "z/y.dfm"}));
    // A hidden folder, and a folder given by a link, named as an argument are walked.
    EXPECT_EQ(names(WalkFormFiles({PathOf(".git"), PathOf("m/.cache")}, {})),
              (std::vector<std::string>{".git/x.dfm", "m/.cache/x.dfm"}));
#ifndef _WIN32
    // Files named as arguments stay as they are, in their place; a folder given by its link is
    // walked.
    const FormWalk walk = WalkFormFiles({PathOf("notes.txt"), PathOf("link"), "-"}, {});
    EXPECT_EQ(walk.files, (std::vector<std::string>{PathOf("notes.txt"), PathOf("link") + "/B.dfm",
                                                    PathOf("link") + "/a.dfm", "-"}));
    EXPECT_TRUE(walk.failures.empty());
#endif

    // decode -i over the folder converts each form file once, and nothing else (read as UTF-8,
    // which holds the decoded character whatever the system's code page).
    const Outcome run = RunTool({"decode", "-i", "-v", "--from", "utf-8", root});
    EXPECT_EQ(run.status, kExitSuccess) << run.errors;
    EXPECT_EQ(run.errors, "corvalen-cli: 9 files converted, 0 failed\n");
    EXPECT_EQ(Read(PathOf("m/a.dfm")), "object F: TF\r\n  Caption = '中'\r\nend\r\n");
    EXPECT_EQ(Read(PathOf(".git/x.dfm")), form);
    EXPECT_EQ(Read(PathOf("notes.txt")), form);
}

// The binary b.dfm fails with its own message while the other two are still read. check reports
// the hex code in c.dfm, and grep finds the decoded character in both text files. Paths found in a
// folder use the system's own separator.
TEST_F(CliFiles, ABinaryFormInAFolderFailsAloneAndCheckReportsAsCompilersDo) {
    fs::create_directories(folder_.path() / "forms/sub");
    Write("forms/a.dfm", "object F: TF\r\n  Caption = #20013\r\nend\r\n");
    Write("forms/b.dfm", std::string("TPF0\x07TButton\0", 13));
    Write("forms/sub/c.dfm", "object F: TF\r\n  Caption = #$4E2D\r\nend\r\n");
    const std::string binary = "corvalen-cli: \"" + FullPathText(PathOf("forms/b.dfm")) +
                               "\" is a binary form file; only form files in text form are read\n";
    const Outcome check = RunTool({"check", "-v", PathOf("forms")});
    EXPECT_EQ(check.status, kExitFailure);
    const auto native = [&](const char* name) {
        return (folder_.path() / fs::path(name).make_preferred()).string();
    };
    EXPECT_THAT(check.output, StartsWith(native("forms/sub/c.dfm") + ":2:14: "));
    EXPECT_EQ(check.errors,
              binary + "corvalen-cli: 3 files checked: 1 come back the same, 1 differ, 1 failed\n");
    const Outcome grep = RunTool({"grep", "中", PathOf("forms")});
    EXPECT_EQ(grep.status, kExitFailure);
    EXPECT_EQ(grep.errors, binary);
    EXPECT_EQ(grep.output, native("forms/a.dfm") + ":2:  Caption = '中'\n" +
                               native("forms/sub/c.dfm") + ":2:  Caption = '中'\n");
    const Outcome fromInput = RunTool({"decode"}, "TPF0\x01");
    EXPECT_EQ(fromInput.errors,
              "corvalen-cli: standard input is a binary form file; only form files in text form "
              "are read\n");
    // -o takes one input: a folder of several is refused before anything is written.
    const Outcome output = RunTool({"decode", "-o", PathOf("out.txt"), PathOf("forms")});
    EXPECT_EQ(output.status, kExitFailure);
    EXPECT_EQ(output.errors,
              "corvalen-cli: option \"-o\" writes one input, but the folder holds 3 files\n");
    // A folder of one form file is one input.
    const Outcome one =
        RunTool({"decode", "--to", "utf-8", "-o", PathOf("out.txt"), PathOf("forms/sub")});
    EXPECT_EQ(one.status, kExitSuccess) << one.errors;
    EXPECT_EQ(Read(PathOf("out.txt")), "object F: TF\r\n  Caption = '中'\r\nend\r\n");
    fs::remove(PathOf("out.txt"));
    EXPECT_FALSE(fs::exists(PathOf("out.txt")));
}

// ---- grep

TEST_F(CliFiles, GrepFindsValuesAsAReaderSeesThem) {
    // grep looks in values as they read decoded: codes become characters, a doubled quote becomes
    // one quote, and the parts of a value joined with "' +" are searched as one. Object names,
    // property names and numbers are not searched.
    const std::string form =
        Write("f.dfm",
              "object Form1: TForm1\r\n"
              "  Caption = 'Version '#20013#25991' (beta)'\r\n"
              "  Hint = 'it''s a ' +\r\n"
              "    'long'#8230' hint'\r\n"
              "  object L: TListBox\r\n"
              "    Items.Strings = (\r\n"
              "      'first'\r\n"
              "      #1055#1056#1048#1042#1045#1058' '#931#927#934#921#913)\r\n"
              "  end\r\n"
              "  Tag = 20013\r\n"
              "end\r\n");
    struct Case {
        std::vector<std::string> options;
        std::string pattern;
        std::string output;  // after the file's name
    };
    const Case cases[] = {
        {{}, "中文", ":2:  Caption = 'Version 中文 (beta)'\n"},
        {{"--column"}, "文 (b", ":2:29:  Caption = 'Version 中文 (beta)'\n"},
        {{}, "it's", ":3:  Hint = 'it''s a ' +\n"},
        {{}, "a long… h", ":3:  Hint = 'it''s a ' +\n"},  // across "' +", its first line
        {{}, "long", ":4:    'long… hint'\n"},
        {{}, "ПРИВЕТ", ":8:      'ПРИВЕТ ΣΟΦΙΑ')\n"},
        {{"-i"}, "привет σοφια", ":8:      'ПРИВЕТ ΣΟΦΙΑ')\n"},
        {{"-i"}, "ςοφια", ":8:      'ПРИВЕТ ΣΟΦΙΑ')\n"},  // final sigma folds as sigma
        {{"-i"}, "VERSION", ":2:  Caption = 'Version 中文 (beta)'\n"},
        {{"-c"}, "i", ":4\n"},
        {{"-l"}, "first", "\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"grep"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.pattern);
        args.push_back(form);
        const Outcome run = RunTool(args);
        EXPECT_EQ(run.status, kExitSuccess) << Show(args) << run.errors;
        EXPECT_EQ(run.output, form + c.output) << Show(args);
    }
    // Not in a value: a property's name, a number, the codes' digits; case kept without -i.
    for (const char* pattern : {"Caption", "20013", "#20013", "привет", "itʼs"}) {
        const Outcome run = RunTool({"grep", pattern, form});
        EXPECT_EQ(run.status, kExitDiffers) << pattern;
        EXPECT_EQ(run.output, "") << pattern;
    }
    // -c prints a count of 0 for a file without a match, and the status says none was found.
    EXPECT_EQ(RunTool({"grep", "-c", "nowhere", form}).output, form + ":0\n");
    // Without case, every way of writing a letter is looked for: here only the capital and the
    // Kelvin sign, with nothing else in the file that the lower-case letter would pass for.
    const std::string capitals = Write("capitals.dfm", "  s = 'K'\r\n  t = #8490\r\n");
    EXPECT_EQ(RunTool({"grep", "-i", "-c", "k", capitals}).output, capitals + ":2\n");
    // Standard input, read in UTF-8 when no FILE is given.
    const Outcome input = RunTool({"grep", "中文"}, "  Caption = #20013#25991\n");
    EXPECT_EQ(input.status, kExitSuccess);
    EXPECT_EQ(input.output, "(standard input):1:  Caption = '中文'\n");
    // A missing file is an error, even beside a match.
    const Outcome missing = RunTool({"grep", "中文", form, PathOf("missing.dfm")});
    EXPECT_EQ(missing.status, kExitFailure);
    EXPECT_THAT(missing.errors, HasSubstr("missing.dfm"));
    // A file that cannot be read whole is refused, with the place of its first fault.
    const std::string file = PathOf("refused.dfm");
    // The NUL follows "C = 'ab'\n", nine bytes, so it is at byte 9. In the POSIX case "\xFF"
    // follows "C = 'ab", which puts it at byte 7.
    std::vector<std::pair<std::string, std::string>> refused = {
        {std::string("C = 'ab'\n\0", 10), "Cannot read file \"" + FullPathText(file) +
                                              "\". Contains a NUL character at byte 9; a "
                                              "binary form file is not text"},
    };
#ifndef _WIN32  // UTF-8 is the code page here; on Windows it is the system's own
    refused.push_back({"C = 'ab\xFF'\n", "\"" + FullPathText(file) +
                                             "\" is not valid UTF-8 at byte 7; name its "
                                             "encoding with --from"});
#endif
    for (const auto& [bytes, message] : refused) {
        Write("refused.dfm", bytes);
        const Outcome run = RunTool({"grep", "ab", file});
        EXPECT_EQ(run.status, kExitFailure) << message;
        EXPECT_EQ(run.errors, "corvalen-cli: " + message + "\n");
    }
#ifndef _WIN32
    // A pattern that is not text in the locale's character set is refused before any file.
    const Outcome badPattern = RunTool({"grep", "a\xFF", form});
    EXPECT_EQ(badPattern.status, kExitFailure);
    EXPECT_EQ(badPattern.errors,
              "corvalen-cli: PATTERN is not valid in the locale's character set (" +
                  AnsiCodePageName() + ")\n");
    EXPECT_EQ(badPattern.output, "");
#endif
    EXPECT_EQ(RunTool({"grep"}).status, kExitFailure);
    EXPECT_EQ(RunTool({"grep", ""}).errors,
              "corvalen-cli: grep's PATTERN is empty\n" + std::string(kHint));
}

// grep's options together and apart over two files, one without a match, and its summary.
TEST_F(CliFiles, GrepOptionsShapeTheOutputAndTheSummaryCountsLines) {
    const std::string f = Write("f.dfm",
                                "object F: TF\r\n"
                                "  Caption = 'ab ab'\r\n"
                                "  Hint = #55357#56832'xab'\r\n"  // after a surrogate pair
                                "  Text = 'it''s a ' +\r\n"
                                "    'long'\r\n"
                                "end\r\n");
    const std::string g = Write("g.dfm", "  Caption = 'zz'\r\n");
    const std::string lines = f + ":2:  Caption = 'ab ab'\n" + f + ":3:  Hint = '\U0001F600xab'\n";
    struct Case {
        std::vector<std::string> options;
        std::string output;
    };
    const Case cases[] = {
        {{}, lines},
        {{"--column"}, f + ":2:14:  Caption = 'ab ab'\n" + f + ":3:24:  Hint = '\U0001F600xab'\n"},
        {{"-c"}, f + ":2\n" + g + ":0\n"},
        {{"-l"}, f + "\n"},
        {{"-c", "-l"}, f + "\n"},
        {{"-c", "--column"}, f + ":2\n" + g + ":0\n"},
        {{"-l", "--column"}, f + "\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"grep"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"ab", f, g});
        SCOPED_TRACE(Show(args));
        const Outcome run = RunTool(args);
        EXPECT_EQ(run.status, kExitSuccess);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, "");
    }
    // Without a match -l and -c with -l print nothing.
    for (const auto& options : {std::vector<std::string>{"-l"}, {"-l", "-c"}, {}}) {
        std::vector<std::string> args{"grep"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"ab", g});
        const Outcome run = RunTool(args);
        EXPECT_EQ(run.status, kExitDiffers) << Show(args);
        EXPECT_EQ(run.output, "") << Show(args);
    }
    // The summary counts files and matching lines; a failed file is counted apart.
    struct Summary {
        std::vector<std::string> args;
        int status;
        std::string errors;
    };
    const std::string missing = PathOf("missing.dfm");
    // The summary counts the files named, a missing one included, and every matching line across
    // them. A missing file makes the status 2 even though a match was found.
    const Summary summaries[] = {
        {{"grep", "-v", "ab", f},
         kExitSuccess,
         "corvalen-cli: 1 file searched: 2 matching lines, 0 failed\n"},
        {{"grep", "--verbose", "-c", "ab", f, g},
         kExitSuccess,
         "corvalen-cli: 2 files searched: 2 matching lines, 0 failed\n"},
        {{"grep", "-v", "nowhere", f, g},
         kExitDiffers,
         "corvalen-cli: 2 files searched: 0 matching lines, 0 failed\n"},
        {{"grep", "-v", "ab", missing, f},
         kExitFailure,
         "corvalen-cli: Cannot open file \"" + FullPathText(missing) + "\". " +
             SystemErrorText(kNoFile) +
             "\ncorvalen-cli: 2 files searched: 2 matching lines, 1 failed\n"},
    };
    for (const Summary& c : summaries) {
        const Outcome run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status) << Show(c.args);
        EXPECT_EQ(run.errors, c.errors) << Show(c.args);
    }
#ifndef _WIN32
    // A lone surrogate, which the locale's UTF-8 cannot hold, shows as the system's substitute.
    const std::string lone = Write("lone.dfm", "C = #55296'x'#20013\n");
    // "C = #55296" puts a lone unit in the value, and it shows as "?" in the UTF-8 locale.
    EXPECT_EQ(RunTool({"grep", "x", lone}).output, lone + ":1:C = '?x\u4E2D'\n");
#endif
    // Only the rarest few characters of a long pattern are looked for in the bytes, however many
    // it has.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string longForm = Write("long.dfm", "  Caption = 'x" + alphabet + "'\r\n");
    for (const std::vector<std::string>& options : {std::vector<std::string>{"-c"}, {"-c", "-i"}}) {
        std::vector<std::string> args{"grep"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {alphabet, longForm});
        EXPECT_EQ(RunTool(args).output, longForm + ":1\n") << Show(args);
    }
}

// grep reads each file by its mark or as --from says, standard input in UTF-8 unless --from says
// otherwise; a binary form fails from either.
TEST_F(CliFiles, GrepReadsEachEncoding) {
    // One text, written in each encoding by its mark or under --from. Utf16ToUtf8 returns an
    // optional, which is opened with "*" because the text has no lone surrogates.
    const std::u16string text = u"object F: TF\r\n  Caption = '\u4E2D'#25991\r\nend\r\n";
    struct Case {
        std::vector<std::string> options;
        std::string bytes;
    };
    const Case cases[] = {
        {{}, "\xFF\xFE" + Le(text)},          {{}, "\xFE\xFF" + Be(text)},
        {{}, kUtf8Mark + *Utf16ToUtf8(text)}, {{"--from", "utf-16le"}, Le(text)},
        {{"--from", "utf-16be"}, Be(text)},   {{"--from", "utf-8"}, *Utf16ToUtf8(text)},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"grep"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string form = Write("f.dfm", c.bytes);
        args.insert(args.end(), {"\u4E2D\u6587", form});
        SCOPED_TRACE(Show(args));
        const Outcome file = RunTool(args);
        EXPECT_EQ(file.status, kExitSuccess) << file.errors;
        EXPECT_EQ(file.output, form + ":2:  Caption = '\u4E2D\u6587'\n");
        // Standard input is read in UTF-8 unless told otherwise, so a file read by its UTF-16 mark
        // is not tried again on standard input. A UTF-8 mark is the exception.
        if (c.options.empty() && !c.bytes.starts_with(kUtf8Mark)) continue;  // UTF-8 unless told
        args.pop_back();  // the same bytes on standard input
        const Outcome input = RunTool(args, c.bytes);
        EXPECT_EQ(input.status, kExitSuccess) << input.errors;
        EXPECT_EQ(input.output, "(standard input):2:  Caption = '\u4E2D\u6587'\n");
    }
    // Standard input that cannot be read is named as decode names it.
    const std::pair<std::vector<std::string>, std::string> unread[] = {
        {{"grep", "--from", "utf-16le", "x"}, "abc"},
        {{"grep", "x"}, "ab\xFF x\n"},
        {{"grep", "--from", "utf-8-bom", "x"}, kUtf8Mark + "x\xC0\xAF"},
        {{"grep", "x"}, std::string("x = 'x'\0", 9)},
    };
    // The same args with the command changed to decode and the PATTERN dropped, so that both
    // commands' messages for the same input can be compared.
    for (const auto& [args, input] : unread) {
        std::vector<std::string> decode = args;
        decode.front() = "decode";
        decode.pop_back();
        const Outcome wrong = RunTool(args, input);
        EXPECT_EQ(wrong.status, kExitFailure) << Show(args);
        EXPECT_EQ(wrong.errors, RunTool(decode, input).errors) << Show(args);
        EXPECT_THAT(wrong.errors, StartsWith("corvalen-cli: standard input: ")) << Show(args);
        EXPECT_EQ(wrong.output, "");
    }
    const Outcome binary = RunTool({"grep", "x"}, "TPF0\x01");
    EXPECT_EQ(binary.status, kExitFailure);
    EXPECT_EQ(binary.errors,
              "corvalen-cli: standard input is a binary form file; only form files in text form "
              "are read\n");
    EXPECT_EQ(binary.output, "");
}

// On a terminal each match is coloured once, as the line reads decoded; matches on one line do
// not overlap.
TEST_F(CliFiles, GrepColoursEachMatchOnATerminal) {
    // In "'ab x '#20013'ab'", the line reads "ab x 中ab" decoded, so "中a" is coloured across what
    // in the file was a code and a literal. In "aaaaa", "aa" is coloured twice without
    // overlapping, and the fifth 'a' is left plain.
    const std::string form = Write("form.dfm",
                                   "object F: TF\r\n"
                                   "  Caption = 'ab x '#20013'ab'\r\n"
                                   "  Hint = 'aaaaa'\r\n"
                                   "  Text = 'it''s a ' +\r\n"
                                   "    'long'\r\n"
                                   "end\r\n");
    // Colour starts with the sequence held in on and ends with the one held in off.
    const std::string on = "\x1b[01;31m\x1b[K";
    const std::string off = "\x1b[m\x1b[K";
    struct Case {
        std::string pattern;
        std::string output;  // after the file's name
    };
    const Case cases[] = {
        {"ab", ":2:  Caption = '" + on + "ab" + off + " x 中" + on + "ab" + off + "'\n"},
        {"中a", ":2:  Caption = 'ab x " + on + "中a" + off + "b'\n"},
        {"aa", ":3:  Hint = '" + on + "aa" + off + on + "aa" + off + "a'\n"},
        // A match that goes on past the line's end is coloured to the end of the line.
        {"a lo", ":4:  Text = 'it''s " + on + "a ' +" + off + "\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunTool({"grep", c.pattern, form}, "", true);
        EXPECT_EQ(run.status, kExitSuccess) << c.pattern << run.errors;
        EXPECT_EQ(run.output, form + c.output) << c.pattern;
    }
}

// The quick look at a file's bytes must never skip a file that holds the pattern: each way a
// form can write the character, and a file that cannot hold it.
TEST_F(CliFiles, GrepFindsEveryWayACodeIsWritten) {
    // The character as a decimal code, as hex with either case of digits, written with "#$" or
    // "#x", as the decimal code plus 65536, and, on POSIX where the locale is UTF-8, as it is. The
    // byte filter must let every one of these through.
    const char* forms[] = {
        "  Caption = #20013\r\n", "  Caption = #$4E2D\r\n", "  Caption = #$4e2d\r\n",
        "  Caption = #x4E2d\r\n", "  Caption = #85549\r\n",
#ifndef _WIN32  // the characters as they are: UTF-8, the locale's character set here
        "  Caption = '中'\r\n",
#endif
    };
    for (const char* text : forms) {
        const std::string form = Write("f.dfm", text);
        const Outcome run = RunTool({"grep", "-c", "中", form});
        EXPECT_EQ(run.output, form + ":1\n") << text;
    }
    // A character beyond 16 bits, as its two codes and as it is.
    const char* pairs[] = {
        "  Caption = #55357#56832\r\n",
        "  Caption = #$D83D#$de00'x'\r\n",
#ifndef _WIN32
        "  Caption = '\xF0\x9F\x98\x80'\r\n",
#endif
    };
    for (const char* text : pairs) {
        const std::string form = Write("f.dfm", text);
        EXPECT_EQ(RunTool({"grep", "-c", "\U0001F600", form}).output, form + ":1\n") << text;
    }
    // The Kelvin sign followed by "elvin" matches "kelvin" only without case: -i gives a count of
    // 1, and without -i the count is 0.
    const std::string kelvin = Write("k.dfm", "  Caption = #8490'elvin'\r\n");  // the Kelvin sign
    EXPECT_EQ(RunTool({"grep", "-c", "-i", "kelvin", kelvin}).output, kelvin + ":1\n");
    EXPECT_EQ(RunTool({"grep", "-c", "kelvin", kelvin}).output, kelvin + ":0\n");
}

#ifndef _WIN32
// TCVN writes some capitals with a byte below 128 (Ú as 0x01), which the quick look at the bytes
// does not look for: a file that writes them so is still searched.
TEST_F(CliFiles, GrepFindsCharactersTheLocaleWritesInAsciiBytes) {
    // A missing locale is a failure here, not a skip. The message names the script that makes the
    // locale.
    if (!Installed("vi_VN.TCVN")) {
        ADD_FAILURE() << "vi_VN.TCVN is not installed (scripts/setup.sh makes it)";
        return;
    }
    const std::string form = Write("f.dfm", "  Caption = '\x01'\r\n");
    // The pattern in the locale's character set: Ú, then ú with -i.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"grep", "-c", "\x01", form},
          std::vector<std::string>{"grep", "-c", "-i", "\xF3", form}}) {
        const Outcome run = RunToolIn("vi_VN.TCVN", args);
        EXPECT_EQ(run.status, kExitSuccess) << Show(args) << run.errors;
        EXPECT_EQ(run.output, form + ":1\n") << Show(args);
    }
}
#endif

// The quick look at a file's bytes skips a file only when no value of it can hold the pattern:
// checked against the search itself on random forms that write each character in every way
// (codes in decimal, hexadecimal, plus 65536; as it is; split over "' +").
TEST(FormGrepFilter, SkipsOnlyFilesThatCannotMatch) {
    // Random forms are built from these pieces. Each character is written as decimal, hex and
    // plus-65536 codes, and in literals, with breaks and "' +" joins among them. For every form,
    // pattern and case setting, a match that Search finds must never be skipped by MayMatch.
    const std::vector<std::string> pieces = {
        "'a'",  "'b'",    "#20013", "#$4E2D",  "#x4e2d",   "#85549",     "'中'",     "#25991",
        "'文'", "#$6587", "' + '",  "#13#10",  "'K'",      "#8490",      "#$212A",   "'ſ'",
        "#383", "'s'",    "''''",   "'it''s'", " +\r\n  ", "\r\n  C = ", "\r  D = ", "\n"};
    const std::vector<std::string> patterns = {"中", "中文", "文中", "a中", "中b",
                                               "k",  "ks",   "'s",   "ſ"};
    // The fixed seed gives the same 1500 forms on every run, so a failure can be repeated.
    std::mt19937 random(4242);
    std::size_t matched = 0, skipped = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = "C = ";
        const int count = std::uniform_int_distribution<int>(1, 12)(random);
        for (int i = 0; i < count; ++i)
            bytes +=
                pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        // Every piece is valid UTF-8, so the optional can be opened without a check.
        const std::u16string text = *Utf8ToUtf16(bytes);
        for (const std::string& pattern : patterns) {
            for (const bool ignoreCase : {false, true}) {
                GrepOptions options;
                options.ignoreCase = ignoreCase;
                options.count = true;
                const FormGrep grep(*Utf8ToUtf16(pattern), options);
                std::string out;
                const bool found = grep.Search(text, "f", out) > 0;
                const bool looked = grep.MayMatch(bytes);
                matched += found;
                skipped += !looked;
                // The ASSERT stops at the first file that was skipped yet matched, and prints its
                // bytes.
                ASSERT_TRUE(looked || !found)
                    << pattern << (ignoreCase ? " (-i)" : "") << " in " << bytes;
            }
        }
    }
    // Both outcomes occurred often: the random forms exercise the filter.
    EXPECT_GT(matched, 1000u);
    EXPECT_GT(skipped, 1000u);
    // Every character must be written: one of them is not enough.
    const FormGrep grep(u"中文", GrepOptions{});
    EXPECT_FALSE(grep.MayMatch("C = #20013'x'\r\nD = 'y'\r\n"));
    EXPECT_TRUE(grep.MayMatch("C = #20013'x'\r\nD = #$6587\r\n"));
}

// Lines end at CR LF, a lone LF and a lone CR; each line with a match is shown once.
TEST_F(CliFiles, GrepCountsLinesAsTheyEnd) {
    const std::string form =
        Write("f.dfm", "A = 'x'\rB = #20013'x'#20013\nC = 'y'\r\nD = 'y'#20013");
    const Outcome run = RunTool({"grep", "--column", "中", form});
    EXPECT_EQ(run.output, form + ":2:5:B = '中x中'\n" + form + ":4:8:D = 'y中'\n");
}

}  // namespace
}  // namespace corvalen::cli
