// The engine's input: read piece by piece, checked, and handed on as whole characters of the
// working bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CodePageTables.h"
#include "ConversionEngine.h"
#include "EngineFailures.h"
#include "EngineText.h"
#include "FormScanner.h"

namespace corvalen::cli::engine {

// How the input's bytes become the working bytes.
enum class Front {
    Same,          // the working bytes are the input's (UTF-8 and single-byte code pages)
    Utf16,         // UTF-16 made UTF-8 (surrogates kept)
    CodePage,      // a multi-byte code page, kept as it is (decoding)
    CodePageText,  // a multi-byte code page, its literals made UTF-8 (encoding)
    CodePageAll,   // a multi-byte code page, all made UTF-8 (check)
};

class Reader {
  public:
    Reader(const EngineInput& input, const Failures& failures, std::string& raw, std::string& work,
           std::size_t pieceSize);

    // Reads until at least n bytes or the end; the start of the input, for its mark.
    std::string_view Peek(std::size_t n);

    void Start(TextEncoding found, std::size_t markBytes, Scan scan, Front front);

    // The next whole characters, after the unused tail of the last ones (kept bytes); final at
    // the end of the input, with nothing new. The view lasts until the next call.
    std::string_view Next(std::size_t kept, bool& final);

  private:
    std::uint64_t bodyBytes() const { return offset_ - skipped_; }
    // The bytes read and not yet used.
    std::string_view Raw() const {
        return std::string_view(raw_.data() + rawStart_, rawEnd_ - rawStart_);
    }
    void ReadMore();
    std::size_t CheckSame(bool last);
    std::size_t FromUtf16(bool last);
    std::size_t FromCodePage(bool last);
    std::size_t LiteralsAsUtf8(std::string_view bytes, bool last);
    void FinishFront();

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
    bool joins_ = false;              // the code page joins a letter with an accent after it
    std::array<bool, 256> accent_{};  // the bytes it reads as such an accent
    FormScanner<char, 0> literals_;   // where the literals are, for CodePageText
};

struct Plan {
    TextEncoding found;
    std::size_t markBytes;
    Scan scan;
    Front front;
};

// The input's encoding, by its mark or as forced, and how it is read. A code page other than
// UTF-8 is worked on as it is when the output is in the same code page; otherwise (another
// output encoding, as check's UTF-8) it is made UTF-8 first.
Plan PlanInput(Reader& reader, const EngineInput& input, Command command,
               const EngineOutput& output);

// The output's encoding: as asked, the input's own, or the fallback.
TextEncoding OutputEncoding(const EngineOutput& output, TextEncoding found);

}  // namespace corvalen::cli::engine
