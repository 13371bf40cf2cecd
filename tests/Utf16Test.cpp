/*
 * Checks the UTF-16 and UTF-8 helpers of Utf16.h. It covers surrogate classes at their bounds and
 * how pairs are built, found and split. It holds UTF-8 sequence lengths against the reference
 * decoder of Utf8Reference.h, and writes every code point and reads it back. It also checks
 * byte-order reading and writing of single units and the names used in messages. Some pair tests
 * run on views that end at the buffer's end, or before the rest of a longer text, so that a read
 * past a view's end fails a check. ReferenceSequenceLength turns the whole-text reference decoder
 * into the one-sequence answer that Utf8SequenceAt gives.
 */
#include "Utf16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "PaneTestSupport.h"
#include "Utf8Reference.h"

namespace corvalen {
namespace {

using testing::Hex;
using testing::Show;

TEST(Utf16, SurrogateClassesAtTheirEdges) {
    struct Case {
        char16_t unit;
        bool high, low;
    };
    // Each case sits just at a bound: 0xD7FF and 0xE000 fall just outside the surrogates, 0xD800
    // and 0xDBFF end the high half, and 0xDC00 and 0xDFFF end the low half.
    const Case cases[] = {
        {0xD7FF, false, false}, {0xD800, true, false}, {0xDBFF, true, false},
        {0xDC00, false, true},  {0xDFFF, false, true}, {0xE000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(std::u16string(1, c.unit)));
        EXPECT_EQ(IsHighSurrogate(c.unit), c.high);
        EXPECT_EQ(IsLowSurrogate(c.unit), c.low);
        EXPECT_EQ(IsSurrogate(c.unit), c.high || c.low);
    }
}

TEST(Utf16, PairsAndTheirCodePoints) {
    // 0x10000 and 0x10FFFF are the first and the last code points that need a pair.
    for (const char32_t code : {0x10000u, 0x1F600u, 0x10FFFFu}) {
        const char16_t high = HighSurrogateOf(code), low = LowSurrogateOf(code);
        EXPECT_TRUE(IsHighSurrogate(high));
        EXPECT_TRUE(IsLowSurrogate(low));
        EXPECT_EQ(PairCodePoint(high, low), code);
    }
    // Worked: 0x1F600 - 0x10000 = 0xF600; 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 & 0x3FF =
    // 0x200 gives 0xDE00.
    EXPECT_EQ(HighSurrogateOf(0x1F600), 0xD83D);
    EXPECT_EQ(LowSurrogateOf(0x1F600), 0xDE00);

    // Where a pair starts, and which offsets fall inside one.
    const std::u16string text = u"a\U0001F600\xDC00\xD800";
    // The units are a, D83D, DE00, DC00, D800: only offset 1 starts a pair, since the lone DC00 is
    // no high half and the last D800 has no follower.
    const bool starts[] = {false, true, false, false, false};
    // One entry more than the text, because offsets run up to the end itself; only offset 2,
    // between D83D and DE00, falls inside a pair.
    const bool splits[] = {false, false, true, false, false, false};
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(StartsPair(text, i), starts[i]) << i;
    for (std::size_t i = 0; i <= text.size(); ++i)
        EXPECT_EQ(SplitsPair(text, i), splits[i]) << i;
}

// A text that fills its buffer exactly: under the address sanitizer a read past its end fails.
TEST(Utf16, PairTestsReadNothingPastTheText) {
    // The high surrogate is the last unit, so a look for its low half would read one unit past the
    // allocation.
    const std::u16string text = u"a\xD800";
    const std::unique_ptr<char16_t[]> exact(new char16_t[text.size()]);
    std::copy(text.begin(), text.end(), exact.get());
    const std::u16string_view view(exact.get(), text.size());
    for (std::size_t i = 0; i <= view.size(); ++i) {
        EXPECT_FALSE(SplitsPair(view, i)) << i;
        if (i < view.size()) {
            EXPECT_FALSE(StartsPair(view, i)) << i;
        }
    }
    EXPECT_EQ(CharacterNameAt(view, 1), "a lone surrogate (U+D800)");
}

// A view that ends where a longer text goes on: what lies past its end is never taken for the
// other half of a pair.
TEST(Utf16, PairTestsStopAtTheEndOfAView) {
    const std::u16string whole = u"a\U0001F600";  // a, D83D, DE00
    // The view holds only a and D83D; DE00 lies just past it in whole.
    const std::u16string_view view = std::u16string_view(whole).substr(0, 2);
    EXPECT_FALSE(StartsPair(view, 1));
    EXPECT_FALSE(SplitsPair(view, 2));
    EXPECT_TRUE(SplitsPair(whole, 2));
    EXPECT_EQ(CharacterNameAt(view, 1), "a lone surrogate (U+D83D)");
    EXPECT_EQ(CharacterNameAt(whole, 1), "U+1F600");
}

// The length of the sequence that starts bytes as the reference decoder reads it: the length its
// lead byte names when those bytes are whole and decode, else 0.
std::size_t ReferenceSequenceLength(const unsigned char* bytes, std::size_t size) {
    const unsigned char lead = bytes[0];
    // The length from the lead byte's high bits, chosen as the reference decoder chooses it; 0x80
    // to 0xBF and 0xF8 to 0xFF give 0.
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    // Only there for the reference decoder's signature; it is never read.
    std::size_t error = 0;
    // A sequence longer than size is never decoded, so a cut-short sequence counts as 0.
    if (length == 0 || size < length) return 0;
    const std::string_view sequence(reinterpret_cast<const char*>(bytes), length);
    // Only the first length bytes are decoded, so the bytes after the sequence have no say.
    return testing::ReferenceUtf8ToUtf16(sequence, error) ? length : 0;
}

// Every lead byte with every second byte, the later bytes at the edges of a continuation byte,
// and the sequence cut short at each length.
TEST(Utf8Kernel, SequencesAgreeWithTheReference) {
    for (unsigned lead = 0; lead < 256; ++lead) {
        for (unsigned second = 0; second < 256; ++second) {
            // 0x7F and 0xC0 lie just outside the continuation range 0x80 to 0xBF; 0x80 and 0xBF
            // are its ends.
            for (const unsigned later : {0x7Fu, 0x80u, 0xBFu, 0xC0u}) {
                const unsigned char bytes[] = {
                    static_cast<unsigned char>(lead), static_cast<unsigned char>(second),
                    static_cast<unsigned char>(later), static_cast<unsigned char>(later)};
                for (std::size_t size = 1; size <= 4; ++size) {
                    // ASSERT stops at the first disagreement, so one fault does not print a
                    // million failures.
                    ASSERT_EQ(Utf8SequenceAt(bytes, 0, size), ReferenceSequenceLength(bytes, size))
                        << Hex(std::string_view(reinterpret_cast<const char*>(bytes), size));
                }
            }
        }
    }
    // The sequence is read where it starts, and only up to size.
    const unsigned char text[] = {'a', 0xE4, 0xB8, 0xAD, 'b'};
    EXPECT_EQ(Utf8SequenceAt(text, 1, 5), 3u);
    // E4 B8 AD starts at 1 and ends exactly at size 4, so it still counts; size 3 cuts its last
    // byte and gives 0.
    EXPECT_EQ(Utf8SequenceAt(text, 1, 4), 3u);
    EXPECT_EQ(Utf8SequenceAt(text, 1, 3), 0u);
    EXPECT_EQ(Utf8SequenceAt(text, 4, 5), 1u);
}

// Every code point, a surrogate too, written as UTF-8 and as UTF-16 units and read back.
TEST(Utf8Kernel, EveryCodePointWrittenAndReadBack) {
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        unsigned char bytes[4] = {};
        const std::size_t length = static_cast<std::size_t>(PutUtf8(bytes, code) - bytes);
        // The UTF-8 length steps up at 0x80, 0x800 and 0x10000.
        const std::size_t expected = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        ASSERT_EQ(length, expected) << CodePointName(code);
        ASSERT_EQ(Utf8LengthOf(bytes[0]), length) << CodePointName(code);
        ASSERT_EQ(Utf8CodePoint(bytes, length), code) << CodePointName(code);
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        // A surrogate is written and read back like any code point, yet Utf8SequenceAt refuses it,
        // as the reference decoder does.
        ASSERT_EQ(Utf8SequenceAt(bytes, 0, length), surrogate ? 0 : length) << CodePointName(code);

        char16_t units[2] = {};
        const std::size_t count = PutUnits(units, code);
        ASSERT_EQ(count, code < 0x10000 ? 1u : 2u) << CodePointName(code);
        if (count == 1) {
            ASSERT_EQ(units[0], code) << CodePointName(code);
        } else {
            ASSERT_TRUE(StartsPair(std::u16string_view(units, 2), 0)) << CodePointName(code);
            ASSERT_EQ(PairCodePoint(units[0], units[1]), code) << CodePointName(code);
        }
    }
    const unsigned char known[] = {0xF0, 0x9F, 0x98, 0x80};
    unsigned char written[4] = {};
    PutUtf8(written, U'\U0001F600');
    EXPECT_TRUE(std::equal(known, known + 4, written));
}

TEST(Utf16Bytes, UnitsInEachByteOrder) {
    const unsigned char bytes[] = {0x12, 0xAB};
    // With false the first byte is the low one (0x12, 0xAB gives 0xAB12); with true it is the high
    // one.
    EXPECT_EQ(Utf16UnitAt(bytes, false), 0xAB12);
    EXPECT_EQ(Utf16UnitAt(bytes, true), 0x12AB);
    unsigned char out[2] = {};
    PutUtf16Unit(out, u'\uFE34', false);
    EXPECT_EQ(Hex(std::string_view(reinterpret_cast<const char*>(out), 2)), "34 FE");
    PutUtf16Unit(out, u'\uFE34', true);
    EXPECT_EQ(Hex(std::string_view(reinterpret_cast<const char*>(out), 2)), "FE 34");
}

TEST(Utf16, CharacterNamesForMessages) {
    struct Case {
        std::u16string text;
        std::size_t index;
        std::string name;
    };
    // A half of a pair is named as a lone surrogate when it stands apart: the DE00 with no unit
    // after it, a D800 followed by another high, or a DC00 that comes first.
    const Case cases[] = {
        {std::u16string(1, u'\0'), 0, "U+0000"},
        {u"a", 0, "U+0061"},
        {u"x\u4E2D", 1, "U+4E2D"},
        {u"\uFFFF", 0, "U+FFFF"},
        {u"x\U0001F600", 1, "U+1F600"},
        {u"\U0010FFFF", 0, "U+10FFFF"},
        {u"\U0001F600", 1, "a lone surrogate (U+DE00)"},  // the pair's second half
        {u"a\xD800", 1, "a lone surrogate (U+D800)"},
        {u"\xD800\xD800", 0, "a lone surrogate (U+D800)"},
        {u"\xDC00\xD800", 0, "a lone surrogate (U+DC00)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharacterNameAt(c.text, c.index), c.name) << Show(c.text) << " at " << c.index;
}

TEST(Utf16, EncodingNamesForMessages) {
    EXPECT_EQ(EncodingName(TextEncoding::Ansi), AnsiCodePageName());
    EXPECT_EQ(EncodingName(TextEncoding::Utf8), "UTF-8");
    EXPECT_EQ(EncodingName(TextEncoding::Utf8Bom), "UTF-8");
    for (const TextEncoding encoding : {TextEncoding::Utf16LE, TextEncoding::Utf16BE,
                                        TextEncoding::Utf16LEBom, TextEncoding::Utf16BEBom}) {
        EXPECT_EQ(EncodingName(encoding), "UTF-16");
    }
}

}  // namespace
}  // namespace corvalen
