// What a learner meets, through the real program run headless: every
// scene's caption wholly on the screen wherever the pike was dropped, a double
// click on the help picture's Return that does not end the lesson on the
// board's Exit below it, keys typed before a wait that do not count in it, and
// the last key read kept in CH while a wait goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "lesson/lesson_pictures.h"
#include "support/scenario.h"

namespace mv::test {
namespace {

// Leaves the pike for last: with the poisoner among them, the one scene is the pike's.
constexpr std::array<int, 7> kPoisonedPond = {10, 5, 6, 7, 8, 9, 1};
constexpr int kPike = 1;
constexpr int kCaptionW = 248, kCaptionH = 126;
constexpr size_t kChOffset = 8841;

IndexImage Caption() {
  IndexImage image(kCaptionW, kCaptionH);
  for (int y = 0; y < kCaptionH; ++y)
    for (int x = 0; x < kCaptionW; ++x) image.at(x, y) = uint8_t(1 + (x / 3 + y / 2) % 15);
  return image;
}

// The lesson's pictures and the outcome's own: prompt, strips, verdicts, the
// pike's scene pictures and its caption.
void WritePictures(const fs::path& dir) {
  LessonPictures().Write(dir);
  for (const char* strip : {"esk", "esk1", "esk2"})
    WritePcx(dir / (std::string(strip) + ".pcx"), IndexImage(640, 51, 7));
  for (const char* verdict : {"res", "res1", "res2"})
    WritePcx(dir / (std::string(verdict) + ".pcx"), IndexImage(540, 240, 6));
  for (const char* side : {"la1", "ra1"})
    WritePcx(dir / (std::string(side) + ".pcx"), IndexImage(272, 72, 14));
  WritePcx(dir / "d150.pcx", Caption());
}

std::string Line(const std::string& action, int a, int b) {
  return action + " " + std::to_string(a) + " " + std::to_string(b) + "\n";
}

// Start, then each item opened, taken, dragged to its drop point and
// committed; the last commit leaves the prompt coming up.
std::string SevenItems(const std::array<int, 7>& items, Point last_drop) {
  std::string script = "key enter\nwait-step 0E13\n";
  for (size_t i = 0; i < items.size(); ++i) {
    const int k = items[i];
    const Point drop = i + 1 == items.size() ? last_drop : Point{10 + 20 * k, 10 + 15 * k};
    script += Line("move", ItemCentre(k).x, ItemCentre(k).y);
    script += "down left\nwait-step 151D\nup left\nwait-step 151F\n";
    script += Line("move", kTakeButton.x, kTakeButton.y) + "down left\nwait-step 1524\nup left\n";
    script += Line("move", (7 + drop.x) / 2, (7 + drop.y) / 2) + "wait 3\n";
    script += Line("move", drop.x, drop.y) + "wait 3\n";
    script += "down left\nwait-step 162C\nup left\nwait-step 0E13\n";
    script += i + 1 == items.size() ? "down left\nwait-step 191C\nup left\n"
                                    : "down left\nwait-step 1918\nup left\nwait-step 0E13\n";
  }
  return script;
}

// The prompt waits once its pictures are up, 1.1 s after it began.
const char* kAtPrompt = "wait 1500\n";

struct LessonRun {
  RunResult result;
  std::vector<uint16_t> codes;
};

LessonRun RunLesson(const TempDir& dir, const std::string& script,
                    const std::vector<std::string>& module = {}) {
  std::vector<std::string> args = {"--trace",      (dir / "trace.txt").string(),
                                   "--module-dir", dir.path().string(),
                                   "--chdir",      dir.path().string()};
  if (!module.empty()) args.push_back("--");
  args.insert(args.end(), module.begin(), module.end());
  LessonRun run;
  run.result = RunHeadless(args, script);
  run.codes = StepCodes(ReadTrace(dir / "trace.txt"));
  return run;
}

// Where the caption's pixels are not on the screen as drawn at (x, y).
std::string CaptionAt(const RgbImage& shot, int x, int y) {
  const RgbImage caption = RgbFromIndices(Caption());
  for (int dy = 0; dy < kCaptionH; ++dy)
    for (int dx = 0; dx < kCaptionW; ++dx) {
      const int sx = x + dx, sy = y + dy;
      if (sx < 0 || sx >= 640 || sy < 0 || sy >= 350)
        return "caption pixel (" + std::to_string(dx) + ", " + std::to_string(dy) + ") off screen";
      if (shot.pixel(sx, sy) != caption.pixel(dx, dy))
        return "caption pixel (" + std::to_string(dx) + ", " + std::to_string(dy) + ") differs";
    }
  return {};
}

TEST(LearnerScenario, EveryPanelOfTheWidePikeLiesWhollyOnTheScreen) {
  struct Case {
    const char* what;
    Point drop;
    Point caption;  // where the caption must stand
    int panel_left, panel_right;
  };
  // The pike is 271 wide: dropped right of x 124 its panel goes left, and
  // from 150 the table starts it at x -101; at 124 it goes right, to x 649.
  const Case cases[] = {
      {"left of centre, panel to the left", {150, 100}, {8, 104}, 3, 529},
      {"at the turn, panel to the right", {124, 100}, {112 + 272, 104}, 107, 633},
      {"placements that fit stay as they are", {40, 60}, {40 + 272, 64}, 35, 561},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WritePictures(dir);
    const std::string script = SevenItems(kPoisonedPond, c.drop) + kAtPrompt +
                               "key enter\nwait-step 0A3C\nshot " + (dir / "scene.png").string() +
                               "\n";
    const LessonRun run = RunLesson(dir, script);
    EXPECT_EQ(run.result.exit_status, 124) << run.result.err;
    const auto shot = ReadPng(dir / "scene.png");
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(CaptionAt(*shot, c.caption.x, c.caption.y), "");
    // The panel's light blue runs from its left edge to its right one, and no farther.
    const int y = c.caption.y - 3;
    EXPECT_EQ(shot->pixel(c.panel_left, y), kEgaColours[9]);
    EXPECT_EQ(shot->pixel(c.panel_right, y), kEgaColours[9]);
    if (c.panel_left > 0) {
      EXPECT_NE(shot->pixel(c.panel_left - 1, y), kEgaColours[9]);
    }
    if (c.panel_right < 639) {
      EXPECT_NE(shot->pixel(c.panel_right + 1, y), kEgaColours[9]);
    }
  }
}

TEST(LearnerScenario, ADoubleClickOnReturnLeavesTheBoardUp) {
  constexpr Point kOverBoth{550, 315};  // on Return, and on Exit below it
  const std::string to_help =
      "key enter\nwait-step 0E13\n" + Line("click left", ItemCentre(3).x, ItemCentre(3).y) +
      "wait-step 151F\n" + Line("click left", kHelpButton.x, kHelpButton.y) + "wait-step 0E17\n" +
      Line("move", kOverBoth.x, kOverBoth.y) +
      "down left\nwait-step 0F1B\nup left\nwait 60\n"
      "down left\nwait 100\nup left\nwait 100\n";
  struct Case {
    const char* what;
    std::string after;
    int exit_status;
  };
  const Case cases[] = {
      {"the second click is a press on no item", "", 124},
      {"once the pointer has left it, Exit ends the lesson",
       Line("move", 400, 340) + "wait 10\n" + Line("click left", kOverBoth.x, kOverBoth.y), 0},
      {"a pointer that never left it", "wait 10\n" + Line("click left", 560, 325), 124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WritePictures(dir);
    const LessonRun run = RunLesson(dir, to_help + c.after);
    EXPECT_EQ(run.result.exit_status, c.exit_status) << run.result.err;
    const auto returned = std::find(run.codes.begin(), run.codes.end(), 0x0F1B);
    ASSERT_NE(returned, run.codes.end());
    EXPECT_NE(std::find(returned, run.codes.end(), 0x0828), run.codes.end())
        << "the press after Return was taken as one on no item";
    if (c.exit_status == 124) {
      EXPECT_EQ(run.codes.back(), 0x0E13) << "the board still polls";
    }
  }
}

TEST(LearnerScenario, KeysTypedBeforeAWaitDoNotCountInIt) {
  TempDir dir;
  WritePictures(dir);
  const LessonRun run =
      RunLesson(dir, SevenItems(kPoisonedPond, {40, 60}) + kAtPrompt + "key enter\nkey enter\n");
  EXPECT_EQ(run.result.exit_status, 124) << run.result.err;
  ASSERT_FALSE(run.codes.empty());
  EXPECT_EQ(run.codes.back(), 0x0A3C) << "scene 1 still shown";
  EXPECT_EQ(std::count(run.codes.begin(), run.codes.end(), 0x0B3F), 0);
  EXPECT_EQ(std::count(run.codes.begin(), run.codes.end(), 0x0C46), 0);
}

TEST(LearnerScenario, TheLastKeyReadStaysInChWhileTheFinalWaitGoesOn) {
  TempDir dir;
  WritePictures(dir);
  const std::string script = SevenItems(kPoisonedPond, {40, 60}) + kAtPrompt +
                             "key enter\nwait-step 0A3C\nkey esc\nwait-step 0C49\n"
                             "key x\nwait 20\nclick right\n";
  const LessonRun run = RunLesson(dir, script, {"save"});
  ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
  const std::string block = ReadFile(dir / "MORVANEL.ds");
  ASSERT_GT(block.size(), kChOffset);
  EXPECT_EQ(uint8_t(block[kChOffset]), 'x');
}

}  // namespace
}  // namespace mv::test
