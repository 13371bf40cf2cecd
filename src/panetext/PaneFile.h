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
    TextEncoding encoding;  // what the mark said (or the forced encoding)
};

// Decodes a file's bytes: FF FE UTF-16LE, FE FF UTF-16BE, EF BB BF UTF-8, otherwise the ANSI
// code page; the mark's bytes skipped; line breaks left as they are. With forced, no mark is
// looked for except the one of the forced encoding, which is skipped if present.
// Throws EFReadError for malformed UTF-8 behind a mark and for a text holding a unit 0;
// path only names the file in that message.
DecodedText DecodeFileBytes(std::string_view bytes, const std::filesystem::path& path,
                            std::optional<TextEncoding> forced = std::nullopt);

// Every line break made CR LF: CR LF stays, a lone CR and a lone LF become CR LF.
std::u16string NormalizeLineBreaks(std::u16string_view text);

// The bytes of text in an encoding: Utf8Bom with its mark, the UTF-16 ones without a mark,
// Ansi through the code page. Throws PaneTextError when UTF-8 cannot hold a lone surrogate.
std::string EncodeText(std::u16string_view text, TextEncoding encoding);

// A file's text as the pane shows it after a load. Throws EFOpenError, EFReadError.
std::u16string LoadPaneText(const std::filesystem::path& path);

// Writes the pane's text exactly in the ANSI code page, no mark, replacing the file
// atomically. Throws EFCreateError, EWriteError.
void SavePaneText(const std::filesystem::path& path, std::u16string_view text);

}  // namespace corvalen
