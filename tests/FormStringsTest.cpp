// strings and translate: the template of a form's strings, catalogues read back, and translated
// values written into the forms, through RunCli with real files in a temporary folder.
#include "FormStrings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "CliTool.h"
#include "PaneFile.h"
#include "PaneTestSupport.h"
#include "PaneTextErrors.h"
#include "PoCatalog.h"

namespace corvalen::cli {
namespace {

using corvalen::testing::ReadBytes;
using corvalen::testing::TempFolder;
using corvalen::testing::WriteBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A Console that hands RunCli no input and collects what it writes to standard output and to
// standard error in two separate strings, so a test can compare each stream whole after the run.
class StringConsole : public Console {
  public:
    // Hands back zero bytes and leaves the buffer untouched; no case here feeds the tool anything
    // through standard input.
    std::size_t ReadInput(std::span<char>) override { return 0; }
    // Both writers append, so several writes during one run pile up in the order they were made.
    void WriteOutput(std::string_view bytes) override { output.append(bytes); }
    void WriteError(std::string_view text) override { errors.append(text); }
    std::string output;
    std::string errors;
};

// What one run leaves behind: the status RunCli returned and copies of both streams, which are
// still available after the console is gone.
struct Outcome {
    int status;
    std::string output;
    std::string errors;
};

// Each call builds a fresh console, so nothing an earlier run printed shows up in the next one.
// The first argument is the command itself ("strings", "translate", "decode"), with no program
// name before it.
Outcome RunTool(const std::vector<std::string>& args) {
    StringConsole console;
    // Failures checked here come back as a status (kExitFailure) with their message on the error
    // stream, not as an exception reaching the caller.
    const int status = RunCli(args, console);
    return {status, console.output, console.errors};
}

// "msgctxt=msgid" of each entry.
std::vector<std::string> Entries(const std::string& catalogue) {
    std::vector<std::string> out;
    // The name "template" only labels any error the reader raises. The header entry with the empty
    // msgid is left out by the reader, so the list holds form strings alone, in the order they
    // were written.
    for (const PoEntry& entry : ReadPoCatalog(catalogue, "template"))
        out.push_back(entry.context + "=" + entry.id);
    return out;
}

// Lists, collections, an inherited form, "' +" pieces, CR LF, doubled apostrophes, a surrogate
// pair, properties that are not text, and a control character that PO cannot hold.
constexpr std::string_view kForm =
    "inherited Form2: TForm2\r\n"
    "  Caption = 'Main '#20013\r\n"
    "  Hint = 'it''s'\r\n"
    "  object pnl1: TPanel\r\n"
    "    object btnSave: TButton\r\n"
    "      Caption = 'Save'\r\n"
    "      Font.Name = 'Tahoma'\r\n"
    "      Hint = 'Line one'#13#10'Line two'\r\n"
    "    end\r\n"
    "    object Memo1: TMemo\r\n"
    "      Lines.Strings = (\r\n"
    "        'first' +\r\n"
    "          ' line'\r\n"
    "        ''\r\n"
    "        'x'#55357#56832)\r\n"
    "    end\r\n"
    "  end\r\n"
    "  object Query1: TQuery\r\n"
    "    SQL.Strings = (\r\n"
    "      'select 1')\r\n"
    "  end\r\n"
    "  object StatusBar1: TStatusBar\r\n"
    "    Panels = <\r\n"
    "      item\r\n"
    "        Text = 'Ready'\r\n"
    "      end>\r\n"
    "  end\r\n"
    "  object Bell: TLabel\r\n"
    "    Caption = 'ring'#7\r\n"
    "  end\r\n"
    "end\r\n";

// Each test gets its own TempFolder, so the form and catalogue files that one test writes are
// never seen by another.
class FormStrings : public ::testing::Test {
  protected:
    // Gives back the full path as a string, because RunTool takes strings and the tool's
    // references and messages repeat the path exactly as it was given. A name may hold '/' to
    // reach a subfolder, which has to be created first.
    std::string Write(const std::string& name, std::string_view bytes) const {
        WriteBytes(folder_ / name, bytes);
        return (folder_ / name).string();
    }
    TempFolder folder_;
};

// Only text that people read reaches the template. Font.Name, SQL.Strings and the empty list item
// give no entry. The "' +" pieces join into one value, the collection item gets its index [0], and
// the bell in Bell's Caption is warned about instead of written.
TEST_F(FormStrings, TheTemplateHoldsTheValuesPeopleRead) {
    const std::string form = Write("form.dfm", kForm);
    const Outcome run = RunTool({"strings", form});
    EXPECT_EQ(run.status, kExitSuccess) << run.errors;
    // List indices count every item, the empty '' included, so the third line is Strings[2] even
    // though Strings[1] gives no entry.
    EXPECT_THAT(Entries(run.output), ElementsAre("Form2.Caption=Main \u4E2D", "Form2.Hint=it's",
                                                 "Form2.pnl1.btnSave.Caption=Save",
                                                 "Form2.pnl1.btnSave.Hint=Line one\r\nLine two",
                                                 "Form2.pnl1.Memo1.Lines.Strings[0]=first line",
                                                 "Form2.pnl1.Memo1.Lines.Strings[2]=x\U0001F600",
                                                 "Form2.StatusBar1.Panels[0].Text=Ready"));
    EXPECT_THAT(run.output, HasSubstr("charset=UTF-8"));
    // A value holding a line break starts with msgid "" and is split after each \n. The reference
    // ":8" is the Hint's line in the form, counted from 1.
    EXPECT_THAT(run.output, HasSubstr("#: " + form +
                                      ":8\nmsgctxt \"Form2.pnl1.btnSave.Hint\"\n"
                                      "msgid \"\"\n\"Line one\\r\\n\"\n\"Line two\"\n"));
    EXPECT_THAT(run.errors, HasSubstr(form + ":29: Form2.Bell.Caption left out: it holds a "
                                             "control character #7"));
}

// The whole template, byte for byte: the header, escapes, values over several lines as gettext
// writes them, a property found by its last part, and what a PO file cannot hold left out with
// a warning at its line.
TEST_F(FormStrings, TheTemplateIsWrittenAsGettextWritesIt) {
    const std::string form = Write("s.dfm",
                                   "object F: TF\r\n"
                                   "  Caption = 'say \"hi\" \\ now'#9'x'\r\n"
                                   "  Hint = 'a'#10'\"b'#10'\\c'#10\r\n"
                                   "  Text = 'one'#10\r\n"
                                   "  object L: TLabel\r\n"
                                   "    Foo.Bar.Caption = 'deep'\r\n"
                                   "    Caption = 'ring'#127\r\n"
                                   "    Hint = '~'#31\r\n"
                                   "    Title = '~ '\r\n"
                                   "    Text = #55296\r\n"
                                   "    DisplayLabel = 'a'#13#10'b'\r\n"
                                   "    Other = 'no'\r\n"  // no rule for it or its last part
                                   "    Foo.Bar = 'no'\r\n"
                                   "    ImeName = 'no'\r\n"
                                   "    Edit.ImeName = 'no'\r\n"
                                   "  end\r\n"
                                   "end\r\n");
    // A value is split over several lines only when text follows one of its \n. F.Text's "one\n"
    // stays on one line, while F.Hint's "a\n\"b\n\\c\n" becomes three string lines after the empty
    // msgid.
    const std::string expected =
        "# Strings of Object Pascal forms, for translation.\n"
        "#, fuzzy\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Project-Id-Version: PACKAGE VERSION\\n\"\n"
        "\"Report-Msgid-Bugs-To: \\n\"\n"
        "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n"
        "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
        "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n"
        "\"Language: \\n\"\n"
        "\"MIME-Version: 1.0\\n\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Content-Transfer-Encoding: 8bit\\n\"\n"
        "\n#: " +
        form +
        ":2\n"
        "msgctxt \"F.Caption\"\n"
        "msgid \"say \\\"hi\\\" \\\\ now\\tx\"\n"
        "msgstr \"\"\n"
        "\n#: " +
        form +
        ":3\n"
        "msgctxt \"F.Hint\"\n"
        "msgid \"\"\n"
        "\"a\\n\"\n"
        "\"\\\"b\\n\"\n"
        "\"\\\\c\\n\"\n"
        "msgstr \"\"\n"
        "\n#: " +
        form +
        ":4\n"
        "msgctxt \"F.Text\"\n"
        "msgid \"one\\n\"\n"
        "msgstr \"\"\n"
        "\n#: " +
        form +
        ":6\n"
        "msgctxt \"F.L.Foo.Bar.Caption\"\n"
        "msgid \"deep\"\n"
        "msgstr \"\"\n"
        "\n#: " +
        form +
        ":9\n"
        "msgctxt \"F.L.Title\"\n"
        "msgid \"~ \"\n"
        "msgstr \"\"\n"
        "\n#: " +
        form +
        ":11\n"
        "msgctxt \"F.L.DisplayLabel\"\n"
        "msgid \"\"\n"
        "\"a\\r\\n\"\n"
        "\"b\"\n"
        "msgstr \"\"\n";
    // Each warning carries the tool's name, "warning:", the file and the form line, then the
    // dotted path and the reason.
    const std::string warning = "corvalen-cli: warning: " + form;
    // Tab, line feed and carriage return are written as escapes. #7, #31 and #127 are refused as
    // control characters, and #55296, a surrogate half with no partner, is refused too. The
    // warnings come in form order: 7, 8, 10.
    const std::string warnings =
        warning +
        ":7: F.L.Caption left out: it holds a control character #127, which a PO file "
        "cannot hold\n" +
        warning +
        ":8: F.L.Hint left out: it holds a control character #31, which a PO file "
        "cannot hold\n" +
        warning +
        ":10: F.L.Text left out: it holds a lone surrogate #55296, which a PO file "
        "cannot hold\n";
    const Outcome run = RunTool({"strings", form});
    EXPECT_EQ(run.status, kExitSuccess);
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.errors, warnings);
    // -v counts files and strings; -o writes the template to a file, "-o -" to standard output.
    const std::string pot = (folder_ / "out.pot").string();
    // With -o the template goes to the file and standard output stays empty. The 6 strings are
    // F.Caption, F.Hint, F.Text, F.L.Foo.Bar.Caption, F.L.Title and F.L.DisplayLabel.
    const Outcome toFile = RunTool({"strings", "-v", "-o", pot, form});
    EXPECT_EQ(toFile.status, kExitSuccess);
    EXPECT_EQ(toFile.output, "");
    EXPECT_EQ(toFile.errors, warnings + "corvalen-cli: 1 file read, 6 strings\n");
    EXPECT_EQ(ReadBytes(pot), expected);
    const std::string other = Write("t.dfm", "object T: TT\r\n  Caption = 'x'\r\nend\r\n");
    // "-o -" sends the template to standard output. The 7 strings are the 6 of s.dfm plus
    // T.Caption.
    const Outcome two = RunTool({"strings", "--verbose", "-o", "-", other, form});
    EXPECT_EQ(two.errors, warnings + "corvalen-cli: 2 files read, 7 strings\n");
    EXPECT_EQ(two.output.substr(0, expected.size()), expected);  // s.dfm before t.dfm
    EXPECT_EQ(two.output.substr(expected.size()),
              "\n#: " + other + ":2\nmsgctxt \"T.Caption\"\nmsgid \"x\"\nmsgstr \"\"\n");
    // A template that cannot be written is reported, and nothing is left behind.
    const std::string nowhere = (folder_ / "missing" / "out.pot").string();
    // The folder "missing" does not exist, so the file cannot be created; the run fails, and the
    // message quotes the path as given.
    const Outcome unwritten = RunTool({"strings", "-o", nowhere, other});
    EXPECT_EQ(unwritten.status, kExitFailure);
    EXPECT_THAT(unwritten.errors,
                ::testing::StartsWith("corvalen-cli: Cannot create file \"" + nowhere + "\"."));
    // No partial template is left at that path.
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// "hint" in lower case drops both Form2.Hint and btnSave.Hint, so --skip matches names regardless
// of case. --keep adds Font.Name and SQL.Strings, which are left out by default. No Memo1 line
// remains once both Memo1 and Lines.Strings are skipped.
TEST_F(FormStrings, SkipAndKeepAdjustTheProperties) {
    const std::string form = Write("form.dfm", kForm);
    const Outcome run =
        RunTool({"strings", "--skip", "hint", "--keep", "Font.Name", "--keep", "SQL.Strings",
                 "--skip", "Memo1", "--skip", "Lines.Strings", form});
    EXPECT_EQ(run.status, kExitSuccess) << run.errors;
    EXPECT_THAT(
        Entries(run.output),
        ElementsAre("Form2.Caption=Main \u4E2D", "Form2.pnl1.btnSave.Caption=Save",
                    "Form2.pnl1.btnSave.Font.Name=Tahoma", "Form2.Query1.SQL.Strings[0]=select 1",
                    "Form2.StatusBar1.Panels[0].Text=Ready"));
}

// Entries with the same msgctxt and msgid from different files merge into one entry with both
// references. Entries whose msgids differ stay apart. Naming the files as "b a b" gives the same
// bytes as "a b", repeats included.
TEST_F(FormStrings, SeveralFilesMergeInTheOrderOfTheirNames) {
    const std::string a = Write("a.dfm", "object F: TF\n  Caption = 'Same'\n  Hint = 'A'\nend\n");
    const std::string b = Write("b.dfm", "object F: TF\n  Caption = 'Same'\n  Hint = 'B'\nend\n");
    const Outcome ab = RunTool({"strings", a, b});
    const Outcome ba = RunTool({"strings", b, a, b});
    EXPECT_EQ(ab.output, ba.output);
    EXPECT_THAT(Entries(ab.output), ElementsAre("F.Caption=Same", "F.Hint=A", "F.Hint=B"));
    // The merged entry lists a.dfm's reference before b.dfm's, each on its own "#:" line.
    EXPECT_THAT(ab.output, HasSubstr("#: " + a + ":2\n#: " + b + ":2\nmsgctxt \"F.Caption\""));
    // A file that fails leaves no template: its strings would be missing.
    const std::string out = (folder_ / "out.pot").string();
    // none.dfm does not exist. The whole run fails, and out.pot is never created, even though
    // a.dfm was read.
    const Outcome failed = RunTool({"strings", "-o", out, a, (folder_ / "none.dfm").string()});
    EXPECT_EQ(failed.status, kExitFailure);
    EXPECT_THAT(failed.errors, HasSubstr("no template written"));
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A folder stands for the form files below it, for strings and translate too.
TEST_F(FormStrings, FoldersStandForTheirFormFiles) {
    // Subfolders are searched as well. Only .dfm and .lfm files are taken: notes.txt holds a valid
    // form but gives no entry.
    std::filesystem::create_directories(folder_ / "forms" / "sub");
    const std::string a = Write("forms/a.dfm", "object A: TA\n  Caption = 'x'\nend\n");
    const std::string b = Write("forms/sub/b.lfm", "object B: TB\n  Caption = 'x'\nend\n");
    Write("forms/notes.txt", "object N: TN\n  Caption = 'x'\nend\n");
    const std::string forms = (folder_ / "forms").string();
    const Outcome strings = RunTool({"strings", forms});
    EXPECT_EQ(strings.status, kExitSuccess) << strings.errors;
    EXPECT_THAT(Entries(strings.output), ElementsAre("A.Caption=x", "B.Caption=x"));
    const std::string po = Write("fr.po",
                                 "msgctxt \"A.Caption\"\nmsgid \"x\"\nmsgstr \"y\"\n\n"
                                 "msgctxt \"B.Caption\"\nmsgid \"x\"\nmsgstr \"z\"\n");
    // -i with a folder rewrites each form file found below it, each from its own entries.
    const Outcome translate = RunTool({"translate", "--po", po, "-i", forms});
    EXPECT_EQ(translate.status, kExitSuccess) << translate.errors;
    // The summary goes to the error stream, so with -o - it never mixes with the template.
    EXPECT_EQ(translate.errors,
              "corvalen-cli: 2 applied, 0 untranslated, 0 fuzzy, 0 stale, 0 unknown\n");
    EXPECT_EQ(ReadBytes(a), "object A: TA\n  Caption = 'y'\nend\n");
    EXPECT_EQ(ReadBytes(b), "object B: TB\n  Caption = 'z'\nend\n");
}

constexpr std::string_view kCatalogue =
    "msgid \"\"\n"
    "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\n"
    "msgctxt \"Form2.Caption\"\n"
    "msgid \"Main \u4E2D\"\n"
    "msgstr \"Principal \u4E2D\u6587\"\n"
    "\n"
    "msgctxt \"Form2.Hint\"\n"
    "msgid \"it's\"\n"
    "msgstr \"\"\n"
    "\"c'est\"\n"
    "\n"
    "#, fuzzy\n"
    "msgctxt \"Form2.pnl1.btnSave.Caption\"\n"
    "msgid \"Save\"\n"
    "msgstr \"Enregistrer\"\n"
    "\n"
    "msgctxt \"Form2.pnl1.btnSave.Hint\"\n"
    "msgid \"Old hint\"\n"
    "msgstr \"Vieux\"\n"
    "\n"
    "msgctxt \"Form2.pnl1.Memo1.Lines.Strings[0]\"\n"
    "msgid \"first line\"\n"
    "msgstr \"premi\u00E8re ligne\"\n"
    "\n"
    "msgctxt \"Form2.pnl1.Memo1.Lines.Strings[2]\"\n"
    "msgid \"x\U0001F600\"\n"
    "msgstr \"y\U0001F600\\r\\nz\"\n"
    "\n"
    "msgctxt \"Form2.StatusBar1.Panels[0].Text\"\n"
    "msgid \"Ready\"\n"
    "msgstr \"\"\n"
    "\n"
    "msgctxt \"Form2.Gone.Caption\"\n"
    "msgid \"gone\"\n"
    "msgstr \"parti\"\n"
    "\n"
    "#, fuzzy\n"
    "#~ msgctxt \"Form2.Hint\"\n"
    "#~ msgid \"it's\"\n"
    "#~ msgstr \"obsolete\"\n";

// Each entry as read: its line, context, msgid, msgstr, files and flags.
std::vector<std::string> Read(std::string_view catalogue) {
    std::vector<std::string> out;
    for (const PoEntry& e : ReadPoCatalog(catalogue, "c.po")) {
        std::string files;
        for (const std::string& file : e.files)
            files += "<" + file + ">";
        out.push_back(std::to_string(e.line) + "|" + (e.hasContext ? e.context : "(none)") + "|" +
                      e.id + "|" + e.str + "|" + files + (e.fuzzy ? "|fuzzy" : "") +
                      (e.plural ? "|plural" : ""));
    }
    return out;
}

// Each catalogue is read under the label "c.po" and flattened by Read. Every case lists all the
// entries it must give, in order, with the header absent.
TEST(PoCatalogReading, EntriesAreReadWithTheirCommentsFlagsAndLines) {
    struct Case {
        std::string catalogue;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        // A mark, CR LF line ends, blanks around keywords, strings over several lines.
        {"\xEF\xBB\xBFmsgctxt \"A\"\r\nmsgid \"x\"\r\n  msgstr \"a\"\t\r\n\"b\" \r\n",
         {"1|A|x|ab|"}},
        // Without msgctxt an entry starts at msgid; the header is left out.
        {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=utf8\\n\"\n\n"
         "msgid \"x\"\nmsgstr \"y\"\nmsgid \"z\"\nmsgstr \"w\"\n",
         {"4|(none)|x|y|", "6|(none)|z|w|"}},
        // Flags in a list; only "fuzzy" counts, and only for the next entry.
        {"#, c-format,fuzzy\nmsgctxt \"A\"\nmsgid \"x\"\nmsgstr \"\"\n"
         "#, no-fuzzy\nmsgctxt \"B\"\nmsgid \"x\"\nmsgstr \"\"\n",
         {"2|A|x|||fuzzy", "6|B|x||"}},
        // References: several on a line and on several lines, line numbers dropped, a name with
        // blanks between U+2068 and U+2069; a plain comment ends the entry before it.
        {"# translator\n#. extracted\n#: a.dfm:1 b c.dfm:2\n#: \u2068my form.dfm\u2069:7 d:x\n"
         "msgctxt \"A\"\nmsgid \"x\"\nmsgstr \"y\"\n# next\n#: e\nmsgctxt \"B\"\nmsgid \"z\"\n"
         "msgstr \"w\"\n",
         {"5|A|x|y|<a.dfm><b><c.dfm><my form.dfm><d:x>", "10|B|z|w|<e>"}},
        // Plural forms: msgstr[0] is the translation; the others are read and left.
        {"msgctxt \"A\"\nmsgid \"x\"\nmsgid_plural \"xs\"\nmsgstr[0] \"y\"\nmsgstr[1] \"ys\"\n"
         "\"more\"\n",
         {"1|A|x|y||plural"}},
        // An obsolete entry, fuzzy and referenced, gives neither to the entry after it.
        {"#, fuzzy\n#: a.dfm\n#~ msgctxt \"A\"\n#~ msgid \"x\"\n#~ msgstr \"y\"\n"
         "msgctxt \"B\"\nmsgid \"z\"\nmsgstr \"w\"\n",
         {"6|B|z|w|"}},
        {"msgctxt \"A\"\nmsgid \"x\"\nmsgstr \"y\"\n#~ msgid \"old\"\n#~ msgstr \"o\"\n",
         {"1|A|x|y|"}},
        // The empty context is a context: the entry is not the header.
        {"msgctxt \"\"\nmsgid \"\"\nmsgstr \"h\"\n", {"1|||h|"}},
        {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CHARSET\\n\"\n", {}},
        // A tab after the keyword.
        {"msgctxt\t\"A\"\nmsgid\t\"x\"\nmsgstr\t\"y\"\n", {"1|A|x|y|"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // Printing the catalogue names the failing case, since all of them share one loop.
        EXPECT_EQ(Read(c.catalogue), c.entries) << c.catalogue;
    }
}

// Faults are PoError messages of the form "file:line: reason". The charset fault names only the
// file, because it concerns the whole catalogue. The charset is found wherever "charset=" stands
// in the header and ends at ';' or the escaped newline, so "latin1;" reads as latin1.
TEST(PoCatalogReading, AFaultNamesTheFileAndTheLine) {
    struct Case {
        std::string catalogue;
        std::string message;
    };
    const Case cases[] = {
        {"msgstr \"x\"\n", "c.po:1: \"msgstr\" without a msgid before it"},
        {"msgid \"x\"\nmsgstr \"\"\nmsgfoo \"y\"\n", "c.po:3: unknown keyword \"msgfoo\""},
        {"msgid \"a\"b\"\n", "c.po:1: a quote inside a string must be written \\\""},
        {"msgid \"a\\\"\n", "c.po:1: a string must not end with a backslash"},
        {"msgid \"a\\\\\\\"\n", "c.po:1: a string must not end with a backslash"},
        {"msgid \"a\"\nmsgstr \"b\\\n", "c.po:2: a string must end with a quote"},
        {"msgid \"\\\"\"\nmsgstr \"\\\"\n", "c.po:2: a string must not end with a backslash"},
        {"msgid \"\n", "c.po:1: a string must end with a quote"},
        {"msgid \"x\"\nmsgstr \"\\x41\"\n", "c.po:2: unknown escape \\x"},
        {"msgid \"x\"\nmsgstr \"\"\n\"\n", "c.po:3: a string must end with a quote"},
        {"\n\n\"x\"\n", "c.po:3: a string without a keyword before it"},
        {"#: \u2068a b\nmsgid \"x\"\n", "c.po:1: a reference without its closing U+2069"},
        {"msgid\n", "c.po:1: a string in quotes must follow"},
        {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=latin1;\\n\"\n",
         "c.po: the catalogue's charset is latin1; only UTF-8 is read (msgconv --to-code=UTF-8 "
         "converts it)"},
        {"msgid \"\"\nmsgstr \"charset=KOI8-R\"\nmsgid \"x\"\nmsgstr \"\"\n",
         "c.po: the catalogue's charset is KOI8-R; only UTF-8 is read (msgconv --to-code=UTF-8 "
         "converts it)"},
    };
    for (const Case& c : cases) {
        try {
            ReadPoCatalog(c.catalogue, "c.po");
            // Reached only when a faulty catalogue was read without an error. Only PoError is
            // caught, so any other exception type escapes and fails the test as well.
            ADD_FAILURE() << "read: " << c.catalogue;
        } catch (const PoError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.catalogue;
        }
    }
}

// With -o the translated copy goes to fr.dfm. The new values are written as the form writes text:
// ASCII inside quotes, anything else as #codes. A value written in pieces is cut into pieces of
// the same widths.
TEST_F(FormStrings, TranslateAppliesTranslatedEntriesAndCountsTheRest) {
    const std::string form = Write("form.dfm", kForm);
    const std::string po = Write("fr.po", kCatalogue);
    const std::string out = (folder_ / "fr.dfm").string();
    const Outcome run = RunTool({"translate", "--po", po, form, "-o", out});
    EXPECT_EQ(run.status, kExitSuccess) << run.errors;
    std::string expected(kForm);
    // Each text replaced appears once in kForm, so the first match is the value meant.
    const auto replace = [&](std::string_view from, std::string_view to) {
        expected.replace(expected.find(from), from.size(), to);
    };
    replace("'Main '#20013", "'Principal '#20013#25991");
    replace("'it''s'", "'c''est'");
    // The value was written as two 5-character pieces. "première ligne" is cut into 'premi',
    // #232're l' and 'igne': five characters each, the code counting as one, with the rest in a
    // third piece at the same indent.
    replace("'first' +\r\n          ' line'",
            "'premi' +\r\n          #232're l' +\r\n          'igne'");
    // The emoji stays as its two surrogate codes, and the catalogue's \r\n becomes #13#10.
    replace("'x'#55357#56832", "'y'#55357#56832#13#10'z'");
    EXPECT_EQ(ReadBytes(out), expected);
    EXPECT_THAT(run.errors, HasSubstr(form + ":8: Form2.pnl1.btnSave.Hint is not translated: its "
                                             "value is not the catalogue's msgid"));
    EXPECT_THAT(run.errors, HasSubstr(po + ":34: no form given has a value at Form2.Gone.Caption"));
    // 4 applied: Caption, Hint, Strings[0] and Strings[2]. 1 untranslated: the Panels text with an
    // empty msgstr. 1 fuzzy: btnSave.Caption. 1 stale: btnSave.Hint. 1 unknown:
    // Form2.Gone.Caption.
    EXPECT_THAT(run.errors, HasSubstr("4 applied, 1 untranslated, 1 fuzzy, 1 stale, 1 unknown\n"));
}

// A form in UTF-8 with its mark, larger than one read, translated: the bytes around each
// translated value stay as they were, characters of two bytes before them included, and a
// translation equal to the value leaves the value's codes as they are written.
TEST_F(FormStrings, TranslatedValuesLandAtTheirBytesInALargeForm) {
    std::string items;
    for (int i = 0; i < 4000; ++i)
        items += "      'select " + std::to_string(i) + "'\r\n";
    const std::string head = "\xEF\xBB\xBFobject F: TF\r\n  Caption = ";
    const std::string middle = "\r\n  object Q: TQuery\r\n    SQL.Strings = (\r\n" + items +
                               "      'end')\r\n  end\r\n  Hint = #$4E2D\r\n  Text = ";
    const std::string tail = "\r\nend\r\n";
    // 'Größe' is written as raw UTF-8 inside the quotes, putting two-byte characters ahead of
    // everything after it.
    const std::string text = head + "'Gr\u00F6\u00DFe'" + middle + "'keep'#20013" + tail;
    // 80 << 10 is 81920. The 4000 SQL lines alone are 18 bytes each plus 10890 extra digits, 82890
    // bytes, so the values after them sit well past the first 80 KiB.
    ASSERT_GT(text.size(), std::size_t{80} << 10);
    const std::string form = Write("form.dfm", text);
    // F.Hint's msgstr equals its msgid. It counts as applied, but its value stays written as
    // #$4E2D instead of being rewritten.
    const std::string po = Write("de.po",
                                 "msgctxt \"F.Caption\"\nmsgid \"Gr\u00F6\u00DFe\"\n"
                                 "msgstr \"Gr\u00F6\u00DFe!\"\n\n"
                                 "msgctxt \"F.Hint\"\nmsgid \"\u4E2D\"\nmsgstr \"\u4E2D\"\n\n"
                                 "msgctxt \"F.Text\"\nmsgid \"keep\u4E2D\"\n"
                                 "msgstr \"kept\u4E2D\u6587\"\n");
    // The new values are written as the form writes text: other characters as codes.
    const std::string translated = head + "'Gr'#246#223'e!'" + middle + "'kept'#20013#25991" + tail;
    // "-o -" sends the whole translated form to standard output.
    const Outcome out = RunTool({"translate", "--po", po, "-o", "-", form});
    EXPECT_EQ(out.status, kExitSuccess) << out.errors;
    // EXPECT_TRUE with == is used so that a mismatch prints only the first 200 bytes of the large
    // text, not all of it.
    EXPECT_TRUE(out.output == translated) << out.output.substr(0, 200);
    EXPECT_EQ(out.errors, "corvalen-cli: 3 applied, 0 untranslated, 0 fuzzy, 0 stale, 0 unknown\n");
    // -i rewrites the form itself, and the result must be the same bytes as the -o - output.
    const Outcome inPlace = RunTool({"translate", "--po", po, "-i", form});
    EXPECT_EQ(inPlace.status, kExitSuccess) << inPlace.errors;
    EXPECT_TRUE(ReadBytes(form) == translated);
    // Two files that fail are counted, and a file named twice is read once: here the translated
    // form, whose values are no longer the msgids.
    const std::string missing = (folder_ / "missing.dfm").string();
    // missing.dfm is named twice but fails once, and "x" does not exist, so 2 files fail. In the
    // translated form only F.Hint still equals its msgid (1 applied). Caption "Größe!" and Text
    // "kept中文" no longer match theirs (2 stale).
    const Outcome failed =
        RunTool({"translate", "--po", po, "-i", missing, form, missing, (folder_ / "x").string()});
    EXPECT_EQ(failed.status, kExitFailure);
    EXPECT_THAT(failed.errors, ::testing::EndsWith("corvalen-cli: 1 applied, 0 untranslated, 0 "
                                                   "fuzzy, 2 stale, 0 unknown; 2 files failed, "
                                                   "left as they were\n"));
}

// Each kind of entry for one value, and what it does to the form.
TEST_F(FormStrings, TranslateCountsEachKindOfEntry) {
    // kText has one value, F.Caption = 'A'. Each entry is tried plain and marked fuzzy. An entry
    // with a plural counts as untranslated even with msgstr[0] filled. A msgstr equal to the msgid
    // counts as applied and leaves 'A' as it is.
    constexpr std::string_view kText = "object F: TF\n  Caption = 'A'\nend\n";
    struct Case {
        std::string entry;
        std::string counts;
        std::string caption;
    };
    const Case cases[] = {
        {"msgid \"A\"\nmsgstr \"a\"\n", "1 applied, 0 untranslated, 0 fuzzy, 0 stale", "'a'"},
        {"msgid \"A\"\nmsgstr \"\"\n", "0 applied, 1 untranslated, 0 fuzzy, 0 stale", "'A'"},
        {"msgid \"A\"\nmsgid_plural \"As\"\nmsgstr[0] \"a\"\nmsgstr[1] \"as\"\n",
         "0 applied, 1 untranslated, 0 fuzzy, 0 stale", "'A'"},
        {"msgid \"B\"\nmsgstr \"b\"\n", "0 applied, 0 untranslated, 0 fuzzy, 1 stale", "'A'"},
        {"msgid \"A\"\nmsgstr \"A\"\n", "1 applied, 0 untranslated, 0 fuzzy, 0 stale", "'A'"},
    };
    for (const Case& c : cases) {
        for (const bool fuzzy : {false, true}) {
            // Both files are written again each round, so every case starts from 'A' even after -i
            // has rewritten the form.
            const std::string form = Write("form.dfm", kText);
            const std::string po = Write("fr.po", std::string(fuzzy ? "#, fuzzy\n" : "") +
                                                      "msgctxt \"F.Caption\"\n" + c.entry);
            const Outcome run = RunTool({"translate", "--po", po, "-i", form});
            EXPECT_EQ(run.status, kExitSuccess) << c.entry << run.errors;
            // A fuzzy entry is not applied, whatever it holds.
            const bool stale = c.counts.ends_with("1 stale");
            EXPECT_THAT(run.errors,
                        HasSubstr((fuzzy && !stale ? "0 applied, 0 untranslated, 1 fuzzy, 0 stale"
                                                   : c.counts) +
                                  ", 0 unknown\n"))
                << c.entry << (fuzzy ? " (fuzzy)" : "");
            // A fuzzy entry always leaves the form's 'A'.
            EXPECT_EQ(ReadBytes(form), "object F: TF\n  Caption = " +
                                           (fuzzy ? std::string("'A'") : c.caption) + "\nend\n")
                << c.entry;
        }
    }
}

TEST_F(FormStrings, EntriesForOtherFilesAreNotUnknown) {
    const std::string form = Write("form.dfm", "object F: TF\n  Caption = 'A'\nend\n");
    const std::string po =
        Write("fr.po",
              "#: other.dfm:2\nmsgctxt \"G.Caption\"\nmsgid \"B\"\nmsgstr \"b\"\n\n"
              "#: " +
                  form + ":2\nmsgctxt \"F.Hint\"\nmsgid \"H\"\nmsgstr \"h\"\n");
    // Nothing to translate: the form is not written, and keeps its time stamp.
    // Read back: the file system keeps times at its own precision.
    std::filesystem::last_write_time(
        form, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    // The time was set a year back, so a rewrite during the run would move it.
    const auto old = std::filesystem::last_write_time(form);
    const Outcome run = RunTool({"translate", "--po", po, "-i", form});
    EXPECT_EQ(run.status, kExitSuccess) << run.errors;
    // Nothing was applied, so the form was not rewritten.
    EXPECT_EQ(std::filesystem::last_write_time(form), old);
    // The entry meant for other.dfm is not mentioned at all.
    EXPECT_THAT(run.errors, Not(HasSubstr("G.Caption")));
    EXPECT_THAT(run.errors, HasSubstr("0 applied, 0 untranslated, 0 fuzzy, 0 stale, 1 unknown"));

    // Only digits after the last colon are a line number; anything else is part of the name.
    struct Case {
        std::string reference;
        bool namesTheForm;
    };
    const Case cases[] = {
        {form, true},
        {form + ":12", true},
        {form + ":", false},
        {form + ":x", false},
        {form + ":12x", false},
        // Another spelling of the same file's path names it too.
        {(folder_ / "sub" / ".." / "form.dfm").string() + ":2", true},
        {(folder_ / "sub" / "form.dfm").string(), false},
    };
    // The folder is created so that the path through sub/.. steps through a real folder;
    // sub/form.dfm still names no existing file.
    std::filesystem::create_directory(folder_ / "sub");
    for (const Case& c : cases) {
        // Only entry.po changes between rounds. F.Hint is never in the form, so every run leaves
        // the form as it was, and the same form serves each case.
        const std::string entry = Write(
            "entry.po", "#: " + c.reference + "\nmsgctxt \"F.Hint\"\nmsgid \"H\"\nmsgstr \"h\"\n");
        const Outcome one = RunTool({"translate", "--po", entry, "-i", form});
        EXPECT_EQ(one.status, kExitSuccess) << c.reference << "\n" << one.errors;
        // A reference that names the form makes F.Hint unknown. One that does not leaves it
        // uncounted.
        EXPECT_THAT(one.errors, HasSubstr(c.namesTheForm ? "stale, 1 unknown" : "stale, 0 unknown"))
            << c.reference;
    }
}

TEST_F(FormStrings, WhatCannotBeReadOrWrittenLeavesTheFormAsItWas) {
    const std::string form = Write("form.dfm", kForm);
    struct Case {
        std::string catalogue;
        std::string message;
    };
    const Case cases[] = {
        {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
         "charset is ISO-8859-1; only UTF-8 is read"},
        {"msgctxt \"Form2.Caption\"\nmsgid \"x\"\nmsgstr \"\\q\"\n", ":3: unknown escape \\q"},
        {"msgctxt \"Form2.Caption\"\nmsgid \"x\nmsgstr \"\"\n", ":2: a string must end"},
        {"\"x\"\n", ":1: a string without a keyword"},
        {"msgctxt \"A\"\nmsgid x\nmsgstr \"\"\n", ":2: a string in quotes must follow"},
        {"msgctxt \"A\"\nmsgid \"x\"\nmsgstr\n", ":3: a string in quotes must follow"},
        {"msgctxt \"A\"\nmsgid \"x\"\nmsgstr \"\\377\"\n", ":1: the entry is not valid UTF-8"},
        {"\nmsgctxt \"A\"\nmsgid \"\\300\\257\"\nmsgstr \"y\"\n",
         ":2: the entry is not valid UTF-8"},
        {"msgctxt \"\\377\"\nmsgid \"x\"\nmsgstr \"y\"\n", ":1: the entry is not valid UTF-8"},
        {"msgctxt \"A\"\nmsgid \"x\"\nmsgstr \"\"\n\nmsgctxt \"A\"\nmsgid \"x\"\nmsgstr \"\"\n",
         ":5: a second entry for A"},
    };
    for (const Case& c : cases) {
        const std::string po = Write("bad.po", c.catalogue);
        const Outcome run = RunTool({"translate", "--po", po, "-i", form});
        EXPECT_EQ(run.status, kExitFailure) << c.catalogue;
        EXPECT_THAT(run.errors, HasSubstr(c.message)) << c.catalogue;
        // The form is compared after each case, so a partial write by any one of them would show.
        EXPECT_EQ(ReadBytes(form), kForm);
    }
    // A file that is not valid in its encoding fails alone; the others are translated.
    const std::string po = Write("fr.po", kCatalogue);
    // The \xFF comes after the 3-byte mark, the 13 bytes of "object F: TF\n" and the 13 bytes of "
    // Caption = '", so it sits at byte 29, counted from 0 with the mark included.
    const std::string badText = "\xEF\xBB\xBFobject F: TF\n  Caption = '\xFF'\nend\n";  // UTF-8
    const std::string bad = Write("bad.dfm", badText);
    // bad.dfm fails alone: it stays as written while form.dfm is translated, and the status is
    // still failure.
    const Outcome run = RunTool({"translate", "--po", po, "-i", bad, form});
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_THAT(run.errors, HasSubstr("1 file failed, left as they were"));
    // The failure names the file and why.
    EXPECT_THAT(run.errors,
                HasSubstr("Cannot read file \"" + bad + "\". Not valid UTF-8 at byte 29\n"));
    EXPECT_EQ(ReadBytes(bad), badText);
    EXPECT_NE(ReadBytes(form), kForm);
}

// A catalogue's escapes as gettext writes them; an octal escape takes one to three digits.
TEST_F(FormStrings, TranslateReadsEveryEscapeOfTheCatalogue) {
    // In the form, a backslash and a double quote are written plainly inside the quotes, and
    // control characters as #codes. \101 is octal for 65, 'A'. In \18 only \1 is octal, since 8 is
    // no octal digit, so it gives #1 followed by '8'.
    struct Case {
        std::string written;  // between the msgstr's quotes
        std::string value;    // as the form writes it
    };
    const Case cases[] = {
        {R"(\n\r\t)", "#10#13#9"},
        {R"(\a\b\f\v)", "#7#8#12#11"},
        {R"(\\\")", R"('\"')"},
        {R"(\101\1010)", "'AA0'"},             // three digits at most
        {R"(a\11b\7\18)", "'a'#9'b'#7#1'8'"},  // fewer, up to a byte that is no octal digit
    };
    for (const Case& c : cases) {
        // The form is written afresh each round, because -i rewrote it in the round before.
        const std::string form = Write("form.dfm", "object F: TF\n  Caption = 'x'\nend\n");
        const std::string po =
            Write("fr.po", "msgctxt \"F.Caption\"\nmsgid \"x\"\nmsgstr \"" + c.written + "\"\n");
        const Outcome run = RunTool({"translate", "--po", po, "-i", form});
        EXPECT_EQ(run.status, kExitSuccess) << c.written << run.errors;
        EXPECT_EQ(ReadBytes(form), "object F: TF\n  Caption = " + c.value + "\nend\n") << c.written;
    }
}

// "Caption = " is 10 UTF-16 units of the decoded text, after the mark, so the range from 10 to 14
// covers exactly "'ab'". Comparing with a whole re-encoding shows that the mark and the bytes on
// either side are unchanged.
TEST(FormStringsBytes, BytesOutsideTheValuesStayAndUnheldTextIsRefused) {
    // UTF-16 with its mark: the replacement lands at the value's bytes.
    const std::u16string text = u"Caption = 'ab'\r\nHint = 'c'\r\n";
    const std::string bytes = EncodeText(text, TextEncoding::Utf16LEBom);
    const DecodedText decoded = DecodeFileBytes(bytes, "f.dfm");
    const std::string out = ReplacedBytes(bytes, decoded, {{10, 14, u"'xyz'"}}, "f.dfm");
    EXPECT_EQ(out, EncodeText(u"Caption = 'xyz'\r\nHint = 'c'\r\n", TextEncoding::Utf16LEBom));
    // A text its encoding cannot hold is refused: UTF-8 holds no lone surrogate.
    const std::string utf8 = EncodeText(text, TextEncoding::Utf8Bom);
    // A single unit 0xD800 has no UTF-8 form, so ReplacedBytes throws EUnencodableError instead of
    // producing bytes.
    EXPECT_THROW(ReplacedBytes(utf8, DecodeFileBytes(utf8, "f.dfm"),
                               {{10, 14, std::u16string(1, u'\xD800')}}, "f.dfm"),
                 EUnencodableError);
}

#ifndef _WIN32  // locales by LC_ALL
// In CP1258 a letter and a combining accent read as one character, which is written back as one
// byte: the bytes before a translated value would shift, so the form is refused and left whole.
TEST_F(FormStrings, BytesACodePageCannotKeepAroundATranslationFailTheForm) {
    // Checked before the locale is set, so a machine without vi_VN.CP1258 skips the test instead
    // of failing it.
    if (!corvalen::testing::ScopedLocale::Installed("vi_VN.CP1258")) {
        GTEST_SKIP() << "vi_VN.CP1258 is not installed";
    }
    const std::string text = "object F: TF\n  Hint = 'a\xEC'\n  Caption = 'A'\nend\n";
    const std::string form = Write("v.dfm", text);
    const std::string po = Write("v.po", "msgctxt \"F.Caption\"\nmsgid \"A\"\nmsgstr \"B\"\n");
    const corvalen::testing::ScopedLocale locale("vi_VN.CP1258");
    const Outcome run = RunTool({"translate", "--po", po, "-i", form});
    EXPECT_EQ(run.status, kExitFailure);
    // The whole error stream: the reason, then a summary with nothing applied and the one file
    // counted as failed.
    EXPECT_EQ(run.errors,
              "corvalen-cli: \"" + form +
                  "\": its bytes around the translated values cannot be kept exactly in "
                  "its encoding\ncorvalen-cli: 0 applied, 0 untranslated, 0 fuzzy, 0 "
                  "stale, 0 unknown; 1 file failed, left as they were\n");
    // The form is left byte for byte as it was, the Hint's two bytes included.
    EXPECT_EQ(ReadBytes(form), text);
}
#endif

// None of the files named exist. Each case is refused for its arguments alone, and the message
// names what is wrong: a missing FILE or --po, an option given to the wrong command, -o with two
// forms, or "--keep=" with an empty value.
TEST(CatalogueArguments, WrongCommandLinesAreRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"strings"}, "strings needs at least one FILE"},
        {{"strings", "-i", "a.dfm"}, "\"--in-place\" does not apply to strings"},
        {{"strings", "-"}, "strings reads files, not standard input"},
        {{"strings", "--to", "utf-8", "a.dfm"}, "\"--to\" does not apply to strings"},
        {{"translate", "-i", "a.dfm"}, "translate needs the catalogue: --po FILE.po"},
        {{"translate", "--po", "x.po", "a.dfm"},
         "translate needs one of \"-o\" and \"--in-place\""},
        {{"translate", "--po", "x.po", "-i", "-o", "o", "a.dfm"}, "translate needs one of"},
        {{"translate", "--po", "x.po", "-o", "o", "a.dfm", "b.dfm"}, "2 files were given"},
        {{"translate", "--po", "x.po", "--skip", "Hint", "-i", "a.dfm"}, "apply to strings only"},
        {{"decode", "--po", "x.po"}, "\"--po\" applies to translate only"},
        {{"strings", "--keep="}, "\"--keep\" needs a property"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunTool(c.args);
        EXPECT_EQ(run.status, kExitFailure);
        // PrintToString shows the failing command line, since all cases share one loop.
        EXPECT_THAT(run.errors, HasSubstr(c.message)) << ::testing::PrintToString(c.args);
    }
}

}  // namespace
}  // namespace corvalen::cli
