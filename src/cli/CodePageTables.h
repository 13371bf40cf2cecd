// The locale's code page as tables, looked up once for a run rather than once a character.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvalen::cli::engine {

// A single-byte code page both ways.
struct SingleByteTable {
    std::array<char16_t, 256> unit{};
    std::array<bool, 256> valid{};
    std::vector<std::int16_t> byteOf;  // by unit; -1 where the code page has none
};

// The single-byte code page's tables, made once for each code page.
const SingleByteTable& AnsiTable();

// A multi-byte code page's bytes for each unit, worked out once each. Not for code pages that
// join letters and accents, where a character's bytes depend on its neighbours.
class UnitBytes {
  public:
    UnitBytes();

    // Appends the unit's bytes; false when the code page cannot hold it alone.
    bool Append(char16_t unit, std::string& out);

  private:
    struct Entry {
        std::int8_t length = 0;  // 0: not known yet; -1: none
        char bytes[5];
    };
    static std::vector<Entry>& Table();

    std::vector<Entry>& table_;
};

}  // namespace corvalen::cli::engine
