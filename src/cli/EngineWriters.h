// The two conversions in the engine: the form scanner's spans over the working bytes, and the
// conversions' own writers, whose output lands in the engine's Output through these adapters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "CodePageTables.h"
#include "EngineOutput.h"
#include "FormWriters.h"
#include "Utf16.h"

namespace corvalen::cli::engine {

// Decoding: the bytes copied and the apostrophes put go to the output as they are; the units
// that codes name gather in a run, written in the working encoding before the next bytes.
class DecodeOut {
  public:
    // surrogatesAllowed: a lone surrogate may be written (the output stage decides about it).
    DecodeOut(Output& out, std::u16string& run, bool surrogatesAllowed);

    void Copy(const char* begin, const char* end) {
        Write(begin, static_cast<std::size_t>(end - begin));
    }
    void Put(char16_t apostrophe) {
        const char c = static_cast<char>(apostrophe);
        Write(&c, 1);
    }
    void PutUnit(char16_t unit) {
        // A unit that needs no neighbour goes straight to the output.
        if (run_.empty() && immediate_ && !IsSurrogate(unit)) return PutNow(unit);
        run_.push_back(unit);
        if (run_.size() >= kRunFlush && !IsHighSurrogate(unit)) FlushRun();
    }
    void BodyStarts() {}
    // At the end of the text: the run still held is written.
    void Finish() { FlushRun(); }

  private:
    // Decoded units are written once this many have gathered.
    static constexpr std::size_t kRunFlush = 4096;

    void PutNow(char16_t unit);
    void Write(const char* bytes, std::size_t n);
    void FlushRun();
    [[noreturn]] void Fail(std::size_t index, char16_t joinedTo = 0);

    Output& out_;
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
        out_.bytes().append(begin, static_cast<std::size_t>(end - begin));
    }
    void Put(char16_t apostrophe) { out_.bytes().push_back(static_cast<char>(apostrophe)); }
    void PutCodes(const char* begin, const char* end);
    void BodyStarts() {}
    void Finish() {}

  private:
    Output& out_;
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
        return scanner_.Scan(in, n, final, writer_);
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
