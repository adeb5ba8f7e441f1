// The runtime's start and end with real files: catalogues, import, snapshot,
// export, in the order and with the failures of a whole run.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/catalogues.h"
#include "runtime/exchange.h"
#include "runtime/export_snapshot.h"
#include "runtime/host_link.h"
#include "runtime_fixture.h"

namespace mv {
namespace {

using test::RuntimeTest;
namespace fs = std::filesystem;

// "Ошибка! Не найден файл переменных MORVANEL.v !" in code page 866.
const std::string kMissingVarFile =
    "\x8E\xE8\xA8\xA1\xAA\xA0! \x8D\xA5 \xAD\xA0\xA9\xA4\xA5\xAD \xE4\xA0\xA9\xAB "
    "\xAF\xA5\xE0\xA5\xAC\xA5\xAD\xAD\xEB\xE5 MORVANEL.v !";

class ModuleStartTest : public RuntimeTest {
 protected:
  // A small block: __Mark1 at 0, X a Real48 at 2, CH a byte at 8, ZERO an
  // integer at 10, S a table at 12, __Mark2 at 40; 40 bytes are saved.
  static constexpr size_t kBlockSize = 40;

  ModuleStartTest() {
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i);
  }

  void register_block() {
    SetModuleName("MORVANEL");
    RegisterVar(&block[0], 2, "__Mark1");
    RegisterVar(&block[kBlockSize], 2, "__Mark2");
    RegisterVar(&block[2], 6, "X");
    RegisterVar(&block[8], 1, "CH");
    RegisterVar(&block[10], 2, "ZERO");
    RegisterVar(&block[12], 20, "S");
  }

  // A whole run: start, then the body, then the end (exit code from the body).
  int whole_run(
      const std::string& tail, const std::function<void()>& body = [] {}) {
    set_params(tail);
    return run([&] {
      register_block();
      ModuleStart();
      body();
    });
  }

  void set_x5_ch13_zero0() {
    const uint8_t five[6] = {0x83, 0, 0, 0, 0, 0x20};
    std::memcpy(&block[2], five, 6);
    block[8] = 13;
    block[10] = block[11] = 0;
  }

  fs::path in_module_dir(const char* name) const { return module_dir / name; }
  std::string block_bytes() const {
    return std::string(reinterpret_cast<const char*>(block.data()), kBlockSize);
  }

  std::array<uint8_t, 64> block{};
};

TEST_F(ModuleStartTest, FirstRunCreatesEmptyModuleFiles) {
  EXPECT_EQ(whole_run(""), 0);
  for (const char* name : {"MORVANEL.v", "MORVANEL.nv", "MORVANEL.ds"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(in_module_dir(name)));
    EXPECT_EQ(fs::file_size(in_module_dir(name)), 0u);
  }
  EXPECT_FALSE(fs::exists(in_module_dir("MORVANEL.dtf")));
  EXPECT_FALSE(fs::exists(work_dir / "MORVANEL.v")) << "module files live beside the program";
  EXPECT_FALSE(fs::exists(work_dir / "standart.vo"));
  EXPECT_EQ(ExchangeNames, nullptr);
  EXPECT_EQ(host_exit_code(), 0);
}

TEST_F(ModuleStartTest, ModuleFilesAreFoundWhateverTheirLetterCase) {
  write_file(module_dir / "morvanel.V", var_record("X"));
  write_file(module_dir / "Morvanel.DTF", "X\r\n7\r\n");
  EXPECT_EQ(whole_run("DIFF"), 0);
  EXPECT_EQ(Count(ExchangeNames), 1);
  EXPECT_EQ(read_file(module_dir / "Morvanel.DTF"), "X\r\n 7.0000000000E+00\r\n");
  EXPECT_FALSE(fs::exists(in_module_dir("MORVANEL.v")));
}

TEST_F(ModuleStartTest, VariablesFileNamesInFileOrderWithDuplicates) {
  write_file(in_module_dir("MORVANEL.v"), var_record("SBR") + var_record("CH") + var_record("SBR"));
  set_params("");
  run([&] {
    register_block();
    ReadCatalogues();
  });
  ASSERT_EQ(Count(ExchangeNames), 3);
  EXPECT_EQ(GetString(ExchangeNames, 1), "SBR");
  EXPECT_EQ(GetString(ExchangeNames, 2), "CH");
  EXPECT_EQ(GetString(ExchangeNames, 3), "SBR");
}

TEST_F(ModuleStartTest, ANameLengthBeyondItsFieldIsCapped) {
  std::string record = var_record(std::string(131, 'N'));
  record[0] = char(0xFF);
  write_file(in_module_dir("MORVANEL.v"), record);
  run([&] {
    register_block();
    ReadCatalogues();
  });
  EXPECT_EQ(GetString(ExchangeNames, 1), std::string(131, 'N'));
}

TEST_F(ModuleStartTest, CataloguesReadStandardNamesFromTheCurrentDirectory) {
  write_file(work_dir / "standart.vo", "  sbr  \r\n\r\n \t \r\nch\r\n\x1Aignored\r\n");
  write_file(module_dir / "standart.vo", "FROM_MODULE_DIR\r\n");
  write_file(in_module_dir("MORVANEL.nv"), "any text\r\n\r\n");
  run([&] {
    register_block();
    ReadCatalogues();
  });
  ASSERT_EQ(VarCatalogue.Count(), 4);
  const char* expected[] = {"SBR", "CH", "any text", ""};
  for (uint16_t i = 1; i <= 4; ++i) {
    const uint8_t* item = VarCatalogue.ItemAt(i);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ItemData(item)), ItemSize(item)),
              expected[i - 1]);
  }
}

TEST_F(ModuleStartTest, UnreadableModuleFilesEndWithTheirRunTimeError) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    int exit_code;
  };
  const Case cases[] = {
      {"a partial record", [&] { write_file(in_module_dir("MORVANEL.v"), std::string(200, 'x')); },
       100},
      {"a read-only variables file",
       [&] {
         write_file(in_module_dir("MORVANEL.v"), "");
         fs::permissions(in_module_dir("MORVANEL.v"), fs::perms::owner_read);
       },
       5},
      {"no program directory",
       [&] { machine_.dos.program_path = module_dir / "gone" / "MORVANEL.EXE"; }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RuntimeInit();
    fs::remove_all(module_dir);
    fs::create_directories(module_dir);
    machine_.dos.program_path = module_dir / "MORVANEL.EXE";
    frontend.events.clear();
    c.prepare();
    bool lesson_ran = false;
    EXPECT_EQ(whole_run("DIFF", [&] { lesson_ran = true; }), c.exit_code);
    EXPECT_FALSE(lesson_ran);
    EXPECT_EQ(host_exit_code(), c.exit_code);
    EXPECT_EQ(frontend.events, (std::vector<std::string>{"sound 1000", "nosound"}));
    EXPECT_FALSE(fs::exists(in_module_dir("MORVANEL.dtf"))) << "an error end exports nothing";
  }
}

TEST_F(ModuleStartTest, ExportWritesOnlyRecordsFlaggedOneOne) {
  write_file(in_module_dir("MORVANEL.v"), var_record("X") + var_record("CH", 1, 0) +
                                              var_record("CH", 2, 1) + var_record("S") +
                                              var_record("CH") + var_record("ZERO"));
  EXPECT_EQ(whole_run("DIFF", [&] { set_x5_ch13_zero0(); }), 0);
  EXPECT_EQ(read_file(in_module_dir("MORVANEL.dtf")),
            "X\r\n 5.0000000000E+00\r\n"
            "CH\r\n 1.3000000000E+01\r\n"
            "ZERO\r\n 0.0000000000E+00\r\n");
  EXPECT_EQ(host_exit_code(), 0);
}

TEST_F(ModuleStartTest, FatalStopDuringImportStillExports) {
  write_file(in_module_dir("MORVANEL.v"), var_record("X") + var_record("CH"));
  write_file(in_module_dir("MORVANEL.dtf"), "CH\r\n13\r\nNOPE\r\n1\r\n");
  machine_.memory.write16(lowmem::kHostExitCode, 0xBEEF);
  set_x5_ch13_zero0();
  block[8] = 0;
  bool lesson_ran = false;
  EXPECT_EQ(whole_run("DIFF", [&] { lesson_ran = true; }), 0);
  EXPECT_FALSE(lesson_ran);
  EXPECT_EQ(printed, "Cannot found variable NOPE in program!\n\r");
  EXPECT_EQ(read_file(in_module_dir("MORVANEL.dtf")),
            "X\r\n 5.0000000000E+00\r\nCH\r\n 1.3000000000E+01\r\n");
  EXPECT_EQ(host_exit_code(), 0);
}

TEST_F(ModuleStartTest, VariablesFileGoneAtTheEndStopsTheExportAtOnce) {
  write_file(in_module_dir("MORVANEL.v"), var_record("X"));
  machine_.memory.write16(lowmem::kHostExitCode, 0xBEEF);
  EXPECT_EQ(whole_run("DIFF SAVE", [&] { fs::remove(in_module_dir("MORVANEL.v")); }), 0);
  EXPECT_EQ(printed, kMissingVarFile);
  EXPECT_EQ(read_file(in_module_dir("MORVANEL.dtf")), "");
  EXPECT_EQ(fs::file_size(in_module_dir("MORVANEL.ds")), 0u) << "no snapshot save";
  EXPECT_EQ(host_exit_code(), 0xBEEF);
}

TEST_F(ModuleStartTest, AnUnregisteredExportedNameStopsTheExportAtOnce) {
  write_file(in_module_dir("MORVANEL.v"), var_record("X") + var_record("GHOST") + var_record("CH"));
  EXPECT_EQ(whole_run("DIFF"), 0);
  EXPECT_EQ(printed, "Internal Error - bad address in AddrL\n\r");
  EXPECT_EQ(read_file(in_module_dir("MORVANEL.dtf")).substr(0, 3), "X\r\n");
}

TEST_F(ModuleStartTest, SaveWritesTheBlockAndLoadRestoresIt) {
  bool empty_at_start = false;
  EXPECT_EQ(whole_run("save",
                      [&] {
                        empty_at_start = fs::file_size(in_module_dir("MORVANEL.ds")) == 0;
                        block[5] = 0x55;
                      }),
            0);
  EXPECT_TRUE(empty_at_start);
  const std::string saved = block_bytes();
  EXPECT_EQ(read_file(in_module_dir("MORVANEL.ds")), saved);
  EXPECT_FALSE(fs::exists(in_module_dir("MORVANEL.dtf")));

  RuntimeInit();
  block.fill(0);
  EXPECT_EQ(whole_run("load"), 0);
  EXPECT_EQ(block_bytes(), saved);
  EXPECT_EQ(block[kBlockSize], 0) << "__Mark2 is outside the block";
}

TEST_F(ModuleStartTest, LoadOfAShortSnapshotReplacesOnlyItsBytes) {
  write_file(in_module_dir("MORVANEL.ds"), std::string(10, '\x77'));
  EXPECT_EQ(whole_run("LOAD"), 0);
  for (size_t i = 0; i < kBlockSize; ++i) EXPECT_EQ(block[i], i < 10 ? 0x77 : i) << i;
  EXPECT_EQ(fs::file_size(in_module_dir("MORVANEL.ds")), 10u) << "without save nothing is written";
}

TEST_F(ModuleStartTest, SaveDoesNotShortenALongerSnapshot) {
  write_file(in_module_dir("MORVANEL.ds"), std::string(100, '\x77'));
  EXPECT_EQ(whole_run("SAVE"), 0);
  const std::string file = read_file(in_module_dir("MORVANEL.ds"));
  EXPECT_EQ(file.size(), 100u);
  EXPECT_EQ(file.substr(0, kBlockSize), block_bytes());
  EXPECT_EQ(file.substr(kBlockSize), std::string(100 - kBlockSize, '\x77'));
}

TEST_F(ModuleStartTest, LoadComesAfterTheImportAndOverwritesIt) {
  write_file(in_module_dir("MORVANEL.v"), var_record("CH"));
  write_file(in_module_dir("MORVANEL.dtf"), "CH\r\n13\r\n");
  std::string snapshot = block_bytes();
  snapshot[8] = 27;
  write_file(in_module_dir("MORVANEL.ds"), snapshot);
  uint8_t ch_at_lesson_start = 0;
  EXPECT_EQ(whole_run("DIFF LOAD", [&] { ch_at_lesson_start = block[8]; }), 0);
  EXPECT_EQ(ch_at_lesson_start, 27);
  EXPECT_EQ(read_file(in_module_dir("MORVANEL.dtf")), "CH\r\n 2.7000000000E+01\r\n");
}

TEST_F(ModuleStartTest, RunTimeErrorWritesNeitherExchangeNorSnapshot) {
  write_file(in_module_dir("MORVANEL.v"), var_record("CH"));
  write_file(in_module_dir("MORVANEL.dtf"), "CH\r\n13\r\n");
  EXPECT_EQ(whole_run("DIFF SAVE", [] { throw RunError(200); }), 200);
  EXPECT_EQ(read_file(in_module_dir("MORVANEL.dtf")), "CH\r\n13\r\n");
  EXPECT_EQ(fs::file_size(in_module_dir("MORVANEL.ds")), 0u);
  EXPECT_EQ(host_exit_code(), 200);
  EXPECT_EQ(frontend.events, (std::vector<std::string>{"sound 1000", "nosound"}));
}

}  // namespace
}  // namespace mv
