// Dragging a sprite: where it ends up, which path each step takes, and the
// pages and heap it leaves behind.
#include "display/drag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "display/mouse.h"
#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace mv {
namespace {

constexpr uint32_t kPage1 = 0x8000;
// The sprite: 24 x 16 pixels (extents 23 and 15), a filled disc-like shape.
constexpr int kW = 23, kH = 15;

bool InsideShape(int dx, int dy) {
  return (dx - 11) * (dx - 11) + (dy - 7) * (dy - 7) * 4 < 110;
}
uint8_t ShapeColour(int dx, int dy) {
  return uint8_t(1 + (dx + dy) % 14);
}
uint8_t Background(int x, int y) {
  return uint8_t((x / 5 + y / 3) % 16);
}

// Holds the start and each scripted pointer position for a few polls, so the
// drag's loop (one position read and up to two press counts per pass) sees
// every one; then presses a button.
class PathFrontEnd : public NullFrontEnd {
 public:
  static constexpr int kPollsPerStop = 3;
  std::deque<std::pair<int, int>> stops;
  uint8_t press_at_end = 1;

  void pump() override {
    NullFrontEnd::pump();
    Machine& m = machine();
    if (held_ > 0) {
      --held_;
      return;
    }
    if (!stops.empty()) {
      m.mouse.host_move_to(stops.front().first, stops.front().second);
      stops.pop_front();
      held_ = kPollsPerStop - 1;
    } else if (press_at_end) {
      m.mouse.host_buttons(press_at_end);
      m.mouse.host_buttons(0);
      press_at_end = 0;
    }
  }

 private:
  int held_ = kPollsPerStop;
};

class DragSpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frontend_ = PathFrontEnd{};
    machine_.set_frontend(&frontend_);
    GraphReset();
    int driver = gfx::kEga, mode = gfx::kEgaHi;
    InitGraph(driver, mode, "");
    MouseServicesInit();
    ASSERT_NE(MouseReset(), 0);

    // Capture the sprite's two images from page 1, then paint the scene.
    SetActivePage(1);
    for (int dy = 0; dy <= kH; ++dy)
      for (int dx = 0; dx <= kW; ++dx) {
        PutPixel(dx, dy, InsideShape(dx, dy) ? ShapeColour(dx, dy) : 0);
        PutPixel(100 + dx, dy, InsideShape(dx, dy) ? 0 : 15);
      }
    colour_.resize(ImageSize(0, 0, kW, kH));
    mask_.resize(colour_.size());
    GetImage(0, 0, kW, kH, colour_.data());
    GetImage(100, 0, 100 + kW, kH, mask_.data());
    ClearDevice();
    SetActivePage(0);
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) PutPixel(x, y, Background(x, y));
    page1_before_ = Page(kPage1);
  }

  std::vector<uint8_t> Page(uint32_t offset) const {
    std::vector<uint8_t> pixels;
    pixels.reserve(640 * 350);
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) pixels.push_back(machine_.ega.pixel(offset, x, y));
    return pixels;
  }

  // The background with the sprite composed at (x, y) alone.
  static uint8_t ComposedPixel(int px, int py, int x, int y, bool masked = true) {
    const int dx = px - x, dy = py - y;
    const uint8_t background = Background(px, py);
    if (dx < 0 || dx > kW || dy < 0 || dy > kH) return background;
    const bool in = InsideShape(dx, dy);
    const uint8_t colour = in ? ShapeColour(dx, dy) : 0;
    return masked ? uint8_t((background & (in ? 0 : 15)) | colour) : colour;
  }

  // Page 0 should be the background with the sprite composed at (x, y) alone.
  void ExpectSpriteOnlyAt(int x, int y, bool masked = true) {
    int wrong = 0;
    for (int py = 0; py < 350; ++py)
      for (int px = 0; px < 640; ++px) {
        const uint8_t expected = ComposedPixel(px, py, x, y, masked);
        if (machine_.ega.pixel(0, px, py) != expected && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << px << "," << py;
      }
    EXPECT_EQ(wrong, 0);
  }

  void StartAt(int x, int y) {
    MouseSetRange(0, 0, 639 - kW, 349 - kH);
    MouseSetPos(int16_t(x), int16_t(y));
  }

  PathFrontEnd frontend_;
  Machine machine_;
  CurrentMachine current_{machine_};
  std::vector<uint8_t> colour_, mask_, page1_before_;
};

TEST_F(DragSpriteTest, SmallStepsAreComposedOnPageOne) {
  StartAt(200, 100);
  for (int i = 1; i <= 12; ++i) frontend_.stops.push_back({200 + 3 * i, 100 + (i % 3)});
  const size_t heap_before = machine_.heap.in_use();
  DragSprite(colour_.data(), mask_.data());
  ExpectSpriteOnlyAt(236, 100);
  EXPECT_NE(Page(kPage1), page1_before_);
  EXPECT_EQ(machine_.heap.in_use(), heap_before);
  EXPECT_EQ(GetActivePage(), 0);
}

// Page 1 keeps, from each step whose old and new places overlap, the union of
// the two (in whole byte columns, within the page) as page 0 shows it after
// the step; the latches keep the last byte of the last such union.
TEST_F(DragSpriteTest, EachOverlappingStepLeavesItsUnionOnPageOneAndTheLatches) {
  StartAt(200, 100);
  const std::pair<int, int> path[] = {{203, 101}, {206, 99},  {300, 200},
                                      {297, 203}, {612, 330}, {616, 334}};
  for (const auto& stop : path) frontend_.stops.push_back(stop);
  std::vector<uint8_t> page1 = page1_before_;
  int last_row = -1, last_column = -1;
  std::pair<int, int> from{200, 100};
  for (const auto& [x, y] : path) {
    const int low_x = std::min(x, from.first), high_x = std::max(x, from.first);
    const int low_y = std::min(y, from.second), high_y = std::max(y, from.second);
    if (low_x + kW > high_x && low_y + kH > high_y) {
      const int right = high_x + kW, bottom = std::min(high_y + kH, 349);
      last_column = std::min(right / 8 + (right % 8 ? 1 : 0), 79);
      last_row = bottom;
      for (int py = low_y; py <= bottom; ++py)
        for (int px = low_x / 8 * 8; px < (last_column + 1) * 8; ++px)
          page1[size_t(py) * 640 + size_t(px)] = ComposedPixel(px, py, x, y);
    }
    from = {x, y};
  }
  DragSprite(colour_.data(), mask_.data());
  ExpectSpriteOnlyAt(616, 334);
  EXPECT_EQ(Page(kPage1), page1);
  for (int p = 0; p < 4; ++p) {
    uint8_t latch = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (page1[size_t(last_row) * 640 + size_t(last_column * 8 + bit)] >> p & 1)
        latch = uint8_t(latch | 0x80 >> bit);
    EXPECT_EQ(machine_.ega.latches[size_t(p)], latch) << "plane " << p;
  }
}

TEST_F(DragSpriteTest, JumpsOfTheSpriteSizeOrMoreGoStraightToPageZero) {
  StartAt(50, 50);
  // W and H apart exactly, then farther; the sprite's edges still touch at W.
  frontend_.stops = {{50 + kW, 50}, {50 + kW, 50 + kH}, {400, 300}, {10, 200}, {500, 20}};
  DragSprite(colour_.data(), mask_.data());
  ExpectSpriteOnlyAt(500, 20);
  EXPECT_EQ(Page(kPage1), page1_before_);
}

TEST_F(DragSpriteTest, MixedPathEndsWithOneSpriteAtTheLastPlace) {
  StartAt(7, 7);
  for (int i = 1; i <= 20; ++i) frontend_.stops.push_back({7 + i, 7 + 2 * i});
  frontend_.stops.push_back({300, 250});
  for (int i = 1; i <= 10; ++i) frontend_.stops.push_back({300 - 2 * i, 250 - i});
  frontend_.stops.push_back({600, 10});
  frontend_.stops.push_back({590, 15});
  DragSprite(colour_.data(), mask_.data());
  ExpectSpriteOnlyAt(590, 15);
}

TEST_F(DragSpriteTest, EitherButtonEndsItAndAnEarlierPressEndsItAtOnce) {
  for (uint8_t button : {mouse_button::kLeft, mouse_button::kRight}) {
    SetUp();
    SCOPED_TRACE(testing::Message() << "button " << int(button));
    StartAt(120, 80);
    machine_.mouse.host_buttons(button);
    machine_.mouse.host_buttons(0);
    frontend_.press_at_end = 0;
    frontend_.stops = {{300, 300}};  // comes too late to be followed
    DragSprite(colour_.data(), mask_.data());
    ExpectSpriteOnlyAt(120, 80);
    frontend_.stops.clear();
  }
}

TEST_F(DragSpriteTest, WithoutAMaskTheColourImageIsPutWhole) {
  StartAt(64, 64);
  frontend_.stops = {{70, 66}, {200, 200}};
  DragSprite(colour_.data(), nullptr);
  ExpectSpriteOnlyAt(200, 200, /*masked=*/false);
}

}  // namespace
}  // namespace mv
