// Places, alignments and fonts of controls, in the form description's terms, and how they
// scale from the 96 pixels per inch the form is laid out for to a screen's density.
#pragma once

#include <cstdint>
#include <string>

struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    int Right() const { return Left + Width; }   // one past the last column
    int Bottom() const { return Top + Height; }  // one past the last row
    bool operator==(const TRect&) const = default;
};

// True when the two rectangles share a pixel.
inline bool Intersect(const TRect& a, const TRect& b) {
    return a.Left < b.Right() && b.Left < a.Right() && a.Top < b.Bottom() && b.Top < a.Bottom() &&
           a.Width > 0 && a.Height > 0 && b.Width > 0 && b.Height > 0;
}

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct TFont {
    std::u16string Name = u"Tahoma";
    int Height = -11;  // negative: the character height in pixels, as the form gives it
    bool operator==(const TFont&) const = default;
};

// The density the form description is laid out for.
constexpr int kDesignPixelsPerInch = 96;

// A density the system reports as 0 or absurd counts as the design density.
inline int SanePixelsPerInch(int pixelsPerInch) {
    return pixelsPerInch < 48 || pixelsPerInch > 960 ? kDesignPixelsPerInch : pixelsPerInch;
}

// number * numerator / denominator, rounded to the nearest integer, halves away from zero, as
// the system's MulDiv rounds.
inline int MulDivRounded(int number, int numerator, int denominator) {
    const std::int64_t product = std::int64_t{number} * numerator;
    const std::int64_t half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

// A size of the description (at 96 pixels per inch) in pixels at pixelsPerInch.
inline int ScalePixels(int designPixels, int pixelsPerInch) {
    return MulDivRounded(designPixels, pixelsPerInch, kDesignPixelsPerInch);
}

// A font height of the description in pixels at pixelsPerInch: the font keeps its size in
// points (-11 pixels at 96 is 8 points: -16 at 144, -21 at 192).
inline int ScaleFontHeight(int designHeight, int pixelsPerInch) {
    const int points = MulDivRounded(designHeight, 72, kDesignPixelsPerInch);
    return MulDivRounded(points, pixelsPerInch, 72);
}
