// The real program in surroundings a host or another program makes hostile:
// links and pipes in place of its files, a kill at any write, runs side by
// side on one directory, a communication-area file cut short, signals and a
// closed standard error, and odd names. Each ends as the failure rules say
// and leaves alone what it has no business changing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/scenario.h"
#include "support/x_session.h"

namespace mv::test {
namespace {

#if defined(MORVANEL_BINARY)

using namespace std::chrono_literals;

constexpr const char* kExitAtTitle = "wait-step 0C09\nclick left 550 312\n";
// Waits at the title until a signal or the test ends the run.
constexpr const char* kWaitAtTitle = "wait-step 0C09\nwait-step FFFF 2000000000\n";

std::string VarRecord(const std::string& name) {
  std::string record(165, '\0');
  record[0] = char(name.size());
  record.replace(1, name.size(), name);
  record[132] = record[133] = 1;
  return record;
}

// A variables file of count flagged names (FA is registered; the others are
// exported with FA's bytes read through their own registrations: all the
// lesson's integers are taken as 6-byte reals, which any bytes are).
struct HostFiles {
  std::string variables, exchange;
};

HostFiles ManyPairs(int count) {
  static const char* kNames[] = {"FA", "QAQ", "DF", "K", "B1", "E", "W"};
  HostFiles files;
  for (int i = 0; i < count; ++i) {
    const std::string name = kNames[i % 7];
    files.variables += VarRecord(name);
    files.exchange += name + "\r\n" + std::to_string(i % 7 + 1) + "\r\n";
  }
  return files;
}

std::string Contents(const fs::path& p) {
  return ReadFile(p);
}

std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

uint16_t Word(const fs::path& comm_area, size_t offset) {
  const std::string bytes = ReadFile(comm_area);
  return bytes.size() < offset + 2
             ? 0xFFFF
             : uint16_t(uint8_t(bytes[offset]) | uint8_t(bytes[offset + 1]) << 8);
}

class HostileHostTest : public ::testing::Test {
 protected:
  HostileHostTest() {
    fs::create_directories(module_dir);
    fs::create_directories(work_dir);
    fs::create_directories(outside);
    WriteFile(work_dir / "standart.vo", "FA\r\n");
  }

  std::vector<std::string> Args(const std::vector<std::string>& params,
                                const std::string& trace = "trace.txt",
                                const std::string& comm = "comm.bin") const {
    std::vector<std::string> args = {"--trace",
                                     (dir / trace).string(),
                                     "--comm-area",
                                     (dir / comm).string(),
                                     "--module-dir",
                                     module_dir.string(),
                                     "--chdir",
                                     work_dir.string(),
                                     "--"};
    args.insert(args.end(), params.begin(), params.end());
    return args;
  }
  RunResult Run(const std::vector<std::string>& params, const std::string& script = kExitAtTitle) {
    RunOptions options;
    options.time_limit_s = 60;  // a pipe that blocks the program would hang it for ever
    return RunHeadless(Args(params), script, dir.path(), options);
  }
  // Starts a headless run of its own, its output in files under dir.
  pid_t Start(const std::vector<std::string>& params, const std::string& script,
              const std::string& tag = "run") {
    WriteFile(dir / (tag + ".script"), script);
    std::vector<std::string> args = {MorvanelBinary().string(), "--headless", "--script",
                                     (dir / (tag + ".script")).string()};
    for (const std::string& a : Args(params, tag + ".trace", tag + ".comm")) args.push_back(a);
    return Spawn(args, dir / (tag + ".out"), dir / (tag + ".err"));
  }
  std::string TraceEnd() const {
    const auto trace = ReadTrace(dir / "trace.txt");
    return trace.empty() ? "" : trace.back().text;
  }

  TempDir dir;
  fs::path module_dir = dir / "lesson";
  fs::path work_dir = dir / "work";
  fs::path outside = dir / "outside";
};

// --- links and files of other kinds -------------------------------------------

TEST_F(HostileHostTest, LinksAndPipesInPlaceOfTheModulesFilesAreRefusedAndLeftAlone) {
  const std::string outside_bytes(20000, 'o');
  struct Case {
    const char* file;
    std::vector<std::string> params;
    const char* trace_end;  // the outcome of a file that cannot be used
  };
  const Case cases[] = {
      {"MORVANEL.v", {"DIFF", "save"}, "exit 5"},           // before the lesson starts
      {"MORVANEL.nv", {"DIFF", "save"}, "exit 5"},          // likewise
      {"MORVANEL.dtf", {"DIFF", "save"}, "exit 5"},         // the export's create
      {"MORVANEL.ds", {"DIFF", "load", "save"}, "exit 0"},  // snapshot errors are silent
  };
  enum class Kind { kLinkOut, kDanglingLink, kPipe };
  for (Kind kind : {Kind::kLinkOut, Kind::kDanglingLink, Kind::kPipe}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " as " +
                   (kind == Kind::kLinkOut ? "a link out"
                    : kind == Kind::kPipe  ? "a pipe"
                                           : "a dangling link"));
      fs::remove_all(module_dir);
      fs::remove_all(outside);
      fs::create_directories(module_dir);
      fs::create_directories(outside);
      WriteFile(outside / "target", outside_bytes);
      WriteFile(module_dir / "MORVANEL.v", VarRecord("FA"));
      WriteFile(module_dir / "MORVANEL.dtf", "FA\r\n7\r\n");
      const fs::path own = module_dir / c.file;
      fs::remove(own);
      const fs::path target = outside / (kind == Kind::kLinkOut ? "target" : "none");
      if (kind == Kind::kPipe)
        ASSERT_EQ(mkfifo(own.c_str(), 0644), 0);
      else
        fs::create_symlink(target, own);
      const RunResult r = Run(c.params);
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.exit_status, std::stoi(c.trace_end + 5)) << r.err;
      EXPECT_EQ(TraceEnd(), c.trace_end);
      EXPECT_EQ(Contents(outside / "target"), outside_bytes);
      EXPECT_EQ(NamesIn(outside), std::vector<std::string>{"target"});
      if (kind == Kind::kPipe) {
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(own)));
      } else {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(own)));
        EXPECT_EQ(fs::read_symlink(own), target);
      }
    }
  }
}

// A pixel in the middle of a screenshot; none when there is no shot.
uint32_t ShotPixel(const fs::path& png) {
  const std::optional<RgbImage> shot = ReadPng(png);
  return shot && shot->width == 640 ? shot->pixel(320, 100) : 0xFFFFFFFF;
}

TEST_F(HostileHostTest, APictureMayBeALinkButNotAPipe) {
  WritePcx(outside / "title.pcx", IndexImage(640, 350, 4));
  const std::string script = "wait-step 0C09\nshot shot.png\nclick left 550 312\n";
  fs::create_symlink(outside / "title.pcx", work_dir / "A-2.pcx");
  RunResult r = Run({}, script);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(ShotPixel(dir / "shot.png"), kEgaColours[4]) << "drawn through the link";

  fs::remove(work_dir / "A-2.pcx");
  ASSERT_EQ(mkfifo((work_dir / "A-2.pcx").c_str(), 0644), 0);
  r = Run({}, script);
  EXPECT_FALSE(r.timed_out) << "the open waited on the pipe";
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(ShotPixel(dir / "shot.png"), kEgaColours[0]) << "nothing drawn";
}

// --- whole files at every moment ----------------------------------------------

bool StraceWorks() {
  return OnPath("strace") && Shell("strace -f -o /dev/null true >/dev/null 2>&1");
}

// A program under strace with the arguments given (options first); the
// leak checker will not run under a tracer.
RunResult RunTraced(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> all = {"ASAN_OPTIONS=detect_leaks=0", "strace"};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/env", all, options);
}

TEST_F(HostileHostTest, AKillAtAnyWriteLeavesTheOldFilesOrTheNewOnesWhole) {
  if (!StraceWorks()) GTEST_SKIP() << "needs strace, allowed to trace";
  const HostFiles host = ManyPairs(30);
  const std::string old_snapshot(9000, '\x5A');  // longer than the block: the tail stays
  auto lay_out = [&] {
    WriteFile(module_dir / "MORVANEL.v", host.variables);
    WriteFile(module_dir / "MORVANEL.nv", "N\r\n");
    WriteFile(module_dir / "MORVANEL.dtf", host.exchange);
    WriteFile(module_dir / "MORVANEL.ds", old_snapshot);
  };
  lay_out();
  WriteFile(dir / "script.txt", kExitAtTitle);
  auto command = [&](const std::string& inject) {
    // The leak checker will not run under a tracer.
    std::string line = "ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null " + inject + " " +
                       MorvanelBinary().string() + " --headless --script " +
                       (dir / "script.txt").string();
    for (const std::string& a : Args({"DIFF", "save"})) line += " '" + a + "'";
    return line + " >/dev/null 2>&1";
  };
  // The run left alone gives the new files.
  ASSERT_TRUE(Shell(command("")));
  const std::string new_exchange = Contents(module_dir / "MORVANEL.dtf");
  const std::string new_snapshot = Contents(module_dir / "MORVANEL.ds");
  ASSERT_NE(new_exchange, host.exchange);
  ASSERT_NE(new_snapshot, old_snapshot);
  ASSERT_EQ(new_snapshot.substr(8846), old_snapshot.substr(8846));

  int killed_before_the_export_was_in_place = 0;
  // True when the run ended by itself, the kill never having come.
  auto kill_at = [&](const std::string& inject) {
    SCOPED_TRACE(inject);
    lay_out();
    const bool ended = Shell(command(inject));
    const std::string exchange = Contents(module_dir / "MORVANEL.dtf");
    const std::string snapshot = Contents(module_dir / "MORVANEL.ds");
    EXPECT_TRUE(exchange == host.exchange || exchange == new_exchange) << exchange.size();
    EXPECT_TRUE(snapshot == old_snapshot || snapshot == new_snapshot) << snapshot.size();
    EXPECT_EQ(Contents(module_dir / "MORVANEL.v"), host.variables);
    if (exchange == host.exchange && !ended) ++killed_before_the_export_was_in_place;
    return ended;
  };
  int writes = 1;
  while (writes < 1000 && !kill_at("-e inject=write:signal=KILL:when=" + std::to_string(writes)))
    ++writes;
  // Each file put in place is synced, renamed, and its directory synced.
  for (int n = 1; n <= 6; ++n)
    EXPECT_FALSE(kill_at("-e inject=fsync:signal=KILL:when=" + std::to_string(n)));
  for (int n = 1; n <= 3; ++n)
    EXPECT_FALSE(kill_at("-e inject=rename:signal=KILL:when=" + std::to_string(n)));
  // Every line of the export is a write of its own: each was a place to die.
  EXPECT_GE(writes, 60);
  EXPECT_GE(killed_before_the_export_was_in_place, 60);
  // The next run clears what the killed ones left beside the files.
  ASSERT_TRUE(Shell(command("")));
  EXPECT_EQ(NamesIn(module_dir),
            (std::vector<std::string>{"MORVANEL.ds", "MORVANEL.dtf", "MORVANEL.nv", "MORVANEL.v"}));
}

// A write, sync or rename that fails (a full disk, a failing medium) ends as
// the failure rules say, and the host's files are the old ones or the new
// ones byte for byte, with nothing left beside them.
TEST_F(HostileHostTest, AWriteErrorAtAnyWriteLeavesTheOldFilesOrTheNewOnesWhole) {
  if (!StraceWorks()) GTEST_SKIP() << "needs strace, allowed to trace";
  const HostFiles host = ManyPairs(30);
  const std::string old_snapshot(9000, '\x5A');
  auto lay_out = [&] {
    WriteFile(module_dir / "MORVANEL.v", host.variables);
    WriteFile(module_dir / "MORVANEL.nv", "N\r\n");
    WriteFile(module_dir / "MORVANEL.dtf", host.exchange);
    WriteFile(module_dir / "MORVANEL.ds", old_snapshot);
  };
  lay_out();
  WriteFile(dir / "script.txt", kExitAtTitle);
  auto run = [&](const std::string& inject) {
    std::vector<std::string> args = {"-f", "-o", "/dev/null"};
    if (!inject.empty()) args.insert(args.end(), {"-e", inject});
    args.insert(args.end(), {MorvanelBinary().string(), "--headless", "--script",
                             (dir / "script.txt").string()});
    for (const std::string& a : Args({"DIFF", "save"})) args.push_back(a);
    return RunTraced(args, RunOptions{dir.path(), 60});
  };
  ASSERT_EQ(run("").exit_status, 0);
  const std::string new_exchange = Contents(module_dir / "MORVANEL.dtf");
  const std::string new_snapshot = Contents(module_dir / "MORVANEL.ds");
  ASSERT_NE(new_exchange, host.exchange);
  const std::vector<std::string> own_files = {"MORVANEL.ds", "MORVANEL.dtf", "MORVANEL.nv",
                                              "MORVANEL.v"};

  for (const auto& [error, run_time_error] : {std::pair{"ENOSPC", 101}, {"EIO", 29}}) {
    int export_failed = 0, save_failed = 0;
    // True when the run went as if nothing had failed.
    auto fail_at = [&](const std::string& call, int n) {
      const std::string inject =
          "inject=" + call + ":error=" + error + ":when=" + std::to_string(n);
      SCOPED_TRACE(inject);
      lay_out();
      const RunResult r = run(inject);
      const std::string exchange = Contents(module_dir / "MORVANEL.dtf");
      const std::string snapshot = Contents(module_dir / "MORVANEL.ds");
      EXPECT_TRUE(exchange == host.exchange || exchange == new_exchange) << exchange.size();
      EXPECT_TRUE(snapshot == old_snapshot || snapshot == new_snapshot) << snapshot.size();
      EXPECT_EQ(Contents(module_dir / "MORVANEL.v"), host.variables);
      EXPECT_EQ(NamesIn(module_dir), own_files);
      // In the sanitizer build the first writes are the sanitizers' own, at
      // start, and a failed one ends the process their way.
      if (r.err.find("SanitizerTool: CHECK failed") != std::string::npos) return false;
      if (r.exit_status == run_time_error || (call != "write" && r.exit_status == 29)) {
        // The export failed: the run ended in the exit procedure, before the save.
        EXPECT_EQ(exchange, host.exchange);
        EXPECT_EQ(snapshot, old_snapshot);
        EXPECT_NE(r.err.find("Runtime error"), std::string::npos) << r.err;
        ++export_failed;
      } else if (r.exit_status == 2) {
        EXPECT_NE(r.err.find("cannot write the trace"), std::string::npos) << r.err;
      } else {
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(exchange, new_exchange);
        if (snapshot == old_snapshot) ++save_failed;
      }
      return r.exit_status == 0 && exchange == new_exchange && snapshot == new_snapshot;
    };
    int writes = 1;
    while (writes < 1000 && !fail_at("write", writes)) ++writes;
    for (int n = 1; n <= 6; ++n) fail_at("fsync", n);
    for (int n = 1; n <= 3; ++n) fail_at("rename", n);
    SCOPED_TRACE(error);
    EXPECT_GE(writes, 60);
    EXPECT_GE(export_failed, 60) << "every line of the export is a write that may fail";
    EXPECT_GE(save_failed, 1);
  }
}

// A run clears what killed runs left, and nothing else: not a person's file
// that happens to look like one, not one a live writer holds.
TEST_F(HostileHostTest, OnlyReplacementsThatKilledRunsLeftAreCleared) {
  const std::string gone = "99999999";  // above any process id the system gives
  const std::string live = std::to_string(getpid());
  const std::vector<std::string> kept = {
      ".notes.2019-05-07",
      ".budget.2020-12-31",
      ".MORVANEL.dtf." + gone + "-1-2",
      ".morvanel~MORVANEL.dtf~" + live + "~0123456789ab",  // its writer is alive
      ".morvanel~MORVANEL.dtf~" + gone + "~0123456789ac",  // held locked
      ".morvanel~MORVANEL.dtf~" + gone + "~0123456789a",   // not a name of ours
      ".morvanel~MORVANEL.dtf~" + gone + "~0123456789AD",  // nor this
  };
  const std::vector<std::string> cleared = {
      ".morvanel~MORVANEL.dtf~" + gone + "~0123456789ae",
      ".morvanel~a~b~" + gone + "~fedcba987654",
  };
  for (const std::string& name : kept) WriteFile(module_dir / name, name);
  for (const std::string& name : cleared) WriteFile(module_dir / name, name);
  const std::string link = ".morvanel~MORVANEL.ds~" + gone + "~0123456789af";
  fs::create_symlink(outside / "target", module_dir / link);
  WriteFile(outside / "target", "outside");
  const int held = open((module_dir / kept[4]).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const RunResult r = Run({});
  close(held);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  for (const std::string& name : kept) EXPECT_EQ(Contents(module_dir / name), name) << name;
  for (const std::string& name : cleared) EXPECT_FALSE(fs::exists(module_dir / name)) << name;
  EXPECT_TRUE(fs::is_symlink(module_dir / link));
  EXPECT_EQ(Contents(outside / "target"), "outside");
}

// A trace or a shot outside the module's directory: what killed runs leave
// beside them is cleared by the next run that writes there.
TEST_F(HostileHostTest, ReplacementsKilledRunsLeftBesideATraceOrAShotAreCleared) {
  if (!StraceWorks()) GTEST_SKIP() << "needs strace, allowed to trace";
  const fs::path out = dir / "out";
  fs::create_directories(out);
  WriteFile(dir / "s.txt",
            "wait-step 0C09\nshot " + (out / "shot.png").string() + "\nclick left 550 312\n");
  auto run = [&](const std::string& inject) {
    std::vector<std::string> args = {"-f", "-o", "/dev/null"};
    if (!inject.empty()) args.insert(args.end(), {"-e", inject});
    args.insert(args.end(), {MorvanelBinary().string(), "--headless", "--script",
                             (dir / "s.txt").string(), "--trace", (out / "trace.txt").string(),
                             "--module-dir", module_dir.string(), "--chdir", work_dir.string()});
    return RunTraced(args, RunOptions{dir.path(), 60});
  };
  // The shot is synced first; each kill leaves the trace's replacement, the
  // second also the shot's, and each run clears what the one before left.
  auto left = [&] {
    const std::vector<std::string> names = NamesIn(out);
    return std::count_if(names.begin(), names.end(),
                         [](const std::string& name) { return name[0] == '.'; });
  };
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(run("inject=fsync:signal=KILL:when=" + std::to_string(n)).exit_status, -1);
    EXPECT_GE(left(), 1) << "the kill left no replacement";
    EXPECT_LE(left(), 2) << "replacements pile up";
  }
  ASSERT_EQ(run("").exit_status, 0);
  EXPECT_EQ(NamesIn(out), (std::vector<std::string>{"shot.png", "trace.txt"}));
}

TEST_F(HostileHostTest, AShotThatFailsLeavesTheFileItWasToReplace) {
  const std::string old_shot(3000, 'p');
  WriteFile(dir / "shot.png", old_shot);
  WriteFile(dir / "s.txt", "wait-step 0C09\nshot " + (dir / "shot.png").string() + "\n");
  // Every write to a file fails as on a full disk (the limit's signal is the
  // program's to ignore); standard error is a pipe.
  const RunResult failed =
      RunProgram("/bin/bash", {"-c", "ulimit -f 0; exec \"$0\" \"$@\"", MorvanelBinary().string(),
                               "--headless", "--script", (dir / "s.txt").string(), "--chdir",
                               work_dir.string(), "--module-dir", module_dir.string()});
  EXPECT_EQ(failed.exit_status, 2);
  EXPECT_NE(failed.err.find("cannot write " + (dir / "shot.png").string()), std::string::npos)
      << failed.err;
  EXPECT_EQ(Contents(dir / "shot.png"), old_shot);
  EXPECT_EQ(NamesIn(dir),
            (std::vector<std::string>{"lesson", "outside", "s.txt", "shot.png", "work"}));

  // A device is written in place, never replaced nor removed.
  if (geteuid() != 0) return;
  ASSERT_EQ(mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  WriteFile(dir / "s.txt", "wait-step 0C09\nshot " + (dir / "full").string() + "\n");
  const RunResult r = RunMorvanel({"--headless", "--script", (dir / "s.txt").string(), "--chdir",
                                   work_dir.string(), "--module-dir", module_dir.string()});
  EXPECT_EQ(r.exit_status, 2) << r.err;
  EXPECT_TRUE(fs::is_character_file(dir / "full"));
  EXPECT_EQ(NamesIn(dir),
            (std::vector<std::string>{"full", "lesson", "outside", "s.txt", "shot.png", "work"}));
}

// A host may leave the module's files writable in a directory the learner
// cannot add files to, or one marked read-only: no replacement can be made
// beside them, so they are written in place.
TEST_F(HostileHostTest, WritableFilesInADirectoryThatTakesNoNewFileAreWrittenInPlace) {
  if (geteuid() != 0 || !OnPath("setpriv")) GTEST_SKIP() << "needs root and setpriv";
  fs::create_directories(dir / "out");
  fs::permissions(dir / "out", fs::perms::all, fs::perm_options::replace);
  fs::permissions(dir.path(), fs::perms(0755), fs::perm_options::replace);
  WriteFile(dir / "s.txt", kExitAtTitle);
  struct Case {
    const char* what;
    bool as_nobody;
    uid_t owner;
    fs::perms directory;
  };
  const Case cases[] = {
      {"a directory of root's, the run as nobody", true, 0, fs::perms(0755)},
      {"a read-only directory of nobody's, the run as nobody", true, 65534, fs::perms(0555)},
      {"a read-only directory, the run as root", false, 0, fs::perms(0555)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::permissions(module_dir, fs::perms(0755), fs::perm_options::replace);
    fs::remove_all(module_dir);
    fs::create_directories(module_dir);
    WriteFile(module_dir / "MORVANEL.v", VarRecord("FA"));
    WriteFile(module_dir / "MORVANEL.nv", "");
    WriteFile(module_dir / "MORVANEL.dtf", "FA\r\n7\r\n");
    WriteFile(module_dir / "MORVANEL.ds", "");
    for (const char* name : {"MORVANEL.v", "MORVANEL.nv", "MORVANEL.dtf", "MORVANEL.ds"})
      fs::permissions(module_dir / name, fs::perms(0666), fs::perm_options::replace);
    ASSERT_EQ(chown(module_dir.c_str(), c.owner, c.owner), 0);
    fs::permissions(module_dir, c.directory, fs::perm_options::replace);
    std::vector<std::string> args = {MorvanelBinary().string(),
                                     "--headless",
                                     "--script",
                                     (dir / "s.txt").string(),
                                     "--trace",
                                     (dir / "out" / "trace.txt").string(),
                                     "--module-dir",
                                     module_dir.string(),
                                     "--chdir",
                                     work_dir.string(),
                                     "--",
                                     "DIFF",
                                     "save"};
    if (c.as_nobody)
      args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups"});
    const RunResult r = c.as_nobody ? RunProgram("/usr/bin/setpriv", args)
                                    : RunProgram(args.front(), {args.begin() + 1, args.end()});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(Contents(module_dir / "MORVANEL.dtf"), "FA\r\n 7.0000000000E+00\r\n");
    EXPECT_EQ(fs::file_size(module_dir / "MORVANEL.ds"), 8846u);
    EXPECT_EQ(NamesIn(module_dir), (std::vector<std::string>{"MORVANEL.ds", "MORVANEL.dtf",
                                                             "MORVANEL.nv", "MORVANEL.v"}));
    EXPECT_EQ(Contents(dir / "out" / "trace.txt").substr(0, 5), "1004\n");
  }
  fs::permissions(module_dir, fs::perms(0755), fs::perm_options::replace);
}

TEST_F(HostileHostTest, ATraceToStandardOutputIsWrittenThere) {
  const RunResult r = RunHeadless(
      {"--trace", "/dev/stdout", "--chdir", work_dir.string(), "--module-dir", module_dir.string()},
      kExitAtTitle, dir.path());
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("1004\n")) << r.out;
  EXPECT_TRUE(r.out.ends_with("exit 0\n")) << r.out;
}

// --- runs side by side ----------------------------------------------------------

TEST_F(HostileHostTest, RunsOnOneDirectoryTakeTurnsAndEachExportIsWhole) {
  const HostFiles host = ManyPairs(40);
  WriteFile(module_dir / "MORVANEL.v", host.variables);
  WriteFile(module_dir / "MORVANEL.dtf", host.exchange);
  ASSERT_EQ(RunHeadless(Args({"DIFF"}), kExitAtTitle, dir.path()).exit_status, 0);
  const std::string exported = Contents(module_dir / "MORVANEL.dtf");
  ASSERT_GT(exported.size(), 40u * 17);

  // A reader beside the runs sees the whole export and nothing else.
  std::atomic<bool> running{true};
  std::set<size_t> wrong_sizes;
  std::thread reader([&] {
    while (running) {
      const std::string seen = Contents(module_dir / "MORVANEL.dtf");
      if (seen != exported) wrong_sizes.insert(seen.size());
    }
  });
  constexpr int kRuns = 4;
  for (int round = 0; round < 5; ++round) {
    std::vector<pid_t> runs;
    for (int i = 0; i < kRuns; ++i)
      runs.push_back(Start({"DIFF"}, kExitAtTitle, "run" + std::to_string(i)));
    for (int i = 0; i < kRuns; ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + " run " + std::to_string(i));
      EXPECT_EQ(WaitExit(runs[size_t(i)], 120s), std::optional<int>(0))
          << Contents(dir / ("run" + std::to_string(i) + ".err"));
    }
    EXPECT_EQ(Contents(module_dir / "MORVANEL.dtf"), exported);
  }
  running = false;
  reader.join();
  EXPECT_TRUE(wrong_sizes.empty())
      << "a reader saw " << wrong_sizes.size() << " other sizes, e.g. " << *wrong_sizes.begin();
  EXPECT_EQ(NamesIn(module_dir),
            (std::vector<std::string>{"MORVANEL.ds", "MORVANEL.dtf", "MORVANEL.nv", "MORVANEL.v"}));
}

TEST_F(HostileHostTest, ARunHoldsItsLocksToTheEndAndASecondRunGivesUpWith75) {
  WriteFile(module_dir / "MORVANEL.v", VarRecord("FA"));
  WriteFile(module_dir / "MORVANEL.dtf", "FA\r\n7\r\n");
  const pid_t first = Start({"DIFF"}, kWaitAtTitle, "first");
  ASSERT_TRUE(WaitStep(dir / "first.comm", 0x0C09, 60s));
  // Not handed on to the runs started below, which would then hold the lock.
  const int dir_fd = open(module_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_NE(flock(dir_fd, LOCK_EX | LOCK_NB), 0) << "the directory is not locked";
  const int comm_fd = open((dir / "first.comm").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_NE(flock(comm_fd, LOCK_EX | LOCK_NB), 0) << "the communication area is not locked";
  close(comm_fd);

  // A second run on the directory (its own communication area) waits, then gives up.
  const auto started = std::chrono::steady_clock::now();
  RunResult second = Run({"DIFF"});
  EXPECT_EQ(second.exit_status, 75);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 4s);
  EXPECT_EQ(SplitLines(second.err),
            std::vector<std::string>{"morvanel: the module's directory " + module_dir.string() +
                                     " is locked by another run or by a host (waited 5 s); try "
                                     "again when it has ended"});
  EXPECT_EQ(Contents(module_dir / "MORVANEL.dtf"), "FA\r\n7\r\n") << "the second run exported";
  EXPECT_FALSE(fs::exists(dir / "trace.txt")) << "the second run wrote a trace";

  // A run that finds the lock taken goes on once it is given back in time.
  kill(first, SIGTERM);
  EXPECT_EQ(WaitExit(first, 60s), std::optional<int>(255));
  ASSERT_EQ(flock(dir_fd, LOCK_EX | LOCK_NB), 0);
  const pid_t waiting = Start({"DIFF"}, kExitAtTitle, "waiting");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Word(dir / "waiting.comm", 2), 0) << "the run began under the host's lock";
  close(dir_fd);
  EXPECT_EQ(WaitExit(waiting, 60s), std::optional<int>(0)) << Contents(dir / "waiting.err");
  EXPECT_EQ(Contents(module_dir / "MORVANEL.dtf"), "FA\r\n 7.0000000000E+00\r\n");
}

// --- the communication area cut short ----------------------------------------------

TEST_F(HostileHostTest, ACommunicationAreaFileCutShortIsRestoredAndTheRunGoesOn) {
  const pid_t run = Start({}, kWaitAtTitle, "cut");
  ASSERT_TRUE(WaitStep(dir / "cut.comm", 0x0C09, 60s));
  ASSERT_EQ(truncate((dir / "cut.comm").c_str(), 0), 0);
  kill(run, SIGTERM);
  EXPECT_EQ(WaitExit(run, 60s), std::optional<int>(255)) << Contents(dir / "cut.err");
  EXPECT_EQ(fs::file_size(dir / "cut.comm"), 16u);
  EXPECT_EQ(Word(dir / "cut.comm", 0), 255) << "the exit code went on to the file";
  EXPECT_EQ(Contents(dir / "cut.err"), "");
}

// --- signals and a closed standard error ----------------------------------------------

TEST_F(HostileHostTest, SignalsEndTheRunAsClosingTheWindowDoes) {
  WriteFile(module_dir / "MORVANEL.v", VarRecord("FA"));
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    WriteFile(module_dir / "MORVANEL.dtf", "FA\r\n7\r\n");
    const std::string tag = "signal" + std::to_string(signal_number);
    const pid_t run = Start({"DIFF", "save"}, kWaitAtTitle, tag);
    ASSERT_TRUE(WaitStep(dir / (tag + ".comm"), 0x0C09, 60s));
    kill(run, signal_number);
    EXPECT_EQ(WaitExit(run, 60s), std::optional<int>(255)) << Contents(dir / (tag + ".err"));
    // The exit procedure ran: the beep, the word; an end by error exports nothing.
    const auto trace = ReadTrace(dir / (tag + ".trace"));
    ASSERT_GE(trace.size(), 4u);
    EXPECT_EQ(trace.front().text, "1004");
    EXPECT_EQ(trace[trace.size() - 3].text, "sound 1000");
    EXPECT_EQ(trace.back().text, "exit 255");
    EXPECT_EQ(Word(dir / (tag + ".comm"), 0), 255);
    EXPECT_EQ(Contents(module_dir / "MORVANEL.dtf"), "FA\r\n7\r\n");
    EXPECT_EQ(fs::file_size(module_dir / "MORVANEL.ds"), 0u) << "saved";
  }
}

// Whether the process has its own handler for the signal yet.
bool Catches(pid_t pid, int signal_number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("SigCgt:"))
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1)) & 1;
  return false;
}

// A script from a pipe that stays quiet: a stop still ends the run at once.
TEST_F(HostileHostTest, SignalsEndARunWaitingOnAQuietScriptPipe) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    int script[2];
    ASSERT_EQ(pipe(script), 0);
    std::vector<std::string> args = {MorvanelBinary().string(), "--headless", "--script",
                                     "/dev/stdin"};
    for (const std::string& a : Args({"DIFF"})) args.push_back(a);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(script[0], 0);
      close(script[0]);
      close(script[1]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(script[0]);
    ASSERT_EQ(write(script[1], "wait-step 0C09\n", 15), 15);
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!Catches(pid, signal_number) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(10ms);
    kill(pid, signal_number);
    EXPECT_EQ(WaitExit(pid, 10s), std::optional<int>(255)) << "the run went on";
    close(script[1]);
    EXPECT_TRUE(fs::is_empty(module_dir)) << "the lesson began";
  }
}

class WindowStopTest : public XSessionTest<WindowStopTest> {
 protected:
  static void SetUpTestSuite() { OpenSession({"Xvfb"}); }
  TempDir dir;
};

TEST_F(WindowStopTest, ASignalEndsTheWindowsRunAsClosingItDoes) {
  fs::create_directories(dir / "lesson");
  fs::create_directories(dir / "work");
  const std::vector<std::string> args = {
      MorvanelBinary().string(),    "--record",    (dir / "rec.txt").string(),  "--trace",
      (dir / "trace.txt").string(), "--comm-area", (dir / "comm.bin").string(), "--module-dir",
      (dir / "lesson").string(),    "--chdir",     (dir / "work").string()};
  // SDL would take SIGINT and SIGTERM as a quit of its own, but not SIGHUP.
  for (int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    // An X server may refuse a client now and then; the run is tried again.
    bool ran = false;
    for (int attempt = 0; attempt < 3 && !ran; ++attempt) {
      fs::remove(dir / "comm.bin");
      const pid_t run = Spawn(args, dir / "out.txt", dir / "err.txt");
      if (!WaitStep(dir / "comm.bin", 0x0C09, 30s)) {
        WaitExit(run, 1ms);
        continue;
      }
      ran = true;
      kill(run, signal_number);
      EXPECT_EQ(WaitExit(run, 60s), std::optional<int>(255)) << Contents(dir / "err.txt");
      EXPECT_EQ(ReadTrace(dir / "trace.txt").back().text, "exit 255");
      const std::string recording = Contents(dir / "rec.txt");
      EXPECT_NE(recording.find("\n# the window was closed here, which ended the run"),
                std::string::npos)
          << recording;
      EXPECT_TRUE(recording.ends_with("\n# the recorded run ended here\n")) << recording;
    }
    if (!ran) ADD_FAILURE() << "no window in three tries: " << Contents(dir / "err.txt");
  }
}

TEST_F(HostileHostTest, AClosedStandardErrorDoesNotEndTheRun) {
  WriteFile(module_dir / "MORVANEL.v", VarRecord("FA"));
  // The unlisted name makes the runtime print its message, copied to standard error.
  WriteFile(module_dir / "MORVANEL.dtf", "NOPE\r\n1\r\n");
  WriteFile(dir / "s.txt", kExitAtTitle);
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);
  close(err_pipe[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err_pipe[1], 2);
    std::vector<std::string> args = {MorvanelBinary().string(), "--headless", "--script",
                                     (dir / "s.txt").string()};
    for (const std::string& a : Args({"DIFF"})) args.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(err_pipe[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The stop's ordinary end exported FA, which the import never reached.
  EXPECT_EQ(Contents(module_dir / "MORVANEL.dtf"), "FA\r\n 0.0000000000E+00\r\n");
  EXPECT_EQ(TraceEnd(), "exit 0");
}

// Started with standard descriptors closed: the files the run opens must
// not take their numbers, or the lesson's message would land in one of them.
TEST_F(HostileHostTest, ClosedStandardDescriptorsTakeNothingMeantForThem) {
  WriteFile(module_dir / "MORVANEL.v", VarRecord("FA"));
  WriteFile(dir / "s.txt", kExitAtTitle);
  std::vector<std::string> args = {MorvanelBinary().string(), "--headless", "--script",
                                   (dir / "s.txt").string()};
  for (const std::string& a : Args({"DIFF"})) args.push_back(a);
  auto run_with_closed = [&](const std::vector<int>& closed) {
    // The unlisted name makes the runtime print its message.
    WriteFile(module_dir / "MORVANEL.dtf", "NOPE\r\n1\r\n");
    fs::remove(dir / "comm.bin");
    const pid_t pid = fork();
    if (pid == 0) {
      for (int fd : closed) close(fd);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(run_with_closed({}), 0);
  const std::string comm = Contents(dir / "comm.bin");
  const std::string trace = Contents(dir / "trace.txt");
  ASSERT_EQ(comm.size(), 16u);
  for (const std::vector<int>& closed : {std::vector<int>{0, 2}, std::vector<int>{0, 1, 2},
                                         std::vector<int>{1}, std::vector<int>{2}}) {
    SCOPED_TRACE(testing::PrintToString(closed));
    EXPECT_EQ(run_with_closed(closed), 0);
    EXPECT_EQ(Contents(dir / "comm.bin"), comm) << "step " << std::hex << Word(dir / "comm.bin", 2);
    EXPECT_EQ(Contents(dir / "trace.txt"), trace);
    EXPECT_EQ(Contents(module_dir / "MORVANEL.dtf"), "FA\r\n 0.0000000000E+00\r\n");
  }
}

// --- names --------------------------------------------------------------------------

TEST_F(HostileHostTest, ABackslashInTheModulesDirectoryIsPartOfItsName) {
  const fs::path odd = dir / "a\\b";
  fs::create_directories(odd);
  const RunResult r = RunHeadless({"--module-dir", odd.string(), "--chdir", work_dir.string()},
                                  kExitAtTitle, dir.path());
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(NamesIn(odd), (std::vector<std::string>{"MORVANEL.ds", "MORVANEL.nv", "MORVANEL.v"}));
  EXPECT_FALSE(fs::exists(dir / "a"));
}

// A module directory whose files' paths the system would not take: one
// line and status 2 before anything is made.
TEST_F(HostileHostTest, AModuleDirectoryPathTooLongForTheSystemIsRefused) {
  fs::path deep = dir.path();
  while (deep.native().size() < size_t(PATH_MAX) + 100) deep /= std::string(200, 'd');
  const RunResult r = RunHeadless({"--module-dir", deep.string(), "--chdir", work_dir.string()},
                                  kExitAtTitle, dir.path());
  EXPECT_EQ(r.exit_status, 2);
  const std::vector<std::string> lines = SplitLines(r.err);
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_TRUE(lines[0].starts_with("morvanel: --module-dir names a path of ")) << lines[0];
  EXPECT_NE(lines[0].find("choose a shorter one"), std::string::npos) << lines[0];
}

TEST_F(HostileHostTest, TheTraceMayNotReplaceTheScript) {
  WriteFile(dir / "s.txt", kExitAtTitle);
  const RunResult r =
      RunMorvanel({"--headless", "--script", (dir / "s.txt").string(), "--trace",
                   (dir / "." / "s.txt").string(), "--module-dir", module_dir.string()});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_NE(r.err.find("--trace names the script"), std::string::npos) << r.err;
  EXPECT_EQ(Contents(dir / "s.txt"), kExitAtTitle);
  EXPECT_TRUE(fs::is_empty(module_dir));
}

// What a run writes (the trace, a shot, the communication area) may not take
// the place of what the lesson reads: each such name is refused before
// anything is written.
TEST_F(HostileHostTest, OutputsMayNotReplaceWhatTheLessonReads) {
  const fs::path script = dir / "s.txt", exchange = module_dir / "MORVANEL.dtf",
                 picture = work_dir / "a1.PCX", other = dir / "notes.bin";
  const std::map<fs::path, std::string> inputs = {{exchange, "FA\r\n7\r\n"},
                                                  {module_dir / "MORVANEL.v", VarRecord("FA")},
                                                  {picture, std::string(500, 'p')},
                                                  {other, std::string(100, 'n')}};
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string shot;  // a shot the script takes at the title, if any
    std::string message;
  };
  const Case cases[] = {
      {"a shot of the script", {}, script.string(), "shot names the script"},
      {"the trace in the exchange file",
       {"--trace", exchange.string()},
       "",
       "--trace names the module's file " + exchange.string()},
      {"the trace in a picture",
       {"--trace", picture.string()},
       "",
       "--trace names the lesson's file " + picture.string()},
      {"a shot in a picture",
       {},
       picture.string(),
       "script line 2: shot names the lesson's file " + picture.string()},
      {"the communication area in the script",
       {"--comm-area", script.string()},
       "",
       "--comm-area names the script " + script.string()},
      {"the communication area in the trace",
       {"--trace", other.string(), "--comm-area", other.string()},
       "",
       "--comm-area names the trace " + other.string()},
      {"the communication area in the exchange file",
       {"--comm-area", exchange.string()},
       "",
       "--comm-area names the module's file " + exchange.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [path, bytes] : inputs) WriteFile(path, bytes);
    const std::string script_text = "wait-step 0C09\n" +
                                    (c.shot.empty() ? "" : "shot " + c.shot + "\n") +
                                    "click left 550 312\n";
    WriteFile(script, script_text);
    std::vector<std::string> args = {"--headless",     "--script",          script.string(),
                                     "--module-dir",   module_dir.string(), "--chdir",
                                     work_dir.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--", "DIFF"});
    const RunResult r = RunMorvanel(args);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(SplitLines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(Contents(script), script_text);
    for (const auto& [path, bytes] : inputs) EXPECT_TRUE(Contents(path) == bytes) << path;
  }
}

// The program copied into a directory of its own that nobody may write in.
TEST_F(HostileHostTest, AReadOnlyProgramDirectoryLeadsToTheDataDirectory) {
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  fs::copy_file(MorvanelBinary(), bin / "morvanel");
  fs::permissions(bin, fs::perms(0555), fs::perm_options::replace);
  WriteFile(dir / "s.txt", kExitAtTitle);
  auto run = [&](const std::string& home) {
    return RunProgram(
        "/usr/bin/env",
        {"-u", "XDG_DATA_HOME", "HOME=" + home, (bin / "morvanel").string(), "--headless",
         "--script", (dir / "s.txt").string(), "--chdir", work_dir.string()},
        RunOptions{dir.path(), 60});
  };
  // Root may write in it, but the lesson's files there would be refused.
  RunResult r = run((dir / "home").string());
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "home/.local/share/morvanel/MORVANEL.v"));
  EXPECT_EQ(NamesIn(bin), std::vector<std::string>{"morvanel"});

  r = run("home");
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_NE(r.err.find("neither XDG_DATA_HOME nor HOME is an absolute path (HOME is \"home\")"),
            std::string::npos)
      << r.err;
  fs::permissions(bin, fs::perms::owner_all, fs::perm_options::add);
}

#endif  // MORVANEL_BINARY

}  // namespace
}  // namespace mv::test
