#include "Utf16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "PaneTestSupport.h"

namespace corvalen {
namespace {

using testing::Hex;
using testing::Show;

TEST(Utf16, SurrogateClassesAtTheirEdges) {
    struct Case {
        char16_t unit;
        bool high, low;
    };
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
    for (const char32_t code : {0x10000u, 0x1F600u, 0x10FFFFu}) {
        const char16_t high = HighSurrogateOf(code), low = LowSurrogateOf(code);
        EXPECT_TRUE(IsHighSurrogate(high));
        EXPECT_TRUE(IsLowSurrogate(low));
        EXPECT_EQ(PairCodePoint(high, low), code);
    }
    EXPECT_EQ(HighSurrogateOf(0x1F600), 0xD83D);
    EXPECT_EQ(LowSurrogateOf(0x1F600), 0xDE00);

    // Where a pair starts, and which offsets fall inside one.
    const std::u16string text = u"a\U0001F600\xDC00\xD800";
    const bool starts[] = {false, true, false, false, false};
    const bool splits[] = {false, false, true, false, false, false};
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(StartsPair(text, i), starts[i]) << i;
    for (std::size_t i = 0; i <= text.size(); ++i)
        EXPECT_EQ(SplitsPair(text, i), splits[i]) << i;
}

// A text that fills its buffer exactly: under the address sanitizer a read past its end fails.
TEST(Utf16, PairTestsReadNothingPastTheText) {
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

TEST(Utf16, CharacterNamesForMessages) {
    struct Case {
        std::u16string text;
        std::size_t index;
        std::string name;
    };
    const Case cases[] = {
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
    EXPECT_EQ(EncodingName(TextEncoding::Utf16LE), "UTF-16");
    EXPECT_EQ(EncodingName(TextEncoding::Utf16BEBom), "UTF-16");
}

}  // namespace
}  // namespace corvalen
