// A button's glyph: a Windows bitmap whose colour at the bottom-left pixel is drawn transparent.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct TGlyph {
    int Width = 0;
    int Height = 0;
    // 0xAARRGGBB, top row first, not premultiplied; alpha is 0 where the background colour was,
    // 255 elsewhere (a resampled glyph has partly covered pixels between them).
    std::vector<std::uint32_t> Pixels;

    std::uint32_t Pixel(int x, int y) const {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                      static_cast<std::size_t>(x)];
    }
};

// Reads an uncompressed 24- or 32-bit Windows bitmap (a .bmp file's bytes). Throws
// std::runtime_error for anything else.
TGlyph ReadBitmapGlyph(std::string_view bytes);

// The glyph at another size: each pixel the average of the source area it covers (colour
// weighted by alpha), so that edges are smoothed rather than stretched into blocks.
TGlyph ResampleGlyph(const TGlyph& source, int width, int height);
