// Where a place in a text stands in the text's conversion: the same place in the other pane.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvalen {

enum class ConversionDirection { Decode, Encode };  // CodesToChars, CharsToCodes

// The offset in the conversion of text that corresponds to offset in text: the length of what
// the text before offset converts to. A place inside a code (#200|13), or one that the
// conversion moves apostrophes across, goes to the start of what that code or those apostrophes
// give; a place that would split a surrogate pair of the result goes before the pair. An offset
// past the end counts as the end.
std::size_t ConvertedOffset(std::u16string_view text, std::size_t offset,
                            ConversionDirection direction);

}  // namespace corvalen
