// The two conversions in the engine: the form scanner's spans over the working bytes, and the
// conversions' own writers, whose output lands in the engine's Output through these adapters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "CodePageTables.h"
#include "EngineOutput.h"
#include "FormWriters.h"
#include "Utf16.h"

namespace corvalen::cli::engine {

// The output bytes of a piece gathered in a small buffer and appended to the output's bytes in
// blocks: most spans are a few bytes long, and a string append apiece costs more than the scan.
class Staging {
  public:
    // The most bytes Room gives at once.
    static constexpr std::size_t kSize = std::size_t{16} << 10;

    explicit Staging(std::string& to) : to_(to) {}

    // Where n bytes (at most kSize) may be written; Wrote tells where they end.
    char* Room(std::size_t n) {
        if (kSize - used_ < n) Drain();
        return buffer_ + used_;
    }
    void Wrote(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

    // Inlined into the writers: a call apiece costs as much as the copy.
    [[gnu::always_inline]] void Append(const char* bytes, std::size_t n) {
        if (n > kShort) {
            Drain();
            to_.append(bytes, n);
            return;
        }
        char* at = Room(n);
        CopyShort(at, bytes, n);
        used_ += n;
    }
    [[gnu::always_inline]] void Push(char c) {
        *Room(1) = c;
        ++used_;
    }

    // Everything gathered goes to the output's bytes.
    void Drain() {
        to_.append(buffer_, used_);
        used_ = 0;
    }

  private:
    static constexpr std::size_t kShort = 16;

    // Copies n bytes (at most kShort) in two overlapping moves, without a call.
    static void CopyShort(char* to, const char* from, std::size_t n) {
        if (n >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else if (n >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                to[i] = from[i];
        }
    }

    std::string& to_;
    std::size_t used_ = 0;
    char buffer_[kSize];
};

// Decoding: the bytes copied and the apostrophes put go to the output as they are; the units
// that codes name gather in a run, written in the working encoding before the next bytes.
class DecodeOut {
  public:
    // surrogatesAllowed: a lone surrogate may be written (the output stage decides about it).
    DecodeOut(Output& out, std::u16string& run, bool surrogatesAllowed);

    void Copy(const char* begin, const char* end) {
        if (!run_.empty() || pendingCheck_) WriteAfterRun(*begin);
        stage_.Append(begin, static_cast<std::size_t>(end - begin));
    }
    void Put(char16_t apostrophe) {
        const char c = static_cast<char>(apostrophe);
        if (!run_.empty() || pendingCheck_) WriteAfterRun(c);
        stage_.Push(c);
    }
    void PutUnit(char16_t unit) {
        // A unit that needs no neighbour goes straight to the output.
        if (run_.empty() && immediate_ && !IsSurrogate(unit)) {
            if (!singleByte_) return stage_.Wrote(PutUtf8(stage_.Room(3), unit));
            return PutByte(unit);
        }
        run_.push_back(unit);
        if (run_.size() >= kRunFlush && !IsHighSurrogate(unit)) FlushRun();
    }
    void BodyStarts() {}
    // After each piece: what was gathered goes to the output.
    void Drain() { stage_.Drain(); }
    // At the end of the text: the run still held is written.
    void Finish() {
        FlushRun();
        stage_.Drain();
    }

  private:
    // Decoded units are written once this many have gathered.
    static constexpr std::size_t kRunFlush = 4096;

    void PutByte(char16_t unit);
    // Before the bytes that start with first: the run held, and the check of its last character.
    void WriteAfterRun(char first);
    void FlushRun();
    // written: run_[index] is the character written last, which the message points back at.
    [[noreturn]] void Fail(std::size_t index, char16_t joinedTo = 0, bool written = false);

    Output& out_;
    Staging stage_;
    std::u16string& run_;
    bool surrogatesAllowed_;
    bool joins_;      // the code page joins letters and accents: runs are checked in context
    bool immediate_;  // UTF-8 or a single-byte code page: a unit's bytes depend on it alone
    const SingleByteTable* singleByte_ = nullptr;
    std::optional<UnitBytes> unitBytes_;
    bool pendingCheck_ = false;  // the last run's last character waits for the one after it
    char lastByte_ = '\0';
    char16_t lastUnit_ = 0;
};

// Encoding: the bytes copied and the apostrophes put go to the output as they are; a literal's
// characters of 128 or more (UTF-8 or the single-byte code page) are written as codes.
class EncodeOut {
  public:
    explicit EncodeOut(Output& out);

    void Copy(const char* begin, const char* end) {
        stage_.Append(begin, static_cast<std::size_t>(end - begin));
    }
    void Put(char16_t apostrophe) { stage_.Push(static_cast<char>(apostrophe)); }
    void PutCodes(const char* begin, const char* end);
    void BodyStarts() {}
    void Drain() { stage_.Drain(); }
    void Finish() { stage_.Drain(); }

  private:
    Output& out_;
    Staging stage_;
    const SingleByteTable* table_ = nullptr;  // a single-byte code page's
};

// A conversion of the working bytes piece by piece: the scanner, its writer and the output.
template <template <typename, typename> class Writer, typename Out>
class Conversion {
  public:
    template <typename... Args>
    explicit Conversion(Args&&... args) : out_(std::forward<Args>(args)...), writer_(out_) {}

    bool changed() const { return writer_.changed(); }

    // Converts whole characters of in[0, n) and returns how far it got: it stops short of a
    // place whose meaning depends on bytes after n, unless final.
    std::size_t Process(const char* in, std::size_t n, bool final) {
        const std::size_t used = scanner_.Scan(in, n, final, writer_);
        out_.Drain();
        return used;
    }

    // At the end of the text: what is still held back is written.
    void Finish() {
        writer_.Finish(scanner_.InLiteral());
        out_.Finish();
    }

  private:
    Out out_;
    Writer<char, Out> writer_;
    FormScanner<char, Writer<char, Out>::kScan> scanner_;
};

using Decoding = Conversion<DecodeWriter, DecodeOut>;
using Encoding = Conversion<EncodeWriter, EncodeOut>;

}  // namespace corvalen::cli::engine
