// CharsToCodes on any text: the same result as the slow reference, and a text without units
// above 127 unchanged. The same units, used as the values of string properties of form-file
// lines, must come back from decoding their encoding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CodeConversion.h"
#include "CodeConversionReference.h"
#include "FuzzInput.h"

namespace {

// Units 1, 2 and 3 end a literal and start the next one behind " + ", a line break with a new
// property, or a blank; every other unit goes into a literal, apostrophes doubled.
std::u16string FormFileLines(std::u16string_view units) {
    std::u16string text = u"Caption = '";
    for (const char16_t unit : units) {
        switch (unit) {
            case 1:
                text += u"' + '";
                break;
            case 2:
                text += u"'\r\n  Hint = '";
                break;
            case 3:
                text += u"' '";
                break;
            case u'\'':
                text += u"''";
                break;
            default:
                text += unit;
                break;
        }
    }
    return text + u"'";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalen;
    const std::u16string text = fuzz::UnitsFromBytes(data, size);

    fuzz::Require(CharsToCodes(text) == reference::CharsToCodes(text),
                  "encoding matches the reference", text);

    std::u16string low = text;
    for (char16_t& unit : low)
        unit = static_cast<char16_t>(unit % 128);
    fuzz::Require(CharsToCodes(low) == low, "a text without units above 127 encodes to itself",
                  low);

    const std::u16string lines = FormFileLines(text);
    const std::u16string encoded = CharsToCodes(lines);
    fuzz::Require(encoded == reference::CharsToCodes(lines), "encoding matches the reference",
                  lines);
    fuzz::Require(CodesToChars(encoded) == lines, "decoding the encoding gives the lines back",
                  lines);
    return 0;
}
