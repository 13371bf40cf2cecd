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

}  // namespace corvalen
