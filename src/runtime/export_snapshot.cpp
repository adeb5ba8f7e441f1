#include "runtime/export_snapshot.h"

#include <array>
#include <cstddef>
#include <string>

#include "runtime/catalogues.h"
#include "runtime/exchange.h"
#include "runtime/host_link.h"
#include "runtime/registry.h"
#include "runtime/switches.h"
#include "stand_ins/crt.h"

namespace mv {

TypedFile SnapshotFile;
uint16_t SnapshotSize = 0;

namespace {

constexpr uint8_t kTextMode = 3;
constexpr uint8_t kExported = 1;
constexpr uint32_t kMaxSnapshotSize = 0xFFFF;

// "Ошибка! Не найден файл переменных " in code page 866.
constexpr char kMissingVarFileMessage[] =
    "\x8E\xE8\xA8\xA1\xAA\xA0! \x8D\xA5 \xAD\xA0\xA9\xA4\xA5\xAD \xE4\xA0\xA9\xAB "
    "\xAF\xA5\xE0\xA5\xAC\xA5\xAD\xAD\xEB\xE5 ";

}  // namespace

void ModuleStart() {
  EndOfRunAction = EndOfRun;
  ReadCatalogues();
  VarCatalogue.Done();
  ImportDiff();
  OpenSnapshot();
  TextMode(kTextMode);
}

void OpenSnapshot() {
  const uint8_t* first = AddrL("__Mark1");
  const uint8_t* end = AddrL("__Mark2");
  // Markers out of order would make a block that runs off the variables.
  const auto distance = end - first;
  SnapshotSize =
      distance >= 0 && distance <= std::ptrdiff_t(kMaxSnapshotSize) ? uint16_t(distance) : 0;
  SnapshotFile.Assign(ModuleFileName(".ds"), Links::kRefuse);
  SnapshotFile.SetRecordSize(SnapshotSize);
  if (SnapshotFile.Reset() == doserr::kFileNotFound && SnapshotFile.CreateMissing() == 0)
    SnapshotFile.Reset();
  if (SwitchPresent("load") && SnapshotFile.is_open()) SnapshotFile.Read(AddrL("__Mark1"));
}

void SaveSnapshot() {
  if (!SnapshotFile.assigned()) return;
  if (SnapshotFile.Reset() != 0) return;
  SnapshotFile.Write(AddrL("__Mark1"));
  SnapshotFile.Close();
}

void ExportResults() {
  if (!DiffActive) return;
  TextFile exchange;
  exchange.Assign(ModuleFileName(".dtf"), Links::kRefuse);
  CheckIo(exchange.Rewrite());
  TypedFile variables(kVarRecordSize);
  variables.Assign(ModuleFileName(".v"), Links::kRefuse);
  if (variables.Reset() != 0) FatalStop(kMissingVarFileMessage + ModuleName + ".v !");
  for (;;) {
    bool at_end = false;
    CheckIo(variables.Eof(at_end));
    if (at_end) break;
    std::array<uint8_t, kVarRecordSize> record{};
    CheckIo(variables.Read(record.data()));
    if (record[kExportFlag1Offset] != kExported || record[kExportFlag2Offset] != kExported)
      continue;
    const std::string name = RecordName(record.data());
    std::string value;
    if (!ExportValueText(LookupVar(name), value)) continue;
    CheckIo(exchange.WriteLine(name));
    CheckIo(exchange.WriteLine(value));
  }
  CheckIo(exchange.Close());
  CheckIo(variables.Close());
}

void EndOfRun() {
  ExportResults();
  if (SwitchPresent("save")) SaveSnapshot();
}

void ResetSnapshot() {
  SnapshotFile.Forget();
  SnapshotFile = TypedFile();
  SnapshotSize = 0;
}

}  // namespace mv
