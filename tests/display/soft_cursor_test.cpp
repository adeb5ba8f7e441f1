// The software cursor: placements around the hot spot, save-under and erase,
// the interrupt flag, and what it does while off or outside mode 10h.
#include "display/soft_cursor.h"

#include <gtest/gtest.h>

#include <vector>

#include "display_fixture.h"

namespace mv {
namespace {

struct Box {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  friend bool operator==(const Box&, const Box&) = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.x1 << ", " << b.y1 << ")-(" << b.x2 << ", " << b.y2 << ")";
}

class SoftCursorTest : public test::GraphicsTest {
 protected:
  void SetUp() override {
    test::GraphicsTest::SetUp();
    SoftCursorInit();
    // Each placement's images cover its whole rectangle: an AND mask of colour
    // 0 and an XOR image in a colour of its own (1 to 4), so a drawn cursor is
    // a solid box that names its placement.
    const Box sizes[4] = {{0, 0, 11, 16}, {0, 0, 11, 15}, {0, 0, 10, 16}, {0, 0, 10, 15}};
    for (int p = 0; p < 4; ++p) {
      for (int part = 0; part < 2; ++part) {
        const Box& b = sizes[p];
        auto& image = images_[2 * p + part];
        image.resize(ImageSize(b.x1, b.y1, b.x2, b.y2));
        SetFillStyle(gfx::kSolidFill, part == 0 ? 0 : p + 1);
        Bar(b.x1, b.y1, b.x2, b.y2);
        GetImage(b.x1, b.y1, b.x2, b.y2, image.data());
        shapes_[2 * p + part] = image.data();
      }
    }
    // A background of two colours that shows any pixel put back wrongly.
    SetFillStyle(9, 14);
    Bar(0, 0, 639, 349);
    background_ = ega().planes;
  }

  void TearDown() override {
    SoftCursorInit();
    test::GraphicsTest::TearDown();
  }

  void Enable() { ASSERT_TRUE(UseSoftCursor(shapes_)); }

  // The box of pixels that differ from the background, and whether they all
  // have one colour (returned in colour, -1 when mixed).
  Box ChangedBox(int& colour) {
    Box box{640, 350, -1, -1};
    colour = -2;
    const auto now = ega().planes;
    ega().planes = background_;
    std::vector<uint8_t> before(640 * 350);
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) before[size_t(y * 640 + x)] = Pixel(x, y);
    ega().planes = now;
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) {
        const uint8_t c = Pixel(x, y);
        if (c == before[size_t(y * 640 + x)]) continue;
        box = {std::min(box.x1, x), std::min(box.y1, y), std::max(box.x2, x), std::max(box.y2, y)};
        colour = colour == -2 || colour == c ? c : -1;
      }
    }
    return box;
  }

  bool ScreenIsBackground() const { return machine_.ega.planes == background_; }

  std::vector<uint8_t> images_[8];
  CursorShapeSet shapes_{};
  decltype(Ega::planes) background_{};
};

TEST_F(SoftCursorTest, EachPlacementCoversItsRectangleAndErasingPutsTheScreenBack) {
  struct Case {
    int16_t x, y;
    Box drawn;
    int colour;  // 1 below right, 2 above right, 3 below left, 4 above left
  };
  const Case cases[] = {
      {0, 0, {0, 0, 11, 16}, 1},           {620, 100, {620, 100, 631, 116}, 1},
      {621, 100, {611, 100, 621, 116}, 3}, {100, 329, {100, 329, 111, 345}, 1},
      {100, 330, {100, 315, 111, 330}, 2}, {639, 349, {629, 334, 639, 349}, 4},
      {620, 330, {620, 315, 631, 330}, 2}, {621, 329, {611, 329, 621, 345}, 3},
  };
  Enable();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hot spot " << c.x << ", " << c.y);
    DrawSoftCursor(c.x, c.y);
    EXPECT_TRUE(SoftCursorDrawn);
    EXPECT_EQ(SoftCursorX, c.x);
    EXPECT_EQ(SoftCursorY, c.y);
    int colour = 0;
    EXPECT_EQ(ChangedBox(colour), c.drawn);
    EXPECT_EQ(colour, c.colour);
    EraseSoftCursor(SoftCursorX, SoftCursorY);
    EXPECT_FALSE(SoftCursorDrawn);
    EXPECT_TRUE(ScreenIsBackground());
  }
}

TEST_F(SoftCursorTest, HotSpotOutsideTheScreenAcrossDrawsNothing) {
  Enable();
  for (int16_t x : {int16_t(-1), int16_t(640), int16_t(-500)}) {
    DrawSoftCursor(x, 100);
    EXPECT_FALSE(SoftCursorDrawn) << x;
    EXPECT_EQ(SoftCursorX, x);
    EXPECT_TRUE(ScreenIsBackground()) << x;
    EXPECT_TRUE(machine_.interrupts.interrupts_enabled);
  }
}

TEST_F(SoftCursorTest, DrawingTwiceKeepsTheFirstSaveUnderAndErasingTwiceRestoresOnce) {
  Enable();
  DrawSoftCursor(100, 100);
  const auto after_first = ega().planes;
  DrawSoftCursor(300, 200);
  EXPECT_EQ(ega().planes, after_first);
  EXPECT_EQ(SoftCursorX, 100);
  EraseSoftCursor(SoftCursorX, SoftCursorY);
  EXPECT_TRUE(ScreenIsBackground());

  // A second erase must not put the old save-under over what was drawn since.
  SetFillStyle(gfx::kSolidFill, 5);
  Bar(90, 90, 130, 130);
  const auto painted = ega().planes;
  EraseSoftCursor(100, 100);
  EXPECT_EQ(ega().planes, painted);
}

TEST_F(SoftCursorTest, DrawAndEraseEndWithInterruptsOnButLeaveTheFlagWhenNothingIsToBeDone) {
  Enable();
  bool& enabled = machine_.interrupts.interrupts_enabled;
  enabled = false;
  DrawSoftCursor(50, 50);
  EXPECT_TRUE(enabled);
  enabled = false;
  DrawSoftCursor(60, 60);  // already drawn
  EXPECT_FALSE(enabled);
  EraseSoftCursor(50, 50);
  EXPECT_TRUE(enabled);
  enabled = false;
  EraseSoftCursor(50, 50);  // already erased
  EXPECT_FALSE(enabled);
}

TEST_F(SoftCursorTest, ShowDrawsAtTheMouseAndHideErasesAndReadsTheMouse) {
  Enable();
  machine_.mouse.host_move_to(200, 120);
  ShowSoftCursor();
  EXPECT_TRUE(SoftCursorDrawn);
  EXPECT_EQ(CursorMouseX, 200);
  EXPECT_EQ(CursorMouseY, 120);
  int colour = 0;
  EXPECT_EQ(ChangedBox(colour), (Box{200, 120, 211, 136}));

  machine_.mouse.host_move_to(400, 300);
  EXPECT_TRUE(HideSoftCursor());
  EXPECT_TRUE(ScreenIsBackground());
  EXPECT_EQ(CursorMouseX, 400);
  EXPECT_EQ(CursorMouseY, 300);
  EXPECT_FALSE(HideSoftCursor());
}

TEST_F(SoftCursorTest, OffItNeitherReadsTheMouseNorTouchesTheScreen) {
  machine_.mouse.host_move_to(200, 120);
  ShowSoftCursor();
  EXPECT_FALSE(SoftCursorDrawn);
  EXPECT_FALSE(HideSoftCursor());
  EXPECT_EQ(CursorMouseX, 320);
  EXPECT_EQ(CursorMouseY, 175);
  int16_t buttons = 7, x = 8, y = 9;
  ReadCursorMouse(buttons, x, y);
  EXPECT_EQ(buttons, 7);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y, 9);
  EXPECT_TRUE(ScreenIsBackground());
}

TEST_F(SoftCursorTest, OutsideMode10hShowAndHideDoNothingEvenWhenInUse) {
  Enable();
  DrawSoftCursor(100, 100);
  Regs regs;
  regs.ax = 0x0003;
  machine_.intr(0x10, regs);
  EXPECT_FALSE(IsEgaHiRes());
  EXPECT_FALSE(HideSoftCursor());
  EXPECT_TRUE(SoftCursorDrawn);
  SoftCursorDrawn = false;
  ShowSoftCursor();
  EXPECT_FALSE(SoftCursorDrawn);
}

TEST_F(SoftCursorTest, TakingItIntoUseNeedsAllEightImagesAndStoppingReleasesTheSaveUnder) {
  const size_t heap_before = machine_.heap.in_use();
  CursorShapeSet missing = shapes_;
  missing[5] = nullptr;
  EXPECT_FALSE(UseSoftCursor(missing));
  EXPECT_FALSE(SoftCursorEnabled);
  EXPECT_EQ(machine_.heap.in_use(), heap_before);

  Enable();
  EXPECT_TRUE(SoftCursorEnabled);
  EXPECT_GT(machine_.heap.in_use(), heap_before);
  DrawSoftCursor(10, 10);
  StopSoftCursor();
  EXPECT_FALSE(SoftCursorEnabled);
  EXPECT_TRUE(ScreenIsBackground());
  EXPECT_EQ(machine_.heap.in_use(), heap_before);
}

}  // namespace
}  // namespace mv
