// A button's glyph: a Windows bitmap whose colour at the bottom-left pixel is drawn transparent.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct TGlyph {
    int Width = 0;
    int Height = 0;
    // 0xAARRGGBB, top row first; alpha is 0 where the background colour was, 255 elsewhere.
    std::vector<std::uint32_t> Pixels;

    std::uint32_t Pixel(int x, int y) const {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                      static_cast<std::size_t>(x)];
    }
};

// Reads an uncompressed 24- or 32-bit Windows bitmap (a .bmp file's bytes). Throws
// std::runtime_error for anything else.
TGlyph ReadBitmapGlyph(std::string_view bytes);
