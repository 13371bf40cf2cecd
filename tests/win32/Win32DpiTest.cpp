// The window at 96, 144 and 192 pixels per inch: every size of the form scaled as the system's
// MulDiv scales it, the font in points, the splitter's snap, the smallest size, and a move to a
// screen of another density (WM_DPICHANGED, sent here: wine has one density for all screens).
// Run as `Win32DpiTest --system-dpi=N`: it sets the system density of the wine prefix
// (HKCU\Control Panel\Desktop LogPixels) to N, runs its tests in a child process that starts
// with it, and puts the setting back.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Win32Testing.h"
#include "WindowTestSupport.h"

namespace {

HWND WindowOf(const TControl& control) {
    return static_cast<HWND>(control.Handle());
}

// What the form looks like at one density: the description's sizes scaled, rounded as MulDiv.
struct Density {
    int pixelsPerInch;
    int panelHeight;
    int buttonHeight;  // every button: the panel's height inside its one-pixel bevel
    int conversionWidth;
    int splitterWidth;
    int leftGroup[4][2];  // left and width of SpeedButton3, 4, 8, 5
    int fontHeight;
    int snap;  // the splitter's 30 pixels
    int minOuterWidth;
    int minOuterHeight;
    int glyphSize;
};

// clang-format off
const Density kDensities[] = {
    {96,  30, 28, 130, 6,  {{1, 74},  {75, 116},  {191, 74},  {265, 74}},  -11, 30,  998,  708, 24},
    {144, 45, 43, 195, 9,  {{1, 111}, {112, 174}, {286, 111}, {397, 111}}, -16, 45, 1497, 1062, 36},
    {192, 60, 58, 260, 12, {{1, 148}, {149, 232}, {381, 148}, {529, 148}}, -21, 60, 1996, 1416, 48},
};
// clang-format on

const Density& DensityOf(int pixelsPerInch) {
    for (const Density& d : kDensities) {
        if (d.pixelsPerInch == pixelsPerInch) return d;
    }
    ADD_FAILURE() << "no expectations for " << pixelsPerInch << " pixels per inch";
    return kDensities[0];
}

int SystemPixelsPerInch() {
    HDC screen = GetDC(nullptr);
    const int density = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return density;
}

int FontHeightOf(const TControl& control) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(WindowOf(control), WM_GETFONT, 0, 0));
    LOGFONTW description{};
    GetObjectW(font, sizeof description, &description);
    return description.lfHeight;
}

class DpiTest : public FormTest {
  protected:
    // Shows the window restored with this client area, which may be larger than wine's screen
    // without a display (1024 by 768): the frame is then sized as a user drags it.
    void ShowScaled(int clientWidth, int clientHeight) {
        form_->ShowNormal(clientWidth, clientHeight);
        driver::ResizeClient(*form_, clientWidth, clientHeight);
        ASSERT_EQ(form_->ClientWidth(), clientWidth);
        ASSERT_EQ(form_->ClientHeight(), clientHeight);
    }

    // The toolbar, the panes and the resize rule at the form's client width, at density d.
    void ExpectLayout(const Density& d) {
        const TForm1& f = *form_;
        EXPECT_EQ(f.PixelsPerInch(), d.pixelsPerInch);
        const int width = f.ClientWidth();
        const int height = f.ClientHeight();
        EXPECT_EQ(f.Panel2->BoundsRect(), (TRect{0, 0, width, d.panelHeight}));
        TSpeedButton* const left[] = {f.SpeedButton3, f.SpeedButton4, f.SpeedButton8,
                                      f.SpeedButton5};
        TSpeedButton* const right[] = {f.SpeedButton1, f.SpeedButton2, f.SpeedButton9,
                                       f.SpeedButton10};
        int rightEdge = width - 1;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(left[i]->BoundsRect(),
                      (TRect{d.leftGroup[i][0], 1, d.leftGroup[i][1], d.buttonHeight}));
            // The right group mirrors the left one: save, copy, read, compare from the edge.
            const int w = d.leftGroup[i][1];
            EXPECT_EQ(right[i]->BoundsRect(), (TRect{rightEdge - w, 1, w, d.buttonHeight}));
            rightEdge -= w;
        }
        // The resize rule: its constants 5 and 4 are pixels at every density.
        const int memo1 = (width - d.splitterWidth) / 2;
        const int top = d.panelHeight;
        EXPECT_EQ(f.Memo1->BoundsRect(), (TRect{0, top, memo1, height - top}));
        EXPECT_EQ(f.Splitter1->BoundsRect(), (TRect{memo1, top, d.splitterWidth, height - top}));
        EXPECT_EQ(f.Memo2->BoundsRect(), (TRect{memo1 + d.splitterWidth, top,
                                                width - memo1 - d.splitterWidth, height - top}));
        EXPECT_EQ(f.SpeedButton6->BoundsRect(),
                  (TRect{width / 2 - d.conversionWidth - 5, 1, d.conversionWidth, d.buttonHeight}));
        EXPECT_EQ(f.SpeedButton7->BoundsRect(),
                  (TRect{width / 2 + 4, 1, d.conversionWidth, d.buttonHeight}));
        ExpectToolbarInOneRow(f);
        // The native windows stand where the controls say.
        RECT button{};
        GetWindowRect(WindowOf(*f.SpeedButton6), &button);
        EXPECT_EQ(button.right - button.left, d.conversionWidth);
        for (const TControl* control :
             {static_cast<const TControl*>(f.Memo1), static_cast<const TControl*>(f.Memo2),
              static_cast<const TControl*>(f.SpeedButton6)}) {
            EXPECT_EQ(FontHeightOf(*control), d.fontHeight) << control->Name();
        }
        // The glyph drawn for the density, not the 24-pixel one stretched by the system.
        for (const TSpeedButton* b : {f.SpeedButton6, f.SpeedButton7}) {
            ASSERT_NE(b->ShownGlyph(), nullptr);
            EXPECT_EQ(b->ShownGlyph()->Width, d.glyphSize) << b->Name();
            EXPECT_EQ(b->ShownGlyph()->Height, d.glyphSize) << b->Name();
        }
        EXPECT_EQ(f.SpeedButton6->Spacing(), 4 * d.pixelsPerInch / 96);
    }

    // The outer size the window cannot go below, as the system asks the window for it.
    static POINT MinTrackSize(HWND window) {
        MINMAXINFO limits{};
        SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        return limits.ptMinTrackSize;
    }

    // Tells the window it is now on a screen of this density, with a suggested rectangle of
    // the given outer size where the window stands.
    RECT MoveToDensity(int pixelsPerInch, int outerWidth, int outerHeight) {
        HWND window = WindowOf(*form_);
        RECT place{};
        GetWindowRect(window, &place);
        RECT suggested{place.left, place.top, place.left + outerWidth, place.top + outerHeight};
        const WPARAM both = MAKEWPARAM(pixelsPerInch, pixelsPerInch);
        SendMessageW(window, WM_DPICHANGED, both, reinterpret_cast<LPARAM>(&suggested));
        driver::ProcessEvents();
        return suggested;
    }
};

TEST_F(DpiTest, TheFormScalesToTheSystemDensity) {
    const int system = SystemPixelsPerInch();
    const Density& d = DensityOf(system);
    EXPECT_EQ(form_->PixelsPerInch(), system) << "the window does not see the system density";
    // The restored size: the designed client area, scaled.
    EXPECT_EQ(form_->ClientWidth(), ScalePixels(1014, system));
    EXPECT_EQ(form_->ClientHeight(), ScalePixels(711, system));
    for (int designWidth : {1014, 1015, 1600}) {
        SCOPED_TRACE("client width " + std::to_string(designWidth) + " at 96");
        ShowScaled(ScalePixels(designWidth, system), ScalePixels(711, system));
        ExpectLayout(d);
    }
}

TEST_F(DpiTest, SplitterSnapsAtThirtyScaledPixels) {
    const Density& d = DensityOf(SystemPixelsPerInch());
    const int width = ScalePixels(1014, d.pixelsPerInch);
    ShowScaled(width, ScalePixels(711, d.pixelsPerInch));
    const struct {
        int barX;
        int memo1Width;
    } cases[] = {
        {d.snap + 1, d.snap + 1},                   // just above the limit
        {d.snap, 0},                                // at it the pane closes
        {width, width - d.splitterWidth - d.snap},  // the right pane keeps it
        {ScalePixels(300, d.pixelsPerInch), ScalePixels(300, d.pixelsPerInch)},  // anywhere
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("bar dragged to " + std::to_string(c.barX));
        driver::DragSplitter(*form_->Splitter1, c.barX);
        EXPECT_EQ(form_->Memo1->Width(), c.memo1Width);
        EXPECT_EQ(form_->Memo2->Left(), c.memo1Width + d.splitterWidth);
    }
}

TEST_F(DpiTest, SmallestOuterSizeIsScaled) {
    const Density& d = DensityOf(SystemPixelsPerInch());
    ShowScaled(ScalePixels(1014, d.pixelsPerInch), ScalePixels(711, d.pixelsPerInch));
    driver::ResizeClient(*form_, 200, 100);
    const TRect outer = driver::OuterRect(*form_);
    EXPECT_EQ(outer.Width, d.minOuterWidth);
    EXPECT_EQ(outer.Height, d.minOuterHeight);
    EXPECT_GE(form_->SpeedButton6->Left(), form_->SpeedButton5->BoundsRect().Right());
    EXPECT_LE(form_->SpeedButton7->BoundsRect().Right(), form_->SpeedButton10->Left());
}

// Moved from screen to screen: each time the form takes that screen's sizes and the window the
// suggested rectangle, and the rules hold there; a density of 0 or an absurd one counts as 96.
// (The rectangles suggested are the smallest outer size there: wine's screen without a display
// holds no larger window.)
TEST_F(DpiTest, MovedBetweenScreensKeepsItsRulesAtEach) {
    const int system = SystemPixelsPerInch();
    ShowScaled(ScalePixels(1014, system), ScalePixels(711, system));
    const struct {
        int reported;
        int used;
    } moves[] = {{192, 192}, {96, 96}, {144, 144}, {0, 96},
                 {192, 192}, {40, 96}, {2000, 96}, {system, system}};
    for (const auto& m : moves) {
        SCOPED_TRACE("moved to a screen of " + std::to_string(m.reported));
        const Density& d = DensityOf(m.used);
        const RECT suggested = MoveToDensity(m.reported, d.minOuterWidth, d.minOuterHeight);
        const TRect outer = driver::OuterRect(*form_);
        EXPECT_EQ(outer, (TRect{suggested.left, suggested.top, d.minOuterWidth, d.minOuterHeight}));
        ExpectLayout(d);
        const POINT smallest = MinTrackSize(WindowOf(*form_));
        EXPECT_EQ(smallest.x, d.minOuterWidth);
        EXPECT_EQ(smallest.y, d.minOuterHeight);
    }
}

// Where the functions that tell a window's own density are missing (Windows 7 and 8), the
// system's density stands in: the same sizes, the same smallest size.
class Windows7DpiTest : public DpiTest {
  protected:
    void SetUp() override {
        UseWindows7DensityForTests(true);
        DpiTest::SetUp();
    }
    void TearDown() override {
        DpiTest::TearDown();
        UseWindows7DensityForTests(false);
    }
};

TEST_F(Windows7DpiTest, TheSystemDensityStandsIn) {
    const Density& d = DensityOf(SystemPixelsPerInch());
    EXPECT_EQ(form_->PixelsPerInch(), d.pixelsPerInch);
    ShowScaled(ScalePixels(1014, d.pixelsPerInch), ScalePixels(711, d.pixelsPerInch));
    ExpectLayout(d);
    driver::ResizeClient(*form_, 200, 100);
    const TRect outer = driver::OuterRect(*form_);
    EXPECT_EQ(outer.Width, d.minOuterWidth);
    EXPECT_EQ(outer.Height, d.minOuterHeight);
}

// The system density this run is for, from --system-dpi=N (0 when not given).
int WantedSystemDensity(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--system-dpi=", 13) == 0) return std::atoi(argv[i] + 13);
    }
    return 0;
}

// Sets the prefix's system density, runs this program again with it, and puts the old value
// back (or removes the value, when there was none).
int RunAtSystemDensity(int pixelsPerInch) {
    HKEY desktop = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &desktop,
                        nullptr) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot open HKCU\\Control Panel\\Desktop\n");
        return 1;
    }
    DWORD old = 0;
    DWORD size = sizeof old;
    const bool had = RegQueryValueExW(desktop, L"LogPixels", nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(&old), &size) == ERROR_SUCCESS;
    const DWORD wanted = static_cast<DWORD>(pixelsPerInch);
    RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&wanted),
                   sizeof wanted);

    SetEnvironmentVariableW(L"CORVALEN_DPI_CHILD", L"1");
    std::vector<wchar_t> commandLine(GetCommandLineW(),
                                     GetCommandLineW() + wcslen(GetCommandLineW()) + 1);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    DWORD status = 1;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &child)) {
        WaitForSingleObject(child.hProcess, INFINITE);
        GetExitCodeProcess(child.hProcess, &status);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    } else {
        std::fprintf(stderr, "cannot start the tests: error %lu\n", GetLastError());
    }
    if (had) {
        RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old),
                       sizeof old);
    } else {
        RegDeleteValueW(desktop, L"LogPixels");
    }
    RegCloseKey(desktop);
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char* argv[]) {
    const int wanted = WantedSystemDensity(argc, argv);
    if (wanted != 0 && std::getenv("CORVALEN_DPI_CHILD") == nullptr)
        return RunAtSystemDensity(wanted);
    ::testing::InitGoogleTest(&argc, argv);
    driver::StartApplication(argc, argv);
    if (wanted != 0 && SystemPixelsPerInch() != wanted) {
        std::fprintf(stderr, "the system density is %d, not %d\n", SystemPixelsPerInch(), wanted);
        return 1;
    }
    return RUN_ALL_TESTS();
}
