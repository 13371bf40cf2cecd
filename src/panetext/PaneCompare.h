// Comparing two pane texts code unit by code unit.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvalen {

struct PaneComparison {
    enum class Outcome { LengthsDiffer, Differ, Identical };
    Outcome outcome;
    std::size_t offset = 0;  // with Differ: the first differing unit, 0-based
};

PaneComparison ComparePaneTexts(std::u16string_view left, std::u16string_view right);

// Where an offset stands in a text: its line and column, both from 1, the column counted in
// UTF-16 units. A line ends at CR LF, a lone CR or a lone LF; an offset inside a CR LF pair
// (at its LF) stands on the line the pair ends.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
    bool operator==(const TextPosition&) const = default;
};
TextPosition PositionOf(std::u16string_view text, std::size_t offset);

// The offset of a line and column in a text, each clamped: a line past the last is the last, a
// column past its line's end is the end (before its line break).
std::size_t OffsetAt(std::u16string_view text, TextPosition position);

}  // namespace corvalen
