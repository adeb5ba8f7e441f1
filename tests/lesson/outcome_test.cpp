// The outcome of whole attempts, run through the lesson's entry on a fresh
// virtual PC: the prompt, the scenes placed by the panel table, the verdict,
// and the way on to a new attempt or out of the program.
#include "lesson/outcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lesson/board_script.h"
#include "lesson/lesson_harness.h"
#include "lesson/lesson_pictures.h"
#include "machine/machine.h"

namespace mv::test {
namespace {

using lesson::state;

constexpr uint16_t kEscKey = 0x011B;

IndexImage Pattern(int w, int h, int seed) {
  IndexImage image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.at(x, y) = uint8_t((seed + x / 5 + y / 3) % 16);
  return image;
}

// The pictures the outcome draws, each with a pattern of its own.
struct OutcomePictures {
  IndexImage prompt = Pattern(640, 51, 1), scene_keys = Pattern(640, 51, 2),
             final_keys = Pattern(640, 51, 3);
  IndexImage verdict(const std::string& suffix) const {
    return Pattern(540, 240, 4 + int(suffix.size()) * 3 + (suffix.empty() ? 0 : suffix[0]));
  }
  IndexImage caption(const std::string& name) const {
    int seed = 0;
    for (char c : name) seed = seed * 7 + c;
    return Pattern(240, 128, seed % 97);
  }
  IndexImage scene_picture(char side, int k) const {
    return Pattern(Item(k).xs + 1, Item(k).ys + 1, side * 5 + k);
  }
  static std::vector<std::string> captions() {
    return {"d10", "d11", "d12", "d20", "d30", "d31", "d40",
            "d41", "d50", "d60", "d90", "d91", "d92", "d150"};
  }

  void Write(const fs::path& dir) const {
    WritePcx(dir / "esk.pcx", prompt);
    WritePcx(dir / "esk1.pcx", scene_keys);
    WritePcx(dir / "esk2.pcx", final_keys);
    for (const char* suffix : {"", "1", "2"})
      WritePcx(dir / ("res" + std::string(suffix) + ".pcx"), verdict(suffix));
    for (const std::string& c : captions()) WritePcx(dir / (c + ".pcx"), caption(c));
    for (int k = 1; k <= 6; ++k)
      for (char side : {'l', 'r'})
        WritePcx(dir / (std::string(1, side) + "A" + std::to_string(k) + ".pcx"),
                 scene_picture(side, k));
  }
};

// A picture drawn as the picture kit draws it: left edge rounded down to a
// whole byte, and whatever falls outside the screen dropped.
void Draw(IndexImage& screen, const IndexImage& picture, int x, int y) {
  x = x >= 0 ? x / 8 * 8 : -((-x + 7) / 8 * 8);
  for (int dy = 0; dy < picture.height; ++dy)
    for (int dx = 0; dx < picture.width; ++dx) {
      const int sx = x + dx, sy = y + dy;
      if (sx >= 0 && sx < 640 && sy >= 0 && sy < 350) screen.at(sx, sy) = picture.at(dx, dy);
    }
}

void Bar(IndexImage& screen, int x1, int y1, int x2, int y2, uint8_t colour) {
  screen.fill(std::max(x1, 0), std::max(y1, 0), std::min(x2, 639), std::min(y2, 349), colour);
}

struct Placed {
  int item;
  Point drop;
};

class OutcomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pictures_.Write(rig_.dir());
    outcome_.Write(rig_.dir());
  }

  // The board from Start to the seventh commit, each item dropped where given.
  static Script SevenItems(const std::vector<Placed>& placed) {
    Script s = ToBoard();
    for (size_t i = 0; i < placed.size(); ++i) {
      TakeTo(s, placed[i].item, placed[i].drop);
      if (i + 1 < placed.size())
        Commit(s);
      else
        s.press(300, 200, kLeft, 0x191C);
    }
    return s;
  }

  // The pond after the seventh commit, with the scene keys below it.
  IndexImage PondUnderScenes(const std::vector<Placed>& placed) const {
    IndexImage screen = pictures_.pond;
    for (const Placed& p : placed) pictures_.Compose(screen, p.item, p.drop);
    Draw(screen, outcome_.scene_keys, 0, 299);
    return screen;
  }

  // One scene's panel as the panel table places it.
  void Panel(IndexImage& screen, int k, const std::string& caption, Point panel, bool right,
             bool upper) const {
    const int w = Item(k).xs, h = Item(k).ys;
    Bar(screen, panel.x - 5, panel.y - 5, panel.x + w + 250, panel.y + 130, 9);
    if (right) {
      Draw(screen, outcome_.caption(caption), panel.x + w + 1, panel.y);
      Draw(screen, outcome_.scene_picture('r', k), panel.x, upper ? panel.y : panel.y - h + 112);
    } else {
      Draw(screen, outcome_.scene_picture('l', k), panel.x + 245,
           upper ? panel.y : panel.y - h + 125);
      Draw(screen, outcome_.caption(caption), panel.x, panel.y);
    }
  }

  LessonPictures pictures_;
  OutcomePictures outcome_;
  LessonRig rig_;
};

// The balanced pond: three scenes, right upper, left lower and right lower, each
// panel where the table puts it, each closed before the next, then verdict 1.
TEST_F(OutcomeTest, TheBalancedPondShowsItsThreePanelsAndLives) {
  const std::vector<Placed> placed = {{7, {550, 150}}, {8, {200, 220}}, {9, {150, 130}},
                                      {6, {450, 30}},  {1, {40, 60}},   {3, {400, 200}},
                                      {5, {300, 200}}};
  Script s = SevenItems(placed);
  s.state_read().key(kEnterKey);
  for (int scene = 0; scene < 3; ++scene) s.step(0x0A3C).snap().key(kEnterKey);
  s.step(0x0C49).snap().key(kEscKey);
  const LessonResult r = rig_.Run(s);
  ASSERT_EQ(r.exit_code, 0) << r.stop;
  const auto& snaps = rig_.frontend().snaps;
  ASSERT_EQ(snaps.size(), 4u);

  const IndexImage base = PondUnderScenes(placed);
  IndexImage scene1 = base, scene2 = base, scene3 = base;
  Panel(scene1, 1, "d91", {40, 64}, true, true);
  Panel(scene2, 3, "d90", {152, 128}, false, false);
  Panel(scene3, 5, "d92", {304, 144}, true, false);
  EXPECT_EQ(FirstDifference(snaps[0], scene1), "") << "pike, right and upper";
  EXPECT_EQ(FirstDifference(snaps[1], scene2), "") << "crucian carp, left and lower";
  EXPECT_EQ(FirstDifference(snaps[2], scene3), "") << "daphnia, right and lower";

  IndexImage verdict = base;
  Draw(verdict, outcome_.verdict("1"), 50, 50);
  Draw(verdict, outcome_.final_keys, 0, 299);
  EXPECT_EQ(FirstDifference(snaps[3], verdict), "") << "each scene closed, then the verdict";
  EXPECT_EQ(state().RES.str(), "1");
  EXPECT_EQ(state().XMAX[5], 395 - 79);
  EXPECT_EQ(state().YMAX, 175);
  EXPECT_EQ(state().JR, 5);
}

// Poison: one scene for the pike, whose panel the table puts left of the
// screen's edge and which is moved onto it; Esc there goes straight to
// res.pcx with the panel left under it.
TEST_F(OutcomeTest, APoisonedPondSkipsToItsOwnVerdict) {
  const std::vector<Placed> placed = {{10, {400, 200}}, {5, {450, 30}},  {6, {300, 200}},
                                      {7, {550, 150}},  {8, {200, 220}}, {9, {20, 20}},
                                      {1, {130, 100}}};
  Script s = SevenItems(placed);
  s.state_read().key(kEnterKey).step(0x0A3C).key(kEscKey).step(0x0C49).snap().key(kEscKey);
  const LessonResult r = rig_.Run(s);
  ASSERT_EQ(r.exit_code, 0) << r.stop;

  IndexImage expected = PondUnderScenes(placed);
  Panel(expected, 1, "d150", {8, 104}, false, true);
  Draw(expected, outcome_.verdict(""), 50, 50);
  Draw(expected, outcome_.final_keys, 0, 299);
  ASSERT_EQ(rig_.frontend().snaps.size(), 1u);
  EXPECT_EQ(FirstDifference(rig_.frontend().snaps[0], expected), "");
  const std::vector<uint16_t> codes = rig_.frontend().codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x0A39), 1) << "one scene only";
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x0B3F), 0) << "skipped, not closed";
  EXPECT_EQ(state().PanelX, 8);
}

// A mouse decision needs a press made during that wait: a button held down
// from one scene must not run through the next ones.
TEST_F(OutcomeTest, OneClickAdvancesOneScene) {
  const std::vector<Placed> placed = {{7, {550, 150}}, {8, {200, 220}}, {9, {150, 130}},
                                      {6, {450, 30}},  {1, {40, 60}},   {3, {400, 200}},
                                      {5, {300, 200}}};
  Script s = SevenItems(placed);
  uint32_t closed_while_held = 0;
  s.state_read().key(kEnterKey).step(0x0A3C).move(600, 10).down(kLeft).step(0x0B3F).polls(200);
  s.call([&] { closed_while_held = rig_.frontend().count(0x0B3F); }).up(kLeft).polls(3);
  s.down(kLeft).step(0x0B3F).up(kLeft).step(0x0A3C);
  const LessonResult r = rig_.Run(s);
  EXPECT_NE(r.stop.find("script used up"), std::string::npos) << r.stop;
  EXPECT_EQ(closed_while_held, 1u) << "a held button closed more than one scene";
  EXPECT_EQ(rig_.frontend().count(0x0B3F), 2u) << "a new click closes the next";
  EXPECT_EQ(rig_.frontend().codes().back(), 0x0A3C) << "waiting in the third scene";
}

std::vector<Placed> AnySeven() {
  return {{1, {40, 60}},   {2, {200, 30}}, {3, {400, 200}}, {4, {100, 150}},
          {5, {300, 200}}, {6, {450, 30}}, {7, {550, 150}}};
}

// Declining at the prompt starts a new attempt without any scene or verdict;
// Enter at the final wait passes the new title at once; Esc there leaves.
TEST_F(OutcomeTest, TheWaysOnAfterAnAttempt) {
  Script s = SevenItems(AnySeven());
  s.press(300, 200, kRight, 0x1A1E).step(0x0C09);  // declined: the title waits again
  s.press(kTitleStart.x, kTitleStart.y, kLeft, 0x0E13);
  for (const Placed& p : AnySeven()) {
    TakeTo(s, p.item, p.drop);
    if (p.item != 7) Commit(s);
  }
  s.press(300, 200, kLeft, 0x191C)
      .state_read()
      .key(kEnterKey)
      .step(0x0A3C)
      .key(kEscKey)
      .step(0x0C49);
  s.key(kEnterKey).step(0x1108).call([] {
    EXPECT_EQ(machine().mouse.x(), 75);
    EXPECT_EQ(machine().mouse.y(), 312);
  });
  s.step(0x0E13).down(kBoth);
  const LessonResult r = rig_.Run(s);
  ASSERT_EQ(r.exit_code, 0) << r.stop;

  const std::vector<uint16_t> codes = rig_.frontend().codes();
  const auto declined = std::find(codes.begin(), codes.end(), 0x1A1E);
  ASSERT_NE(declined, codes.end());
  EXPECT_EQ(std::find(codes.begin(), declined, 0x0A37), declined) << "no scene before declining";
  EXPECT_EQ(*(declined + 1), 0x1909);
  EXPECT_EQ(*(declined + 2), 0x1004) << "a new attempt";
  const std::vector<uint16_t> tail(std::find(declined, codes.end(), 0x0C49), codes.end());
  const std::vector<uint16_t> expected_tail = {0x0C49, 0x1909, 0x1004, 0x1005, 0x1108};
  ASSERT_GE(tail.size(), expected_tail.size());
  EXPECT_EQ(std::vector<uint16_t>(tail.begin(), tail.begin() + 5), expected_tail)
      << "Enter at the final wait passes the new title without waiting there";
  EXPECT_EQ(rig_.frontend().count(0x1909), 20u) << "ten items released after each attempt";
}

TEST_F(OutcomeTest, TwentyAttemptsGiveEveryImageBack) {
  size_t after_first_start = 0, after_last = 0;
  Script s;
  s.step(0x0C09).call([&] { after_first_start = machine().heap.in_use(); });
  for (int attempt = 1; attempt <= 20; ++attempt) {
    s.key(kEnterKey).step(0x0E13);
    for (const Placed& p : AnySeven()) {
      TakeTo(s, p.item, p.drop);
      if (p.item != 7) Commit(s);
    }
    s.press(300, 200, kLeft, 0x191C);
    // Every other attempt runs its scenes and verdict; the rest decline.
    if (attempt % 2)
      s.state_read().key(kEnterKey).step(0x0A3C).key(kEscKey).step(0x0C49).press(300, 200, kLeft,
                                                                                 0x1004);
    else
      s.state_read().key(kEscKey).step(0x1004);
    s.step(0x0C09);
  }
  s.call([&] {
     after_last = machine().heap.in_use();
   }).press(kTitleExit.x, kTitleExit.y, kLeft, 0x0C09);
  const LessonResult r = rig_.Run(s);
  ASSERT_EQ(r.exit_code, 0) << r.stop;
  EXPECT_GT(after_first_start, 0u);
  EXPECT_EQ(after_last, after_first_start);
}

}  // namespace
}  // namespace mv::test
