// The tool's engine, which converts in pieces and copies the bytes it does not change, held
// against the whole-text conversions with the input cut into pieces of every size that matters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "CodeConversion.h"
#include "ConversionEngine.h"
#include "EnginePosition.h"
#include "EngineReference.h"
#include "EngineText.h"
#include "FileSystem.h"
#include "PaneFile.h"
#include "PaneTestSupport.h"
#include "PaneTextErrors.h"
#include "TextEncoding.h"
#include "UnitText.h"
#include "Utf16.h"

namespace corvalen::cli {
namespace {

using corvalen::testing::Hex;
using corvalen::testing::MessageOf;

const std::size_t kPieceSizes[] = {1, 2, 3, 7, 64, kDefaultPieceSize};
const std::filesystem::path kPath = "/forms/form.dfm";

struct Converted {
    std::string bytes;
    bool changed = false;
};

Converted Convert(Command command, std::string_view bytes, std::size_t pieceSize,
                  const EngineOutput& output = {std::nullopt, true, TextEncoding::Ansi},
                  std::optional<TextEncoding> forced = std::nullopt) {
    ConversionEngine engine(pieceSize);
    StringSource source(bytes);
    StringSink sink;
    const ConvertResult result =
        engine.Convert(command, EngineInput{&source, kPath, true, forced}, output, sink);
    return {sink.out, result.changed};
}

const std::u16string kTexts[] = {
    u"Caption = 'Version '#20013#25991' (beta)'\r\n",
    u"'abc'#20013'def'#25991\n'x'#55357#56832'y'\r\n#65#20013 #20013#65",
    u"Caption = '中文' 'a中b' '😀' 'it''s中' ''''\r\n'中''s' '''中' 'a''中'",
    u"#$4E2D#x4e2d #+200, # 200,#-200,#20abc#200133#1046a#70000#65600#",
    u"''#20013 #20013'it''s' 'x'#20013#65'y'\r\n'never closed #20013\r\n more '中",
    u"a\r#20013\rb\n\n\r\n'\r\n中'",
    // Halves of a pair, one decoded from a code and one as it stands, make one character.
    u"a = #55357'\xDE00'\r\nb = '\xD83D'#56832",
    test::Repeat(u"#20013", 300) + u"'x'" + test::Repeat(u"中", 300) + u"\r\n'" +
        test::Repeat(u"中", 300) + u"'",
    u"",
    u"'",
    u"#",
    u"#2001",
    u"'中",
};

struct InputForm {
    TextEncoding encoding;
    std::optional<TextEncoding> forced;
};

const InputForm kInputs[] = {
    {TextEncoding::Ansi, std::nullopt},  // UTF-8 here: the tests run under C.UTF-8
    {TextEncoding::Utf8Bom, std::nullopt},       {TextEncoding::Utf16LEBom, std::nullopt},
    {TextEncoding::Utf16BEBom, std::nullopt},    {TextEncoding::Utf16LE, TextEncoding::Utf16LE},
    {TextEncoding::Utf8Bom, TextEncoding::Utf8},  // a mark skipped as --from names its encoding
};

const EngineOutput kOutputs[] = {
    {std::nullopt, true, TextEncoding::Ansi},
    {TextEncoding::Utf8, false, TextEncoding::Ansi},
    {TextEncoding::Utf16BEBom, false, TextEncoding::Ansi},
    {std::nullopt, false, TextEncoding::Ansi},
};

// Every text, input encoding, output encoding and piece size gives the whole text's bytes; a
// text the output cannot hold fails at every piece size.
TEST(ConversionEngine, GivesTheWholeTextsBytesWhereverThePiecesEnd) {
    for (const std::u16string& text : kTexts) {
        for (const InputForm& input : kInputs) {
            std::string bytes;
            try {
                bytes = EncodeText(text, input.encoding);
            } catch (const EUnencodableError&) {
                continue;  // the ANSI code page on Windows
            }
            for (const Command command : {Command::Decode, Command::Encode}) {
                for (const EngineOutput& output : kOutputs) {
                    std::optional<std::string> expected;
                    try {
                        expected = WholeText(command, bytes, output, input.forced);
                    } catch (const EUnencodableError&) {
                    }
                    for (const std::size_t size : kPieceSizes) {
                        SCOPED_TRACE(test::Show(text) + " from " + Hex(bytes.substr(0, 3)) +
                                     ", piece " + std::to_string(size) +
                                     (command == Command::Decode ? ", decode" : ", encode"));
                        if (expected) {
                            EXPECT_EQ(
                                Hex(Convert(command, bytes, size, output, input.forced).bytes),
                                Hex(*expected));
                        } else {
                            EXPECT_THROW(Convert(command, bytes, size, output, input.forced),
                                         ConversionError);
                        }
                    }
                }
            }
        }
    }
}

// Decoded units that gather in a run are written a few thousand at a time: a surrogate pair
// never parts there, whether the run is written straight or through UTF-16.
TEST(ConversionEngine, LongRunsOfCodesKeepTheirPairsTogether) {
    // A pair, then a unit that joins the run, then pairs: some pair lies across every flush.
    const std::u16string text =
        u"C = #55357#56832#20013" + test::Repeat(u"#55357#56832", 2100) + u"'x'#55357#56832\r\n";
    const std::string bytes = EncodeText(text, TextEncoding::Utf8Bom);
    // Outputs that hold every character (the system's code page may not: Windows-1252).
    const EngineOutput outputs[] = {{std::nullopt, true, TextEncoding::Ansi},
                                    {TextEncoding::Utf8, false, TextEncoding::Ansi},
                                    {TextEncoding::Utf16BEBom, false, TextEncoding::Ansi}};
    for (const EngineOutput& output : outputs) {
        const std::string expected = WholeText(Command::Decode, bytes, output);
        for (const std::size_t size : {std::size_t{7}, kDefaultPieceSize}) {
            SCOPED_TRACE("piece " + std::to_string(size));
            EXPECT_EQ(Hex(Convert(Command::Decode, bytes, size, output).bytes), Hex(expected));
        }
    }
}

// "changed" says whether the bytes written differ from the bytes read, which decides whether an
// in-place conversion writes at all.
TEST(ConversionEngine, SaysWhetherItChangedTheBytes) {
    for (const std::size_t size : {std::size_t{1}, kDefaultPieceSize}) {
        EXPECT_FALSE(Convert(Command::Decode, "\xEF\xBB\xBF'abc'#65\r\n", size).changed);
        EXPECT_TRUE(Convert(Command::Decode, "\xEF\xBB\xBF'abc'#20013\r\n", size).changed);
        EXPECT_FALSE(Convert(Command::Encode, "\xEF\xBB\xBF'abc'#20013\r\n", size).changed);
        EXPECT_TRUE(Convert(Command::Encode, "\xEF\xBB\xBF'a\xE4\xB8\xAD'", size).changed);
        EXPECT_TRUE(
            Convert(Command::Decode, "x", size, {TextEncoding::Utf16LE, false, TextEncoding::Ansi})
                .changed);
    }
}

std::optional<CheckDifference> Check(std::string_view bytes, std::size_t pieceSize,
                                     std::size_t context = 200) {
    ConversionEngine engine(pieceSize);
    StringSource source(bytes);
    return engine.Check(EngineInput{&source, kPath, true, std::nullopt}, context);
}

std::string Describe(const std::optional<CheckDifference>& d) {
    if (!d) return "the same";
    return std::to_string(d->line) + ":" + std::to_string(d->column) + " - " + d->text + " + " +
           d->back;
}

TEST(ConversionEngine, ChecksAsTheWholeTextWouldWherePiecesEnd) {
    std::vector<std::u16string> texts(std::begin(kTexts), std::end(kTexts));
    texts.push_back(u"a\r\n#$4E2D");          // a hex code comes back in decimal
    texts.push_back(u"a #20013\r\n#020013");  // a leading zero
    texts.push_back(u"x\r\nab#55357\r\nz");   // a lone surrogate shown as U+FFFD
    texts.push_back(u"'😀'#$4E2D");            // a pair counts once in the column
    texts.push_back(test::Repeat(u"ab ", 150) + u"#$4E2D" + test::Repeat(u" cd", 150));
    texts.push_back(u"#0200\r\n");  // at the CR of a line's end
    texts.push_back(u"ab #0200");   // the line's end as far after as the context reaches
    texts.push_back(u"\uD55C #$4E2D \uD7FF\uE000");  // no surrogates, though near them
    texts.push_back(u"a\r\n#910'");                  // what comes back is shorter than the text
    texts.push_back(u"a = #55357#56832");            // a run held until the text's end
    for (const std::u16string& text : texts) {
        for (const TextEncoding encoding :
             {TextEncoding::Utf8Bom, TextEncoding::Utf16LEBom, TextEncoding::Utf16BEBom}) {
            std::string bytes;
            try {
                bytes = EncodeText(text, encoding);
            } catch (const EUnencodableError&) {
                continue;
            }
            // Contexts that reach the line's ends exactly, fall short of them, or go past.
            for (const std::size_t context : {0, 1, 2, 3, 4, 5, 6, 200}) {
                const std::string expected = Describe(WholeCheck(text, context));
                for (const std::size_t size : kPieceSizes) {
                    SCOPED_TRACE(test::Show(text) + ", piece " + std::to_string(size));
                    EXPECT_EQ(Describe(Check(bytes, size, context)), expected);
                }
            }
        }
    }
}

// check keeps only some of the text before the place compared: on a line longer than that, the
// column counts on from where the kept text starts, and the report is cut as the whole text's.
TEST(ConversionEngine, ChecksALineLongerThanItKeeps) {
    const std::u16string texts[] = {
        u"x\r\n" + test::Repeat(u"a", 100000) + u" #$4E2D " + test::Repeat(u"z", 300) + u"\r\n",
        test::Repeat(u"中", 50000) + u"#$4E2D",
        test::Repeat(u"😀", 30000) + u"#$4E2D",  // four bytes a character
        test::Repeat(u"ab\r\n", 30000) + test::Repeat(u"b", 80000) + u"#0200\r\nc",
    };
    for (const std::u16string& text : texts) {
        for (const TextEncoding encoding : {TextEncoding::Utf8Bom, TextEncoding::Utf16LEBom}) {
            const std::string bytes = EncodeText(text, encoding);
            for (const std::size_t context : {std::size_t{200}, std::size_t{3}}) {
                const std::string expected = Describe(WholeCheck(text, context));
                for (const std::size_t size :
                     {std::size_t{7}, std::size_t{4096}, kDefaultPieceSize}) {
                    SCOPED_TRACE(test::Show(text.substr(0, 8)) + ", piece " + std::to_string(size));
                    EXPECT_EQ(Describe(Check(bytes, size, context)), expected);
                }
            }
        }
    }
}

// check reads the whole file even after a difference: what decode would refuse further on
// fails check too, with the whole-file reader's message.
TEST(ConversionEngine, CheckRefusesWhatComesAfterADifference) {
    const std::u16string differs = u"C = #$4E2D\r\n" + test::Repeat(u"a", 5000);
    const std::string utf8 = EncodeText(differs, TextEncoding::Utf8Bom);
    const std::string inputs[] = {
        EncodeText(differs, TextEncoding::Utf16LEBom) + "x",
        utf8 + "\xE4\xB8",
        utf8 + std::string(1, '\0'),
    };
    for (const std::string& bytes : inputs) {
        const std::string expected = MessageOf<std::runtime_error>(
            [&] { DecodeFileBytes(bytes, kPath, std::nullopt, Reading::Strict); });
        ASSERT_THAT(expected, ::testing::HasSubstr("Cannot read file"));
        for (const std::size_t size : {std::size_t{7}, kDefaultPieceSize}) {
            SCOPED_TRACE(Hex(bytes.substr(bytes.size() - 3)) + ", piece " + std::to_string(size));
            EXPECT_EQ(MessageOf<std::runtime_error>([&] { Check(bytes, size); }), expected);
        }
    }
}

// Line numbers count on past many pieces, in messages and in check's report.
TEST(ConversionEngine, CountsLinesAcrossPieces) {
    const std::string lines = std::string(300000, '\n') + "ab #$4E2D\n";
    for (const std::size_t size : {std::size_t{7}, std::size_t{4096}, kDefaultPieceSize}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Describe(Check(lines, size)), "300001:5 - ab #$4E2D + ab #20013");
        EXPECT_EQ(MessageOf<ConversionError>([&] {
                      Convert(Command::Decode, std::string(300000, '\n') + "ab #55357\n", size,
                              {TextEncoding::Utf8, false, TextEncoding::Ansi});
                  }),
                  FullPathText(kPath) +
                      ": the converted text holds a lone surrogate (U+D83D) on line 300001, "
                      "column 5, which UTF-8 cannot hold; nothing was written (--to "
                      "utf-16le-bom keeps it)");
    }
}

// What the tool refuses, with the same message wherever the pieces end.
TEST(ConversionEngine, RefusesWithTheSameMessageWhereverThePiecesEnd) {
    const std::string lone16 = "\xFF\xFE" + std::string("a\0\r\0\n\0'\0\x3D\xD8'\0", 12);
    struct Case {
        std::string bytes;
        EngineOutput output;
        std::string message;
        Command command = Command::Decode;
    };
    const EngineOutput keep{std::nullopt, true, TextEncoding::Ansi};
    const EngineOutput utf8{TextEncoding::Utf8, false, TextEncoding::Ansi};
    const std::string path = FullPathText(kPath);
    const std::string file = "Cannot read file \"" + path + "\". ";
    const std::string outside =
        EncodeText(u"A = 'x'\r\nB\xD800 = 'y'#20013", TextEncoding::Utf16LEBom);
    const std::string outsideMessage =
        path +
        ": the converted text holds a lone surrogate (U+D800) on line 2, column 2, which "
        "UTF-8 cannot hold; nothing was written (--to utf-16le-bom keeps it)";
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "abc\xE4\xB8",
         keep, file + "Not valid UTF-8 at byte 6"},
        {"\xEF\xBB\xBF"
         "ab\xC0\x80",
         keep, file + "Not valid UTF-8 at byte 5"},
        {"\xEF\xBB\xBF"
         "ab\xED\xA0\x80",
         keep, file + "Not valid UTF-8 at byte 5"},
        {"\xEF\xBB\xBF"
         "ab\xF0\x80\x80\x80",
         keep, file + "Not valid UTF-8 at byte 5"},
        {std::string("\xEF\xBB\xBF"
                     "ab\0c",
                     7),
         keep, file + "Contains a NUL character at byte 5; a binary form file is not text"},
        {std::string("\xEF\xBB\xBF"
                     "ab\0\xFF",
                     7),
         keep, file + "Contains a NUL character at byte 5; a binary form file is not text"},
        {std::string("\xFF\xFE"
                     "a\0\0\0",
                     6),
         keep, file + "Contains a NUL character at byte 4; a binary form file is not text"},
        {std::string("\xFF\xFE"
                     "a\0b",
                     5),
         keep, file + "UTF-16 text with an odd number of bytes (3 after the mark)"},
        {"\xEF\xBB\xBFx\r\n #55296", utf8,
         path + ": the converted text holds a lone surrogate (U+D800) on line 2, column "
                "3, which UTF-8 cannot hold; nothing was written (--to utf-16le-bom keeps it)"},
        {lone16, utf8,
         path + ": the converted text holds a lone surrogate (U+D83D) on line 2, column "
                "2, which UTF-8 cannot hold; nothing was written (--to utf-16le-bom keeps it)"},
        // A pair before it in the same run is one character.
        {"\xEF\xBB\xBFx\r\nC = #55357#56832#55296", utf8,
         path + ": the converted text holds a lone surrogate (U+D800) on line 2, column "
                "7, which UTF-8 cannot hold; nothing was written (--to utf-16le-bom keeps it)"},
        // Outside the literals neither conversion touches it, and both refuse it alike.
        {outside, utf8, outsideMessage, Command::Decode},
        {outside, utf8, outsideMessage, Command::Encode},
    };
    for (const Case& c : cases) {
        for (const std::size_t size : kPieceSizes) {
            SCOPED_TRACE(Hex(c.bytes) + ", piece " + std::to_string(size));
            EXPECT_EQ(
                MessageOf<std::runtime_error>([&] { Convert(c.command, c.bytes, size, c.output); }),
                c.message);
        }
    }
}

#ifndef _WIN32
using corvalen::testing::ScopedLocale;

// In code pages where one character has two byte forms, or where an accent joins the letter
// before it, decoding a file and encoding it again gives back every byte, both those that no
// conversion touched and the codes.
TEST(ConversionEngine, RoundTripsKeepEveryByteInEveryCodePage) {
    struct Case {
        const char* locale;
        std::string untouched;  // bytes that decode and encode again differently
        std::string codes;      // codes of characters the code page holds
    };
    const Case cases[] = {
        {"ja_JP.WINDOWS-31J", "\xED\x40\x81\x5C", "#20013#12450"},
        {"zh_TW.BIG5", "\xA2\xCC\xA4\x51", "#20013#25991"},
        {"vi_VN.CP1258",
         "a\xEC"
         "e\xF2",
         "#225#233"},
        {"vi_VN.TCVN",
         "a\xB3"
         "\x01",
         "#225#233"},
        {"zh_CN.GBK", "\xD6\xD0\xA1\xA4", "#20013#25991"},
        {"en_US.ISO-8859-1", "\xE9\xFF", "#233#255"},
    };
    for (const Case& c : cases) {
        if (!ScopedLocale::Installed(c.locale)) {
            ADD_FAILURE() << c.locale << " is not installed (scripts/setup.sh makes it)";
            continue;
        }
        const ScopedLocale locale(c.locale);
        const std::string form = "N = " + c.untouched + "\r\nC = 'x'" + c.codes + "'y'\r\n" +
                                 "D = " + c.codes + "\r\n" + c.untouched;
        for (const std::size_t size : {std::size_t{1}, std::size_t{7}, kDefaultPieceSize}) {
            SCOPED_TRACE(std::string(c.locale) + ", piece " + std::to_string(size));
            const Converted decoded = Convert(Command::Decode, form, size);
            EXPECT_TRUE(decoded.changed);
            EXPECT_EQ(Hex(decoded.bytes.substr(0, 6 + c.untouched.size())),
                      Hex(form.substr(0, 6 + c.untouched.size())));
            const Converted encoded = Convert(Command::Encode, decoded.bytes, size);
            EXPECT_EQ(Hex(encoded.bytes), Hex(form));
            // Encoding a file that holds codes only leaves it as it is.
            EXPECT_EQ(Hex(Convert(Command::Encode, form, size).bytes), Hex(form));
        }
    }
}

// In a multi-byte code page the engine scans the bytes; its result must be the whole text's.
TEST(ConversionEngine, GivesTheWholeTextsBytesInCodePages) {
    for (const char* name : {"zh_CN.GBK", "zh_CN.GB18030", "zh_TW.BIG5", "en_US.ISO-8859-1",
                             "en_US.CP1252", "vi_VN.TCVN"}) {
        if (!ScopedLocale::Installed(name)) {
            ADD_FAILURE() << name << " is not installed (scripts/setup.sh makes it)";
            continue;
        }
        const ScopedLocale locale(name);
        std::vector<std::u16string> texts(std::begin(kTexts), std::end(kTexts));
        // Characters that TCVN writes as bytes below 0x20, in pieces that look like ASCII.
        texts.push_back(u"N\u00DA = 'x\u00DA\u1EE4' #218#7908\r\n" + test::Repeat(u"ab", 20) +
                        u"\u00DA'\u00DA'");
        // Characters that CP1252 holds and ISO-8859-1 does not.
        texts.push_back(u"C = '\u20AC\u00E9\u2122' #8364#233#8482\r\n");
        for (const std::u16string& text : texts) {
            std::string bytes;
            try {
                bytes = EncodeText(text, TextEncoding::Ansi);
            } catch (const EUnencodableError&) {
                continue;
            }
            for (const Command command : {Command::Decode, Command::Encode}) {
                for (const EngineOutput& output : kOutputs) {
                    std::optional<std::string> expected;
                    try {
                        expected = WholeText(command, bytes, output);
                    } catch (const EUnencodableError&) {
                    }
                    for (const std::size_t size :
                         {std::size_t{1}, std::size_t{7}, kDefaultPieceSize}) {
                        SCOPED_TRACE(std::string(name) + ": " + test::Show(text) + ", piece " +
                                     std::to_string(size));
                        if (expected) {
                            EXPECT_EQ(Hex(Convert(command, bytes, size, output).bytes),
                                      Hex(*expected));
                        } else {
                            EXPECT_THROW(Convert(command, bytes, size, output), ConversionError);
                        }
                    }
                }
                SCOPED_TRACE(std::string(name) + ": " + test::Show(text));
                EXPECT_EQ(Describe(Check(bytes, 7)), Describe(WholeCheck(text, 200)));
            }
        }
        // Bytes the code page does not define are refused with their offset.
        EXPECT_THAT(MessageOf<EInvalidBytesError>(
                        [&] { Convert(Command::Decode, std::string("abc\xFF\xFF", 5), 2); }),
                    ::testing::AnyOf(::testing::HasSubstr(" at byte 3"), "no exception"));
    }
}
// Bytes that the locale's character set refuses: decode and encode into either output, and
// check, fail with the whole-file reader's message wherever the pieces end.
void ExpectRefusedAsByTheWholeFileReader(const std::string& bytes) {
    const std::string expected = MessageOf<std::runtime_error>(
        [&] { DecodeFileBytes(bytes, kPath, std::nullopt, Reading::Strict); });
    ASSERT_NE(expected, "no exception") << Hex(bytes);
    const EngineOutput keep{std::nullopt, true, TextEncoding::Ansi};
    const EngineOutput utf8{TextEncoding::Utf8, false, TextEncoding::Ansi};
    for (const std::size_t size : kPieceSizes) {
        SCOPED_TRACE(Hex(bytes) + ", piece " + std::to_string(size));
        for (const Command command : {Command::Decode, Command::Encode}) {
            for (const EngineOutput& output : {keep, utf8}) {
                EXPECT_EQ(
                    MessageOf<std::runtime_error>([&] { Convert(command, bytes, size, output); }),
                    expected);
            }
        }
        EXPECT_EQ(MessageOf<std::runtime_error>([&] { Check(bytes, size); }), expected);
    }
}

// In a code page whose second bytes include ASCII ones (GBK), a piece is taken for ASCII only
// when every byte of it is; a NUL is named as such, at its own offset.
TEST(ConversionEngine, MultiByteCodePageBytesAndNul) {
    if (!ScopedLocale::Installed("zh_CN.GBK")) {
        ADD_FAILURE() << "zh_CN.GBK is not installed (scripts/setup.sh makes it)";
        return;
    }
    const ScopedLocale locale("zh_CN.GBK");
    const EngineOutput keep{std::nullopt, true, TextEncoding::Ansi};
    const EngineOutput utf8{TextEncoding::Utf8, false, TextEncoding::Ansi};
    for (const std::size_t size : kPieceSizes) {
        SCOPED_TRACE("piece " + std::to_string(size));
        // 81 40 is U+4E02, a lead byte and an "@".
        EXPECT_EQ(Hex(Convert(Command::Decode, "\x81\x40 = 1\n", size, utf8).bytes),
                  Hex("\xE4\xB8\x82 = 1\n"));
        EXPECT_EQ(Hex(Convert(Command::Decode, "C = '\x81\x40'\n", size, keep).bytes),
                  Hex("C = '\x81\x40'\n"));
        const std::string file = "Cannot read file \"" + FullPathText(kPath) + "\". ";
        for (const EngineOutput& output : {keep, utf8}) {
            EXPECT_EQ(MessageOf<std::runtime_error>([&] {
                          Convert(Command::Decode, std::string("a\0b\n", 4), size, output);
                      }),
                      file + "Contains a NUL character at byte 1; a binary form file is not text");
        }
    }
    // Whichever of a NUL and bytes GBK does not define comes first is the one named, by every
    // command, as the whole-file reader names it.
    const std::string inputs[] = {
        std::string("C = 'ab\x81 c\0'\n", 13),
        std::string("C = 'ab\x81\0'\n", 11),
        std::string("C = 'a\0\x81\x20'\n", 12),
        std::string("C = '\xD6\xD0\xD6\xD0\xD6\xD0\xD6\xD0\xD6\xD0\xD6'", 16),
    };
    for (const std::string& bytes : inputs)
        ExpectRefusedAsByTheWholeFileReader(bytes);
    // 0x80, the byte above ASCII, which Windows-31J leaves undefined.
    if (!ScopedLocale::Installed("ja_JP.WINDOWS-31J")) {
        ADD_FAILURE() << "ja_JP.WINDOWS-31J is not installed (scripts/setup.sh makes it)";
        return;
    }
    const ScopedLocale japanese("ja_JP.WINDOWS-31J");
    ExpectRefusedAsByTheWholeFileReader("C = 'ab\x80'\n");
    ExpectRefusedAsByTheWholeFileReader("C = 'abcdefghijklmnopqrstu\x80'\n");
}

// A single-byte code page that leaves some bytes undefined (0x81 in CP1252): those bytes are
// refused, and a NUL before them is named instead, by every command as the whole-file reader
// names them; codes of characters it lacks are refused when decoding into it.
TEST(ConversionEngine, SingleByteCodePageRefusesTheBytesItLeavesUndefined) {
    if (!ScopedLocale::Installed("en_US.CP1252")) {
        ADD_FAILURE() << "en_US.CP1252 is not installed (scripts/setup.sh makes it)";
        return;
    }
    const ScopedLocale locale("en_US.CP1252");
    const EngineOutput keep{std::nullopt, true, TextEncoding::Ansi};
    const std::string inputs[] = {
        "C = 'caf\xE9 \x80'\r\nD = '\x81'\r\n",
        std::string("C = 'a\0\x81'", 9),
        std::string("C = 'a\x81\0'", 9),
        std::string("C = 'a'\r\n\0", 11),
    };
    for (const std::string& bytes : inputs)
        ExpectRefusedAsByTheWholeFileReader(bytes);
    const std::string path = FullPathText(kPath);
    for (const std::size_t size : kPieceSizes) {
        SCOPED_TRACE("piece " + std::to_string(size));
        EXPECT_EQ(Hex(Convert(Command::Decode, "C = #8364#233'x'\r\n", size, keep).bytes),
                  Hex("C = '\x80\xE9x'\r\n"));
        EXPECT_EQ(Hex(Convert(Command::Encode, "C = '\x80\xE9x'\r\n", size, keep).bytes),
                  Hex("C = #8364#233'x'\r\n"));
        EXPECT_EQ(MessageOf<ConversionError>(
                      [&] { Convert(Command::Decode, "A\r\nC = 'x'#233#129", size, keep); }),
                  path +
                      ": the converted text holds U+0081 on line 2, column 8, which CP1252 "
                      "cannot hold; nothing was written (--to utf-8-bom keeps it)");
    }
    // The engine keeps its buffers from one input to the next: what a refused input left in
    // them is never read as part of the next.
    ConversionEngine engine(64);
    const auto run = [&](std::string_view bytes) {
        StringSource source(bytes);
        StringSink sink;
        engine.Convert(Command::Decode, EngineInput{&source, kPath, true, std::nullopt}, keep,
                       sink);
        return sink.out;
    };
    EXPECT_THROW(run(std::string(100, '\x81')), EInvalidBytesError);
    EXPECT_EQ(Hex(run("C = #233\r\n")), Hex("C = '\xE9'\r\n"));
}

// Where a code page joins a letter with an accent after it, a decoded character must not join
// with its neighbour when the file is read back: the text is refused, as the whole text's
// encoding refuses it, wherever the pieces end.
TEST(ConversionEngine, RefusesWhatAJoiningCodePageWouldReadBackJoined) {
    if (!ScopedLocale::Installed("vi_VN.CP1258")) {
        ADD_FAILURE() << "vi_VN.CP1258 is not installed (scripts/setup.sh makes it)";
        return;
    }
    const ScopedLocale locale("vi_VN.CP1258");
    struct Case {
        std::string bytes;
        EngineOutput output;
        std::string refusal;  // after the path; empty: decoded as the whole text
    };
    const EngineOutput keep{std::nullopt, true, TextEncoding::Ansi};
    const EngineOutput ansi{TextEncoding::Ansi, false, TextEncoding::Ansi};
    const Case cases[] = {
        // c, then the accent
        {"C = 'abc'#769", keep,
         "U+0301 on line 1, column 9, which CP1258 cannot keep apart from the U+0063 before it; "
         "nothing was written (--to utf-8-bom keeps it)"},
        // ê, then the accent byte
        {"C = #234'\xEC'", keep,
         "U+00EA on line 1, column 6, which CP1258 cannot hold; nothing was written (--to "
         "utf-8-bom keeps it)"},
        // ê and the accent within one run, on the second line
        {"x\r\nC = #234#769", keep,
         "U+00EA on line 2, column 6, which CP1258 cannot hold; nothing was written (--to "
         "utf-8-bom keeps it)"},
        // é alone, and b with the accent
        {"C = 'a'#233 'b'#769", keep, ""},
        // nothing joins
        {"C = #225'x' #7871", keep, ""},
        // an accent byte further on, which would join the last decoded letter were it next
        {"C = #226'y'\r\nD = '\xEC'", keep, ""},
        {"C = #226'y' + '\xEC'", keep, ""},
        // a and U+0301 from UTF-8
        {"\xEF\xBB\xBF"
         "xyz a\xCC\x81 b",
         ansi,
         "U+0061 on line 1, column 5, which CP1258 cannot hold; nothing was written (--to "
         "utf-8-bom keeps it)"},
        // á itself
        {"\xEF\xBB\xBF"
         "xyz \xC3\xA1 b",
         ansi, ""},
        // accents with nothing before them to join
        {"\xEF\xBB\xBF\xCC\x81\xCC\x81\xCC\x81 b", ansi, ""},
    };
    const std::string path = FullPathText(kPath);
    for (const Case& c : cases) {
        std::optional<std::string> expected;
        try {
            expected = WholeText(Command::Decode, c.bytes, c.output);
        } catch (const EUnencodableError&) {
        }
        EXPECT_EQ(expected.has_value(), c.refusal.empty()) << Hex(c.bytes);
        for (const std::size_t size : kPieceSizes) {
            SCOPED_TRACE(Hex(c.bytes) + ", piece " + std::to_string(size));
            if (c.refusal.empty()) {
                EXPECT_EQ(Hex(Convert(Command::Decode, c.bytes, size, c.output).bytes),
                          Hex(expected.value_or("")));
            } else {
                EXPECT_EQ(MessageOf<ConversionError>(
                              [&] { Convert(Command::Decode, c.bytes, size, c.output); }),
                          path + ": the converted text holds " + c.refusal);
            }
        }
    }
}

// Where a code page joins a letter with an accent after it, no piece parts the two, whether or
// not the piece holds a byte below 0x30: decode, encode and check read the whole text's
// characters wherever the pieces end.
TEST(ConversionEngine, KeepsALetterWithItsAccentWhereverThePiecesEnd) {
    struct Case {
        const char* locale;
        std::string bytes;
    };
    // ó, ụ, then ó and an accent that joins nothing; pieces of 7 bytes part the first ó where
    // the first 14 bytes are read together.
    const Case cases[] = {
        {"vi_VN.CP1258", "N = 'abcdefgho\xECu\xF2o\xEC\xEC'\r\n"},
        {"vi_VN.TCVN", "N = 'abcdefgho\xB3u\xB4o\xB3\xB3'\r\n"},
    };
    const EngineOutput keep{std::nullopt, true, TextEncoding::Ansi};
    const EngineOutput utf8{TextEncoding::Utf8, false, TextEncoding::Ansi};
    for (const Case& c : cases) {
        if (!ScopedLocale::Installed(c.locale)) {
            ADD_FAILURE() << c.locale << " is not installed (scripts/setup.sh makes it)";
            continue;
        }
        const ScopedLocale locale(c.locale);
        const std::u16string text = DecodeFileBytes(c.bytes, "form.dfm").text;
        for (const std::size_t size : kPieceSizes) {
            SCOPED_TRACE(std::string(c.locale) + ": " + Hex(c.bytes) + ", piece " +
                         std::to_string(size));
            // Decoding into the code page copies the bytes as they are, so it is no case here.
            for (const auto& [command, output] : {std::pair{Command::Decode, utf8},
                                                  {Command::Encode, utf8},
                                                  {Command::Encode, keep}}) {
                EXPECT_EQ(Hex(Convert(command, c.bytes, size, output).bytes),
                          Hex(WholeText(command, c.bytes, output)));
            }
            EXPECT_EQ(Describe(Check(c.bytes, size)), Describe(WholeCheck(text, 200)));
        }
    }
}
#endif

// The UTF-8 check in blocks against the one a byte at a time: the first fault and where a cut
// sequence starts, for every length of the bytes (so every place a block or the piece ends) and
// both ends of the text.
void ExpectCheckAsReference(const std::string& bytes) {
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        for (const bool final : {false, true}) {
            std::size_t whole = 0, wholeReference = 0;
            const std::size_t bad = engine::CheckUtf8(bytes.data(), n, final, whole);
            const std::size_t expected =
                engine::CheckUtf8Scalar(bytes.data(), n, final, wholeReference);
            ASSERT_EQ(bad, expected) << Hex(bytes.substr(0, n)) << (final ? " final" : "");
            ASSERT_EQ(whole, wholeReference) << Hex(bytes.substr(0, n)) << (final ? " final" : "");
        }
    }
}

TEST(EngineText, ChecksUtf8AsTheReferenceWithEverySequenceAtEveryPlace) {
    // Well-formed and ill-formed sequences of every kind, and the edges of the ranges.
    const std::string sequences[] = {
        "\xC2\x80",
        "\xDF\xBF",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\xF0\x9F\x98\x80",
        "\xC0\x80",
        "\xC1\xBF",
        "\xE0\x9F\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xF8\x80\x80\x80",
        "\xFF",
        "\x80",
        "\xBF\xBF",
        "\xC2",
        "\xE4\xB8",
        "\xF0\x9F\x98",
        "\xE4\xB8\xAD\x80",
        "\xC2\x41",
        "\xE4\x41\xAD",
        "\xF0\x9F\x41\x80",
        "\xE4\xB8\xAD\xC2\xC2",
    };
    const std::string backgrounds[] = {
        std::string(100, 'a'),
        "\xE4\xB8\xAD\xE6\x96\x87\xE8\xAF\xBB\xE5\x8F\x96\xE6\x96\x87\xE4\xBB\xB6 12 "
        "\xC3\xA9\xF0\x9F\x98\x80"
        "\xE4\xB8\xAD\xE6\x96\x87\xE8\xAF\xBB\xE5\x8F\x96\xE6\x96\x87\xE4\xBB\xB6 12 "
        "\xC3\xA9\xF0\x9F\x98\x80"
        "\xE4\xB8\xAD\xE6\x96\x87\xE8\xAF\xBB\xE5\x8F\x96\xE6\x96\x87\xE4\xBB\xB6"
        "\xE4\xB8\xAD\xE6\x96\x87\xE8\xAF\xBB\xE5\x8F\x96\xE6\x96\x87\xE4\xBB\xB6",
    };
    for (const std::string& background : backgrounds) {
        for (const std::string& sequence : sequences) {
            for (std::size_t at = 0; at <= background.size(); ++at) {
                ExpectCheckAsReference(background.substr(0, at) + sequence + background.substr(at));
            }
        }
    }
}

TEST(EngineText, ChecksUtf8AsTheReferenceOnRandomBytes) {
    std::mt19937 random(20260421);
    // Pieces of well-formed text, with a byte now and then replaced by any byte.
    const std::string pieces[] = {"a", " ", "\r\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"};
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        const std::size_t length = random() % 200;
        while (bytes.size() < length)
            bytes += pieces[random() % std::size(pieces)];
        const int changes = static_cast<int>(random() % 3);
        for (int k = 0; k < changes && !bytes.empty(); ++k)
            bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
        ExpectCheckAsReference(bytes);
    }
    for (int round = 0; round < 50; ++round) {
        std::string bytes(random() % 200, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 256);
        ExpectCheckAsReference(bytes);
    }
}

// Where the blocks hand over to the reference: the fault's offset and a cut sequence's start.
TEST(EngineText, ChecksUtf8WithTheFaultsOffset) {
    std::string cjk;  // 120 bytes
    for (int k = 0; k < 40; ++k)
        cjk += "\xE4\xB8\xAD";
    struct Case {
        std::string bytes;
        bool final;
        std::size_t bad;
        std::size_t whole;
    };
    const Case cases[] = {
        {cjk, true, 120, 120},
        {cjk + "\xE4\xB8", false, 122, 120},
        {cjk + "\xE4\xB8", true, 120, 122},
        // Cut short, and ill-formed already by its second or third byte: no need to wait.
        {cjk + "\xE0\x80", false, 120, 122},
        {cjk + "\xED\xA0", false, 120, 122},
        {cjk + "\xF4\x90", false, 120, 122},
        {cjk + "\xF0\x9F\x41", false, 120, 123},
        {cjk + "\xED\xA0\x80" + cjk, false, 120, 243},
        {cjk.substr(0, 96) + "\x80" + cjk, false, 96, 217},
        {cjk.substr(0, 94) + "a" + cjk, false, 93, 215},
        {std::string(63, 'a') + "\xC2\xC2" + cjk, true, 63, 185},
        {cjk + std::string(64, 'a') + "\xF4\x90\x80\x80", true, 184, 188},
    };
    for (const Case& c : cases) {
        std::size_t whole = 0;
        EXPECT_EQ(engine::CheckUtf8(c.bytes.data(), c.bytes.size(), c.final, whole), c.bad)
            << Hex(c.bytes);
        EXPECT_EQ(whole, c.whole) << Hex(c.bytes);
    }
}

// IsAscii looks at every byte it is given and at no other: a byte of 0x80 or more anywhere in
// the first n (in a vector block or in the tail) makes it false, one just past them does not.
TEST(EngineText, IsAsciiLooksAtEveryByteItIsGiven) {
    std::string buffer(32 + 64 + 32, 'a');  // ASCII before and after the bytes looked at
    const char* const text = buffer.data() + 32;
    EXPECT_TRUE(engine::IsAscii(text, 64));
    for (std::size_t at = 0; at < 64; ++at) {
        SCOPED_TRACE("a high byte at " + std::to_string(at));
        buffer[32 + at] = '\x80';
        EXPECT_FALSE(engine::IsAscii(text, 64));
        EXPECT_FALSE(engine::IsAscii(text, at + 1));
        EXPECT_TRUE(engine::IsAscii(text, at));
        buffer[32 + at] = 'a';
    }
}

// Lines and columns counted over working bytes in blocks, against the count a unit at a time,
// with the bytes cut in two anywhere (a CR LF too).
TEST(EnginePosition, CountsBytesAsTheUnitsWouldWhereverTheyAreCut) {
    std::mt19937 random(20260422);
    const std::u16string pieces[] = {u"\r", u"\n", u"\r\n", u"a", u"中", u"😀", u"é"};
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        const std::size_t length = random() % 400;
        while (text.size() < length) {
            // Stretches of one piece, so that blocks of line breaks alone come up too.
            const std::u16string& piece = pieces[random() % std::size(pieces)];
            for (std::size_t k = random() % 40; k > 0; --k)
                text += piece;
        }
        engine::Position expected;
        expected.AdvanceUnits(text);
        const std::string bytes = EncodeText(text, TextEncoding::Utf8);
        std::size_t cut = random() % (bytes.size() + 1);
        while (cut < bytes.size() && IsUtf8Continuation(static_cast<unsigned char>(bytes[cut])))
            ++cut;
        engine::Position counted;
        counted.AdvanceBytes(std::string_view(bytes).substr(0, cut), engine::Scan::Utf8);
        counted.AdvanceBytes(std::string_view(bytes).substr(cut), engine::Scan::Utf8);
        ASSERT_EQ(counted.line, expected.line) << test::Show(text) << ", cut at " << cut;
        ASSERT_EQ(counted.column, expected.column) << test::Show(text) << ", cut at " << cut;
    }
}

// Every character of the first plane (the codes of five digits are written apart) in a
// literal: the same codes as the whole-text conversion.
TEST(ConversionEngine, EncodesEveryCharacterOfTheFirstPlane) {
    std::u16string text = u"Caption = 'a";
    for (char32_t unit = 0x80; unit <= 0xFFFF; ++unit) {
        if (!IsSurrogate(static_cast<char16_t>(unit))) text += static_cast<char16_t>(unit);
    }
    text += u"b'\r\n";
    // With its mark, so that it reads as UTF-8 whatever the system's code page.
    const std::string bytes = "\xEF\xBB\xBF" + EncodeText(text, TextEncoding::Utf8);
    const std::string expected =
        WholeText(Command::Encode, bytes, {std::nullopt, true, TextEncoding::Ansi});
    ASSERT_THAT(expected, ::testing::HasSubstr("#65535"));
    for (const std::size_t size : kPieceSizes)
        ASSERT_EQ(Convert(Command::Encode, bytes, size).bytes, expected) << "piece " << size;
}

// Random texts, random pieces: the same bytes as the whole text.
TEST(ConversionEngine, RandomTextsInRandomPieces) {
    std::mt19937 random(20261217);
    const char16_t alphabet[] = {u'\'', u'#', u'0', u'1',  u'2',  u'5',  u'9',   u'$',   u'x', u' ',
                                 u'+',  u'-', u'a', u'\r', u'\n', u'中', 0xD83D, 0xDE00, u'é'};
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % std::size(alphabet)];
        const InputForm input = kInputs[random() % std::size(kInputs)];
        std::string bytes;
        try {
            bytes = EncodeText(text, input.encoding);
        } catch (const EUnencodableError&) {
            continue;
        }
        const Command command = random() % 2 ? Command::Decode : Command::Encode;
        const EngineOutput output = kOutputs[random() % std::size(kOutputs)];
        const std::size_t size = 1 + random() % 9;
        SCOPED_TRACE(test::Show(text) + ", piece " + std::to_string(size));
        std::optional<std::string> expected;
        try {
            expected = WholeText(command, bytes, output, input.forced);
        } catch (const EUnencodableError&) {
        }
        if (expected) {
            ASSERT_EQ(Hex(Convert(command, bytes, size, output, input.forced).bytes),
                      Hex(*expected));
        } else {
            ASSERT_THROW(Convert(command, bytes, size, output, input.forced), ConversionError);
        }
        if (input.encoding != TextEncoding::Ansi && input.encoding != TextEncoding::Utf8 &&
            !input.forced) {
            ASSERT_EQ(Describe(Check(bytes, size)), Describe(WholeCheck(text, 200)));
        }
    }
}

}  // namespace
}  // namespace corvalen::cli
