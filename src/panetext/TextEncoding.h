// Byte encodings of text files, and conversions between them and UTF-16 pane text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvalen {

enum class TextEncoding {
    Ansi,        // the system's ANSI code page (on POSIX: the locale's character set)
    Utf8,        // UTF-8 without a mark
    Utf8Bom,     // UTF-8 behind EF BB BF
    Utf16LE,     // UTF-16 little-endian, no mark
    Utf16BE,     // UTF-16 big-endian, no mark
    Utf16LEBom,  // UTF-16 little-endian behind FF FE
    Utf16BEBom,  // UTF-16 big-endian behind FE FF
};

// What makes an encoding's bytes, mark or none.
enum class EncodingFamily { Ansi, Utf8, Utf16LE, Utf16BE };
EncodingFamily FamilyOf(TextEncoding encoding);
inline bool IsUtf8(TextEncoding encoding) {
    return FamilyOf(encoding) == EncodingFamily::Utf8;
}
inline bool IsUtf16(TextEncoding encoding) {
    return FamilyOf(encoding) == EncodingFamily::Utf16LE ||
           FamilyOf(encoding) == EncodingFamily::Utf16BE;
}
inline bool IsBigEndian(TextEncoding encoding) {
    return FamilyOf(encoding) == EncodingFamily::Utf16BE;
}

// The byte-order mark of an encoding's family (FF FE, FE FF, EF BB BF); none for the ANSI code
// page. Whether the encoding writes it is WritesMark.
std::string_view MarkOf(TextEncoding encoding);
bool WritesMark(TextEncoding encoding);

// The encoding as a file in it is written: with its mark when it had one.
TextEncoding AsWritten(TextEncoding encoding, bool marked);

// The encoding that a file's first bytes name by their mark: FF FE, FE FF, EF BB BF, in that
// order; the ANSI code page when they name none.
TextEncoding EncodingByMark(std::string_view start);

// Parses "ansi", "utf-8", "utf-8-bom", "utf-16le", "utf-16be", "utf-16le-bom", "utf-16be-bom";
// nullopt for anything else.
std::optional<TextEncoding> ParseTextEncoding(std::string_view name);

// Strict UTF-8 to UTF-16. On ill-formed input returns nullopt and sets *errorOffset (if given)
// to the byte offset of the first ill-formed sequence.
std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes,
                                          std::size_t* errorOffset = nullptr);

// UTF-16 to UTF-8. A lone surrogate cannot be written: returns nullopt and sets *errorIndex
// (if given) to its code unit index.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text, std::size_t* errorIndex = nullptr);

// Code units from UTF-16 bytes, exactly, no checking; a last odd byte is dropped.
std::u16string Utf16BytesToUnits(std::string_view bytes, bool bigEndian);
std::string UnitsToUtf16Bytes(std::u16string_view text, bool bigEndian);

}  // namespace corvalen
