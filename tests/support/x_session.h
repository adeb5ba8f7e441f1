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
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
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

// A run of an X client: whether it succeeded, its output (without the
// trailing newline) and its standard error.
struct XRun {
  bool ok = false;
  std::string out, err;
};

// Runs an X client, again when it could not connect. A connection can be
// refused while the server is busy with another client's going (an X server
// resets itself when its last client leaves, and one that connects meanwhile
// is turned away: the display below is started not to, but a client that
// cannot connect has done nothing, so trying again is always safe). Any
// other failure is the client's answer and is returned at once.
inline XRun RunX(const std::string& command, int attempts = 6) {
  char err_path[] = "/tmp/x-client-err-XXXXXX";
  const int err_fd = mkstemp(err_path);
  if (err_fd < 0) return {};
  close(err_fd);
  XRun run;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50 << attempt));
    run = {};
    if (FILE* pipe = popen((command + " 2>" + err_path).c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
      run.ok = pclose(pipe) == 0;
    }
    std::ifstream err_file(err_path);
    run.err.assign(std::istreambuf_iterator<char>(err_file), std::istreambuf_iterator<char>());
    while (!run.out.empty() && (run.out.back() == '\n' || run.out.back() == ' '))
      run.out.pop_back();
    if (run.ok || run.err.find("open display") == std::string::npos) break;
  }
  unlink(err_path);
  return run;
}

// Waits, polling, until the condition holds; whether it did within the limit.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20),
               std::chrono::milliseconds every = std::chrono::milliseconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(every);
  }
}

// Starts a program (looked for on PATH when its name has no slash); in the
// child, `prepare` sets up the descriptors, with system calls only, and says
// whether it could. The program is killed should the test's process end
// first: a test ended by its time limit or by an error must not leave a
// program behind that holds a module's lock or a display.
template <typename Prepare>
pid_t StartChild(const std::vector<char*>& argv, char* const* env, Prepare prepare) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent || !prepare()) _exit(127);
  execvpe(argv[0], argv.data(), env);
  _exit(127);
}

// Starts a program with standard output and error going to files; -1 when it
// could not be started.
inline pid_t Spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
                   bool without_display = false) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (!without_display || std::string_view(*e).substr(0, 8) != "DISPLAY=") env.push_back(*e);
  env.push_back(nullptr);
  return StartChild(argv, env.data(), [&] {
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return out_fd >= 0 && err_fd >= 0 && dup2(out_fd, 1) == 1 && dup2(err_fd, 2) == 2;
  });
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

// A virtual X display: the suite's own, or one a test ends itself.
class VirtualDisplay {
 public:
  // Its name (":N"), or nothing when Xvfb did not start.
  std::string Start(const std::string& screen = "1600x1200x24") {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    // Without -noreset the server resets whenever its last client leaves, and
    // refuses whoever connects meanwhile: the program starting while a
    // test's xdotool has just ended, which then finds no display.
    std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(pipe_fds[1]),
                                     "-screen",   "0",          screen,
                                     "-nolisten", "tcp",        "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = StartChild(argv, environ, [&] {
      const int null_fd = open("/dev/null", O_WRONLY);
      return close(pipe_fds[0]) == 0 && null_fd >= 0 && dup2(null_fd, 2) == 2;
    });
    close(pipe_fds[1]);
    std::string number;
    if (pid_ > 0)
      for (char c = 0; read(pipe_fds[0], &c, 1) == 1 && c != '\n';) number += c;
    close(pipe_fds[0]);
    return number.empty() ? std::string() : ":" + number;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    WaitExit(pid_, std::chrono::seconds(10));  // killed past it
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

inline VirtualDisplay& SuiteDisplay() {
  static VirtualDisplay display;
  return display;
}

// A display of the test's own while it lives, with DISPLAY pointing at it.
class ScopedDisplay {
 public:
  ScopedDisplay() {
    if (const char* outer = std::getenv("DISPLAY")) outer_ = outer;
    name_ = display_.Start();
    if (!name_.empty()) setenv("DISPLAY", name_.c_str(), 1);
  }
  ~ScopedDisplay() {
    display_.Stop();
    setenv("DISPLAY", outer_.c_str(), 1);
  }
  ScopedDisplay(const ScopedDisplay&) = delete;
  ScopedDisplay& operator=(const ScopedDisplay&) = delete;

  const std::string& name() const { return name_; }
  // Ends the X server, as a crash of it or the end of a session would.
  void End() { display_.Stop(); }

 private:
  VirtualDisplay display_;
  std::string name_, outer_;
};

// Checks for the tools, then starts the display and points DISPLAY at it.
// What is missing, as " tool tool" for a skip message; empty when all is there.
inline std::string StartXSession(std::initializer_list<const char*> tools,
                                 const std::string& screen = "1600x1200x24") {
  std::string missing;
  for (const char* tool : tools)
    if (!OnPath(tool)) missing += std::string(" ") + tool;
  if (!missing.empty()) return missing;
  const std::string display = SuiteDisplay().Start(screen);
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
  static void TearDownTestSuite() { SuiteDisplay().Stop(); }

  // A suite's own SetUp calls this first and returns when the test is skipped.
  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << "needs" << missing_;
  }

  static inline std::string missing_;  // " tool tool", or why the build cannot
};

// Waits until the module has written this step code in the shared area.
inline bool WaitStep(const fs::path& comm_area, uint16_t code,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return WaitUntil(
      [&] {
        const std::string area = ReadFile(comm_area);
        return area.size() >= 4 && (uint8_t(area[2]) | uint8_t(area[3]) << 8) == code;
      },
      limit, std::chrono::milliseconds(5));
}

// The program's window, once it is on the screen. SDL makes short-lived
// windows at start; the program shows only the one it keeps, so a visible
// window found is the program's for the whole run. The search is repeated
// rather than left to xdotool's own waiting, which gives up with an X error
// when a window it is looking at goes away meanwhile; empty when the program
// ends first or the time runs out.
inline std::string FindWindow(pid_t pid,
                              std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    siginfo_t ended{};  // looked at, not reaped: the caller still waits for the program
    if (waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid)
      return {};
    std::string window = Capture("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                                 " --name '^The Living Pond$' 2>/dev/null | head -1");
    if (!window.empty()) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

// Input goes to the server in order; what the program makes of it is waited
// for by its own signs (a step code, the screen, its end), not for a while.
inline void Xdotool(const std::string& args) {
  const XRun run = RunX("xdotool " + args);
  ASSERT_TRUE(run.ok) << "xdotool " << args << ": " << run.err;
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
  const std::string info = RunX("xwininfo -id " + window).out;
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
  const fs::path xwd = fs::path(ppm).replace_extension(".xwd");
  if (!RunX("xwd -root -silent -out " + xwd.string()).ok ||
      !Shell("xwdtopnm " + xwd.string() + " > " + ppm.string() + " 2>/dev/null"))
    return {};
  return ReadPpm(ppm);
}

// Where the pointer is on the screen; nothing when it could not be asked.
inline std::optional<std::pair<int, int>> PointerOnScreen() {
  const XRun run = RunX("xdotool getmouselocation --shell");
  const size_t x = run.out.find("X="), y = run.out.find("Y=");
  if (!run.ok || x == std::string::npos || y == std::string::npos) return std::nullopt;
  return std::pair{std::atoi(run.out.c_str() + x + 2), std::atoi(run.out.c_str() + y + 2)};
}

}  // namespace mv::test
