#pragma once
// The host's exchange file, ModuleDir + ModuleName + ".dtf": pairs of a name
// line and a value line. At start, with the DIFF switch, each value is stored
// into the lesson variable of that name; the export writes the file back.
#include <string>
#include <string_view>

#include "runtime/registry.h"

namespace mv {

// Whether DIFF was given; only then is anything exported at the end.
extern bool DiffActive;

void ImportDiff();

// A value text into the variable, within its bytes only. A 6-byte variable
// takes the Real48; a 2-byte one the value rounded to the nearest whole number
// (halves away from zero) within -32768..32767; a 1-byte one likewise within
// 0..255. On a failed conversion such a variable becomes 0. Any other variable
// is not exchanged and is left as it is. Returns 0 on success, else the
// position of the failure.
int ImportValue(const VarRef& var, std::string_view text);

// The 17-character value text of the variable, or false for one that is not exchanged.
bool ExportValueText(const VarRef& var, std::string& text);

void ResetExchange();

}  // namespace mv
