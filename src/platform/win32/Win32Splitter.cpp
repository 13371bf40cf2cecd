// The splitter bar: while the left button drags it, a hatched line follows the mouse across
// the parent; on release the control on its left takes the new width.
#include <stdexcept>

#include "Splitter.h"
#include "Win32Common.h"

namespace {

constexpr wchar_t kSplitterClass[] = L"CorvalenSplitter";

class Win32Splitter final : public NativeSplitter {
  public:
    Win32Splitter(TSplitter& owner, NativeControl& parent) : owner_(owner) {
        // The class cursor shows the left-right sizing arrow over the bar.
        win32::RegisterWindowClass(kSplitterClass, win32::ObjectWindowProc<Win32Splitter>,
                                   LoadCursorW(nullptr, IDC_SIZEWE), 0);
        CreateWindowExW(0, kSplitterClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                        win32::WindowOf(parent), nullptr, GetModuleHandleW(nullptr), this);
        if (window_ == nullptr) throw std::runtime_error("Cannot create the splitter");
    }
    ~Win32Splitter() override { win32::DestroyObjectWindow(window_); }

    void* Handle() const override { return window_; }
    void SetBounds(const TRect& bounds) override { win32::MoveChild(window_, bounds); }
    void SetFont(const TFont&) override {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_LBUTTONDOWN:
                SetCapture(window_);
                dragging_ = true;
                // grabX_ keeps where in the bar the pointer took hold, so the bar's left edge
                // stays the same distance from the pointer while dragging.
                grabX_ = GET_X_LPARAM(lParam);
                // The owner turns the proposed left edge into the x where the line is drawn.
                line_ = owner_.LineLeftFor(BarLeft(lParam));
                DrawLine(line_);
                return 0;
            case WM_MOUSEMOVE:
                if (dragging_) {
                    const int line = owner_.LineLeftFor(BarLeft(lParam));
                    // The line is redrawn only when its x changes, which saves two inversions per
                    // idle move.
                    if (line != line_) {
                        DrawLine(line_);  // the pattern is inverted: drawn twice, it is gone
                        line_ = line;
                        DrawLine(line_);
                    }
                }
                return 0;
            case WM_LBUTTONUP:
                if (dragging_) {
                    // EndDrag runs before ReleaseCapture and clears dragging_. The
                    // WM_CAPTURECHANGED that ReleaseCapture sends then does not invert the line a
                    // second time, which would bring it back.
                    EndDrag();
                    ReleaseCapture();
                    owner_.Released(BarLeft(lParam));
                }
                return 0;
            // When the capture is lost elsewhere, the line is erased and Released is never called,
            // so no width changes.
            case WM_CAPTURECHANGED:
                if (dragging_) EndDrag();
                return 0;
            default:
                return DefWindowProcW(window_, message, wParam, lParam);
        }
    }

    HWND window_ = nullptr;

  private:
    // Where the bar's left edge would stand, in the parent's coordinates.
    int BarLeft(LPARAM lParam) const { return owner_.Left() + GET_X_LPARAM(lParam) - grabX_; }

    void EndDrag() {
        dragging_ = false;
        DrawLine(line_);
    }

    // Inverts a hatched bar of the splitter's size at x, over the panes too.
    void DrawLine(int x) const {
        HWND parent = GetParent(window_);
        HDC dc = GetDCEx(parent, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
        if (dc == nullptr) return;
        // This is an 8x8 one-bit pattern with one WORD per row, since CreateBitmap rows are word
        // aligned.
        static const WORD kHatch[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kHatch);
        HBRUSH brush = CreatePatternBrush(pattern);
        HGDIOBJ old = SelectObject(dc, brush);
        // PATINVERT combines the pattern with the screen by XOR, so drawing at the same x again
        // restores what was there.
        PatBlt(dc, x, owner_.Top(), owner_.Width(), owner_.Height(), PATINVERT);
        SelectObject(dc, old);
        DeleteObject(brush);
        DeleteObject(pattern);
        ReleaseDC(parent, dc);
    }

    TSplitter& owner_;
    bool dragging_ = false;
    int grabX_ = 0;
    // line_ is the x where the line was last drawn, the one the next inversion erases.
    int line_ = 0;
};

}  // namespace

std::unique_ptr<NativeSplitter> CreateNativeSplitter(TSplitter& owner, NativeControl& parent) {
    return std::make_unique<Win32Splitter>(owner, parent);
}
