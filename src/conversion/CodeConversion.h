// The two conversions between form-file text with character codes (#20013) and readable text.
// Both are pure, never fail, keep no state between calls and may run on several threads at once.
#pragma once

#include <string>
#include <string_view>

namespace corvalen {

// Replaces every character code of 128 or more outside the quoted literals by the code unit it
// names, inside a quoted literal joined with the literals that touch it:
// 'abc'#20013'def' becomes 'abc中def'. The result is never longer than the text.
std::u16string CodesToChars(std::u16string_view text);

// Replaces every code unit of 128 or more inside a quoted literal by its character code, moving
// apostrophes so that the codes stand outside the literals: 'abc中def' becomes 'abc'#20013'def'.
std::u16string CharsToCodes(std::u16string_view text);

}  // namespace corvalen
