// The planar picture loader: cutting to the viewport, reading in buffer-fulls,
// the adapter's registers, names, deletion, and a picture set drawn back.
#include "display/planar_picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "support/scenario.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// A distinct byte for every plane, picture row and byte of the row.
uint8_t PictureByte(int plane, int row, int byte) {
  return uint8_t(plane * 67 + row * 13 + byte * 7 + 1);
}

std::string PlanarFile(int rows, int bytes_per_row,
                       const std::function<uint8_t(int plane, int row, int byte)>& at) {
  std::string file;
  file += char(rows - 1);
  file += char((rows - 1) >> 8);
  file += char(bytes_per_row);
  file += char(bytes_per_row >> 8);
  for (int p = 0; p < 4; ++p)
    for (int r = 0; r < rows; ++r)
      for (int b = 0; b < bytes_per_row; ++b) file += char(at(p, r, b));
  return file;
}

class PlanarPictureTest : public test::GraphicsTest {
 protected:
  void SetUp() override {
    test::GraphicsTest::SetUp();
    LoadIntoPage1 = false;
    machine_.dos.current_dir = dir_.path();
    for (int p = 0; p < 4; ++p)
      for (uint32_t o = 0; o < Ega::kPlaneSize; ++o) ega().planes[p][o] = uint8_t(0xA5 ^ o ^ p);
    before_ = ega().planes;
  }

  void Write(const std::string& name, int rows, int bytes_per_row) {
    test::WriteFile(dir_ / name, PlanarFile(rows, bytes_per_row, PictureByte));
  }

  bool Load(int16_t x, int16_t y, const std::string& name, bool delete_after = false) {
    bool loaded = false;
    LoadPlanarPicture(x, y, name, delete_after, loaded);
    return loaded;
  }

  // Picture rows first_row..last_row, bytes first_byte.. (count of them), are
  // expected at screen row screen_row and byte column screen_col on; every
  // other byte of video memory is as it was.
  struct Drawn {
    int first_row, last_row, first_byte, count, screen_row, screen_col;
  };
  void ExpectDrawn(const Drawn& d, uint32_t page_offset = 0) {
    auto expected = before_;
    for (int p = 0; p < 4; ++p)
      for (int r = d.first_row; r <= d.last_row; ++r)
        for (int b = 0; b < d.count; ++b)
          expected[p][page_offset + uint32_t(80 * (d.screen_row + r - d.first_row) + d.screen_col +
                                             b)] = PictureByte(p, r, d.first_byte + b);
    ExpectPlanes(expected);
  }
  void ExpectPlanes(const decltype(Ega::planes)& expected) {
    int wrong = 0;
    for (int p = 0; p < 4; ++p)
      for (uint32_t o = 0; o < Ega::kPlaneSize; ++o)
        if (ega().planes[p][o] != expected[p][o] && ++wrong <= 5)
          ADD_FAILURE() << "plane " << p << " row " << o / 80 << " column " << o % 80;
    EXPECT_EQ(wrong, 0);
  }

  test::TempDir dir_;
  decltype(Ega::planes) before_{};
};

TEST_F(PlanarPictureTest, ThePictureIsCutToTheViewportByItsOwnRules) {
  struct Case {
    const char* what;
    ViewPortType view;
    int16_t x, y;
    int rows, bytes;
    Drawn drawn;
  };
  const ViewPortType screen{0, 0, 639, 349, true};
  const Case cases[] = {
      {"at the origin", screen, 0, 0, 10, 4, {0, 9, 0, 4, 0, 0}},
      {"x = 13 starts at byte column 1", screen, 13, 20, 10, 4, {0, 9, 0, 4, 20, 1}},
      {"x = -1 drops one byte", screen, -1, 0, 10, 4, {0, 9, 1, 3, 0, 0}},
      {"x = -8 drops two bytes", screen, -8, 0, 10, 4, {0, 9, 2, 2, 0, 0}},
      {"right edge judged on the full row", screen, 568, 0, 3, 10, {0, 2, 0, 8, 0, 71}},
      {"last byte begins left of x2", screen, 13, 0, 2, 79, {0, 1, 0, 79, 0, 1}},
      {"above the top", screen, 0, -3, 10, 4, {3, 9, 0, 4, 0, 0}},
      {"last row on y2", screen, 0, 340, 10, 4, {0, 9, 0, 4, 340, 0}},
      {"last row on y2 + 1", screen, 0, 341, 10, 4, {0, 8, 0, 4, 341, 0}},
      {"relative to the viewport", {80, 50, 399, 199, true}, 16, 10, 10, 4, {0, 9, 0, 4, 60, 12}},
      {"left of a viewport starts at its edge",
       {80, 50, 399, 199, true},
       -9,
       0,
       10,
       4,
       {0, 9, 2, 2, 50, 10}},
      // Cut at both ends the bottom count is taken from the viewport's top:
      // picture rows 2..4 land on 100..102.
      {"cut at top and bottom", {0, 100, 639, 104, true}, 0, -2, 10, 4, {2, 4, 0, 4, 100, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SetViewPort(c.view.x1, c.view.y1, c.view.x2, c.view.y2, c.view.clip);
    Write("pic.pl", c.rows, c.bytes);
    EXPECT_TRUE(Load(c.x, c.y, "pic.pl"));
    ExpectDrawn(c.drawn);
  }
}

TEST_F(PlanarPictureTest, APictureWhollyOutsideDrawsNothingAndIsStillDeleted) {
  struct Case {
    int16_t x, y;
  };
  const Case cases[] = {{640, 0}, {635, 0}, {0, 350}, {-40, 0}, {0, -10}, {-32768, -32768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    Write("out.pl", 10, 4);
    EXPECT_TRUE(Load(c.x, c.y, "out.pl", true));
    ExpectPlanes(before_);
    EXPECT_FALSE(fs::exists(dir_ / "out.pl"));
  }
}

TEST_F(PlanarPictureTest, APictureLargerThanABufferFullLandsRowForRowWhenCut) {
  // A heap that leaves 1000 bytes gives buffer-fulls of 41 rows of 24 bytes,
  // so plane and buffer boundaries fall in different places.
  const size_t heap_before = machine_.heap.in_use();
  machine_.heap.set_budget(heap_before + 1000);
  struct Case {
    const char* what;
    int16_t y;
    Drawn drawn;
  };
  const Case cases[] = {
      {"whole", 100, {0, 99, 0, 24, 100, 3}},
      {"cut at the top", -7, {7, 99, 0, 24, 0, 3}},
      {"cut at the bottom", 300, {0, 49, 0, 24, 300, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("big.pl", 100, 24);
    ega().planes = before_;
    EXPECT_TRUE(Load(24, c.y, "big.pl"));
    ExpectDrawn(c.drawn);
    EXPECT_EQ(machine_.heap.in_use(), heap_before);
  }
}

TEST_F(PlanarPictureTest, PicturesGoToPage1WhenAsked) {
  LoadIntoPage1 = true;
  Write("p1.pl", 5, 3);
  EXPECT_TRUE(Load(8, 2, "p1.pl"));
  ExpectDrawn({0, 4, 0, 3, 2, 1}, Ega::kPageSize);
}

TEST_F(PlanarPictureTest, TheAdapterIsLeftWithAllPlanesAndWriteMode0) {
  Write("regs.pl", 2, 2);
  SetViewPort(0, 0, 639, 349, true);
  ega().seq.map_mask = 0x03;
  ega().gc.mode = 0x02;
  ega().gc.bit_mask = 0x0F;
  // Rows are drawn through the card: with a full bit mask and write mode 0
  // each byte lands whole in its own plane.
  EXPECT_TRUE(Load(0, 0, "regs.pl"));
  ExpectDrawn({0, 1, 0, 2, 0, 0});
  EXPECT_EQ(ega().seq.map_mask, 0x0F);
  EXPECT_EQ(ega().gc.write_mode(), 0);
  EXPECT_EQ(ega().gc.bit_mask, 0xFF);
}

TEST_F(PlanarPictureTest, AFileThatCannotBeOpenedIsNotLoadedAndTouchesNoRegister) {
  fs::create_directory(dir_ / "sub");
  test::WriteFile(dir_ / "sub" / "in.pl", PlanarFile(2, 2, PictureByte));
  ega().seq.map_mask = 0x03;
  ega().gc.mode = 0x02;
  ega().gc.bit_mask = 0x0F;
  for (const char* name :
       {"missing.pl", "sub\\in.pl", "sub/in.pl", "..\\x.pl", "C:in.pl", "", "sub"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Load(0, 0, name, true));
    ExpectPlanes(before_);
    EXPECT_EQ(ega().seq.map_mask, 0x03);
    EXPECT_EQ(ega().gc.mode, 0x02);
    EXPECT_EQ(ega().gc.bit_mask, 0x0F);
  }
  EXPECT_TRUE(fs::exists(dir_ / "sub" / "in.pl"));
}

TEST_F(PlanarPictureTest, NamesAreCutAt64CharactersAndMatchedWithoutCase) {
  const std::string name64 = std::string(60, 'n') + ".PLN";
  Write(name64, 3, 2);
  EXPECT_TRUE(Load(0, 0, name64 + "EXTRA1"));
  ExpectDrawn({0, 2, 0, 2, 0, 0});
  Write("lower.pl", 3, 2);
  EXPECT_TRUE(Load(0, 0, "LOWER.PL", true));
  EXPECT_FALSE(fs::exists(dir_ / "lower.pl"));
}

TEST_F(PlanarPictureTest, ThePictureIsKeptUnlessDeleteAfterIsGiven) {
  Write("keep.pl", 2, 2);
  EXPECT_TRUE(Load(0, 0, "keep.pl", false));
  EXPECT_TRUE(fs::exists(dir_ / "keep.pl"));
  EXPECT_TRUE(Load(0, 0, "keep.pl", true));
  EXPECT_FALSE(fs::exists(dir_ / "keep.pl"));
}

TEST_F(PlanarPictureTest, AShortFileDrawsWhatItHoldsAndAMissingHeaderIsARunTimeError) {
  // Plane 0 whole, plane 1 up to the middle of its row 2.
  std::string file = PlanarFile(4, 3, PictureByte);
  file.resize(4 + 4 * 3 + 2 * 3 + 2);
  test::WriteFile(dir_ / "short.pl", file);
  EXPECT_TRUE(Load(0, 0, "short.pl"));
  auto expected = before_;
  for (int r = 0; r < 4; ++r)
    for (int b = 0; b < 3; ++b) expected[0][uint32_t(80 * r + b)] = PictureByte(0, r, b);
  for (int i = 0; i < 8; ++i)
    expected[1][uint32_t(80 * (i / 3) + i % 3)] = PictureByte(1, i / 3, i % 3);
  ExpectPlanes(expected);

  test::WriteFile(dir_ / "stub.pl", std::string("\x03\x00\x02", 3));
  EXPECT_EQ(machine_.dos.run([&] { Load(0, 0, "stub.pl"); }), 100);
}

TEST_F(PlanarPictureTest, APictureSetWrittenFromKnownImagesIsDrawnBackEqual) {
  // Colour of each pixel of a picture of w x h pixels.
  struct Picture {
    const char* name;
    int x, y, width_bytes, height;
    std::function<uint8_t(int x, int y)> colour;
  };
  const Picture set[] = {
      {"SCREEN.PL", 0, 0, 80, 350, [](int x, int y) { return uint8_t((x / 8 + y / 5) % 16); }},
      {"stripes.pl", 64, 40, 25, 100, [](int x, int y) { return uint8_t((x + 2 * y) % 16); }},
      {"corner.pl", 600, 330, 5, 20, [](int x, int y) { return uint8_t(x * y % 16); }},
  };
  for (const Picture& pic : set) {
    SCOPED_TRACE(pic.name);
    test::WriteFile(dir_ / pic.name,
                    PlanarFile(pic.height, pic.width_bytes, [&](int plane, int row, int byte) {
                      uint8_t bits = 0;
                      for (int bit = 0; bit < 8; ++bit)
                        if (pic.colour(8 * byte + bit, row) >> plane & 1)
                          bits |= uint8_t(0x80 >> bit);
                      return bits;
                    }));
    ClearDevice();
    EXPECT_TRUE(Load(int16_t(pic.x), int16_t(pic.y), pic.name));
    int wrong = 0;
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) {
        const int px = x - pic.x, py = y - pic.y;
        const bool inside = px >= 0 && py >= 0 && px < 8 * pic.width_bytes && py < pic.height;
        const uint8_t expected = inside ? pic.colour(px, py) : 0;
        if (Pixel(x, y) != expected && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << ", " << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace mv
