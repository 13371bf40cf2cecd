// The form's top-level window and the panel.
#include <algorithm>
#include <set>
#include <stdexcept>

#include "Form.h"
#include "Memo.h"
#include "Panel.h"
#include "Win32Common.h"

namespace {

constexpr wchar_t kFormClass[] = L"CorvalenForm";
constexpr wchar_t kPanelClass[] = L"CorvalenPanel";
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

class Win32Form final : public NativeForm {
  public:
    explicit Win32Form(TForm& owner) : owner_(owner) {
        win32::RegisterWindowClass(kFormClass, win32::ObjectWindowProc<Win32Form>, nullptr,
                                   CS_HREDRAW | CS_VREDRAW);
        CreateWindowExW(0, kFormClass, L"", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this);
        if (window_ == nullptr) throw std::runtime_error("Cannot create the window");
    }
    ~Win32Form() override {
        Forms().erase(this);
        win32::DestroyObjectWindow(window_);
    }

    void* Handle() const override { return window_; }

    // The client area's size; the form's place on the screen is its own.
    void SetBounds(const TRect& bounds) override {
        if (IsZoomed(window_) || IsIconic(window_)) return;
        RECT client{};
        GetClientRect(window_, &client);
        if (client.right == bounds.Width && client.bottom == bounds.Height) return;
        const RECT outer = OuterFor(bounds.Width, bounds.Height);
        SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void SetFont(const TFont&) override {}

    void SetCaption(std::u16string_view caption) override {
        SetWindowTextW(window_, win32::ToWide(caption).c_str());
    }
    void SetOuterMinimumSize(int width, int height) override {
        minWidth_ = width;
        minHeight_ = height;
    }

    void ShowMaximizedCentred() override {
        PlaceCentred(owner_.ClientWidth(), owner_.ClientHeight());
        Show(SW_SHOWMAXIMIZED);
    }
    void ShowNormal(int clientWidth, int clientHeight) override {
        if (IsZoomed(window_) || IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
        PlaceCentred(clientWidth, clientHeight);
        Show(SW_SHOWNORMAL);
    }
    bool IsMaximized() const override { return IsZoomed(window_) != FALSE; }
    TRect OuterRect() const override {
        RECT outer{};
        GetWindowRect(window_, &outer);
        return {outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
    }
    TRect ScreenWorkArea() const override {
        const RECT work = WorkArea();
        return {work.left, work.top, work.right - work.left, work.bottom - work.top};
    }
    void Close() override { SendMessageW(window_, WM_CLOSE, 0, 0); }
    int PixelsPerInch() const override { return win32::WindowPixelsPerInch(window_); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_PARENTNOTIFY:
                // Child windows go only when the form is taken apart: from then on the form's
                // controls (its panes too) may be gone, and nothing may reach them.
                if (LOWORD(wParam) == WM_DESTROY) dismantling_ = true;
                return 0;
            case WM_SIZE:
                if (shown_ && !dismantling_ && wParam != SIZE_MINIMIZED)
                    Relayout(LOWORD(lParam), HIWORD(lParam));
                return 0;
            case WM_DPICHANGED:
                ChangeDensity(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
                return 0;
            case WM_GETMINMAXINFO:
                if (minWidth_ > 0 || minHeight_ > 0) {
                    auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
                    limits->ptMinTrackSize.x = minWidth_;
                    limits->ptMinTrackSize.y = minHeight_;
                }
                return 0;
            case WM_ACTIVATE:
                // The pane that had the focus gets it back when the window is active again
                // (after a box, or another program): speed buttons and the panel take none.
                if (LOWORD(wParam) == WA_INACTIVE) {
                    RememberFocus();
                } else if (HIWORD(wParam) == 0) {
                    RestoreFocus();
                }
                return 0;
            case WM_SETFOCUS:
                RestoreFocus();
                return 0;
            case WM_CLOSE:
                // The window is hidden, not destroyed: the form owns it and ends it. The message
                // loop ends with the last shown form.
                ShowWindow(window_, SW_HIDE);
                shown_ = false;
                Forms().erase(this);
                if (Forms().empty()) PostQuitMessage(0);
                return 0;
            default:
                return DefWindowProcW(window_, message, wParam, lParam);
        }
    }

    HWND window_ = nullptr;

  private:
    static std::set<Win32Form*>& Forms() {
        static std::set<Win32Form*> forms;
        return forms;
    }

    RECT OuterFor(int clientWidth, int clientHeight) const {
        return win32::OuterRectForClient(clientWidth, clientHeight, kFormStyle, 0,
                                         owner_.PixelsPerInch());
    }

    // Moved to a screen of another density (or that screen's scale changed): the form takes its
    // sizes at the new density and the window the rectangle the system suggests for it, and the
    // form is laid out again.
    void ChangeDensity(int pixelsPerInch, const RECT& suggested) {
        owner_.ChangePixelsPerInch(pixelsPerInch);
        const int before = resizes_;
        SetWindowPos(window_, nullptr, suggested.left, suggested.top,
                     suggested.right - suggested.left, suggested.bottom - suggested.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (shown_ && resizes_ == before) {
            RECT client{};
            GetClientRect(window_, &client);
            Relayout(client.right, client.bottom);
        }
    }
    RECT WorkArea() const {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
        return monitor.rcWork;
    }

    // Gives the restored window the client size, centred on the work area of its screen.
    void PlaceCentred(int clientWidth, int clientHeight) {
        const RECT outer = OuterFor(clientWidth, clientHeight);
        const RECT work = WorkArea();
        const int width = outer.right - outer.left;
        const int height = outer.bottom - outer.top;
        const int left = work.left + (work.right - work.left - width) / 2;
        const int top = work.top + (work.bottom - work.top - height) / 2;
        SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Shows the window; the form is laid out once even when showing changed no size.
    void Show(int command) {
        shown_ = true;
        Forms().insert(this);
        const int before = resizes_;
        ShowWindow(window_, command);
        SetForegroundWindow(window_);
        if (resizes_ == before) {
            RECT client{};
            GetClientRect(window_, &client);
            Relayout(client.right, client.bottom);
        }
        UpdateWindow(window_);
    }

    // The controls are placed anew with the window's drawing held back, then drawn once:
    // the panes' scroll bars would otherwise be drawn at every step of the layout.
    void Relayout(int clientWidth, int clientHeight) {
        ++resizes_;
        const bool visible = IsWindowVisible(window_) != FALSE;
        if (visible) SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
        owner_.ClientResized(clientWidth, clientHeight);
        if (visible) {
            SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
            RedrawWindow(window_, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    }

    void RememberFocus() {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_, focus)) lastFocus_ = focus;
    }
    void RestoreFocus() {
        if (dismantling_) return;
        if (lastFocus_ != nullptr && IsWindow(lastFocus_) && IsChild(window_, lastFocus_)) {
            SetFocus(lastFocus_);
        } else if (!owner_.TabOrder().empty()) {
            owner_.TabOrder().front()->SetFocus();
        }
    }

    TForm& owner_;
    int minWidth_ = 0;
    int minHeight_ = 0;
    bool shown_ = false;
    bool dismantling_ = false;
    int resizes_ = 0;
    HWND lastFocus_ = nullptr;
};

// A raised one-pixel bevel around the panel's face.
class Win32Panel final : public NativePanel {
  public:
    explicit Win32Panel(NativeControl& parent) {
        win32::RegisterWindowClass(kPanelClass, win32::ObjectWindowProc<Win32Panel>, nullptr,
                                   CS_HREDRAW | CS_VREDRAW);
        CreateWindowExW(0, kPanelClass, L"",
                        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                        win32::WindowOf(parent), nullptr, GetModuleHandleW(nullptr), this);
        if (window_ == nullptr) throw std::runtime_error("Cannot create the panel");
    }
    ~Win32Panel() override { win32::DestroyObjectWindow(window_); }

    void* Handle() const override { return window_; }
    void SetBounds(const TRect& bounds) override { win32::MoveChild(window_, bounds); }
    void SetFont(const TFont&) override {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_PAINT) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window_, &paint);
            RECT client{};
            GetClientRect(window_, &client);
            DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
            EndPaint(window_, &paint);
            return 0;
        }
        return DefWindowProcW(window_, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

}  // namespace

std::unique_ptr<NativeForm> CreateNativeForm(TForm& owner) {
    return std::make_unique<Win32Form>(owner);
}

std::unique_ptr<NativePanel> CreateNativePanel(TPanel&, NativeControl& parent) {
    return std::make_unique<Win32Panel>(parent);
}
