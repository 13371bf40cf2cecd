// Small helpers for tests on pane texts: building texts from explicit code units and showing a
// text so that every unit can be read in a failure message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvalen::test {

// The text of the one code unit `value`.
inline std::u16string Unit(std::uint32_t value) {
    return std::u16string(1, static_cast<char16_t>(value));
}

// `count` copies of `piece`.
inline std::u16string Repeat(std::u16string_view piece, std::size_t count) {
    std::u16string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// The text between two apostrophes: a quoted literal when it holds no apostrophe.
inline std::u16string Quote(std::u16string_view inner) {
    std::u16string text;
    text.reserve(inner.size() + 2);
    text += u'\'';
    text += inner;
    text += u'\'';
    return text;
}

// Printable ASCII as itself, every other unit as ⟨n⟩, so that each unit is visible and exact.
inline std::string Show(std::u16string_view text) {
    std::string shown = "\"";
    for (const char16_t unit : text) {
        if (unit >= 32 && unit < 127) {
            shown += static_cast<char>(unit);
        } else {
            shown += "\u27E8" + std::to_string(static_cast<unsigned>(unit)) + "\u27E9";
        }
    }
    return shown + "\"";
}

}  // namespace corvalen::test
