// Unicode's simple case folding, which searches without case use in the window and in the tool:
// by code point, pairs of surrogates included, each character to one of the same length.
#include "CaseFolding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

}  // namespace
}  // namespace corvalen
