// The obvious UTF-8 decoder that the tests hold the fast one to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvalen::testing {

// The obvious decoder: the code point from the bit patterns, then the three rules on its value.
inline std::optional<std::u16string> ReferenceUtf8ToUtf16(std::string_view bytes,
                                                          std::size_t& error) {
    std::u16string text;
    // i moves on by a whole sequence; error is the offset of the failing sequence's lead byte, not
    // of the bad byte inside it.
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length;
        std::uint32_t code;
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07;
        } else {
            error = i;
            return std::nullopt;
        }
        // A sequence cut short by the end of the bytes fails at its lead.
        if (i + length > bytes.size()) {
            error = i;
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            // Each later byte must have the form 10xxxxxx; its six low bits are shifted in.
            if ((next & 0xC0) != 0x80) {
                error = i;
                return std::nullopt;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // The least code point each length may carry, indexed by length; C0 80 decodes to 0, below
        // 0x80, and so fails as overlong.
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        // F4 90 80 80 decodes to 0x110000 and fails as above the last code point.
        if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            error = i;
            return std::nullopt;
        }
        if (code >= 0x10000) {
            // For 0x1F600 this writes 0xD83D, then 0xDE00.
            text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(code);
        }
        i += length;
    }
    return text;
}

}  // namespace corvalen::testing
