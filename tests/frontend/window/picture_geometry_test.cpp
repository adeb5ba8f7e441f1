#include "frontend/window/picture_geometry.h"

#include <gtest/gtest.h>

namespace mv::interactive {
namespace {

struct RectCase {
  int out_w, out_h;
  Rect expected;
};

TEST(PictureRect, LargestWholeStepOf4By3CentredElseExactFit) {
  const RectCase cases[] = {
      {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
      {1920, 1080, {320, 60, 1280, 960}}, {1000, 1000, {180, 260, 640, 480}},
      {1279, 959, {319, 239, 640, 480}},  {3840, 2160, {640, 120, 2560, 1920}},
      {400, 300, {0, 0, 400, 300}},       {400, 600, {0, 150, 400, 300}},
      {800, 300, {200, 0, 400, 300}},     {0, 0, {0, 0, 0, 0}},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.out_w << "x" << c.out_h);
    const Rect r = PictureRect(c.out_w, c.out_h);
    EXPECT_EQ(r, c.expected);
    EXPECT_LE(r.x + r.w, c.out_w);
    EXPECT_LE(r.y + r.h, c.out_h);
  }
}

TEST(FitScale, WholeStepsWhoseInsideFitsTheUsableDesktop) {
  EXPECT_EQ(FitScale(1280, 1024), 2);
  EXPECT_EQ(FitScale(1280, 960), 2);
  EXPECT_EQ(FitScale(1279, 1024), 1);
  EXPECT_EQ(FitScale(1280, 959), 1);
  EXPECT_EQ(FitScale(1920, 1080), 2);
  EXPECT_EQ(FitScale(1366, 768), 1);
  EXPECT_EQ(FitScale(3840, 2160), 4);
  EXPECT_EQ(FitScale(2560, 1440), 3);
  EXPECT_EQ(FitScale(600, 400), 1);
}

struct MapCase {
  const char* name;
  int window_w, window_h, out_w, out_h;
};

const MapCase kMaps[] = {
    {"scale 1", 640, 480, 640, 480},
    {"scale 2", 1280, 960, 1280, 960},
    {"letterboxed", 1000, 1000, 1000, 1000},
    {"high DPI x2", 640, 480, 1280, 960},
    {"high DPI x1.5, letterboxed", 1100, 800, 1650, 1200},
};

// Where the program puts the pointer, the host's pointer goes, and it reads
// back as the same pixel: no jump at the next movement.
TEST(PointerMap, EveryPixelSurvivesTheWayToTheWindowAndBack) {
  for (const MapCase& c : kMaps) {
    SCOPED_TRACE(c.name);
    const PointerMap map(c.window_w, c.window_h, c.out_w, c.out_h);
    int mismatches = 0;
    for (int y = 0; y < kPictureHeight; ++y)
      for (int x = 0; x < kPictureWidth; ++x) {
        int px = 0, py = 0, bx = -1, by = -1;
        map.to_window(x, y, px, py);
        map.to_picture(px, py, bx, by);
        if (bx != x || by != y) ++mismatches;
        if (!map.over_picture(px, py)) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(PointerMap, CornersOfThePictureAndTheBorderBeyondThem) {
  const PointerMap map(1000, 1000, 1000, 1000);  // picture at (180, 260), 640 x 480
  int x = 0, y = 0;
  map.to_picture(180, 260, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  map.to_picture(819, 739, x, y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 349);
  map.to_picture(0, 0, x, y);
  EXPECT_LT(x, 0);
  EXPECT_LT(y, 0);
  map.to_picture(999, 999, x, y);
  EXPECT_GT(x, 639);
  EXPECT_GT(y, 349);
  EXPECT_TRUE(map.over_picture(180, 260));
  EXPECT_FALSE(map.over_picture(179, 500));
  EXPECT_FALSE(map.over_picture(500, 740));
}

TEST(PointerMap, RowsAreTallerThanColumnsAreWide) {
  const PointerMap map(1280, 960, 1280, 960);
  int x = 0, y = 0;
  // 350 rows over 960 device rows: 2.74 each; 640 columns over 1280: 2 each.
  map.to_picture(2 * 100, 274, x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 100);
  map.to_picture(2 * 100 + 1, 271, x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 98);
}

}  // namespace
}  // namespace mv::interactive
