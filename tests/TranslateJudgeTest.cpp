// strings and translate judged from outside: gettext's own tools read the template and the
// catalogues, the whole corpus comes back byte-exact through strings, msgen and translate, and
// Free Pascal's form streaming reads every translated value at its path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FormValues.h"
#include "PaneFile.h"
#include "PaneTestSupport.h"
#include "PoCatalog.h"
#include "TextEncoding.h"

namespace corvalen::cli {
namespace {

namespace fs = std::filesystem;
using corvalen::testing::ReadBytes;
using corvalen::testing::TempFolder;
using corvalen::testing::WriteBytes;
using ::testing::HasSubstr;

const std::string kCli = CORVALEN_CLI_PATH;
const std::string kWalk = CORVALEN_FORM_WALK_PATH;  // empty without Free Pascal

std::string Quoted(const std::string& word) {
    std::string out = "'";
    for (const char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class Judges : public ::testing::Test {
  public:
    void SetUp() override {
        if (std::system("msgen --version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "gettext is not installed";
    }

    // Runs a command line; its standard output and error are kept in files.
    int Run(const std::vector<std::string>& args) {
        std::string line;
        for (const std::string& arg : args)
            line += Quoted(arg) + " ";
        line += '>';
        line += Quoted(Path("stdout"));
        line += " 2>";
        line += Quoted(Path("stderr"));
        const int status = std::system(line.c_str());
        output = ReadBytes(Path("stdout"));
        errors = ReadBytes(Path("stderr"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // The corpus copied into forms/; the copies' paths, sorted.
    std::vector<std::string> CopyCorpus() {
        fs::create_directories(folder_ / "forms");
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(CORVALEN_CORPUS_DIR)) {
            if (entry.path().extension() != ".dfm") continue;
            const fs::path copy = folder_ / "forms" / entry.path().filename();
            fs::copy_file(entry.path(), copy);
            files.push_back(copy.string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    TempFolder folder_;
    std::string output;
    std::string errors;
};

TEST_F(Judges, TheCorpusComesBackByteExactAndMsgfmtAcceptsItsCatalogue) {
    const std::vector<std::string> files = CopyCorpus();
    ASSERT_FALSE(files.empty());
    std::vector<std::string> strings = {kCli, "strings", "-o", Path("all.pot")};
    strings.insert(strings.end(), files.begin(), files.end());
    ASSERT_EQ(Run(strings), 0) << errors;
    ASSERT_EQ(Run({"msgen", Path("all.pot"), "-o", Path("all.po")}), 0) << errors;
    EXPECT_EQ(Run({"msgfmt", "--check", "-o", Path("all.mo"), Path("all.po")}), 0) << errors;
    std::vector<std::string> translate = {kCli, "translate", "--po", Path("all.po"), "-i"};
    translate.insert(translate.end(), files.begin(), files.end());
    ASSERT_EQ(Run(translate), 0) << errors;
    EXPECT_THAT(errors, HasSubstr(" 0 untranslated, 0 fuzzy, 0 stale, 0 unknown\n"));
    for (const std::string& file : files) {
        const fs::path original = fs::path(CORVALEN_CORPUS_DIR) / fs::path(file).filename();
        EXPECT_TRUE(ReadBytes(file) == ReadBytes(original)) << file;
    }
}

TEST_F(Judges, MsgmergeKeepsTheTranslationsOfUnchangedValues) {
    const std::string form = Path("form.dfm");
    WriteBytes(form, "object F: TF\n  Caption = 'Open'\n  Hint = 'Opens a file'\nend\n");
    ASSERT_EQ(Run({kCli, "strings", "-o", Path("old.pot"), form}), 0) << errors;
    ASSERT_EQ(Run({"msgen", Path("old.pot"), "-o", Path("old.po")}), 0) << errors;
    WriteBytes(form,
               "object F: TF\n  Caption = 'Open'\n  Hint = 'Opens a form file'\n"
               "  object B: TButton\n    Caption = 'New'\n  end\nend\n");
    ASSERT_EQ(Run({kCli, "strings", "-o", Path("new.pot"), form}), 0) << errors;
    ASSERT_EQ(Run({"msgmerge", "-q", "-o", Path("new.po"), Path("old.po"), Path("new.pot")}), 0)
        << errors;
    std::map<std::string, PoEntry> merged;
    for (PoEntry& entry : ReadPoCatalog(ReadBytes(Path("new.po")), "new.po"))
        merged[entry.context] = entry;
    EXPECT_EQ(merged["F.Caption"].str, "Open");
    EXPECT_FALSE(merged["F.Caption"].fuzzy);
    EXPECT_TRUE(merged["F.Hint"].fuzzy || merged["F.Hint"].str.empty());
    EXPECT_EQ(merged["F.B.Caption"].str, "");
    ASSERT_EQ(Run({kCli, "translate", "--po", Path("new.po"), "-o", Path("out.dfm"), form}), 0);
    EXPECT_THAT(errors, HasSubstr("1 applied, 1 untranslated, 1 fuzzy, 0 stale, 0 unknown"));
}

// Each unit outside ' ' to '~', and '#', as '#' and its number: the helper's way of writing.
std::string Escaped(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c >= 32 && c <= 126 && c != '#') {
            out.push_back(static_cast<char>(c));
        } else {
            out += '#';
            out += std::to_string(static_cast<unsigned>(c));
        }
    }
    return out;
}

// "path\tvalue" of each string value as Free Pascal reads the file; empty when it cannot.
std::vector<std::string> PascalValues(Judges& judges, const std::string& file, bool& read) {
    read = judges.Run({kWalk, file}) == 0;
    std::vector<std::string> lines;
    std::size_t at = 0;
    const std::string& out = judges.output;
    while (at < out.size()) {
        const std::size_t lf = out.find('\n', at);
        lines.push_back(out.substr(at, lf - at));
        at = lf + 1;
    }
    return lines;
}

TEST_F(Judges, FreePascalReadsEveryTranslatedValueAtItsPath) {
    if (kWalk.empty()) GTEST_SKIP() << "Free Pascal is not installed";
    const std::vector<std::string> files = CopyCorpus();
    std::vector<std::string> strings = {kCli, "strings", "-o", Path("all.pot")};
    strings.insert(strings.end(), files.begin(), files.end());
    ASSERT_EQ(Run(strings), 0) << errors;
    // Every other entry translated with apostrophes, a code, a surrogate pair and a line break,
    // so that values grow, gain pieces and change their codes.
    std::map<std::pair<std::string, std::string>, std::string> translations;
    std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    std::size_t n = 0;
    for (const PoEntry& entry : ReadPoCatalog(ReadBytes(Path("all.pot")), "all.pot")) {
        const std::string str =
            n++ % 2 ? "" : "\u00DC'" + entry.id + "' \u4E2D\U0001F600\r\n" + entry.id;
        if (!str.empty()) translations[{entry.context, entry.id}] = str;
        po += "\nmsgctxt \"" + PoEscaped(entry.context) + "\"\nmsgid \"" + PoEscaped(entry.id) +
              "\"\nmsgstr \"" + PoEscaped(str) + "\"\n";
    }
    WriteBytes(Path("all.po"), po);
    // What each file that Free Pascal reads should hold after translate: its values as this
    // program reads them, with the translated ones replaced; Free Pascal must read the original
    // the same way.
    std::vector<std::string> judged;
    std::map<std::string, std::vector<std::string>> expected;
    for (const std::string& file : files) {
        bool read = false;
        const std::vector<std::string> before = PascalValues(*this, file, read);
        if (!read) continue;  // Free Pascal's parser does not take every form
        const DecodedText decoded = DecodeFileBytes(ReadBytes(file), file);
        std::vector<std::string> ours;
        ReadFormValues(decoded.text, [&](const FormValue& value) {
            const std::string path = *Utf16ToUtf8(value.path);
            ours.push_back(path + "\t" + Escaped(value.text));
            const auto t = translations.find({path, Utf16ToUtf8(value.text).value_or("")});
            expected[file].push_back(
                path + "\t" +
                Escaped(t == translations.end() ? value.text : *Utf8ToUtf16(t->second)));
        });
        EXPECT_EQ(before, ours) << file;
        judged.push_back(file);
    }
    std::vector<std::string> translate = {kCli, "translate", "--po", Path("all.po"), "-i"};
    translate.insert(translate.end(), judged.begin(), judged.end());
    ASSERT_EQ(Run(translate), 0) << errors;
    for (const std::string& file : judged) {
        bool read = false;
        const std::vector<std::string> after = PascalValues(*this, file, read);
        EXPECT_TRUE(read) << file;
        EXPECT_EQ(after, expected[file]) << file;
    }
    EXPECT_GE(judged.size() * 10, files.size() * 9) << "Free Pascal read too few of the forms";
}

}  // namespace
}  // namespace corvalen::cli
