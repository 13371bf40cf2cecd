#include "TextEncoding.h"

#include "Utf16.h"
#include "Utf8Replacing.h"

#include <cstdint>
#include <cstring>

namespace corvalen {
namespace {

// Bytes of the ill-formed start at bytes[i] that one U+FFFD replaces: the lead byte and the
// continuation bytes after it that could still have begun a well-formed sequence.
std::size_t MaximalSubpart(const unsigned char* bytes, std::size_t i, std::size_t size) {
    const Utf8Lead lead = Utf8LeadOf(bytes[i]);
    if (lead.length <= 1) return 1;
    std::size_t taken = 1;
    while (taken < lead.length && i + taken < size) {
        const unsigned char next = bytes[i + taken];
        if (taken == 1 ? (next < lead.low || next > lead.high) : !IsUtf8Continuation(next)) break;
        ++taken;
    }
    return taken;
}

// Decodes UTF-8. Strict: stops at the first ill-formed sequence and returns false with its
// offset. Replacing: writes U+FFFD for each maximal ill-formed subpart and never fails.
template <bool Replacing>
bool DecodeUtf8(std::string_view bytes, std::u16string& text, std::size_t& errorOffset) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    // Size it once, fill it through a raw pointer, trim at the end. Replacing: never more units
    // than bytes. Strict: exactly one unit for each byte that starts a sequence and two for each
    // that starts a four-byte one, since decoding stops at the first byte that is no part of a
    // well-formed sequence; text of several bytes a character then takes no more room than it
    // needs.
    std::size_t units = size;
    if constexpr (!Replacing) {
        units = 0;
        for (std::size_t i = 0; i < size; ++i)
            units += !IsUtf8Continuation(in[i]) + (in[i] >= 0xF0);
    }
    text.assign(units, u'\0');
    char16_t* out = text.data();
    std::size_t i = 0;
    while (i < size) {
        // ASCII runs, eight bytes at a time.
        while (i + 8 <= size) {
            std::uint64_t chunk;
            std::memcpy(&chunk, in + i, 8);
            if (chunk & 0x8080808080808080ull) break;
            for (int k = 0; k < 8; ++k)
                out[k] = in[i + k];
            out += 8;
            i += 8;
        }
        if (i >= size) break;
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceAt(in, i, size);
        if (length == 0) {
            if constexpr (Replacing) {
                *out++ = u'\uFFFD';
                i += MaximalSubpart(in, i, size);
                continue;
            } else {
                errorOffset = i;
                return false;
            }
        }
        out += PutUnits(out, Utf8CodePoint(in + i, length));
        i += length;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return true;
}

// Encodes UTF-16 as UTF-8. Strict: stops at the first lone surrogate and returns false with
// its index. Replacing: writes the substitute byte for each lone surrogate.
template <bool Replacing>
bool EncodeUtf8(std::u16string_view text, std::string& bytes, std::size_t& errorIndex,
                char substitute) {
    const std::size_t size = text.size();
    // At most three bytes a unit (a surrogate pair: four bytes for two units).
    bytes.assign(size * 3, '\0');
    char* out = bytes.data();
    const char16_t* in = text.data();
    std::size_t i = 0;
    while (i < size) {
        const char16_t unit = in[i];
        if (StartsPair(text, i)) {
            out = PutUtf8(out, PairCodePoint(unit, in[i + 1]));
            i += 2;
            continue;
        }
        if (IsSurrogate(unit)) {
            if constexpr (Replacing) {
                *out++ = substitute;
            } else {
                errorIndex = i;
                return false;
            }
        } else {
            out = PutUtf8(out, unit);
        }
        ++i;
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return true;
}

}  // namespace

std::optional<TextEncoding> ParseTextEncoding(std::string_view name) {
    if (name == "ansi") return TextEncoding::Ansi;
    if (name == "utf-8") return TextEncoding::Utf8;
    if (name == "utf-8-bom") return TextEncoding::Utf8Bom;
    if (name == "utf-16le") return TextEncoding::Utf16LE;
    if (name == "utf-16be") return TextEncoding::Utf16BE;
    if (name == "utf-16le-bom") return TextEncoding::Utf16LEBom;
    if (name == "utf-16be-bom") return TextEncoding::Utf16BEBom;
    return std::nullopt;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes, std::size_t* errorOffset) {
    std::u16string text;
    std::size_t offset = 0;
    if (!DecodeUtf8<false>(bytes, text, offset)) {
        if (errorOffset) *errorOffset = offset;
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text, std::size_t* errorIndex) {
    std::string bytes;
    std::size_t index = 0;
    if (!EncodeUtf8<false>(text, bytes, index, '?')) {
        if (errorIndex) *errorIndex = index;
        return std::nullopt;
    }
    return bytes;
}

std::u16string Utf8ToUtf16Replacing(std::string_view bytes) {
    std::u16string text;
    std::size_t unused = 0;
    DecodeUtf8<true>(bytes, text, unused);
    return text;
}

std::string Utf16ToUtf8Replacing(std::u16string_view text, char substitute) {
    std::string bytes;
    std::size_t unused = 0;
    EncodeUtf8<true>(text, bytes, unused, substitute);
    return bytes;
}

std::u16string Utf16BytesToUnits(std::string_view bytes, bool bigEndian) {
    const std::size_t count = bytes.size() / 2;  // a last odd byte is dropped
    std::u16string text(count, u'\0');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char16_t* out = text.data();
    for (std::size_t i = 0; i < count; ++i)
        out[i] = Utf16UnitAt(in + 2 * i, bigEndian);
    return text;
}

std::string UnitsToUtf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes(text.size() * 2, '\0');
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    const char16_t* in = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        PutUtf16Unit(out + 2 * i, in[i], bigEndian);
    return bytes;
}

std::string_view MarkOf(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16LEBom:
            return "\xFF\xFE";
        case TextEncoding::Utf16BE:
        case TextEncoding::Utf16BEBom:
            return "\xFE\xFF";
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
            return "\xEF\xBB\xBF";
        case TextEncoding::Ansi:
            break;
    }
    return {};
}

EncodingFamily FamilyOf(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Ansi:
            return EncodingFamily::Ansi;
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
            return EncodingFamily::Utf8;
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16LEBom:
            return EncodingFamily::Utf16LE;
        case TextEncoding::Utf16BE:
        case TextEncoding::Utf16BEBom:
            return EncodingFamily::Utf16BE;
    }
    return EncodingFamily::Ansi;
}

bool WritesMark(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8Bom || encoding == TextEncoding::Utf16LEBom ||
           encoding == TextEncoding::Utf16BEBom;
}

TextEncoding AsWritten(TextEncoding encoding, bool marked) {
    switch (encoding) {
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
            return marked ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16LEBom:
            return marked ? TextEncoding::Utf16LEBom : TextEncoding::Utf16LE;
        case TextEncoding::Utf16BE:
        case TextEncoding::Utf16BEBom:
            return marked ? TextEncoding::Utf16BEBom : TextEncoding::Utf16BE;
        case TextEncoding::Ansi:
            break;
    }
    return TextEncoding::Ansi;
}

TextEncoding EncodingByMark(std::string_view start) {
    for (const TextEncoding encoding :
         {TextEncoding::Utf16LEBom, TextEncoding::Utf16BEBom, TextEncoding::Utf8Bom}) {
        if (start.starts_with(MarkOf(encoding))) return encoding;
    }
    return TextEncoding::Ansi;
}

}  // namespace corvalen
