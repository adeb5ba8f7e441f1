#include "frontend/interactive/cursor_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace mv::interactive {
namespace {

constexpr int kW = 640, kH = 350;
constexpr uint8_t kGrey = 0x55, kGuard = 0xA5;

// A screen of grey with guard bytes after it.
struct Screen {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(kW) * kH * 3 + 64, kGrey);
  Screen() { std::fill(bytes.end() - 64, bytes.end(), kGuard); }
  uint8_t* rgb() { return bytes.data(); }
  const uint8_t* at(int x, int y) const { return bytes.data() + (size_t(y) * kW + x) * 3; }
  bool guard_intact() const {
    return std::all_of(bytes.end() - 64, bytes.end(), [](uint8_t b) { return b == kGuard; });
  }
  int changed() const {
    int n = 0;
    for (size_t i = 0; i + 64 < bytes.size(); ++i) n += bytes[i] != kGrey;
    return n;
  }
};

TEST(ArrowCursor, TipOnThePointerOutlinedAndFilledTheRestShowsThrough) {
  Screen s;
  DrawArrowCursor(s.rgb(), kW, kH, 100, 100);
  EXPECT_EQ(s.at(100, 100)[0], 0x00);   // the tip is outline
  EXPECT_EQ(s.at(101, 104)[0], 0xFF);   // inside the arrow
  EXPECT_EQ(s.at(99, 100)[0], kGrey);   // left of the tip
  EXPECT_EQ(s.at(101, 100)[0], kGrey);  // right of the tip
  EXPECT_EQ(s.at(100, 99)[0], kGrey);   // above it
  EXPECT_GT(s.changed(), 3 * 60);
}

TEST(ArrowCursor, ClippedAtTheEdgesOfTheScreen) {
  const int corners[][2] = {{639, 349}, {635, 340}, {0, 349}, {-3, -3}};
  for (const auto& c : corners) {
    SCOPED_TRACE(testing::Message() << c[0] << "," << c[1]);
    Screen s;
    DrawArrowCursor(s.rgb(), kW, kH, c[0], c[1]);
    EXPECT_TRUE(s.guard_intact());
    if (c[0] >= 0) {
      EXPECT_EQ(s.at(c[0], c[1])[0], 0x00);
    }
  }
}

TEST(TextCursor, InvertsTheWholeCellUnderThePointerOnly) {
  Screen s;
  InvertTextCell(s.rgb(), kW, kH, 13, 20);  // cell column 1, row 1: x 8-15, y 14-27
  EXPECT_EQ(s.changed(), 8 * 14 * 3);
  EXPECT_EQ(s.at(8, 14)[0], 0xFF - kGrey);
  EXPECT_EQ(s.at(15, 27)[2], 0xFF - kGrey);
  EXPECT_EQ(s.at(16, 27)[0], kGrey);
  Screen corner;
  InvertTextCell(corner.rgb(), kW, kH, 639, 349);
  EXPECT_TRUE(corner.guard_intact());
  EXPECT_EQ(corner.at(639, 349)[1], 0xFF - kGrey);
}

}  // namespace
}  // namespace mv::interactive
