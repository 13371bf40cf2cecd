#include "ConversionPlace.h"

#include <algorithm>
#include <string>

#include "CodeConversion.h"

namespace corvalen {
namespace {

// Converted a piece at a time, the text before a place needs no more memory than one piece.
constexpr std::size_t kPieceLength = 1 << 16;

std::u16string Convert(std::u16string_view text, ConversionDirection direction) {
    return direction == ConversionDirection::Decode ? CodesToChars(text) : CharsToCodes(text);
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::size_t ConvertedOffset(std::u16string_view text, std::size_t offset,
                            ConversionDirection direction) {
    offset = std::min(offset, text.size());
    // Pieces that end at a cut convert exactly as they do inside the whole text.
    std::size_t converted = 0;
    std::size_t start = 0;
    for (std::size_t length = kPieceLength;;) {
        const std::size_t end = ConversionPieceEnd(text, start, length);
        if (end > offset || end == start) {
            if (length == 1) break;
            length = 1;  // the last cut before offset, line by line
            continue;
        }
        converted += Convert(text.substr(start, end - start), direction).size();
        start = end;
        if (start == text.size()) return converted;
    }
    if (start == offset) return converted;
    // The line that holds offset: its part before offset converts alike up to where the
    // conversion of the whole line takes another way (a code cut short, an apostrophe that a
    // code takes the place of, a run that the whole line closes later).
    const std::size_t lineEnd = ConversionPieceEnd(text, start, offset - start);
    const std::u16string head = Convert(text.substr(start, offset - start), direction);
    const std::u16string line = Convert(text.substr(start, lineEnd - start), direction);
    std::size_t same = static_cast<std::size_t>(
        std::mismatch(head.begin(), head.end(), line.begin(), line.end()).first - head.begin());
    if (same > 0 && same < line.size() && IsHighSurrogate(line[same - 1]) &&
        IsLowSurrogate(line[same]))
        --same;
    return converted + same;
}

}  // namespace corvalen
