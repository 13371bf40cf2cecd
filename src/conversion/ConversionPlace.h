// Where a place in a text stands in the text's conversion: the same place in the other pane.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace corvalen {

enum class ConversionDirection { Decode, Encode };  // CodesToChars, CharsToCodes

// A place in the conversion: before and after the apostrophes that the conversion adds or moves
// there (the same when it adds none).
struct ConvertedPlace {
    std::size_t before = 0;
    std::size_t after = 0;
};

// The place in the conversion of text that corresponds to offset in text, found by the
// conversion itself: a place before a unit goes before what that unit gives. A place inside a
// code (#200|13) goes to the start of what the code gives; one that would split a surrogate pair
// of the result goes before the pair. An offset past the end counts as the end.
ConvertedPlace ConvertedPlaceOf(std::u16string_view text, std::size_t offset,
                                ConversionDirection direction);

// Where a caret at offset goes: after the apostrophes added there, next to what the unit at
// offset gives ('中文|Test' goes to #20013#25991'|Test').
std::size_t ConvertedOffset(std::u16string_view text, std::size_t offset,
                            ConversionDirection direction);

// Where a selection [start, end) goes: its start after the apostrophes added there, its end
// before them, so that selecting codes selects just their characters.
std::pair<std::size_t, std::size_t> ConvertedRange(std::u16string_view text, std::size_t start,
                                                   std::size_t end, ConversionDirection direction);

}  // namespace corvalen
