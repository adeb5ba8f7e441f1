// Screen regions: putting an area back from an image block or a planar
// picture file, with the software cursor taken away meanwhile, and releasing
// or forgetting what a region holds.
#include "display/regions.h"

#include <gtest/gtest.h>

#include <string>

#include "display/planar_picture.h"
#include "display/soft_cursor.h"
#include "display_fixture.h"
#include "support/scenario.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// A planar picture of rows x bytes, every byte of every plane FFh: colour 15.
std::string WhitePicture(int rows, int bytes) {
  std::string file = {char(rows - 1), 0, char(bytes), 0};
  file.append(size_t(4 * rows * bytes), '\xFF');
  return file;
}

class RegionsTest : public test::GraphicsTest {
 protected:
  void SetUp() override {
    test::GraphicsTest::SetUp();
    RegionsInit();
    SoftCursorInit();
    machine_.dos.current_dir = dir_.path();
  }
  void TearDown() override {
    SoftCursorInit();
    test::GraphicsTest::TearDown();
  }

  // A region holding a 16 x 8 image of colour 6, taken from the heap.
  ScreenRegion ImageRegion() {
    SetFillStyle(gfx::kSolidFill, 6);
    Bar(0, 0, 15, 7);
    ScreenRegion region;
    region.ImageBytes = uint16_t(ImageSize(0, 0, 15, 7));
    region.Image = machine_.heap.get(region.ImageBytes);
    GetImage(0, 0, 15, 7, region.Image);
    ClearDevice();
    return region;
  }

  // A cursor of one colour per placement, in use and drawn at (x, y).
  void CursorDrawnAt(int16_t x, int16_t y) {
    for (int i = 0; i < 8; ++i) {
      cursor_images_[i].resize(ImageSize(0, 0, 11, 16));
      SetFillStyle(gfx::kSolidFill, i % 2 ? 3 : 0);
      Bar(0, 0, 11, 16);
      GetImage(0, 0, 11, 16, cursor_images_[i].data());
      shapes_[i] = cursor_images_[i].data();
    }
    ClearDevice();
    ASSERT_TRUE(UseSoftCursor(shapes_));
    DrawSoftCursor(x, y);
  }

  // Pixels of colour c inside and only inside the box.
  void ExpectOnlyBox(int x1, int y1, int x2, int y2, uint8_t c) {
    int wrong = 0;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        if (Pixel(x, y) != (inside ? c : 0) && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << ", " << y;
      }
    EXPECT_EQ(wrong, 0);
  }

  void ExpectViewport(const ViewPortType& v) {
    ViewPortType now;
    GetViewSettings(now);
    EXPECT_EQ(now.x1, v.x1);
    EXPECT_EQ(now.y1, v.y1);
    EXPECT_EQ(now.x2, v.x2);
    EXPECT_EQ(now.y2, v.y2);
    EXPECT_EQ(now.clip, v.clip);
  }

  test::TempDir dir_;
  std::vector<uint8_t> cursor_images_[8];
  CursorShapeSet shapes_{};
};

TEST_F(RegionsTest, AnEmptyRegionIsLeftAtOnce) {
  CursorDrawnAt(100, 100);
  machine_.mouse.host_move_to(300, 300);
  const auto screen = ega().planes;
  ScreenRegion region;
  RestoreRegion(40, 40, region);
  // The cursor was neither taken away nor moved to the mouse.
  EXPECT_TRUE(SoftCursorDrawn);
  EXPECT_EQ(SoftCursorX, 100);
  EXPECT_EQ(CursorMouseX, 320);
  EXPECT_EQ(ega().planes, screen);
}

TEST_F(RegionsTest, AnImageIsPutBackOnTheWholeScreenAndReleasedButTheFileNameStays) {
  const size_t heap_before = machine_.heap.in_use();
  ScreenRegion region = ImageRegion();
  test::WriteFile(dir_ / "area.pl", WhitePicture(4, 2));
  region.FileName = "area.pl";
  const ViewPortType narrow{200, 100, 300, 200, false};
  SetViewPort(narrow.x1, narrow.y1, narrow.x2, narrow.y2, narrow.clip);

  RestoreRegion(24, 30, region);
  ExpectOnlyBox(24, 30, 39, 37, 6);
  EXPECT_EQ(region.Image, nullptr);
  EXPECT_EQ(machine_.heap.in_use(), heap_before);
  EXPECT_EQ(region.FileName.view(), "area.pl");
  ExpectViewport(narrow);

  FreeRegion(region);
  EXPECT_EQ(region.FileName.length(), 0);
  EXPECT_FALSE(fs::exists(dir_ / "area.pl"));
}

TEST_F(RegionsTest, AFileIsDrawnOnTheWholeScreenDeletedAndForgotten) {
  test::WriteFile(dir_ / "area.pl", WhitePicture(4, 2));
  ScreenRegion region;
  region.FileName = "area.pl";
  SetViewPort(200, 100, 300, 200, true);
  RestoreRegion(8, 5, region);
  ExpectOnlyBox(8, 5, 23, 8, 15);
  EXPECT_EQ(region.FileName.length(), 0);
  EXPECT_FALSE(fs::exists(dir_ / "area.pl"));
  ExpectViewport({200, 100, 300, 200, true});
}

TEST_F(RegionsTest, AMissingFileIsForgottenAndTheCursorComesBackAtTheMouse) {
  // The cursor draws in the coordinates of the viewport it is drawn in.
  SetViewPort(10, 10, 500, 300, true);
  CursorDrawnAt(100, 100);
  machine_.mouse.host_move_to(300, 200);
  ScreenRegion region;
  region.FileName = "gone.pl";
  RestoreRegion(0, 0, region);
  EXPECT_EQ(region.FileName.length(), 0);
  ExpectViewport({10, 10, 500, 300, true});
  EXPECT_TRUE(SoftCursorDrawn);
  EXPECT_EQ(SoftCursorX, 300);
  EXPECT_EQ(SoftCursorY, 200);
  ExpectOnlyBox(310, 210, 321, 226, 3);
}

TEST_F(RegionsTest, FreeReleasesTheImageAndDeletesTheFileIgnoringItsErrors) {
  const size_t heap_before = machine_.heap.in_use();
  test::WriteFile(dir_ / "keep.pl", WhitePicture(1, 1));
  fs::create_directory(dir_ / "sub");
  test::WriteFile(dir_ / "sub" / "x.pl", WhitePicture(1, 1));
  struct Case {
    const char* name;
    bool with_image;
  };
  const Case cases[] = {{"KEEP.PL", true}, {"never.pl", false}, {"sub/x.pl", true}, {"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenRegion region = c.with_image ? ImageRegion() : ScreenRegion{};
    region.FileName = c.name;
    FreeRegion(region);
    EXPECT_EQ(region.Image, nullptr);
    EXPECT_EQ(region.FileName.length(), 0);
    EXPECT_EQ(machine_.heap.in_use(), heap_before);
  }
  EXPECT_FALSE(fs::exists(dir_ / "keep.pl"));
  // Only a file of the current directory is the region's to delete.
  EXPECT_TRUE(fs::exists(dir_ / "sub" / "x.pl"));
}

TEST_F(RegionsTest, ClearForgetsWithoutReleasing) {
  ScreenRegion region = ImageRegion();
  const size_t heap_with_image = machine_.heap.in_use();
  void* image = region.Image;
  const uint16_t bytes = region.ImageBytes;
  test::WriteFile(dir_ / "area.pl", WhitePicture(1, 1));
  region.FileName = "area.pl";
  ClearRegion(region);
  EXPECT_TRUE(region.empty());
  EXPECT_EQ(region.ImageBytes, bytes);
  EXPECT_EQ(machine_.heap.in_use(), heap_with_image);
  EXPECT_TRUE(fs::exists(dir_ / "area.pl"));
  machine_.heap.release(image, bytes);
}

}  // namespace
}  // namespace mv
