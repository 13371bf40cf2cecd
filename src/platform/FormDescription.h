// The form description: a text form file that names every control of a window with its class,
// its place, its alignment, its caption, its glyph, its font and its handlers. The program
// reads its own description when the window is made.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A property's value: an integer, an identifier (alLeft, True, a handler's name), a string
// (quoted literals and #codes, decoded), or a set ([fsBold]) kept as its text.
struct TPropertyValue {
    enum class Kind { Integer, Identifier, String, Set } kind = Kind::Integer;
    long long integer = 0;
    std::string identifier;  // an identifier, or a set's text between its brackets
    std::u16string string;
};

struct TObjectDescription {
    std::string name;
    std::string className;
    // Properties in the order written; a dotted name ("Font.Height") stays one name.
    std::vector<std::pair<std::string, TPropertyValue>> properties;
    std::vector<TObjectDescription> children;
    int line = 0;  // where the object begins, for messages
};

// Reads a description; throws std::runtime_error naming the line of anything it cannot read.
TObjectDescription ReadFormDescription(std::string_view text);
