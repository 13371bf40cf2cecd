// CodesToChars on any text: never longer than the text, a text without '#' unchanged, and the
// same result as the slow reference.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "CodeConversion.h"
#include "CodeConversionReference.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalen;
    const std::u16string text = fuzz::UnitsFromBytes(data, size);

    const std::u16string decoded = CodesToChars(text);
    fuzz::Require(decoded.size() <= text.size(), "decoding never lengthens the text", text);
    fuzz::Require(decoded == reference::CodesToChars(text), "decoding matches the reference", text);

    std::u16string withoutHash = text;
    std::replace(withoutHash.begin(), withoutHash.end(), u'#', u'=');
    fuzz::Require(CodesToChars(withoutHash) == withoutHash, "a text without '#' decodes to itself",
                  withoutHash);
    return 0;
}
