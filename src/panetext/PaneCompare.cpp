/*
 * Compares two UTF-16 texts unit by unit and reports where they first differ, and converts between
 * a unit offset and a 1-based line and column. ComparePaneTexts checks lengths first, so an offset
 * is given only for texts of equal length. PositionOf and OffsetAt share one line-break rule: CR
 * LF, a lone CR or a lone LF each ends one line.
 */
#include "PaneCompare.h"

#include <algorithm>
#include <cstring>

namespace corvalen {

PaneComparison ComparePaneTexts(std::u16string_view left, std::u16string_view right) {
    if (left.size() != right.size()) return {PaneComparison::Outcome::LengthsDiffer};
    // Whole blocks with memcmp first, then the differing unit inside the block that differs.
    constexpr std::size_t kBlock = 256;
    const std::size_t size = left.size();
    const char16_t* a = left.data();
    const char16_t* b = right.data();
    std::size_t start = 0;
    while (start < size) {
        // The last block may be short: with 600 units the blocks are 256, 256 and 88.
        const std::size_t count = size - start < kBlock ? size - start : kBlock;
        if (std::memcmp(a + start, b + start, count * sizeof(char16_t)) != 0) {
            std::size_t i = start;
            // Needs no bound, since memcmp already found a difference inside this block.
            while (a[i] == b[i])
                ++i;
            return {PaneComparison::Outcome::Differ, i};
        }
        start += count;
    }
    return {PaneComparison::Outcome::Identical};
}

TextPosition PositionOf(std::u16string_view text, std::size_t offset) {
    // An offset past the end is taken as the end.
    if (offset > text.size()) offset = text.size();
    TextPosition position;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        const char16_t unit = text[i];
        if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            if (i + 1 == offset) break;  // on the LF of this line's own break
            ++i;
        } else if (unit != u'\r' && unit != u'\n') {
            continue;
        }
        ++position.line;
        lineStart = i + 1;
    }
    position.column = offset - lineStart + 1;
    return position;
}

std::size_t OffsetAt(std::u16string_view text, TextPosition position) {
    std::size_t lineStart = 0;
    for (std::size_t line = 1; line < position.line; ++line) {
        const std::size_t lineBreak = text.find_first_of(u"\r\n", lineStart);
        // With fewer lines than asked for, the last line found is used.
        if (lineBreak == std::u16string_view::npos) break;
        const bool crLf =
            text[lineBreak] == u'\r' && lineBreak + 1 < text.size() && text[lineBreak + 1] == u'\n';
        lineStart = lineBreak + (crLf ? 2 : 1);
    }
    const std::size_t lineEnd = std::min(text.find_first_of(u"\r\n", lineStart), text.size());
    // Column 0 is taken as column 1.
    const std::size_t column = position.column > 0 ? position.column - 1 : 0;
    return lineStart + std::min(column, lineEnd - lineStart);
}

}  // namespace corvalen
