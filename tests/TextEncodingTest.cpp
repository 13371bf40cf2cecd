/*
 * Tests the conversions between UTF-8, UTF-16 units and UTF-16 bytes, and the table of text
 * encodings with their byte-order marks. The strict converters return nullopt on ill-formed input
 * and report where the fault starts, and the replacing ones substitute for each bad piece.
 * Hand-written cases are backed by ExpectSameAsReference, which checks Utf8ToUtf16 against
 * ReferenceUtf8ToUtf16 over every short input and over seeded random text, and by a round trip of
 * every scalar value. Several tests hand the converters views that end early, so any read past the
 * view's end shows up as a wrong result or a sanitizer error.
 */
#include "TextEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "PaneTestSupport.h"
#include "Utf8Reference.h"
#include "Utf8Replacing.h"

namespace corvalen {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::ReferenceUtf8ToUtf16;
using testing::Show;

// errorOffset is read only when text is nullopt. It is the byte index where the first ill-formed
// sequence starts, so "61 C3 62" gives 1: the lead C3, not the 62 that breaks it.
struct Utf8Case {
    std::string bytes;
    std::optional<std::u16string> text;  // nullopt: ill-formed
    std::size_t errorOffset = 0;
};

TEST(Utf8ToUtf16, WellFormedAndIllFormedSequences) {
    const std::vector<Utf8Case> cases = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC2\x80", u"\u0080"},
        {"\xDF\xBF", u"\u07FF"},
        {"\xE0\xA0\x80", u"\u0800"},
        {"\xE4\xB8\xAD\xE6\x96\x87", u"中文"},
        {"\xED\x9F\xBF", u"\uD7FF"},
        {"\xEE\x80\x80", u"\uE000"},
        {"\xEF\xBB\xBF", u"\uFEFF"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x90\x80\x80", u"\U00010000"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        // A stray continuation byte, a lead without its continuations.
        {"\x80", std::nullopt, 0},
        {"ab\xBF", std::nullopt, 2},
        {"\xC3", std::nullopt, 0},
        {Bytes("61 C3 62"), std::nullopt, 1},
        {"\xE4\xB8", std::nullopt, 0},
        {"\xF0\x9F\x98", std::nullopt, 0},
        // Overlong forms.
        {"\xC0\xAF", std::nullopt, 0},
        {"\xC1\xBF", std::nullopt, 0},
        {"\xE0\x80\xAF", std::nullopt, 0},
        {"\xE0\x9F\xBF", std::nullopt, 0},
        {"\xF0\x80\x80\xAF", std::nullopt, 0},
        {"\xF0\x8F\xBF\xBF", std::nullopt, 0},
        // Encoded surrogates.
        {"\xED\xA0\x80", std::nullopt, 0},
        {"x\xED\xBF\xBF", std::nullopt, 1},
        {"\xED\xA0\xBD\xED\xB8\x80", std::nullopt, 0},
        // Beyond U+10FFFF, and bytes that never occur.
        {"\xF4\x90\x80\x80", std::nullopt, 0},
        {"\xF5\x80\x80\x80", std::nullopt, 0},
        {"\xF8\x88\x80\x80\x80", std::nullopt, 0},
        {"\xFE", std::nullopt, 0},
        {"\xFF", std::nullopt, 0},
        // The fault past a run of ASCII that the decoder takes eight bytes at a time.
        {"0123456789abcdef" + Bytes("E4 B8 AD") + "0123456789" + Bytes("80"), std::nullopt, 29},
        {"01234567\xC3", std::nullopt, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        // Preset to a value no case expects, so a failing call that left the offset unwritten
        // cannot pass.
        std::size_t offset = 12345;
        const auto text = Utf8ToUtf16(c.bytes, &offset);
        // ASSERT rather than EXPECT, because the next lines dereference text, which is only valid
        // when both sides agree that there is a result.
        ASSERT_EQ(text.has_value(), c.text.has_value());
        if (c.text) {
            EXPECT_EQ(Show(*text), Show(*c.text));
        } else {
            // Worked example for the long case: 16 ASCII bytes plus E4 B8 AD reach 19, and ten
            // more digits put the stray 80 at 29.
            EXPECT_EQ(offset, c.errorOffset);
        }
    }
}

// The reference takes its offset by reference rather than by pointer. Offsets are compared only
// when both fail. A fatal ASSERT here ends only this helper, so the calling loop goes on to the
// next input.
void ExpectSameAsReference(const std::string& bytes) {
    std::size_t fastError = 0, slowError = 0;
    const auto fast = Utf8ToUtf16(bytes, &fastError);
    const auto slow = ReferenceUtf8ToUtf16(bytes, slowError);
    ASSERT_EQ(fast.has_value(), slow.has_value()) << Hex(bytes);
    if (fast) {
        ASSERT_EQ(*fast, *slow) << Hex(bytes);
    } else {
        ASSERT_EQ(fastError, slowError) << Hex(bytes);
    }
}

// Runs 256 one-byte inputs and 65,536 two-byte inputs. For each of the 64 leads from C0 up, it
// adds 256 × 11 × 2 three- and four-byte inputs: 360,448 more.
TEST(Utf8ToUtf16, AgreesWithReferenceOnEveryShortSequence) {
    // Every one- and two-byte input, and every three-byte input whose first byte leads a
    // multi-byte sequence, with a spread of third bytes.
    for (int a = 0; a < 256; ++a) {
        ExpectSameAsReference(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) {
            const std::string two{static_cast<char>(a), static_cast<char>(b)};
            ExpectSameAsReference(two);
            // Bytes below C0 are ASCII or continuations and cannot start a longer sequence, so
            // only C0–FF get a third byte. The third bytes include the edges 80/8F/90/9F/A0/BF,
            // where the allowed second-byte ranges after E0, ED, F0 and F4 begin and end.
            if (a < 0xC0) continue;
            for (int c : {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF}) {
                ExpectSameAsReference(two + static_cast<char>(c));
                // The extra 80 turns each three-byte case into a four-byte one, which completes
                // the F0–F4 leads or leaves a stray continuation behind a complete character.
                ExpectSameAsReference(two + static_cast<char>(c) + "\x80");
            }
        }
    }
}

TEST(Utf8ToUtf16, AgreesWithReferenceOnRandomText) {
    // Bytes drawn from the values at the edges of the rules, in texts long enough to cross
    // the eight-byte ASCII runs.
    const unsigned char alphabet[] = {'a',  '\n', 0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                      0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xE4, 0xED, 0xEF, 0xF0,
                                      0xF4, 0xF5, 0xFF, 'b',  'c',  'd',  'e'};
    // A fixed seed gives the same 100,000 inputs on every run, so a failure can be reproduced.
    std::mt19937 random(20240517);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> asciiRun(0, 3);
    for (int round = 0; round < 100000; ++round) {
        std::string bytes;
        const int n = length(random);
        for (int i = 0; i < n; ++i) {
            // In about one pick in four, the nine ASCII bytes of "ascii-run" go in first. Runs of
            // eight or more bytes then occur before the edge bytes.
            if (asciiRun(random) == 0) bytes += "ascii-run";
            bytes += static_cast<char>(alphabet[pick(random)]);
        }
        ExpectSameAsReference(bytes);
    }
}

TEST(Utf16ToUtf8, EveryCodePointRoundTrips) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::u16string units;
        if (c >= 0x10000) {
            // Surrogate pair by hand. For U+1F600, c − 0x10000 = 0xF600; 0xF600 >> 10 = 0x3D gives
            // D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
            units = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                     static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
        } else {
            units = {static_cast<char16_t>(c)};
        }
        const auto bytes = Utf16ToUtf8(units);
        // ASSERT stops at the first failing code point instead of reporting up to 1.1 million
        // failures.
        ASSERT_TRUE(bytes) << std::hex << static_cast<std::uint32_t>(c);
        const auto back = Utf8ToUtf16(*bytes);
        ASSERT_TRUE(back) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(*back, units) << std::hex << static_cast<std::uint32_t>(c);
    }
}

TEST(Utf16ToUtf8, KnownBytesAndLoneSurrogates) {
    EXPECT_EQ(Utf16ToUtf8(u"a中\U0001F600\u00E9"), "a\xE4\xB8\xAD\xF0\x9F\x98\x80\xC3\xA9");
    EXPECT_EQ(Utf16ToUtf8(u""), "");

    // The index counts char16_t units. D800 D800 DC00 fails at 0 because the second D800 is the
    // one that pairs. U+1F600 then DFFF fails at 2, after the pair. The literals are split because
    // \xDC00a would be read as one longer hex escape.
    const std::vector<std::pair<std::u16string, std::size_t>> lone = {
        {u"a\xD800", 1},
        {u"\xDC00"
         u"a",
         0},
        {u"ab\xDBFF", 2},
        {u"\xD800\xD800\xDC00", 0},
        {u"\U0001F600\xDFFF", 2},
        {u"xy\xDC00\xD800", 2},
    };
    for (const auto& [text, index] : lone) {
        SCOPED_TRACE(Show(text));
        std::size_t at = 999;
        EXPECT_FALSE(Utf16ToUtf8(text, &at));
        EXPECT_EQ(at, index);
    }
}

// Replacement goes by maximal subpart. A valid prefix cut short, such as E4 B8 or F0 90 80, is one
// U+FFFD. A byte that no valid sequence can continue, such as the 80 after E0 or any byte after C0
// or F4 90, counts alone, so E0 80 AF gives three.
TEST(Utf8Replacing, EachMaximalIllFormedSubpartBecomesOneReplacement) {
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {"abc", u"abc"},
        {Bytes("80"), u"\uFFFD"},
        {Bytes("C3"), u"\uFFFD"},
        {Bytes("E4 B8"), u"\uFFFD"},
        {Bytes("E4 B8 61"), u"\uFFFDa"},
        {Bytes("C0 AF"), u"\uFFFD\uFFFD"},
        {Bytes("E0 80 AF"), u"\uFFFD\uFFFD\uFFFD"},  // overlong three-byte form
        {Bytes("ED A0 80"), u"\uFFFD\uFFFD\uFFFD"},
        {Bytes("F0 80 80 80"), u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong four-byte form
        {Bytes("F0 8F BF BF"), u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {Bytes("F0 90 80"), u"\uFFFD"},
        {Bytes("F4 90 80 80"), u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {Bytes("F0 9F 98 78 F0 9F 98 80"), u"\uFFFDx\U0001F600"},
        // The example the Unicode Standard gives for this practice.
        {Bytes("61 F1 80 80 E1 80 C2 62 80 63 80 BF 64"),
         u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Show(Utf8ToUtf16Replacing(bytes)), Show(text)) << Hex(bytes);
    }
}

// Input that fills its buffer exactly, ending in a sequence cut short: under the address
// sanitizer a read past its end fails.
TEST(Utf8Replacing, ReadsNothingPastTheInput) {
    // Each input is copied into a heap array of exactly its size, with no terminator or spare
    // capacity after it. The result from the std::string copy is the expected value.
    for (const std::string& bytes : {Bytes("E4 B8"), Bytes("61 F0 9F 98"), Bytes("C3")}) {
        const std::unique_ptr<char[]> exact(new char[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        const std::string_view view(exact.get(), bytes.size());
        EXPECT_EQ(Show(Utf8ToUtf16Replacing(view)), Show(Utf8ToUtf16Replacing(bytes)))
            << Hex(bytes);
        EXPECT_EQ(Utf8ToUtf16(view), std::nullopt) << Hex(bytes);
    }
    // The same check for UTF-16: a high surrogate as the last unit of an exact-size buffer.
    for (const std::u16string& text : {std::u16string(u"a\xD800"), std::u16string(u"\xD800")}) {
        const std::unique_ptr<char16_t[]> exact(new char16_t[text.size()]);
        std::copy(text.begin(), text.end(), exact.get());
        const std::u16string_view view(exact.get(), text.size());
        EXPECT_EQ(Utf16ToUtf8Replacing(view, '?'), Utf16ToUtf8Replacing(text, '?')) << Show(text);
        EXPECT_EQ(Utf16ToUtf8(view), std::nullopt) << Show(text);
    }
}

TEST(Utf8Replacing, LoneSurrogatesBecomeTheSubstitute) {
    // The literal is split so that the a after \xD800 is not read into the escape. Each lone
    // surrogate becomes one substitute, while the pair after it is still encoded.
    EXPECT_EQ(Utf16ToUtf8Replacing(u"a\xD800"
                                   u"b\xDC00\U0001F600",
                                   '?'),
              "a?b?\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf16ToUtf8Replacing(u"\xDBFF", '?'), "?");
}

TEST(Utf16Bytes, UnitsInBothByteOrders) {
    // Little endian puts the low byte first: 61 00 is 'a', and 2D 4E is 0x4E2D, 中.
    EXPECT_EQ(Utf16BytesToUnits(std::string("a\0\x2D\x4E", 4), false), u"a中");
    EXPECT_EQ(Utf16BytesToUnits(std::string("\0a\x4E\x2D", 4), true), u"a中");
    EXPECT_EQ(Utf16BytesToUnits(std::string("a\0b", 3), false), u"a");  // odd byte dropped
    EXPECT_EQ(Utf16BytesToUnits("x", true), u"");
    EXPECT_EQ(Utf16BytesToUnits("", false), u"");
    // No checking: a lone surrogate and a 0 come through.
    EXPECT_EQ(Utf16BytesToUnits(std::string("\x00\xD8\x00\x00", 4), false),
              (std::u16string{0xD800, 0}));

    EXPECT_EQ(UnitsToUtf16Bytes(u"a中\xD800", false), std::string("a\0\x2D\x4E\x00\xD8", 6));
    EXPECT_EQ(UnitsToUtf16Bytes(u"a中\xD800", true), std::string("\0a\x4E\x2D\xD8\x00", 6));

    // A view into a longer text: only its own units are read, and nothing is written past the
    // bytes (their string stays a C string, and the sanitizers see no overflow).
    const std::u16string longer(40, u'x');
    // 20 units give 40 bytes. c_str()[size()] must stay '\0', so a write past the bytes that
    // overwrote the terminator would show here.
    for (const bool bigEndian : {false, true}) {
        const std::string bytes =
            UnitsToUtf16Bytes(std::u16string_view(longer).substr(0, 20), bigEndian);
        EXPECT_EQ(bytes.size(), 40u);
        EXPECT_EQ(bytes.c_str()[bytes.size()], '\0') << "big endian: " << bigEndian;
    }
}

// What each encoding is: its name, its mark, its family, whether it writes the mark, and what
// it becomes for a file found with and without a mark.
TEST(TextEncodings, NamesMarksAndFamilies) {
    // marked and unmarked are what AsWritten gives for a file found with and without a mark. Utf8
    // and Utf8Bom share the mark EF BB BF, but only the Bom forms write it.
    struct Case {
        TextEncoding encoding;
        const char* name;
        std::string mark;
        EncodingFamily family;
        bool writesMark;
        TextEncoding marked, unmarked;
    };
    using E = TextEncoding;
    using F = EncodingFamily;
    const Case cases[] = {
        {E::Ansi, "ansi", "", F::Ansi, false, E::Ansi, E::Ansi},
        {E::Utf8, "utf-8", "EF BB BF", F::Utf8, false, E::Utf8Bom, E::Utf8},
        {E::Utf8Bom, "utf-8-bom", "EF BB BF", F::Utf8, true, E::Utf8Bom, E::Utf8},
        {E::Utf16LE, "utf-16le", "FF FE", F::Utf16LE, false, E::Utf16LEBom, E::Utf16LE},
        {E::Utf16BE, "utf-16be", "FE FF", F::Utf16BE, false, E::Utf16BEBom, E::Utf16BE},
        {E::Utf16LEBom, "utf-16le-bom", "FF FE", F::Utf16LE, true, E::Utf16LEBom, E::Utf16LE},
        {E::Utf16BEBom, "utf-16be-bom", "FE FF", F::Utf16BE, true, E::Utf16BEBom, E::Utf16BE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseTextEncoding(c.name), c.encoding);
        // The mark is compared as hex text, so Ansi's expected "" means an empty mark.
        EXPECT_EQ(Hex(MarkOf(c.encoding)), c.mark);
        EXPECT_EQ(FamilyOf(c.encoding), c.family);
        EXPECT_EQ(IsUtf8(c.encoding), c.family == F::Utf8);
        EXPECT_EQ(IsUtf16(c.encoding), c.family == F::Utf16LE || c.family == F::Utf16BE);
        EXPECT_EQ(IsBigEndian(c.encoding), c.family == F::Utf16BE);
        EXPECT_EQ(WritesMark(c.encoding), c.writesMark);
        EXPECT_EQ(AsWritten(c.encoding, true), c.marked);
        EXPECT_EQ(AsWritten(c.encoding, false), c.unmarked);
        // A file that starts with the encoding's mark is read as that encoding with its mark.
        if (!c.mark.empty()) {
            // For example, EF BB BF 61 is detected as Utf8Bom, the marked form, whichever family
            // member the row is.
            EXPECT_EQ(EncodingByMark(Bytes(c.mark) + "a"), c.marked);
        }
    }
}

TEST(TextEncodings, MarkFoundAtTheStartOnly) {
    // Partial marks, a mark after the first byte, and FF FF FE all stay Ansi. When both UTF-16
    // marks appear, the first two bytes decide.
    const std::pair<std::string, TextEncoding> cases[] = {
        {"", TextEncoding::Ansi},
        {"abc", TextEncoding::Ansi},
        {Bytes("FF"), TextEncoding::Ansi},
        {Bytes("FE"), TextEncoding::Ansi},
        {Bytes("EF BB"), TextEncoding::Ansi},
        {Bytes("FF FF FE"), TextEncoding::Ansi},
        {Bytes("61 EF BB BF"), TextEncoding::Ansi},
        {Bytes("EF BB BF"), TextEncoding::Utf8Bom},
        {Bytes("FF FE"), TextEncoding::Utf16LEBom},
        {Bytes("FE FF"), TextEncoding::Utf16BEBom},
        {Bytes("FF FE FE FF"), TextEncoding::Utf16LEBom},
        {Bytes("FE FF FF FE"), TextEncoding::Utf16BEBom},
    };
    for (const auto& [bytes, encoding] : cases)
        EXPECT_EQ(EncodingByMark(bytes), encoding) << Hex(bytes);
}

// Views that end where longer input goes on: what lies past their end is never read, however
// it would complete the last character.
TEST(TextEncodings, ConversionsReadOnlyTheirView) {
    const std::string bytes = "0123456789\xC3\xA9";
    // The view ends at C3, the lead of é, whose A9 lies just past it. The fault is reported at
    // byte 10, and the first nine bytes alone convert.
    const std::string_view cut = std::string_view(bytes).substr(0, 11);  // ends in C3
    std::size_t offset = 99;
    EXPECT_EQ(Utf8ToUtf16(cut, &offset), std::nullopt);
    EXPECT_EQ(offset, 10u);
    EXPECT_EQ(Show(Utf8ToUtf16Replacing(cut)), Show(u"0123456789\uFFFD"));
    EXPECT_EQ(Show(*Utf8ToUtf16(std::string_view(bytes).substr(0, 9))), Show(u"012345678"));

    const std::u16string text = u"ab\U0001F600";
    // The view ends at D83D, the high half of U+1F600, so the lone surrogate is at unit 2.
    const std::u16string_view half = std::u16string_view(text).substr(0, 3);  // ends in D83D
    std::size_t index = 99;
    EXPECT_EQ(Utf16ToUtf8(half, &index), std::nullopt);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(Utf16ToUtf8Replacing(half, '?'), "ab?");
    EXPECT_EQ(Utf16ToUtf8(std::u16string_view(text).substr(0, 2)), "ab");

    const std::string units = std::string("a\0b\0", 4);
    // Three bytes give 'a' and an odd byte that is dropped. The view at offset 1, 00 62, read
    // big-endian is 'b'.
    EXPECT_EQ(Utf16BytesToUnits(std::string_view(units).substr(0, 3), false), u"a");
    EXPECT_EQ(Utf16BytesToUnits(std::string_view(units).substr(1, 2), true), u"b");
}

TEST(ParseTextEncoding, KnownNamesOnly) {
    // Only exact names are accepted: a change of case, a missing hyphen, plain utf-16, a trailing
    // space and the empty name all fail.
    for (const char* name : {"", "UTF-8", "utf8", "utf-16", "latin1", "ansi "}) {
        EXPECT_FALSE(ParseTextEncoding(name)) << '"' << name << '"';
    }
}

}  // namespace
}  // namespace corvalen
