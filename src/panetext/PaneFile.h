// Loading a file into a pane and saving a pane to a file, with the pane's rules.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "TextEncoding.h"

namespace corvalen {

struct DecodedText {
    std::u16string text;
    // How the file is written: a mark found gives its encoding with the mark (Utf16LEBom,
    // Utf16BEBom, Utf8Bom); otherwise the forced encoding, or Ansi.
    TextEncoding encoding;
    // A lenient reading in the code page: the offset in the file of the first byte that the
    // code page does not define, when there is one.
    std::optional<std::size_t> undefinedByte = std::nullopt;
};

// Lenient reading is the pane's: undefined bytes of the code page become what the system makes
// of them. Strict reading refuses them.
enum class Reading { Lenient, Strict };

// Decodes a file's bytes: FF FE UTF-16LE, FE FF UTF-16BE, EF BB BF UTF-8, otherwise the ANSI
// code page; the mark's bytes skipped; line breaks left as they are. With forced, no mark is
// looked for except the one of the forced encoding, which is skipped if present.
// Throws EFReadError for malformed UTF-8 behind a mark, for an odd number of UTF-16 bytes and for
// a text holding a unit 0, and when strict (EInvalidBytesError) for bytes the code page does not
// define; path only names the file in those messages.
DecodedText DecodeFileBytes(std::string_view bytes, const std::filesystem::path& path,
                            std::optional<TextEncoding> forced = std::nullopt,
                            Reading reading = Reading::Lenient);

// Every line break made CR LF: CR LF stays, a lone CR and a lone LF become CR LF.
std::u16string NormalizeLineBreaks(std::u16string_view text);

// The bytes of text in an encoding, its mark first where it has one, exactly: throws
// EUnencodableError when the encoding cannot hold a character (UTF-8 a lone surrogate, the ANSI
// code page any character outside it).
std::string EncodeText(std::u16string_view text, TextEncoding encoding);

// The bytes a pane's text is saved as: the first of the ANSI code page (no mark), UTF-8 with its
// mark and UTF-16LE with its mark that a load reads back as exactly this text.
struct SavedBytes {
    std::string bytes;
    TextEncoding encoding;
    // Where the first character the code page cannot hold starts, or npos when it holds them
    // all (the text is then not in the code page only because its bytes would read as a mark).
    std::size_t unheldByCodePage = std::u16string_view::npos;
};
SavedBytes PaneTextBytes(std::u16string_view text);

// Bytes of a loaded file that the code page does not define: the pane shows U+FFFD for them.
struct UndefinedBytes {
    std::size_t offset;    // of the first, from the file's first byte
    std::string codePage;  // its name, as AnsiCodePageName() gives it
};

// A file's text as the pane shows it after a load; only a regular file is read, under a shared
// lock. With undefined, also says whether the code page left bytes undefined.
// Throws EFOpenError, EFReadError.
std::u16string LoadPaneText(const std::filesystem::path& path,
                            std::optional<UndefinedBytes>* undefined = nullptr);

// Writes the pane's text exactly, as PaneTextBytes chooses, replacing the file whole or, where
// it must be written in place, only once its new size is reserved; only a regular file (or a
// new one) is written. Returns what was written: the encoding, and why it is not the code page.
// Throws EFCreateError, EWriteError, EFChangedError.
struct SaveOutcome {
    TextEncoding encoding;
    std::size_t unheldByCodePage;  // as SavedBytes has it
};
SaveOutcome SavePaneText(const std::filesystem::path& path, std::u16string_view text);

}  // namespace corvalen
