#include "ConversionEngine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "CodeConversion.h"
#include "CodePage.h"
#include "FileSystem.h"
#include "PaneTextErrors.h"
#include "Utf16.h"

// SSE2, which every x86-64 processor has, lets the scanners look at sixteen bytes at once.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define CORVALEN_HAVE_SSE2 1
#endif

namespace corvalen::cli {
namespace {

constexpr char kApostrophe = '\'';
constexpr char kHash = '#';
constexpr std::string_view kStandardInput = "standard input";
// Decoding looks at most this far past a '#': the five units of a code's candidate.
constexpr std::size_t kCodeLookahead = 5;
// Decoded units are written once this many have gathered.
constexpr std::size_t kRunFlush = 4096;

bool IsUtf16(TextEncoding e) {
    return e == TextEncoding::Utf16LE || e == TextEncoding::Utf16BE ||
           e == TextEncoding::Utf16LEBom || e == TextEncoding::Utf16BEBom;
}
bool IsUtf8(TextEncoding e) {
    return e == TextEncoding::Utf8 || e == TextEncoding::Utf8Bom;
}
bool IsBigEndian(TextEncoding e) {
    return e == TextEncoding::Utf16BE || e == TextEncoding::Utf16BEBom;
}

// How the working bytes make characters: UTF-8 (surrogates allowed as three bytes each, so
// that UTF-16 with lone surrogates passes through exactly), the single-byte code page, or a
// code page of more bytes a character. In all three every byte below 0x30 is a character of
// its own (no byte of a longer character is below 0x30), and '#', the apostrophe, digits,
// blanks, signs, '$', 'x' and line breaks are the ASCII bytes of those characters.
enum class Scan { Utf8, SingleByte, MultiByte };

// The single-byte code page as tables, made once.
struct SingleByteTable {
    std::array<char16_t, 256> unit{};
    std::array<bool, 256> valid{};
    std::vector<std::int16_t> byteOf;  // by unit; -1 where the code page has none
};

const SingleByteTable& AnsiTable() {
    static std::mutex mutex;
    static std::string known;
    static SingleByteTable table;
    const std::lock_guard lock(mutex);
    const std::string name = AnsiCodePageName();
    if (name != known || table.byteOf.empty()) {
        const std::array<std::int32_t, 256> units = AnsiByteUnits();
        table.byteOf.assign(65536, -1);
        for (unsigned byte = 0; byte < 256; ++byte) {
            table.valid[byte] = units[byte] >= 0;
            table.unit[byte] = table.valid[byte] ? static_cast<char16_t>(units[byte]) : u'\0';
            if (table.valid[byte] && table.byteOf[table.unit[byte]] < 0)
                table.byteOf[table.unit[byte]] = static_cast<std::int16_t>(byte);
        }
        known = name;
    }
    return table;
}

// A multi-byte code page's bytes for each unit, worked out once each: a run of decoded units
// is written unit by unit from it. Not for code pages that join letters and accents, where a
// character's bytes depend on its neighbours.
class UnitBytes {
  public:
    UnitBytes() : table_(Table()) {}

    // Appends the unit's bytes; false when the code page cannot hold it alone.
    bool Append(char16_t unit, std::string& out) {
        Entry& entry = table_[unit];
        if (entry.length == kUnknown) {
            const auto bytes = Utf16ToAnsiExact(std::u16string_view(&unit, 1));
            entry.length = bytes && bytes->size() <= sizeof entry.bytes
                               ? static_cast<std::int8_t>(bytes->size())
                               : kNone;
            if (entry.length > 0) std::memcpy(entry.bytes, bytes->data(), bytes->size());
        }
        if (entry.length == kNone) return false;
        out.append(entry.bytes, static_cast<std::size_t>(entry.length));
        return true;
    }

  private:
    static constexpr std::int8_t kUnknown = 0;
    static constexpr std::int8_t kNone = -1;
    struct Entry {
        std::int8_t length = kUnknown;
        char bytes[5];
    };

    static std::vector<Entry>& Table() {
        static std::string known;
        static std::vector<Entry> table;
        const std::string name = AnsiCodePageName();
        if (name != known || table.empty()) {
            table.assign(65536, Entry{});
            known = name;
        }
        return table;
    }

    std::vector<Entry>& table_;
};

// ---- Scanning

// The first of a or b in [p, n), or n.
std::size_t FindEither(const char* s, std::size_t p, std::size_t n, char a, char b) {
#ifdef CORVALEN_HAVE_SSE2
    const __m128i wantA = _mm_set1_epi8(a);
    const __m128i wantB = _mm_set1_epi8(b);
    while (p + 16 <= n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
        const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, wantA), _mm_cmpeq_epi8(block, wantB))));
        if (hits != 0) return p + static_cast<std::size_t>(std::countr_zero(hits));
        p += 16;
    }
#endif
    while (p < n && s[p] != a && s[p] != b)
        ++p;
    return p;
}

// Whether the bytes are all below 0x80.
bool IsAscii(const char* s, std::size_t n) {
    std::size_t i = 0;
#ifdef CORVALEN_HAVE_SSE2
    for (; i + 16 <= n; i += 16) {
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))) != 0)
            return false;
    }
#endif
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    }
    return true;
}

// The first c in [p, n), or n.
std::size_t Find(const char* s, std::size_t p, std::size_t n, char c) {
    const void* found = std::memchr(s + p, c, n - p);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - s) : n;
}

// The first apostrophe or byte of 0x80 or more in [p, n), or n.
std::size_t FindApostropheOrHigh(const char* s, std::size_t p, std::size_t n) {
#ifdef CORVALEN_HAVE_SSE2
    const __m128i apostrophe = _mm_set1_epi8(kApostrophe);
    while (p + 16 <= n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
        const unsigned hits =
            static_cast<unsigned>(_mm_movemask_epi8(block)) |
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, apostrophe)));
        if (hits != 0) return p + static_cast<std::size_t>(std::countr_zero(hits));
        p += 16;
    }
#endif
    while (p < n && s[p] != kApostrophe && static_cast<unsigned char>(s[p]) < 0x80)
        ++p;
    return p;
}

// Strict UTF-8 as the standard defines it, from p: the offset of the first ill-formed sequence,
// or n. A sequence cut short by n is ill-formed only when final; otherwise *whole is where it
// starts (n when none is cut).
std::size_t CheckUtf8(const char* text, std::size_t n, bool final, std::size_t& whole) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    whole = n;
    while (i < n) {
#ifdef CORVALEN_HAVE_SSE2
        while (i + 16 <= n &&
               _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))) == 0)
            i += 16;
#endif
        while (i < n && s[i] < 0x80)
            ++i;
        if (i >= n) break;
        const unsigned char c = s[i];
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= n) {
                if (final) return i;
                whole = i;
                return n;
            }
            const unsigned char b = s[i + k];
            if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return i;
        }
        i += length;
    }
    return n;
}

// The length of the well-formed (or surrogate) UTF-8 sequence that starts with lead.
std::size_t Utf8Length(unsigned char lead) {
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The units of the sequence at s (one, or two for a character beyond the first plane).
std::size_t Utf8Units(const unsigned char* s, std::size_t length, char16_t units[2]) {
    char32_t code;
    if (length == 2) {
        code = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
    } else if (length == 3) {
        code = ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
    } else {
        code = ((s[0] & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) |
               (s[3] & 0x3Fu);
    }
    if (code < 0x10000) {
        units[0] = static_cast<char16_t>(code);
        return 1;
    }
    units[0] = HighSurrogateOf(code);
    units[1] = LowSurrogateOf(code);
    return 2;
}

// UTF-16 units as UTF-8, a lone surrogate as its three bytes (which strict UTF-8 refuses).
void AppendUnitsAsUtf8(std::string& out, std::u16string_view units) {
    // At most three bytes a unit: a pair's four bytes stand for two units.
    const std::size_t start = out.size();
    out.resize(start + 3 * units.size());
    auto* to = reinterpret_cast<unsigned char*>(out.data() + start);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (StartsPair(units, i)) {
            code = PairCodePoint(units[i], units[i + 1]);
            ++i;
        }
        if (code < 0x80) {
            *to++ = static_cast<unsigned char>(code);
        } else if (code < 0x800) {
            *to++ = static_cast<unsigned char>(0xC0 | (code >> 6));
            *to++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *to++ = static_cast<unsigned char>(0xE0 | (code >> 12));
            *to++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            *to++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        } else {
            *to++ = static_cast<unsigned char>(0xF0 | (code >> 18));
            *to++ = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
            *to++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            *to++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        }
    }
    out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(to) - out.data()));
}

// The working bytes (UTF-8, surrogates allowed) as units; the bytes hold whole sequences.
void AppendUtf8AsUnits(std::u16string& out, std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        if (s[i] < 0x80) {
            out.push_back(s[i++]);
            continue;
        }
        char16_t units[2];
        const std::size_t length = Utf8Length(s[i]);
        out.append(units, Utf8Units(s + i, length, units));
        i += length;
    }
}

// ---- Positions

// A line (from 1) and the characters of that line before a place: CR LF, a lone CR and a lone
// LF each end a line, and a surrogate pair is one character.
struct Position {
    std::uint64_t line = 1;
    std::uint64_t column = 0;
    bool afterCr = false;

    void AdvanceUnits(std::u16string_view units) {
        for (std::size_t i = 0; i < units.size(); ++i) {
            const char16_t unit = units[i];
            if (unit == u'\n') {
                if (!afterCr) ++line;
                column = 0;
            } else if (unit == u'\r') {
                ++line;
                column = 0;
            } else if (!SplitsPair(units, i)) {
                ++column;
            }
            afterCr = unit == u'\r';
        }
    }

    // Over bytes that hold whole characters of scan.
    void AdvanceBytes(std::string_view bytes, Scan scan) {
        const char* s = bytes.data();
        const std::size_t n = bytes.size();
        if (n == 0) return;
        line += CountLineBreaks(s, n, afterCr);
        // The column: the characters after the last line break, or all of them.
        std::size_t from = n;
        while (from > 0 && s[from - 1] != '\n' && s[from - 1] != '\r')
            --from;
        if (from > 0) column = 0;
        column += CountCharacters(bytes.substr(from), scan);
        afterCr = s[n - 1] == '\r';
    }

    // CR LF, a lone CR and a lone LF, each once; afterCr: the byte before s was a CR.
    static std::uint64_t CountLineBreaks(const char* s, std::size_t n, bool afterCr) {
        std::uint64_t breaks = 0;
        std::uint64_t pairs = afterCr && s[0] == '\n' ? 1 : 0;
        std::size_t i = 0;
#ifdef CORVALEN_HAVE_SSE2
        // Byte counters, each taking one from every block, summed before they can overflow.
        const __m128i wantLf = _mm_set1_epi8('\n');
        const __m128i wantCr = _mm_set1_epi8('\r');
        const auto sum = [](__m128i counts) {
            const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
            return static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
                   static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
        };
        while (i + 17 <= n) {
            __m128i breakCounts = _mm_setzero_si128();
            __m128i pairCounts = _mm_setzero_si128();
            for (int round = 0; round < 255 && i + 17 <= n; ++round, i += 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
                const __m128i cr = _mm_cmpeq_epi8(block, wantCr);
                const __m128i lf = _mm_cmpeq_epi8(block, wantLf);
                breakCounts = _mm_sub_epi8(breakCounts, _mm_or_si128(cr, lf));
                pairCounts =
                    _mm_sub_epi8(pairCounts, _mm_and_si128(cr, _mm_cmpeq_epi8(next, wantLf)));
            }
            breaks += sum(breakCounts);
            pairs += sum(pairCounts);
        }
#endif
        for (; i < n; ++i) {
            breaks += s[i] == '\n' || s[i] == '\r';
            pairs += s[i] == '\r' && i + 1 < n && s[i + 1] == '\n';
        }
        return breaks - pairs;
    }

    static std::uint64_t CountCharacters(std::string_view bytes, Scan scan) {
        if (scan == Scan::SingleByte) return bytes.size();
        if (scan == Scan::Utf8) {
            std::uint64_t count = 0;
            std::size_t i = 0;
            while (i < bytes.size()) {
                const auto c = static_cast<unsigned char>(bytes[i]);
                if (c < 0x80) {
                    ++count;
                    ++i;
                    continue;
                }
                const std::size_t length = Utf8Length(c);
                count += 1;  // a pair written as four bytes is one character, as is a lone unit
                i += length;
            }
            return count;
        }
        const auto units = AnsiToUtf16Exact(bytes);
        if (!units) return bytes.size();
        Position p;
        p.AdvanceUnits(*units);
        return p.column;
    }
};

// ---- Errors

class Failures {
  public:
    Failures(const EngineInput& input) : input_(input) {}

    std::string Name() const {
        return input_.isFile ? FullPathText(input_.path) : std::string(kStandardInput);
    }

    [[noreturn]] void ReadError(const std::string& why) const {
        throw EFReadError("Cannot read file \"" + Name() + "\". " + why);
    }

    [[noreturn]] void Nul(std::uint64_t byte) const {
        const std::string why = "ontains a NUL character at byte " + std::to_string(byte) +
                                "; a binary form file is not text";
        if (input_.isFile) ReadError("C" + why);
        throw ConversionError(std::string(kStandardInput) + ": c" + why);
    }

    [[noreturn]] void NotUtf8(std::uint64_t byte) const {
        if (input_.isFile) ReadError("Not valid UTF-8 at byte " + std::to_string(byte));
        throw ConversionError(std::string(kStandardInput) + ": not valid UTF-8 at byte " +
                              std::to_string(byte));
    }

    [[noreturn]] void NotAnsi(std::uint64_t byte) const {
        if (input_.isFile) {
            throw EInvalidBytesError("\"" + Name() + "\" is not valid " + AnsiCodePageName() +
                                     " at byte " + std::to_string(byte));
        }
        throw ConversionError(std::string(kStandardInput) + " is not valid " + AnsiCodePageName() +
                              " at byte " + std::to_string(byte) +
                              "; name its encoding with --from");
    }

    [[noreturn]] void OddUtf16(std::uint64_t bodyBytes) const {
        if (input_.isFile) {
            ReadError("UTF-16 text with an odd number of bytes (" + std::to_string(bodyBytes) +
                      " after the mark)");
        }
        throw ConversionError(std::string(kStandardInput) +
                              ": UTF-16 input with an odd number of bytes (" +
                              std::to_string(bodyBytes) + ")");
    }

    // units[index] starts a character that output cannot hold, at position (of the converted
    // text) when units begins there. joinedTo: the character before it, when the code page
    // holds it but would read it back joined with that one.
    [[noreturn]] void Unencodable(std::u16string_view units, std::size_t index, Position position,
                                  TextEncoding output, bool wroteSome,
                                  char16_t joinedTo = 0) const {
        position.AdvanceUnits(units.substr(0, index));
        const bool lone = IsSurrogate(units[index]) && !StartsPair(units, index);
        const std::string what = CharacterNameAt(units, index);
        const std::string encoding = EncodingName(output);
        const std::string fault = joinedTo != 0 ? " cannot keep apart from the " +
                                                      CodePointName(joinedTo) + " before it; "
                                                : " cannot hold; ";
        throw ConversionError(Name() + ": the converted text holds " + what + " on line " +
                              std::to_string(position.line) + ", column " +
                              std::to_string(position.column + 1) + ", which " + encoding + fault +
                              (wroteSome ? "the output stops before it" : "nothing was written") +
                              " (--to " + (lone ? "utf-16le-bom" : "utf-8-bom") + " keeps it)");
    }

  private:
    const EngineInput& input_;
};

// ---- Output: the working bytes gathered, then written in the output encoding

class Output {
  public:
    Output(std::string& bytes, std::string& transcoded, std::u16string& units, ByteSink* sink,
           std::size_t flushAt, Scan scan, TextEncoding encoding, bool direct,
           const Failures& failures)
        : bytes_(bytes),
          transcoded_(transcoded),
          units_(units),
          sink_(sink),
          flushAt_(flushAt),
          scan_(scan),
          encoding_(encoding),
          direct_(direct),
          failures_(failures) {
        bytes_.clear();
        units_.clear();
        transcoded_.clear();
        if (WritesMark(encoding_)) transcoded_.append(MarkOf(encoding_));
    }

    std::string& bytes() { return bytes_; }
    Scan scan() const { return scan_; }
    bool direct() const { return direct_; }
    TextEncoding encoding() const { return encoding_; }
    bool wroteSome() const { return wroteSome_; }
    const Failures& failures() const { return failures_; }

    // The position in the converted text where bytes() ends.
    Position EndPosition() const {
        Position p = flushed_;
        p.AdvanceBytes(bytes_, scan_);
        return p;
    }

    void FlushIfFull() {
        if (bytes_.size() >= flushAt_) Flush(false);
    }

    // The last byte written before bytes(), or 0 when none was.
    char LastByte() const { return lastByte_; }

    void Flush(bool final) {
        if (direct_) {
            if (!transcoded_.empty()) {
                Deliver(transcoded_);
                transcoded_.clear();
            }
            if (!bytes_.empty()) Deliver(bytes_);
        } else {
            Transcode(final);
            if (!transcoded_.empty()) Deliver(transcoded_);
            transcoded_.clear();
        }
        flushed_.AdvanceBytes(bytes_, scan_);
        if (!bytes_.empty()) lastByte_ = bytes_.back();
        bytes_.clear();
    }

  private:
    void Deliver(std::string_view bytes) {
        if (!sink_) return;
        sink_->Write(bytes);
        wroteSome_ = wroteSome_ || sink_->Streams();
    }

    // The working bytes in the output's encoding. A high surrogate at the end waits for the
    // unit that may pair with it; in a code page that joins letters and accents, so does the
    // text from the last unit that no accent can join on to.
    void Transcode(bool final) {
        const bool carried = !units_.empty();
        if (scan_ == Scan::Utf8) {
            AppendUtf8AsUnits(units_, bytes_);
        } else {
            std::size_t bad = 0;
            auto converted = AnsiToUtf16Exact(bytes_, &bad);
            if (!converted) failures_.NotAnsi(bad);  // not reached: the input was checked
            units_ += *converted;
        }
        std::size_t take = units_.size();
        if (!final && take > 0 && IsHighSurrogate(units_[take - 1])) --take;
        if (!final && encoding_ == TextEncoding::Ansi && joins_) {
            // Cut before a unit that is no accent; the last unit's follower is not known yet.
            if (take > 0 && take == units_.size()) --take;
            while (take > 0 && IsCombiningAccent(units_[take]))
                --take;
        }
        const std::u16string_view units = std::u16string_view(units_).substr(0, take);
        // Where the units begin: after what was carried over, or where the bytes began.
        const Position start = carried ? carriedAt_ : flushed_;
        std::size_t bad = 0;
        if (IsUtf16(encoding_)) {
            const bool big = IsBigEndian(encoding_);
            const std::size_t at = transcoded_.size();
            transcoded_.resize(at + 2 * units.size());
            char* out = transcoded_.data() + at;
            for (const char16_t unit : units) {
                *out++ = static_cast<char>(big ? unit >> 8 : unit & 0xFF);
                *out++ = static_cast<char>(big ? unit & 0xFF : unit >> 8);
            }
        } else if (IsUtf8(encoding_)) {
            auto bytes = Utf16ToUtf8(units, &bad);
            if (!bytes) failures_.Unencodable(units, bad, start, encoding_, wroteSome_);
            transcoded_ += *bytes;
        } else {
            auto bytes = Utf16ToAnsiExact(units, &bad);
            if (!bytes) failures_.Unencodable(units, bad, start, encoding_, wroteSome_);
            transcoded_ += *bytes;
        }
        if (take < units_.size()) {
            carriedAt_ = start;
            carriedAt_.AdvanceUnits(units);
        }
        units_.erase(0, take);
    }

    // The combining accents that code pages join with the letter before them.
    static bool IsCombiningAccent(char16_t unit) { return unit >= 0x0300 && unit <= 0x036F; }

    std::string& bytes_;
    std::string& transcoded_;
    std::u16string& units_;
    ByteSink* sink_;
    std::size_t flushAt_;
    Scan scan_;
    TextEncoding encoding_;
    bool direct_;
    const Failures& failures_;
    bool joins_ = AnsiCodePageJoins();
    Position flushed_;
    Position carriedAt_;  // where the units carried over to the next time begin
    char lastByte_ = '\0';
    bool wroteSome_ = false;
};

// ---- Decoding: codes outside the literals become characters

class Decoder {
  public:
    // surrogatesAllowed: a lone surrogate may be written (the output stage decides about it).
    Decoder(Output& out, std::u16string& run, bool surrogatesAllowed)
        : out_(out),
          run_(run),
          surrogatesAllowed_(surrogatesAllowed),
          joins_(out.scan() == Scan::MultiByte && AnsiCodePageJoins()) {
        run_.clear();
        // The code page's tables, looked up once for the run rather than for each code.
        if (out.scan() == Scan::SingleByte) singleByte_ = &AnsiTable();
        if (out.scan() == Scan::MultiByte && !joins_) unitBytes_.emplace();
    }

    bool changed() const { return changed_; }

    // Decodes whole characters of in[0, n) and returns how far it got: it stops short of a
    // place whose meaning depends on bytes after n, unless final.
    std::size_t Process(const char* in, std::size_t n, bool final) {
        std::size_t p = 0;
        while (p < n) {
            if (inLiteral_) {
                const std::size_t q = Find(in, p, n, kApostrophe);
                if (q > p) Write(in + p, q - p);
                p = q;
                if (p == n) break;
                if (p + 1 == n && !final) break;  // a doubled apostrophe?
                if (p + 1 < n && in[p + 1] == kApostrophe) {
                    Write("''", 2);
                    p += 2;
                    continue;
                }
                // The closing apostrophe; a code right after it takes its place.
                if (!openRun_) pendingApostrophe_ = true;
                inLiteral_ = false;
                ++p;
                continue;
            }
            const char t = in[p];
            if (t == kApostrophe) {
                if (!openRun_) Write(&kApostrophe, 1);
                inLiteral_ = true;
                ++p;
                continue;
            }
            if (t == kHash) {
                if (n - p <= kCodeLookahead && !final) break;
                const std::size_t available = std::min(kCodeLookahead, n - p - 1);
                char16_t unit;
                if (const int taken = ReadCode(in + p + 1, available, unit)) {
                    TakeCode(unit);
                    p += 1 + static_cast<std::size_t>(taken);
                    continue;
                }
            }
            // Any other unit ends an open run; the plain units after it are copied as a stretch.
            if (openRun_) {
                Write(&kApostrophe, 1);
                openRun_ = false;
            }
            const std::size_t q = FindEither(in, p + 1, n, kApostrophe, kHash);
            Write(in + p, q - p);
            p = q;
        }
        return p;
    }

  private:
    // A decoded unit into the run, which it opens when none is open.
    void TakeCode(char16_t unit) {
        if (!openRun_) {
            if (pendingApostrophe_) {
                pendingApostrophe_ = false;  // the unit takes its place
            } else {
                Write(&kApostrophe, 1);
            }
            openRun_ = true;
            changed_ = true;
        }
        run_.push_back(unit);
        if (run_.size() >= kRunFlush && !IsHighSurrogate(run_.back())) FlushRun();
    }

    // A code of another shape than decimal digits (hexadecimal, a sign, blanks), read by the
    // conversion's own reader; moves p past it.
    bool ReadOtherCode(const char* after, std::size_t available, std::size_t& p) {
        char16_t candidate[kCodeLookahead];
        for (std::size_t k = 0; k < available; ++k) {
            const auto c = static_cast<unsigned char>(after[k]);
            candidate[k] = c < 0x80 ? c : u'\uFFFF';  // any other character: no digit
        }
        char16_t unit;
        int consumed;
        if (!ReadCharacterCode(std::u16string_view(candidate, available), unit, consumed))
            return false;
        TakeCode(unit);
        p += 1 + static_cast<std::size_t>(consumed);
        return true;
    }

  public:
    // At the end of the text: what is still held back is written.
    void Finish() {
        if (openRun_ && !inLiteral_) {
            Write(&kApostrophe, 1);
            openRun_ = false;
        }
        FlushPending();
        FlushRun();
    }

  private:
    void FlushPending() {
        if (pendingApostrophe_) {
            pendingApostrophe_ = false;
            out_.bytes().push_back(kApostrophe);
        }
    }

    void Write(const char* bytes, std::size_t n) {
        FlushPending();
        if (!run_.empty()) FlushRun();
        if (pendingCheck_ && n > 0) {
            // The last run's last character beside the first character after it.
            pendingCheck_ = false;
            if (!ReadsAs(std::string{lastByte_, bytes[0]}, lastByte_, u"", bytes[0])) {
                run_.assign(1, lastUnit_);
                Fail(0);
            }
        }
        out_.bytes().append(bytes, n);
    }

    // Whether the bytes of a single-byte code page that joins letters read as the unit of
    // before, the units, and the unit of after (when given), each as they read alone.
    static bool ReadsAs(const std::string& bytes, char before, std::u16string_view units,
                        std::optional<char> after = std::nullopt) {
        const auto alone = [](char c) { return AnsiToUtf16Exact(std::string_view(&c, 1)); };
        const auto first = alone(before);
        const auto last = after ? alone(*after) : std::optional<std::u16string>(u"");
        const auto together = AnsiToUtf16Exact(bytes);
        return first && last && together && *together == *first + std::u16string(units) + *last;
    }

    // The decoded units, in the working bytes.
    void FlushRun() {
        if (run_.empty()) return;
        std::string& out = out_.bytes();
        const std::u16string_view units = run_;
        switch (out_.scan()) {
            case Scan::Utf8:
                if (!surrogatesAllowed_) {
                    for (std::size_t i = 0; i < units.size(); ++i) {
                        if (StartsPair(units, i)) {
                            ++i;
                        } else if (IsSurrogate(units[i])) {
                            Fail(i);
                        }
                    }
                }
                AppendUnitsAsUtf8(out, units);
                break;
            case Scan::SingleByte: {
                for (std::size_t i = 0; i < units.size(); ++i) {
                    const std::int16_t byte = singleByte_->byteOf[units[i]];
                    if (byte < 0) Fail(i);
                    out.push_back(static_cast<char>(byte));
                }
                break;
            }
            case Scan::MultiByte: {
                if (!joins_) {
                    for (std::size_t i = 0; i < units.size(); ++i) {
                        if (!IsSurrogate(units[i])) {
                            if (!unitBytes_->Append(units[i], out)) Fail(i);
                            continue;
                        }
                        // A pair goes whole; a lone surrogate, no code page holds.
                        const auto bytes = StartsPair(units, i)
                                               ? Utf16ToAnsiExact(units.substr(i, 2))
                                               : std::optional<std::string>();
                        if (!bytes) Fail(i);
                        out += *bytes;
                        ++i;
                    }
                    break;
                }
                std::size_t bad = 0;
                auto bytes = Utf16ToAnsiExact(units, &bad);
                if (!bytes) Fail(bad);
                // The run must read back the same beside the character before it and, once it
                // is written, the one after it.
                const char before = out.empty() ? out_.LastByte() : out.back();
                if (before != '\0' && !ReadsAs(std::string(1, before) + *bytes, before, units)) {
                    // An accent first would join the character before it.
                    const auto joined = AnsiToUtf16Exact(std::string_view(&before, 1));
                    const bool accent = units[0] >= 0x0300 && units[0] <= 0x036F;
                    Fail(0, accent && joined && joined->size() == 1 ? (*joined)[0] : 0);
                }
                out += *bytes;
                pendingCheck_ = true;
                lastByte_ = bytes->back();
                lastUnit_ = units.back();
                break;
            }
        }
        run_.clear();
    }

    [[noreturn]] void Fail(std::size_t index, char16_t joinedTo = 0) {
        out_.failures().Unencodable(run_, index, out_.EndPosition(), out_.encoding(),
                                    out_.wroteSome(), joinedTo);
    }

    Output& out_;
    std::u16string& run_;
    bool surrogatesAllowed_;
    bool joins_;  // the code page joins letters and accents: runs are checked in context
    const SingleByteTable* singleByte_ = nullptr;
    std::optional<UnitBytes> unitBytes_;
    bool pendingCheck_ = false;
    char lastByte_ = '\0';
    char16_t lastUnit_ = 0;
    bool inLiteral_ = false;
    bool openRun_ = false;
    bool pendingApostrophe_ = false;
    bool changed_ = false;
};

// ---- Encoding: characters of 128 or more inside the literals become codes

class Encoder {
  public:
    explicit Encoder(Output& out) : out_(out) {}

    bool changed() const { return changed_; }

    // Encodes whole characters of in[0, n) and returns how far it got; it stops short of an
    // apostrophe whose meaning depends on the byte after n, unless final. Inside literals the
    // bytes are UTF-8 (surrogates allowed) or the single-byte code page.
    std::size_t Process(const char* in, std::size_t n, bool final, Scan scan) {
        std::string& out = out_.bytes();
        const auto* bytes = reinterpret_cast<const unsigned char*>(in);
        std::size_t p = 0;
        while (p < n) {
            if (!inLiteral_) {
                const std::size_t q = Find(in, p, n, kApostrophe);
                out.append(in + p, q - p);
                p = q;
                if (p == n) break;
                if (p + 1 == n && !final) break;
                // The opening apostrophe is dropped when a unit of 128 or more follows it.
                if (!(p + 1 < n && bytes[p + 1] >= 0x80)) out.push_back(kApostrophe);
                inLiteral_ = true;
                previous_ = Previous::Opening;
                ++p;
                continue;
            }
            const unsigned char t = bytes[p];
            if (t == kApostrophe) {
                if (p + 1 == n && !final) break;
                if (p + 1 < n && bytes[p + 1] == kApostrophe) {
                    if (previous_ == Previous::High) out.push_back(kApostrophe);
                    out.append("''");
                    previous_ = Previous::Low;
                    p += 2;
                    continue;
                }
                if (previous_ != Previous::High) out.push_back(kApostrophe);
                inLiteral_ = false;
                ++p;
                continue;
            }
            if (t >= 0x80) {
                if (previous_ == Previous::Low) out.push_back(kApostrophe);
                changed_ = true;
                if (scan == Scan::SingleByte && !table_) table_ = &AnsiTable();
                const SingleByteTable* table = scan == Scan::SingleByte ? table_ : nullptr;
                do {
                    char16_t units[2];
                    std::size_t count;
                    if (table) {
                        units[0] = table->unit[bytes[p]];
                        count = 1;
                        ++p;
                    } else {
                        const std::size_t length = Utf8Length(bytes[p]);
                        count = Utf8Units(bytes + p, length, units);
                        p += length;
                    }
                    for (std::size_t k = 0; k < count; ++k)
                        PutCode(out, units[k]);
                } while (p < n && bytes[p] >= 0x80);
                previous_ = Previous::High;
                continue;
            }
            if (previous_ == Previous::High) out.push_back(kApostrophe);
            const std::size_t q = FindApostropheOrHigh(in, p + 1, n);
            out.append(in + p, q - p);
            p = q;
            previous_ = Previous::Low;
        }
        return p;
    }

  private:
    // What the unit before the current one inside a literal was.
    enum class Previous { Opening, Low, High };

    static void PutCode(std::string& out, unsigned unit) {
        char code[6];
        char* end = code + 6;
        char* at = end;
        do {
            *--at = static_cast<char>('0' + unit % 10);
            unit /= 10;
        } while (unit != 0);
        *--at = kHash;
        out.append(at, static_cast<std::size_t>(end - at));
    }

    Output& out_;
    const SingleByteTable* table_ = nullptr;  // looked up once, at the first use
    bool inLiteral_ = false;
    Previous previous_ = Previous::Opening;
    bool changed_ = false;
};

}  // namespace

struct ConversionEngine::Buffers {
    std::string raw;         // bytes as read
    std::string work;        // whole characters of the working encoding
    std::string middle;      // check: the decoded text
    std::string out;         // the converted text in the working encoding
    std::string transcoded;  // the converted text in the output's encoding
    std::u16string units;    // scratch for transcoding
    std::u16string run;      // decoded units not written yet
    std::string history;     // check: the text around the place compared
};

namespace {

// Reads the input piece by piece and hands on whole characters of the working encoding.
class Reader {
  public:
    enum class Front {
        Same,          // the working bytes are the input's (UTF-8 and single-byte code pages)
        Utf16,         // UTF-16 made UTF-8 (surrogates kept)
        CodePage,      // a multi-byte code page, kept as it is (decoding)
        CodePageText,  // a multi-byte code page, its literals made UTF-8 (encoding)
        CodePageAll,   // a multi-byte code page, all made UTF-8 (check)
    };

    Reader(const EngineInput& input, const Failures& failures, std::string& raw, std::string& work,
           std::size_t pieceSize)
        : input_(input), failures_(failures), raw_(raw), work_(work), pieceSize_(pieceSize) {
        work_.clear();
    }

    // Reads until at least n bytes or the end; the start of the input, for its mark.
    std::string_view Peek(std::size_t n) {
        while (Raw().size() < n && !ended_)
            ReadMore();
        return Raw();
    }

    void Start(TextEncoding found, std::size_t markBytes, Scan scan, Front front) {
        if (front == Front::CodePage || front == Front::CodePageAll) {
            const std::array<std::int32_t, 256> units = AnsiByteUnits();
            asciiIsAscii_ = true;
            for (int byte = 0; byte < 0x80; ++byte)
                asciiIsAscii_ = asciiIsAscii_ && units[byte] == byte;
        }
        found_ = found;
        scan_ = scan;
        front_ = front;
        skipped_ = markBytes;
        rawStart_ += markBytes;
        offset_ = markBytes;
    }

    // The next whole characters, after the unused tail of the last ones (kept bytes); final at
    // the end of the input, with nothing new. The view lasts until the next call.
    std::string_view Next(std::size_t kept, bool& final) {
        // The tail moves to the front of work first: a read may move the bytes it lies in.
        if (viewIsWork_) {
            work_.erase(0, work_.size() - kept);
        } else {
            work_.assign(view_.substr(view_.size() - kept));
        }
        viewIsWork_ = true;
        if (!ended_) ReadMore();
        final = false;
        if (Raw().empty()) {
            FinishFront();
            final = true;
            return view_ = work_;
        }
        // Where this piece's whole characters end; the rest waits for the next read.
        const bool last = ended_;
        std::size_t used = 0;
        switch (front_) {
            case Front::Same:
                used = CheckSame(last);
                if (work_.empty()) {
                    // Nothing carried over: the bytes are used where they were read.
                    view_ = Raw().substr(0, used);
                    viewIsWork_ = false;
                } else {
                    work_.append(Raw().substr(0, used));
                }
                break;
            case Front::Utf16:
                used = FromUtf16(last);
                break;
            case Front::CodePage:
            case Front::CodePageText:
            case Front::CodePageAll:
                used = FromCodePage(last);
                break;
        }
        offset_ += used;
        rawStart_ += used;
        if (viewIsWork_) view_ = work_;
        return view_;
    }

    std::uint64_t bodyBytes() const { return offset_ - skipped_; }

  private:
    // The bytes read and not yet used.
    std::string_view Raw() const {
        return std::string_view(raw_.data() + rawStart_, rawEnd_ - rawStart_);
    }

    // Reads a piece after what is left; the buffer only grows, and is never cleared.
    void ReadMore() {
        if (rawStart_ > 0) {
            std::memmove(raw_.data(), raw_.data() + rawStart_, rawEnd_ - rawStart_);
            rawEnd_ -= rawStart_;
            rawStart_ = 0;
        }
        if (raw_.size() < rawEnd_ + pieceSize_) raw_.resize(rawEnd_ + pieceSize_);
        const std::size_t got =
            input_.source->Read(std::span<char>(raw_.data() + rawEnd_, pieceSize_));
        rawEnd_ += got;
        if (got == 0) ended_ = true;
    }

    // UTF-8 or a single-byte code page: checked, used as it is.
    std::size_t CheckSame(bool last) {
        const char* s = Raw().data();
        const std::size_t n = Raw().size();
        const void* nulByte = std::memchr(s, 0, n);
        const std::size_t nul = nulByte ? static_cast<const char*>(nulByte) - s : n;
        if (scan_ == Scan::Utf8) {
            std::size_t whole = n;
            const std::size_t bad = CheckUtf8(s, n, last, whole);
            // Whichever fault comes first in the file is the one reported.
            if (bad < n && bad < nul) {
                if (found_ == TextEncoding::Ansi) failures_.NotAnsi(offset_ + bad);
                failures_.NotUtf8(offset_ + bad);
            }
            if (nul < whole) failures_.Nul(offset_ + nul);
            return whole;
        }
        if (!table_) table_ = &AnsiTable();
        for (std::size_t i = 0; i < n; ++i) {
            if (!table_->valid[static_cast<unsigned char>(s[i])]) {
                if (nul < i) failures_.Nul(offset_ + nul);
                failures_.NotAnsi(offset_ + i);
            }
        }
        if (nul < n) failures_.Nul(offset_ + nul);
        return n;
    }

    std::size_t FromUtf16(bool last) {
        const bool big = IsBigEndian(found_);
        std::size_t n = Raw().size() & ~std::size_t{1};
        const auto* s = reinterpret_cast<const unsigned char*>(Raw().data());
        const auto unitAt = [&](std::size_t i) {
            return static_cast<char16_t>(big ? (s[i] << 8) | s[i + 1] : s[i] | (s[i + 1] << 8));
        };
        // A high surrogate at the end waits for its partner.
        if (!last && n >= 2 && IsHighSurrogate(unitAt(n - 2))) n -= 2;
        units_.clear();
        for (std::size_t i = 0; i < n; i += 2) {
            const char16_t unit = unitAt(i);
            if (unit == 0) failures_.Nul(offset_ + i);
            units_.push_back(unit);
        }
        AppendUnitsAsUtf8(work_, units_);
        // At the end an odd last byte is taken too, for the message that refuses it.
        return last ? Raw().size() : n;
    }

    std::size_t FromCodePage(bool last) {
        const char* s = Raw().data();
        std::size_t n = Raw().size();
        const void* nulByte = std::memchr(s, 0, n);
        const std::size_t nul = nulByte ? static_cast<const char*>(nulByte) - s : n;
        if (!last) {
            // Cut after the last byte below 0x30, which no longer character holds.
            std::size_t cut = n;
            while (cut > 0 && static_cast<unsigned char>(s[cut - 1]) >= 0x30)
                --cut;
            if (cut == 0) {
                // No such byte: cut where a character is left incomplete, if one is (a fault
                // further on is reported below).
                std::size_t bad = 0;
                cut = AnsiToUtf16Exact(std::string_view(s, n), &bad) || bad + 4 < n ? n : bad;
            }
            n = cut;
        }
        // A piece of ASCII alone, where the code page reads ASCII as ASCII, needs no converter.
        if (nul >= n && asciiIsAscii_ && IsAscii(s, n) && front_ != Front::CodePageText) {
            work_.append(s, n);
            return n;
        }
        std::size_t bad = 0;
        auto units = AnsiToUtf16Exact(std::string_view(s, n), &bad);
        if (!units || nul < n) {
            if (nul < n && (units || nul < bad)) failures_.Nul(offset_ + nul);
            failures_.NotAnsi(offset_ + bad);
        }
        switch (front_) {
            case Front::CodePage:
                work_.append(s, n);
                break;
            case Front::CodePageAll:
                AppendUnitsAsUtf8(work_, *units);
                break;
            default:
                LiteralsAsUtf8(std::string_view(s, n));
                break;
        }
        return n;
    }

    // Outside the literals the bytes stay; inside, a stretch with any byte that is no ASCII
    // character of its own is made UTF-8, which the encoder reads.
    void LiteralsAsUtf8(std::string_view bytes) {
        std::size_t p = 0;
        while (p < bytes.size()) {
            std::size_t q = bytes.find(kApostrophe, p);
            if (q == std::string_view::npos) q = bytes.size();
            const std::string_view stretch = bytes.substr(p, q - p);
            if (inLiteral_ && std::any_of(stretch.begin(), stretch.end(), [](char c) {
                    const auto b = static_cast<unsigned char>(c);
                    return b >= 0x80 || (b < 0x20 && b != '\t' && b != '\r' && b != '\n');
                })) {
                AppendUnitsAsUtf8(work_, *AnsiToUtf16Exact(stretch));
            } else {
                work_.append(stretch);
            }
            if (q == bytes.size()) break;
            work_.push_back(kApostrophe);
            inLiteral_ = !inLiteral_;
            p = q + 1;
        }
    }

    // At the end: a last odd byte of UTF-16, or a high surrogate kept for a partner.
    void FinishFront() {
        if (front_ == Front::Utf16 && bodyBytes() % 2 != 0) failures_.OddUtf16(bodyBytes());
    }

    const EngineInput& input_;
    const Failures& failures_;
    std::string& raw_;
    std::string& work_;
    std::size_t pieceSize_;
    std::u16string units_;
    TextEncoding found_ = TextEncoding::Ansi;
    Scan scan_ = Scan::Utf8;
    Front front_ = Front::Same;
    std::size_t skipped_ = 0;
    const SingleByteTable* table_ = nullptr;  // a single-byte code page's, once looked up
    bool asciiIsAscii_ = false;  // the code page reads each byte below 0x80 as that unit
    std::string_view view_;      // what Next gave last
    bool viewIsWork_ = true;     // whether that was work_, or bytes in raw_
    std::size_t rawStart_ = 0;   // raw_ holds the bytes read and not yet used from here
    std::size_t rawEnd_ = 0;     // to here
    std::uint64_t offset_ = 0;   // of the first byte not yet used, in the input
    bool ended_ = false;
    bool inLiteral_ = false;
};

struct Plan {
    TextEncoding found;
    std::size_t markBytes;
    Scan scan;
    Reader::Front front;
};

// The input's encoding, by its mark or as forced, and how it is read. A code page other than
// UTF-8 is worked on as it is when the output is in the same code page; otherwise (check, or
// another output encoding) it is made UTF-8 first.
Plan PlanInput(Reader& reader, const EngineInput& input, Command command,
               const EngineOutput& output) {
    const std::string_view start = reader.Peek(3);
    const TextEncoding found = input.forced ? *input.forced : EncodingByMark(start);
    // The one difference of standard input: with no mark to look for, a mark at its start is
    // text unless the encoding named has one.
    const std::string_view mark = input.isFile || WritesMark(found) ? MarkOf(found) : "";
    const bool marked = !mark.empty() && start.starts_with(mark);
    Plan plan{AsWritten(found, marked), marked ? mark.size() : 0, Scan::Utf8, Reader::Front::Same};
    const TextEncoding to = output.to          ? *output.to
                            : output.keepInput ? plan.found
                                               : output.fallback;
    if (IsUtf16(found)) {
        plan.front = Reader::Front::Utf16;
    } else if (found == TextEncoding::Ansi) {
        const CodePageKind kind = AnsiCodePageKind();
        if (kind == CodePageKind::Utf8) return plan;
        if (command == Command::Check || to != TextEncoding::Ansi) {
            plan.front = Reader::Front::CodePageAll;
        } else if (kind == CodePageKind::SingleByte) {
            plan.scan = Scan::SingleByte;
        } else {
            plan.scan = Scan::MultiByte;
            plan.front =
                command == Command::Decode ? Reader::Front::CodePage : Reader::Front::CodePageText;
        }
    }
    return plan;
}

}  // namespace

ConversionEngine::ConversionEngine(std::size_t pieceSize)
    : pieceSize_(std::max<std::size_t>(pieceSize, 1)), buffers_(new Buffers) {}

ConversionEngine::~ConversionEngine() = default;

ConvertResult ConversionEngine::Convert(Command command, const EngineInput& input,
                                        const EngineOutput& output, ByteSink& sink) {
    Buffers& b = *buffers_;
    const Failures failures(input);
    Reader reader(input, failures, b.raw, b.work, pieceSize_);
    const Plan plan = PlanInput(reader, input, command, output);
    reader.Start(plan.found, plan.markBytes, plan.scan, plan.front);

    ConvertResult result;
    result.input = plan.found;
    result.output = output.to ? *output.to : output.keepInput ? plan.found : output.fallback;
    // The working bytes are written as they are when they are the output's bytes already.
    const bool ansiIsUtf8 = AnsiCodePageKind() == CodePageKind::Utf8;
    const bool outputUtf8 =
        IsUtf8(result.output) || (result.output == TextEncoding::Ansi && ansiIsUtf8);
    const bool direct = plan.scan == Scan::Utf8 ? plan.front == Reader::Front::Same && outputUtf8
                                                : result.output == TextEncoding::Ansi;
    Output out(b.out, b.transcoded, b.units, &sink, pieceSize_, plan.scan, result.output, direct,
               failures);
    Decoder decoder(out, b.run, !direct);
    Encoder encoder(out);

    std::size_t kept = 0;
    for (bool final = false; !final;) {
        const std::string_view piece = reader.Next(kept, final);
        const std::size_t used = command == Command::Encode
                                     ? encoder.Process(piece.data(), piece.size(), final, plan.scan)
                                     : decoder.Process(piece.data(), piece.size(), final);
        kept = piece.size() - used;
        out.FlushIfFull();
    }
    if (command == Command::Decode) decoder.Finish();
    out.Flush(true);
    result.changed = (command == Command::Encode ? encoder.changed() : decoder.changed()) ||
                     result.output != plan.found;
    return result;
}

namespace {

// Text for a report: the working bytes (UTF-8, surrogates allowed) with each lone surrogate
// shown as U+FFFD.
std::string Displayed(std::string_view bytes) {
    std::string shown;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0xED && i + 2 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 0xA0) {
            shown += "\xEF\xBF\xBD";
            i += 2;
        } else {
            shown.push_back(bytes[i]);
        }
    }
    return shown;
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The line around at, at most context characters on each side of it, "…" where it is cut.
// The line starts at lineStart, or before the text when cutBefore.
std::string ContextAround(std::string_view text, std::size_t lineStart, std::size_t at,
                          std::size_t context, bool cutBefore) {
    std::size_t start = at;
    for (std::size_t shown = 0; start > lineStart && shown < context; ++shown) {
        --start;
        while (start > lineStart && IsContinuation(text[start]))
            --start;
    }
    std::size_t end = at;
    const auto atLineEnd = [&] {
        return end >= text.size() || text[end] == '\r' || text[end] == '\n';
    };
    for (std::size_t shown = 0; !atLineEnd() && shown < context; ++shown) {
        ++end;
        while (end < text.size() && IsContinuation(text[end]))
            ++end;
    }
    return (start > lineStart || (start == 0 && cutBefore) ? "…" : "") +
           Displayed(text.substr(start, end - start)) + (atLineEnd() ? "" : "…");
}

}  // namespace

std::optional<CheckDifference> ConversionEngine::Check(const EngineInput& input,
                                                       std::size_t contextCharacters) {
    Buffers& b = *buffers_;
    const Failures failures(input);
    Reader reader(input, failures, b.raw, b.work, pieceSize_);
    const EngineOutput toUtf8{TextEncoding::Utf8, false, TextEncoding::Utf8};
    const Plan plan = PlanInput(reader, input, Command::Check, toUtf8);
    reader.Start(plan.found, plan.markBytes, plan.scan, plan.front);

    // The text (UTF-8, surrogates allowed) is decoded into middle and encoded again into out,
    // which is compared with the text as it comes. history holds the text from historyStart
    // on: what is not compared yet, and some before it for the report.
    Output middle(b.middle, b.transcoded, b.units, nullptr, 0, Scan::Utf8, TextEncoding::Utf8, true,
                  failures);
    Output back(b.out, b.transcoded, b.units, nullptr, 0, Scan::Utf8, TextEncoding::Utf8, true,
                failures);
    Decoder decoder(middle, b.run, true);
    Encoder encoder(back);
    std::string& history = b.history;
    history.clear();
    std::uint64_t historyStart = 0;
    Position historyPosition;   // where history starts
    std::uint64_t matched = 0;  // the text before this comes back the same
    const std::size_t kept = 4 * contextCharacters + 64;  // bytes before matched, for the report

    std::size_t unused = 0;
    bool final = false;
    std::optional<std::uint64_t> difference;
    // Runs one piece through both conversions; false at the end.
    const auto step = [&] {
        if (final) return false;
        const std::string_view piece = reader.Next(unused, final);
        const std::size_t n = piece.size();
        history.append(piece.substr(unused));
        const std::size_t used = decoder.Process(piece.data(), n, final);
        unused = n - used;
        if (final) decoder.Finish();
        const std::size_t encoded =
            encoder.Process(b.middle.data(), b.middle.size(), final, Scan::Utf8);
        b.middle.erase(0, encoded);
        return true;
    };

    while (!difference && step()) {
        const std::size_t from = static_cast<std::size_t>(matched - historyStart);
        const std::size_t common = std::min(b.out.size(), history.size() - from);
        std::size_t same = common;
        if (std::memcmp(b.out.data(), history.data() + from, common) != 0) {
            same = static_cast<std::size_t>(
                std::mismatch(b.out.begin(), b.out.begin() + static_cast<std::ptrdiff_t>(common),
                              history.begin() + static_cast<std::ptrdiff_t>(from))
                    .first -
                b.out.begin());
        }
        if (same < common) {
            difference = matched + same;
            break;
        }
        matched += same;
        b.out.erase(0, same);
        if (final) {
            if (!b.out.empty() || matched < historyStart + history.size()) difference = matched;
            break;
        }
        // Drop what the report can no longer need, at a character's start.
        std::size_t drop = static_cast<std::size_t>(matched - historyStart);
        if (drop > kept + (std::size_t{64} << 10)) {
            drop -= kept;
            while (drop > 0 && IsContinuation(history[drop]))
                --drop;
            historyPosition.AdvanceBytes(std::string_view(history).substr(0, drop), Scan::Utf8);
            history.erase(0, drop);
            historyStart += drop;
        }
    }
    if (!difference) return std::nullopt;

    // Enough of both texts after the difference for the report.
    const std::uint64_t d = *difference;
    while (history.size() - (d - historyStart) < kept || b.out.size() - (d - matched) < kept) {
        if (!step()) break;
    }
    // Both texts as they stand from historyStart: equal up to the difference.
    const std::size_t at0 = static_cast<std::size_t>(d - historyStart);
    const std::string backText =
        history.substr(0, at0) + b.out.substr(static_cast<std::size_t>(d - matched));
    std::size_t at = at0;
    while (at > 0 && at < history.size() && IsContinuation(history[at]))
        --at;  // the character's start
    // A difference at the LF of a CR LF belongs to the line that the CR LF ends.
    std::size_t lineStart = at;
    if (at > 0 && at < history.size() && history[at] == '\n' && history[at - 1] == '\r')
        --lineStart;
    while (lineStart > 0 && history[lineStart - 1] != '\r' && history[lineStart - 1] != '\n')
        --lineStart;
    Position position = historyPosition;
    position.AdvanceBytes(std::string_view(history).substr(0, lineStart), Scan::Utf8);
    if (lineStart > 0) position.column = 0;
    position.column += Position::CountCharacters(
        std::string_view(history).substr(lineStart, at - lineStart), Scan::Utf8);
    const bool cutBefore = lineStart == 0 && historyPosition.column > 0;

    CheckDifference report;
    report.line = position.line;
    report.column = position.column + 1;
    report.text = ContextAround(history, lineStart, at, contextCharacters, cutBefore);
    report.back = ContextAround(backText, lineStart, at, contextCharacters, cutBefore);
    // The rest is read too: a file that decode would refuse (an odd byte of UTF-16 at its end,
    // a read error) fails here as well, whatever difference came before.
    while (step()) {
        history.clear();
        b.out.clear();
    }
    return report;
}

}  // namespace corvalen::cli
