// An item dragged into the pond by the real program, run headless: the
// screenshot after the drop is the pond with the item composed at the drop
// point alone.
#include <gtest/gtest.h>

#include <string>

#include "lesson/lesson_pictures.h"
#include "support/scenario.h"

namespace mv::test {
namespace {

TEST(PondDragScenario, TheDroppedItemIsComposedOnThePondAndNowhereElse) {
  constexpr int kItem = 7;
  // Item 7 (64 x 124) may put its corner no farther than (625 - 64, 290 - 124).
  const Point corner_limit{561, 166};
  TempDir dir;
  const LessonPictures pictures;
  pictures.Write(dir);

  std::string script = "key enter\nwait-step 0E13\n";
  const Point centre = ItemCentre(kItem);
  script += "move " + std::to_string(centre.x) + " " + std::to_string(centre.y) + "\n";
  script += "down left\nwait-step 151D\nup left\nwait-step 151F\n";
  script += "move 90 312\ndown left\nwait-step 1524\nup left\n";
  const auto step_to = [&](Point from, Point to, int steps) {
    for (int i = 1; i <= steps; ++i) {
      script += "move " + std::to_string(from.x + (to.x - from.x) * i / steps) + " " +
                std::to_string(from.y + (to.y - from.y) * i / steps) + "\nwait 3\n";
    }
  };
  step_to({7, 7}, {100, 60}, 40);
  script += "move 300 40\nwait 3\n";
  step_to({300, 40}, {260, 90}, 25);
  script += "move 10 150\nwait 3\n";
  step_to({10, 150}, {70, 120}, 30);
  script += "move 639 349\nwait 3\n";  // far past the limit: held at the corner
  script += "down left\nwait-step 162C\nup left\nwait 10\n";
  script += "shot " + (dir / "pond.png").string() + "\ndown both\n";

  const RunResult run =
      RunHeadless({"--module-dir", dir.path().string(), "--chdir", dir.path().string()}, script);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const auto shot = ReadPng(dir / "pond.png");
  ASSERT_TRUE(shot.has_value());
  IndexImage expected = pictures.pond;
  pictures.Compose(expected, kItem, corner_limit);
  EXPECT_EQ(DescribeDifference(*shot, RgbFromIndices(expected)), "");
}

}  // namespace
}  // namespace mv::test
