// Helpers for the tests on the real window, on either back end: a fresh form shown at a chosen
// size, a temporary folder, files as bytes, readable texts for failure messages.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "PaneTestSupport.h"
#include "Unit1.h"
#include "WindowDriver.h"

// Rectangles in failure messages.
inline void PrintTo(const TRect& r, std::ostream* out) {
    *out << "(" << r.Left << "," << r.Top << " " << r.Width << "x" << r.Height << ")";
}

// Texts in failure messages, every unit visible.
using corvalen::test::Show;

#ifdef _WIN32
constexpr char16_t kPathSeparator = u'\\';
#else
constexpr char16_t kPathSeparator = u'/';
#endif

// A pane text with the clipboard's line breaks: CR LF on Windows, LF elsewhere.
std::u16string WithSystemLineBreaks(std::u16string_view paneText);

// The project's temporary folder, with the full paths of names in it as the window's dialog
// gives them.
class TemporaryFolder {
  public:
    TemporaryFolder() : path_(std::filesystem::canonical(folder_.path())) {}
    const std::filesystem::path& Path() const { return path_; }
    std::u16string PathIn(std::u16string_view name) const;

  private:
    corvalen::testing::TempFolder folder_;
    std::filesystem::path path_;  // without links, as a dialog shows it
};

std::filesystem::path ToPath(std::u16string_view path);
std::string ReadBytes(std::u16string_view path);
void WriteBytes(std::u16string_view path, std::string_view bytes);

// A new TForm1, not shown until ShowAt.
class FormTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Shows it restored with the given client size, as the active window.
    void ShowAt(int clientWidth, int clientHeight = 711);
    std::u16string PathIn(std::u16string_view name) const { return folder_.PathIn(name); }

    std::unique_ptr<TForm1> form_;
    TemporaryFolder folder_;
};

// Every toolbar button stands in one row inside the toolbar's bevel: one top and one height,
// in the controls and in the windows the toolkit shows.
void ExpectToolbarInOneRow(const TForm1& form);

// The caption of every error box in a test program: the title made from its file name.
std::u16string TestProgramTitle();
