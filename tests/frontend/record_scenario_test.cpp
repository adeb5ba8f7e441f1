// A learner's run in the real window under a virtual X display, driven by
// xdotool through the title, two items taken into the pond and the board's
// Exit, is recorded with --record; the recording, replayed headless, must give
// the same trace (step codes, run lengths too), the same exit code and the
// same last screen, pixel for pixel.
//
// Skipped, saying why, without Xvfb, xdotool, xwd, xwdtopnm and xwininfo, or
// in a build without the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lesson/lesson_pictures.h"
#include "support/scenario.h"

extern char** environ;

namespace mv::test {
namespace {

using namespace std::chrono_literals;

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((fs::path(dir) / tool).c_str(), X_OK) == 0) return true;
  return false;
}

std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status; nothing when the program had to be killed after the limit.
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return std::nullopt;
}

// A binary PPM, 8 or 16 bits a channel, as 8-bit RGB.
RgbImage ReadPpm(const fs::path& path) {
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

// A display of its own for the suite; its number, or nothing.
class VirtualDisplay {
 public:
  static std::string Start() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(pipe_fds[1]),
                                     "-screen",   "0",          "1600x1200x24",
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

constexpr int kScale = 2;  // the picture fills a 1280 x 960 window

// The window pixel that shows the middle of picture pixel (x, y).
int WindowX(int x) {
  return int((x + 0.5) * 640 * kScale / 640);
}
int WindowY(int y) {
  return int((y + 0.5) * 480 * kScale / 350);
}

class RecordScenario : public testing::Test {
 protected:
  static void SetUpTestSuite() {
#ifdef MORVANEL_BINARY
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwdtopnm", "xwininfo"})
      if (!OnPath(tool)) missing_ += std::string(" ") + tool;
    if (missing_.empty()) {
      display_ = VirtualDisplay::Start();
      if (display_.empty())
        missing_ = " a working Xvfb";
      else
        setenv("DISPLAY", display_.c_str(), 1);
    }
#else
    missing_ = " the program";
#endif
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  static void TearDownTestSuite() {
    VirtualDisplay::Stop();
  }

  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << "needs" << missing_;
    fs::create_directories(dir_ / "pictures");
    pictures_.Write(dir_ / "pictures");
  }
  void TearDown() override {
    if (pid_ > 0) WaitExit(pid_, 1ms);
  }

  // Starts the program in its window, recording; false when no window appeared.
  bool StartRecording() {
    pid_ = Spawn({MorvanelBinary().string(), "--scale", std::to_string(kScale), "--chdir",
                  Made("pictures"), "--module-dir", Made("recorded"), "--comm-area", Path("comm"),
                  "--trace", Path("recorded.trace"), "--record", Path("run.script")},
                 dir_ / "recorded.out", dir_ / "recorded.err");
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (window_.empty() && std::chrono::steady_clock::now() < until) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      window_ = Capture("xdotool search --all --onlyvisible --pid " + std::to_string(pid_) +
                        " --name '^MORVANEL$' 2>/dev/null | head -1");
      if (window_.empty()) std::this_thread::sleep_for(50ms);
    }
    return !window_.empty();
  }

  // Waits until the module has written this step code, and a little more.
  bool WaitStep(uint16_t code) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      const std::string area = ReadFile(dir_ / "comm");
      if (area.size() >= 4 && (uint8_t(area[2]) | uint8_t(area[3]) << 8) == code) {
        std::this_thread::sleep_for(200ms);
        return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  void X(const std::string& xdotool_args) {
    ASSERT_TRUE(Shell("xdotool " + xdotool_args)) << xdotool_args;
    std::this_thread::sleep_for(80ms);
  }
  void MoveTo(int x, int y) {
    X("mousemove --window " + window_ + " " + std::to_string(WindowX(x)) + " " +
      std::to_string(WindowY(y)));
  }
  void ClickAt(Point p) {
    MoveTo(p.x, p.y);
    X("click 1");
  }

  // The window's picture as the screen shows it, one pixel per picture pixel.
  RgbImage WindowPicture() {
    const std::string info = Capture("xwininfo -id " + window_);
    auto field = [&info](const std::string& name) {
      const size_t at = info.find(name);
      return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size());
    };
    const int left = field("Absolute upper-left X:"), top = field("Absolute upper-left Y:");
    if (!Shell("xwd -root -silent | xwdtopnm > " + Path("screen.ppm") + " 2>/dev/null")) return {};
    const RgbImage screen = ReadPpm(dir_ / "screen.ppm");
    if (left < 0 || top < 0 || left + WindowX(639) >= screen.width ||
        top + WindowY(349) >= screen.height)
      return {};
    RgbImage picture{640, 350, std::vector<uint8_t>(640 * 350 * 3)};
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x)
        for (int c = 0; c < 3; ++c)
          picture.rgb[(size_t(y) * 640 + size_t(x)) * 3 + size_t(c)] =
              screen.rgb[(size_t(top + WindowY(y)) * size_t(screen.width) +
                          size_t(left + WindowX(x))) *
                             3 +
                         size_t(c)];
    return picture;
  }

  std::string Path(const std::string& name) const {
    return (dir_ / name).string();
  }
  std::string Made(const std::string& name) const {
    fs::create_directories(dir_ / name);
    return Path(name);
  }

  TempDir dir_;
  LessonPictures pictures_;
  pid_t pid_ = -1;
  std::string window_;
  static inline std::string missing_;
  static inline std::string display_;
};

TEST_F(RecordScenario, ReplayOfATitleTwoItemsAndExitGivesTheSameRun) {
  if (!StartRecording()) {
    const std::string err = ReadFile(dir_ / "recorded.err");
    if (err.find("has no window") != std::string::npos) GTEST_SKIP() << err;
    FAIL() << "no window appeared: " << err;
  }
  ASSERT_TRUE(WaitStep(0x0C09)) << "the title never polled";
  ClickAt(kTitleStart);
  ASSERT_TRUE(WaitStep(0x0E13)) << "the board never polled";
  for (const auto& [k, drop] : {std::pair{2, Point{200, 150}}, std::pair{5, Point{420, 90}}}) {
    SCOPED_TRACE("item " + std::to_string(k));
    ClickAt(ItemCentre(k));
    ASSERT_TRUE(WaitStep(0x151F)) << "no item dialog";
    ClickAt(kTakeButton);
    ASSERT_TRUE(WaitStep(0x1524)) << "no drag";
    for (int i = 1; i <= 4; ++i) MoveTo(7 + (drop.x - 7) * i / 4, 7 + (drop.y - 7) * i / 4);
    X("click 1");
    ASSERT_TRUE(WaitStep(0x0E13)) << "the drop did not end the drag";
    ClickAt({300, 200});  // commits it
  }
  MoveTo(kBoardExit.x, kBoardExit.y);
  std::this_thread::sleep_for(200ms);
  const RgbImage last_screen = WindowPicture();
  ASSERT_EQ(last_screen.width, 640);
  X("click 1");
  const std::optional<int> recorded_status = WaitExit(pid_, 10s);
  pid_ = -1;
  ASSERT_TRUE(recorded_status.has_value()) << "the window run did not end";
  EXPECT_EQ(*recorded_status, 0) << ReadFile(dir_ / "recorded.err");

  // The recording reads as a script; a shot goes in before the press on Exit.
  const std::string recording = ReadFile(dir_ / "run.script");
  ASSERT_TRUE(
      recording.starts_with("# Input of a MORVANEL run in the window, recorded by morvanel "))
      << recording;
  EXPECT_NE(recording.find("\n# replay with:   " + MorvanelBinary().string() +
                           " --headless --script " + Path("run.script") + " --chdir "),
            std::string::npos)
      << recording;
  const size_t last_press = recording.rfind("\ndown left\n");
  ASSERT_NE(last_press, std::string::npos) << recording;
  std::string edited = recording;
  edited.insert(last_press + 1, "shot " + Path("last.png") + "\n");
  WriteFile(dir_ / "edited.script", edited);

  const RunResult replay =
      RunMorvanel({"--headless", "--script", Path("edited.script"), "--chdir", Path("pictures"),
                   "--module-dir", Made("replayed"), "--trace", Path("replayed.trace")});
  EXPECT_EQ(replay.exit_status, *recorded_status) << replay.err;

  const std::vector<TraceLine> recorded_trace = ReadTrace(dir_ / "recorded.trace");
  const std::vector<TraceLine> replayed_trace = ReadTrace(dir_ / "replayed.trace");
  const std::vector<uint16_t> codes = StepCodes(recorded_trace);
  ASSERT_GT(codes.size(), 20u) << ReadFile(dir_ / "recorded.trace");
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x1918), 2) << "two commits";
  EXPECT_EQ(StepCodes(replayed_trace), codes);
  // Every poll is matched, so even the runs of one code are as long.
  EXPECT_EQ(ReadFile(dir_ / "replayed.trace"), ReadFile(dir_ / "recorded.trace"));

  const std::optional<RgbImage> replayed_screen = ReadPng(dir_ / "last.png");
  ASSERT_TRUE(replayed_screen.has_value());
  int differing = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool under_arrow =
          x >= kBoardExit.x && x < kBoardExit.x + 12 && y >= kBoardExit.y && y < kBoardExit.y + 16;
      if (!under_arrow && last_screen.pixel(x, y) != replayed_screen->pixel(x, y)) ++differing;
    }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace mv::test
