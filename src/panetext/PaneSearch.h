// Finding a text in a pane text.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvalen {

enum class SearchDirection { Forward, Backward };

// Where what occurs in text: forward, the first match that starts at from or later; backward,
// the last match that ends at from or earlier. A match never starts or ends between the two
// units of a surrogate pair. Units are compared exactly: to ignore case, pass both texts folded.
// Nothing when there is no such match or what is empty.
std::optional<std::size_t> FindInText(std::u16string_view text, std::u16string_view what,
                                      std::size_t from, SearchDirection direction);

struct TextMatch {
    std::size_t start = 0;
    std::size_t length = 0;
    bool operator==(const TextMatch&) const = default;
};

// Where what occurs in a form's text, as FindInText finds it, or in a string value as a reader
// sees it (codes decoded, doubled apostrophes single, "' +" pieces joined): "中" finds #20013,
// "a中b" finds 'a'#20013'b' from the a to the b. Whichever comes first in the direction wins.
// fold, when given, folds the texts to ignore case, keeping their length.
std::optional<TextMatch> FindInFormText(
    std::u16string_view text, std::u16string_view what, std::size_t from, SearchDirection direction,
    const std::function<std::u16string(std::u16string_view)>& fold = nullptr);

}  // namespace corvalen
