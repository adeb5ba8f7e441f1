#include "runtime/catalogues.h"

#include <array>

#include "machine/machine.h"
#include "runtime/pascal_file.h"
#include "runtime/registry.h"
#include "stand_ins/crt.h"

namespace mv {

std::string ModuleDir;
StrNode* ExchangeNames = nullptr;
NameList VarCatalogue;

namespace {

void read_standard_names() {
  TextFile file;
  file.Assign("standart.vo");
  if (file.Reset() != 0) return;
  for (;;) {
    bool at_end = false;
    std::string line;
    if (file.Eof(at_end) != 0 || at_end || file.ReadLine(line) != 0) break;
    std::string stripped = StripTrailing(line);
    if (!stripped.empty()) VarCatalogue.AddString(TrimName(stripped));
  }
  file.Close();
}

// The drive and directory of the program's path as DOS reports it, final backslash included.
std::string program_directory() {
  const std::string path = machine().dos.param(0);
  const size_t last_separator = path.find_last_of("\\/:");
  return last_separator == std::string::npos ? std::string() : path.substr(0, last_separator + 1);
}

void read_exchange_names() {
  TypedFile file(kVarRecordSize);
  file.Assign(ModuleFileName(".v"), Links::kRefuse);
  if (file.Reset() != 0) {
    CheckIo(file.CreateMissing());
    CheckIo(file.Reset());
  }
  for (;;) {
    bool at_end = false;
    CheckIo(file.Eof(at_end));
    if (at_end) break;
    std::array<uint8_t, kVarRecordSize> record{};
    CheckIo(file.Read(record.data()));
    Append(ExchangeNames, RecordName(record.data()));
  }
  CheckIo(file.Close());
}

void read_module_names() {
  TextFile file;
  file.Assign(ModuleFileName(".nv"), Links::kRefuse);
  if (file.Reset() != 0) {
    CheckIo(file.CreateMissing());
    CheckIo(file.Reset());
  }
  for (;;) {
    bool at_end = false;
    CheckIo(file.Eof(at_end));
    if (at_end) break;
    std::string line;
    CheckIo(file.ReadLine(line));
    VarCatalogue.AddString(line);
  }
  CheckIo(file.Close());
}

}  // namespace

std::string ModuleFileName(std::string_view extension) {
  return ModuleDir + ModuleName + std::string(extension);
}

std::string TrimName(std::string_view s) {
  std::string upper = UpcaseStr(s);
  size_t first = upper.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = upper.find_last_not_of(' ');
  return upper.substr(first, last - first + 1);
}

std::string RecordName(const uint8_t* record) {
  size_t length = record[0];
  if (length > kVarRecordNameField - 1) length = kVarRecordNameField - 1;
  return std::string(reinterpret_cast<const char*>(record + 1), length);
}

void ReadCatalogues() {
  ExchangeNames = nullptr;
  VarCatalogue.Init();
  read_standard_names();
  ModuleDir = program_directory();
  read_exchange_names();
  read_module_names();
}

void ResetCatalogues() {
  ModuleDir.clear();
  ExchangeNames = nullptr;
  VarCatalogue.Init();
}

}  // namespace mv
