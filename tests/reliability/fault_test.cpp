// The real program, headless, against a module directory that fails it
// (read-only, missing, full) and against hostile exchange files. Each case
// ends as the failure rules say (a run-time error, a message, a silent
// skip) and leaves every other file as it was.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace mv::test {
namespace {

#if defined(MORVANEL_BINARY)

constexpr const char* kExitAtTitle = "wait-step 0C09\nclick left 550 312\n";

// One 165-byte record of the variables file, flagged for the export.
std::string VarRecord(const std::string& name, char flag = 1) {
  std::string record(165, '\0');
  record[0] = char(name.size());
  record.replace(1, name.size(), name);
  record[132] = record[133] = flag;
  return record;
}

std::string Pair(const std::string& name, const std::string& value) {
  return name + "\r\n" + value + "\r\n";
}

// Every file under dir, by its path relative to dir.
std::map<std::string, std::string> FilesUnder(const fs::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files[fs::relative(it->path(), dir).string()] = ReadFile(it->path());
  return files;
}

class FaultTest : public ::testing::Test {
 protected:
  FaultTest() {
    fs::create_directories(module_dir);
    fs::create_directories(work_dir);
    WriteFile(work_dir / "standart.vo", "FA\r\n");
  }
  ~FaultTest() override {
    // A directory made read-only by a case must not outlive it as such.
    std::error_code ec;
    fs::permissions(module_dir, fs::perms::owner_all, fs::perm_options::add, ec);
  }

  RunResult Run(const std::vector<std::string>& params, const std::string& script = kExitAtTitle,
                const fs::path& module = {}) {
    std::vector<std::string> args = {"--trace",
                                     (dir / "trace.txt").string(),
                                     "--comm-area",
                                     (dir / "comm.bin").string(),
                                     "--module-dir",
                                     (module.empty() ? module_dir : module).string(),
                                     "--chdir",
                                     work_dir.string(),
                                     "--"};
    args.insert(args.end(), params.begin(), params.end());
    RunOptions options;
    options.time_limit_s = 120;  // a guard against a hang, not a speed target
    return RunHeadless(args, script, dir.path(), options);
  }

  std::vector<std::string> TraceLines() const {
    std::vector<std::string> lines;
    for (const TraceLine& t : ReadTrace(dir / "trace.txt"))
      if (t.kind != TraceLine::Kind::kStep) lines.push_back(t.text);
    return lines;
  }
  uint16_t HostExitWord() const {
    const std::string bytes = ReadFile(dir / "comm.bin");
    return bytes.size() < 2 ? 0xFFFF : uint16_t(uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8);
  }

  TempDir dir;
  fs::path module_dir = dir / "lesson";
  fs::path work_dir = dir / "work";
};

TEST_F(FaultTest, AReadOnlyModuleDirectoryEndsWithRunTimeError5AndKeepsItsFiles) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<std::string> params;
    std::vector<std::string> trace;  // besides step codes
    uint16_t host_exit_word;
  };
  const Case cases[] = {
      // The variables file cannot be created: the lesson never starts.
      {"empty", {}, {}, {"sound 1000", "nosound", "exit 5"}, 5},
      // The host's catalogues are read; the export cannot create the exchange
      // file and ends the exit procedure at once, before the word is written.
      // (A writable exchange file there would be written in place.)
      {"with the host's catalogues",
       {{"MORVANEL.v", VarRecord("FA")}, {"MORVANEL.nv", "N\r\n"}},
       {"DIFF", "save"},
       {"exit 5"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::permissions(module_dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(module_dir);
    fs::create_directories(module_dir);
    for (const auto& [name, bytes] : c.files) WriteFile(module_dir / name, bytes);
    fs::permissions(module_dir, fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);
    fs::remove(dir / "comm.bin");
    const auto work_before = FilesUnder(work_dir);

    const RunResult r = Run(c.params);
    EXPECT_EQ(r.exit_status, 5) << r.err;
    EXPECT_NE(r.err.find("Runtime error 5 at"), std::string::npos) << r.err;
    EXPECT_EQ(TraceLines(), c.trace);
    EXPECT_EQ(HostExitWord(), c.host_exit_word);
    EXPECT_EQ(FilesUnder(module_dir), c.files) << "nothing created, nothing changed";
    EXPECT_EQ(FilesUnder(work_dir), work_before);
  }
}

TEST_F(FaultTest, AMissingModuleDirectoryEndsWithRunTimeError3AndStaysMissing) {
  const fs::path gone = dir / "gone" / "lesson";
  const RunResult r = Run({"DIFF", "save"}, kExitAtTitle, gone);
  EXPECT_EQ(r.exit_status, 3) << r.err;
  EXPECT_NE(r.err.find("Runtime error 3 at"), std::string::npos) << r.err;
  EXPECT_EQ(TraceLines(), (std::vector<std::string>{"sound 1000", "nosound", "exit 3"}));
  EXPECT_EQ(HostExitWord(), 3);
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

TEST_F(FaultTest, ModuleFilesThatCannotBeUsedEndAsTheirFailureSays) {
  struct Case {
    const char* what;
    const char* directory;  // a module file that is a directory instead
    std::string variables, names;
    std::vector<std::string> params;
    int exit_status;
    bool beep;  // an error end before the exit procedure; one inside it does not beep
  };
  std::string many_records;
  for (int k = 0; k < 30000; ++k) many_records += VarRecord("FA", 0);
  std::string many_lines;
  for (int k = 0; k < 50000; ++k) many_lines += "N\r\n";
  const Case cases[] = {
      {"the variables file a directory", "MORVANEL.v", "", "", {}, 5, true},
      {"the name file a directory", "MORVANEL.nv", "", "", {}, 5, true},
      {"the exchange file a directory", "MORVANEL.dtf", "", "", {"DIFF"}, 5, false},
      // Snapshot errors are never reported.
      {"the snapshot a directory", "MORVANEL.ds", "", "", {"load", "save"}, 0, false},
      // Every record's name and every line is kept on the heap, which runs out.
      {"thirty thousand records", nullptr, many_records, "", {}, 203, true},
      {"fifty thousand names", nullptr, "", many_lines, {}, 203, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(module_dir);
    fs::create_directories(module_dir);
    fs::remove(dir / "comm.bin");
    if (!c.variables.empty()) WriteFile(module_dir / "MORVANEL.v", c.variables);
    if (!c.names.empty()) WriteFile(module_dir / "MORVANEL.nv", c.names);
    if (c.directory) fs::create_directories(module_dir / c.directory / "inside");
    const auto before = FilesUnder(module_dir);

    const RunResult r = Run(c.params);
    EXPECT_EQ(r.exit_status, c.exit_status) << r.err;
    const std::vector<std::string> trace = TraceLines();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front() == "sound 1000", c.beep) << trace.front();
    EXPECT_EQ(trace.back(), "exit " + std::to_string(c.exit_status));
    if (c.directory) {
      EXPECT_TRUE(fs::is_directory(module_dir / c.directory / "inside"));
    }
    auto after = FilesUnder(module_dir);
    for (const auto& [name, bytes] : before) EXPECT_EQ(after[name], bytes) << name;
  }
}

// A small tmpfs mounted over the module directory, where the machine allows it.
class FullDiskTest : public FaultTest {
 protected:
  void SetUp() override {
    if (mount("morvanel-test", module_dir.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs over " << module_dir << " ("
                   << std::strerror(errno) << "); the full-disk cases need root or CAP_SYS_ADMIN";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(module_dir.c_str(), MNT_DETACH);
  }

  // Fills what is left of the medium with a file of its own.
  void FillDisk() {
    std::FILE* filler = std::fopen((module_dir / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
    std::FILE* probe = std::fopen((module_dir / "probe").c_str(), "wb");
    ASSERT_NE(probe, nullptr);
    std::setvbuf(probe, nullptr, _IONBF, 0);
    EXPECT_EQ(std::fwrite("x", 1, 1, probe), 0u) << "the medium is full";
    std::fclose(probe);
    fs::remove(module_dir / "probe");
  }

  bool mounted_ = false;
};

TEST_F(FullDiskTest, TheExportEndsWithRunTimeError101AndTheSaveIsSkippedSilently) {
  WriteFile(module_dir / "MORVANEL.v", VarRecord("FA") + VarRecord("QAQ"));
  WriteFile(module_dir / "MORVANEL.nv", "");
  const std::string old_exchange = Pair("FA", "7") + Pair("QAQ", "3");
  WriteFile(module_dir / "MORVANEL.dtf", old_exchange);
  FillDisk();
  const auto before = FilesUnder(module_dir);

  // Without DIFF only the snapshot is written, and its failure is not reported.
  RunResult r = Run({"save"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err.find("Runtime error"), std::string::npos) << r.err;
  EXPECT_EQ(TraceLines(), (std::vector<std::string>{"exit 0"}));
  auto after = FilesUnder(module_dir);
  EXPECT_EQ(after["MORVANEL.ds"], "") << "created at start, never filled";
  after.erase("MORVANEL.ds");
  EXPECT_EQ(after, before);

  // With DIFF the export's first line does not fit: the program ends at
  // once, neither saving nor writing the word, and the host's exchange file
  // stays as it was.
  r = Run({"DIFF", "save"});
  EXPECT_EQ(r.exit_status, 101) << r.err;
  EXPECT_NE(r.err.find("Runtime error 101 at"), std::string::npos) << r.err;
  EXPECT_EQ(TraceLines(), (std::vector<std::string>{"exit 101"}));
  EXPECT_EQ(HostExitWord(), 0);
  after = FilesUnder(module_dir);
  EXPECT_EQ(after["MORVANEL.ds"], "");
  after.erase("MORVANEL.ds");
  EXPECT_EQ(after, before) << "the exchange file, the catalogues and the filler are untouched";
}

// The disk fills half-way through a long export, and again through the save.
TEST_F(FullDiskTest, AnExportOrASaveCutShortLeavesTheOldFileWhole) {
  std::string variables, old_exchange;
  for (int i = 0; i < 240; ++i) variables += VarRecord(i % 2 ? "FA" : "QAQ");
  WriteFile(module_dir / "MORVANEL.v", variables);
  WriteFile(module_dir / "MORVANEL.nv", "");
  old_exchange = Pair("FA", "7") + Pair("QAQ", "3");
  WriteFile(module_dir / "MORVANEL.dtf", old_exchange);
  const std::string old_snapshot(100, 's');
  WriteFile(module_dir / "MORVANEL.ds", old_snapshot);
  // One page left: the export needs more.
  WriteFile(module_dir / "spare", std::string(4096, 'x'));
  FillDisk();
  fs::remove(module_dir / "spare");
  const auto before = FilesUnder(module_dir);

  RunResult r = Run({"DIFF", "save"});
  EXPECT_EQ(r.exit_status, 101) << r.err;
  EXPECT_EQ(TraceLines(), (std::vector<std::string>{"exit 101"}));
  EXPECT_EQ(FilesUnder(module_dir), before) << "a piece of the export took the file's place";

  // The save alone: 8,846 bytes do not fit either; silent, as snapshot errors are.
  r = Run({"save"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(TraceLines(), (std::vector<std::string>{"exit 0"}));
  EXPECT_EQ(FilesUnder(module_dir), before) << "a piece of the snapshot took the file's place";
}

TEST_F(FaultTest, HostileExchangeFilesEndAsTheImportRulesSay) {
  // FA and QAQ are integers the lesson itself never writes, so the export
  // shows exactly what the import left.
  const std::string zero = " 0.0000000000E+00";
  struct Case {
    const char* what;
    std::string exchange;
    std::string message;  // the start of what standard error must hold; empty: no message
    std::string fa;       // FA's exported value
  };
  std::string ten_thousand;
  for (int k = 1; k <= 10000; ++k) ten_thousand += Pair(k % 2 ? "FA" : "fa", std::to_string(k));
  const Case cases[] = {
      {"a NUL inside a name", Pair(std::string("F\0A", 3), "5"), "Cannot found variable F", zero},
      // A NUL at the end is one of the characters stripped from the end.
      {"a NUL inside a value",
       Pair("FA", std::string("5\0"
                              "1",
                              3)),
       "Error by converting variable FA!", zero},
      {"a NUL ending a value", Pair("FA", std::string("5\0", 2)), "", " 5.0000000000E+00"},
      {"a name line of ten thousand characters, blanks after the name",
       Pair("FA" + std::string(9998, ' '), "7"), "", " 7.0000000000E+00"},
      {"characters past the 255th skipped", Pair("FA" + std::string(253, ' ') + "JUNK", "3"), "",
       " 3.0000000000E+00"},
      {"a value line of a hundred thousand digits, too large once cut to 255",
       Pair("FA", "7" + std::string(99999, '0')), "Error by converting variable FA!", zero},
      {"ten thousand pairs: the last one stays", ten_thousand, "", " 1.0000000000E+04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(module_dir);
    fs::create_directories(module_dir);
    WriteFile(module_dir / "MORVANEL.v", VarRecord("FA") + VarRecord("QAQ"));
    WriteFile(module_dir / "MORVANEL.nv", "");
    WriteFile(module_dir / "MORVANEL.dtf", c.exchange);
    const auto work_before = FilesUnder(work_dir);

    const RunResult r = Run({"DIFF"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    if (c.message.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << r.err;
    }
    EXPECT_EQ(ReadFile(module_dir / "MORVANEL.dtf"), Pair("FA", c.fa) + Pair("QAQ", zero));
    EXPECT_EQ(ReadFile(module_dir / "MORVANEL.v"), VarRecord("FA") + VarRecord("QAQ"));
    EXPECT_EQ(FilesUnder(work_dir), work_before);
  }
}

// Ten thousand records and ten thousand pairs: every name is looked up among
// all records, which must stay a walk of the list, not of the list per entry.
// The longest waits a script may give cost no more than a short one, and
// the run goes on exactly as without them.
TEST_F(FaultTest, TheLongestWaitsCostWhatShortOnesDo) {
  ASSERT_EQ(Run({}).exit_status, 0);
  const auto plain = ReadTrace(dir / "trace.txt");
  RunOptions options;
  options.time_limit_s = 30;  // a guard, not a speed target
  const RunResult r =
      RunHeadless({"--trace", (dir / "trace.txt").string(), "--module-dir", module_dir.string(),
                   "--chdir", work_dir.string()},
                  "wait-step 0C09\nwait 4294967295\nwait 4294967295\nclick left 550 312\n",
                  dir.path(), options);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::vector<std::string> texts, plain_texts;
  for (const TraceLine& t : ReadTrace(dir / "trace.txt")) texts.push_back(t.text);
  for (const TraceLine& t : plain) plain_texts.push_back(t.text);
  EXPECT_EQ(texts, plain_texts);
}

TEST_F(FaultTest, TenThousandRecordsWithTenThousandPairsAreImportedWhole) {
  const std::string names[] = {"FA", "QAQ", "E", "W", "K", "DF"};
  std::string variables, exchange;
  for (int k = 0; k < 10000; ++k) {
    const std::string& name = names[k % 6];
    variables += VarRecord(name, k < 6 ? 1 : 0);
    exchange += Pair(name, std::to_string(k));
  }
  WriteFile(module_dir / "MORVANEL.v", variables);
  WriteFile(module_dir / "MORVANEL.dtf", exchange);
  const RunResult r = Run({"DIFF"});
  ASSERT_FALSE(r.timed_out) << "the import did not finish";
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // The last pair of each name: 9996 to 9999 for the first four, 9994 and 9995 for the others.
  const char* last_values[] = {" 9.9960000000E+03", " 9.9970000000E+03", " 9.9980000000E+03",
                               " 9.9990000000E+03", " 9.9940000000E+03", " 9.9950000000E+03"};
  std::string expected;
  for (int k = 0; k < 6; ++k) expected += Pair(names[k], last_values[k]);
  EXPECT_EQ(ReadFile(module_dir / "MORVANEL.dtf"), expected);
}

#endif

}  // namespace
}  // namespace mv::test
