#include "PaneCompare.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "PaneTestSupport.h"

namespace corvalen {
namespace {

using Outcome = PaneComparison::Outcome;

struct CompareCase {
    std::u16string left;
    std::u16string right;
    Outcome outcome;
    std::size_t offset = 0;
};

TEST(PositionOf, LinesAndColumnsFromOne) {
    const std::u16string text = u"ab\r\ncd\r\n\r\n\U0001F600x\ry\nz";
    const std::pair<std::size_t, TextPosition> cases[] = {
        {0, {1, 1}},  {1, {1, 2}},  {2, {1, 3}},  // the CR of the first break
        {3, {1, 4}},                              // its LF: still the first line
        {4, {2, 1}},  {5, {2, 2}},  {8, {3, 1}},
        {10, {4, 1}}, {12, {4, 3}},                // a pair outside the BMP counts two units
        {13, {4, 4}}, {14, {5, 1}}, {16, {6, 1}},  // lone CR, lone LF
        {17, {6, 2}},                              // the end of the text
        {99, {6, 2}},                              // past it: the end
    };
    for (const auto& [offset, expected] : cases) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        const TextPosition position = PositionOf(text, offset);
        EXPECT_EQ(position.line, expected.line);
        EXPECT_EQ(position.column, expected.column);
    }
    EXPECT_EQ(PositionOf(u"", 0), (TextPosition{1, 1}));
}

TEST(OffsetAt, LinesAndColumnsClamped) {
    const std::u16string text = u"ab\r\ncd\r\n\r\nlonger\ry\nz";
    const std::pair<TextPosition, std::size_t> cases[] = {
        {{1, 1}, 0},  {{1, 3}, 2},  {{2, 2}, 5},
        {{3, 1}, 8},  {{1, 9}, 2},                 // past the line's end: before its break
        {{3, 5}, 8},                               // an empty line
        {{4, 7}, 16}, {{5, 2}, 18}, {{6, 1}, 19},  // after a lone CR, a lone LF
        {{9, 1}, 19},                              // past the last line: the last
        {{9, 9}, 20},                              // and its end
        {{1, 0}, 0},                               // column 0 counts as 1
    };
    for (const auto& [position, expected] : cases) {
        SCOPED_TRACE("line " + std::to_string(position.line) + ", column " +
                     std::to_string(position.column));
        EXPECT_EQ(OffsetAt(text, position), expected);
    }
    // The inverse of PositionOf wherever a place is not inside a line break.
    for (std::size_t offset = 0; offset <= text.size(); ++offset) {
        if (offset == 3 || offset == 7 || offset == 9) continue;  // the LFs of CR LF pairs
        EXPECT_EQ(OffsetAt(text, PositionOf(text, offset)), offset) << "offset " << offset;
    }
    EXPECT_EQ(OffsetAt(u"", {3, 3}), 0u);
}

// A text that ends in a CR ends in a lone CR, whatever follows it outside the text: its last
// line is the empty one after that CR.
TEST(OffsetAt, ACarriageReturnAtTheEndIsALineBreakOfItsOwn) {
    const std::u16string whole = u"ab\r\ncd";
    const std::u16string_view text = std::u16string_view(whole).substr(0, 3);  // "ab\r"
    EXPECT_EQ(OffsetAt(text, {2, 1}), 3u);
    EXPECT_EQ(OffsetAt(text, {2, 5}), 3u);
    EXPECT_EQ(PositionOf(text, 3), (TextPosition{2, 1}));
}

TEST(ComparePaneTexts, Outcomes) {
    const std::vector<CompareCase> cases = {
        {u"", u"", Outcome::Identical},
        {u"ab\r\ncd", u"ab\r\ncd", Outcome::Identical},
        {u"ab", u"ac", Outcome::Differ, 1},
        {u"xb", u"ab", Outcome::Differ, 0},
        {u"Hello", u"hello", Outcome::Differ, 0},
        {u"abcDef", u"abcdef", Outcome::Differ, 3},
        {u"a1b2c3", u"a9b8c7", Outcome::Differ, 1},     // only the first difference
        {u"ab\r\ncd", u"ab\rxcd", Outcome::Differ, 3},  // inside a line break pair
        {u"ab\r\n", u"ab", Outcome::LengthsDiffer},     // an extra line break
        {u"", u"a", Outcome::LengthsDiffer},
        {u"\U0001F600", u"\U0001F601", Outcome::Differ, 1},  // unit by unit, not by character
        {u"中文", u"中丈", Outcome::Differ, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Show(c.left) + " | " + testing::Show(c.right));
        const PaneComparison result = ComparePaneTexts(c.left, c.right);
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == Outcome::Differ) {
            EXPECT_EQ(result.offset, c.offset);
        }
    }
}

TEST(ComparePaneTexts, FirstDifferenceAnywhereInALongText) {
    // Differences on both sides of the block edges that the comparison works in.
    std::u16string base(3000, u'x');
    for (std::size_t i = 0; i < base.size(); ++i)
        base[i] = static_cast<char16_t>(u'a' + i % 26);
    std::mt19937 random(7);
    for (std::size_t at = 0; at < base.size(); ++at) {
        std::u16string other = base;
        other[at] = u'#';
        std::uniform_int_distribution<std::size_t> later(at, base.size() - 1);
        other[later(random)] = u'%';  // a second difference at or after the first
        const PaneComparison result = ComparePaneTexts(base, other);
        ASSERT_EQ(result.outcome, Outcome::Differ) << at;
        ASSERT_EQ(result.offset, at);
    }
    EXPECT_EQ(ComparePaneTexts(base, std::u16string(base)).outcome, Outcome::Identical);
}

}  // namespace
}  // namespace corvalen
