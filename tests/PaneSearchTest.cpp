#include "PaneSearch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CaseFolding.h"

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
        // Backward past a candidate that is half of a pair, to a whole match before it.
        {std::u16string{0xDE00, u'a', 0xD83D, 0xDE00}, std::u16string(1, char16_t(0xDE00)), 4,
         kBackward, 0},
        {std::u16string{0xD83D, 0xD83D, 0xD83D, 0xDE00}, std::u16string{0xD83D, 0xD83D}, 4,
         kBackward, 0},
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

// A form's text, where values are found as a reader sees them as well as written.
TEST(FindInFormText, FindsTheTextAsWrittenOrAsAValueReads) {
    const std::u16string form =
        u"object Form1: TForm1\r\n"
        u"  Caption = 'a'#20013'b'\r\n"
        u"  Hint = #20013\r\n"
        u"  HelpKeyword = 'x'#55357#56832'y'\r\n"
        u"end\r\n";
    const auto at = [&](std::u16string_view what, std::size_t after = 0) {
        return form.find(what, after);
    };
    const std::size_t caption = at(u"#20013"), hint = at(u"#20013", caption + 1);
    const std::size_t a = at(u"a'#20013"), x = at(u"x'#");
    constexpr auto kForward = SearchDirection::Forward;
    constexpr auto kBackward = SearchDirection::Backward;
    const std::optional<TextMatch> none = std::nullopt;
    struct Case {
        std::u16string what;
        std::size_t from;
        SearchDirection direction;
        std::optional<TextMatch> expected;
    };
    const Case cases[] = {
        {u"中", 0, kForward, TextMatch{caption, 6}},
        {u"中", caption, kForward, TextMatch{caption, 6}},  // a match at the place itself
        {u"中", caption + 1, kForward, TextMatch{hint, 6}},
        {u"中", hint, kForward, TextMatch{hint, 6}},
        {u"中", hint + 1, kForward, none},
        {u"中", form.size(), kBackward, TextMatch{hint, 6}},
        {u"中", hint + 6, kBackward, TextMatch{hint, 6}},  // a match that ends at the place
        {u"中", hint + 5, kBackward, TextMatch{caption, 6}},
        {u"中", caption + 6, kBackward, TextMatch{caption, 6}},
        {u"中", caption + 5, kBackward, none},
        {u"a中b", 0, kForward, TextMatch{a, 10}},  // from the a to the b
        {u"a中b", a, kForward, TextMatch{a, 10}},
        {u"a中b", a + 1, kForward, none},
        {u"a中b", a + 10, kBackward, TextMatch{a, 10}},
        {u"a中b", a + 9, kBackward, none},
        {u"#20013", caption + 1, kForward, TextMatch{hint, 6}},  // as written
        {u"Hint", 0, kForward, TextMatch{at(u"Hint"), 4}},
        {u"x\U0001F600y", 0, kForward, TextMatch{x, 16}},
        // Half of a pair that a value holds is never found inside it.
        {std::u16string(1, char16_t(0xD83D)), 0, kForward, none},
        {std::u16string(1, char16_t(0xDE00)), form.size(), kBackward, none},
        {u"x" + std::u16string(1, char16_t(0xD83D)), 0, kForward, none},
        {u"", 0, kForward, none},
        {u"zz", 0, kForward, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.what.size()) + " units, from " +
                     std::to_string(c.from) + (c.direction == kForward ? " forward" : " backward"));
        EXPECT_EQ(FindInFormText(form, c.what, c.from, c.direction), c.expected);
    }
}

// A match as written and one in a value that start at the same place: the one as written wins,
// in both directions.
TEST(FindInFormText, MatchAsWrittenWinsATie) {
    const std::u16string form = u"object Form1: TForm1\r\n  Caption = 'a''b'\r\nend\r\n";
    const std::size_t a = form.find(u"a''b");
    // As written "a'" is the a and the first apostrophe; in the value, the a and both.
    EXPECT_EQ(FindInFormText(form, u"a'", 0, SearchDirection::Forward), (TextMatch{a, 2}));
    EXPECT_EQ(FindInFormText(form, u"a'", form.size(), SearchDirection::Backward),
              (TextMatch{a, 2}));
    EXPECT_EQ(FindInFormText(form, u"a'b", 0, SearchDirection::Forward), (TextMatch{a, 4}));
}

TEST(FindInFormText, FoldedTextsIgnoreCase) {
    const std::u16string form =
        u"object Form1: TForm1\r\n  Caption = 'Ab'#20013\r\n  Hint = 'aB'\r\nend\r\n";
    const auto fold = [](std::u16string_view text) { return SimpleCaseFold(text); };
    const std::size_t first = form.find(u"Ab"), second = form.find(u"aB");
    EXPECT_EQ(FindInFormText(form, u"AB", 0, SearchDirection::Forward, fold),
              (TextMatch{first, 2}));
    EXPECT_EQ(FindInFormText(form, u"ab中", 0, SearchDirection::Forward, fold),
              (TextMatch{first, 9}));
    EXPECT_EQ(FindInFormText(form, u"AB", form.size(), SearchDirection::Backward, fold),
              (TextMatch{second, 2}));
    EXPECT_EQ(FindInFormText(form, u"CAPTION", 0, SearchDirection::Forward, fold),
              (TextMatch{form.find(u"Caption"), 7}));
    EXPECT_EQ(FindInFormText(form, u"AB", 0, SearchDirection::Forward), std::nullopt);
}

}  // namespace
}  // namespace corvalen
