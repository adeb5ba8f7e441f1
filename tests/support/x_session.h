#pragma once
// What the tests that drive the real window under a virtual X display share:
// a display of their own (Xvfb), programs started with their output in files
// and waited for with a time limit, xdotool and the screen read back through
// xwininfo and xwd. Kept in one place so the window tests cannot drift apart
// in how they start, drive and watch the program. Header-only: every test is a
// program of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/scenario.h"

extern char** environ;

namespace mv::test {

inline bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((fs::path(dir) / tool).c_str(), X_OK) == 0) return true;
  return false;
}

// A command's standard output, without the trailing newline and blanks.
inline std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

inline bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// Starts a program with standard output and error going to files; -1 when it
// could not be started.
inline pid_t Spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
                   bool without_display = false) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (!without_display || std::string_view(*e).substr(0, 8) != "DISPLAY=") env.push_back(*e);
  env.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status; nothing when the program had to be killed after the limit.
inline std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return std::nullopt;
}

// A binary PPM, 8 or 16 bits a channel, as 8-bit RGB; empty when unreadable.
inline RgbImage ReadPpm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  RgbImage image;
  int maxval = 0;
  in >> magic >> image.width >> image.height >> maxval;
  in.get();
  if (magic != "P6" || image.width <= 0 || image.height <= 0 || maxval <= 0) return {};
  const size_t bytes = maxval > 255 ? 2 : 1;
  std::vector<uint8_t> raw(size_t(image.width) * size_t(image.height) * 3 * bytes);
  in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
  if (!in) return {};
  image.rgb.resize(raw.size() / bytes);
  for (size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = raw[i * bytes];
  return image;
}

// A display of its own for the suite.
class VirtualDisplay {
 public:
  // Its name (":N"), or nothing when Xvfb did not start.
  static std::string Start(const std::string& screen = "1600x1200x24") {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(pipe_fds[1]),
                                     "-screen",   "0",          screen,
                                     "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    std::string number;
    if (spawned == 0)
      for (char c = 0; read(pipe_fds[0], &c, 1) == 1 && c != '\n';) number += c;
    close(pipe_fds[0]);
    return number.empty() ? std::string() : ":" + number;
  }
  static void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static inline pid_t pid_ = -1;
};

// Checks for the tools, then starts the display and points DISPLAY at it.
// What is missing, as " tool tool" for a skip message; empty when all is there.
inline std::string StartXSession(std::initializer_list<const char*> tools,
                                 const std::string& screen = "1600x1200x24") {
  std::string missing;
  for (const char* tool : tools)
    if (!OnPath(tool)) missing += std::string(" ") + tool;
  if (!missing.empty()) return missing;
  const std::string display = VirtualDisplay::Start(screen);
  if (display.empty()) return " a working Xvfb";
  setenv("DISPLAY", display.c_str(), 1);
  return {};
}

// The fixture of a suite that drives a window: one display for the whole
// suite, and every test skipped, saying what is missing, without it.
template <typename Suite>
class XSessionTest : public testing::Test {
 protected:
  // From the suite's SetUpTestSuite, with the tools its tests call.
  static void OpenSession(std::initializer_list<const char*> tools,
                          const std::string& screen = "1600x1200x24") {
    missing_ = StartXSession(tools, screen);
    // No sound card is needed to hear nothing.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  static void TearDownTestSuite() { VirtualDisplay::Stop(); }

  // A suite's own SetUp calls this first and returns when the test is skipped.
  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << "needs" << missing_;
  }

  static inline std::string missing_;  // " tool tool", or why the build cannot
};

// Waits until the module has written this step code in the shared area, and a
// frame or more beyond, for the window's own follow-up.
inline bool WaitStep(const fs::path& comm_area, uint16_t code,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    const std::string area = ReadFile(comm_area);
    if (area.size() >= 4 && (uint8_t(area[2]) | uint8_t(area[3]) << 8) == code) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Runs xdotool and gives the program a moment to take the input in.
// The program's window, once it is on the screen. The search is repeated
// rather than left to xdotool's own waiting, which gives up with an X error
// when a window it is looking at goes away meanwhile (SDL makes short-lived
// ones at start); empty when the program ends first or the time runs out.
inline std::string FindWindow(pid_t pid,
                              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    siginfo_t ended{};  // looked at, not reaped: the caller still waits for the program
    if (waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid)
      return {};
    std::string window = Capture("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                                 " --name '^MORVANEL$' 2>/dev/null | head -1");
    if (!window.empty()) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

inline void Xdotool(const std::string& args) {
  ASSERT_TRUE(Shell("xdotool " + args)) << args;
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
}

inline void MovePointer(const std::string& window, int window_x, int window_y) {
  Xdotool("mousemove --window " + window + " " + std::to_string(window_x) + " " +
          std::to_string(window_y));
}

// Where a window stands on the screen; -1 for what xwininfo did not say.
struct ScreenRect {
  int left = -1, top = -1, width = -1, height = -1;
};

inline ScreenRect WindowOnScreen(const std::string& window) {
  const std::string info = Capture("xwininfo -id " + window);
  auto field = [&info](const std::string& name) {
    const size_t at = info.find(name);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size());
  };
  return {field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"),
          field("Height:")};
}

// The whole screen (a window's own visual need not be the screen's, so the
// root is read), through ppm; empty when it could not be read.
inline RgbImage ReadScreen(const fs::path& ppm) {
  if (!Shell("xwd -root -silent | xwdtopnm > " + ppm.string() + " 2>/dev/null")) return {};
  return ReadPpm(ppm);
}

}  // namespace mv::test
