// The program's command line, exit statuses, trace, shared area and standard
// error, through real processes: a stand-in module whose moves are given by
// its parameters (frontend_probe), and the real lesson where it answers.
#include <gtest/gtest.h>

#include "support/scenario.h"

namespace mv {
namespace {

using test::RunProgram;
using test::RunResult;
using test::TempDir;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The probe run headless with a script; the module's parameters follow "--".
RunResult Probe(const std::string& script, std::vector<std::string> args,
                const std::vector<std::string>& module, const test::fs::path& cwd = {}) {
  TempDir dir;
  test::WriteFile(dir / "script.txt", script);
  args.insert(args.begin(), {"--headless", "--script", (dir / "script.txt").string()});
  args.push_back("--");
  args.insert(args.end(), module.begin(), module.end());
  return RunProgram(FRONTEND_PROBE_BINARY, args, {cwd});
}

TEST(Program, ExitStatusIsTheModulesExitCodeOrTheFrontEndsOwn) {
  struct Case {
    std::string script;
    std::vector<std::string> module;
    int status;
    std::string stderr_part;
  };
  const Case cases[] = {
      {"", {"halt", "3"}, 3, ""},
      {"", {"halt", "300"}, 44, ""},  // DOS keeps the low byte
      {"", {"runerror", "200"}, 200, "Runtime error 200 at"},
      {"",
       {"step", "0C09", "poll", "forever"},
       124,
       "morvanel: script used up and the module still waiting for input after 60 s; last step "
       "code 0C09\n"},
      {"wait-step 0102 50\n",
       {"step", "0101", "poll", "forever"},
       125,
       "morvanel: script line 1: step code 0102 not written within 50 ms; last step code 0101\n"},
      {"wait 10\nwait-step 0102 50\nkey a\n",
       {"poll", "20", "step", "0102", "poll", "forever"},
       124,
       "last step code 0102"},
      {"wait 1\nbogus\n", {"halt", "1"}, 2, "script.txt:2: unknown action 'bogus'\n"},
  };
  for (const Case& c : cases) {
    RunResult run = Probe(c.script, {}, c.module);
    EXPECT_EQ(run.exit_status, c.status) << c.module[0] << " " << c.module[1] << "\n" << run.err;
    EXPECT_TRUE(Contains(run.err, c.stderr_part)) << run.err;
  }
}

TEST(Program, CommandLineErrorsAreOneLineAndStatus2) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--headless", "--bogus"}, "morvanel: unknown option --bogus; try --help\n"},
      {{"--headless", "--trace"}, "morvanel: option --trace needs an argument\n"},
      {{"--headless", "--script", (dir / "none").string()},
       "morvanel: cannot read the script " + (dir / "none").string() + "\n"},
      {{"--headless", "--script", "/dev/zero"},
       "morvanel: /dev/zero:1: line longer than 4096 bytes\n"},
      {{"--headless", "--chdir", (dir / "none").string()},
       "morvanel: no such directory: " + (dir / "none").string() + "\n"},
      {{"--headless", "--trace", (dir / "none" / "t").string()},
       "morvanel: cannot write the trace " + (dir / "none" / "t").string() + "\n"},
      {{"--script", (dir / "none").string()}, "morvanel: option --script needs --headless\n"},
      {{}, "morvanel: this build has no window; use --headless\n"},  // the probe has none
      {{"--headless", "--", std::string(127, 'x')},
       "morvanel: the module's parameters take 127 characters; DOS passes at most 126\n"},
  };
  for (const Case& c : cases) {
    RunResult run = RunProgram(FRONTEND_PROBE_BINARY, c.args);
    EXPECT_EQ(run.exit_status, 2) << c.message;
    EXPECT_EQ(run.err, c.message);
  }
}

TEST(Program, TraceCollapsesRunsAndEndsWithTheExit) {
  TempDir dir;
  const std::string trace = (dir / "trace.txt").string();
  RunResult run = Probe("", {"--trace", trace},
                        {"step", "0C09", "step", "1004", "step", "1004", "sound", "1000", "delay",
                         "300", "nosound", "step", "1004", "halt", "5"});
  EXPECT_EQ(run.exit_status, 5) << run.err;
  EXPECT_EQ(test::ReadFile(trace), "0C09\n1004 x2\nsound 1000\nnosound\n1004\nexit 5\n");
}

TEST(Program, AbortEndsWithoutExitProceduresButWithTheTrace) {
  TempDir dir;
  const std::string trace = (dir / "trace.txt").string();
  RunResult aborted =
      Probe("", {"--trace", trace}, {"exitproc", "step", "0101", "poll", "forever"});
  EXPECT_EQ(aborted.exit_status, 124);
  EXPECT_FALSE(Contains(aborted.out, "exit procedure ran"));
  std::vector<test::TraceLine> lines = test::ReadTrace(trace);
  EXPECT_EQ(test::StepCodes(lines), std::vector<uint16_t>{0x0101});
  EXPECT_EQ(test::TraceExit(lines), 124);

  RunResult ended = Probe("", {}, {"exitproc", "halt", "0"});
  EXPECT_EQ(ended.exit_status, 0);
  EXPECT_TRUE(Contains(ended.out, "exit procedure ran"));
}

// A run's end leaves its machine to the process's end only with its files
// closed: a file still open when a run is cut short is closed as the
// machine is taken apart, and what was written to it is there.
TEST(Program, AFileStillOpenWhenARunIsCutShortKeepsWhatWasWritten) {
  TempDir dir;
  const struct {
    std::vector<std::string> module;
    int status;
  } cases[] = {
      {{"write", "open.txt", "step", "0101", "poll", "forever"}, 124},  // cut short
      {{"write", "open.txt", "halt", "0"}, 0},                          // DOS closes it at the end
  };
  for (const auto& c : cases) {
    test::fs::remove(dir / "open.txt");
    RunResult run = Probe("", {"--chdir", dir.path().string()}, c.module);
    EXPECT_EQ(run.exit_status, c.status) << run.err;
    EXPECT_EQ(test::ReadFile(dir / "open.txt"), "written") << c.module.back();
  }
}

TEST(Program, DirectoriesAndCommandTailReachDos) {
  TempDir dir;
  test::fs::create_directories(dir / "lessons");
  test::fs::create_directories(dir / "files");
  RunResult run = Probe("", {"--chdir", "lessons", "--module-dir", "files"},
                        {"report", "print", "Пруд", "print", "Ошибка№1"}, dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(
      Contains(run.out, "program_path=" + (dir / "files" / "frontend_probe").string() + "\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "current_dir=" + (dir / "lessons").string() + "\n")) << run.out;
  EXPECT_TRUE(Contains(run.out,
                       "tail=report print \x8F\xE0\xE3\xA4 print "
                       "\x8E\xE8\xA8\xA1\xAA\xA0\xFC"
                       "1\n"));
  // Text through the video BIOS is copied to standard error as UTF-8.
  EXPECT_EQ(run.err, "Пруд\nОшибка№1\n");

  RunResult plain = Probe("", {}, {"report"}, dir / "lessons");
  EXPECT_TRUE(Contains(plain.out, "program_path=" FRONTEND_PROBE_BINARY "\n")) << plain.out;
  EXPECT_TRUE(Contains(plain.out, "current_dir=" + (dir / "lessons").string() + "\n"));
}

TEST(Program, LangPicksTheInstalledPictureSetWhenTheDirectoryHoldsNone) {
  // An installation: the program with picture sets beside it.
  TempDir install;
  const test::fs::path program = install / "morvanel";
  test::fs::copy_file(FRONTEND_PROBE_BINARY, program);
  test::fs::create_directories(install / "pictures" / "ru");
  test::WriteFile(install / "pictures" / "ru" / "TITLE.PCX", "");
  TempDir work;
  test::fs::create_directories(work / "empty");
  test::fs::create_directories(work / "own");
  test::WriteFile(work / "own" / "title.pcx", "");

  const auto current_dir = [&](const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--headless"};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--", "report"});
    RunResult run = RunProgram(program, all, {work.path()});
    size_t at = run.out.find("current_dir=");
    return run.exit_status != 0 || at == std::string::npos
               ? run.err
               : run.out.substr(at + 12, run.out.find('\n', at) - at - 12);
  };
  EXPECT_EQ(current_dir({"--chdir", "empty", "--lang", "ru"}),
            (install / "pictures" / "ru").string());
  EXPECT_EQ(current_dir({"--chdir", "own", "--lang", "ru"}), (work / "own").string());
  EXPECT_EQ(current_dir({"--chdir", "empty"}), (work / "empty").string());
  EXPECT_EQ(current_dir({"--chdir", "empty", "--lang", "en"}),
            "morvanel: no installed picture set for --lang en (installed: ru)\n");
}

// The school's settings file picks the installed set before the locale does;
// the learner's file is read over the system's, --lang over both; a file
// that is not sound costs one line on standard error and the run goes on.
TEST(Program, ClassroomSettingsFileChoosesTheLanguageAndAnUnsoundOneIsOneLine) {
  TempDir install;
  const test::fs::path program = install / "morvanel";
  test::fs::copy_file(FRONTEND_PROBE_BINARY, program);
  for (const char* lang : {"en", "ru", "uk"}) {
    test::fs::create_directories(install / "pictures" / lang);
    test::WriteFile(install / "pictures" / lang / "A-2.PCX", "");
  }
  TempDir config;
  test::fs::create_directories(config / "school" / "morvanel");
  test::fs::create_directories(config / "home" / "morvanel");
  test::WriteFile(config / "school" / "morvanel" / "settings.json", R"({"language": "ru"})");
  const test::fs::path user = config / "home" / "morvanel" / "settings.json";
  TempDir work;

  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "--headless");
    args.insert(args.end(), {"--", "report"});
    return RunProgram(program, args, {work.path(), 120,
                                      {{"XDG_CONFIG_DIRS", (config / "school").string()},
                                       {"XDG_CONFIG_HOME", (config / "home").string()},
                                       {"LANG", "en_GB.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}});
  };
  const auto current_dir = [](const RunResult& r) {
    size_t at = r.out.find("current_dir=");
    return at == std::string::npos ? r.err : r.out.substr(at + 12, r.out.find('\n', at) - at - 12);
  };
  RunResult r = run({});
  EXPECT_EQ(current_dir(r), (install / "pictures" / "ru").string());
  EXPECT_EQ(r.err, "");
  test::WriteFile(user, R"({"language": "uk"})");
  EXPECT_EQ(current_dir(run({})), (install / "pictures" / "uk").string());
  EXPECT_EQ(current_dir(run({"--lang", "en"})), (install / "pictures" / "en").string());

  test::WriteFile(user, "{\"language\": \"uk\",\n");
  r = run({});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "morvanel: " + user.string() + ": not valid JSON; left out\n");
  EXPECT_EQ(current_dir(r), (install / "pictures" / "ru").string());
}

TEST(Program, StartedThroughALinkTheProgramIsTheFileLinkedTo) {
  TempDir install;
  test::fs::copy_file(FRONTEND_PROBE_BINARY, install / "morvanel");
  test::fs::create_directories(install / "pictures" / "ru");
  test::WriteFile(install / "pictures" / "ru" / "title.pcx", "");
  TempDir work;
  test::fs::create_directories(work / "bin");
  test::fs::create_symlink(install / "morvanel", work / "bin" / "morvanel");
  test::fs::create_directory_symlink(install.path(), work / "linked");
  const std::string real_install = test::fs::canonical(install.path()).string();
  for (const test::fs::path& started : {work / "bin" / "morvanel", work / "linked" / "morvanel"}) {
    SCOPED_TRACE(started.string());
    RunResult run =
        RunProgram(started, {"--headless", "--lang", "ru", "--", "report"}, {work.path()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "program_path=" + real_install + "/morvanel\n")) << run.out;
    EXPECT_TRUE(Contains(run.out, "current_dir=" + real_install + "/pictures/ru\n")) << run.out;
  }
}

TEST(Program, CommAreaFileShowsTheStepCodeAndWhatTheHostLeft) {
  TempDir dir;
  const std::string comm = (dir / "comm").string();
  test::WriteFile(comm, std::string("\x34\x12\xFF\xFF", 4));
  RunResult run = Probe("", {"--comm-area", comm}, {"step", "1005", "halt", "0"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(test::ReadFile(comm), std::string("\x34\x12\x05\x10", 4) + std::string(12, '\0'));
}

// --- the real program ---------------------------------------------------------

TEST(Morvanel, HelpAndVersion) {
  RunResult version = test::RunMorvanel({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "morvanel " MORVANEL_TEST_VERSION "\n");
  RunResult help = test::RunMorvanel({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: morvanel [FRONT-END OPTIONS] [--] [PARAMETER ...]\n"));
}

TEST(Morvanel, CtrlBreakAtTheTitleLeavesItsExitCodeInTheCommArea) {
  TempDir dir;
  const std::string comm = (dir / "comm").string();
  const std::string trace = (dir / "trace").string();
  test::WriteFile(comm, std::string(16, '\x77'));
  RunResult run = test::RunHeadless({"--comm-area", comm, "--trace", trace},
                                    "wait-step 0C09\nkey ctrl-break\n", dir.path());
  EXPECT_EQ(run.exit_status, 255) << run.err;
  const std::string area = test::ReadFile(comm);
  ASSERT_EQ(area.size(), 16u);
  EXPECT_EQ(area.substr(0, 4), std::string("\xFF\x00\x09\x0C", 4));
  std::vector<test::TraceLine> lines = test::ReadTrace(trace);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3].text, "sound 1000");  // the error end's beep
  EXPECT_EQ(lines[lines.size() - 2].text, "nosound");
  EXPECT_EQ(test::TraceExit(lines), 255);
}

TEST(Morvanel, ShotNamesAreTakenFromTheStartingDirectoryNotChdir) {
  TempDir dir;
  test::fs::create_directories(dir / "pictures");
  RunResult run = test::RunHeadless({"--chdir", "pictures"},
                                    "wait-step 0C09\nshot title.png\nkey ctrl-break\n", dir.path());
  EXPECT_EQ(run.exit_status, 255) << run.err;
  EXPECT_FALSE(test::fs::exists(dir / "pictures" / "title.png"));
  std::optional<test::PngHeader> header = test::ReadPngHeader(dir / "title.png");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 640u);
  EXPECT_EQ(header->height, 350u);
  EXPECT_EQ(header->bit_depth, 8);
  EXPECT_EQ(header->colour_type, 2);
}

#ifdef MORVANEL_WINDOW_BINARY
// The window is a program of its own, beside this one: without it a window
// run ends at once with one line naming the way out, and nothing written.
TEST(Morvanel, AWindowRunWithoutTheWindowProgramEndsWithOneLine) {
  TempDir dir;
  test::fs::create_directories(dir / "alone");
  test::fs::create_directories(dir / "module");
  test::fs::copy_file(MORVANEL_BINARY, dir / "alone" / "morvanel");
  RunResult run = test::RunProgram(dir / "alone" / "morvanel",
                                   {"--module-dir", (dir / "module").string()}, {dir.path()});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err,
            "morvanel: the window front-end cannot be started (morvanel-window not found); use "
            "--headless\n");
  EXPECT_TRUE(test::fs::is_empty(dir / "module"));
}

// A window run goes to the window program at once: the same arguments, and
// the path the run was started by, before anything is read or written.
TEST(Morvanel, AWindowRunIsHandedOverWithItsArgumentsAndItsPath) {
  TempDir dir;
  test::fs::create_directories(dir / "alone");
  test::fs::create_directories(dir / "module");
  test::fs::copy_file(MORVANEL_BINARY, dir / "alone" / "morvanel");
  const test::fs::path stand_in = dir / "alone" / "morvanel-window";
  test::WriteFile(stand_in, "#!/bin/sh\nprintf '%s|' \"$MORVANEL_HANDED_OVER_BY\" \"$0\" \"$@\" >\"" +
                                (dir / "got").string() + "\"\nexit 7\n");
  test::fs::permissions(stand_in, test::fs::perms::owner_all);
  RunResult run = test::RunProgram(
      dir / "alone" / "morvanel",
      {"--scale", "2", "--module-dir", (dir / "module").string(), "--", "a b"}, {dir.path()});
  EXPECT_EQ(run.exit_status, 7) << run.err;
  EXPECT_EQ(test::ReadFile(dir / "got"),
            (dir / "alone" / "morvanel").string() + "|" + stand_in.string() + "|--scale|2|--module-dir|" +
                (dir / "module").string() + "|--|a b|");
  EXPECT_TRUE(test::fs::is_empty(dir / "module"));
}

// The window program takes the path it was handed for its own: the module's
// files go beside that one, where the learner may write.
TEST(Morvanel, TheWindowProgramTakesThePathItWasHandedForItsOwn) {
  TempDir dir;
  test::fs::create_directories(dir / "bin");
  test::WriteFile(dir / "script.txt", "wait-step 0C09\nkey ctrl-break\n");
  const test::fs::path pictures = test::fs::path(MORVANEL_BINARY).parent_path() / "pictures" / "en";
  RunResult run = test::RunProgram(
      MORVANEL_WINDOW_BINARY,
      {"--headless", "--script", (dir / "script.txt").string(), "--chdir", pictures.string()},
      {dir.path(), 120, {{"MORVANEL_HANDED_OVER_BY", (dir / "bin" / "morvanel").string()}}});
  EXPECT_EQ(run.exit_status, 255) << run.err;
  EXPECT_TRUE(test::fs::exists(dir / "bin" / "MORVANEL.v"));
}
#endif

}  // namespace
}  // namespace mv
