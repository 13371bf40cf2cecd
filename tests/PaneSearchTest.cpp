#include "PaneSearch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvalen {
namespace {

constexpr std::optional<std::size_t> kNone = std::nullopt;

struct SearchCase {
    std::u16string text;
    std::u16string what;
    std::size_t from;
    SearchDirection direction;
    std::optional<std::size_t> expected;
};

TEST(FindInText, ForwardFromAPlaceAndBackwardToIt) {
    constexpr auto kForward = SearchDirection::Forward;
    constexpr auto kBackward = SearchDirection::Backward;
    const std::u16string pairs = u"a\U0001F600b\U0001F600";  // a 😀 b 😀
    const SearchCase cases[] = {
        {u"abcabc", u"bc", 0, kForward, 1},
        {u"abcabc", u"bc", 1, kForward, 1},  // a match at the place itself
        {u"abcabc", u"bc", 2, kForward, 4},
        {u"abcabc", u"bc", 5, kForward, kNone},
        {u"abcabc", u"bc", 6, kBackward, 4},
        {u"abcabc", u"bc", 5, kBackward, 1},  // a match must end at the place or before
        {u"abcabc", u"bc", 2, kBackward, kNone},
        {u"abcabc", u"abc", 99, kBackward, 3},
        {u"abcabc", u"ab", 2, kBackward, 0},  // a match that ends right at the place
        {u"abc", u"abc", 0, kForward, 0},     // the whole text
        {u"abc", u"abc", 3, kBackward, 0},
        {u"abcabc", u"x", 0, kForward, kNone},
        {u"abc", u"", 0, kForward, kNone},
        {u"ab", u"abc", 0, kForward, kNone},
        {u"aaa", u"aa", 1, kForward, 1},  // overlapping matches
        {u"aaa", u"aa", 3, kBackward, 1},
        {u"a\r\nb", u"\r\nb", 0, kForward, 1},
        {pairs, u"\U0001F600", 0, kForward, 1},
        {pairs, u"\U0001F600", 2, kForward, 4},  // from inside a pair: the next whole one
        {pairs, u"\U0001F600", 6, kBackward, 4},
        {pairs, u"\U0001F600", 5, kBackward, 1},
        // Half of a pair never matches inside one.
        {pairs, std::u16string(1, char16_t(0xDE00)), 0, kForward, kNone},
        {pairs, std::u16string(1, char16_t(0xD83D)), 6, kBackward, kNone},
        {pairs, u"a" + std::u16string(1, char16_t(0xD83D)), 0, kForward, kNone},
        // A lone surrogate is a unit like any other.
        {std::u16string{u'x', char16_t(0xD83D), u'y'}, std::u16string(1, char16_t(0xD83D)), 0,
         kForward, 1},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text.size()) + " units, from " +
                     std::to_string(c.from) + (c.direction == kForward ? " forward" : " backward"));
        EXPECT_EQ(FindInText(c.text, c.what, c.from, c.direction), c.expected);
    }
}

}  // namespace
}  // namespace corvalen
