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
                     {14, 14, "before the character: before its code"},
                     {15, 21, "after the character: after its code"},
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

// A slow reference: what the text before offset converts to, as far as the whole text's
// conversion begins the same way, not splitting a pair.
std::size_t ReferenceOffset(std::u16string_view text, std::size_t offset,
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

TEST(ConvertedOffset, AgreesWithTheReferenceOnLongTexts) {
    std::mt19937 random(17);
    const std::u16string coded = GeneratedCodedText(random, 70000);
    const std::u16string decoded = CodesToChars(coded);
    for (const auto& [text, direction] : {std::pair{&coded, ConversionDirection::Decode},
                                          std::pair{&decoded, ConversionDirection::Encode}}) {
        std::uniform_int_distribution<std::size_t> place(0, text->size());
        std::vector<std::size_t> offsets{0, text->size()};
        for (int i = 0; i < 150; ++i)
            offsets.push_back(place(random));
        std::sort(offsets.begin(), offsets.end());
        std::size_t previous = 0;
        for (const std::size_t offset : offsets) {
            const std::size_t mapped = ConvertedOffset(*text, offset, direction);
            EXPECT_EQ(mapped, ReferenceOffset(*text, offset, direction))
                << "offset " << offset << " near "
                << Show(text->substr(offset - std::min<std::size_t>(offset, 20), 40));
            EXPECT_GE(mapped, previous) << "a later place maps to an earlier one";
            previous = mapped;
        }
    }
}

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
        for (std::size_t line = 0; line < starts.size(); ++line)
            EXPECT_EQ(ConvertedOffset(text, starts[line], direction), convertedStarts[line])
                << "line " << line + 2;
    }
}

}  // namespace
}  // namespace corvalen
