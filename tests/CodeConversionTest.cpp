// Tables of cases for CodesToChars and CharsToCodes: one case a line, the text and what it
// gives (kSame: the text comes back unchanged). ⟨n⟩ in a comment is the one code unit n.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CodeConversion.h"
#include "FormScanner.h"
#include "FormWriters.h"
#include "ScanKernels.h"
#include "UnitText.h"

namespace corvalen {
namespace {

using namespace std::string_literals;
using test::Quote;
using test::Repeat;
using test::Show;
using test::Unit;

constexpr std::nullopt_t kSame = std::nullopt;

struct Case {
    std::u16string text;
    std::optional<std::u16string> expected;  // kSame: the text itself
};

using Conversion = std::u16string (*)(std::u16string_view);

void ExpectCases(Conversion convert, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const std::u16string& expected = c.expected ? *c.expected : c.text;
        EXPECT_EQ(Show(convert(c.text)), Show(expected)) << "text: " << Show(c.text);
    }
}

// ---- CodesToChars ----

TEST(CodesToChars, JoinsCodesWithTheLiteralsTheyTouch) {
    ExpectCases(CodesToChars, {
                                  {u"", kSame},
                                  {u"Caption = 'OK'", kSame},
                                  {u"'中'", kSame},
                                  {u"#20013#25991", u"'中文'"},
                                  {u"Caption = #20013#25991", u"Caption = '中文'"},
                                  {u"'abc'#20013'def'", u"'abc中def'"},
                                  {u"'abc'#20013#25991'def'", u"'abc中文def'"},
                                  {u"'a'#20013'b'#25991'c'", u"'a中b文c'"},
                                  {u"'it''s'#20013", u"'it''s中'"},
                                  {u"''#20013", u"'中'"},
                                  {u"#20013 + 'abc'", u"'中' + 'abc'"},
                                  {u"'abc'#20013\r\n'def'", u"'abc中'\r\n'def'"},
                                  {u"'x'#20013#65'y'", u"'x中'#65'y'"},
                                  {u"#55357#56832", u"'"s + Unit(55357) + Unit(56832) +
                                                        u"'"},  // U+1F600, unit by unit
                              });
}

TEST(CodesToChars, LeavesCodesBelow128AndCodesInsideLiteralsAlone) {
    ExpectCases(CodesToChars, {
                                  {u"#65", kSame},
                                  {u"'A'#65'B'", kSame},
                                  {u"#65#20013", u"#65'中'"},
                                  {u"#20013#65", u"'中'#65"},
                                  {u"#127", kSame},
                                  {u"#128", u"'"s + Unit(128) + u"'"},
                                  {u"'#20013'", kSame},
                                  {u"'abc\r\n#20013",
                                   kSame},  // the literal opened on the first line never closes
                              });
}

TEST(CodesToChars, ReadsTheLongestCandidateThatReaches128) {
    ExpectCases(CodesToChars, {
                                  {u"#200", u"'È'"},
                                  {u"#1046", u"'Ж'"},
                                  {u"#20013", u"'中'"},
                                  {u"#200133", u"'中'3"},
                                  {u"#1046a", u"'Ж'a"},
                                  {u"#200ab", u"'È'ab"},
                                  {u"#20abc", kSame},
                                  {u"'abc'#200", u"'abcÈ'"},
                                  {u"#70000", u"'"s + Unit(4464) + u"'"},  // 70000 - 65536
                              });
}

TEST(CodesToChars, ReadsHexadecimalBlanksAndSigns) {
    ExpectCases(CodesToChars, {
                                  {u"#$4E2D", u"'中'"},
                                  {u"#x4e2d", u"'中'"},
                                  {u"#X4E2D", u"'中'"},
                                  {u"#$4E2D#$6587", u"'中文'"},
                                  {u"#$80'a'", u"'"s + Unit(128) + u"a'"},
                                  {u"# 200,", u"'È',"},
                                  {u"#+200,", u"'È',"},
                                  {u"#-200,", kSame},
                                  {u"#200 x", u"'È' x"},
                                  {u"#\t200", kSame},  // a tab is not a blank
                              });
}

TEST(CodesToChars, KeepsWhatEndsTheTextAsItIs) {
    ExpectCases(CodesToChars,
                {
                    {u"#20013'abc", u"'中abc"},  // ends inside a literal: no apostrophe is added
                    {u"#", kSame},
                    {u"abc#", kSame},
                    {u"#20013#", u"'中'#"},
                });
    // A text that ends with a literal's closing apostrophe or with a code is not read past its
    // end, where a caller's buffer may go on.
    const std::u16string buffer = u"'a'#20013'b'#200";
    EXPECT_EQ(Show(CodesToChars(std::u16string_view(buffer).substr(0, 3))), Show(u"'a'"));
    EXPECT_EQ(Show(CodesToChars(std::u16string_view(buffer).substr(0, 6))), Show(u"'a'#20"));
    EXPECT_EQ(Show(CodesToChars(std::u16string_view(buffer).substr(0, 12))), Show(u"'a中b'"));
}

// Each row: the units after '#' (the candidate and what follows); the comment gives the unit of
// the code and k, the units it consumes.
TEST(CodesToChars, CandidateTable) {
    ExpectCases(CodesToChars,
                {
                    {u"#20013", u"'中'"},                    // 20013, k = 5
                    {u"#200133", u"'中'3"},                  // 20013, k = 5
                    {u"#1046a", u"'Ж'a"},                    // 1046, k = 4
                    {u"#200ab", u"'È'ab"},                   // 200, k = 3
                    {u"#20abc", kSame},                      // no code
                    {u"#200", u"'È'"},                       // 200, k = 5, the pass ends
                    {u"#128", u"'"s + Unit(128) + u"'"},     // 128, k = 5
                    {u"#127", kSame},                        // no code
                    {u"#$4E2D", u"'中'"},                    // 20013, k = 5
                    {u"#x4e2d", u"'中'"},                    // 20013, k = 5
                    {u"#0x4E2", u"'"s + Unit(1250) + u"'"},  // 1250, k = 5
                    {u"#$80'a", u"'"s + Unit(128) + u"a"},   // 128, k = 3; the literal never closes
                    {u"# 200,", u"'È',"},                    // 200, k = 4
                    {u"#+200,", u"'È',"},                    // 200, k = 4
                    {u"#-200,", kSame},                      // no code
                    {u"#200 x", u"'È' x"},                   // 200, k = 3
                    {u"#\t200", kSame},                      // no code
                    {u"#70000", u"'"s + Unit(4464) + u"'"},  // 70000, k = 5, unit 4464
                });
}

// Shapes around the candidate's limits that the tables above do not reach.
TEST(CodesToChars, CandidateLimits) {
    ExpectCases(CodesToChars,
                {
                    {u"#00200", u"'È'"},   // leading zeros
                    {u"#0200x", u"'È'x"},  // k = 4
                    {u"#  200", u"'È'"},   // two blanks, k = 5
                    {u"#   200", kSame},   // three blanks leave "20" at most
                    {u"#+ 200", kSame},    // no blank after a sign
                    {u"#$FFFF", u"'"s + Unit(65535) + u"'"},
                    {u"#99999", u"'"s + Unit(34463) + u"'"},  // 99999 - 65536
                    {u"#65663", kSame},                       // its unit, 127, is below 128
                    {u"#65664", u"'"s + Unit(128) + u"'"},    // 65664 - 65536
                    {u"#+$80", u"'"s + Unit(128) + u"'"},     // a sign before a prefix
                    {u"#-$80", kSame},
                    {u"#$7F", kSame},
                    {u"#0X4E2", u"'"s + Unit(1250) + u"'"},
                    // The same with eight units or more after the '#', read the faster way.
                    {u"#0x4E2D, abc", u"'"s + Unit(1250) + u"'D, abc"},
                    {u"#0X4E2D, abc", u"'"s + Unit(1250) + u"'D, abc"},
                    {u"#$", kSame},  // a prefix without digits
                    {u"#0x", kSame},
                    {u"#$80G", u"'"s + Unit(128) + u"'G"},  // G is no hexadecimal digit
                    {u"#$af", u"'"s + Unit(175) + u"'"},    // the ends of the letters, lower case
                    {u"#$FA", u"'"s + Unit(250) + u"'"},    // and upper case
                    {u"#2001", u"'"s + Unit(2001) + u"'"},
                    {u"#'20013", kSame},         // '#' before a literal is plain
                    {u"'a'#20013''", u"'a中'"},  // an empty literal joins the run
                });
}

// A code is read from at most five units after its '#', so the units after those never change
// the reading; with eight units or more in reach it is read the quick way, which must give what
// the unit-by-unit reading of the same five gives. Every five units over an alphabet of what codes
// are made of, in UTF-16 and in bytes, with digits and other units after them.
template <typename Unit>
void ExpectQuickReadingsAsUnitByUnit(const std::vector<Unit>& alphabet,
                                     const std::vector<std::vector<Unit>>& tails) {
    const std::size_t size = alphabet.size();
    int failures = 0;
    Unit units[8] = {};
    for (std::size_t n = 0; n < size * size * size * size * size && failures < 5; ++n) {
        for (std::size_t i = 0, rest = n; i < 5; ++i, rest /= size)
            units[i] = alphabet[rest % size];
        char16_t shortUnit = 0;
        const int shortTaken = ReadCode(units, 5, shortUnit);
        for (const std::vector<Unit>& tail : tails) {
            std::copy(tail.begin(), tail.end(), units + 5);
            char16_t quickUnit = 0;
            const int quickTaken = ReadCode(units, 8, quickUnit);
            if (quickTaken != shortTaken || (shortTaken > 0 && quickUnit != shortUnit)) {
                ++failures;
                std::u16string shown;
                for (const Unit unit : units)
                    shown += UnitValue(unit);
                ADD_FAILURE() << "after '#': " << Show(shown) << " reads " << quickTaken
                              << " units (" << unsigned{quickUnit} << "), the first five alone "
                              << shortTaken << " (" << unsigned{shortUnit} << ")";
            }
        }
    }
}

TEST(ReadCode, QuickReadingGivesTheUnitByUnitReading) {
    ExpectQuickReadingsAsUnitByUnit<char16_t>(
        {u'0', u'1', u'2', u'8', u'9', u'$', u'x', u'X', u'+', u'-', u' ', u'F', u'\'', 0, 0x4E2D},
        {{u'0', u'0', u'0'}, {u'9', u'9', u'9'}, {u'\'', u'a', u'b'}, {0x4E2D, 0x4E2D, 0x4E2D}});
    const char high = static_cast<char>(0xE4);
    ExpectQuickReadingsAsUnitByUnit<char>(
        {'0', '1', '2', '8', '9', '$', 'x', 'X', '+', '-', ' ', 'F', '\'', 0, high},
        {{'0', '0', '0'}, {'9', '9', '9'}, {'\'', 'a', 'b'}, {high, high, high}});
}

// A code unit 0 ends a candidate, and a code consumes only the units before that 0.
TEST(CodesToChars, UnitZeroEndsTheCandidate) {
    const std::u16string zero = Unit(0);
    ExpectCases(CodesToChars,
                {
                    {u"#128"s + zero + u"'ab", u"'"s + Unit(128) + u"'" + zero + u"'ab"},
                    {u"#200"s + zero + u"12", u"'È'"s + zero + u"12"},
                    {u"#$80"s + zero + u"'ab", u"'"s + Unit(128) + u"'" + zero + u"'ab"},
                    {u"#+200"s + zero + u"x", u"'È'"s + zero + u"x"},
                    {u"#12"s + zero + u"8", kSame},
                    {u"#"s + zero + u"20013", kSame},
                    {u"#20013"s + zero, u"'中'"s + zero},
                });
}

// A five-digit code whose unit would be below 128 gives no code: #65536 would write a NUL and
// #65575 an apostrophe that ends the literal early. Its '#' and digits stay, and encoding the
// result gives the text back.
TEST(CodesToChars, CodesWhoseUnitWouldBeBelow128StayAsWritten) {
    ExpectCases(CodesToChars,
                {
                    {u"#65536", kSame},
                    {u"#65575", kSame},  // would be an apostrophe
                    {u"#65663", kSame},
                    {u"C = 'a'#65575'b'", kSame},
                    {u"#20013#65536#25991", u"'中'#65536'文'"},
                    {u"#65575#20013", u"#65575'中'"},
                    {u"#655360", kSame},  // the five-unit reading decides; no shorter one is tried
                    {u"#65664", u"'"s + Unit(128) + u"'"},
                    {u"#65535", u"'"s + Unit(65535) + u"'"},
                });
    for (const std::u16string text : {u"#65536", u"C = 'a'#65575'b'", u"#20013#65536#25991"}) {
        EXPECT_EQ(Show(CharsToCodes(CodesToChars(text))), Show(text));
    }
}

// Two apostrophes inside a literal stand for one and keep their value, also in a joined run.
TEST(CodesToChars, KeepsDoubledApostrophes) {
    ExpectCases(CodesToChars, {
                                  {u"#20013'it''s'", u"'中it''s'"},
                                  {u"#20013''''", u"'中'''"},
                                  {u"#20013'''s'", u"'中''s'"},
                                  {u"'a'''#20013", u"'a''中'"},
                                  {u"#20013''''#20013", u"'中''中'"},
                                  {u"''''#20013", u"'''中'"},
                              });
}

// ---- CharsToCodes ----

TEST(CharsToCodes, TurnsUnitsOf128OrMoreInsideLiteralsIntoCodes) {
    ExpectCases(
        CharsToCodes,
        {
            {u"", kSame},
            {u"Caption = 'OK'", kSame},
            {u"'中文'", u"#20013#25991"},
            {u"'中'", u"#20013"},
            {u"Caption = '中文'", u"Caption = #20013#25991"},
            {u"'abc中文def'", u"'abc'#20013#25991'def'"},
            {u"'a中'", u"'a'#20013"},
            {u"'中a'", u"#20013'a'"},
            {u"'a中b文c'", u"'a'#20013'b'#25991'c'"},
            {u"' 中'", u"' '#20013"},
            {u"'中 '", u"#20013' '"},
            {u"'中文' '中'", u"#20013#25991 #20013"},
            {u"'中' + 'abc'", u"#20013 + 'abc'"},
            {u"'#20013'", kSame},
            {u"'a\r\n中'", u"'a\r\n'#20013"},
            {u"'abcdefghijÈklmnopqrs'", u"'abcdefghij'#200'klmnopqrs'"},  // in a long stretch
            {u"Caption = '中文'\r\nHint = 'abc'", u"Caption = #20013#25991\r\nHint = 'abc'"},
        });
}

TEST(CharsToCodes, WritesEachUnitInDecimal) {
    ExpectCases(CharsToCodes, {
                                  {u"'"s + Unit(127) + u"'", kSame},
                                  {u"'"s + Unit(128) + u"'", u"#128"},
                                  {u"'È'", u"#200"},
                                  {u"'"s + Unit(999) + u"'", u"#999"},
                                  {u"'"s + Unit(1000) + u"'", u"#1000"},
                                  {u"'"s + Unit(9999) + u"'", u"#9999"},
                                  {u"'"s + Unit(10000) + u"'", u"#10000"},
                                  {u"'Ж'", u"#1046"},
                                  {u"'"s + Unit(65535) + u"'", u"#65535"},
                                  {u"'"s + Unit(55357) + Unit(56832) + u"'",
                                   u"#55357#56832"},  // U+1F600, unit by unit
                              });
}

// Every unit of 128 or more as '#' and its decimal digits, from each way of writing a code: into
// UTF-16 units, into bytes, and the five-digit one for bytes, which writes two bytes of room more.
TEST(CharsToCodes, EveryCodeIsTheUnitInDecimal) {
    int failures = 0;
    for (unsigned unit = 128; unit <= 65535 && failures < 5; ++unit) {
        std::string expected = std::to_string(unit);
        expected.insert(expected.begin(), '#');
        char16_t wide[kLongestCode];
        const std::string fromWide(wide, PutCode(wide, unit));
        char bytes[kLongestCode + 2];
        const std::string fromBytes(bytes, PutCode(bytes, unit));
        std::string fromFive = expected;
        if (unit >= 10000) fromFive.assign(bytes, PutFiveDigitCode(bytes, unit));
        if (fromWide != expected || fromBytes != expected || fromFive != expected) {
            ++failures;
            ADD_FAILURE() << expected << " written as " << fromWide << ", " << fromBytes << ", "
                          << fromFive;
        }
    }
}

TEST(CharsToCodes, CopiesUnitsOutsideLiterals) {
    ExpectCases(CharsToCodes, {
                                  {u"Caption = 中文", kSame},
                                  {u"中'a'", kSame},
                                  {u"中'中'", u"中#20013"},
                              });
}

TEST(CharsToCodes, AddsNothingAtTheEnd) {
    ExpectCases(
        CharsToCodes,
        {
            {u"'", kSame},  // an apostrophe that opens a literal as the last unit is written
            {u"abc'", kSame},
            {u"'abc", kSame},
            {u"'中", u"#20013"},
            {u"'abc中", u"'abc'#20013"},
            {u"'中abc", u"#20013'abc"},  // the result, like the text, ends inside a literal
        });
    // A text that ends with an apostrophe is not read past its end, where a caller's buffer
    // may go on.
    const std::u16string buffer = u"abc'中";
    EXPECT_EQ(Show(CharsToCodes(std::u16string_view(buffer).substr(0, 4))), Show(u"abc'"));
}

TEST(CharsToCodes, KeepsDoubledApostrophes) {
    ExpectCases(CharsToCodes, {
                                  {u"''", kSame},
                                  {u"''''", kSame},
                                  {u"'it''s'", kSame},
                                  {u"'it''s中'", u"'it''s'#20013"},
                                  {u"'中''s'", u"#20013'''s'"},
                                  {u"'a''中'", u"'a'''#20013"},
                                  {u"'中''中'", u"#20013''''#20013"},
                                  {u"'''中'", u"''''#20013"},
                                  {u"'中'''", u"#20013''''"},
                              });
}

TEST(CharsToCodes, LongTexts) {
    // 25000 units below 128: more than the first 10000 units of spare room, all copied.
    std::u16string plain;
    for (int i = 0; i < 25000; ++i)
        plain += static_cast<char16_t>(i % 128);
    EXPECT_EQ(CharsToCodes(plain), plain);

    // One literal of 3000 中: 18000 units of codes, far beyond the text's length.
    const std::u16string literal = Quote(Repeat(u"中", 3000));
    const std::u16string codes = CharsToCodes(literal);
    EXPECT_EQ(codes.size(), 18000u);
    EXPECT_EQ(codes, Repeat(u"#20013", 3000));

    // The same with the smallest unit that is written as a code.
    EXPECT_EQ(CharsToCodes(Quote(Repeat(Unit(128), 30000))), Repeat(u"#128", 30000));

    // More units of 128 or more than a 16-bit count holds: the room is still enough for all.
    EXPECT_EQ(CharsToCodes(Quote(Repeat(u"中", 70000))), Repeat(u"#20013", 70000));

    // The most apostrophes per code: every code alone between units below 128. These come within
    // two units of the room the result is made with.
    EXPECT_EQ(CharsToCodes(Quote(Repeat(u"中a", 3000))), Repeat(u"#20013'a'", 3000));
    EXPECT_EQ(CharsToCodes(Quote(Repeat(u"中''", 3000))),
              u"#20013'''" + Repeat(u"'#20013'''", 2999) + u"'");
}

// Texts that fill their buffer exactly, with nothing after them: under the address sanitizer a
// read past a text's end fails. Long enough for several counting blocks and vector loops.
TEST(BothConversions, ReadNothingPastTheText) {
    const std::u16string texts[] = {Quote(Repeat(u"中a", 5000)), Quote(u"中"), u"'a'#20013", u"#"};
    for (const std::u16string& text : texts) {
        const std::unique_ptr<char16_t[]> exact(new char16_t[text.size()]);
        std::copy(text.begin(), text.end(), exact.get());
        const std::u16string_view view(exact.get(), text.size());
        EXPECT_EQ(CharsToCodes(view), CharsToCodes(text)) << Show(text);
        EXPECT_EQ(CodesToChars(view), CodesToChars(text)) << Show(text);
    }
}

// Units copied as they stand, in runs of every length up to past several vector blocks:
// outside a literal, inside one, and after a code.
TEST(BothConversions, CopyRunsOfEveryLength) {
    for (std::size_t length = 1; length <= 40; ++length) {
        std::u16string run;
        for (std::size_t i = 0; i < length; ++i)
            run += static_cast<char16_t>(u'a' + i % 26);
        const std::u16string codes = run + u"'" + run + u"'#20013'" + run + u"'" + run;
        const std::u16string characters = run + u"'" + run + u"中" + run + u"'" + run;
        EXPECT_EQ(Show(CodesToChars(codes)), Show(characters)) << "runs of " << length;
        EXPECT_EQ(Show(CharsToCodes(characters)), Show(codes)) << "runs of " << length;
    }
}

// ---- The searches ----

// Each long-stretch loop that runs here finds what the plain search finds: each stop unit at every
// place of stretches of every length from one block to past several, among units that do not stop
// it, some of them next to a stop unit in value.
template <typename Unit>
void ExpectLoopsFindAsThePlainSearch(scan::Stop stop, const std::vector<char16_t>& others,
                                     const std::vector<char16_t>& stops) {
    const std::size_t first = 16 / sizeof(Unit);
    for (const scan::LongLoop loop :
         {scan::LongLoop::Scalar, scan::LongLoop::Sse2, scan::LongLoop::Avx2}) {
        if (!scan::CanRun(loop)) continue;
        int failures = 0;
        for (std::size_t length = first; length <= 100 && failures < 5; ++length) {
            std::vector<Unit> text(length);
            for (std::size_t i = 0; i < length; ++i)
                text[i] = static_cast<Unit>(others[i % others.size()]);
            const Unit* const begin = text.data();
            const Unit* const end = begin + length;
            for (std::size_t at = 0; at <= length; ++at) {
                for (const char16_t unit : stops) {
                    if (at < length) text[at] = static_cast<Unit>(unit);
                    const Unit* const found = scan::FindLongWith(loop, stop, begin, end);
                    if (found != begin + at) {
                        ++failures;
                        ADD_FAILURE() << "loop " << static_cast<int>(loop) << ", stop "
                                      << static_cast<int>(stop) << ", unit width " << sizeof(Unit)
                                      << ": unit " << unsigned{unit} << " at " << at << " of "
                                      << length << " found at " << (found - begin);
                    }
                    if (at < length) text[at] = static_cast<Unit>(others[at % others.size()]);
                }
            }
        }
    }
}

TEST(FindLong, EveryLoopFindsWhatThePlainSearchFinds) {
    using scan::Stop;
    // Neighbours of the apostrophe (0x27) and the '#' (0x23), and the last unit below 128.
    const std::vector<char16_t> low = {u'a', u'&', u'(', u'"', u'$', 0x7F, 0};
    ExpectLoopsFindAsThePlainSearch<char>(Stop::Apostrophe, low, {u'\''});
    ExpectLoopsFindAsThePlainSearch<char16_t>(Stop::Apostrophe, {u'a', u'&', u'(', 0x4E2D, 0x2700},
                                              {u'\''});
    ExpectLoopsFindAsThePlainSearch<char>(Stop::ApostropheOrHash, low, {u'\'', u'#'});
    ExpectLoopsFindAsThePlainSearch<char16_t>(Stop::ApostropheOrHash, {u'a', u'&', u'"', 0x2300},
                                              {u'\'', u'#'});
    ExpectLoopsFindAsThePlainSearch<char>(Stop::ApostropheOrHigh, low, {u'\'', 0x80, 0xE4, 0xFF});
    ExpectLoopsFindAsThePlainSearch<char16_t>(Stop::ApostropheOrHigh, low,
                                              {u'\'', 0x80, 0xFF, 0x100, 0x4E2D, 0xFFFF});
    ExpectLoopsFindAsThePlainSearch<char>(Stop::Low, {0x80, 0xE4, 0xFF}, {0, u'\'', 0x7F});
    ExpectLoopsFindAsThePlainSearch<char16_t>(Stop::Low, {0x80, 0xFF, 0x100, 0x4E2D, 0xFFFF},
                                              {0, u'\'', 0x7F});
}

// ---- Pieces ----

// A scanner carried from one piece to the next, the pieces in the same buffer one after the
// other as a reader hands them on: each piece's codes are its own, wherever they stand.
TEST(FormScannerPieces, EachPieceInOneBufferReadsItsOwnCodes) {
    const std::string pieces[] = {"'a'#20013 +  ", "bcd#25991 +  ", "'a'#36755 +  ",
                                  "'b'#20013'c' "};
    const std::vector<char16_t> expected = {u'中', u'文', u'输', u'中'};
    char buffer[16] = {};
    FormScanner<char, kDecodeScan> scanner;
    std::vector<char16_t> units;
    for (const std::string& piece : pieces) {
        std::copy(piece.begin(), piece.end(), buffer);
        const std::size_t used = scanner.Scan(buffer, piece.size(), false, [&](const auto& span) {
            if (span.kind == SpanKind::Code) units.push_back(span.unit);
        });
        EXPECT_EQ(used, piece.size()) << piece;
    }
    EXPECT_EQ(units, expected);
}

TEST(ConversionPieceEnd, CutsRightAfterALineBreakOutsideLiterals) {
    struct Case {
        std::u16string text;
        std::size_t start, length, end;
    };
    const Case cases[] = {
        {u"ab\ncd\n", 0, 1, 3},     {u"ab\ncd\n", 0, 3, 3},  // a break that ends the length itself
        {u"ab\ncd\n", 0, 4, 6},     {u"ab\ncd\n", 3, 1, 6},
        {u"ab\r\ncd", 0, 1, 4},  // CR LF is one break: after its LF
        {u"ab\rcd", 0, 1, 3},       {u"ab\r", 0, 1, 3},
        {u"'a\nb'\nc", 0, 1, 6},  // no cut inside a literal
        {u"abc", 0, 1, 3},          {u"", 0, 1, 0},
        {u"ab\ncd'", 0, 4, 6},  // the end as a literal opens, or in a code's reach
        {u"ab\ncd#2001", 0, 4, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConversionPieceEnd(c.text, c.start, c.length), c.end)
            << Show(c.text) << " from " << c.start << ", at least " << c.length;
    }
}

// ---- Round trips ----

// Each row: a coded text and its decoding; encoding the decoding gives the coded text back.
TEST(RoundTrip, DecodedTextsEncodeBack) {
    const std::vector<Case> rows = {
        {u"'abc'#20013'def'", u"'abc中def'"}, {u"#20013'def'", u"'中def'"},
        {u"#65#20013", u"#65'中'"},           {u"'x'#20013#65'y'", u"'x中'#65'y'"},
        {u"#20013'it''s'", u"'中it''s'"},     {u"#20013''''", u"'中'''"},
    };
    for (const Case& row : rows) {
        EXPECT_EQ(Show(CodesToChars(row.text)), Show(*row.expected)) << "text: " << Show(row.text);
        EXPECT_EQ(Show(CharsToCodes(*row.expected)), Show(row.text))
            << "text: " << Show(*row.expected);
    }
}

TEST(RoundTrip, HexadecimalComesBackInDecimal) {
    EXPECT_EQ(Show(CharsToCodes(CodesToChars(u"#$4E2D"))), Show(u"#20013"));
}

// Each row: a readable text and its encoding; decoding the encoding gives the text back.
TEST(RoundTrip, EncodedTextsDecodeBack) {
    const std::vector<Case> rows = {
        {u"'中''s'", u"#20013'''s'"},
        {u"'a''中'", u"'a'''#20013"},
        {u"'中''中'", u"#20013''''#20013"},
        {u"'''中'", u"''''#20013"},
        {u"'中'''", u"#20013''''"},
        {u"'abc中文def'", u"'abc'#20013#25991'def'"},
        {u"Caption = '中文'\r\nHint = 'abc'", u"Caption = #20013#25991\r\nHint = 'abc'"},
    };
    for (const Case& row : rows) {
        EXPECT_EQ(Show(CharsToCodes(row.text)), Show(*row.expected)) << "text: " << Show(row.text);
        EXPECT_EQ(Show(CodesToChars(*row.expected)), Show(row.text))
            << "text: " << Show(*row.expected);
    }
}

}  // namespace
}  // namespace corvalen
