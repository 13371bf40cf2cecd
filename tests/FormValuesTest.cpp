// String values read as a person reads them, with their property paths.
#include "FormValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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

// "path=text@line" for each value, " (item)" after an item of a list.
std::vector<std::string> Values(std::u16string_view form) {
    std::vector<std::string> out;
    ReadFormValues(form, [&](const FormValue& v) {
        out.push_back(Narrow(v.path) + "=" + Narrow(v.text) + "@" + std::to_string(v.line) +
                      (v.listItem ? " (item)" : ""));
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
        u"        Text = 'first'#13#$0A#$09'x'\r\n"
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
        "Form1.ListBox1.Items.Strings[0]=one@11 (item)",
        "Form1.ListBox1.Items.Strings[1]=it's@12 (item)",
        "Form1.ListBox1.Items.Strings[2]=ab@13 (item)",
        "Form1.StatusBar1.Panels[0].Text=first\r\n\tx@19",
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
    // What an object's header holds in brackets is no value.
    EXPECT_EQ(Values(u"object A: TB ['x']\r\n  Caption = 'c'\r\nend\r\n"),
              (std::vector<std::string>{"A.Caption=c@2"}));
}

// Each row: a text and its values. The shapes a property's value takes, the values inside
// collections and lists, and what is stepped over.
TEST(FormValues, ShapesOfValuesAndWhatIsSteppedOver) {
    struct Case {
        std::u16string form;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        // An object without a name goes by its class.
        {u"object TPanel\r\n  Caption = 'x'\r\nend\r\nC = 'c'", {"TPanel.Caption=x@2", "C=c@4"}},
        // Binary data and sets hold no values.
        {u"A = {\r\n  'x' }\r\nB = 'y'", {"B=y@3"}},
        {u"Options = [a, 'b']\r\nC = 'c'", {"C=c@2"}},
        {u"Width = 5\r\nC = 'c'", {"C=c@2"}},
        // '+' joins strings only.
        {u"C = 'a' + 5 'b'", {"C=a@1", "=b@1"}},
        {u"C = 'a' +\r\n  #20013 + 'b'", {"C=a<20013>b@1"}},
        // A list's items and what follows the list.
        {u"L = (\r\n  'a'\r\n  'b')\r\nM = 'm'", {"L[0]=a@2 (item)", "L[1]=b@3 (item)", "M=m@4"}},
        {u"L = ()\r\nM = 'm'", {"M=m@2"}},
        // Collection items counted from 0, empty ones too; a collection inside an item; an item
        // left open by the collection's end.
        {u"P = <\r\n  item\r\n    T = 'a'\r\n  end\r\n  item\r\n  end\r\n  item\r\n    T = 'c'\r\n"
         u"  end>\r\nQ = 'q'",
         {"P[0].T=a@3", "P[2].T=c@8", "Q=q@10"}},
        {u"P = <\r\n  item\r\n    S = <\r\n      item\r\n        T = 'x'\r\n      end>\r\n"
         u"    U = ('u')\r\n  end>",
         {"P[0].S[0].T=x@5", "P[0].U[0]=u@7 (item)"}},
        {u"P = <\r\n  item\r\n    T = 'a'>\r\nQ = 'q'", {"P[0].T=a@3", "Q=q@4"}},
        {u"P = <>\r\nQ = 'q'", {"Q=q@2"}},
        // Codes below 128 join a value; a '#' that gives no code, and a code whose unit would be
        // below 128, end it.
        {u"C = #13#$0a'x'#9#127#$1F", {"C=\r\nx\t\x7F\x1F@1"}},
        {u"C = 'a'#'b'", {"C=a@1", "=b@1"}},
        {u"C = 'a'#$'b'", {"C=a@1", "=b@1"}},
        {u"C = 'a'#65536'b'", {"C=a@1", "=b@1"}},
        {u"C = 'a'#$80'b'", {"C=a<128>b@1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Values(c.form), c.values) << Narrow(c.form);

    // A '+' before no string ends the value where its last string ends.
    const std::u16string form = u"C = 'a' + 5 + 'b' +";
    std::vector<std::u16string> sources;
    ReadFormValues(form, [&](const FormValue& v) {
        sources.push_back(form.substr(v.begin, v.end - v.begin));
        EXPECT_EQ(v.pieces.size(), 1u) << Narrow(sources.back());
    });
    EXPECT_EQ(sources, (std::vector<std::u16string>{u"'a'", u"'b'"}));
}

// A reading started from inside another (a caller that reads a second form for each value)
// leaves the outer one reading its own text.
TEST(FormValues, AReadingInsideAReadingKeepsBothTexts) {
    const std::u16string outer =
        u"object A: TA\r\n  Caption = 'one'\r\n  Hint = 'two'\r\n  Text = 'three'\r\nend\r\n";
    const std::u16string inner = u"object B: TB\r\n  X = 'in'\r\n  Y = ('p' 'q')\r\nend\r\n";
    std::vector<std::string> outerValues;
    std::vector<std::vector<std::string>> innerValues;
    ReadFormValues(outer, [&](const FormValue& v) {
        outerValues.push_back(Narrow(v.path) + "=" + Narrow(v.text) + "@" + std::to_string(v.line));
        innerValues.push_back(Values(inner));
    });
    EXPECT_EQ(outerValues, Values(outer));
    EXPECT_EQ(outerValues.size(), 3u);
    for (const std::vector<std::string>& values : innerValues)
        EXPECT_EQ(values, Values(inner));
}

TEST(FormValues, WrittenPiecesReadBackAsTheirValue) {
    struct Case {
        std::u16string value;
        std::u16string written;
    };
    const Case cases[] = {
        {u"", u"''"},
        {u"Save", u"'Save'"},
        {u"it's", u"'it''s'"},
        {u"'", u"''''"},
        {u"a\r\nb", u"'a'#13#10'b'"},
        {u"\t", u"#9"},
        {u"Version \u4E2D\u6587 (beta)", u"'Version '#20013#25991' (beta)'"},
        {u"\u00E9t\u00E9", u"#233't'#233"},
        {u"x\U0001F600", u"'x'#55357#56832"},
        {u"#1 +", u"'#1 +'"},
        {u"\x7F", u"#127"},
    };
    for (const Case& c : cases) {
        const std::u16string written = corvalen::WriteFormPiece(c.value);
        EXPECT_EQ(Narrow(written), Narrow(c.written)) << Narrow(c.value);
        std::vector<std::u16string> read;
        ReadFormValues(u"Caption = " + written + u"\r\n",
                       [&](const FormValue& v) { read.push_back(v.text); });
        ASSERT_EQ(read.size(), 1u) << Narrow(c.value);
        EXPECT_EQ(Narrow(read[0]), Narrow(c.value));
    }
}

TEST(FormValues, RewrittenValuesKeepTheOriginalsSplits) {
    struct Case {
        std::u16string form;  // one value, after "Caption = "
        std::u16string newText;
        std::u16string written;
    };
    const Case cases[] = {
        // One piece stays one piece, however long.
        {u"'ab'", u"a much longer text", u"'a much longer text'"},
        // Pieces of at most the original's longest, joined by its own separators, the last one
        // repeated; a shorter text needs fewer.
        {u"'abcd' +\r\n    'ef'", u"123456789", u"'1234' +\r\n    '5678' +\r\n    '9'"},
        {u"'abc' +\r\n  'def' +\r\n      'gh'", u"xy", u"'xy'"},
        {u"'abc' +\r\n  'def' +\r\n      'gh'", u"1234567", u"'123' +\r\n  '456' +\r\n      '7'"},
        // A surrogate pair and CR LF are never cut.
        {u"'ab' +\r\n  'cd'", u"a\U0001F600b", u"'a' +\r\n  #55357#56832 +\r\n  'b'"},
        // The first and the last pair.
        {u"'ab' +\r\n  'cd'", u"a\U00010000b", u"'a' +\r\n  #55296#56320 +\r\n  'b'"},
        {u"'ab' +\r\n  'cd'", u"a\U0010FFFFb", u"'a' +\r\n  #56319#57343 +\r\n  'b'"},
        {u"'ab' +\r\n  'cd'", u"a\r\nb", u"'a' +\r\n  #13#10 +\r\n  'b'"},
        {u"'a' +\r\n  'b'", u"\r\n", u"#13#10"},
    };
    for (const Case& c : cases) {
        const std::u16string form = u"Caption = " + c.form + u"\r\n";
        std::vector<FormValue> values;
        ReadFormValues(form, [&](const FormValue& v) { values.push_back(v); });
        ASSERT_EQ(values.size(), 1u) << Narrow(c.form);
        const std::u16string written = corvalen::RewriteFormValue(form, values[0], c.newText);
        EXPECT_EQ(Narrow(written), Narrow(c.written))
            << Narrow(c.form) << " <- " << Narrow(c.newText);
        std::vector<std::u16string> read;
        ReadFormValues(u"Caption = " + written + u"\r\n",
                       [&](const FormValue& v) { read.push_back(v.text); });
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(Narrow(read[0]), Narrow(c.newText));
    }
}

// Each row: the text (its first viewed units only, the rest lying beyond the view), the offsets
// asked in turn, then the last one's line, line start and line end.
TEST(LineCounter, LinesOfOffsets) {
    struct Case {
        std::u16string_view text;
        std::size_t viewed;
        std::vector<std::size_t> offsets;
        std::size_t line, start, end;
    };
    const Case cases[] = {
        {u"a\r\nb\rc\nd", 8, {7}, 4, 7, 8},        // CR LF, a lone CR and a lone LF
        {u"a\r\nb\rc\nd", 8, {2, 4, 7}, 4, 7, 8},  // asked in turn
        {u"a\r\nb\rc\nd", 8, {2}, 1, 0, 1},        // the LF of a CR LF is on the CR's line
        {u"x\ny\r\nz", 6, {4}, 2, 2, 3},           // and so is it after an earlier line
        {u"a\r", 2, {2}, 2, 2, 2},                 // a CR that ends the text ends a line
        {u"a\r\nb", 2, {2}, 2, 2, 2},              // even when an LF follows beyond the view
        {u"a\nb", 3, {10}, 2, 2, 3},               // an offset past the end is the end
    };
    for (const Case& c : cases) {
        const std::u16string_view text = c.text.substr(0, c.viewed);
        std::string shown;
        for (const char ch : Narrow(std::u16string(text)))
            shown += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : std::string(1, ch);
        SCOPED_TRACE(shown + " at " + std::to_string(c.offsets.back()));
        corvalen::LineCounter lines(text);
        std::size_t line = 0;
        for (const std::size_t offset : c.offsets)
            line = lines.LineOf(offset);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(lines.LineStart(), c.start);
        EXPECT_EQ(lines.LineEnd(), c.end);
    }
}

// Which characters a form's bytes write: as a code in any shape a code takes, or as the bytes of
// one of its units, wherever they stand (at each place of the first blocks too).
TEST(CharactersWritten, FindsCodesAndBytesAnywhere) {
    using corvalen::CharactersWritten;
    const std::vector<corvalen::WrittenCharacter> characters = {
        {u"\u4E2D", {"\xE4\xB8\xAD"}},                        // 中 in UTF-8
        {u"\u00E9\u00C9", {"\xC3\xA9", "\xE9", "\xC3\x89"}},  // é and É, UTF-8 and Latin-1
        {u"\u20AC", {"\x80"}},                                // € in Windows-1252
    };
    struct Case {
        std::string bytes;
        std::uint32_t found;
    };
    const Case cases[] = {
        {"", 0},
        {"Caption = 'abc'", 0},
        {"Caption = #20013", 1},
        {"Caption = #$4E2D", 1},
        {"'#20013'", 1},  // a '#' inside a literal counts too
        {"Caption = '\xE4\xB8\xAD'", 1},
        {"#233", 2},
        {"#201", 2},  // É
        {"'\xE9t\xE9'", 2},
        {"'\xC3\x89'", 2},
        {"#20013#233", 3},
        {"\xE4\xB8\xAD\xC3\xA9", 3},
        {"#2001", 0},     // a code of another unit
        {"#200", 0},      // È
        {"\xE4\xB8", 0},  // the bytes cut short
        {"\xC3\xA8", 0},  // è
        {"#65", 0},       // below 128
        {"# 20013x", 0},  // read as #2001
        {"##20013", 1},
        {"'\x80'", 4},
        {"#8364'\xE9'", 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharactersWritten(c.bytes, characters), c.found) << c.bytes;

    // The same after a run of plain bytes of every length, past the blocks looked at at once.
    for (std::size_t before = 0; before <= 40; ++before) {
        const std::string plain(before, 'a');
        EXPECT_EQ(CharactersWritten(plain + "#20013", characters), 1u) << before;
        EXPECT_EQ(CharactersWritten(plain + "\xC3\xA9" + plain, characters), 2u) << before;
        EXPECT_EQ(CharactersWritten(plain + "\xE4\xB8\xAD" + plain + "#233", characters), 3u)
            << before;
        EXPECT_EQ(CharactersWritten(plain + "#20" + plain, characters), 0u) << before;
    }

    // 32 characters, each written once: every bit.
    std::vector<corvalen::WrittenCharacter> many;
    std::string all;
    for (unsigned k = 0; k < 32; ++k) {
        many.push_back({std::u16string(1, static_cast<char16_t>(0x4E00 + k)), {}});
        all += '#';
        all += std::to_string(0x4E00 + k);
    }
    EXPECT_EQ(CharactersWritten(all, many), ~std::uint32_t{0});
    EXPECT_EQ(CharactersWritten(all.substr(6), many), ~std::uint32_t{1});
}

// Texts of millions of units, counted in blocks: every line break counts once, whether the text
// is asked at its end at once or in steps that fall anywhere in the blocks.
TEST(LineCounter, LongTextsCountEveryBreak) {
    std::u16string text;
    const std::u16string_view piece = u"ab\r\ncd\ref\ngh";  // three breaks in twelve units
    constexpr std::size_t kPieces = 300000;                 // 3.6 million units
    text.reserve(piece.size() * kPieces);
    for (std::size_t i = 0; i < kPieces; ++i)
        text += piece;
    EXPECT_EQ(corvalen::LineCounter(text).LineOf(text.size()), 1 + 3 * kPieces);
    corvalen::LineCounter lines(text);
    for (std::size_t pieces = 1; pieces <= kPieces; pieces += 99991) {
        // Right after a piece's last break: the line that starts with "gh".
        const std::size_t offset = pieces * piece.size() - 2;
        EXPECT_EQ(lines.LineOf(offset), 1 + 3 * pieces) << offset;
        EXPECT_EQ(lines.LineStart(), offset);
        EXPECT_EQ(lines.LineEnd(), offset + 4) << offset;
    }
}

// Texts that fill their buffer exactly: under the address sanitizer a read past a text's end
// fails. Each ends where a reading looks at the units after it: a '#', a code, an apostrophe.
TEST(FormValues, ReadNothingPastTheText) {
    const std::u16string texts[] = {u"C = 'a'#", u"C = 'a'#$", u"C = 'a'#13", u"C = 'a'#200",
                                    u"C = 'a'",  u"C = 'a",    u"C = #",      u"'"};
    for (const std::u16string& text : texts) {
        const std::unique_ptr<char16_t[]> exact(new char16_t[text.size()]);
        std::copy(text.begin(), text.end(), exact.get());
        EXPECT_EQ(Values(std::u16string_view(exact.get(), text.size())), Values(text))
            << Narrow(text);
    }
}
