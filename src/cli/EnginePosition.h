// Where a place is in a text, as the messages give it: a line and a column.
#pragma once

#include <cstdint>
#include <string_view>

#include "EngineText.h"

namespace corvalen::cli::engine {

// A line (from 1) and the characters of that line before a place: CR LF, a lone CR and a lone
// LF each end a line, and a surrogate pair is one character.
struct Position {
    std::uint64_t line = 1;
    std::uint64_t column = 0;
    bool afterCr = false;

    void AdvanceUnits(std::u16string_view units);

    // Over working bytes that hold whole characters. Each pass over them is a vector loop: the
    // line breaks counted, the last one found, the characters after it counted.
    void AdvanceBytes(std::string_view bytes, Scan scan);

    // The characters of working bytes that hold whole characters.
    static std::uint64_t CountCharacters(std::string_view bytes, Scan scan);
};

}  // namespace corvalen::cli::engine
