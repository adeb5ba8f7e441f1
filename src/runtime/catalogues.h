#pragma once
// What the runtime learns at start from the files beside the program: the
// names of the variables file (the only names the host may exchange), and the
// two text catalogues of names, standart.vo and the module's .nv file.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/lists.h"

namespace mv {

// The variables file: records of 165 bytes, no header.
constexpr uint16_t kVarRecordSize = 165;
constexpr size_t kVarRecordNameField = 132;  // length byte and up to 131 characters
constexpr size_t kExportFlag1Offset = 132;
constexpr size_t kExportFlag2Offset = 133;

// The directory of the program's own file, with its final separator; empty
// when there is no path. Kept whole, however long, so module files never land
// somewhere else.
extern std::string ModuleDir;
// The names of all records of the variables file, in file order, duplicates included.
extern StrNode* ExchangeNames;
// standart.vo and the .nv file; read and then dropped, nothing consults it.
extern NameList VarCatalogue;

// ModuleDir + ModuleName + extension.
std::string ModuleFileName(std::string_view extension);

// Upper case (as UpcaseStr), then leading and trailing blanks removed.
std::string TrimName(std::string_view s);

// Fixes ModuleDir; creates the variables file and the .nv file empty when missing.
void ReadCatalogues();

// The name a variables-file record holds (its length byte is capped at the field).
std::string RecordName(const uint8_t* record);

void ResetCatalogues();

}  // namespace mv
