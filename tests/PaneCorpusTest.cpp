// Every real form file of the corpus through the load, the encodings and the save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PaneFile.h"
#include "PaneTestSupport.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;

struct CorpusFile {
    std::string name;
    std::string lineBreaks;  // "CRLF" or "LF", as the manifest says
    std::string mark;        // "" or "utf8"
};

std::vector<CorpusFile> ReadManifest() {
    std::ifstream manifest(fs::path(CORVALEN_CORPUS_DIR) / "MANIFEST.tsv");
    std::vector<CorpusFile> files;
    std::string line;
    std::map<std::string, std::size_t> column;
    while (std::getline(manifest, line)) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        for (std::string field; std::getline(stream, field, '\t');)
            fields.push_back(field);
        if (line.size() && line.back() == '\t') fields.push_back("");
        if (column.empty()) {
            for (std::size_t i = 0; i < fields.size(); ++i)
                column[fields[i]] = i;
            continue;
        }
        files.push_back({fields.at(column.at("filename")), fields.at(column.at("eol")),
                         fields.at(column.at("bom"))});
    }
    return files;
}

std::string WithCrLf(std::string_view lf) {
    std::string text;
    for (char c : lf) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

TEST(Corpus, EveryFileLoadsEncodesAndSavesBack) {
    const std::vector<CorpusFile> files = ReadManifest();
    ASSERT_FALSE(files.empty()) << "no corpus at " << CORVALEN_CORPUS_DIR;
    testing::TempFolder folder;
    for (const CorpusFile& file : files) {
        SCOPED_TRACE(file.name + " (" + file.lineBreaks + (file.mark.empty() ? "" : ", mark") +
                     ")");
        const fs::path path = fs::path(CORVALEN_CORPUS_DIR) / file.name;
        const std::string bytes = testing::ReadBytes(path);

        // Decoding and encoding in the file's own encoding give its bytes back, whatever its
        // line breaks.
        const DecodedText decoded = DecodeFileBytes(bytes, path);
        EXPECT_EQ(decoded.encoding,
                  file.mark == "utf8" ? TextEncoding::Utf8Bom : TextEncoding::Ansi);
        EXPECT_EQ(EncodeText(decoded.text, decoded.encoding), bytes);

        // Load and save: the same bytes for a CR LF file without a mark. An LF file comes back
        // with CR LF, the pane's line breaks. A file with a UTF-8 mark comes back in the code
        // page without its mark, as every save writes; the tests' code page is UTF-8 on POSIX,
        // while Windows' ANSI code page may not hold its characters.
        const std::u16string text = LoadPaneText(path);
        EXPECT_EQ(text, NormalizeLineBreaks(decoded.text));
#ifdef _WIN32
        if (file.mark == "utf8") continue;
#endif
        const fs::path saved = folder / file.name;
        SavePaneText(saved, text);
        std::string expected = file.mark == "utf8" ? bytes.substr(3) : bytes;
        if (file.lineBreaks == "LF") expected = WithCrLf(expected);
        EXPECT_TRUE(testing::ReadBytes(saved) == expected);
        EXPECT_EQ(LoadPaneText(saved), text);
    }
}

}  // namespace
}  // namespace corvalen
