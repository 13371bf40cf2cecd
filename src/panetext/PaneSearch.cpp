/*
 * Searches pane text for a string. FindInText matches units exactly and skips any match whose
 * start or end falls inside a surrogate pair. FindInFormText runs that search on the whole text,
 * then again on each string value that ReadFormValues reports. Each value match is mapped back to
 * a span of the text through the value's from and to tables. The best match for the search
 * direction wins.
 */
#include "PaneSearch.h"

#include <algorithm>

#include "FormValues.h"
#include "Utf16.h"

namespace corvalen {

std::optional<std::size_t> FindInText(std::u16string_view text, std::u16string_view what,
                                      std::size_t from, SearchDirection direction) {
    // An empty or longer needle finds nothing.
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
    // A backward match must end at or before from, so the latest start is from minus the needle's
    // length. For example, size 10, needle 3, from 10 gives a search from 7.
    if (from < what.size()) return std::nullopt;
    for (std::size_t at = text.rfind(what, from - what.size()); at != std::u16string_view::npos;
         at = at == 0 ? std::u16string_view::npos : text.rfind(what, at - 1)) {
        if (whole(at)) return at;
    }
    return std::nullopt;
}

std::optional<TextMatch> FindInFormText(
    std::u16string_view text, std::u16string_view what, std::size_t from, SearchDirection direction,
    const std::function<std::u16string(std::u16string_view)>& fold) {
    const bool forward = direction == SearchDirection::Forward;
    std::optional<TextMatch> best;
    // Forward the match that starts first, backward the one that starts last.
    const auto consider = [&](TextMatch match) {
        if (!best || (forward ? match.start < best->start : match.start > best->start)) {
            best = match;
        }
    };
    const std::u16string folded = fold ? fold(what) : std::u16string(what);
    // Folding keeps length, so an offset in the folded text is also an offset in text.
    if (const auto at = fold ? FindInText(fold(text), folded, from, direction)
                             : FindInText(text, folded, from, direction)) {
        consider({*at, what.size()});
    }
    // Folding an empty needle to an empty string would match everywhere, so the values are not
    // searched.
    if (folded.empty()) return best;
    from = std::min(from, text.size());
    std::u16string value;
    ReadFormValues(text, [&](const FormValue& v) {
        value = fold ? fold(v.text) : v.text;
        for (std::size_t at = value.find(folded); at != std::u16string::npos;
             at = value.find(folded, at + 1)) {
            if (SplitsPair(value, at) || SplitsPair(value, at + folded.size())) continue;
            // The value's units are mapped to text offsets: the match spans from its first unit's
            // start to its last unit's end.
            const std::size_t start = v.from[at];
            const std::size_t end = v.to[at + folded.size() - 1];
            // The same rule as FindInText, applied to the mapped span.
            if (forward ? start >= from : end <= from) consider({start, end - start});
        }
    });
    return best;
}

}  // namespace corvalen
