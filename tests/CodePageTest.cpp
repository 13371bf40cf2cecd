#include "CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "PaneTestSupport.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {
// How many locales the process has loaded: knowing UTF-8 and the C locale by their names, and
// remembering the character set of an environment, spare the loading.
std::atomic<int> localesLoaded{0};
// While set, the system cannot convert to (or from) this character set.
std::atomic<const char*> refusedTo{nullptr};
std::atomic<const char*> refusedFrom{nullptr};

// Whether the environment's locale is name.
bool EnvironmentLocaleIs(const char* name) {
    const char* all = std::getenv("LC_ALL");
    return all && std::strcmp(all, name) == 0;
}
}  // namespace

extern "C" iconv_t iconv_open(const char* to, const char* from) {
    static const auto real =
        reinterpret_cast<iconv_t (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "iconv_open"));
    const char* badTo = refusedTo;
    const char* badFrom = refusedFrom;
    if ((badTo && std::strcmp(to, badTo) == 0) || (badFrom && std::strcmp(from, badFrom) == 0)) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    return real(to, from);
}

// Stands in for locales that are not installed here: "xx_UTF" and "xx_ASCII", whose names do not
// tell their character sets (UTF-8 and the C locale's), and "xx_CP1252", a single-byte code page
// that leaves bytes undefined.
extern "C" locale_t newlocale(int mask, const char* name, locale_t base) noexcept {
    static const auto real =
        reinterpret_cast<locale_t (*)(int, const char*, locale_t)>(::dlsym(RTLD_NEXT, "newlocale"));
    ++localesLoaded;
    if (name && *name == '\0') {
        if (EnvironmentLocaleIs("xx_UTF")) return real(mask, "C.UTF-8", base);
        if (EnvironmentLocaleIs("xx_ASCII") || EnvironmentLocaleIs("xx_CP1252"))
            return real(mask, "C", base);
    }
    return real(mask, name, base);
}

extern "C" char* nl_langinfo_l(nl_item item, locale_t locale) {
    static const auto real =
        reinterpret_cast<char* (*)(nl_item, locale_t)>(::dlsym(RTLD_NEXT, "nl_langinfo_l"));
    static char cp1252[] = "CP1252";
    if (item == CODESET && EnvironmentLocaleIs("xx_CP1252")) return cp1252;
    return real(item, locale);
}
#endif

namespace corvalen {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::Show;

#ifndef _WIN32

struct CodePageCase {
    std::string bytes;
    std::u16string text;
};

// Both directions where a text and its bytes correspond exactly.
void ExpectBothWays(const std::vector<CodePageCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(Show(AnsiToUtf16(c.bytes)), Show(c.text)) << Hex(c.bytes);
        EXPECT_EQ(Hex(Utf16ToAnsi(c.text)), Hex(c.bytes)) << Show(c.text);
    }
}

// The tests run with LC_ALL=C.UTF-8; these set the locale themselves where it matters.

TEST(CodePage, Utf8Locale) {
    testing::ScopedLocale locale("C.UTF-8");
    ExpectBothWays({
        {"", u""},
        {"a\r\nb", u"a\r\nb"},
        {"\xE4\xB8\xAD\xE6\x96\x87", u"中文"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xEF\xBB\xBF", u"\uFEFF"},
    });
    // Bytes that are not UTF-8 decode to U+FFFD; lone surrogates are written as "?".
    EXPECT_EQ(Show(AnsiToUtf16(Bytes("61 FF 62 E4 B8"))), Show(u"a\uFFFDb\uFFFD"));
    EXPECT_EQ(Utf16ToAnsi(u"a\xD800"
                          u"b\xDC00"),
              "a?b?");
}

TEST(CodePage, CAndPosixLocalesAreTakenAsUtf8) {
    for (const char* name : {"C", "POSIX", "xx_NOT.INSTALLED"}) {
        SCOPED_TRACE(name);
        testing::ScopedLocale locale(name);
        EXPECT_EQ(Utf16ToAnsi(u"中"), "\xE4\xB8\xAD");
        EXPECT_EQ(AnsiToUtf16("\xE4\xB8\xAD"), u"中");
    }
}

TEST(CodePage, SingleByteLocale) {
    if (!testing::ScopedLocale::Installed("en_US.ISO-8859-1")) {
        GTEST_SKIP() << "en_US.ISO-8859-1 is not installed (scripts/setup.sh makes it)";
    }
    testing::ScopedLocale locale("en_US.ISO-8859-1");
    ExpectBothWays({
        {"caf\xE9", u"café"},
        {"\xA0\xFF\x80", u"\u00A0\u00FF\u0080"},
        {"a\r\n", u"a\r\n"},
    });
    // What Latin-1 cannot hold is written as "?": a character beyond it, a character outside
    // the Basic Multilingual Plane (one "?" for its two units), a lone surrogate.
    EXPECT_EQ(Utf16ToAnsi(u"a中b"), "a?b");
    EXPECT_EQ(Utf16ToAnsi(u"\U0001F600x"), "?x");
    EXPECT_EQ(Utf16ToAnsi(u"x\U0001F600"), "x?");  // the pair at the very end too
    EXPECT_EQ(Utf16ToAnsi(u"\xD800x\xDC00"), "?x?");
    EXPECT_EQ(Utf16ToAnsi(u"\xDBFF"), "?");
}

TEST(CodePage, MultiByteLocaleWithUndefinedBytes) {
    if (!testing::ScopedLocale::Installed("zh_CN.GBK")) {
        GTEST_SKIP() << "zh_CN.GBK is not installed (scripts/setup.sh makes it)";
    }
    testing::ScopedLocale locale("zh_CN.GBK");
    ExpectBothWays({
        {"\xD6\xD0\xCE\xC4", u"中文"},
        {Bytes("61 A1 A1 62"), u"a\u3000b"},
    });
    // Bytes GBK does not define, each skipped alone: a lead byte cut short by the end, a lead
    // byte with no valid second byte, the byte FF.
    EXPECT_EQ(Show(AnsiToUtf16("a\xD6")), Show(u"a\uFFFD"));
    EXPECT_EQ(Show(AnsiToUtf16(Bytes("61 FF FF 62"))), Show(u"a\uFFFD\uFFFDb"));
    EXPECT_EQ(Show(AnsiToUtf16(Bytes("D6 7F 63"))), Show(u"\uFFFD\u007Fc"));
    // What GBK cannot hold is written as "?".
    EXPECT_EQ(Utf16ToAnsi(u"中\U0001F600\u0E01\xD800"), "\xD6\xD0???");
    EXPECT_EQ(Utf16ToAnsi(u"C = \U0001F600"), "C = ?");
}

// GB18030 writes a Hangul syllable in four bytes, twice what its UTF-16 unit takes: texts of
// every length up to many come out whole, and so do those that end in a substitute, however
// close their bytes come to filling the room first made for them.
TEST(CodePage, CharactersWrittenInMoreBytesThanTheirUnits) {
    if (!testing::ScopedLocale::Installed("zh_CN.GB18030")) {
        GTEST_SKIP() << "zh_CN.GB18030 is not installed (scripts/setup.sh makes it)";
    }
    testing::ScopedLocale locale("zh_CN.GB18030");
    std::u16string text;
    std::string bytes;
    for (int i = 0; i <= 100; ++i) {
        SCOPED_TRACE(std::to_string(i) + " syllables");
        ExpectBothWays({{bytes, text}});
        EXPECT_EQ(Hex(Utf16ToAnsi(text + u"\xD800")), Hex(bytes + "?"));
        EXPECT_EQ(Hex(Utf16ToAnsi(u"a" + text + u"\xD800")), Hex("a" + bytes + "?"));
        EXPECT_EQ(Hex(Utf16ToAnsi(text + std::u16string(40, 0xDC00))),
                  Hex(bytes + std::string(40, '?')));
        text += u"가";
        bytes += "\x82\x37\xCF\x35";
    }
}

// Exact writing names the first character the code page cannot hold: one it lacks, or one whose
// bytes read back as another character.
TEST(CodePage, ExactWritingNamesTheFirstCharacterNotHeld) {
    struct Case {
        const char* locale;
        std::u16string text;
        std::size_t index;
    };
    const Case cases[] = {
        {"ja_JP.WINDOWS-31J", u"ab\u00A5", 2},  // written as 5C, which reads back as a backslash
        {"ja_JP.WINDOWS-31J", u"中\u00A5x", 1},      {"ja_JP.WINDOWS-31J", u"\u00A5ab", 0},
        {"zh_CN.GBK", u"a中\U0001F600", 2},          {"zh_CN.GBK", u"\u0E01", 0},
        {"en_US.ISO-8859-1", u"caf\u00E9\u4E2D", 4},
    };
    for (const Case& c : cases) {
        if (!testing::ScopedLocale::Installed(c.locale)) {
            ADD_FAILURE() << c.locale << " is not installed (scripts/setup.sh makes it)";
            continue;
        }
        testing::ScopedLocale locale(c.locale);
        const std::string shown = Show(c.text);
        SCOPED_TRACE(std::string(c.locale) + ": " + shown);
        std::size_t index = 99;
        EXPECT_FALSE(Utf16ToAnsiExact(c.text, &index).has_value());
        EXPECT_EQ(index, c.index);
        // What comes before it is held.
        EXPECT_TRUE(Utf16ToAnsiExact(c.text.substr(0, c.index)).has_value());
    }
}

// Vietnamese code pages join a letter with an accent that follows it, so their conversion holds
// the last letter back until the end: strict reading must not lose it.
TEST(CodePage, StrictReadingKeepsTheLastLetterWhereAccentsJoin) {
    struct Case {
        const char* locale;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"vi_VN.TCVN", "Cap", u"Cap"},
        {"vi_VN.CP1258", "Cap", u"Cap"},
        {"vi_VN.CP1258", "a\xEC", u"\u00E1"},  // a, then the combining acute accent
    };
    for (const Case& c : cases) {
        if (!testing::ScopedLocale::Installed(c.locale)) {
            ADD_FAILURE() << c.locale << " is not installed (scripts/setup.sh makes it)";
            continue;
        }
        testing::ScopedLocale locale(c.locale);
        std::string trace = c.locale;
        trace += ' ';
        trace += Hex(c.bytes);
        SCOPED_TRACE(trace);
        const std::optional<std::u16string> text = AnsiToUtf16Exact(c.bytes);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(Show(*text), Show(c.text));
        EXPECT_EQ(AnsiCodePageKind(), CodePageKind::MultiByte);
    }
}

// Exact writing converts long texts in pieces: a pair across the edge of a piece is written
// whole, and the first character not held is named by its place in the whole text, whether the
// conversion fails on it or its bytes read back as another character.
TEST(CodePage, ExactWritingOfTextsLongerThanOnePiece) {
    constexpr std::size_t kLong = 70000;  // past the first piece of 65,536 units
    struct Case {
        const char* locale;
        std::u16string tail;
        std::size_t index;  // npos: held
    };
    const Case cases[] = {
        {"zh_CN.GB18030", u"\U0001F600b", std::u16string::npos},
        {"zh_CN.GBK", u"\u0E01", kLong},
        {"ja_JP.WINDOWS-31J", u"\u00A5", kLong},
        {"ja_JP.WINDOWS-31J", u"\u00A5ab", kLong},
    };
    for (const Case& c : cases) {
        if (!testing::ScopedLocale::Installed(c.locale)) {
            ADD_FAILURE() << c.locale << " is not installed (scripts/setup.sh makes it)";
            continue;
        }
        testing::ScopedLocale locale(c.locale);
        // The first: a pair whose high half is the last unit of the first piece.
        const std::size_t lead = c.index == std::u16string::npos ? 65535 : kLong;
        const std::u16string text = std::u16string(lead, u'a') + c.tail;
        SCOPED_TRACE(std::string(c.locale) + ": " + Show(c.tail));
        std::size_t index = 99;
        const std::optional<std::string> bytes = Utf16ToAnsiExact(text, &index);
        if (c.index == std::u16string::npos) {
            ASSERT_TRUE(bytes.has_value());
            EXPECT_EQ(*bytes, Utf16ToAnsi(text));
            EXPECT_EQ(Show(AnsiToUtf16(*bytes)), Show(text));
        } else {
            EXPECT_FALSE(bytes.has_value());
            EXPECT_EQ(index, c.index);
        }
    }
}

// Strict reading gives the offset of the first byte the code page does not define.
TEST(CodePage, StrictReadingNamesTheFirstUndefinedByte) {
    struct Case {
        const char* locale;
        std::string bytes;
        std::size_t offset;
    };
    const Case cases[] = {
        {"zh_CN.GBK", "ab\xFF", 2},
        {"zh_CN.GBK", "\xD6\xD0\xD6", 2},  // a lead byte cut short by the end
        {"zh_CN.GBK", Bytes("D6 7F"), 0},
        {"zh_CN.GBK", std::string(20, 'x') + "\xFF" + std::string(20, 'y'), 20},
        {"C.UTF-8", "ab\xFF", 2},
        {"C.UTF-8", "\xE4\xB8\xAD\xE4", 3},
    };
    for (const Case& c : cases) {
        testing::ScopedLocale locale(c.locale);
        SCOPED_TRACE(std::string(c.locale) + ": " + Hex(c.bytes));
        std::size_t offset = 99;
        EXPECT_EQ(AnsiToUtf16Exact(c.bytes, &offset), std::nullopt);
        EXPECT_EQ(offset, c.offset);
        // What comes before it is read.
        EXPECT_EQ(AnsiToUtf16Exact(c.bytes.substr(0, c.offset)),
                  AnsiToUtf16(c.bytes.substr(0, c.offset)));
    }
}

// Vietnamese code pages hold the last letter back in the other conversions too: lenient
// reading and writing, and exact writing, which reads its bytes back. A letter held back by a
// strict reading that failed is gone by the next conversion.
TEST(CodePage, ConversionsKeepTheLastLetterWhereAccentsJoin) {
    for (const char* name : {"vi_VN.TCVN", "vi_VN.CP1258"}) {
        if (!testing::ScopedLocale::Installed(name)) {
            ADD_FAILURE() << name << " is not installed (scripts/setup.sh makes it)";
            continue;
        }
        testing::ScopedLocale locale(name);
        SCOPED_TRACE(name);
        EXPECT_EQ(Show(AnsiToUtf16("Cap")), Show(u"Cap"));
        EXPECT_EQ(Utf16ToAnsi(u"Cap"), "Cap");
        EXPECT_EQ(Utf16ToAnsiExact(u"Cap"), "Cap");
        EXPECT_TRUE(AnsiCodePageJoins());
    }
    if (testing::ScopedLocale::Installed("vi_VN.CP1258")) {
        testing::ScopedLocale locale("vi_VN.CP1258");
        EXPECT_EQ(Show(AnsiToUtf16("a\xEC")), Show(u"\u00E1"));
        std::size_t at = 99;
        EXPECT_EQ(AnsiToUtf16Exact("Ca\x81", &at), std::nullopt);  // 81: undefined
        EXPECT_EQ(at, 2u);
        EXPECT_EQ(AnsiToUtf16Exact("b"), u"b");
        EXPECT_EQ(AnsiToUtf16Exact("Ca\x81"), std::nullopt);
        EXPECT_EQ(Utf16ToAnsiExact(u"b"), "b");
    }
}

// The character set is the locale's that LC_ALL, LC_CTYPE or LANG names, the first of them
// that is set and not empty; a change of the environment is seen at the next call.
TEST(CodePage, LocaleFromTheFirstVariableSet) {
    class ScopedVariable {
      public:
        ScopedVariable(const char* name, const char* value) : name_(name) {
            if (const char* old = std::getenv(name)) old_ = old;
            if (value) {
                ::setenv(name, value, 1);
            } else {
                ::unsetenv(name);
            }
        }
        ~ScopedVariable() {
            if (old_) {
                ::setenv(name_, old_->c_str(), 1);
            } else {
                ::unsetenv(name_);
            }
        }
        ScopedVariable(const ScopedVariable&) = delete;
        ScopedVariable& operator=(const ScopedVariable&) = delete;

      private:
        const char* name_;
        std::optional<std::string> old_;
    };
    struct Case {
        const char* all;
        const char* ctype;
        const char* lang;
        std::string charset;
    };
    const Case cases[] = {
        {"zh_CN.GBK", nullptr, nullptr, "GBK"},
        {"", "zh_CN.GBK", "en_US.ISO-8859-1", "GBK"},
        {nullptr, nullptr, "zh_CN.GBK", "GBK"},
        {nullptr, "", "en_US.ISO-8859-1", "ISO-8859-1"},
        {"C", "zh_CN.GBK", nullptr, "UTF-8"},
        {nullptr, "POSIX", "zh_CN.GBK", "UTF-8"},
        {nullptr, "C.UTF-8", "zh_CN.GBK", "UTF-8"},
        {"zh_CN.utf8", "zh_CN.GBK", nullptr, "UTF-8"},
        {"zh_CN.GB18030", nullptr, nullptr, "GB18030"},
        {"zh_TW.BIG5", nullptr, nullptr, "BIG5"},
        {nullptr, nullptr, nullptr, "UTF-8"},
        {"en_US.ISO-8859-1", nullptr, nullptr, "ISO-8859-1"},
        {"zh_CN.GBK", nullptr, nullptr, "GBK"},
        // A locale that is not installed, though the values run together as the last ones do.
        {"zh_CN.GB", "K", nullptr, "UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("LC_ALL=") + (c.all ? c.all : "(unset)") + " LC_CTYPE=" +
                     (c.ctype ? c.ctype : "(unset)") + " LANG=" + (c.lang ? c.lang : "(unset)"));
        const ScopedVariable all("LC_ALL", c.all), ctype("LC_CTYPE", c.ctype), lang("LANG", c.lang);
        EXPECT_EQ(AnsiCodePageName(), c.charset);
        EXPECT_EQ(Utf16ToAnsi(u"\u4E2D"), c.charset == "UTF-8"        ? "\xE4\xB8\xAD"
                                          : c.charset == "ISO-8859-1" ? "?"
                                          : c.charset == "BIG5"       ? "\xA4\xA4"
                                                                      : "\xD6\xD0");
    }
}

// UTF-8 and the C locale are known by the locale's name without loading it; another locale is
// loaded once for an environment, and again only when the environment changes.
TEST(CodePage, LocaleLoadedOnlyWhenItsNameCannotTell) {
    for (const char* name : {"C", "POSIX", "C.UTF-8", "C.utf8", "zh_CN.UTF-8", "en_US.utf8@euro",
                             "xx_YY.UTF-8@latin"}) {
        testing::ScopedLocale locale(name);
        const int before = localesLoaded;
        EXPECT_EQ(AnsiCodePageName(), "UTF-8") << name;
        EXPECT_EQ(Utf16ToAnsi(u"\u4E2D"), "\xE4\xB8\xAD") << name;
        EXPECT_EQ(localesLoaded - before, 0) << name;
    }
    // The names of these two cannot tell: loaded, they are UTF-8 and the C locale, taken as
    // UTF-8 with our own conversions.
    for (const char* name : {"xx_UTF", "xx_ASCII"}) {
        testing::ScopedLocale locale(name);
        const int before = localesLoaded;
        EXPECT_EQ(AnsiCodePageName(), "UTF-8") << name;
        EXPECT_EQ(localesLoaded - before, 1) << name;
        EXPECT_EQ(AnsiCodePageKind(), CodePageKind::Utf8) << name;
        EXPECT_EQ(Show(AnsiToUtf16("a\xE4\xB8")), Show(u"a\uFFFD")) << name;
    }
    for (const char* name : {"zh_CN.GBK", "en_US.ISO-8859-1"}) {
        {
            testing::ScopedLocale other("zh_TW.BIG5");
            EXPECT_EQ(AnsiCodePageName(), "BIG5");
        }
        testing::ScopedLocale locale(name);
        int before = localesLoaded;
        EXPECT_EQ(AnsiCodePageName(), name + std::string_view(name).find('.') + 1);
        EXPECT_EQ(localesLoaded - before, 1) << name;
        before = localesLoaded;
        EXPECT_EQ(AnsiCodePageName(), name + std::string_view(name).find('.') + 1);
        EXPECT_EQ(localesLoaded - before, 0) << name;
    }
}

// A character set the system cannot convert is taken as UTF-8 by every conversion; exact
// writing, which converts both ways, takes it so when either way is missing.
TEST(CodePage, CharacterSetTheSystemCannotConvertIsTakenAsUtf8) {
    const std::pair<const char*, const char*> refusals[] = {
        {"GBK", "GBK"}, {"GBK", nullptr}, {nullptr, "GBK"}};
    // Another character set in use first, so that the conversions open their converters anew.
    const auto useAnother = [] {
        testing::ScopedLocale big5("zh_TW.BIG5");
        EXPECT_EQ(Utf16ToAnsiExact(u"\u4E2D"), "\xA4\xA4");
    };
    for (const auto& [to, from] : refusals) {
        SCOPED_TRACE(std::string("refused: to ") + (to ? to : "-") + ", from " +
                     (from ? from : "-"));
        useAnother();
        testing::ScopedLocale locale("zh_CN.GBK");
        refusedTo = to;
        refusedFrom = from;
        std::size_t at = 99;
        EXPECT_EQ(Utf16ToAnsiExact(u"\u4E2D"), "\xE4\xB8\xAD");
        EXPECT_EQ(Utf16ToAnsiExact(u"a\xD800", &at), std::nullopt);
        EXPECT_EQ(at, 1u);
        if (to && from) {
            EXPECT_EQ(Show(AnsiToUtf16("\xE4\xB8\xAD\xFF")), Show(u"\u4E2D\uFFFD"));
            EXPECT_EQ(Hex(Utf16ToAnsi(u"\u4E2D\xD800")), Hex("\xE4\xB8\xAD?"));
            EXPECT_EQ(AnsiToUtf16Exact("\xE4\xB8\xAD"), u"\u4E2D");
            EXPECT_EQ(AnsiToUtf16Exact("a\xD6\xD0", &at), std::nullopt);
            EXPECT_EQ(at, 1u);
        }
        refusedTo = nullptr;
        refusedFrom = nullptr;
    }
    useAnother();
}

// A single-byte code page reads each byte alone as one unit; UTF-8 and the multi-byte code pages
// have no such table.
TEST(CodePage, UnitOfEachByteInASingleByteCodePage) {
    {
        testing::ScopedLocale locale("en_US.ISO-8859-1");
        const std::array<std::int32_t, 256> units = AnsiByteUnits();
        for (int byte = 0; byte < 256; ++byte)
            EXPECT_EQ(units[byte], byte) << byte;
        EXPECT_FALSE(AnsiCodePageJoins());
    }
    for (const char* name : {"C.UTF-8", "C"}) {
        testing::ScopedLocale locale(name);
        const std::array<std::int32_t, 256> units = AnsiByteUnits();
        EXPECT_EQ(std::count(units.begin(), units.end(), -1), 256) << name;
        EXPECT_FALSE(AnsiCodePageJoins()) << name;
    }
    {
        testing::ScopedLocale locale("zh_CN.GBK");
        EXPECT_FALSE(AnsiCodePageJoins());
        const std::array<std::int32_t, 256> units = AnsiByteUnits();
        EXPECT_EQ(units['A'], 'A');
        EXPECT_EQ(units[0xD6], -1);  // a lead byte alone is no character
        EXPECT_EQ(units[0xFF], -1);  // nor is a byte GBK does not define
    }
}

// A single-byte code page that leaves bytes undefined (Windows-1252: 81, 8D, 8F, 90, 9D): each
// defined byte one character, the others U+FFFD when read leniently and refused when strictly.
TEST(CodePage, SingleByteCodePageWithUndefinedBytes) {
    testing::ScopedLocale locale("xx_CP1252");
    EXPECT_EQ(AnsiCodePageName(), "CP1252");
    EXPECT_EQ(AnsiCodePageKind(), CodePageKind::SingleByte);
    EXPECT_FALSE(AnsiCodePageJoins());
    const std::array<std::int32_t, 256> units = AnsiByteUnits();
    const std::pair<int, std::int32_t> bytes[] = {
        {0x00, 0x00}, {0x41, 0x41}, {0x7F, 0x7F}, {0x80, 0x20AC}, {0x81, -1},   {0x8D, -1},
        {0x8F, -1},   {0x90, -1},   {0x9D, -1},   {0x9F, 0x178},  {0xA0, 0xA0}, {0xFF, 0xFF}};
    for (const auto& [byte, unit] : bytes)
        EXPECT_EQ(units[byte], unit) << byte;
    EXPECT_EQ(std::count(units.begin(), units.end(), -1), 5);

    EXPECT_EQ(Show(AnsiToUtf16("a\x80\x81z")), Show(u"a\u20AC\uFFFDz"));
    std::size_t at = 99;
    EXPECT_EQ(AnsiToUtf16Exact("a\x80\x81z", &at), std::nullopt);
    EXPECT_EQ(at, 2u);
    EXPECT_EQ(AnsiToUtf16Exact("a\x80\x9F"), u"a\u20AC\u0178");
    EXPECT_EQ(Utf16ToAnsi(u"\u20AC\u4E2D"), "\x80?");
    EXPECT_EQ(Utf16ToAnsiExact(u"a\u20AC\u4E2D", &at), std::nullopt);
    EXPECT_EQ(at, 2u);
    EXPECT_EQ(Utf16ToAnsiExact(u"a\u20AC"), "a\x80");
}

// How a code page's bytes make characters, which decides how the tool may scan them.
TEST(CodePage, KindOfTheCodePage) {
    const std::pair<const char*, CodePageKind> cases[] = {
        {"C.UTF-8", CodePageKind::Utf8},
        {"C", CodePageKind::Utf8},
        {"en_US.ISO-8859-1", CodePageKind::SingleByte},
        {"zh_CN.GBK", CodePageKind::MultiByte},
        {"zh_TW.BIG5", CodePageKind::MultiByte},
        {"vi_VN.TCVN", CodePageKind::MultiByte},
        {"en_US.ISO-8859-1", CodePageKind::SingleByte},  // again, after the others
    };
    for (const auto& [name, kind] : cases) {
        if (!testing::ScopedLocale::Installed(name)) {
            ADD_FAILURE() << name << " is not installed (scripts/setup.sh makes it)";
            continue;
        }
        testing::ScopedLocale locale(name);
        EXPECT_EQ(AnsiCodePageKind(), kind) << name;
    }
}

#endif

}  // namespace
}  // namespace corvalen
