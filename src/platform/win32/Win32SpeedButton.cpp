// The speed button: a child window drawn by the program. It never takes the focus (clicking it
// leaves the focus where it was) and has no accelerator.
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "SpeedButton.h"
#include "Win32Common.h"

namespace {

constexpr wchar_t kButtonClass[] = L"CorvalenSpeedButton";

class Win32SpeedButton final : public NativeSpeedButton {
  public:
    Win32SpeedButton(TSpeedButton& owner, NativeControl& parent) : owner_(owner) {
        // No CS_DBLCLKS: a second quick click is a click of its own.
        win32::RegisterWindowClass(kButtonClass, win32::ObjectWindowProc<Win32SpeedButton>, nullptr,
                                   CS_HREDRAW | CS_VREDRAW);
        // The returned handle is not kept. window_ is public and is checked afterwards, so the
        // this passed as creation data is how the new window reaches this object.
        CreateWindowExW(0, kButtonClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                        win32::WindowOf(parent), nullptr, GetModuleHandleW(nullptr), this);
        if (window_ == nullptr) throw std::runtime_error("Cannot create a speed button");
    }
    ~Win32SpeedButton() override { win32::DestroyObjectWindow(window_); }

    void* Handle() const override { return window_; }
    void SetBounds(const TRect& bounds) override { win32::MoveChild(window_, bounds); }
    void SetFont(const TFont& font) override {
        font_ = win32::FontFor(font);
        InvalidateRect(window_, nullptr, FALSE);
    }
    void SetCaption(std::u16string_view caption) override {
        caption_ = win32::ToWide(caption);
        SetWindowTextW(window_, caption_.c_str());  // for accessibility tools and tests
        InvalidateRect(window_, nullptr, FALSE);
    }
    // The second glyph is ignored; only the first is drawn.
    void SetGlyph(const TGlyph* glyph, const TGlyph*, bool glyphRight) override {
        glyph_ = glyph;
        glyphRight_ = glyphRight;
        InvalidateRect(window_, nullptr, FALSE);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT paint;
                HDC dc = BeginPaint(window_, &paint);
                Paint(dc);
                EndPaint(window_, &paint);
                return 0;
            }
            case WM_ERASEBKGND:
                return 1;  // Paint covers every pixel
            case WM_GETFONT:
                return reinterpret_cast<LRESULT>(font_);
            // Capturing the mouse lets moves and the release reach the button even when the
            // pointer has left it, so the face can pop up and down as the pointer leaves and comes
            // back.
            case WM_LBUTTONDOWN:
                SetCapture(window_);
                tracking_ = true;
                SetPressed(true);
                return 0;
            case WM_MOUSEMOVE:
                if (tracking_) SetPressed(Inside(lParam));
                return 0;
            case WM_LBUTTONUP:
                if (tracking_) {
                    tracking_ = false;
                    // Whether the pointer was inside is taken before ReleaseCapture. That call
                    // sends WM_CAPTURECHANGED, which does nothing here because tracking_ was
                    // already cleared.
                    const bool clicked = Inside(lParam);
                    SetPressed(false);
                    ReleaseCapture();
                    if (clicked) owner_.Click();
                }
                return 0;
            // When another window takes the capture mid-press, the press ends without a click.
            case WM_CAPTURECHANGED:
                if (tracking_) {
                    tracking_ = false;
                    SetPressed(false);
                }
                return 0;
            default:
                return DefWindowProcW(window_, message, wParam, lParam);
        }
    }

    HWND window_ = nullptr;

  private:
    bool Inside(LPARAM lParam) const {
        RECT client{};
        GetClientRect(window_, &client);
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        return PtInRect(&client, point) != FALSE;
    }

    // UpdateWindow repaints at once, so a quick press and release still shows the sunken face.
    void SetPressed(bool pressed) {
        if (pressed == pressed_) return;
        pressed_ = pressed;
        InvalidateRect(window_, nullptr, FALSE);
        UpdateWindow(window_);
    }

    // A raised face (sunken while pressed), the glyph and the caption centred together with
    // the spacing between them; drawn off screen, then copied in one piece.
    void Paint(HDC target) {
        RECT client{};
        GetClientRect(window_, &client);
        const int width = client.right;
        const int height = client.bottom;
        // A zero-sized button draws nothing, and no bitmap is made for it.
        if (width <= 0 || height <= 0) return;

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // With top-down rows, row 0 is the top line, which the row * width + column indexing in
        // DrawGlyph relies on.
        info.bmiHeader.biHeight = -height;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr) return;
        HDC dc = CreateCompatibleDC(target);
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HGDIOBJ oldFont =
            SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));

        // The frame fills the whole client area, which is why WM_ERASEBKGND can skip erasing.
        DrawFrameControl(dc, &client, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed_ ? DFCS_PUSHED : 0));

        SIZE text{};
        if (!caption_.empty())
            GetTextExtentPoint32W(dc, caption_.c_str(), static_cast<int>(caption_.size()), &text);
        const int glyphWidth = glyph_ != nullptr ? glyph_->Width : 0;
        const int glyphHeight = glyph_ != nullptr ? glyph_->Height : 0;
        // The spacing counts only when there is both a glyph and a caption.
        const int spacing = glyphWidth > 0 && text.cx > 0 ? owner_.Spacing() : 0;
        // For example, width 75, glyph 16, spacing 4 and text 40 give (75 - 60 + 1) / 2 = 8. The
        // glyph starts at 8 and the text at 28, so the odd pixel goes to the left. Content wider
        // than the button gives a negative margin and is clipped.
        const int margin = (width - (glyphWidth + spacing + text.cx) + 1) / 2;
        // While the button is pressed, the glyph and caption move one pixel right and down with
        // the sunken face.
        const int offset = pressed_ ? 1 : 0;
        int glyphLeft = margin;
        int textLeft = margin + glyphWidth + spacing;
        if (glyphRight_) {
            textLeft = margin;
            glyphLeft = margin + text.cx + spacing;
        }

        if (glyph_ != nullptr) {
            // GdiFlush finishes the pending GDI drawing into the section before its bits are read
            // and written directly.
            GdiFlush();
            DrawGlyph(static_cast<std::uint32_t*>(bits), width, height, glyphLeft + offset,
                      (height - glyphHeight + 1) / 2 + offset);
        }
        if (!caption_.empty()) {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            // No prefix: '&' shows as itself.
            RECT place{textLeft + offset, (height - text.cy + 1) / 2 + offset,
                       textLeft + offset + text.cx, (height - text.cy + 1) / 2 + offset + text.cy};
            DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &place,
                      DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP | DT_NOCLIP);
        }

        // Copying in one piece keeps the half-drawn face off the screen, so the button does not
        // flicker.
        BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }

    // Lays the glyph over the face: opaque pixels replace it, transparent ones leave it, and
    // the partly covered ones of a resampled glyph are mixed in.
    void DrawGlyph(std::uint32_t* face, int width, int height, int left, int top) const {
        // Pixels falling outside the face are skipped, so a glyph may lie partly off the button.
        for (int y = 0; y < glyph_->Height; ++y) {
            const int row = top + y;
            if (row < 0 || row >= height) continue;
            for (int x = 0; x < glyph_->Width; ++x) {
                const int column = left + x;
                if (column < 0 || column >= width) continue;
                const std::uint32_t pixel = glyph_->Pixel(x, y);
                // For example, alpha 128 over a channel pair of top 200 and bottom 100 gives
                // (25600 + 12700 + 127) / 255 = 150.
                const std::uint32_t alpha = pixel >> 24;
                if (alpha == 0) continue;
                std::uint32_t& under =
                    face[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(column)];
                std::uint32_t mixed = 0;
                // Only the three colour bytes are mixed, so the top byte of a mixed pixel is left
                // 0.
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::uint32_t top = (pixel >> shift) & 0xFF;
                    const std::uint32_t bottom = (under >> shift) & 0xFF;
                    mixed |= ((top * alpha + bottom * (255 - alpha) + 127) / 255) << shift;
                }
                under = mixed;
            }
        }
    }

    TSpeedButton& owner_;
    HFONT font_ = nullptr;
    std::wstring caption_;
    const TGlyph* glyph_ = nullptr;
    bool glyphRight_ = false;
    bool pressed_ = false;
    // tracking_ is set only by a press on this button and means the capture is held for it;
    // pressed_ is only what is drawn.
    bool tracking_ = false;
};

}  // namespace

std::unique_ptr<NativeSpeedButton> CreateNativeSpeedButton(TSpeedButton& owner,
                                                           NativeControl& parent) {
    return std::make_unique<Win32SpeedButton>(owner, parent);
}
