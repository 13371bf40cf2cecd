// The two conversions between form-file text with character codes (#20013) and readable text.
// Both are pure, never fail, keep no state between calls and may run on several threads at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "FormScanner.h"

namespace corvalen {

// Replaces every character code of 128 or more outside the quoted literals by the code unit it
// names, inside a quoted literal joined with the literals that touch it:
// 'abc'#20013'def' becomes 'abc中def'. The result is never longer than the text.
std::u16string CodesToChars(std::u16string_view text);

// Replaces every code unit of 128 or more inside a quoted literal by its character code, moving
// apostrophes so that the codes stand outside the literals: 'abc中def' becomes 'abc'#20013'def'.
std::u16string CharsToCodes(std::u16string_view text);

// The character code after a '#' that stands outside the quoted literals, read from the units
// that follow it (at most five are looked at; fewer when the text ends sooner): on success the
// unit it names and how many units after the '#' it takes. CodesToChars decodes exactly these.
bool ReadCharacterCode(std::u16string_view afterHash, char16_t& unit, int& consumed);

// Where a text may be cut so that converting the pieces one by one, either way, gives the
// pieces of the whole text's conversion: right after a line break (an LF, or a CR that no LF
// follows) that stands outside the quoted literals. Returns the end of the piece that begins at
// start, a cut (start excluded) at least length units on, or the text's end when none comes.
// start must itself be 0 or such a cut.
std::size_t ConversionPieceEnd(std::u16string_view text, std::size_t start, std::size_t length);

}  // namespace corvalen
