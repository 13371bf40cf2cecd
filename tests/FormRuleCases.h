// The rules of the two conversions at their edges, as the window's buttons and the tool apply
// them: literals joined around codes, doubled apostrophes, codes of other shapes, a literal left
// open. Expected texts are written out, so that a fault in the one scanner they all read through
// shows in each of them.
#pragma once

#include <string>

namespace corvalen::test {

struct FormRuleCase {
    const char16_t* text;
    const char16_t* converted;
};

// Left pane to right (decoding).
inline const FormRuleCase kDecodeRuleCases[] = {
    {u"Caption = 'abc'#20013'def'", u"Caption = 'abc中def'"},
    {u"#20013'it''s'", u"'中it''s'"},
    {u"'it''s'#20013", u"'it''s中'"},
    {u"''#20013", u"'中'"},
    {u"#65#20013 + #20013#65", u"#65'中' + '中'#65"},
    {u"#$4E2D#x6587#X4E2D #+200, #-200 #$80'a'", u"'中文中' 'È', #-200 '\u0080a'"},
    {u"#200133 #20abc #20013#", u"'中'3 #20abc '中'#"},
    {u"'#20013'", u"'#20013'"},
    {u"#55357#56832", u"'\U0001F600'"},
    {u"'abc\r\n#20013", u"'abc\r\n#20013"},
};

// Right pane to left (encoding).
inline const FormRuleCase kEncodeRuleCases[] = {
    {u"Caption = 'abc中文def'", u"Caption = 'abc'#20013#25991'def'"},
    {u"'中' + 'abc' 中'中'", u"#20013 + 'abc' 中#20013"},
    {u"'it''s中' ''", u"'it''s'#20013 ''"},
    {u"'中''s'", u"#20013'''s'"},
    {u"'\U0001F600x'", u"#55357#56832'x'"},
    {u"'a\r\n中'", u"'a\r\n'#20013"},
    {u"'中abc", u"#20013'abc"},
};

}  // namespace corvalen::test
