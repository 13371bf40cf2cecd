#include "MessageBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Application.h"
#include "UnitText.h"

namespace {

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
        EXPECT_EQ(ErrorBoxText(message), shown) << corvalen::test::Show(message);
    }
}

// The error box's caption.
TEST(ApplicationTitle, FileNameCutAtFirstFullStopRestLowered) {
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"/usr/bin/corvalen-cli", u"corvalen-cli"},  // the first character stays as it is
        {u"/usr/bin/Corvalen", u"Corvalen"},
        {u"C:\\x\\MyApp.Test.exe", u"Myapp"},
        {u"C:/Program Files/CORVALEN.EXE", u"Corvalen"},
        {u"relative/dir\\Mixed.Seps", u"Mixed"},
        {u"CORVALEN", u"Corvalen"},
        {u"lower.EXE", u"lower"},
        {u".hidden", u""},
        {u"/usr/bin/", u""},
        {u"", u""},
        {u"/opt/ÀÉÎ×Þ.exe", u"Àéî×þ"},  // × (U+00D7) has no lower case
        {u"/opt/ÉCOLE", u"École"},
        {u"/opt/ΑΒΓ", u"Αβγ"},
        {u"/opt/ΩΑΫΣ", u"Ωαϋσ"},  // the ends of the Greek capitals
        {u"/opt/ПРИВЕТ", u"Привет"},
        {u"/opt/ЁЖ", u"Ёж"},
        {u"/opt/ЖЁЀЏ", u"Жёѐџ"},
        {u"/opt/Ž_ŁÓDŹŸ", u"Ž_łódźÿ"},
        {u"/opt/AŊ.exe", u"Aŋ"},  // Latin Extended-A past its gap at U+0149
        {u"/opt/AĀĲĶ", u"Aāĳķ"},
        {u"/opt/Aİ.exe", u"Aİ"},  // İ has no one-character lower case: it stays
        {u"/opt/AĹĽŇ", u"Aĺľň"},
        {u"/opt/中文TOOL", u"中文tool"},
        {u"/opt/A𝐀B", u"A𝐀b"},         // a character beyond U+FFFF stays as it is
        {u"/opt/A\xD800-B", u"A?-b"},  // a lone surrogate is shown as "?"
        {u"/opt/\xDC00-AB", u"?-ab"},
    };
    for (const auto& [path, title] : cases) {
        EXPECT_EQ(ApplicationTitle(path), title) << corvalen::test::Show(path);
    }
}

}  // namespace
