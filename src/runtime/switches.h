#pragma once
// The host's switches (DIFF, load, save): found without regard to ASCII
// letter case anywhere inside any command-line parameter, so /DIFF, DIFFLOAD
// or -Save count for the switch they contain.
#include <string_view>

namespace mv {

// Reads the command line afresh at every call.
bool SwitchPresent(std::string_view name);

}  // namespace mv
