// The real program, headless, with a host's files beside it: what a lesson
// host sees of a run in the module's files, the trace and the communication
// area. The host's files are written and read with morvanel-host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace mv::test {
namespace {

#if defined(MORVANEL_BINARY) && defined(MORVANEL_HOST_BINARY)

// The block's size and the offsets of the two fields the save and load test patches in the raw
// bytes.
constexpr size_t kSnapshotBytes = 8846;
constexpr size_t kCHOffset = 8841;
constexpr size_t kReservedEOffset = 16;

// Items 1 to 7 of the catalogue: x, y, width, height.
constexpr int kFirstSevenItems[7][4] = {{32, 48, 271, 71},  {328, 48, 159, 63}, {504, 48, 107, 55},
                                        {32, 152, 127, 55}, {176, 144, 79, 71}, {272, 160, 112, 79},
                                        {544, 128, 64, 124}};

// Leaves at once through the title's Exit button.
constexpr const char* kExitAtTitle = "wait-step 0C09\nclick left 550 312\n";
// Leaves through the board's exit button once the board polls.
constexpr const char* kExitAtBoard = "wait-step 0E13\nclick left 540 320\n";

// Enter on the title, items 1 to 7 each opened, taken, dropped at (10, 10)
// and committed by the press that ends the drag; Enter at the prompt, Esc in
// the first scene and Esc at the final wait.
std::string WholeAttempt() {
  std::string s = "key enter\nwait-step 0E13\n";
  for (int k = 0; k < 7; ++k) {
    const auto& item = kFirstSevenItems[k];
    // Aims at the middle of the item: the first, at 32, 48 and 271 by 71, is clicked at 32 + 135 =
    // 167 and 48 + 35 = 83, with halves cut off.
    s += "click left " + std::to_string(item[0] + item[2] / 2) + " " +
         std::to_string(item[1] + item[3] / 2) + "\n";
    s += "wait-step 151F\nclick left 90 312\nwait-step 1524\n";
    s += "move 10 10\nwait 20\ndown left\n";
    // The seventh drop leads to another step than the six before it, so waiting for 1918 there
    // would not match. The button is held until the step appears and released only afterwards.
    s += k < 6 ? "wait-step 1918\n" : "wait-step 191C\n";
    s += "up left\n";
  }
  s += "wait 1500\nkey enter\nwait-step 0A3C\nkey esc\nwait-step 0C49\nkey esc\n";
  return s;
}

// Keeps the module's directory apart from the working directory, so a test can tell in which of
// them a file lands. Every run writes its trace and communication area under the same two names;
// read the results of one run before starting the next.
class HostScenarioTest : public ::testing::Test {
 protected:
  HostScenarioTest() {
    fs::create_directories(module_dir);
    fs::create_directories(work_dir);
  }

  RunResult Host(const std::vector<std::string>& args) {
    return RunProgram(MORVANEL_HOST_BINARY, args, {dir.path()});
  }
  // Returns void because the ASSERT macros require it; a failure leaves this helper, and the
  // calling test goes on.
  void HostOk(const std::vector<std::string>& args) {
    RunResult r = Host(args);
    ASSERT_EQ(r.exit_status, 0) << r.err;
  }

  // Runs the program; the overload below with a single name only builds a path. Everything after
  // "--" goes to the module as its own parameters, the rest steers the headless run.
  RunResult Module(const std::string& script, const std::vector<std::string>& params) {
    std::vector<std::string> args = {"--trace",
                                     (dir / "trace.txt").string(),
                                     "--comm-area",
                                     (dir / "comm.bin").string(),
                                     "--module-dir",
                                     module_dir.string(),
                                     "--chdir",
                                     work_dir.string(),
                                     "--"};
    args.insert(args.end(), params.begin(), params.end());
    return RunHeadless(args, script, dir.path());
  }

  std::vector<TraceLine> Trace() const { return ReadTrace(dir / "trace.txt"); }
  bool TraceHas(const std::string& line) const {
    for (const TraceLine& t : Trace())
      if (t.text == line) return true;
    return false;
  }
  // The host's two words: the exit code at offset 0, the step code at 2.
  std::pair<uint16_t, uint16_t> CommWords() const {
    // A missing or short area gives FFFFh twice, a pair that no test expects, so the comparison
    // fails without reading past the end.
    const std::string bytes = ReadFile(dir / "comm.bin");
    if (bytes.size() < 4) return {0xFFFF, 0xFFFF};
    auto word = [&](size_t at) {
      // Low byte first: 09 0C gives 0C09h. The casts to uint8_t keep a byte of 80h or more from
      // being sign-extended into the upper half.
      return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
    };
    return {word(0), word(2)};
  }
  fs::path Module(const char* name) const { return module_dir / name; }

  TempDir dir;
  fs::path module_dir = dir / "lesson";
  fs::path work_dir = dir / "work";
};

// The three catalogue and snapshot files are created even when no parameter asks for them, but the
// exchange file is not. The second host word still holds the step at which the program was left.
TEST_F(HostScenarioTest, ARunWithoutParametersLeavesEmptyModuleFiles) {
  RunResult r = Module(kExitAtTitle, {});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  for (const char* name : {"MORVANEL.v", "MORVANEL.nv", "MORVANEL.ds"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(Module(name)));
    EXPECT_EQ(fs::file_size(Module(name)), 0u);
  }
  EXPECT_FALSE(fs::exists(Module("MORVANEL.dtf")));
  EXPECT_TRUE(fs::is_empty(work_dir)) << "module files live in the module's directory";
  EXPECT_EQ(CommWords(), std::make_pair(uint16_t(0), uint16_t(0x0C09)));
}

TEST_F(HostScenarioTest, AWholeAttemptExportsTheSums) {
  // KILKA gets 0 in its last field, where a bare name gets 1, and it is absent from the exported
  // file below; the other two appear in the order listed here.
  HostOk({"vars", "write", Module("MORVANEL.v").string(), "SBR", "KILKA:1:0", "CH"});
  RunResult r = Module(WholeAttempt(), {"DIFF"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  ASSERT_TRUE(TraceHas("0C49")) << "the attempt reached its final wait";
  // Items 1 to 7 add up their codes to 95; the last key read was Esc.
  EXPECT_EQ(ReadFile(Module("MORVANEL.dtf")),
            "SBR\r\n 9.5000000000E+01\r\nCH\r\n 2.7000000000E+01\r\n");
  // The name differs from the file's only in letter case, so the tool has to find it regardless of
  // case.
  RunResult listed = Host({"dtf", "read", Module("morvanel.DTF").string()});
  EXPECT_EQ(listed.out, "SBR\t 9.5000000000E+01\nCH\t 2.7000000000E+01\n");
  EXPECT_EQ(CommWords(), std::make_pair(uint16_t(0), uint16_t(0x0C49)));
}

TEST_F(HostScenarioTest, AnImportedEnterPassesTheTitleAtOnce) {
  HostOk({"vars", "write", Module("MORVANEL.v").string(), "CH"});
  // 13 is the code of Enter. It is imported before the title is reached, so the script needs no
  // key there and waits only for the board.
  HostOk({"dtf", "write", Module("MORVANEL.dtf").string(), "CH", "13"});
  RunResult r = Module(kExitAtBoard, {"1", "diff"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::vector<uint16_t> steps = StepCodes(Trace());
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(std::vector<uint16_t>(steps.begin(), steps.begin() + 3),
            (std::vector<uint16_t>{0x1004, 0x1005, 0x1108}))
      << "no wait on the title";
  EXPECT_EQ(ReadFile(Module("MORVANEL.dtf")), "CH\r\n 0.0000000000E+00\r\n")
      << "the board start clears CH";
}

TEST_F(HostScenarioTest, SaveWritesTheBlockAndLoadRestoresIt) {
  RunResult first = Module(kExitAtTitle, {"save"});
  ASSERT_EQ(first.exit_status, 0) << first.err;
  std::string block = ReadFile(Module("MORVANEL.ds"));
  ASSERT_EQ(block.size(), kSnapshotBytes);
  RunResult decoded = Host({"snapshot", Module("MORVANEL.ds").string()});
  ASSERT_EQ(decoded.exit_status, 0) << decoded.err;
  // The comma belongs to the search text: without it 100 would match as well as 10.
  EXPECT_NE(decoded.out.find("\"KI\": 10,"), std::string::npos) << decoded.out;
  EXPECT_NE(decoded.out.find("\"ZZ\": \"save\","), std::string::npos);
  EXPECT_NE(decoded.out.find("\"XV\": [32, 328, 504, 32, 176, 272, 544, 40, 408, 400],"),
            std::string::npos);

  // A block with Enter in CH and a mark in the reserved E, which the lesson never touches.
  block[kCHOffset] = 13;
  // D2h 04h, low byte first, is 04D2h = 1234, the number looked for after the second run. Finding
  // it there shows that LOAD took in the whole block and SAVE wrote it out again. The cast is
  // needed because D2h does not fit a signed char.
  block[kReservedEOffset] = char(0xD2);
  block[kReservedEOffset + 1] = char(0x04);
  WriteFile(Module("MORVANEL.ds"), block);
  RunResult second = Module(kExitAtBoard, {"LOAD", "SAVE"});
  ASSERT_EQ(second.exit_status, 0) << second.err;
  const std::vector<uint16_t> steps = StepCodes(Trace());
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps[2], 0x1108) << "the restored Enter passes the title at once";
  decoded = Host({"snapshot", Module("MORVANEL.ds").string()});
  EXPECT_NE(decoded.out.find("\"E\": 1234,"), std::string::npos) << decoded.out;
  EXPECT_NE(decoded.out.find("\"ZZ\": \"LOAD\","), std::string::npos);
  EXPECT_EQ(fs::file_size(Module("MORVANEL.ds")), kSnapshotBytes);
}

TEST_F(HostScenarioTest, APartialVariablesRecordEndsWithRunTimeError100) {
  // A record takes 165 bytes, so 200 bytes are one whole record and 35 bytes of a second, and the
  // read of that one fails. The parameters ask for both import and snapshot, yet neither file
  // appears, because the error comes first.
  WriteFile(Module("MORVANEL.v"), std::string(200, '\x03'));
  RunResult r = Module(kExitAtTitle, {"DIFF", "save"});
  EXPECT_EQ(r.exit_status, 100) << r.err;
  EXPECT_NE(r.err.find("Runtime error 100"), std::string::npos) << r.err;
  std::vector<std::string> lines;
  for (const TraceLine& t : Trace()) lines.push_back(t.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"sound 1000", "nosound", "exit 100"}))
      << "the lesson never starts";
  EXPECT_FALSE(fs::exists(Module("MORVANEL.dtf")));
  EXPECT_FALSE(fs::exists(Module("MORVANEL.ds"))) << "the snapshot is opened after the catalogues";
  EXPECT_EQ(CommWords().first, 100);
}

TEST_F(HostScenarioTest, AnUnlistedNameStopsAndStillExports) {
  HostOk({"vars", "write", Module("MORVANEL.v").string(), "SBR"});
  HostOk({"dtf", "write", Module("MORVANEL.dtf").string(), "SBR", "7", "nope", "1"});
  // The script is empty: the program has to end by itself. SBR is set to 7 before the unknown name
  // stops the import, and the end-of-run export still writes it, since a fatal stop ends with code
  // 0.
  RunResult r = Module("", {"DIFF"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.err.find("Cannot found variable NOPE in program!"), std::string::npos) << r.err;
  EXPECT_FALSE(TraceHas("1004")) << "the lesson never starts";
  EXPECT_EQ(ReadFile(Module("MORVANEL.dtf")), "SBR\r\n 7.0000000000E+00\r\n");
}

TEST_F(HostScenarioTest, HostConvertsRealsAsTheImportDoes) {
  struct Case {
    const char* text;
    const char* out;
  };
  // For -12.5 the exponent byte 84h gives 2^3, and C8h is the sign bit 80h plus 48h, a fraction of
  // 0.5625: 1.5625 * 8 = 12.5. Blanks around a number and a small e are accepted.
  const Case cases[] = {
      {"5", "830000000020  5.0000000000E+00\n"},
      {" 5.0000000000e+00  ", "830000000020  5.0000000000E+00\n"},
      {"-12.5", "8400000000C8 -1.2500000000E+01\n"},
      {"0", "000000000000  0.0000000000E+00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RunResult r = Host({"real48", c.text});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // 1E39 is well formed but beyond the largest Real48, about 1.7E38. A refused text gives nothing
  // on standard output, only a message and status 1.
  for (const char* bad : {"", "5x", "1E39", " R"}) {
    SCOPED_TRACE(bad);
    RunResult r = Host({"real48", bad});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.err.empty());
  }
}

TEST_F(HostScenarioTest, HostVariablesFileRecords) {
  // The two fields after a name are optional and become 1 and 1, as the listing of SBR shows.
  HostOk({"vars", "write", Module("v").string(), "SBR", "CH:1:0", "X:2:255"});
  EXPECT_EQ(fs::file_size(Module("v")), 3u * 165u);
  RunResult listed = Host({"vars", "list", Module("V").string()});
  EXPECT_EQ(listed.out, "SBR 1 1\nCH 1 0\nX 2 255\n");
  // Seven stray bytes follow the three records. The listing still prints the whole records and
  // reports the rest through its exit status.
  WriteFile(Module("v"), ReadFile(Module("v")) + "partial");
  listed = Host({"vars", "list", Module("v").string()});
  EXPECT_EQ(listed.exit_status, 1);
  EXPECT_EQ(listed.out, "SBR 1 1\nCH 1 0\nX 2 255\n");
  // 256 does not fit the one-byte field, for which 255 above is still accepted; the next line
  // tries a name that is too long for its record.
  EXPECT_EQ(Host({"vars", "write", Module("w").string(), "X:1:256"}).exit_status, 1);
  EXPECT_EQ(Host({"vars", "write", Module("w").string(), std::string(132, 'N')}).exit_status, 1);
}

#endif

}  // namespace
}  // namespace mv::test
