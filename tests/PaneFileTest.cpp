#include "PaneFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CodePage.h"
#include "FileSystem.h"
#include "FileSystemErrors.h"
#include "PaneTestSupport.h"
#include "PaneTextErrors.h"
#include "TextFaults.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <grp.h>
#include <limits.h>

#include <chrono>
#include <clocale>
#include <fstream>
#include <memory>
#include <optional>
#endif

// The tests run with LC_ALL=C.UTF-8: the ANSI code page is UTF-8 unless a test sets another.

namespace corvalen {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::Hex;
using testing::MessageOf;
using testing::ReadBytes;
using testing::Show;
using testing::TempFolder;
using testing::WriteBytes;

const fs::path kNamedPath = "/forms/unit.dfm";  // only names the file in messages

// Names in a folder, to see that no temporary file is left behind.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct DecodeCase {
    std::string bytes;
    TextEncoding encoding;
    std::u16string text;  // before the line breaks are made CR LF
};

TEST(DecodeFileBytes, MarkDecidesTheEncoding) {
    const std::vector<DecodeCase> cases = {
        {Bytes("FF FE 61 00 0D 00 0A 00 62 00"), TextEncoding::Utf16LEBom, u"a\r\nb"},
        {Bytes("FE FF 00 61 00 0A 00 62"), TextEncoding::Utf16BEBom, u"a\nb"},
        {Bytes("EF BB BF 61 0A 62"), TextEncoding::Utf8Bom, u"a\nb"},
        {"a\rb", TextEncoding::Ansi, u"a\rb"},
        {Bytes("E4 B8 AD"), TextEncoding::Ansi, AnsiToUtf16(Bytes("E4 B8 AD"))},  // the code page
        // Marks alone, and nothing at all.
        {"", TextEncoding::Ansi, u""},
        {"\xFF\xFE", TextEncoding::Utf16LEBom, u""},
        {"\xFE\xFF", TextEncoding::Utf16BEBom, u""},
        {"\xEF\xBB\xBF", TextEncoding::Utf8Bom, u""},
        // Too short for a mark: the code page.
        {"\xFF", TextEncoding::Ansi, AnsiToUtf16("\xFF")},
        {"\xEF\xBB", TextEncoding::Ansi, AnsiToUtf16("\xEF\xBB")},
        {"\xFE", TextEncoding::Ansi, AnsiToUtf16("\xFE")},
        // A mark's character inside the text stays; UTF-16 takes any unit unchecked.
        {Bytes("FF FE FF FE 61 00"), TextEncoding::Utf16LEBom, u"\uFEFFa"},
        {Bytes("EF BB BF EF BB BF 61"), TextEncoding::Utf8Bom, u"\uFEFFa"},
        {Bytes("FF FE 00 D8 61 00"), TextEncoding::Utf16LEBom, std::u16string{0xD800, u'a'}},
        // FF FE before FE FF: a file starting FF FE FE FF is little-endian.
        {"\xFF\xFE\xFE\xFF", TextEncoding::Utf16LEBom, u"\uFFFE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        const DecodedText decoded = DecodeFileBytes(c.bytes, kNamedPath);
        EXPECT_EQ(decoded.encoding, c.encoding);
        EXPECT_EQ(Show(decoded.text), Show(c.text));
    }
}

struct RefusedCase {
    std::string bytes;
    std::string why;  // after "Cannot read file "<path>". "
};

TEST(DecodeFileBytes, RefusesWhatThePaneCannotHoldWhole) {
    // Byte offsets count from the file's first byte, the mark included.
    const std::vector<RefusedCase> cases = {
        // Half a UTF-16 unit at the end: the pane refuses it as the command-line tool does.
        {Bytes("FF FE 61 00 62"), "UTF-16 text with an odd number of bytes (3 after the mark)"},
        {Bytes("FE FF 00 61 00"), "UTF-16 text with an odd number of bytes (3 after the mark)"},
        {Bytes("FF FE 78"), "UTF-16 text with an odd number of bytes (1 after the mark)"},
        {Bytes("FF FE 00 00"), "Contains a NUL character at byte 2"},
        {Bytes("FE FF 00 61 00 00"), "Contains a NUL character at byte 4"},
        {Bytes("FF FE 61 00 00 00 62"),
         "Contains a NUL character at byte 4"},  // before the odd byte
        {Bytes("61 62 00"), "Contains a NUL character at byte 2"},
        {Bytes("EF BB BF 61 00 62"), "Contains a NUL character at byte 4"},
        {Bytes("00"), "Contains a NUL character at byte 0"},
        {Bytes("EF BB BF 61 FF 62"), "Not valid UTF-8 at byte 4"},
        {Bytes("EF BB BF ED A0 80"), "Not valid UTF-8 at byte 3"},
        {Bytes("EF BB BF 61 62 63 C3"), "Not valid UTF-8 at byte 6"},
        {Bytes("EF BB BF C0 AF"), "Not valid UTF-8 at byte 3"},
        {Bytes("EF BB BF F0 80 80 80"), "Not valid UTF-8 at byte 3"},  // overlong
        {Bytes("EF BB BF F4 90 80 80"), "Not valid UTF-8 at byte 3"},
        // Whichever fault comes first is named.
        {Bytes("EF BB BF 80 00"), "Not valid UTF-8 at byte 3"},
        {Bytes("EF BB BF 00 80"), "Contains a NUL character at byte 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        std::string expected = "Cannot read file \"" + FullPathText(kNamedPath) + "\". " + c.why;
        if (c.why.starts_with("Contains")) expected += "; a binary form file is not text";
        EXPECT_EQ(MessageOf<EFReadError>([&] { DecodeFileBytes(c.bytes, kNamedPath); }), expected);
    }
}

#ifndef _WIN32

// The tool reads the code page strictly: a byte it does not define is refused, naming the code
// page and the byte's offset, unless a NUL comes first. The pane refuses a NUL anywhere, reads
// such a byte as U+FFFD and is told where the first one was.
TEST(DecodeFileBytes, CodePageReadStrictlyOrLeniently) {
    struct Case {
        const char* locale;
        std::string bytes;
        std::string strictRefusal;   // empty: read
        std::string lenientRefusal;  // empty: read
        std::optional<std::size_t> undefined;
    };
    const std::string nulAt1 = "Contains a NUL character at byte 1";
    const std::string far = std::string(5000, 'x');  // past the blocks U+FFFD is looked for in
    const Case cases[] = {
        {"zh_CN.GBK", "\xD6\xD0\xCE\xC4", "", "", std::nullopt},
        {"zh_CN.GBK", "ab\xFF", "is not valid GBK at byte 2", "", 2},
        {"zh_CN.GBK", "\xFF", "is not valid GBK at byte 0", "", 0},
        {"zh_CN.GBK", far + "\xFF", "is not valid GBK at byte 5000", "", 5000},
        {"zh_CN.GBK", far + "\xD6\xD0\xD6", "is not valid GBK at byte 5002", "", 5002},
        {"zh_CN.GBK", std::string("a\xFF\0", 3), "is not valid GBK at byte 1",
         "Contains a NUL character at byte 2", std::nullopt},
        {"zh_CN.GBK", std::string("a\0\xFF", 3), nulAt1, nulAt1, std::nullopt},
        {"C.UTF-8", "ab\xFF", "is not valid UTF-8 at byte 2", "", 2},
        // A U+FFFD of the file's own is no undefined byte.
        {"C.UTF-8", "a\xEF\xBF\xBD", "", "", std::nullopt},
        {"C.UTF-8", std::string("a\0", 2), nulAt1, nulAt1, std::nullopt},
    };
    const std::string quoted = "\"" + FullPathText(kNamedPath) + "\"";
    const auto refusal = [&](const std::string& why) {
        return why.starts_with("Contains")
                   ? "Cannot read file " + quoted + ". " + why + "; a binary form file is not text"
                   : quoted + " " + why;
    };
    for (const Case& c : cases) {
        if (!testing::ScopedLocale::Installed(c.locale)) {
            ADD_FAILURE() << c.locale << " is not installed (scripts/setup.sh makes it)";
            continue;
        }
        testing::ScopedLocale locale(c.locale);
        SCOPED_TRACE(
            std::string(c.locale) + ": " + std::to_string(c.bytes.size()) + " bytes ending " +
            Hex(c.bytes.substr(c.bytes.size() - std::min<std::size_t>(c.bytes.size(), 4))));
        const auto strict = [&] {
            return DecodeFileBytes(c.bytes, kNamedPath, {}, Reading::Strict);
        };
        const auto lenient = [&] { return DecodeFileBytes(c.bytes, kNamedPath); };
        if (c.strictRefusal.empty()) {
            const DecodedText decoded = strict();
            EXPECT_EQ(decoded.encoding, TextEncoding::Ansi);
            EXPECT_EQ(Show(decoded.text), Show(AnsiToUtf16(c.bytes)));
        } else {
            EXPECT_EQ(MessageOf<EFReadError>(strict), refusal(c.strictRefusal));
        }
        if (c.lenientRefusal.empty()) {
            const DecodedText decoded = lenient();
            EXPECT_EQ(decoded.encoding, TextEncoding::Ansi);
            EXPECT_EQ(decoded.undefinedByte, c.undefined);
            EXPECT_EQ(Show(decoded.text), Show(AnsiToUtf16(c.bytes)));
        } else {
            EXPECT_EQ(MessageOf<EFReadError>(lenient), refusal(c.lenientRefusal));
        }
    }
}

#endif

// The faults of a text, worded once: as a file's message gives them, and as a stream's, which
// starts small after the stream's name unless the first word is an abbreviation.
TEST(TextFaults, WordingForFilesAndStreams) {
    EXPECT_EQ(NulFault(6), "Contains a NUL character at byte 6; a binary form file is not text");
    EXPECT_EQ(NotUtf8Fault(0), "Not valid UTF-8 at byte 0");
    EXPECT_EQ(OddUtf16Fault(3, true), "UTF-16 text with an odd number of bytes (3 after the mark)");
    EXPECT_EQ(OddUtf16Fault(5, false), "UTF-16 input with an odd number of bytes (5)");
    EXPECT_EQ(NotInCodePageFault(12), "is not valid " + AnsiCodePageName() + " at byte 12");
    const std::pair<std::string, std::string> streams[] = {
        {"Contains a NUL", "contains a NUL"},
        {"UTF-16 input", "UTF-16 input"},
        {"A", "a"},
        {"Z", "z"},
        {"AB", "AB"},
        {"AZ", "AZ"},
        {"Ab", "ab"},
        {"A@", "a@"},
        {"Z[", "z["},
        {"@x", "@x"},
        {"[x", "[x"},
        {"not", "not"},
        {"", ""},
    };
    for (const auto& [fault, inStream] : streams)
        EXPECT_EQ(InStreamMessage(fault), inStream) << '"' << fault << '"';
}

// The file layer's failures: each its own exception, the full path quoted, then the reason.
TEST(FileLayerErrors, MessagesNameTheFileAndTheReason) {
    const fs::path path = "/forms/unit.dfm";
    const std::string quoted = "\"" + FullPathText(path) + "\"";
    const std::string missing = SystemErrorText(ENOENT);
    EXPECT_EQ(MessageOf<EFOpenError>([&] { ThrowOpenError(path, ENOENT); }),
              "Cannot open file " + quoted + ". " + missing);
    EXPECT_EQ(MessageOf<EFReadError>([&] { ThrowReadError(path, ENOENT); }),
              "Cannot read file " + quoted + ". " + missing);
    EXPECT_EQ(MessageOf<EFCreateError>([&] { ThrowCreateError(path, ENOENT); }),
              "Cannot create file " + quoted + ". " + missing);
    try {
        ThrowWriteError(path, ENOENT);
    } catch (const EWriteError& error) {
        EXPECT_EQ(error.path(), FullPathText(path));
        EXPECT_EQ(error.reason(), missing);
        EXPECT_EQ(error.outcome(), WriteOutcome::Untouched);
    }
    EXPECT_EQ(MessageOf<EFOpenError>([&] { ThrowNotRegularOpen(path); }),
              "Cannot open file " + quoted + ". Not a regular file");
    EXPECT_EQ(MessageOf<EFCreateError>([&] { ThrowNotRegularCreate(path); }),
              "Cannot create file " + quoted + ". Not a regular file");
    EXPECT_EQ(MessageOf<EFChangedError>([&] { ThrowChanged(path); }),
              quoted + " changed after it was read; it was left as it now is");
    // The wait in whole seconds, rounded up.
    const std::pair<int, std::string> waits[] = {{0, "0"},    {1, "1"},    {999, "1"},
                                                 {1000, "1"}, {1001, "2"}, {10000, "10"}};
    for (const auto& [milliseconds, seconds] : waits) {
        const std::string reason =
            ". Another Corvalen program is writing it (waited " + seconds + " s)";
        const std::chrono::milliseconds wait(milliseconds);
        EXPECT_EQ(MessageOf<EFOpenError>([&] { ThrowLockedOpen(path, wait); }),
                  "Cannot open file " + quoted + reason);
        EXPECT_EQ(MessageOf<EFCreateError>([&] { ThrowLockedCreate(path, wait); }),
                  "Cannot create file " + quoted + reason);
    }
}

struct ForcedCase {
    std::string bytes;
    TextEncoding forced;
    std::u16string text;
    TextEncoding encoding;  // as the file is written: with the mark when it had one
};

TEST(DecodeFileBytes, ForcedEncodingSkipsOnlyItsOwnMark) {
    const std::vector<ForcedCase> cases = {
        {Bytes("FF FE 61 00"), TextEncoding::Utf16LE, u"a", TextEncoding::Utf16LEBom},
        {Bytes("61 00 62 00"), TextEncoding::Utf16LE, u"ab", TextEncoding::Utf16LE},
        {Bytes("61 00 62 00"), TextEncoding::Utf16LEBom, u"ab", TextEncoding::Utf16LE},
        {Bytes("FF FE 61 00"), TextEncoding::Utf16BE, u"\uFFFE\u6100", TextEncoding::Utf16BE},
        {Bytes("00 61"), TextEncoding::Utf16BE, u"a", TextEncoding::Utf16BE},
        {Bytes("FE FF 00 61"), TextEncoding::Utf16BEBom, u"a", TextEncoding::Utf16BEBom},
        {Bytes("EF BB BF 61"), TextEncoding::Utf8, u"a", TextEncoding::Utf8Bom},
        {Bytes("EF BB BF 61"), TextEncoding::Utf8Bom, u"a", TextEncoding::Utf8Bom},
        {"a", TextEncoding::Utf8Bom, u"a", TextEncoding::Utf8},
        {Bytes("E4 B8 AD"), TextEncoding::Utf8, u"中", TextEncoding::Utf8},
        {Bytes("EF BB BF 61"), TextEncoding::Ansi, AnsiToUtf16(Bytes("EF BB BF 61")),
         TextEncoding::Ansi},
        {Bytes("FE FF"), TextEncoding::Ansi, AnsiToUtf16(Bytes("FE FF")), TextEncoding::Ansi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        const DecodedText decoded = DecodeFileBytes(c.bytes, kNamedPath, c.forced);
        EXPECT_EQ(decoded.encoding, c.encoding);
        EXPECT_EQ(Show(decoded.text), Show(c.text));
    }
    EXPECT_EQ(
        MessageOf<EFReadError>([&] { DecodeFileBytes("a\xFF", kNamedPath, TextEncoding::Utf8); }),
        "Cannot read file \"" + FullPathText(kNamedPath) + "\". Not valid UTF-8 at byte 1");
}

TEST(NormalizeLineBreaks, EveryBreakBecomesCrLf) {
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"", u""},
        {u"abc", u"abc"},
        {u"\r\n", u"\r\n"},
        {u"\r", u"\r\n"},
        {u"\n", u"\r\n"},
        {u"a\rb", u"a\r\nb"},
        {u"a\nb", u"a\r\nb"},
        {u"a\r\nb", u"a\r\nb"},
        {u"\r\r\n", u"\r\n\r\n"},
        {u"\n\r", u"\r\n\r\n"},
        {u"\n\n", u"\r\n\r\n"},
        {u"\r\r", u"\r\n\r\n"},
        {u"a\r", u"a\r\n"},
        {u"a\n\r\nb\r\r\nc", u"a\r\n\r\nb\r\n\r\nc"},
        {u"中\u2028\u0085x", u"中\u2028\u0085x"},  // no other unit is a line break
        {u"\t\v\f\x0E\x01", u"\t\v\f\x0E\x01"},    // nor a control character near them
        {u"\f\n\t", u"\f\r\n\t"},
    };
    for (const auto& [text, normalized] : cases) {
        EXPECT_EQ(Show(NormalizeLineBreaks(text)), Show(normalized)) << Show(text);
    }
}

// A view that ends in a CR ends in a lone CR, and one that ends before an LF ends there: what
// lies past the view's end is never read.
TEST(NormalizeLineBreaks, ReadsOnlyItsView) {
    const std::u16string whole = u"\na\rb\nc";
    const std::pair<std::u16string_view, std::u16string> cases[] = {
        {std::u16string_view(whole).substr(0, 3), u"\r\na\r\n"},
        {std::u16string_view(whole).substr(1, 3), u"a\r\nb"},
        {std::u16string_view(whole).substr(1, 1), u"a"},
        {std::u16string_view(whole).substr(2, 2), u"\r\nb"},
        {std::u16string_view(whole).substr(0, 0), u""},
        {std::u16string_view(u"a\r\nb").substr(0, 2), u"a\r\n"},  // a CR before an LF outside
    };
    for (const auto& [view, normalized] : cases) {
        EXPECT_EQ(Show(NormalizeLineBreaks(view)), Show(normalized)) << Show(view);
    }
}

TEST(NormalizeLineBreaks, AgreesWithReferenceOnRandomText) {
    auto reference = [](std::u16string_view text) {
        std::u16string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                out += u"\r\n";
                ++i;
            } else if (text[i] == u'\r' || text[i] == u'\n') {
                out += u"\r\n";
            } else {
                out += text[i];
            }
        }
        return out;
    };
    std::mt19937 random(11);
    const char16_t alphabet[] = {u'a', u'\r', u'\n', u'中', u'b', u'\t', u'\x0E'};
    std::uniform_int_distribution<int> pick(0, 6), length(0, 30);
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        for (int n = length(random); n > 0; --n)
            text += alphabet[pick(random)];
        ASSERT_EQ(NormalizeLineBreaks(text), reference(text)) << Show(text);
    }
}

TEST(EncodeText, BytesOfEachEncoding) {
    const std::u16string text = u"a\r\n中\U0001F600";
    EXPECT_EQ(Hex(EncodeText(text, TextEncoding::Utf8)), Hex("a\r\n\xE4\xB8\xAD\xF0\x9F\x98\x80"));
    EXPECT_EQ(Hex(EncodeText(text, TextEncoding::Utf8Bom)),
              Hex("\xEF\xBB\xBF"
                  "a\r\n\xE4\xB8\xAD\xF0\x9F\x98\x80"));
    EXPECT_EQ(Hex(EncodeText(text, TextEncoding::Utf16LE)),
              Hex(std::string("a\0\r\0\n\0\x2D\x4E\x3D\xD8\x00\xDE", 12)));
    EXPECT_EQ(Hex(EncodeText(text, TextEncoding::Utf16BE)),
              Hex(std::string("\0a\0\r\0\n\x4E\x2D\xD8\x3D\xDE\x00", 12)));
    EXPECT_EQ(EncodeText(u"", TextEncoding::Utf8Bom), "\xEF\xBB\xBF");
    EXPECT_EQ(EncodeText(u"", TextEncoding::Utf16LE), "");
    EXPECT_EQ(Hex(EncodeText(u"a", TextEncoding::Utf16LEBom)), "FF FE 61 00");
    EXPECT_EQ(Hex(EncodeText(u"a", TextEncoding::Utf16BEBom)), "FE FF 00 61");

    // A lone surrogate: kept by UTF-16, refused by UTF-8 and by the code page.
    const std::u16string lone =
        u"ab\xD800"
        u"c";
    EXPECT_EQ(Hex(EncodeText(lone, TextEncoding::Utf16LE)), "61 00 62 00 00 D8 63 00");
#ifndef _WIN32
    // The tests' code page is UTF-8.
    EXPECT_EQ(Hex(EncodeText(text, TextEncoding::Ansi)), Hex("a\r\n\xE4\xB8\xAD\xF0\x9F\x98\x80"));
#endif
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Ansi}) {
        EXPECT_EQ(MessageOf<EUnencodableError>([&] { EncodeText(lone, encoding); }),
                  "The text holds a lone surrogate (U+D800) at code unit 2, which " +
                      (encoding == TextEncoding::Ansi ? AnsiCodePageName() : "UTF-8") +
                      " cannot hold");
    }
#ifndef _WIN32
    // A character beyond the first plane that the code page cannot hold is named whole.
    if (testing::ScopedLocale::Installed("zh_CN.gbk")) {
        const testing::ScopedLocale gbk("zh_CN.gbk");
        EXPECT_EQ(
            MessageOf<EUnencodableError>([] { EncodeText(u"ab\U0001F600", TextEncoding::Ansi); }),
            "The text holds U+1F600 at code unit 2, which " + AnsiCodePageName() + " cannot hold");
    }
#endif
}

TEST(LoadPaneText, FilesAsThePaneShowsThem) {
    TempFolder folder;
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {std::string("\xFF\xFE"
                     "a\0\r\0\n\0b\0",
                     10),
         u"a\r\nb"},
        {std::string("\xFE\xFF\0a\0\n\0b", 8), u"a\r\nb"},
        {"\xEF\xBB\xBF"
         "a\nb",
         u"a\r\nb"},
        {"a\rb", u"a\r\nb"},
        {"\xFF", AnsiToUtf16("\xFF")},
        {"\xEF\xBB", AnsiToUtf16("\xEF\xBB")},
        {"", u""},
        {"\xFF\xFE", u""},
        {"\xFE\xFF", u""},
        {"\xEF\xBB\xBF", u""},
        {"a\r\r\nb", u"a\r\n\r\nb"},
        {"a\n\rb", u"a\r\n\r\nb"},
        {"last line\r\n", u"last line\r\n"},
        {"object Form1: TForm1\n  Caption = #20013#25991\nend\n",
         u"object Form1: TForm1\r\n  Caption = #20013#25991\r\nend\r\n"},
        {"\xEF\xBB\xBF"
         "Caption = '\xE4\xB8\xAD\xE6\x96\x87'\r\n",
         u"Caption = '中文'\r\n"},
    };
    const fs::path path = folder / "form.dfm";
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(Hex(bytes));
        WriteBytes(path, bytes);
        EXPECT_EQ(Show(LoadPaneText(path)), Show(text));
    }
}

TEST(LoadPaneText, RefusalsNameTheFullPath) {
    TempFolder folder;
    const fs::path path = folder / "binary.dfm";
    WriteBytes(path, std::string("TPF0\x06\x00", 6));
    EXPECT_EQ(MessageOf<EFReadError>([&] { LoadPaneText(path); }),
              "Cannot read file \"" + path.string() +
                  "\". Contains a NUL character at byte 5; a binary form file is not text");
    WriteBytes(path,
               "\xEF\xBB\xBF"
               "ok\xE9");
    EXPECT_EQ(MessageOf<EFReadError>([&] { LoadPaneText(path); }),
              "Cannot read file \"" + path.string() + "\". Not valid UTF-8 at byte 5");
}

#ifndef _WIN32

std::string Reason(int error) {
    return SystemErrorText(error);
}

TEST(LoadPaneText, OpenFailures) {
    TempFolder folder;
    const fs::path missing = folder / "missing.dfm";
    const fs::path inMissingFolder = folder / "no-folder" / "form.dfm";
    fs::create_directory(folder / "a-folder");
    const struct {
        fs::path path;
        std::string full;
        int error;
    } cases[] = {
        {missing, missing.string(), ENOENT},
        {inMissingFolder, inMissingFolder.string(), ENOENT},
        {folder / "a-folder", (folder / "a-folder").string(), EISDIR},
        // A relative name is shown expanded, its dots resolved by name.
        {"./no-such-form-file.dfm", (fs::current_path() / "no-such-form-file.dfm").string(),
         ENOENT},
        {folder / "x" / ".." / "gone.dfm", (folder / "gone.dfm").string(), ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadPaneText(c.path); }),
                  "Cannot open file \"" + c.full + "\". " + Reason(c.error));
    }
    EXPECT_EQ(Reason(ENOENT), "No such file or directory");
}

// A bound socket in folder, for the cases of files that are not regular.
fs::path MakeSocket(const fs::path& folder) {
    const fs::path path = folder / "socket";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("test set-up could not bind " + path.string());
    }
    ::close(fd);
    return path;
}

// A FIFO without a writer, a device and a socket: refused at once, never waited on.
TEST(LoadPaneText, RefusesWhatIsNotARegularFile) {
    TempFolder folder;
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {fifo, fs::path("/dev/null"), MakeSocket(folder.path())}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadPaneText(path); }),
                  "Cannot open file \"" + path.string() + "\". Not a regular file");
    }
}

#endif

TEST(SavePaneText, WritesThePaneTextExactly) {
    TempFolder folder;
    const fs::path path = folder / "saved.dfm";
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"a\r\nb", "a\r\nb"},  // no line break added at the end
        {u"a\r\nb\r\n", "a\r\nb\r\n"},
        {u"a\nb\r", "a\nb\r"},  // a save changes no line break
        {u"", ""},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(Show(text));
        SavePaneText(path, text);
        EXPECT_EQ(Hex(ReadBytes(path)), Hex(bytes));
        EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"saved.dfm"});
    }
}

#ifndef _WIN32

// A save writes the first of the code page, UTF-8 with its mark and UTF-16LE with its mark that
// holds the text exactly, and a load gives the text back, whatever the code page.
TEST(SavePaneText, ChoosesTheFirstEncodingThatHoldsTheText) {
    // The encoding written, and where the first character the code page cannot hold starts
    // (none when it holds them all but its bytes would read as a mark).
    constexpr std::size_t kAll = std::u16string::npos;
    constexpr auto kAnsi = TextEncoding::Ansi;
    constexpr auto kUtf8 = TextEncoding::Utf8Bom;
    constexpr auto kUtf16 = TextEncoding::Utf16LEBom;
    struct Case {
        const char* locale;
        std::u16string text;
        std::string bytes;
        TextEncoding encoding;
        std::size_t unheld;
    };
    const std::string le = "\xFF\xFE";
    const std::string utf8 = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"C.UTF-8", u"Caption = '中文'", "Caption = '\xE4\xB8\xAD\xE6\x96\x87'", kAnsi, kAll},
        {"C.UTF-8", u"\U0001F600", "\xF0\x9F\x98\x80", kAnsi, kAll},
        // Bytes that a load would take for a mark: the mark goes first.
        {"C.UTF-8", u"\uFEFFa", utf8 + "\xEF\xBB\xBF" + "a", kUtf8, kAll},
        {"C.UTF-8", u"lone \xD800", le + std::string("l\0o\0n\0e\0 \0\x00\xD8", 12), kUtf16, 5},
        {"en_US.ISO-8859-1", u"café\r\n", "caf\xE9\r\n", kAnsi, kAll},
        {"en_US.ISO-8859-1", u"café 中", utf8 + "caf\xC3\xA9 \xE4\xB8\xAD", kUtf8, 5},
        {"en_US.ISO-8859-1", u"\u00FF\u00FEx", utf8 + "\xC3\xBF\xC3\xBEx", kUtf8, kAll},  // ÿþ
        {"en_US.ISO-8859-1", u"\u00FE\u00FFx", utf8 + "\xC3\xBE\xC3\xBFx", kUtf8, kAll},  // þÿ
        {"en_US.ISO-8859-1", u"\u00EF\u00BB\u00BFx", utf8 + "\xC3\xAF\xC2\xBB\xC2\xBFx", kUtf8,
         kAll},                                                  // the bytes EF BB BF
        {"en_US.ISO-8859-1", u"\u00FFx", "\xFFx", kAnsi, kAll},  // half a mark is none
        {"en_US.ISO-8859-1", u"a\xDC00", le + std::string("a\0\x00\xDC", 4), kUtf16, 1},
        {"zh_CN.GBK", u"中文", "\xD6\xD0\xCE\xC4", kAnsi, kAll},
        // Turkish dotless i, a Korean syllable, Ukrainian i: none is in GBK.
        {"zh_CN.GBK", u"中ı", utf8 + "\xE4\xB8\xAD\xC4\xB1", kUtf8, 1},
        {"zh_CN.GBK", u"한", utf8 + "\xED\x95\x9C", kUtf8, 0},
        {"zh_CN.GBK", u"і", utf8 + "\xD1\x96", kUtf8, 0},
        {"zh_CN.GBK", u"中\xD800", le + std::string("\x2D\x4E\x00\xD8", 4), kUtf16, 1},
    };
    TempFolder folder;
    const fs::path path = folder / "saved.dfm";
    for (const Case& c : cases) {
        if (!testing::ScopedLocale::Installed(c.locale)) {
            ADD_FAILURE() << c.locale << " is not installed (scripts/setup.sh makes it)";
            continue;
        }
        testing::ScopedLocale locale(c.locale);
        SCOPED_TRACE(std::string(c.locale) + " " + Show(c.text));
        const SaveOutcome outcome = SavePaneText(path, c.text);
        EXPECT_EQ(Hex(ReadBytes(path)), Hex(c.bytes));
        EXPECT_EQ(outcome.encoding, c.encoding);
        EXPECT_EQ(outcome.unheldByCodePage, c.unheld);
        EXPECT_EQ(Show(LoadPaneText(path)), Show(c.text));
    }
}

#endif

TEST(SavePaneText, ReplacesALongerFileAndMakesEmptyFiles) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, std::string(10000, 'o'));
    SavePaneText(path, u"new");
    EXPECT_EQ(ReadBytes(path), "new");
    SavePaneText(path, u"");
    EXPECT_EQ(fs::file_size(path), 0u);
    SavePaneText(folder / "fresh.dfm", u"");
    EXPECT_TRUE(fs::is_regular_file(folder / "fresh.dfm"));
    EXPECT_EQ(fs::file_size(folder / "fresh.dfm"), 0u);
}

TEST(SavePaneText, LoadsBackWhatItSaved) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    for (const std::u16string text : {u"object Form1\r\n  Caption = 'café'\r\nend",
#ifndef _WIN32
                                      u"object Form1\r\n  Caption = '读取文件'\r\nend"
#endif
         }) {
        SavePaneText(path, text);
        EXPECT_EQ(LoadPaneText(path), text);
    }
}

#ifndef _WIN32

TEST(SavePaneText, CreateFailuresLeaveEverythingAsItWas) {
    TempFolder folder;
    fs::create_directory(folder / "a-folder");
    WriteBytes(folder / "a-folder" / "inside.dfm", "kept");
    WriteBytes(folder / "plain-file", "kept too");
    const struct {
        fs::path path;
        int error;
    } cases[] = {
        {folder / "no-folder" / "form.dfm", ENOENT},
        {folder / "a-folder", EISDIR},
        {folder / "plain-file" / "form.dfm", ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(MessageOf<EFCreateError>([&] { SavePaneText(c.path, u"text"); }),
                  "Cannot create file \"" + c.path.string() + "\". " + Reason(c.error));
    }
    EXPECT_EQ(ReadBytes(folder / "a-folder" / "inside.dfm"), "kept");
    EXPECT_EQ(ReadBytes(folder / "plain-file"), "kept too");
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"a-folder", "plain-file"}));
    EXPECT_EQ(Names(folder / "a-folder"), std::vector<std::string>{"inside.dfm"});
}

TEST(SavePaneText, ShortWriteKeepsTheOldFile) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    const std::string old = "old content that must survive";
    WriteBytes(path, old);
    // The child may write at most 16 bytes to any file; the save needs more.
    const int status = testing::RunInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        const std::string message =
            MessageOf<EWriteError>([&] { SavePaneText(path, std::u16string(4096, u'n')); });
        return message == "Stream write error" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"form.dfm"});
}

TEST(SavePaneText, KeepsPermissionBits) {
    TempFolder folder;
    // A umask that would strip some of the old bits from a newly made file.
    const mode_t mask = ::umask(022);
    for (fs::perms perms : {fs::perms(0640), fs::perms(0600), fs::perms(0755), fs::perms(0444),
                            fs::perms(0666), fs::perms(0777)}) {
        SCOPED_TRACE(static_cast<int>(perms));
        const fs::path path = folder / "form.dfm";
        WriteBytes(path, "old");
        fs::permissions(path, perms);
        SavePaneText(path, u"new");
        EXPECT_EQ(fs::status(path).permissions(), perms);
        EXPECT_EQ(ReadBytes(path), "new");
        fs::permissions(path, fs::perms::owner_all);
        fs::remove(path);
    }
    // A new file gets what the umask leaves of rw-rw-rw-.
    SavePaneText(folder / "new.dfm", u"x");
    EXPECT_EQ(static_cast<mode_t>(fs::status(folder / "new.dfm").permissions()), 0644u);
    ::umask(mask);
}

TEST(SavePaneText, KeepsTheOwnerWhenRootSaves) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    ::chmod(path.c_str(), 06755);  // a change of owner clears these bits; they must come back
    // Root can give the new file the owner: it replaces the old one, which a program that
    // holds it open keeps reading.
    const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    SavePaneText(path, u"new");
    char held[8] = {};
    EXPECT_EQ(::pread(reader, held, sizeof held, 0), 3);
    ::close(reader);
    EXPECT_STREQ(held, "old");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
    EXPECT_EQ(info.st_mode & 07777, 06755u);
}

TEST(SavePaneText, FollowsSymbolicLinksAndKeepsThem) {
    TempFolder folder;
    fs::create_directory(folder / "real");
    WriteBytes(folder / "real" / "target.dfm", "old target");
    const struct {
        std::string link;
        fs::path pointsTo;
        fs::path target;
    } cases[] = {
        {"absolute.dfm", folder / "real" / "target.dfm", folder / "real" / "target.dfm"},
        {"relative.dfm", "real/target.dfm", folder / "real" / "target.dfm"},
        {"chain.dfm", "absolute.dfm", folder / "real" / "target.dfm"},
        {"dangling.dfm", "real/not-yet.dfm", folder / "real" / "not-yet.dfm"},
    };
    for (const auto& c : cases)
        fs::create_symlink(c.pointsTo, folder / c.link);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        SavePaneText(folder / c.link,
                     u"saved through " + std::u16string(c.link.begin(), c.link.end()));
        EXPECT_TRUE(fs::is_symlink(folder / c.link));
        EXPECT_EQ(fs::read_symlink(folder / c.link), c.pointsTo);
        EXPECT_EQ(ReadBytes(c.target), "saved through " + c.link);
    }
    EXPECT_EQ(Names(folder / "real"), (std::vector<std::string>{"not-yet.dfm", "target.dfm"}));

    // A chain as long as the system follows, to a file not made yet.
    fs::create_directory(folder / "chain");
    const auto link = [](int i) {
        std::string name = "L";
        name += std::to_string(i);
        return name;
    };
    for (int i = 0; i < 40; ++i)
        fs::create_symlink(i == 39 ? "T.dfm" : link(i + 1), folder / "chain" / link(i));
    SavePaneText(folder / "chain" / "L0", u"at the end");
    EXPECT_EQ(ReadBytes(folder / "chain" / "T.dfm"), "at the end");
    // One link more than the system follows: refused as the system refuses it, nothing written.
    fs::create_directory(folder / "longer");
    for (int i = 0; i < 41; ++i)
        fs::create_symlink(i == 40 ? "T.dfm" : link(i + 1), folder / "longer" / link(i));
    const fs::path first = folder / "longer" / "L0";
    EXPECT_EQ(MessageOf<EFCreateError>([&] { SavePaneText(first, u"too far"); }),
              "Cannot create file \"" + first.string() + "\". Too many levels of symbolic links");
    EXPECT_EQ(Names(folder / "longer").size(), 41u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "longer" / "T.dfm")));
}

// A FIFO without a reader, a device and a socket: refused at once and left as they are.
TEST(SavePaneText, RefusesWhatIsNotARegularFile) {
    TempFolder folder;
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path socket = MakeSocket(folder.path());
    for (const fs::path& path : {fifo, fs::path("/dev/null"), socket}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(MessageOf<EFCreateError>([&] { SavePaneText(path, u"text"); }),
                  "Cannot create file \"" + path.string() + "\". Not a regular file");
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_socket(socket));
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"pipe", "socket"}));
}

// Where streams are allowed (the tool's -o), a pipe is written as it is: while a program reads
// it, and refused without waiting when none does.
TEST(WriteFileAtomically, StreamsAreWrittenAsTheyAre) {
    TempFolder folder;
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WriteOptions streams;
    streams.streams = true;
    EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileAtomically(fifo, "x", streams); }),
              "Cannot create file \"" + fifo.string() + "\". " + SystemErrorText(ENXIO));

    // A reader, and a writer of the test's own so that the reader sees no end before the save
    // has opened the pipe.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int keeper = ::open(fifo.c_str(), O_WRONLY);
    std::string received;
    std::thread drain([&] {
        ::fcntl(reader, F_SETFL, 0);
        char block[65536];
        for (ssize_t got; (got = ::read(reader, block, sizeof block)) != 0;) {
            if (got > 0) received.append(block, static_cast<std::size_t>(got));
        }
    });
    const std::string bytes(900000, 'b');
    WriteFileAtomically(fifo, bytes, streams);
    ::close(keeper);
    drain.join();
    ::close(reader);
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(fs::is_fifo(fifo));
    WriteFileAtomically("/dev/null", "discarded", streams);

    // A socket, and a block device (of a number no driver has), are refused all the same.
    std::vector<fs::path> refused{MakeSocket(folder.path())};
    const fs::path block = folder / "block";
    if (::mknod(block.c_str(), S_IFBLK | 0600, makedev(241, 0)) == 0) refused.push_back(block);
    for (const fs::path& path : refused) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileAtomically(path, "x", streams); }),
                  "Cannot create file \"" + path.string() + "\". Not a regular file");
    }
}

TEST(WriteFileAtomically, PipeClosedByItsReaderIsAWriteFailure) {
    TempFolder folder;
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int keeper = ::open(fifo.c_str(), O_WRONLY);  // no end seen before the save writes
    std::thread closer([&] {
        ::fcntl(reader, F_SETFL, 0);
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(reader, &byte, 1);
        ::close(reader);
    });
    WriteOptions streams;
    streams.streams = true;
    // SIGPIPE would end the test program: the save must turn it into its write failure.
    EXPECT_EQ(MessageOf<EWriteError>(
                  [&] { WriteFileAtomically(fifo, std::string(1 << 20, 'x'), streams); }),
              "Stream write error");
    closer.join();
    ::close(keeper);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));

    // Such a signal that was already waiting, held back by the program, still waits after a
    // save, and the program's mask is as it was.
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGIO}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        const int status = testing::RunInChild([&] {
            sigset_t held, before, after, now;
            sigemptyset(&held);
            sigaddset(&held, signal);
            pthread_sigmask(SIG_SETMASK, &held, nullptr);
            pthread_sigmask(SIG_BLOCK, nullptr, &before);
            ::raise(signal);
            WriteFileAtomically(folder / "form.dfm", "new");
            WriteFileAtomically(folder / "form.dfm", "newer");
            pthread_sigmask(SIG_BLOCK, nullptr, &after);
            sigpending(&now);
            if (sigismember(&now, signal) != 1) return 1;
            for (const int other : {SIGPIPE, SIGXFSZ, SIGIO, SIGTERM, SIGINT, SIGRTMAX}) {
                if (sigismember(&after, other) != sigismember(&before, other)) return 2;
            }
            return 0;
        });
        EXPECT_EQ(status, 0);
    }
}

// Runs body in a child process that the permission bits bind: as itself when it is not root;
// as root, in a new user namespace, where it holds no rights over the machine's files.
template <typename Body>
int RunWithoutRootRights(Body body) {
    return testing::RunInChild([&] {
        if (::geteuid() == 0 && ::unshare(CLONE_NEWUSER) != 0) return 77;
        return body();
    });
}

TEST(SavePaneText, FolderWithoutWritePermissionIsWrittenInPlace) {
    TempFolder folder;
    fs::create_directory(folder / "locked");
    const fs::path path = folder / "locked" / "form.dfm";
    const fs::path readOnly = folder / "locked" / "read-only.dfm";
    WriteBytes(path, "old and longer content");
    WriteBytes(readOnly, "kept");
    fs::permissions(path, fs::perms(0666));
    fs::permissions(readOnly, fs::perms(0444));
    fs::permissions(folder / "locked", fs::perms(0555));
    const auto inode = [&] {
        struct stat info;
        ::stat(path.c_str(), &info);
        return info.st_ino;
    };
    const auto before = inode();
    const int status = RunWithoutRootRights([&] {
        // Beyond the file size limit, with SIGXFSZ left to end the program: the limit is found
        // before anything is written, and the file keeps its content.
        const rlimit limit{8, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        try {
            SavePaneText(path, u"longer than eight bytes");
            return 4;
        } catch (const EWriteError& error) {
            if (error.reason() != Reason(EFBIG) || ReadBytes(path) != "old and longer content") {
                return 5;
            }
        }
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        try {
            SavePaneText(path, u"new");
        } catch (const std::exception&) {
            return 1;
        }
        const std::string message = MessageOf<EFCreateError>([&] { SavePaneText(readOnly, u"x"); });
        return message == "Cannot create file \"" + readOnly.string() + "\". " + Reason(EACCES) ? 0
                                                                                                : 2;
    });
    fs::permissions(folder / "locked", fs::perms::owner_all);
    if (status == 77) GTEST_SKIP() << "no user namespace to drop root's rights in";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(inode(), before);  // the same file, written in place
    EXPECT_EQ(ReadBytes(readOnly), "kept");
    EXPECT_EQ(Names(folder / "locked"), (std::vector<std::string>{"form.dfm", "read-only.dfm"}));
}

// The rename that replaces a file needs only the folder's permission; a file that may not be
// written keeps its content all the same.
TEST(SavePaneText, ReadOnlyFileInAWritableFolderIsACreateFailure) {
    TempFolder folder;
    const fs::path readOnly = folder / "read-only.dfm";
    WriteBytes(readOnly, "kept");
    fs::permissions(readOnly, fs::perms(0444));
    fs::permissions(folder.path(), fs::perms(0777));
    const int status = RunWithoutRootRights([&] {
        const std::string message = MessageOf<EFCreateError>([&] { SavePaneText(readOnly, u"x"); });
        return message == "Cannot create file \"" + readOnly.string() + "\". " + Reason(EACCES) ? 0
                                                                                                : 2;
    });
    fs::permissions(folder.path(), fs::perms::owner_all);
    if (status == 77) GTEST_SKIP() << "no user namespace to drop root's rights in";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(readOnly), "kept");
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"read-only.dfm"}));
}

// Runs body in a child process, in user and mount namespaces of its own, with a tmpfs of 64 KiB
// mounted on folder: a file system that fills up. 77 when the system has no such namespaces.
template <typename Body>
int RunOnSmallFileSystem(const fs::path& folder, Body body) {
    return testing::RunInChild([&] {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
        const auto put = [](const char* file, const std::string& text) {
            std::ofstream out(file);
            out << text;
            return static_cast<bool>(out.flush());
        };
        put("/proc/self/setgroups", "deny");
        if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return 77;
        }
        return body();
    });
}

// A full disk: a file written in place (it has a second link) is refused before it is touched,
// since its new size cannot be reserved; a file replaced whole keeps its content too.
TEST(SavePaneText, FullFileSystemLeavesTheOldFiles) {
    TempFolder folder;
    const int status = RunOnSmallFileSystem(folder.path(), [&] {
        const std::string old(20000, 'o');
        const fs::path linked = folder / "linked.dfm";
        const fs::path single = folder / "single.dfm";
        WriteBytes(linked, old);
        WriteBytes(single, old);
        fs::create_hard_link(linked, folder / "other-link.dfm");
        const std::u16string text(60000, u'n');  // more than the file system has left
        int failures = 0;
        for (const fs::path& path : {linked, single}) {
            try {
                SavePaneText(path, text);
                failures |= 1;
            } catch (const EWriteError& error) {
                if (error.reason() != Reason(ENOSPC)) failures |= 2;
            }
            if (ReadBytes(path) != old) failures |= 4;
        }
        if (ReadBytes(folder / "other-link.dfm") != old) failures |= 8;
        if (Names(folder.path()) !=
            std::vector<std::string>{"linked.dfm", "other-link.dfm", "single.dfm"}) {
            failures |= 16;
        }
        // What fits is written, in place for the linked file.
        SavePaneText(linked, u"fits");
        if (ReadBytes(folder / "other-link.dfm") != "fits") failures |= 32;
        return failures;
    });
    if (status == 77) GTEST_SKIP() << "no user and mount namespaces to mount a tmpfs in";
    EXPECT_EQ(status, 0) << "1: saved, 2: other reason, 4 and 8: old content lost, 16: names, "
                            "32: linked file not written in place";
}

TEST(SavePaneText, FileWithOtherLinksIsWrittenInPlace) {
    TempFolder folder;
    const fs::path path = folder / "a.dfm";
    WriteBytes(path, "old content, longer than the new");
    fs::create_hard_link(path, folder / "b.dfm");
    const auto inode = fs::hard_link_count(path);
    SavePaneText(path, u"new");
    EXPECT_EQ(ReadBytes(folder / "b.dfm"), "new");
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(fs::hard_link_count(path), inode);
    EXPECT_TRUE(fs::equivalent(path, folder / "b.dfm"));
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"a.dfm", "b.dfm"}));
}

// In place, content of exactly the file size limit fits, one byte more is refused with the file
// untouched, and empty content empties the file.
TEST(SavePaneText, InPlaceWritesAtTheEdgesOfSize) {
    TempFolder folder;
    const fs::path path = folder / "a.dfm";
    WriteBytes(path, "old content");
    fs::create_hard_link(path, folder / "b.dfm");
    const int status = testing::RunInChild([&] {
        const rlimit limit{16, 16};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        try {
            WriteFileAtomically(path, std::string(16, 'x'));
            if (ReadBytes(folder / "b.dfm") != std::string(16, 'x')) return 2;
        } catch (const std::exception&) {
            return 1;
        }
        // One byte more is refused before anything is written, with SIGXFSZ left to end the
        // program.
        try {
            WriteFileAtomically(path, std::string(17, 'y'));
            return 6;
        } catch (const EWriteError& error) {
            if (error.reason() != SystemErrorText(EFBIG)) return 7;
            if (ReadBytes(folder / "b.dfm") != std::string(16, 'x')) return 8;
        }
        try {
            WriteFileAtomically(path, "");
            if (!ReadBytes(folder / "b.dfm").empty()) return 5;
        } catch (const std::exception&) {
            return 4;
        }
        return 0;
    });
    EXPECT_EQ(status, 0) << "1: the limit's size refused, 2: not written, 4: empty content "
                            "refused, 5: not emptied, 6: beyond the limit written, 7: another "
                            "reason, 8: changed";
}

// A file of one link is replaced by a new one: a program that has the old one open still
// reads the old content.
TEST(SavePaneText, FileOfOneLinkIsReplacedWhole) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old");
    std::ifstream held(path, std::ios::binary);
    SavePaneText(path, u"new");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), "old");
    EXPECT_EQ(ReadBytes(path), "new");
}

// An access ACL as the kernel stores it: version 2, then entries of tag, permissions and id.
std::string AccessAcl(unsigned namedUser) {
    std::string acl;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    const struct {
        std::uint16_t tag, perm;
        std::uint32_t id;
    } entries[] = {{0x01, 6, 0xFFFFFFFF},   // owner rw-
                   {0x02, 4, namedUser},    // one more user r--
                   {0x04, 4, 0xFFFFFFFF},   // group r--
                   {0x10, 4, 0xFFFFFFFF},   // mask r--
                   {0x20, 0, 0xFFFFFFFF}};  // others ---
    for (const auto& entry : entries) {
        put(entry.tag, 2);
        put(entry.perm, 2);
        put(entry.id, 4);
    }
    return acl;
}

std::optional<std::string> Attribute(const fs::path& path, const char* name) {
    char value[1024];
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    if (size < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(size));
}

TEST(SavePaneText, ReplacementKeepsExtendedAttributesAndAcl) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old");
    fs::permissions(path, fs::perms(0640));
    const std::string acl = AccessAcl(4321);
    if (::setxattr(path.c_str(), "user.corvalen.note", "kept", 4, 0) != 0 ||
        ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "no user attributes or ACLs here: " << Reason(errno);
    }
    const auto mode = fs::status(path).permissions();
    SavePaneText(path, u"new");
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(Attribute(path, "user.corvalen.note"), std::optional<std::string>("kept"));
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), std::optional<std::string>(acl));
    EXPECT_EQ(fs::status(path).permissions(), mode);  // the group stays r--
}

// A file that another program changed after it was read is left as it now is, whether it would
// be replaced or written in place.
TEST(WriteFileAtomically, FileChangedSinceItWasReadIsLeftAlone) {
    TempFolder folder;
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "two links" : "one link");
        const fs::path path = folder / "form.dfm";
        fs::remove(folder / "link.dfm");
        WriteBytes(path, "read\n");
        if (linked) fs::create_hard_link(path, folder / "link.dfm");
        FileIdentity identity;
        ASSERT_EQ(ReadBytes(path), ReadFileBytes(path, &identity));
        std::ofstream(path, std::ios::app) << "appended meanwhile\n";
        EXPECT_EQ(MessageOf<EFChangedError>(
                      [&] { WriteFileAtomically(path, "converted", WriteOptions{identity}); }),
                  "\"" + path.string() + "\" changed after it was read; it was left as it now is");
        EXPECT_EQ(ReadBytes(path), "read\nappended meanwhile\n");

        // Unchanged since the read, it is written.
        ReadFileBytes(path, &identity);
        WriteFileAtomically(path, "converted", WriteOptions{identity});
        EXPECT_EQ(ReadBytes(path), "converted");
    }
    FileIdentity identity;
    ReadFileBytes(folder / "form.dfm", &identity);
    fs::remove(folder / "form.dfm");
    EXPECT_EQ(MessageOf<EFChangedError>([&] {
                  WriteFileAtomically(folder / "form.dfm", "x", WriteOptions{identity});
              }).substr(0, 1),
              "\"");
    EXPECT_FALSE(fs::exists(folder / "form.dfm"));
}

// A change that keeps the size and sets the time of the last write back is still a change: the
// time of the last change of any kind cannot be set back.
TEST(WriteFileAtomically, ChangeWithItsTimeSetBackIsStillSeen) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "read\n");
    FileIdentity identity;
    ReadFileBytes(path, &identity);
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteBytes(path, "edit\n");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(MessageOf<EFChangedError>(
                  [&] { WriteFileAtomically(path, "converted", WriteOptions{identity}); }),
              "\"" + path.string() + "\" changed after it was read; it was left as it now is");
    EXPECT_EQ(ReadBytes(path), "edit\n");
}

// The new content goes to a new file as it is written; the target changes only at Commit, and
// not at all when the replacement is dropped.
TEST(FileReplacement, TargetChangesOnlyAtCommit) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "existing file" : "new file");
        fs::remove(path);
        if (existing) WriteBytes(path, "old");
        {
            FileReplacement dropped(path);
            dropped.Write("never ");
            dropped.Write("seen");
        }
        EXPECT_EQ(fs::exists(path), existing);
        FileReplacement replacement(path);
        const std::string piece(1 << 16, 'p');
        for (int i = 0; i < 64; ++i)
            replacement.Write(piece);
        if (existing) {
            EXPECT_EQ(ReadBytes(path), "old");
        }
        replacement.Commit();
        EXPECT_EQ(ReadBytes(path).size(), 64u << 16);
        EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"form.dfm"});
    }
}

// How many descriptors the process has open.
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Replacements committed with a batch wait in it: every target stays as it was until the
// batch's flush puts them in place. One whose file another program changed meanwhile is left
// with that change and fails alone; one destroyed before the flush is never put in place. Once
// the batch and its replacements are gone, no descriptor of theirs is left open.
TEST(FileReplacement, BatchPutsItsFilesInPlaceAtTheFlush) {
    TempFolder folder;
    const fs::path kept = folder / "kept.dfm", made = folder / "made.dfm",
                   changed = folder / "changed.dfm", dropped = folder / "dropped.dfm";
    for (const fs::path& path : {kept, changed, dropped})
        WriteBytes(path, "old");
    const std::size_t descriptors = OpenDescriptors();
    {
        SyncBatch batch;
        const auto replace = [&](const fs::path& path) {
            WriteOptions options;
            options.batch = &batch;
            if (fs::exists(path)) {
                FileIdentity identity;
                ReadFileBytes(path, &identity);
                options.expected = identity;
            }
            auto replacement = std::make_unique<FileReplacement>(path, options);
            replacement->Write("new");
            replacement->Commit();
            return replacement;
        };
        const auto keptReplacement = replace(kept);
        const auto madeReplacement = replace(made);
        const auto changedReplacement = replace(changed);
        replace(dropped);  // destroyed at once
        EXPECT_EQ(batch.Waiting(), 3u);
        EXPECT_EQ(ReadBytes(kept), "old");
        EXPECT_FALSE(fs::exists(made));
        std::ofstream(changed, std::ios::app) << " and more";

        batch.Flush();
        EXPECT_EQ(batch.Waiting(), 0u);
        EXPECT_NO_THROW(keptReplacement->Placed());
        EXPECT_NO_THROW(madeReplacement->Placed());
        EXPECT_EQ(
            MessageOf<EFChangedError>([&] { changedReplacement->Placed(); }),
            "\"" + changed.string() + "\" changed after it was read; it was left as it now is");
        EXPECT_EQ(ReadBytes(kept), "new");
        EXPECT_EQ(ReadBytes(made), "new");
        EXPECT_EQ(ReadBytes(changed), "old and more");
        EXPECT_EQ(ReadBytes(dropped), "old");
        EXPECT_EQ(Names(folder.path()),
                  (std::vector<std::string>{"changed.dfm", "dropped.dfm", "kept.dfm", "made.dfm"}));
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

// A program started with its standard input closed gets descriptor 0 for the first file it
// opens: a read and a spool file work there too, and the spool gives the descriptor back.
TEST(FileLayer, DescriptorZeroIsAnOrdinaryDescriptor) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "content");
    const int status = testing::RunInChild([&] {
        ::close(0);
        try {
            if (ReadFileBytes(path) != "content") return 1;
            std::string back;
            {
                SpoolFile spool;
                spool.Write("spooled");
                char buffer[4];
                spool.ReadBack(buffer, [&](std::string_view piece) { back += piece; });
            }
            if (back != "spooled") return 2;
        } catch (const std::exception&) {
            return 3;
        }
        return ::fcntl(0, F_GETFD) == -1 ? 0 : 4;  // 4: descriptor 0 left open
    });
    EXPECT_EQ(status, 0);
}

// A batch that goes before its waiting replacements leaves their targets as they were, and the
// replacements no longer reach it: another batch made in its place stays empty when they go.
TEST(FileReplacement, ABatchGoneFirstLeavesItsWaitingFilesAlone) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "old");
    std::optional<SyncBatch> batch(std::in_place);
    WriteOptions options;
    options.batch = &*batch;
    auto replacement = std::make_unique<FileReplacement>(path, options);
    replacement->Write("new");
    replacement->Commit();
    EXPECT_EQ(batch->Waiting(), 1u);
    batch.reset();
    batch.emplace();
    replacement.reset();
    EXPECT_EQ(batch->Waiting(), 0u);
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"form.dfm"});
}

// Asked to, a replacement whose content equals the file's leaves the file and its times alone,
// whether it would be replaced or written in place; a content that differs only in its last
// byte, or that is the old one with a byte more or less at its end, is written. Unasked (a
// save), it replaces the file all the same.
TEST(FileReplacement, UnchangedContentKeepsTheFile) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    const std::string content(300000, 'c');
    WriteOptions keeping;
    keeping.keepUnchanged = true;
    const auto times = [&] {
        struct stat info;
        ::stat(path.c_str(), &info);
        return std::make_pair(info.st_ino, info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1000000000);
    };
    std::string lastByte = content;
    lastByte.back() = 'd';
    for (const bool linked : {false, true}) {
        for (const std::string& changed :
             {lastByte, content + "c", content.substr(0, content.size() - 1)}) {
            SCOPED_TRACE(std::string(linked ? "in place, " : "replaced, ") +
                         std::to_string(changed.size()) + " bytes");
            fs::remove(folder / "link.dfm");
            WriteBytes(path, content);
            if (linked) fs::create_hard_link(path, folder / "link.dfm");
            const auto before = times();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            WriteFileAtomically(path, content, keeping);
            EXPECT_EQ(times(), before);
            WriteFileAtomically(path, changed, keeping);
            EXPECT_NE(times(), before);
            EXPECT_TRUE(ReadBytes(path) == changed);
            EXPECT_EQ(Names(folder.path()).size(), linked ? 2u : 1u);
        }
    }

    fs::remove(folder / "link.dfm");
    const auto written = times();
    WriteFileAtomically(path, ReadBytes(path));
    EXPECT_NE(times(), written);
}

// How many replacements a batch lets wait follows from the descriptors the process may open:
// four for each, after 64 for everything else, at least 16 and at most 4096.
TEST(SyncBatch, CapacityFollowsTheDescriptorLimit) {
    const std::pair<rlim_t, std::size_t> cases[] = {{16, 16},      {64, 16},      {127, 16},
                                                    {128, 16},     {132, 17},     {1000, 234},
                                                    {16384, 4080}, {16385, 4096}, {20000, 4096}};
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    for (const auto& [descriptors, capacity] : cases) {
        SCOPED_TRACE(std::to_string(descriptors) + " descriptors");
        if (descriptors > limit.rlim_max) continue;  // the hard limit cannot be raised
        const int status = testing::RunInChild([&, descriptors = descriptors] {
            const rlimit lowered{descriptors, limit.rlim_max};
            if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return 3;
            return SyncBatch::Capacity() == capacity ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
    }
}

// Our own processes lock a file from the read to the replace: another waits, then fails naming
// the file; a reader that waited reads the file that replaced the one it waited for.
TEST(FileLock, SecondProcessOfOursWaitsThenFails) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "first");
    std::optional<FileReader> holder(std::in_place, path, ReadOptions{FileLock::Exclusive, true});
    {
        WriteOptions waiting;
        waiting.lockWait = std::chrono::milliseconds(100);
        const std::string reason = "Another Corvalen program is writing it (waited 1 s)";
        EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileAtomically(path, "x", waiting); }),
                  "Cannot create file \"" + path.string() + "\". " + reason);
        ReadOptions reading{FileLock::Shared, true, std::chrono::milliseconds(100)};
        EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadFileBytes(path, nullptr, reading); }),
                  "Cannot open file \"" + path.string() + "\". " + reason);
        EXPECT_EQ(ReadBytes(path), "first");

        // The holder's own replacement goes through while it holds the lock.
        std::string second;
        std::thread waiter([&] {
            FileReader reader(path, ReadOptions{FileLock::Exclusive, true});
            std::string bytes(64, '\0');
            bytes.resize(reader.Read(bytes));
            second = bytes;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        WriteOptions held;
        held.expected = holder->Identity();
        held.lockedBy = &*holder;
        EXPECT_NO_THROW(WriteFileAtomically(path, "replaced", held));
        EXPECT_TRUE(second.empty()) << "the waiting reader did not wait";
        holder.reset();
        waiter.join();
        EXPECT_EQ(second, "replaced");
    }
}

// A read without a lock is never held back by our lock and takes none itself; readers with a
// shared lock do not hold each other back, while a writer waits for them.
TEST(FileLock, ReadsWithoutALockOrWithASharedOneGoThrough) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    WriteBytes(path, "first");
    const auto brief = [](FileLock lock) {
        return ReadOptions{lock, true, std::chrono::milliseconds(50)};
    };
    {
        const FileReader holder(path, brief(FileLock::Exclusive));
        EXPECT_EQ(ReadFileBytes(path, nullptr, brief(FileLock::None)), "first");
        const FileReader unlocked(path, brief(FileLock::None));
    }
    {
        const FileReader unlocked(path, brief(FileLock::None));
        EXPECT_NO_THROW(FileReader(path, brief(FileLock::Exclusive)));
    }
    const FileReader shared(path, brief(FileLock::Shared));
    EXPECT_EQ(ReadFileBytes(path, nullptr, brief(FileLock::Shared)), "first");
    WriteOptions waiting;
    waiting.lockWait = std::chrono::milliseconds(50);
    EXPECT_THROW(WriteFileAtomically(path, "x", waiting), EFCreateError);
    EXPECT_EQ(ReadBytes(path), "first");
}

// A group member saving another user's file in a shared folder cannot give a new file that
// user: the file is written in place and keeps its owner, group, mode and inode.
TEST(SavePaneText, AnotherUsersFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of two other users here";
    TempFolder folder;
    const fs::path shared = folder / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, 2000), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0770), 0);
    ::chmod(folder.path().c_str(), 0755);
    const fs::path path = shared / "f.dfm";
    WriteBytes(path, "old content of the owner");
    ASSERT_EQ(::chown(path.c_str(), 1001, 2000), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const int status = testing::RunInChild([&] {
        const gid_t groups[] = {2000};
        if (::setgroups(1, groups) != 0 || ::setresgid(1002, 1002, 1002) != 0 ||
            ::setresuid(1002, 1002, 1002) != 0) {
            return 3;
        }
        try {
            SavePaneText(path, u"saved by the group member");
        } catch (const std::exception&) {
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(ReadBytes(path), "saved by the group member");
    EXPECT_EQ(after.st_uid, 1001u);
    EXPECT_EQ(after.st_gid, 2000u);
    EXPECT_EQ(after.st_mode & 07777, 0660u);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Names(shared), std::vector<std::string>{"f.dfm"});
}

// A folder whose path leaves no room for a longer name beside the file: the new file is made
// and named relative to the folder, with a short name where the long one does not fit.
TEST(SavePaneText, FolderPathNearTheLimit) {
    TempFolder folder;
    fs::path deep = folder.path();
    while (deep.string().size() < PATH_MAX - 300)
        deep /= std::string(200, 'd');
    deep /= std::string(PATH_MAX - 20 - deep.string().size(), 'e');
    fs::create_directories(deep);
    const fs::path path = deep / "f.dfm";
    ASSERT_LT(path.string().size(), static_cast<std::size_t>(PATH_MAX));
    WriteBytes(path, "old");
    SavePaneText(path, u"new");
    EXPECT_EQ(ReadBytes(path), "new");
    SavePaneText(deep / "fresh.dfm", u"made");
    EXPECT_EQ(ReadBytes(deep / "fresh.dfm"), "made");
    EXPECT_EQ(Names(deep), (std::vector<std::string>{"f.dfm", "fresh.dfm"}));
}

// The pane shows U+FFFD for bytes the code page does not define; the load says where the first
// one was, and in which code page.
TEST(LoadPaneText, SaysWhereTheCodePageLeftBytesUndefined) {
    TempFolder folder;
    const fs::path path = folder / "form.dfm";
    const struct {
        std::string bytes;
        std::optional<std::size_t> offset;
    } cases[] = {
        {"ab\xFF"
         "c\n",
         2},
        {"\xE4\xB8\xAD\xE4\xB8", 3},  // cut short at the end
        {"\xE4\xB8\xAD", std::nullopt},
        {"\xEF\xBB\xBF\xE4\xB8\xAD", std::nullopt},  // UTF-8 behind its mark is no code page
    };
    // One answer for all the loads: each load says anew, with nothing left from the one before.
    std::optional<UndefinedBytes> undefined;
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        WriteBytes(path, c.bytes);
        const std::u16string text = LoadPaneText(path, &undefined);
        ASSERT_EQ(undefined.has_value(), c.offset.has_value());
        if (!c.offset) continue;
        EXPECT_EQ(undefined->offset, *c.offset);
        EXPECT_EQ(undefined->codePage, AnsiCodePageName());
        EXPECT_NE(text.find(u'\uFFFD'), std::u16string::npos);
    }
}

// The system's reasons come in the locale's character set; the messages are UTF-8.
TEST(SystemErrorText, ConvertedFromTheLocaleCharacterSet) {
    if (!testing::ScopedLocale::Installed("zh_CN.GBK")) {
        GTEST_SKIP() << "zh_CN.GBK is not installed (scripts/setup.sh makes it)";
    }
    const int status = testing::RunInChild([] {
        ::unsetenv("LANGUAGE");
        if (!std::setlocale(LC_ALL, "zh_CN.GBK")) return 3;
        return SystemErrorText(ENOENT) == "没有那个文件或目录" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

#endif

#ifndef _WIN32
TEST(SystemErrorText, DescriptionWithoutTrailingBlanksOrFullStops) {
    for (int error : {ENOENT, EACCES, EISDIR, ENOSPC, 0, 99999}) {
        const std::string text = SystemErrorText(error);
        SCOPED_TRACE(error);
        EXPECT_FALSE(text.empty());
        const char last = text.back();
        EXPECT_TRUE(last != '.' && last != ' ' && static_cast<unsigned char>(last) >= ' ') << text;
    }
#ifdef __GLIBC__
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemErrorText(EISDIR), "Is a directory");
    // Some translations end in a full stop, which goes.
    const int status = testing::RunInChild([] {
        ::setenv("LANGUAGE", "it", 1);
        if (!std::setlocale(LC_ALL, "en_US.UTF-8")) return 3;
        return SystemErrorText(ESHUTDOWN) ==
                       "Impossibile inviare dopo l'arresto del socket di destinazione"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
#endif
}
#endif

}  // namespace
}  // namespace corvalen
