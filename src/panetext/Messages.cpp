#include "Messages.h"

#include <cstddef>
#include <cstdint>

namespace corvalen {
namespace {

constexpr char16_t kFullStop = u'.';  // 46: units above it get a full stop after them

// Lower case of a code point for the scripts a program name is likely to use: ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic. Everything else stays as it is.
char32_t ToLower(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c < 0xC0) return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0 && c != 0x130) return c + 1;
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return c + 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E && c % 2 == 1) return c + 1;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// Length of the UTF-8 sequence that lead starts; 1 for a byte that starts none, so that
// bytes that are not UTF-8 pass through one by one.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u16string ErrorBoxText(std::u16string_view message) {
    std::u16string text(message);
    if (!text.empty() && text.back() > kFullStop) text += kFullStop;
    return text;
}

std::string ApplicationTitle(std::string_view programPath) {
    // Both separators: a Windows path may reach a POSIX build and the other way round.
    const std::size_t slash = programPath.find_last_of("/\\");
    std::string_view name =
        slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    if (name.empty()) return {};

    std::size_t first = SequenceLength(static_cast<unsigned char>(name[0]));
    if (first > name.size()) first = 1;
    std::string title(name.substr(0, first));
    for (std::size_t i = first; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const std::size_t length = SequenceLength(lead);
        // Only two- and three-byte sequences hold the letters ToLower changes.
        if (length == 1 || length == 4 || i + length > name.size()) {
            const char c = name[i];
            title += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
            ++i;
            continue;
        }
        bool wellFormed = true;
        char32_t code = length == 2 ? (lead & 0x1F) : (lead & 0x0F);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(name[i + k]);
            if ((next & 0xC0) != 0x80) wellFormed = false;
            code = (code << 6) | (next & 0x3F);
        }
        if (wellFormed) {
            AppendUtf8(title, ToLower(code));
            i += length;
        } else {
            title += name[i];
            ++i;
        }
    }
    return title;
}

}  // namespace corvalen
