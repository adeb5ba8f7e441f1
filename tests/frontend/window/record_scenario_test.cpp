// A learner's run in the real window under a virtual X display, driven by
// xdotool through the title, two items taken into the pond (the second with
// the keyboard pointer) and the board's Exit, is recorded with --record; the recording, replayed
// headless, must give the same trace (step codes, run lengths too), the same exit code and the same
// last screen, pixel for pixel.
//
// Skipped, saying why, without Xvfb, xdotool, xwd, xwdtopnm and xwininfo, or
// in a build without the window.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lesson/lesson_pictures.h"
#include "support/scenario.h"
#include "support/x_session.h"

namespace mv::test {
namespace {

using namespace std::chrono_literals;

constexpr int kScale = 2;  // the picture fills a 1280 x 960 window

// The window pixel that shows the middle of picture pixel (x, y).
int WindowX(int x) {
  return int((x + 0.5) * 640 * kScale / 640);
}
int WindowY(int y) {
  return int((y + 0.5) * 480 * kScale / 350);
}

class RecordScenario : public XSessionTest<RecordScenario> {
 protected:
  static void SetUpTestSuite() {
#ifdef MORVANEL_BINARY
    OpenSession({"Xvfb", "xdotool", "xwd", "xwdtopnm", "xwininfo"});
#else
    missing_ = " the program";
#endif
  }

  void SetUp() override {
    XSessionTest::SetUp();
    if (IsSkipped()) return;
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
    window_ = FindWindow(pid_);
    return !window_.empty();
  }

  bool WaitStep(uint16_t code) {
    return mv::test::WaitStep(dir_ / "comm", code);
  }

  void X(const std::string& xdotool_args) {
    Xdotool(xdotool_args);
  }
  void MoveTo(int x, int y) {
    MovePointer(window_, WindowX(x), WindowY(y));
  }
  void ClickAt(Point p) {
    MoveTo(p.x, p.y);
    X("click 1");
  }
  // The run's first click, again while the module stays at the step it was
  // at (the window drops the click it takes for the one that gave it focus);
  // then the step it should lead to. A click taken moves the module on at
  // once, so a slow run is never clicked twice.
  bool FirstClickAt(Point p, uint16_t code) {
    auto step = [this] {
      const std::string area = ReadFile(dir_ / "comm");
      return area.size() >= 4 ? area.substr(2, 2) : std::string();
    };
    MoveTo(p.x, p.y);
    const std::string before = step();
    for (int attempt = 0; attempt < 4; ++attempt) {
      X("click 1");
      if (WaitUntil([&] { return step() != before; }, 5s)) break;
    }
    return WaitStep(code);
  }

  // The window's picture as the screen shows it, one pixel per picture pixel.
  RgbImage WindowPicture() {
    const ScreenRect window = WindowOnScreen(window_);
    const int left = window.left, top = window.top;
    const RgbImage screen = ReadScreen(dir_ / "screen.ppm");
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
};

TEST_F(RecordScenario, ReplayOfATitleTwoItemsAndExitGivesTheSameRun) {
  if (!StartRecording()) {
    const std::string err = ReadFile(dir_ / "recorded.err");
    if (err.find("has no window") != std::string::npos) GTEST_SKIP() << err;
    FAIL() << "no window appeared: " << err;
  }
  ASSERT_TRUE(WaitStep(0x0C09)) << "the title never polled";
  ASSERT_TRUE(FirstClickAt(kTitleStart, 0x0E13)) << "the board never polled";
  for (const auto& [k, drop] : {std::pair{2, Point{200, 150}}, std::pair{5, Point{420, 90}}}) {
    SCOPED_TRACE("item " + std::to_string(k));
    ClickAt(ItemCentre(k));
    ASSERT_TRUE(WaitStep(0x151F)) << "no item dialog";
    ClickAt(kTakeButton);
    ASSERT_TRUE(WaitStep(0x1524)) << "no drag";
    if (k == 2) {
      for (int i = 1; i <= 4; ++i) MoveTo(7 + (drop.x - 7) * i / 4, 7 + (drop.y - 7) * i / 4);
      X("click 1");
      ASSERT_TRUE(WaitStep(0x0E13)) << "the drop did not end the drag";
      ClickAt({300, 200});  // commits it
    } else {
      // The keyboard pointer: the arrows drag, Space drops, Space commits.
      std::string keys;
      for (int x = 7; x + 8 <= drop.x; x += 8) keys += " Right";
      for (int x = 7 + (drop.x - 7) / 8 * 8; x < drop.x; ++x) keys += " shift+Right";
      for (int y = 7; y + 8 <= drop.y; y += 8) keys += " Down";
      for (int y = 7 + (drop.y - 7) / 8 * 8; y < drop.y; ++y) keys += " shift+Down";
      X("key --delay 10" + keys + " space");
      ASSERT_TRUE(WaitStep(0x0E13)) << "the drop did not end the drag";
      X("key space");
    }
  }
  MoveTo(kBoardExit.x, kBoardExit.y);
  // Once the arrow stands on Exit the window has taken everything before.
  RgbImage last_screen;
  EXPECT_TRUE(WaitUntil(
      [&] {
        last_screen = WindowPicture();
        return last_screen.width == 640 &&
               last_screen.pixel(kBoardExit.x, kBoardExit.y) == 0x000000u &&
               last_screen.pixel(kBoardExit.x + 1, kBoardExit.y + 3) == 0xFFFFFFu;
      },
      20s, 50ms))
      << "the arrow never reached Exit";
  ASSERT_EQ(last_screen.width, 640);
  X("click 1");
  const std::optional<int> recorded_status = WaitExit(pid_, 20s);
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
  EXPECT_EQ(recording.find("\nkey "), std::string::npos)
      << "the keyboard pointer's keys reach the module as pointer and buttons, never as keys";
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
