/*
 * Reads uncompressed 24- and 32-bit bitmaps into TGlyph and resamples glyphs to other sizes.
 * ReadBitmapGlyph reads its header fields through ReadLittle, which throws when a read would pass
 * the end of the bytes. It copies the rows top row first as opaque pixels and then clears the
 * alpha of each pixel of the bottom-left colour. ResampleGlyph builds a weight table per axis with
 * AxisWeights and averages the source pixels each target pixel covers.
 */
#include "Glyph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

std::uint32_t ReadLittle(std::string_view bytes, std::size_t at, std::size_t size) {
    if (at + size > bytes.size()) throw std::runtime_error("bitmap: the file is cut short");
    std::uint32_t value = 0;
    // The loop runs from the last byte to the first, so the first byte ends up lowest: 01 02 read
    // as two bytes gives 0x0201.
    for (std::size_t i = size; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// How much of each source pixel along one axis falls into each target pixel: for target pixel t,
// the pairs (source index, weight), weights summing to 1.
std::vector<std::vector<std::pair<int, double>>> AxisWeights(int sourceSize, int targetSize) {
    std::vector<std::vector<std::pair<int, double>>> weights(static_cast<std::size_t>(targetSize));
    const double step = static_cast<double>(sourceSize) / targetSize;
    for (int t = 0; t < targetSize; ++t) {
        const double from = t * step;
        const double to = from + step;
        // Example: 3 source pixels onto 2 gives a step of 1.5. Target 0 takes source 0 whole and
        // half of source 1, with weights 2/3 and 1/3, and target 1 takes 1/3 and 2/3 of sources 1
        // and 2.
        for (int s = static_cast<int>(std::floor(from)); s < sourceSize && s < to; ++s) {
            const double covered = std::min<double>(to, s + 1) - std::max<double>(from, s);
            if (covered > 1e-9)
                weights[static_cast<std::size_t>(t)].emplace_back(s, covered / step);
        }
    }
    return weights;
}

}  // namespace

TGlyph ResampleGlyph(const TGlyph& source, int width, int height) {
    TGlyph glyph;
    glyph.Width = width;
    glyph.Height = height;
    glyph.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const auto across = AxisWeights(source.Width, width);
    const auto down = AxisWeights(source.Height, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double alpha = 0;
            double channels[3] = {0, 0, 0};  // premultiplied by alpha
            for (const auto& [sy, wy] : down[static_cast<std::size_t>(y)]) {
                for (const auto& [sx, wx] : across[static_cast<std::size_t>(x)]) {
                    const std::uint32_t pixel = source.Pixel(sx, sy);
                    // The two axis weights multiply, so each source pixel counts by the area it
                    // covers. Each axis's weights sum to 1, so alpha ends at most 1.
                    const double a = (pixel >> 24) / 255.0 * wx * wy;
                    alpha += a;
                    for (int c = 0; c < 3; ++c)
                        channels[c] += ((pixel >> (16 - 8 * c)) & 0xFF) * a;
                }
            }
            std::uint32_t pixel = static_cast<std::uint32_t>(std::lround(alpha * 255)) << 24;
            // Dividing the premultiplied sums by alpha undoes the weighting. Opaque red and a
            // clear pixel at half weight each give alpha 128 and red 255, not a darkened red. With
            // alpha 0 the colour stays 0.
            for (int c = 0; c < 3 && alpha > 0; ++c) {
                const long value = std::lround(channels[c] / alpha);
                pixel |= static_cast<std::uint32_t>(std::clamp(value, 0L, 255L)) << (16 - 8 * c);
            }
            glyph.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)] = pixel;
        }
    }
    return glyph;
}

TGlyph ReadBitmapGlyph(std::string_view bytes) {
    if (bytes.size() < 54 || bytes.substr(0, 2) != "BM")
        throw std::runtime_error("bitmap: not a Windows bitmap");
    const std::uint32_t pixelsAt = ReadLittle(bytes, 10, 4);
    const auto width = static_cast<std::int32_t>(ReadLittle(bytes, 18, 4));
    const auto height = static_cast<std::int32_t>(ReadLittle(bytes, 22, 4));
    const std::uint32_t bitsPerPixel = ReadLittle(bytes, 28, 2);
    const std::uint32_t compression = ReadLittle(bytes, 30, 4);
    // A negative height means top-down rows and is limited to 4096 like a positive one; zero
    // height and non-positive width are refused.
    if (width <= 0 || height == 0 || width > 4096 || height > 4096 || height < -4096)
        throw std::runtime_error("bitmap: size out of range");
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || (compression != 0 && compression != 3))
        throw std::runtime_error("bitmap: only uncompressed 24- and 32-bit bitmaps");
    const bool bottomUp = height > 0;
    const int rows = bottomUp ? height : -height;
    const std::size_t bytesPerPixel = bitsPerPixel / 8;
    // Each row is padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes and are
    // stored as 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) / 4 * 4;

    TGlyph glyph;
    glyph.Width = width;
    glyph.Height = rows;
    glyph.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        // Bottom-up files store the last row first, so glyph row y comes from file row rows-1-y.
        const int fileRow = bottomUp ? rows - 1 - y : y;
        const std::size_t rowAt = pixelsAt + static_cast<std::size_t>(fileRow) * stride;
        for (int x = 0; x < width; ++x) {
            const std::size_t at = rowAt + static_cast<std::size_t>(x) * bytesPerPixel;
            // Only three colour bytes are read, for 32-bit pixels too, and alpha is set to 255.
            // ReadLittle throws for rows that run past the end of the bytes.
            const std::uint32_t bgr = ReadLittle(bytes, at, 3);
            glyph.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)] = 0xFF000000u | bgr;
        }
    }
    // The bottom-left pixel's colour is the background: clear wherever it stands.
    const std::uint32_t background = glyph.Pixel(0, rows - 1);
    // Only the alpha byte is cleared; the colour bits stay, and ResampleGlyph ignores them because
    // it weights them by alpha 0.
    for (std::uint32_t& pixel : glyph.Pixels) {
        if (pixel == background) pixel &= 0x00FFFFFFu;
    }
    return glyph;
}
