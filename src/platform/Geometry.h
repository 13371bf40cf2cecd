// Places, alignments and fonts of controls, in the form description's terms.
#pragma once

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

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct TFont {
    std::u16string Name = u"Tahoma";
    int Height = -11;  // negative: the character height in pixels, as the form gives it
    bool operator==(const TFont&) const = default;
};
