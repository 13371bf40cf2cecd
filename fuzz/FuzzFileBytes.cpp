// Reading a file's bytes (marks, strict UTF-8, the code page) and the save's choice of
// encoding, on any input: nothing crashes, and where a save or an exact encoding succeeds,
// reading its bytes gives the text back exactly.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "PaneFile.h"
#include "PaneTextErrors.h"

namespace {

using namespace corvalen;

const std::filesystem::path kPath = "fuzz.dfm";

// The file's text, or nullopt when reading refuses the bytes.
std::optional<std::u16string> Read(std::string_view bytes, std::optional<TextEncoding> forced,
                                   Reading reading) {
    try {
        return DecodeFileBytes(bytes, kPath, forced, reading).text;
    } catch (const EFReadError&) {
        return std::nullopt;
    }
}

void CheckSaved(std::u16string_view text) {
    // A text with a NUL cannot be read back by any encoding: the load refuses it.
    if (text.find(u'\0') != std::u16string_view::npos) return;
    const SavedBytes saved = PaneTextBytes(text);
    const std::optional<std::u16string> back = Read(saved.bytes, std::nullopt, Reading::Lenient);
    fuzz::Require(back && *back == text, "a saved text reads back exactly", text);

    for (const TextEncoding encoding :
         {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Utf16LE,
          TextEncoding::Utf16BE, TextEncoding::Utf16LEBom, TextEncoding::Utf16BEBom}) {
        std::string bytes;
        try {
            bytes = EncodeText(text, encoding);
        } catch (const EUnencodableError& error) {
            fuzz::Require(error.index() < text.size(), "the refused character is in the text",
                          text);
            continue;
        }
        // Without a mark of its own, a text that begins with U+FEFF begins with the bytes of a
        // mark, which reading takes as one.
        const bool marked = encoding == TextEncoding::Utf8Bom ||
                            encoding == TextEncoding::Utf16LEBom ||
                            encoding == TextEncoding::Utf16BEBom || encoding == TextEncoding::Ansi;
        if (!marked && text.starts_with(u'\uFEFF')) continue;
        const std::optional<std::u16string> again = Read(bytes, encoding, Reading::Strict);
        fuzz::Require(again && *again == text, "an exact encoding reads back exactly", text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The file's bytes as they are: both readings, with and without a forced encoding.
    for (const std::optional<TextEncoding> forced :
         {std::optional<TextEncoding>(), std::optional(TextEncoding::Ansi),
          std::optional(TextEncoding::Utf8), std::optional(TextEncoding::Utf16BE)}) {
        const std::optional<std::u16string> lenient = Read(bytes, forced, Reading::Lenient);
        const std::optional<std::u16string> strict = Read(bytes, forced, Reading::Strict);
        // Strict reading refuses more, but what it reads, it reads as the lenient one does.
        if (strict) fuzz::Require(lenient && *lenient == *strict, "strict agrees", *strict);
        if (lenient) CheckSaved(NormalizeLineBreaks(*lenient));
    }
    // Any units, lone surrogates included, through the save's choice.
    CheckSaved(fuzz::UnitsFromBytes(data, size));
    return 0;
}
