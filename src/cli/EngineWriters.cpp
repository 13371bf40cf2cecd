#include "EngineWriters.h"

#include <algorithm>
#include <bit>

#include "CodePage.h"
#include "Utf16.h"

namespace corvalen::cli::engine {
namespace {

// Whether the bytes of a code page that joins letters and accents read as the unit of before,
// the units, and the unit of after (when given), each as they read alone.
bool ReadsAs(const std::string& bytes, char before, std::u16string_view units,
             std::optional<char> after = std::nullopt) {
    const auto alone = [](char c) { return AnsiToUtf16Exact(std::string_view(&c, 1)); };
    const auto first = alone(before);
    const auto last = after ? alone(*after) : std::optional<std::u16string>(u"");
    const auto together = AnsiToUtf16Exact(bytes);
    return first && last && together && *together == *first + std::u16string(units) + *last;
}

}  // namespace

DecodeOut::DecodeOut(Output& out, std::u16string& run, bool surrogatesAllowed)
    : out_(out),
      stage_(out.bytes()),
      run_(run),
      surrogatesAllowed_(surrogatesAllowed),
      joins_(out.scan() == Scan::MultiByte && AnsiCodePageJoins()),
      immediate_(out.scan() != Scan::MultiByte) {
    run_.clear();
    // The code page's tables, looked up once for the run rather than for each code.
    if (out.scan() == Scan::SingleByte) singleByte_ = &AnsiTable();
    if (out.scan() == Scan::MultiByte && !joins_) unitBytes_.emplace();
}

void DecodeOut::PutByte(char16_t unit) {
    const std::int16_t byte = singleByte_->byteOf[unit];
    if (byte < 0) {
        run_.assign(1, unit);
        Fail(0);
    }
    stage_.Push(static_cast<char>(byte));
}

void DecodeOut::WriteAfterRun(char first) {
    if (!run_.empty()) FlushRun();
    if (pendingCheck_) {
        // The last run's last character beside the first character after it.
        pendingCheck_ = false;
        if (!ReadsAs(std::string{lastByte_, first}, lastByte_, u"", first)) {
            run_.assign(1, lastUnit_);
            Fail(0, 0, true);
        }
    }
}

// The decoded units, in the working bytes.
void DecodeOut::FlushRun() {
    if (run_.empty()) return;
    stage_.Drain();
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
        case Scan::SingleByte:
            for (std::size_t i = 0; i < units.size(); ++i) {
                const std::int16_t byte = singleByte_->byteOf[units[i]];
                if (byte < 0) Fail(i);
                out.push_back(static_cast<char>(byte));
            }
            break;
        case Scan::MultiByte: {
            if (!joins_) {
                for (std::size_t i = 0; i < units.size(); ++i) {
                    if (!IsSurrogate(units[i])) {
                        if (!unitBytes_->Append(units[i], out)) Fail(i);
                        continue;
                    }
                    // A pair goes whole; a lone surrogate, no code page holds.
                    const auto bytes = StartsPair(units, i) ? Utf16ToAnsiExact(units.substr(i, 2))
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
            // The run must read back the same beside the character before it and, once it is
            // written, the one after it.
            const char before = out.empty() ? out_.LastByte() : out.back();
            if (before != '\0' && !ReadsAs(std::string(1, before) + *bytes, before, units)) {
                // An accent first would join the character before it.
                const auto joined = AnsiToUtf16Exact(std::string_view(&before, 1));
                const bool accent = IsCombiningAccent(units[0]);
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

void DecodeOut::Fail(std::size_t index, char16_t joinedTo, bool written) {
    stage_.Drain();  // where the output stands
    Position at = out_.EndPosition();
    // A decoded character is no line break (codes of control characters stay codes): it ends
    // one column after it starts.
    if (written) --at.column;
    out_.failures().Unencodable(run_, index, at, out_.encoding(), out_.wroteSome(), joinedTo);
}

EncodeOut::EncodeOut(Output& out) : out_(out), stage_(out.bytes()) {
    if (out.scan() == Scan::SingleByte) table_ = &AnsiTable();
}

void EncodeOut::PutCodes(const char* begin, const char* end) {
    // A code of '#' and five digits at most for each byte of the single-byte code page, and for
    // each unit of a UTF-8 sequence: no more than six bytes for each byte of the text.
    const auto* p = reinterpret_cast<const unsigned char*>(begin);
    const auto* e = reinterpret_cast<const unsigned char*>(end);
    while (p < e) {
        // A sequence that crosses stop is taken whole: up to three bytes more.
        const std::size_t take =
            std::min(static_cast<std::size_t>(e - p), Staging::kSize / kLongestCode - 3);
        const unsigned char* stop = p + take;
        char* to = stage_.Room(kLongestCode * (take + 3));
        if (table_) {
            for (; p < stop; ++p)
                to = PutCode(to, table_->unit[*p]);
        } else {
            while (p < stop) {
                if ((*p & 0xF0) == 0xE0) {
                    // Three bytes, one unit: most characters of CJK text.
                    const char32_t unit = Utf8CodePoint(p, 3);
                    to = unit >= 10000 ? PutFiveDigitCode(to, unit) : PutCode(to, unit);
                    p += 3;
                    continue;
                }
                const std::size_t length = Utf8LengthOf(*p);
                char16_t units[2];
                const std::size_t count = PutUnits(units, Utf8CodePoint(p, length));
                for (std::size_t k = 0; k < count; ++k)
                    to = PutCode(to, units[k]);
                p += length;
            }
        }
        stage_.Wrote(to);
    }
}

}  // namespace corvalen::cli::engine
