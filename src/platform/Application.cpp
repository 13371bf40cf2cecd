#include "Application.h"

#include "Utf16.h"

namespace {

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

}  // namespace

std::u16string ApplicationTitle(std::u16string_view programPath) {
    // Both separators: a Windows path may reach a POSIX build and the other way round.
    const std::size_t slash = programPath.find_last_of(u"/\\");
    std::u16string_view name =
        slash == std::u16string_view::npos ? programPath : programPath.substr(slash + 1);
    name = name.substr(0, name.find(u'.'));
    std::u16string title;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (corvalen::StartsPair(name, i)) {
            // Beyond U+FFFF: no letter that ToLower changes.
            title += name.substr(i, 2);
            ++i;
        } else if (corvalen::IsSurrogate(name[i])) {
            title += u'?';  // a lone surrogate, as a narrow file name shows it
        } else {
            title += i == 0 ? name[i] : static_cast<char16_t>(ToLower(name[i]));
        }
    }
    return title;
}
