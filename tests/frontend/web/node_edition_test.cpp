// The WebAssembly build run by Node against the native program: the same
// scripted runs must give the same exit status, output, trace, module files
// and screenshots (pixel for pixel), each program in a directory of its own
// holding the picture set, as a lesson host would start it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "lesson/state.h"
#include "support/scenario.h"

namespace mv {
namespace {

namespace fs = test::fs;

// One start of the program: the module's parameters, the script, and the
// files placed beside the pictures before it starts.
struct Start {
  std::string tail;
  std::string script;
  int exit_status;  // the native program's, so a script that goes astray shows
  std::map<std::string, std::string> files = {};
};

// Runs that follow one another in the same directory, so a later one reads
// what an earlier one wrote.
struct Case {
  const char* name;
  const char* lang;
  std::vector<Start> starts;
};

constexpr int kTakeX = 90, kTakeY = 312;

// The board: each item opened, taken, dragged in two moves and dropped. The
// seventh commit ends the board.
std::string Board(const std::vector<int>& items, const std::string& shot_in_drag = "") {
  std::ostringstream s;
  s << "click left 90 312\nwait-step 0E13\nshot board.png\n";
  for (size_t i = 0; i < items.size(); ++i) {
    const lesson::CatalogueItem& item = lesson::kCatalogue[items[i] - 1];
    const int drop_x = 60 + 70 * int(i), drop_y = 40 + 25 * int(i);
    s << "click left " << item.xv + item.xs / 2 << ' ' << item.yv + item.ys / 2 << '\n'
      << "wait-step 151F\n"
      << "click left " << kTakeX << ' ' << kTakeY << "\nwait-step 1524\nwait 20\n"
      << "move " << (drop_x + kTakeX) / 2 << ' ' << (drop_y + kTakeY) / 2 << "\nwait 50\n";
    if (i == 0 && !shot_in_drag.empty()) s << "shot " << shot_in_drag << '\n';
    s << "move " << drop_x << ' ' << drop_y << "\nwait 50\nclick left\n"
      << (i + 1 == items.size() ? "wait-step 191C\n" : "wait-step 1A1A\n");
  }
  return s.str();
}

// The balanced pond: three scenes, then the verdict.
const std::vector<int> kBalanced = {7, 8, 9, 1, 5, 3, 6};
const std::string kBalancedOutcome =
    "wait 1300\nshot prompt.png\nkey enter\n"
    "wait-step 0A3C\nshot scene1.png\nkey enter\nwait-step 0B3F\n"
    "wait-step 0A3C\nshot scene2.png\nkey enter\nwait-step 0B3F\n"
    "wait-step 0A3C\nshot scene3.png\nkey enter\n"
    "wait-step 0C49\nshot verdict.png\n";

// A module file written by the reference host program.
std::string HostFile(const std::vector<std::string>& command) {
  test::TempDir dir;
  std::vector<std::string> args = {command[0], command[1], (dir / "file").string()};
  args.insert(args.end(), command.begin() + 2, command.end());
  const test::RunResult run = test::RunProgram(MORVANEL_HOST_BINARY, args);
  if (run.exit_status != 0) ADD_FAILURE() << "morvanel-host: " << run.err;
  return test::ReadFile(dir / "file");
}

std::vector<Case> Cases() {
  const std::string title = "wait-step 0C09\nshot title.png\n";
  const std::string title_exit = "click left 550 312\n";
  return {
      {"TitleExit", "en", {{"", title + title_exit, 0}}},
      {"RussianTitleCtrlBreak", "ru", {{"", title + "key ctrl-break\n", 255}}},
      {"HelpPageThenBoardExit",
       "en",
       {{"",
         title + "click left 90 312\nwait-step 0E13\nclick left 167 83\nwait-step 151F\n"
                 "shot framed.png\nclick left 200 312\nwait-step 0E13\nshot help.png\n"
                 "click left 550 306\nwait-step 0E13\nshot back.png\nclick left 540 320\n",
         0}}},
      {"BalancedPondToTheVerdict",
       "en",
       {{"", title + Board(kBalanced, "drag.png") + kBalancedOutcome + "key esc\n", 0}}},
      // The poison item: Esc leaves the scenes for the verdict; a click at the
      // final wait starts a new attempt on the board, whose Exit ends it.
      {"PoisonEscapeNewAttempt",
       "en",
       {{"",
         title + Board({10, 1, 2, 3, 4, 5, 6}) +
             "wait 1300\nkey enter\nwait-step 0A3C\nshot scene.png\nkey esc\n"
             "wait-step 0C49\nshot verdict.png\nclick left 300 200\nwait-step 0E13\n"
             "shot again.png\nclick left 540 320\n",
         0}}},
      {"DeclinedAtThePrompt",
       "en",
       {{"",
         title + Board({2, 4, 6, 8, 10, 1, 3}) +
             "wait 1300\nkey esc\nwait-step 0C09\nshot title-again.png\n" + title_exit,
         0}}},
      // Exported after an attempt, then imported: CH = 13 passes the title at
      // once; a name the module does not know is reported.
      {"ExchangeExportThenImport",
       "en",
       {{"DIFF",
         title + Board(kBalanced) + kBalancedOutcome + "key esc\n",
         0,
         {{"MORVANEL.v", HostFile({"vars", "write", "SBR", "CH", "KILKA"})}}},
        {"DIFF",
         "wait-step 0E13\nshot imported.png\nclick left 540 320\n",
         0,
         {{"MORVANEL.dtf", HostFile({"dtf", "write", "CH", "13"})}}},
        {"DIFF", "wait 500\n", 0, {{"MORVANEL.dtf", HostFile({"dtf", "write", "NOSUCH", "1"})}}}}},
      {"SnapshotSavedThenLoaded",
       "en",
       {{"save",
         title + Board({1, 2, 3, 4, 5, 6, 7}) + "wait 1300\nkey esc\nwait-step 0C09\n" + title_exit,
         0},
        {"load", "wait-step 0C09\nshot loaded.png\n" + title_exit, 0}}},
      {"DamagedVariablesFile",
       "en",
       {{"", "wait 100\n", 100, {{"MORVANEL.v", std::string(200, '\x7F')}}}}},
      {"ScriptUsedUp", "en", {{"", title, 124}}},
      {"StepNeverWritten", "en", {{"", "wait-step 0102 500\n", 125}}},
      {"ScriptError", "en", {{"", "wait 10\nbogus 3\n", 2}}},
  };
}

// What one run left behind, for comparing two runs.
struct Outcome {
  test::RunResult run;
  std::map<std::string, std::string> files;  // everything but the pictures
};

std::map<std::string, std::string> FilesBesidePictures(const fs::path& dir,
                                                       const fs::path& pictures) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (!fs::exists(pictures / name)) files[name] = test::ReadFile(entry.path());
  }
  return files;
}

// Node, the JavaScript file and the flags Node 20 needs before the program's own arguments.
struct Program {
  fs::path binary;
  std::vector<std::string> leading;
};

std::vector<Outcome> Play(const Program& program, const Case& c, const fs::path& dir) {
  const fs::path pictures = fs::path(MORVANEL_PICTURES_DIR) / c.lang;
  fs::copy(pictures, dir, fs::copy_options::recursive);
  std::vector<Outcome> outcomes;
  for (const Start& start : c.starts) {
    test::WriteFile(dir / "script.txt", start.script);
    for (const auto& [name, bytes] : start.files) test::WriteFile(dir / name, bytes);
    std::vector<std::string> args = program.leading;
    args.insert(args.end(), {"--headless", "--script", "script.txt", "--trace", "trace.txt",
                             "--module-dir", "."});
    if (!start.tail.empty()) args.insert(args.end(), {"--", start.tail});
    Outcome outcome;
    outcome.run = test::RunProgram(program.binary, args, {dir});
    outcome.files = FilesBesidePictures(dir, pictures);
    outcomes.push_back(outcome);
  }
  return outcomes;
}

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

std::string Name(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

class NodeEdition : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const fs::path script = fs::path(MORVANEL_WEB_BUILD_DIR) / "morvanel.js";
    const bool required = std::getenv("MORVANEL_REQUIRE_WEB") != nullptr;
    std::string missing;
    if (std::string(NODE_BINARY).empty())
      missing = "no node on this machine";
    else if (!fs::exists(script))
      missing = "no WebAssembly build at " + script.string() +
                " (emcmake cmake -S . -B build-web && cmake --build build-web; scripts/test.sh "
                "does this)";
    if (missing.empty()) {
      node_ = {NODE_BINARY, {"--no-experimental-fetch", script.string()}};
    } else if (required) {
      FAIL() << missing;
    } else {
      GTEST_SKIP() << missing;
    }
  }
  Program node_;
};

TEST_P(NodeEdition, RunsAsTheNativeProgramDoes) {
  const Case& c = GetParam();
  test::TempDir native_dir, node_dir;
  const std::vector<Outcome> native = Play({MORVANEL_BINARY, {}}, c, native_dir);
  const std::vector<Outcome> node = Play(node_, c, node_dir);
  ASSERT_EQ(native.size(), node.size());
  for (size_t i = 0; i < native.size(); ++i) {
    SCOPED_TRACE("start " + std::to_string(i + 1));
    const Outcome &want = native[i], &got = node[i];
    EXPECT_EQ(want.run.exit_status, c.starts[i].exit_status) << want.run.err;
    EXPECT_EQ(got.run.exit_status, want.run.exit_status) << got.run.err;
    EXPECT_EQ(got.run.err, want.run.err);
    EXPECT_EQ(got.run.out, want.run.out);
    ASSERT_FALSE(want.files.empty());
    std::vector<std::string> want_names, got_names;
    for (const auto& [name, bytes] : want.files) want_names.push_back(name);
    for (const auto& [name, bytes] : got.files) got_names.push_back(name);
    ASSERT_EQ(got_names, want_names);
    for (const auto& [name, bytes] : want.files) {
      if (fs::path(name).extension() != ".png") {
        EXPECT_EQ(got.files.at(name), bytes) << name;
        continue;
      }
      const std::optional<test::RgbImage> want_shot = test::ReadPng(native_dir / name);
      const std::optional<test::RgbImage> got_shot = test::ReadPng(node_dir / name);
      ASSERT_TRUE(want_shot && got_shot) << name;
      EXPECT_EQ(got_shot->width, 640);
      EXPECT_EQ(got_shot->height, 350);
      EXPECT_TRUE(got_shot->rgb == want_shot->rgb) << name << " differs";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, NodeEdition, testing::ValuesIn(Cases()), Name);

// What the WebAssembly build cannot do is refused before the module starts.
TEST_F(NodeEdition, RefusesTheSharedCommunicationAreaFile) {
  test::TempDir dir;
  std::vector<std::string> args = node_.leading;
  args.insert(args.end(), {"--headless", "--comm-area", "comm.bin"});
  const test::RunResult run = test::RunProgram(node_.binary, args, {dir});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_NE(run.err.find("cannot share the communication area file comm.bin"), std::string::npos)
      << run.err;
}

// Without --module-dir the module's files go beside the program: beside its
// script, not beside Node.
TEST_F(NodeEdition, ModuleFilesGoBesideTheScript) {
  test::TempDir program_dir, run_dir;
  const fs::path script = node_.leading.back();
  fs::copy_file(script, program_dir / "morvanel.js");
  fs::copy_file(script.parent_path() / "morvanel.wasm", program_dir / "morvanel.wasm");
  fs::copy(fs::path(MORVANEL_PICTURES_DIR) / "en", run_dir.path(), fs::copy_options::recursive);
  test::WriteFile(run_dir / "script.txt", "wait-step 0C09\nkey ctrl-break\n");
  const fs::path beside_node = fs::path(NODE_BINARY).parent_path() / "MORVANEL.v";
  const bool was_beside_node = fs::exists(beside_node);
  const test::RunResult run =
      test::RunProgram(node_.binary,
                       {node_.leading[0], (program_dir / "morvanel.js").string(), "--headless",
                        "--script", "script.txt"},
                       {run_dir});
  EXPECT_EQ(run.exit_status, 255) << run.err;
  for (const char* name : {"MORVANEL.v", "MORVANEL.nv", "MORVANEL.ds"})
    EXPECT_TRUE(fs::exists(program_dir / name)) << name;
  EXPECT_FALSE(fs::exists(run_dir / "MORVANEL.v"));
  EXPECT_EQ(fs::exists(beside_node), was_beside_node) << beside_node;
}

}  // namespace
}  // namespace mv
