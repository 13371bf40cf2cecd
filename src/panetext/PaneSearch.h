// Finding a text in a pane text.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace corvalen {

enum class SearchDirection { Forward, Backward };

// Where what occurs in text: forward, the first match that starts at from or later; backward,
// the last match that ends at from or earlier. A match never starts or ends between the two
// units of a surrogate pair. Units are compared exactly: to ignore case, pass both texts folded.
// Nothing when there is no such match or what is empty.
std::optional<std::size_t> FindInText(std::u16string_view text, std::u16string_view what,
                                      std::size_t from, SearchDirection direction);

}  // namespace corvalen
