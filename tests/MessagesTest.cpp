/*
 * Tests the message helpers through gtest case tables: ErrorBoxText may add a full stop to a
 * message, ApplicationTitle turns a program path into the error box's caption, and SystemErrorText
 * turns an errno value into a reason. Each loop streams its input into the failure so that the
 * failing row is named.
 */
#include "Messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "CodePage.h"

namespace corvalen {
namespace {

// A full stop is added only after a last unit above 46, so '.' (46), '-' (45), '!', ')' and a
// blank keep the text as it is, while '/' (47), '0' and 中 get one; an empty message stays empty.
TEST(ErrorBoxText, FullStopAfterUnitsAbove46) {
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"Stream write error", u"Stream write error."},
        {u"Ends with a full stop.", u"Ends with a full stop."},
        {u"Ends in a blank ", u"Ends in a blank "},
        {u"Bang!", u"Bang!"},
        {u"(in brackets)", u"(in brackets)"},
        {u"slash/", u"slash/."},  // 47, the first unit that gets one
        {u"dash-", u"dash-"},     // 45
        {u"digit 0", u"digit 0."},
        {u"中文", u"中文."},
        {u"", u""},
        {u"Cannot open file \"/x\". ", u"Cannot open file \"/x\". "},
    };
    for (const auto& [message, shown] : cases) {
        // Each char16_t is narrowed to one char, so non-ASCII rows print garbled but still mark
        // the row.
        EXPECT_EQ(ErrorBoxText(message), shown) << std::string(message.begin(), message.end());
    }
}

TEST(ApplicationTitle, FileNameCutAtFirstFullStopRestLowered) {
    // Narrow paths: "C:\x\MyApp.Test.exe" is cut to "MyApp" at its first full stop, then lowered
    // after the first character to "Myapp".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/corvalen-cli", "corvalen-cli"},  // the first character stays as it is
        {"/usr/bin/Corvalen", "Corvalen"},
        {"C:\\x\\MyApp.Test.exe", "Myapp"},
        {"C:/Program Files/CORVALEN.EXE", "Corvalen"},
        {"relative/dir\\Mixed.Seps", "Mixed"},
        {"CORVALEN", "Corvalen"},
        {"lower.EXE", "lower"},
        {".hidden", ""},
        {"/usr/bin/", ""},
        {"", ""},
        {"/opt/ÀÉÎ.exe", "Àéî"},
        {"/opt/ÉCOLE", "École"},
        {"/opt/ΑΒΓ", "Αβγ"},
        {"/opt/ПРИВЕТ", "Привет"},
        {"/opt/Ž_ŁÓDŹ", "Ž_łódź"},
        {"/opt/中文TOOL", "中文tool"},
        {"/opt/A\xFF"
         "B",
         "A\xFF"
         "b"},  // bytes that are not UTF-8 pass as they are
    };
    for (const auto& [path, title] : cases) {
        EXPECT_EQ(ApplicationTitle(path), title) << path;
    }
}

#ifndef _WIN32
TEST(SystemErrorText, DescriptionWithoutTrailingBlanksOrFullStops) {
    // 0 and 99999 check that no error and an unknown number still give a non-empty text.
    for (int error : {ENOENT, EACCES, EISDIR, ENOSPC, 0, 99999}) {
        const std::string text = SystemErrorText(error);
        SCOPED_TRACE(error);
        EXPECT_FALSE(text.empty());
        const char last = text.back();
        // The last byte may be neither a full stop, nor a blank, nor a control byte below 32.
        EXPECT_TRUE(last != '.' && last != ' ' && static_cast<unsigned char>(last) >= ' ') << text;
    }
#ifdef __GLIBC__
    // Exact wording is checked only under glibc, whose descriptions these are.
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemErrorText(EISDIR), "Is a directory");
#endif
}
#endif

}  // namespace
}  // namespace corvalen
