/*
 * Test helpers for path and line-break conversion, byte file access, the form fixture's setup,
 * teardown and showing, and a check that every toolbar button fills one row of the toolbar's area.
 */
#include "WindowTestSupport.h"

#include "Application.h"
#include "Panel.h"
#include "TextEncoding.h"

std::u16string WithSystemLineBreaks(std::u16string_view paneText) {
#ifdef _WIN32
    return std::u16string(paneText);
#else
    std::u16string text;
    for (std::size_t i = 0; i < paneText.size(); ++i) {
        // A CR directly before an LF is dropped, so "a\r\nb" becomes "a\nb"; a lone CR stays.
        if (paneText[i] == u'\r' && i + 1 < paneText.size() && paneText[i + 1] == u'\n') continue;
        text += paneText[i];
    }
    return text;
#endif
}

std::u16string TemporaryFolder::PathIn(std::u16string_view name) const {
#ifdef _WIN32
    const std::wstring folder = path_.wstring();
    std::u16string path(folder.begin(), folder.end());
    path += u'\\';
#else
    // The folder's path is converted from UTF-8, then joined to the name with the system
    // separator.
    std::u16string path = *corvalen::Utf8ToUtf16(path_.string());
    path += u'/';
#endif
    path += name;
    return path;
}

std::filesystem::path ToPath(std::u16string_view path) {
    return FileSystemPath(path);
}

std::string ReadBytes(std::u16string_view path) {
    return corvalen::testing::ReadBytes(ToPath(path));
}

void WriteBytes(std::u16string_view path, std::string_view bytes) {
    corvalen::testing::WriteBytes(ToPath(path), bytes);
}

void FormTest::SetUp() {
    form_ = std::make_unique<TForm1>();
}

void FormTest::TearDown() {
    // The form goes first, then the global Form1 is cleared and pending events are run.
    form_.reset();
    Form1 = nullptr;
    driver::ProcessEvents();
}

void FormTest::ShowAt(int clientWidth, int clientHeight) {
    driver::ShowAt(*form_, clientWidth, clientHeight);
    // Only the width is checked; a failed ASSERT_EQ here ends just this helper, not the calling
    // test.
    ASSERT_EQ(form_->ClientWidth(), clientWidth);
}

std::u16string TestProgramTitle() {
    return ApplicationTitle(ApplicationExePath());
}

void ExpectToolbarInOneRow(const TForm1& form) {
    const TRect area = form.Panel2->AlignArea();
    EXPECT_EQ(area.Top, TPanel::kBevelWidth);
    int buttons = 0;
    for (const auto& control : form.Panel2->Controls()) {
        // Controls that are not speed buttons are skipped and not counted.
        const auto* button = dynamic_cast<const TSpeedButton*>(control.get());
        if (!button) continue;
        ++buttons;
        SCOPED_TRACE(button->Name());
        EXPECT_EQ(button->Top(), area.Top);
        EXPECT_EQ(button->Height(), area.Height);
        const TRect shown = driver::ShownBounds(*button);
        EXPECT_EQ(shown.Top, area.Top);
        EXPECT_EQ(shown.Height, area.Height);
    }
    EXPECT_EQ(buttons, 10);
}
