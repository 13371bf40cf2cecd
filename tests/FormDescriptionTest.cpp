// The form description, the file dialog's filter and the glyphs, read without a window.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "FileDialog.h"
#include "FormDescription.h"
#include "Geometry.h"
#include "Glyph.h"
#include "Resources.h"
#include "UnitText.h"

namespace {

std::string ReadFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

const TPropertyValue* Property(const TObjectDescription& object, const std::string& name) {
    for (const auto& [key, value] : object.properties) {
        if (key == name) return &value;
    }
    return nullptr;
}

TEST(FormDescription, TheWindowsDescriptionIsCompiledInAsWritten) {
    EXPECT_EQ(EmbeddedResource("Unit1.dfm"), ReadFile(CORVALEN_FORM_DESCRIPTION));
    EXPECT_THROW(EmbeddedResource("no such resource"), std::runtime_error);
}

TEST(FormDescription, HoldsTheControlsInCreationOrderWithTheirCaptions) {
    const TObjectDescription form = ReadFormDescription(EmbeddedResource("Unit1.dfm"));
    EXPECT_EQ(form.name, "Form1");
    EXPECT_EQ(form.className, "TForm1");
    ASSERT_NE(Property(form, "Caption"), nullptr);
    EXPECT_EQ(Property(form, "Caption")->string, u"Corvalen 1.2");

    std::vector<std::string> children;
    for (const auto& child : form.children)
        children.push_back(child.name + ":" + child.className);
    EXPECT_EQ(children,
              (std::vector<std::string>{"Splitter1:TSplitter", "Panel2:TPanel", "Memo1:TMemo",
                                        "Memo2:TMemo", "OpenDialog1:TOpenDialog"}));

    // The toolbar's buttons as written, captions decoded from their character codes.
    const std::pair<const char*, const char16_t*> buttons[] = {
        {"SpeedButton3", u"读取文件"},         {"SpeedButton4", u"复制文本到剪贴板"},
        {"SpeedButton8", u"存入文件"},         {"SpeedButton5", u"联系作者"},
        {"SpeedButton6", u"#Unicode转汉字"},   {"SpeedButton7", u"汉字转#Unicode"},
        {"SpeedButton10", u"比较文件"},        {"SpeedButton9", u"读取文件"},
        {"SpeedButton2", u"复制文本到剪贴板"}, {"SpeedButton1", u"存入文件"},
    };
    const TObjectDescription& panel = form.children[1];
    ASSERT_EQ(panel.children.size(), std::size(buttons));
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        SCOPED_TRACE(buttons[i].first);
        EXPECT_EQ(panel.children[i].name, buttons[i].first);
        ASSERT_NE(Property(panel.children[i], "Caption"), nullptr);
        EXPECT_EQ(Property(panel.children[i], "Caption")->string, buttons[i].second);
    }
}

struct ValueCase {
    const char* text;
    const char16_t* string;
};

TEST(FormDescription, StringValuesJoinLiteralsAndCodes) {
    const ValueCase cases[] = {
        {"'plain'", u"plain"},     {"'it''s'", u"it's"},      {"''", u""},
        {"#20013#25991", u"中文"}, {"'a'#20013'b'", u"a中b"}, {"#13#10'x'", u"\r\nx"},
        {"#65535", u"\uFFFF"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = std::string("object A: TB\n  Caption = ") + c.text + "\nend\n";
        const TObjectDescription object = ReadFormDescription(text);
        ASSERT_EQ(object.properties.size(), 1u);
        EXPECT_EQ(object.properties[0].second.kind, TPropertyValue::Kind::String);
        EXPECT_EQ(object.properties[0].second.string, c.string);
    }
}

TEST(FormDescription, OtherValueKinds) {
    const TObjectDescription object = ReadFormDescription(
        "object A: TB\r\n  Left = -11\r\n  Align = alLeft\r\n  Font.Style = [fsBold]\r\nend\r\n");
    ASSERT_EQ(object.properties.size(), 3u);
    EXPECT_EQ(object.properties[0].second.integer, -11);
    EXPECT_EQ(object.properties[1].second.identifier, "alLeft");
    EXPECT_EQ(object.properties[2].first, "Font.Style");
    EXPECT_EQ(object.properties[2].second.kind, TPropertyValue::Kind::Set);
    EXPECT_EQ(object.properties[2].second.identifier, "fsBold");
}

// A copy of a text that ends where readable memory ends: reading one character past it stops
// the program.
class TextBeforeAGuardPage {
  public:
    explicit TextBeforeAGuardPage(std::string_view text) {
#ifdef _WIN32
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        page_ = system.dwPageSize;
        base_ = static_cast<char*>(
            VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        const bool guarded =
            base_ && VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old) != 0;
#else
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* mapped =
            mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
        const bool guarded = base_ && mprotect(base_ + page_, page_, PROT_NONE) == 0;
#endif
        if (!guarded || text.size() > page_) throw std::runtime_error("no guarded page");
        char* const end = base_ + page_;
        std::copy(text.begin(), text.end(), end - text.size());
        view_ = std::string_view(end - text.size(), text.size());
    }
    ~TextBeforeAGuardPage() {
#ifdef _WIN32
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, 2 * page_);
#endif
    }
    TextBeforeAGuardPage(const TextBeforeAGuardPage&) = delete;
    TextBeforeAGuardPage& operator=(const TextBeforeAGuardPage&) = delete;
    std::string_view View() const {
        return view_;
    }

  private:
    std::size_t page_ = 0;
    char* base_ = nullptr;
    std::string_view view_;
};

// A text that ends on a name is read up to its last character, not past it.
TEST(FormDescription, ReadsNoFurtherThanTheTextGiven) {
    const TextBeforeAGuardPage text("object A: TB\r\nend");
    const TObjectDescription object = ReadFormDescription(text.View());
    EXPECT_EQ(object.name, "A");
    EXPECT_EQ(object.className, "TB");
}

struct BadCase {
    const char* text;
    const char* message;  // after "form description, ": the line and what is wrong
};

TEST(FormDescription, WhatCannotBeReadIsNamedWithItsLine) {
    const BadCase cases[] = {
        {"object A: TB\n  Caption = 'open\nend\n", "line 2: unclosed string"},
        {"object A: TB\n  X = #-5\nend\n", "line 2: a value was expected"},
        {"object A: TB\n  X = \nend\n", "line 2: a value was expected"},
        {"object A: TB\n  X =", "line 2: a value was expected"},
        {"object A: TB\n  X = 'caf\xC3\xA9'\nend\n",
         "line 2: characters above 127 are written as #codes"},
        {"object A: TB\n  X = 1\n", "line 3: 'end' is missing"},
        {"object A TB\nend\n", "line 1: ':' was expected"},
        {"object A: TB\n  X 1\nend\n", "line 2: '=' was expected"},
        {"object A: TB\r\n\r\n  X\r\nend\r\n", "line 3: '=' was expected"},
        {"object A: TB\nend\nend\n", "line 3: text after the last end"},
        {"thing A: TB\nend\n", "line 1: 'object' was expected"},
        {"object : TB\nend\n", "line 1: a name was expected"},
        {"object A: TB\n  = 1\nend\n", "line 2: a name was expected"},
        {"object A: TB\n  X = [fsBold\nend\n", "line 2: ']' is missing"},
        {"object A: TB\n  X = -\nend\n", "line 2: a number was expected"},
        {"object A: TB\n  X = 99999999999\nend\n", "line 2: number out of range"},
        {"object A: TB\n  X = 1000000001\nend\n", "line 2: number out of range"},
        {"object A: TB\n  X = -1000000001\nend\n", "line 2: number out of range"},
        {"object A: TB\n  object C: TD\n    X = 1\nend\n", "line 5: 'end' is missing"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ReadFormDescription(c.text);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(failure.what(), "form description, " + std::string(c.message));
        }
    }
}

// Numbers up to a thousand million either way are read; one more is refused (above).
TEST(FormDescription, NumbersUpToAThousandMillion) {
    const std::pair<const char*, long long> cases[] = {
        {"0", 0},
        {"7", 7},
        {"-11", -11},
        {"1000000000", 1000000000},
        {"-1000000000", -1000000000},
        {"0012", 12},
    };
    for (const auto& [written, number] : cases) {
        SCOPED_TRACE(written);
        const TObjectDescription object =
            ReadFormDescription(std::string("object A: TB\n  X = ") + written + "\nend\n");
        ASSERT_EQ(object.properties.size(), 1u);
        EXPECT_EQ(object.properties[0].second.kind, TPropertyValue::Kind::Integer);
        EXPECT_EQ(object.properties[0].second.integer, number);
    }
}

// Rectangles meet when they share a pixel: one that only touches another's side does not (a
// find dialog right beside a pane does not cover it), nor does an empty one.
TEST(Geometry, RectanglesIntersectWhenTheyShareAPixel) {
    const TRect pane{100, 100, 50, 40};  // columns 100 to 149, rows 100 to 139
    const struct {
        TRect other;
        bool shares;
    } cases[] = {
        {{60, 110, 40, 10}, false},                                // touches the left side
        {{61, 110, 40, 10}, true},                                 // one column over it
        {{150, 110, 40, 10}, false},                               // touches the right side
        {{149, 110, 40, 10}, true},  {{110, 80, 10, 20}, false},   // touches the top
        {{110, 81, 10, 20}, true},   {{110, 140, 10, 20}, false},  // touches the bottom
        {{110, 139, 10, 20}, true},  {{0, 0, 300, 300}, true},     // around it
        {{120, 120, 0, 5}, false},                                 // empty, inside it
        {{120, 120, 5, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.other.Left) + "," + std::to_string(c.other.Top) + " " +
                     std::to_string(c.other.Width) + "x" + std::to_string(c.other.Height));
        EXPECT_EQ(Intersect(pane, c.other), c.shares);
        EXPECT_EQ(Intersect(c.other, pane), c.shares);
    }
}

// A density outside 48 to 960 pixels per inch counts as the design's 96.
TEST(Geometry, AbsurdDensitiesCountAsTheDesigns) {
    const std::pair<int, int> cases[] = {{0, 96},    {-96, 96},  {47, 96}, {48, 48},
                                         {120, 120}, {960, 960}, {961, 96}};
    for (const auto& [reported, used] : cases)
        EXPECT_EQ(SanePixelsPerInch(reported), used) << reported;
}

// Sizes scale from 96 pixels per inch rounded as MulDiv rounds, halves away from zero; a font
// keeps its size in points, rounded to whole points first.
TEST(Geometry, SizesAndFontsScaleRoundedAsMulDiv) {
    const struct {
        int design, pixelsPerInch, pixels;
    } sizes[] = {
        {0, 144, 0},   {1, 96, 1},       {5, 144, 8},       {-5, 144, -8}, {3, 144, 5},
        {1, 120, 1},   {2, 120, 3},      {-2, 120, -3},     {1, 48, 1},    {-1, 48, -1},
        {30, 192, 60}, {711, 144, 1067}, {1014, 120, 1268},
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(std::to_string(c.design) + " at " + std::to_string(c.pixelsPerInch));
        EXPECT_EQ(ScalePixels(c.design, c.pixelsPerInch), c.pixels);
    }
    const struct {
        int design, pixelsPerInch, height;
    } fonts[] = {
        {-11, 96, -11},  {-11, 144, -16}, {-11, 192, -21}, {-11, 120, -13}, {-13, 96, -13},
        {-13, 144, -20}, {12, 144, 18},   {0, 144, 0},     {-48, 96, -48},
    };
    for (const auto& c : fonts) {
        SCOPED_TRACE(std::to_string(c.design) + " at " + std::to_string(c.pixelsPerInch));
        EXPECT_EQ(ScaleFontHeight(c.design, c.pixelsPerInch), c.height);
    }
}

// A filter's parts are separated or ended by '|'; a last description left without patterns is
// dropped, not offered with an empty pattern.
TEST(FileDialogFilter, PairsOfDescriptionAndPatterns) {
    using Filters = std::vector<std::pair<std::u16string, std::u16string>>;
    const struct {
        const char16_t* filter;
        Filters pairs;
    } cases[] = {
        {u"", {}},
        {u"所有文件(*.*)|*.*", {{u"所有文件(*.*)", u"*.*"}}},
        {u"A|*.a|", {{u"A", u"*.a"}}},
        {u"A|*.a;*.b|B|*", {{u"A", u"*.a;*.b"}, {u"B", u"*"}}},
        {u"A|*.a|B", {{u"A", u"*.a"}}},
        {u"A|*.a|B|", {{u"A", u"*.a"}}},
        {u"A|", {}},
        {u"|", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(corvalen::test::Show(c.filter));
        Filters pairs;
        for (const FileDialogFilter& f : ParseFileFilter(c.filter))
            pairs.emplace_back(f.description, f.patterns);
        EXPECT_EQ(pairs, c.pairs);
    }
}

// A small bitmap: width x height pixels of 24 bits, rows bottom-up unless topDown.
std::string Bitmap(int width, int height, const std::vector<std::uint32_t>& rgbTopFirst,
                   bool topDown = false, int bitsPerPixel = 24) {
    const int bytesPerPixel = bitsPerPixel / 8;
    const int stride = (width * bytesPerPixel + 3) / 4 * 4;
    std::string bytes(54 + static_cast<std::size_t>(stride * height), '\0');
    auto put = [&bytes](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<std::uint32_t>(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(topDown ? -height : height), 4);
    put(26, 1, 2);
    put(28, static_cast<std::uint32_t>(bitsPerPixel), 2);
    for (int y = 0; y < height; ++y) {
        const int fileRow = topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x)
            put(54 + static_cast<std::size_t>(fileRow * stride + x * bytesPerPixel),
                rgbTopFirst[static_cast<std::size_t>(y * width + x)], 3);
    }
    return bytes;
}

TEST(Glyph, TheBottomLeftColourIsTransparentWhereverItStands) {
    const std::uint32_t kBack = 0xC8C8C8, kRed = 0xFF0000, kBlue = 0x0000FF;
    // Top row: red, background, blue; bottom row: background, blue, background.
    const std::vector<std::uint32_t> pixels{kRed, kBack, kBlue, kBack, kBlue, kBack};
    for (const bool topDown : {false, true}) {
        for (const int bits : {24, 32}) {
            SCOPED_TRACE(std::string(topDown ? "top-down " : "bottom-up ") + std::to_string(bits));
            const TGlyph glyph = ReadBitmapGlyph(Bitmap(3, 2, pixels, topDown, bits));
            ASSERT_EQ(glyph.Width, 3);
            ASSERT_EQ(glyph.Height, 2);
            EXPECT_EQ(glyph.Pixel(0, 0), 0xFF000000u | kRed);
            EXPECT_EQ(glyph.Pixel(1, 0) >> 24, 0u);
            EXPECT_EQ(glyph.Pixel(2, 0), 0xFF000000u | kBlue);
            EXPECT_EQ(glyph.Pixel(0, 1) >> 24, 0u);
            EXPECT_EQ(glyph.Pixel(1, 1), 0xFF000000u | kBlue);
            EXPECT_EQ(glyph.Pixel(2, 1) >> 24, 0u);
        }
    }
}

// Each arrow, at 24 pixels and drawn anew at 48 for screens of twice the density.
TEST(Glyph, TheArrowsPointFromTheirSourceToTheirTarget) {
    const struct {
        const char* name;
        bool right;
        int size;
    } cases[] = {{"arrow-right.bmp", true, 24},
                 {"arrow-left.bmp", false, 24},
                 {"arrow-right-2x.bmp", true, 48},
                 {"arrow-left-2x.bmp", false, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TGlyph glyph = ReadBitmapGlyph(EmbeddedResource(c.name));
        ASSERT_EQ(glyph.Width, c.size);
        ASSERT_EQ(glyph.Height, c.size);
        const int last = c.size - 1;
        const int half = c.size / 2;
        EXPECT_EQ(glyph.Pixel(0, last) >> 24, 0u) << "the background is transparent";
        EXPECT_EQ(glyph.Pixel(half, half) >> 24, 255u) << "the arrow is not";
        // The tip, on the middle row, reaches the edge it points to; the top of that edge
        // is background.
        EXPECT_GT(glyph.Pixel(c.right ? last : 0, half - 1) >> 24, 0u);
        EXPECT_EQ(glyph.Pixel(c.right ? last : 0, c.size / 6) >> 24, 0u);
    }
}

// A glyph at a size between the images drawn: each pixel the average of what it covers, the
// colour weighted by coverage, so that a transparent pixel's colour never bleeds in.
TEST(Glyph, ResamplingAveragesTheAreaEachPixelCovers) {
    TGlyph source;
    source.Width = 2;
    source.Height = 2;
    // Opaque red, opaque blue on top; transparent green (its colour must not show), opaque red.
    source.Pixels = {0xFFFF0000u, 0xFF0000FFu, 0x0000FF00u, 0xFFFF0000u};
    const TGlyph one = ResampleGlyph(source, 1, 1);
    EXPECT_EQ(one.Pixel(0, 0) >> 24, 191u);  // three of four covered
    EXPECT_EQ(one.Pixel(0, 0) & 0xFFFFFFu, 0xAA0055u) << std::hex << one.Pixel(0, 0);
    // Enlarged, each source pixel covers whole target pixels: the same pixels, repeated.
    const TGlyph four = ResampleGlyph(source, 4, 4);
    EXPECT_EQ(four.Pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(four.Pixel(3, 0), 0xFF0000FFu);
    EXPECT_EQ(four.Pixel(0, 3) >> 24, 0u);
    // 48 to 36 (200 % to 150 %): three target pixels for four source pixels along each side.
    const TGlyph arrow = ReadBitmapGlyph(EmbeddedResource("arrow-right-2x.bmp"));
    const TGlyph scaled = ResampleGlyph(arrow, 36, 36);
    EXPECT_EQ(scaled.Pixel(0, 35) >> 24, 0u);
    EXPECT_EQ(scaled.Pixel(18, 18), arrow.Pixel(24, 24)) << "inside the arrow's fill";
}

// 4096 pixels is the longest side a glyph may have, across and down.
TEST(Glyph, SidesUpTo4096PixelsAreRead) {
    for (const auto& [width, height] : {std::pair{4096, 1}, std::pair{1, 4096}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const TGlyph glyph =
            ReadBitmapGlyph(Bitmap(width, height, std::vector<std::uint32_t>(4096)));
        EXPECT_EQ(glyph.Width, width);
        EXPECT_EQ(glyph.Height, height);
    }
    for (const auto& [width, height] : {std::pair{4097, 1}, std::pair{1, 4097}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        EXPECT_THROW(ReadBitmapGlyph(Bitmap(width, height, std::vector<std::uint32_t>(4097))),
                     std::runtime_error);
    }
}

TEST(Glyph, AnythingButAPlainBitmapIsRefused) {
    const std::string good = Bitmap(2, 2, {1, 2, 3, 4});
    std::string compressed = good;
    compressed[30] = 1;  // RLE
    std::string eightBit = good;
    eightBit[28] = 8;
    std::string huge = good;
    huge[19] = 0x7F;  // width far past any glyph
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not a bitmap", std::string(60, 'x')},
        {"cut short", good.substr(0, good.size() - 3)},
        {"compressed", compressed},
        {"8 bits per pixel", eightBit},
        {"out of range", huge},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ReadBitmapGlyph(bytes), std::runtime_error);
    }
}

}  // namespace
