// String values read as a person reads them, with their property paths.
#include "FormValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using corvalen::FormValue;
using corvalen::ReadFormValues;

namespace {

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out += '<';
            out += std::to_string(static_cast<unsigned>(c));
            out += '>';
        }
    }
    return out;
}

// "path=text@line" for each value.
std::vector<std::string> Values(std::u16string_view form) {
    std::vector<std::string> out;
    ReadFormValues(form, [&](const FormValue& v) {
        out.push_back(Narrow(v.path) + "=" + Narrow(v.text) + "@" + std::to_string(v.line));
    });
    return out;
}

}  // namespace

TEST(FormValues, PathsOfPropertiesListsAndCollections) {
    const std::u16string form =
        u"object Form1: TForm1\r\n"
        u"  Caption = 'abc'#20013'def'\r\n"
        u"  object pnl1: TPanel\r\n"
        u"    object btnSave: TButton\r\n"
        u"      Caption = #20013#25991\r\n"
        u"      Font.Name = 'Tahoma'\r\n"
        u"    end\r\n"
        u"  end\r\n"
        u"  object ListBox1: TListBox\r\n"
        u"    Items.Strings = (\r\n"
        u"      'one'\r\n"
        u"      'it''s'\r\n"
        u"      'a' +\r\n"
        u"        'b')\r\n"
        u"  end\r\n"
        u"  object StatusBar1: TStatusBar\r\n"
        u"    Panels = <\r\n"
        u"      item\r\n"
        u"        Text = 'first'#13#10'x'\r\n"
        u"        Width = 50\r\n"
        u"      end\r\n"
        u"      item\r\n"
        u"        Text = #$4E2D\r\n"
        u"      end>\r\n"
        u"  end\r\n"
        u"end\r\n";
    const std::vector<std::string> expected = {
        "Form1.Caption=abc<20013>def@2",
        "Form1.pnl1.btnSave.Caption=<20013><25991>@5",
        "Form1.pnl1.btnSave.Font.Name=Tahoma@6",
        "Form1.ListBox1.Items.Strings[0]=one@11",
        "Form1.ListBox1.Items.Strings[1]=it's@12",
        "Form1.ListBox1.Items.Strings[2]=ab@13",
        "Form1.StatusBar1.Panels[0].Text=first\r\nx@19",
        "Form1.StatusBar1.Panels[1].Text=<20013>@23",
    };
    EXPECT_EQ(Values(form), expected);
}

TEST(FormValues, InheritedFormsAndWhereEachUnitComesFrom) {
    const std::u16string form =
        u"inherited Form2: TForm2\r\n"
        u"  inline Frame1: TFrame1 [0]\r\n"
        u"    Hint = 'x'#20013'''' +\r\n"
        u"      #25991\r\n"
        u"  end\r\n"
        u"end\r\n";
    std::vector<FormValue> values;
    ReadFormValues(form, [&](const FormValue& v) { values.push_back(v); });
    ASSERT_EQ(values.size(), 1u);
    const FormValue& v = values[0];
    EXPECT_EQ(Narrow(v.path), "Form2.Frame1.Hint");
    EXPECT_EQ(Narrow(v.text), "x<20013>'<25991>");
    ASSERT_EQ(v.pieces.size(), 2u);
    EXPECT_EQ(form.substr(v.pieces[0].begin, v.pieces[0].end - v.pieces[0].begin),
              u"'x'#20013''''");
    EXPECT_EQ(form.substr(v.pieces[1].begin, v.pieces[1].end - v.pieces[1].begin), u"#25991");
    EXPECT_EQ(v.pieces[1].first, 3u);
    // x, the code, the doubled apostrophe, the second piece's code; then the end.
    const std::size_t start = form.find(u"'x'");
    const std::vector<std::size_t> from = {start + 1, start + 3, start + 10, form.find(u"#25991"),
                                           v.end};
    EXPECT_EQ(v.from, from);
    // Each unit's source ends after the x, the code, both apostrophes, the last code.
    const std::vector<std::size_t> to = {start + 2, start + 9, start + 12, v.end};
    EXPECT_EQ(v.to, to);
    EXPECT_EQ(v.line, 3u);
}

TEST(FormValues, TextThatIsNoFormStillGivesItsValues) {
    EXPECT_EQ(Values(u"'a' + 'b' end end ( 'c'"), (std::vector<std::string>{"=ab@1", "=c@1"}));
    EXPECT_EQ(Values(u"X = 'unclosed\r\nY = 1"),
              (std::vector<std::string>{"X=unclosed\r\nY = 1@1"}));
    EXPECT_TRUE(Values(u"").empty());
}
