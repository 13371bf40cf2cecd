// The tool's strings and translate commands: a PO template of forms' strings, and translated
// values written back into the forms.
#pragma once

#include "CliArguments.h"
#include "CliTool.h"

namespace corvalen::cli {

// Each returns the exit status.
int RunStrings(const Options& options, Console& console);
int RunTranslate(const Options& options, Console& console);

}  // namespace corvalen::cli
