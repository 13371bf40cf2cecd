#include "PaneSearch.h"

#include <algorithm>

#include "Utf16.h"

namespace corvalen {

std::optional<std::size_t> FindInText(std::u16string_view text, std::u16string_view what,
                                      std::size_t from, SearchDirection direction) {
    if (what.empty() || what.size() > text.size()) return std::nullopt;
    from = std::min(from, text.size());
    const auto whole = [&](std::size_t at) {
        return !SplitsPair(text, at) && !SplitsPair(text, at + what.size());
    };
    if (direction == SearchDirection::Forward) {
        for (std::size_t at = text.find(what, from); at != std::u16string_view::npos;
             at = text.find(what, at + 1)) {
            if (whole(at)) return at;
        }
        return std::nullopt;
    }
    if (from < what.size()) return std::nullopt;
    for (std::size_t at = text.rfind(what, from - what.size()); at != std::u16string_view::npos;
         at = at == 0 ? std::u16string_view::npos : text.rfind(what, at - 1)) {
        if (whole(at)) return at;
    }
    return std::nullopt;
}

}  // namespace corvalen
