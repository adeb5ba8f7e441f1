#pragma once
// The runtime's start and end: ModuleStart reads the catalogues, imports,
// opens the snapshot and restores it on the load switch; EndOfRun exports the
// selected variables and, on the save switch, saves the snapshot. The snapshot
// is the raw block from the first byte of __Mark1 up to __Mark2.
#include <cstdint>

#include "runtime/pascal_file.h"

namespace mv {

extern TypedFile SnapshotFile;
extern uint16_t SnapshotSize;

void ModuleStart();
void OpenSnapshot();
void SaveSnapshot();
void ExportResults();
void EndOfRun();

void ResetSnapshot();

}  // namespace mv
