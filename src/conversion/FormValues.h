// A form's string values as a person reads them: codes decoded, doubled apostrophes single, the
// pieces that "' +" joins across lines put together, each with the path of the property it
// belongs to. Read through the form scanner, leniently: a text that is no form still gives its
// string values, with the paths that can be told.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalen {

// One piece of a value as the text writes it: literals and codes side by side, with nothing
// between them ('a'#13#10'b'). Pieces are joined by '+'.
struct FormValuePiece {
    std::size_t begin = 0;  // where the piece stands in the text
    std::size_t end = 0;
    std::size_t first = 0;  // the index in the value's text of the piece's first unit
};

// One string value: a property's, or one item of a list.
struct FormValue {
    // The object names from the root down, then the property as written; list items and
    // collection items with their index from 0: Form1.ListBox1.Items.Strings[3],
    // Form1.StatusBar1.Panels[0].Text.
    std::u16string path;
    // The property's name as written (Caption, Items.Strings, Title.Caption); for a collection
    // item's property the name within the item.
    std::u16string property;
    std::u16string text;  // the value as the program shows it
    // Where each unit of text comes from in the form's text; one more entry, the value's end.
    std::vector<std::size_t> from;
    // Where each unit's source ends: after its code, after both apostrophes of a doubled one,
    // after the unit itself. A match of units i to j stands in the text at [from[i], to[j]).
    std::vector<std::size_t> to;
    std::vector<FormValuePiece> pieces;  // at least one
    std::size_t begin = 0;               // the first piece's begin
    std::size_t end = 0;                 // the last piece's end
    std::size_t line = 1;                // the line of begin, from 1
    bool listItem = false;               // an item of a list: ( ... )
};

// Hands each string value of the form's text to each, in the text's order. The value is one
// object filled anew for every value: what must outlive the call is copied.
void ReadFormValues(std::u16string_view text, const std::function<void(const FormValue&)>& each);

// A character as a form's bytes may write it: its units (each 128 or more: the character and
// its case variants, say), and the bytes that write one of them as it is (in UTF-8, in the
// system's code page), each starting with a byte of 128 or more.
struct WrittenCharacter {
    std::u16string units;
    std::vector<std::string> bytes;
};

// Which of the characters (at most 32) a form's bytes write, as a code or as they are: bit i for
// characters[i]. Every '#' is read as a code wherever it stands, inside a literal too, so that a
// bit may be set for a character that no value holds, never left clear for one that a value
// holds. One pass over the bytes, left as soon as every character is found. The bytes are
// UTF-8 or a code page whose bytes below 0x40 are ASCII.
std::uint32_t CharactersWritten(std::string_view bytes,
                                const std::vector<WrittenCharacter>& characters);

// A value written as one piece of a form's text, the way a form writes values: the units from
// space to '~' quoted (an apostrophe doubled), every other unit as its code, those of 128 or more
// by the encode rules ('Tab'#9'x'#20013). An empty value gives ''.
std::u16string WriteFormPiece(std::u16string_view value);

// The form text that takes the place of value (text from value.begin to value.end) when its text
// becomes newText. The original's pieces set the layout: no piece holds more units than its
// longest piece did (a surrogate pair and CR LF are never cut), and the pieces are joined by the
// original's own separators ("' +", the line break and the indentation), the last one repeated
// when the new value needs more pieces.
std::u16string RewriteFormValue(std::u16string_view text, const FormValue& value,
                                std::u16string_view newText);

// The lines of a text, told for offsets that never go back: CR LF, a lone CR and a lone LF each
// end a line.
class LineCounter {
  public:
    explicit LineCounter(std::u16string_view text) : text_(text) {}
    // The line (from 1) of offset, no smaller than the offset asked before.
    std::size_t LineOf(std::size_t offset);
    // Where that line starts, and where it ends before its line break.
    std::size_t LineStart() const { return start_; }
    std::size_t LineEnd() const;

  private:
    std::u16string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    std::size_t start_ = 0;
};

}  // namespace corvalen
