// Turns fuzzer bytes into a pane text, and stops the run loudly when a property fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "UnitText.h"

namespace corvalen::fuzz {

// A byte below 128 is that ASCII unit; a byte of 128 or more takes the next two bytes as one unit
// (little-endian), so any unit can appear while the dictionary's ASCII tokens never fall out of
// step with the units.
inline std::u16string UnitsFromBytes(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i < size;) {
        if (data[i] < 128) {
            text += static_cast<char16_t>(data[i]);
            i += 1;
        } else {
            const unsigned low = i + 1 < size ? data[i + 1] : 0;
            const unsigned high = i + 2 < size ? data[i + 2] : 0;
            text += static_cast<char16_t>(low | high << 8);
            i += 3;
        }
    }
    return text;
}

inline void Require(bool holds, const char* property, std::u16string_view text) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\ntext: %s\n", property, test::Show(text).c_str());
    std::abort();
}

}  // namespace corvalen::fuzz
