/*
 * Folds characters through kFoldings, a table of from/to pairs included from CaseFoldingTable.inc.
 * The table must be sorted by from for the binary search. ASCII is folded without the table. The
 * text version folds a copy unit by unit, taking a surrogate pair as one code point. CaseVariants
 * reads the same table backwards.
 */
#include "CaseFolding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "Utf16.h"

namespace corvalen {
namespace {

struct Folding {
    std::uint32_t from;
    std::uint32_t to;
};

constexpr Folding kFoldings[] = {
#include "CaseFoldingTable.inc"
};

}  // namespace

char32_t SimpleCaseFold(char32_t c) {
    // Only A to Z change below 128, each by 32 ('A' 0x41 to 'a' 0x61).
    if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 32 : c;
    // A character with no entry folds to itself.
    const auto found = std::lower_bound(std::begin(kFoldings), std::end(kFoldings), c,
                                        [](const Folding& f, char32_t v) { return f.from < v; });
    return found != std::end(kFoldings) && found->from == c ? found->to : c;
}

std::u16string SimpleCaseFold(std::u16string_view text) {
    std::u16string folded(text);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const char16_t unit = folded[i];
        if (unit < 0x80) {
            if (unit >= u'A' && unit <= u'Z') folded[i] = static_cast<char16_t>(unit + 32);
        } else if (StartsPair(folded, i)) {
            const char32_t fold = SimpleCaseFold(PairCodePoint(unit, folded[i + 1]));
            folded[i] = HighSurrogateOf(fold);
            folded[i + 1] = LowSurrogateOf(fold);
            ++i;
        } else if (!IsSurrogate(unit)) {
            folded[i] = static_cast<char16_t>(SimpleCaseFold(char32_t{unit}));
        }
    }
    return folded;
}

std::vector<char32_t> CaseVariants(char32_t folded) {
    std::vector<char32_t> variants{folded};
    // A linear scan of the whole table: every from that maps to folded is added, in table order,
    // after folded itself.
    for (const Folding& f : kFoldings) {
        if (f.to == folded) variants.push_back(f.from);
    }
    return variants;
}

}  // namespace corvalen
