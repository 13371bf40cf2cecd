// The two conversions on real form files (CORVALEN_CORPUS_DIR, listed in its MANIFEST.tsv):
// decoding turns exactly the listed number of codes into units, and decoding then encoding gives
// every file back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CodeConversion.h"
#include "UnitText.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;
using test::Show;

const fs::path kCorpus = CORVALEN_CORPUS_DIR;

std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The files are ASCII, or UTF-8 behind the mark EF BB BF; nullopt on ill-formed UTF-8.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || i + length > bytes.size()) {
            return std::nullopt;
        }
        std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = point << 6 | (next & 0x3F);
        }
        i += length;
        if (point >= 0x10000) {
            point -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (point >> 10));
            text += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
        } else {
            text += static_cast<char16_t>(point);
        }
    }
    return text;
}

struct CorpusFile {
    std::string name;
    std::size_t codesFrom128;  // the manifest's count of codes of 128 or more
    std::u16string text;
};

// Every file that MANIFEST.tsv lists, read and decoded.
std::vector<CorpusFile> LoadCorpus() {
    std::vector<CorpusFile> files;
    std::istringstream manifest(ReadBytes(kCorpus / "MANIFEST.tsv"));
    std::string line;
    std::getline(manifest, line);  // the header
    while (std::getline(manifest, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 6) continue;
        const std::optional<std::u16string> text = DecodeUtf8(ReadBytes(kCorpus / fields[0]));
        EXPECT_TRUE(text) << fields[0] << " is not UTF-8";
        files.push_back({fields[0], std::stoul(fields[5]), text.value_or(u"")});
    }
    return files;
}

const std::vector<CorpusFile>& Corpus() {
    static const std::vector<CorpusFile> files = LoadCorpus();
    return files;
}

std::size_t UnitsFrom128(std::u16string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char16_t unit) { return unit >= 128; }));
}

// The line (from 1) of the first unit where the two texts differ, and that line of each.
std::string FirstDifference(std::u16string_view expected, std::u16string_view actual) {
    const auto [e, a] =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const std::size_t at = static_cast<std::size_t>(e - expected.begin());
    const auto lineOf = [at](std::u16string_view text) {
        const std::size_t start = text.rfind(u'\n', at == 0 ? 0 : at - 1);
        const std::size_t from = start == std::u16string_view::npos ? 0 : start + 1;
        return text.substr(from, text.find(u'\n', at) - from);
    };
    const auto line = 1 + std::count(expected.begin(), e, u'\n');
    return "line " + std::to_string(line) + "\n  file:        " + Show(lineOf(expected)) +
           "\n  round trip:  " + Show(lineOf(actual));
}

TEST(Corpus, ListsEveryFileOfTheFolder) {
    ASSERT_TRUE(fs::is_directory(kCorpus)) << kCorpus << " is missing";
    std::vector<std::string> listed;
    for (const CorpusFile& file : Corpus())
        listed.push_back(file.name);
    std::vector<std::string> present;
    for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus)) {
        if (entry.path().extension() == ".dfm") present.push_back(entry.path().filename().string());
    }
    std::sort(listed.begin(), listed.end());
    std::sort(present.begin(), present.end());
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(listed, present);
}

// The manifest's counts were made by a separate tool; every code it counts becomes one unit of
// 128 or more, and no other unit of that range appears or goes.
TEST(Corpus, DecodingTurnsEveryListedCodeIntoAUnit) {
    for (const CorpusFile& file : Corpus()) {
        const std::u16string decoded = CodesToChars(file.text);
        EXPECT_EQ(UnitsFrom128(decoded) - UnitsFrom128(file.text), file.codesFrom128) << file.name;
    }
}

// Every file comes back exactly. A file with a shape the encoder never writes (a hexadecimal
// code, leading zeros, blanks or a sign after '#', a unit of 128 or more inside a literal) would
// come back different there; the corpus holds no such file. Such shapes do occur, but only inside
// literals, where neither conversion touches them: '#$filename' and colours like '#000000' in
// Moisha__GMIO__fJvEditorTest.dfm, '#00397^e...' in himselfv__wakan__JWBMenu.dfm and
// himselfv__wakan__JWBSettings.dfm. So these files come back exactly too.
TEST(Corpus, DecodingThenEncodingGivesEveryFileBack) {
    for (const CorpusFile& file : Corpus()) {
        const std::u16string back = CharsToCodes(CodesToChars(file.text));
        EXPECT_TRUE(back == file.text) << file.name << ", " << FirstDifference(file.text, back);
    }
}

}  // namespace
}  // namespace corvalen
