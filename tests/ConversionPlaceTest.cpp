// The same place in the converted text: tables for each kind of place, and generated texts
// longer than one piece checked against the obvious reference (the common start of the
// converted text before the place and the converted whole).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "CodeConversion.h"
#include "ConversionPlace.h"
#include "UnitText.h"

namespace corvalen {
namespace {

using test::Show;

struct PlaceCase {
    std::size_t offset;
    std::size_t expected;
    const char* what;
};

void ExpectPlaces(std::u16string_view text, ConversionDirection direction,
                  const std::vector<PlaceCase>& cases) {
    for (const PlaceCase& c : cases) {
        EXPECT_EQ(ConvertedOffset(text, c.offset, direction), c.expected)
            << c.what << ", offset " << c.offset << " in " << Show(text);
    }
}

TEST(ConvertedOffset, DecodingMapsEachKindOfPlace) {
    // Caption = 'abc中def'
    ExpectPlaces(u"Caption = 'abc'#20013'def'", ConversionDirection::Decode,
                 {
                     {0, 0, "start of the text"},
                     {11, 11, "inside a literal"},
                     {14, 14, "before a literal's closing apostrophe"},
                     {15, 14, "before a code: where its character goes"},
                     {16, 14, "right after the #"},
                     {19, 14, "inside a code"},
                     {21, 15, "after a code"},
                     {22, 15, "after the apostrophe that reopens the literal"},
                     {23, 16, "on a literal after a code"},
                     {26, 19, "end of the text"},
                     {99, 19, "past the end"},
                 });
    // 'it''s中'
    ExpectPlaces(u"'it''s'#20013", ConversionDirection::Decode,
                 {
                     {3, 3, "before a doubled apostrophe"},
                     {4, 4, "between its two halves"},
                     {5, 5, "after it"},
                     {13, 8, "end"},
                 });
    // '中'␍␊'x文'
    ExpectPlaces(u"#20013\r\n'x'#25991", ConversionDirection::Decode,
                 {
                     {6, 3, "end of the first line"},
                     {8, 5, "start of the second line"},
                     {11, 7, "before a code on a later line"},
                     {17, 9, "end"},
                 });
    // A pair outside the BMP is written as two codes: a place between them goes before it.
    ExpectPlaces(u"#55357#56832", ConversionDirection::Decode,
                 {{6, 1, "between the codes of a pair"}, {12, 4, "end"}});
    // A code that the place cuts short reads as a smaller one, or as none.
    ExpectPlaces(u"'x'#20013'y'", ConversionDirection::Decode,
                 {{6, 2, "#20|013"}, {7, 2, "#200|13"}});
    ExpectPlaces(u"", ConversionDirection::Decode, {{0, 0, "empty text"}});
}

TEST(ConvertedOffset, EncodingMapsEachKindOfPlace) {
    // Caption = 'abc'#20013'def'
    ExpectPlaces(u"Caption = 'abc中def'", ConversionDirection::Encode,
                 {
                     {0, 0, "start of the text"},
                     {14, 15, "before the character: before its code"},
                     {15, 22, "after the character: after the apostrophe that reopens the literal"},
                     {16, 23, "on the literal after it"},
                     {19, 26, "end of the text"},
                 });
    // #20013#25991
    ExpectPlaces(u"'中文'", ConversionDirection::Encode,
                 {
                     {1, 0, "after an apostrophe that the codes replace"},
                     {2, 6, "between two characters: between their codes"},
                     {3, 12, "after the last"},
                     {4, 12, "end"},
                 });
    // 'it''s'#20013
    ExpectPlaces(u"'it''s中'", ConversionDirection::Encode,
                 {
                     {3, 3, "before a doubled apostrophe"},
                     {4, 4, "between its two halves"},
                     {7, 13, "after the character"},
                     {8, 13, "end"},
                 });
}

// A place after an encoded unit counts its code's length: four units up to 999, five up to 9999,
// six from 10000.
TEST(ConvertedOffset, EncodingCountsEachCodesLength) {
    struct Case {
        char16_t unit;
        std::size_t length;
    };
    const Case cases[] = {{128, 4},   {999, 4},   {1000, 5}, {9999, 5},
                          {10000, 6}, {20013, 6}, {65535, 6}};
    for (const Case& c : cases) {
        const std::u16string unit(1, c.unit);
        // Between two of them, and after one before a literal's unit below 128.
        ExpectPlaces(u"'" + unit + unit + u"'", ConversionDirection::Encode,
                     {{2, c.length, "between two units"}, {4, 2 * c.length, "end"}});
        ExpectPlaces(u"'" + unit + u"x'", ConversionDirection::Encode,
                     {{2, c.length + 1, "before x, past the reopening apostrophe"}});
    }
}

// A place between the two units of a pair goes before the pair, whether the pair is copied or
// decoded from two codes; two units that make no pair are two places.
TEST(ConvertedOffset, PlacesBetweenTheUnitsOfAPairOnlyWhenTheyMakeOne) {
    struct Case {
        char16_t first, second;
        bool pair;
    };
    const Case cases[] = {
        {0xD800, 0xDC00, true},  {0xDBFF, 0xDFFF, true},  {0xD83D, 0xDE00, true},
        {0xD7FF, 0xDC00, false}, {0xDC00, 0xDC00, false}, {0xD800, 0xE000, false},
        {0xD800, 0xDBFF, false}, {0xD800, 0xD800, false},
    };
    for (const Case& c : cases) {
        const std::u16string units = std::u16string(1, c.first) + c.second;
        std::u16string codes;
        for (const char16_t unit : units) {
            codes += u'#';
            for (const char digit : std::to_string(unit))
                codes += static_cast<char16_t>(digit);
        }
        // '⟨first⟩⟨second⟩': a place after the first unit is 2, or 1 before the pair.
        ExpectPlaces(u"'" + units + u"'", ConversionDirection::Decode,
                     {{2, c.pair ? 1u : 2u, "between two copied units"}});
        ExpectPlaces(codes, ConversionDirection::Decode,
                     {{6, c.pair ? 1u : 2u, "between two decoded codes"}});
    }
    // A pair whose high unit is copied and whose low one is decoded: a place before the copied
    // units stays where it is.
    ExpectPlaces(u"'a\xD83D'#56832", ConversionDirection::Decode,
                 {{1, 1, "before a, ahead of the pair"}, {2, 2, "before the high unit"}});
}

// A place is found by scanning the text in pieces: a code, a literal's apostrophes and a unit of
// 128 or more read the same where a piece ends inside them. Long texts with such a stretch at
// every place around the end of the first piece; #00200 reads as no code when cut short.
TEST(ConvertedOffset, StretchesAcrossTheScansPiecesReadAsAWhole) {
    const auto expectWhole = [](const std::u16string& text, ConversionDirection direction) {
        const std::u16string converted =
            direction == ConversionDirection::Decode ? CodesToChars(text) : CharsToCodes(text);
        const std::size_t at = text.find(u'\'');
        const std::string near = Show(text.substr(at));
        EXPECT_EQ(ConvertedOffset(text, text.size(), direction), converted.size())
            << "the end, after " << at << " units and " << near;
        EXPECT_EQ(ConvertedOffset(text, text.find(u'y'), direction), converted.find(u'y'))
            << "y, after " << at << " units and " << near;
    };
    for (std::size_t before = 16360; before <= 16390; ++before) {
        const std::u16string plain(before, u'a');
        expectWhole(plain + u"'x'#00200'y' #25991", ConversionDirection::Decode);
        expectWhole(plain + u"'x'#20013'y' #25991", ConversionDirection::Decode);
        expectWhole(plain + u"'x中y' '文'", ConversionDirection::Encode);
        expectWhole(plain + u"'''中y' '文'", ConversionDirection::Encode);
    }
}

// The common start of what the text before offset converts to and the whole text's conversion,
// not splitting a pair: a place can lie no earlier than this, and between the two only
// apostrophes that the conversion adds or moves.
std::size_t CommonStart(std::u16string_view text, std::size_t offset,
                        ConversionDirection direction) {
    const auto convert = direction == ConversionDirection::Decode ? CodesToChars : CharsToCodes;
    const std::u16string head = convert(text.substr(0, offset));
    const std::u16string whole = convert(text);
    auto same = static_cast<std::size_t>(
        std::mismatch(head.begin(), head.end(), whole.begin(), whole.end()).first - head.begin());
    if (same > 0 && same < whole.size() && whole[same - 1] >= 0xD800 && whole[same - 1] < 0xDC00 &&
        whole[same] >= 0xDC00 && whole[same] < 0xE000)
        --same;
    return same;
}

// A form-like coded text of many lines, longer than one piece of the conversion.
std::u16string GeneratedCodedText(std::mt19937& random, std::size_t length) {
    static const std::u16string kTokens[] = {
        u"  Caption = ", u"'abc'",     u"#20013",       u"#25991#26412",
        u"'it''s'",      u"''",        u"#55357#56832", u" + ",
        u"#200",         u"'x'#65'y'", u"#$4E2D",       u"\r\n",
        u"\r\n",         u"\r\n",      u"'open",        u"'",
        u"#12",
    };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kTokens) - 1);
    std::u16string text;
    while (text.size() < length)
        text += kTokens[pick(random)];
    return text;
}

TEST(ConvertedOffset, LandsAfterTheCommonStartPastOnlyMovedApostrophes) {
    std::mt19937 random(17);
    const std::u16string coded = GeneratedCodedText(random, 70000);
    const std::u16string decoded = CodesToChars(coded);
    for (const auto& [text, direction] : {std::pair{&coded, ConversionDirection::Decode},
                                          std::pair{&decoded, ConversionDirection::Encode}}) {
        const std::u16string whole =
            direction == ConversionDirection::Decode ? CodesToChars(*text) : CharsToCodes(*text);
        std::uniform_int_distribution<std::size_t> place(0, text->size());
        std::vector<std::size_t> offsets{0, text->size()};
        for (int i = 0; i < 150; ++i)
            offsets.push_back(place(random));
        std::sort(offsets.begin(), offsets.end());
        std::size_t previous = 0;
        for (const std::size_t offset : offsets) {
            const ConvertedPlace mapped = ConvertedPlaceOf(*text, offset, direction);
            const std::size_t common = CommonStart(*text, offset, direction);
            const std::string near =
                Show(text->substr(offset - std::min<std::size_t>(offset, 20), 40));
            EXPECT_LE(mapped.before, mapped.after) << "offset " << offset << " near " << near;
            EXPECT_GE(mapped.after, common) << "offset " << offset << " near " << near;
            for (std::size_t i = std::min(common, mapped.before); i < mapped.after; ++i)
                EXPECT_EQ(whole[i], u'\'') << "offset " << offset << " near " << near;
            EXPECT_GE(mapped.after, previous) << "a later place maps to an earlier one";
            previous = mapped.after;
        }
    }
}

TEST(ConvertedOffset, ComesBackToTheSamePlace) {
    // From the readable text to the codes and back, at every place of texts that convert back
    // exactly: but between the two units of a pair, and before an apostrophe, which may be one
    // that the codes drop (the places before and after it are then one place among the codes).
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round) {
        const std::u16string readable = CodesToChars(GeneratedCodedText(random, 300));
        const std::u16string coded = CharsToCodes(readable);
        if (CodesToChars(coded) != readable) continue;
        for (std::size_t r = 0; r <= readable.size(); ++r) {
            if (r > 0 && r < readable.size() && readable[r - 1] >= 0xD800 &&
                readable[r - 1] < 0xDC00)
                continue;
            if (r < readable.size() && readable[r] == u'\'') continue;
            const std::size_t left = ConvertedOffset(readable, r, ConversionDirection::Encode);
            EXPECT_EQ(ConvertedOffset(coded, left, ConversionDirection::Decode), r)
                << "place " << r << " of " << Show(readable) << ", " << left << " of "
                << Show(coded);
        }
    }
}

TEST(ConvertedRange, EdgesOfLiteralsAndRunsBothWays) {
    struct Case {
        const char16_t* text;
        ConversionDirection direction;
        std::size_t start, end;    // in text
        const char16_t* selected;  // in the conversion
        const char* what;
    };
    const Case cases[] = {
        {u"Caption = '中文Test'", ConversionDirection::Encode, 13, 13, u"", "a caret before T"},
        {u"Caption = '中文Test'", ConversionDirection::Encode, 13, 17, u"Test", "Test"},
        {u"Caption = '中ok'", ConversionDirection::Encode, 12, 14, u"ok", "after a character"},
        {u"'😀x'", ConversionDirection::Encode, 3, 4, u"x", "after an emoji"},
        {u"'😀x'", ConversionDirection::Encode, 1, 3, u"#55357#56832", "the emoji"},
        {u"'abc中文def'", ConversionDirection::Encode, 4, 6, u"#20013#25991", "the characters"},
        {u"'abc中文def'", ConversionDirection::Encode, 1, 4, u"abc", "the literal before"},
        {u"'abc'", ConversionDirection::Encode, 0, 1, u"'", "an opening apostrophe"},
        {u"Caption = #20013#25991", ConversionDirection::Decode, 10, 22, u"中文",
         "codes at the end of the text"},
        {u"Caption = #20013#25991 + 'a'", ConversionDirection::Decode, 10, 22, u"中文",
         "codes before a blank"},
        {u"'x'#20013#25991'y'", ConversionDirection::Decode, 3, 15, u"中文", "codes in a literal"},
        {u"'x'#20013#25991'y'", ConversionDirection::Decode, 16, 17, u"y", "the literal after"},
        {u"#20013'Test'", ConversionDirection::Decode, 7, 11, u"Test", "a literal after a code"},
        {u"Caption = #20013", ConversionDirection::Decode, 10, 10, u"",
         "a caret before a run's first code"},
        {u"'abc'", ConversionDirection::Decode, 0, 5, u"'abc'", "a whole literal"},
        {u"Caption = #20013", ConversionDirection::Decode, 0, 13, u"Caption = '",
         "an end inside a code: the start of its character"},
    };
    for (const Case& c : cases) {
        const std::u16string text = c.text;
        const std::u16string converted =
            c.direction == ConversionDirection::Decode ? CodesToChars(text) : CharsToCodes(text);
        const auto [start, end] = ConvertedRange(text, c.start, c.end, c.direction);
        ASSERT_LE(start, end) << c.what;
        ASSERT_LE(end, converted.size()) << c.what;
        EXPECT_EQ(Show(converted.substr(start, end - start)), Show(c.selected))
            << c.what << " in " << Show(text);
    }
    // The caret lands next to the unit's own output, inside the literal where typing goes.
    EXPECT_EQ(ConvertedOffset(u"Caption = '中文Test'", 13, ConversionDirection::Encode), 23u);
    EXPECT_EQ(ConvertedOffset(u"Caption = #20013", 10, ConversionDirection::Decode), 11u);
}

// A line start goes to the line start; a caret there goes past an apostrophe that the conversion
// adds at the start of the line (a run that opens there), and no further.
TEST(ConvertedOffset, LineStartsMapToLineStarts) {
    std::mt19937 random(3);
    const std::u16string coded = GeneratedCodedText(random, 3000);
    for (const auto& [text, direction] :
         {std::pair{coded, ConversionDirection::Decode},
          std::pair{CodesToChars(coded), ConversionDirection::Encode}}) {
        const std::u16string converted =
            direction == ConversionDirection::Decode ? CodesToChars(text) : CharsToCodes(text);
        std::vector<std::size_t> starts;
        std::vector<std::size_t> convertedStarts;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == u'\n') starts.push_back(i + 1);
        for (std::size_t i = 0; i < converted.size(); ++i)
            if (converted[i] == u'\n') convertedStarts.push_back(i + 1);
        ASSERT_EQ(starts.size(), convertedStarts.size());
        for (std::size_t line = 0; line < starts.size(); ++line) {
            const ConvertedPlace place = ConvertedPlaceOf(text, starts[line], direction);
            EXPECT_EQ(place.before, convertedStarts[line]) << "line " << line + 2;
            if (place.after != place.before) {
                EXPECT_EQ(place.after, place.before + 1) << "line " << line + 2;
                EXPECT_EQ(converted[place.before], u'\'') << "line " << line + 2;
            }
        }
    }
}

}  // namespace
}  // namespace corvalen
