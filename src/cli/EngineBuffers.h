// The engine's buffers, kept from one input to the next: fresh memory is dear.
#pragma once

#include <string>

#include "ConversionEngine.h"

namespace corvalen::cli {

struct ConversionEngine::Buffers {
    std::string raw;         // bytes as read
    std::string work;        // whole characters of the working encoding
    std::string middle;      // check: the decoded text
    std::string out;         // the converted text in the working encoding
    std::string transcoded;  // the converted text in the output's encoding
    std::u16string units;    // scratch for transcoding
    std::u16string run;      // decoded units not written yet
    std::string history;     // check: the text around the place compared
};

}  // namespace corvalen::cli
