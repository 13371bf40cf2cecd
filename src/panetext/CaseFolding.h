// Unicode simple case folding: each character to one character, so that a folded text keeps
// its length in UTF-16 units and every offset in it stays the same offset in the original.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvalen {

// The character's simple case folding ('A' to 'a', 'Σ' and 'ς' to 'σ', 'K' (Kelvin) to 'k').
char32_t SimpleCaseFold(char32_t c);

// The text with each character folded; a lone surrogate stays as it is.
std::u16string SimpleCaseFold(std::u16string_view text);

// The characters that fold to folded, folded itself first.
std::vector<char32_t> CaseVariants(char32_t folded);

}  // namespace corvalen
