// Unicode's simple case folding, which searches without case use in the window and in the tool:
// by code point, pairs of surrogates included, each character to one of the same length.
#include "CaseFolding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "UnitText.h"

namespace corvalen {
namespace {

TEST(SimpleCaseFold, FoldsEveryCodePointKeepingTheLength) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"AbZ@[", u"abz@["},
        {u"ÄÖÜ ΣΑ Ж", u"äöü σα ж"},
        {u"ς", u"σ"},                    // final sigma
        {u"\u212A", u"k"},               // Kelvin sign
        {u"\U00010400", u"\U00010428"},  // Deseret, beyond U+FFFF
        {u"x\U00010400", u"x\U00010428"},
        {u"\U00010400\U00010401Y", u"\U00010428\U00010429y"},
        {u"A\xD801", u"a\xD801"},  // a lone surrogate stays
        {u"\xDC00"
         u"B",
         u"\xDC00"
         u"b"},
        {u"", u""},
    };
    for (const auto& [text, folded] : cases) {
        EXPECT_EQ(SimpleCaseFold(text), folded) << test::Show(text);
    }
}

// One code point: ASCII at the edges of its capitals, and the table's entries found exactly.
TEST(SimpleCaseFold, OneCodePoint) {
    const std::pair<char32_t, char32_t> cases[] = {
        {U'A', U'a'},       {U'Z', U'z'},         {U'@', U'@'},
        {U'[', U'['},       {U'a', U'a'},         {U'z', U'z'},
        {U'0', U'0'},       {0x7F, 0x7F},         {0xC0, 0xE0},
        {0xDE, 0xFE},       {0xDF, 0xDF},         {0xD7, 0xD7},  // sharp s, multiplication sign
        {0x3A3, 0x3C3},     {0x3C2, 0x3C3},       {0x212A, U'k'},
        {0x10400, 0x10428}, {0x10427, 0x1044F},   {0x10428, 0x10428},
        {0x1E921, 0x1E943}, {0x10FFFF, 0x10FFFF}, {0xFF21, 0xFF41},  // fullwidth A
        {0x4E2D, 0x4E2D},   {0xB5, 0x3BC},  // the table's first entry beyond ASCII
        {0x1E922, 0x1E922},                 // past its last entry
    };
    for (const auto& [code, folded] : cases) {
        EXPECT_EQ(static_cast<std::uint32_t>(SimpleCaseFold(code)),
                  static_cast<std::uint32_t>(folded))
            << std::hex << static_cast<std::uint32_t>(code);
    }
}

// The characters that fold to one: the folded one first, then each that folds to it.
TEST(CaseVariants, EveryCharacterThatFoldsToIt) {
    const std::pair<char32_t, std::vector<char32_t>> cases[] = {
        {U'k', {U'k', U'K', 0x212A}},
        {0x3C3, {0x3C3, 0x3A3, 0x3C2}},
        {0x10428, {0x10428, 0x10400}},
        {U'1', {U'1'}},
    };
    for (const auto& [folded, variants] : cases) {
        std::vector<char32_t> found = CaseVariants(folded);
        std::sort(found.begin() + 1, found.end());
        std::vector<char32_t> expected = variants;
        std::sort(expected.begin() + 1, expected.end());
        EXPECT_EQ(found, expected) << std::hex << static_cast<std::uint32_t>(folded);
    }
}

}  // namespace
}  // namespace corvalen
