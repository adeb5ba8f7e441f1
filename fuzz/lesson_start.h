#pragma once
// The lesson's start on a fresh virtual PC, up to the end of the runtime start
// (catalogues, import, snapshot), then an ordinary end, so the end-of-run
// action exports: the part of a run that reads the host's text and record
// files. Its directories are inside the fuzzer's scratch directory.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "display/mouse.h"
#include "fuzz_support.h"
#include "lesson/registration.h"
#include "lesson/state.h"
#include "machine/machine.h"
#include "runtime/lists.h"
#include "runtime/registry.h"
#include "stand_ins/crt.h"
#include "stand_ins/graph.h"

namespace mv::fuzz {

constexpr size_t kVarRecordBytes = 165;

inline fs::path StartModuleDir() {
  return ScratchDir() / "module";
}
inline fs::path StartWorkDir() {
  return ScratchDir() / "work";
}

// Fresh, empty module and work directories for the next input.
inline void ResetStartDirs() {
  fs::create_directories(StartModuleDir());
  fs::create_directories(StartWorkDir());
  ClearDir(StartModuleDir());
  ClearDir(StartWorkDir());
}

inline uint8_t BlockPattern(size_t offset) {
  return uint8_t(offset * 7 + 3);
}

// Runs the start with the module's parameters; the state block holds a known
// pattern before, so a test can see which of its bytes the run wrote.
inline int RunLessonStart(Machine& m, const std::string& command_tail) {
  m.dos.current_dir = StartWorkDir();
  m.dos.program_path = StartModuleDir() / "MORVANEL.EXE";
  m.dos.command_tail = command_tail;
  lesson::reset_state();
  auto* block = reinterpret_cast<uint8_t*>(&lesson::state());
  for (size_t i = 0; i < sizeof(lesson::StateBlock); ++i) block[i] = BlockPattern(i);
  return m.dos.run([] {
    GraphReset();
    ListsInit();
    CrtInit();
    RuntimeInit();
    MouseServicesInit();
    lesson::RegisterLesson();
    throw Halt(0);
  });
}

// The registered variable of that exact name, or none.
inline const lesson::RegisteredVar* RegisteredNamed(std::string_view name) {
  for (const lesson::RegisteredVar& var : lesson::kRegisteredVars)
    if (name == var.name) return &var;
  return nullptr;
}

// The names the records of a variables file hold (a trailing partial record included).
inline std::vector<std::string> RecordNames(const Bytes& variables) {
  std::vector<std::string> names;
  for (size_t at = 0; at < variables.size(); at += kVarRecordBytes) {
    Bytes record(kVarRecordBytes, 0);
    std::memcpy(record.data(), variables.data() + at,
                std::min(kVarRecordBytes, variables.size() - at));
    const size_t length = std::min<size_t>(record[0], 131);
    names.emplace_back(reinterpret_cast<const char*>(record.data() + 1), length);
  }
  return names;
}

// Every byte of the state block that changed lies in a variable one of the
// names denotes.
inline void ExpectBlockChangedOnlyIn(const std::vector<std::string>& names) {
  std::vector<bool> may_change(sizeof(lesson::StateBlock), false);
  for (const std::string& name : names)
    if (const lesson::RegisteredVar* var = RegisteredNamed(name))
      for (size_t i = 0; i < var->size; ++i) may_change[var->offset + i] = true;
  const auto* block = reinterpret_cast<const uint8_t*>(&lesson::state());
  for (size_t i = 0; i < sizeof(lesson::StateBlock); ++i)
    if (block[i] != BlockPattern(i) && !may_change[i]) {
      std::fprintf(stderr, "state block byte %zu changed\n", i);
      Expect(false, "the block changed outside the variables the host named");
    }
}

// Nothing but the module's own files in its directory, and in the work
// directory nothing but what the fuzzer put there.
inline void ExpectOnlyModuleFiles(const std::set<std::string>& work_files = {}) {
  static const std::set<std::string> kModuleFiles = {"MORVANEL.v", "MORVANEL.nv", "MORVANEL.dtf",
                                                     "MORVANEL.ds"};
  for (const auto& entry : fs::directory_iterator(StartModuleDir()))
    Expect(kModuleFiles.count(entry.path().filename().string()) == 1,
           "a file other than the module's own in its directory");
  for (const auto& entry : fs::directory_iterator(StartWorkDir()))
    Expect(work_files.count(entry.path().filename().string()) == 1,
           "the run wrote into the current directory");
}

inline Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One 165-byte record, for seeds.
inline Bytes VarRecord(std::string_view name, uint8_t flag1 = 1, uint8_t flag2 = 1) {
  Bytes record(kVarRecordBytes, 0);
  record[0] = uint8_t(name.size());
  std::memcpy(record.data() + 1, name.data(), std::min<size_t>(name.size(), 131));
  record[132] = flag1;
  record[133] = flag2;
  return record;
}

}  // namespace mv::fuzz
