#include "stand_ins/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace mv {
namespace {

using Planes = std::array<std::array<uint8_t, Ega::kPlaneSize>, 4>;

// A per-pixel model of the planes, to check the byte-wide drawing against.
int model_pixel(const Planes& planes, int page, int x, int y) {
  const uint32_t at = uint32_t(page) * Ega::kPageSize + uint32_t(y) * 80 + uint32_t(x / 8);
  int colour = 0;
  for (int p = 0; p < 4; ++p) colour |= ((planes[p][at] >> (7 - x % 8)) & 1) << p;
  return colour;
}

void model_set(Planes& planes, int page, int x, int y, int colour) {
  const uint32_t at = uint32_t(page) * Ega::kPageSize + uint32_t(y) * 80 + uint32_t(x / 8);
  const uint8_t bit = uint8_t(0x80 >> (x % 8));
  for (int p = 0; p < 4; ++p)
    planes[p][at] =
        (colour >> p) & 1 ? uint8_t(planes[p][at] | bit) : uint8_t(planes[p][at] & ~bit);
}

void expect_planes_equal(const Planes& expected, const Planes& actual) {
  for (int p = 0; p < 4; ++p) {
    for (uint32_t i = 0; i < Ega::kPlaneSize; ++i) {
      if (expected[p][i] != actual[p][i]) {
        ADD_FAILURE() << "plane " << p << " offset 0x" << std::hex << i << ": expected 0x"
                      << int(expected[p][i]) << ", got 0x" << int(actual[p][i]);
        return;
      }
    }
  }
}

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphReset();
    int driver = gfx::kEga, mode = gfx::kEgaHi;
    InitGraph(driver, mode, "");
    ASSERT_EQ(GraphResult(), gfx::grOk);
  }

  // Noise over all of video memory, off-screen bytes and page 1 included,
  // so a stray write anywhere shows.
  void fill_noise(uint32_t seed) {
    std::mt19937 rng(seed);
    for (auto& plane : m.ega.planes)
      for (auto& b : plane) b = uint8_t(rng());
  }

  std::vector<uint8_t> random_image(int width, int height, uint32_t seed) {
    const int bytes = (width + 7) / 8;
    std::vector<uint8_t> image(4 + size_t(height) * 4 * size_t(bytes));
    const uint16_t extent[2] = {uint16_t(width - 1), uint16_t(height - 1)};
    std::memcpy(image.data(), extent, 4);
    std::mt19937 rng(seed);
    for (size_t i = 4; i < image.size(); ++i) image[i] = uint8_t(rng());
    return image;
  }

  static int image_pixel(const std::vector<uint8_t>& image, int width, int x, int y) {
    const int bytes = (width + 7) / 8;
    const uint8_t* row = image.data() + 4 + size_t(y) * 4 * size_t(bytes);
    int colour = 0;
    for (int p = 0; p < 4; ++p) colour |= ((row[p * bytes + x / 8] >> (7 - x % 8)) & 1) << p;
    return colour;
  }

  Machine m;
  CurrentMachine current{m};
};

// The drawing that has a 32-bytes-at-a-time form and a word-wide one: each
// test runs on both.
class GraphKernelsTest : public GraphTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    if (!UseGraphRowKernel(GetParam())) GTEST_SKIP() << "this processor has no " << GetParam();
  }
  void TearDown() override { UseGraphRowKernel(GraphRowKernels().front()); }
};

INSTANTIATE_TEST_SUITE_P(Kernels, GraphKernelsTest, ::testing::Values("avx2", "plain"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param == "avx2" ? "Avx2" : "Plain";
                         });

TEST_F(GraphTest, InitGraphEntersModeWithDefaultsAndHoldsNoMemory) {
  const size_t heap_before = m.heap.in_use();
  for (int attempt = 0; attempt < 3; ++attempt) {
    SetActivePage(1);
    SetVisualPage(1);
    SetViewPort(10, 10, 20, 20, false);
    SetFillStyle(gfx::kEmptyFill, 3);
    SetWriteMode(gfx::kXorPut);
    m.ega.palette[1] = 0x3F;
    int driver = gfx::kEga, mode = gfx::kEgaHi;
    InitGraph(driver, mode, "");
    EXPECT_EQ(GraphResult(), gfx::grOk);
    EXPECT_EQ(m.memory.read8(lowmem::kBiosVideoMode), 0x10);
    EXPECT_EQ(m.ega.palette, Ega::kDefaultPalette);
    EXPECT_EQ(GetActivePage(), 0);
    EXPECT_EQ(GetVisualPage(), 0);
    EXPECT_EQ(m.ega.crtc.start_address, 0);
    EXPECT_EQ(GetWriteMode(), 0);
    ViewPortType view;
    GetViewSettings(view);
    EXPECT_EQ(view.x1, 0);
    EXPECT_EQ(view.y1, 0);
    EXPECT_EQ(view.x2, 639);
    EXPECT_EQ(view.y2, 349);
    EXPECT_TRUE(view.clip);
    EXPECT_EQ(m.heap.in_use(), heap_before);
  }
  // Default fill: solid white.
  Bar(0, 0, 7, 0);
  EXPECT_EQ(GetPixel(3, 0), 15);
  EXPECT_EQ(GetMaxX(), 639);
  EXPECT_EQ(GetMaxY(), 349);
}

TEST_F(GraphTest, InitGraphRefusesOtherDriversAndModes) {
  struct Case {
    int driver, mode, result;
  } cases[] = {{9, 2, gfx::grInvalidDriver},
               {-1, 0, gfx::grInvalidDriver},
               {gfx::kEga, 0, gfx::grInvalidMode},
               {gfx::kEga, 2, gfx::grInvalidMode}};
  for (const Case& c : cases) {
    int driver = c.driver, mode = c.mode;
    InitGraph(driver, mode, "");
    EXPECT_EQ(driver, c.result) << c.driver << "/" << c.mode;
    EXPECT_EQ(GraphResult(), c.result);
  }
  int driver = gfx::kDetect, mode = 0;
  InitGraph(driver, mode, "C:\\NOWHERE");
  EXPECT_EQ(GraphResult(), gfx::grOk);
  EXPECT_EQ(driver, gfx::kEga);
  EXPECT_EQ(mode, gfx::kEgaHi);
}

TEST_F(GraphTest, GraphResultIsClearedByReading) {
  SetViewPort(0, 0, 700, 10, true);
  EXPECT_EQ(GraphResult(), gfx::grError);
  EXPECT_EQ(GraphResult(), gfx::grOk);
}

TEST(Graph, DrawingBeforeInitGraphDoesNothing) {
  Machine m;
  CurrentMachine current{m};
  GraphReset();
  m.ega.planes[0][0] = 0x5A;
  Bar(0, 0, 100, 100);
  ClearDevice();
  EXPECT_EQ(m.ega.planes[0][0], 0x5A);
  EXPECT_EQ(GraphResult(), gfx::grNoInitGraph);
}

TEST(Graph, Registration) {
  GraphReset();
  const char driver[] =
      "pk\x08\x08"
      "BGI Device Driver";
  const char font[] =
      "PK\x08\x08"
      "BGI Stroked Font";
  EXPECT_GE(RegisterBGIdriver(driver), 0);
  EXPECT_EQ(GraphResult(), gfx::grOk);
  EXPECT_EQ(RegisterBGIdriver(font), gfx::grInvalidDriver);
  EXPECT_EQ(GraphResult(), gfx::grInvalidDriver);
  EXPECT_EQ(RegisterBGIdriver(nullptr), gfx::grInvalidDriver);

  const int number = RegisterBGIfont(font);
  EXPECT_GE(number, 1);
  EXPECT_EQ(RegisterBGIfont(font), number);
  EXPECT_EQ(RegisterBGIfont(driver), gfx::grInvalidFont);
  EXPECT_EQ(GraphResult(), gfx::grInvalidFont);
  EXPECT_EQ(RegisterBGIfont(nullptr), gfx::grInvalidFont);
}

TEST(Graph, ErrorMessagesAreDistinctForEveryCode) {
  std::vector<std::string> seen;
  for (int code = 0; code >= -14; --code) {
    const std::string text = GraphErrorMsg(code);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("Graphics error ("), std::string::npos) << code;
    for (const auto& other : seen) EXPECT_NE(text, other) << code;
    seen.push_back(text);
  }
  EXPECT_EQ(GraphErrorMsg(0), "No error");
  EXPECT_EQ(GraphErrorMsg(-15), "Graphics error (-15)");
  EXPECT_EQ(GraphErrorMsg(3), "Graphics error (3)");
}

TEST_P(GraphKernelsTest, BarIsClippedAtEveryEdgeAndTouchesNothingElse) {
  // Pattern 9 alternates 0xCC and 0x33 by screen row: it shows rows and
  // columns that come from the wrong place.
  struct Case {
    int x1, y1, x2, y2;
    int pattern = gfx::kSolidFill;
  } cases[] = {
      {-40, 10, 12, 20},
      {600, 5, 649, 30},
      {3, -20, 9, 4},
      {100, 340, 133, 400},
      {-5, -5, 700, 400},
      {17, 30, 17, 30},
      {50, 60, 20, 40},
      {-30, 0, -1, 349},
      {640, 0, 700, 10},
      {0, 350, 10, 360},
      {5, 100, 6, 101},
      {8, 200, 15, 210},
      // Spans of 31 to 80 byte columns at each end alignment, the item frames' sizes among them.
      {3, 40, 250, 47, 9},
      {0, 50, 255, 52},
      {1, 60, 262, 61, 9},
      {7, 70, 519, 72},
      {27, 80, 308, 161, 9},
      {9, 90, 638, 92},
      {0, 300, 639, 349, 9},
      {630, 9, 639, 12, 9},
  };
  for (const Case& c : cases) {
    for (int page = 0; page < 2; ++page) {
      fill_noise(7);
      SetActivePage(page);
      SetFillStyle(c.pattern, gfx::kLightRed);
      Planes expected = m.ega.planes;
      for (int y = std::max(0, std::min(c.y1, c.y2)); y <= std::min(349, std::max(c.y1, c.y2)); ++y)
        for (int x = std::max(0, std::min(c.x1, c.x2)); x <= std::min(639, std::max(c.x1, c.x2));
             ++x) {
          const bool lit =
              c.pattern == gfx::kSolidFill || (((y & 1 ? 0x33 : 0xCC) << (x & 7)) & 0x80);
          model_set(expected, page, x, y, lit ? gfx::kLightRed : 0);
        }
      Bar(c.x1, c.y1, c.x2, c.y2);
      SCOPED_TRACE(::testing::Message() << "bar " << c.x1 << "," << c.y1 << " - " << c.x2 << ","
                                        << c.y2 << " pattern " << c.pattern << " page " << page);
      expect_planes_equal(expected, m.ega.planes);
    }
  }
}

TEST_P(GraphKernelsTest, EmptyFillPaintsBackgroundAndPatternsKeepToTheirBits) {
  fill_noise(3);
  SetFillStyle(gfx::kEmptyFill, 9);
  Bar(10, 10, 30, 12);
  for (int x = 10; x <= 30; ++x) EXPECT_EQ(GetPixel(x, 11), 0);
  SetFillStyle(12, 9);
  EXPECT_EQ(GraphResult(), gfx::grError);
  SetFillStyle(3, 9);  // one pixel in eight per row
  Bar(0, 20, 639, 27);
  int lit = 0;
  for (int y = 20; y <= 27; ++y)
    for (int x = 0; x < 640; ++x) {
      const int c = GetPixel(x, y);
      EXPECT_TRUE(c == 0 || c == 9);
      lit += c == 9;
    }
  EXPECT_EQ(lit, 640);
}

TEST_P(GraphKernelsTest, PutImageModesCombineEveryPixelAndClip) {
  struct Case {
    int mode;
    int (*combine)(int dst, int src);
  } modes[] = {
      {gfx::kNormalPut, [](int, int s) { return s; }},
      {gfx::kXorPut, [](int d, int s) { return d ^ s; }},
      {gfx::kOrPut, [](int d, int s) { return d | s; }},
      {gfx::kAndPut, [](int d, int s) { return d & s; }},
      {gfx::kNotPut, [](int, int s) { return ~s & 15; }},
  };
  struct Place {
    int x, y;
  } places[] = {{0, 0}, {13, 7}, {101, 40}, {-5, 3}, {-37, -4}, {600, 330}, {637, 100}, {8, 340}};
  const int width = 43, height = 17;
  const auto image = random_image(width, height, 11);
  for (const Case& c : modes) {
    for (const Place& at : places) {
      fill_noise(5);
      Planes expected = m.ega.planes;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const int sx = at.x + x, sy = at.y + y;
          if (sx < 0 || sx > 639 || sy < 0 || sy > 349) continue;
          model_set(expected, 0, sx, sy,
                    c.combine(model_pixel(expected, 0, sx, sy), image_pixel(image, width, x, y)));
        }
      PutImage(at.x, at.y, image.data(), c.mode);
      SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " at " << at.x << "," << at.y);
      expect_planes_equal(expected, m.ega.planes);
    }
  }
  PutImage(0, 0, image.data(), 5);
  EXPECT_EQ(GraphResult(), gfx::grError);
}

// A sprite is its mask ANDed in and then its colour ORed in, whatever its
// size, place, page or viewport; a mask of another size is put as it is.
TEST_P(GraphKernelsTest, PutSpriteIsTheMaskAndedThenTheColourOred) {
  struct Size {
    int width, height;
  } const sizes[] = {{43, 17}, {272, 72}, {65, 125}, {7, 3}, {640, 2}};
  struct Place {
    int x, y;
  } const places[] = {{0, 0},     {13, 7},  {-5, 3},   {-37, -4}, {637, 100},
                      {600, 330}, {8, 340}, {101, 40}, {368, 278}};
  for (const Size& size : sizes) {
    const auto colour = random_image(size.width, size.height, 21);
    const auto mask = random_image(size.width, size.height, 22);
    for (const Place& at : places) {
      for (int page = 0; page < 2; ++page) {
        for (const bool offset_view : {false, true}) {
          SCOPED_TRACE(::testing::Message()
                       << size.width << "x" << size.height << " at " << at.x << "," << at.y
                       << " page " << page << (offset_view ? " in a viewport" : ""));
          fill_noise(uint32_t(at.x + at.y + page));
          SetActivePage(page);
          if (offset_view) SetViewPort(30, 20, 500, 300, true);
          const Planes before = m.ega.planes;
          PutImage(at.x, at.y, mask.data(), gfx::kAndPut);
          PutImage(at.x, at.y, colour.data(), gfx::kOrPut);
          const Planes expected = m.ega.planes;
          m.ega.planes = before;
          PutSprite(at.x, at.y, colour.data(), mask.data());
          SetViewPort(0, 0, 639, 349, true);
          SetActivePage(0);
          expect_planes_equal(expected, m.ega.planes);
        }
      }
    }
  }
  // A mask of another size than the colour.
  const auto colour = random_image(40, 10, 23);
  const auto mask = random_image(33, 12, 24);
  fill_noise(8);
  const Planes before = m.ega.planes;
  PutImage(101, 7, mask.data(), gfx::kAndPut);
  PutImage(101, 7, colour.data(), gfx::kOrPut);
  const Planes expected = m.ega.planes;
  m.ega.planes = before;
  PutSprite(101, 7, colour.data(), mask.data());
  expect_planes_equal(expected, m.ega.planes);
}

TEST_P(GraphKernelsTest, ImageSizeIsExactlyWhatGetImageWrites) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {{0, 0, 320, 350}, {320, 0, 639, 350},   {13, 7, 13, 7},
               {5, 5, 84, 40},   {-112, 20, 400, 155}, {600, 300, 649, 360}};
  fill_noise(2);
  for (const Case& c : cases) {
    const uint32_t size = ImageSize(c.x1, c.y1, c.x2, c.y2);
    ASSERT_GT(size, 4u);
    EXPECT_LT(size, 0x10000u);
    // Bytes GetImage writes are those that come out the same over two different fillings.
    std::vector<uint8_t> low(size + 64, 0x00), high(size + 64, 0xFF);
    GetImage(c.x1, c.y1, c.x2, c.y2, low.data());
    GetImage(c.x1, c.y1, c.x2, c.y2, high.data());
    size_t written_end = 0;
    for (size_t i = 0; i < low.size(); ++i)
      if (low[i] == high[i]) written_end = i + 1;
    EXPECT_EQ(written_end, size) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    uint16_t extent[2];
    std::memcpy(extent, low.data(), 4);
    EXPECT_EQ(extent[0], c.x2 - c.x1);
    EXPECT_EQ(extent[1], c.y2 - c.y1);
  }
  EXPECT_EQ(ImageSize(0, 0, 320, 350), 4u + 351u * 4u * 41u);
  EXPECT_EQ(ImageSize(0, 0, 639, 349), 0u);
  EXPECT_EQ(GraphResult(), gfx::grError);
  std::vector<uint8_t> sentinel(16, 0xAB);
  GetImage(0, 0, 639, 349, sentinel.data());
  EXPECT_EQ(sentinel, std::vector<uint8_t>(16, 0xAB));
}

TEST_P(GraphKernelsTest, GetImageThenPutImageRoundTripsAtUnalignedPlaces) {
  struct Case {
    int from_x, from_y, width, height, to_x, to_y;
  } cases[] = {{13, 7, 288, 74, 101, 50},
               {0, 0, 8, 1, 3, 3},
               {5, 100, 3, 2, 630, 200},
               {317, 9, 272, 72, 20, 270},
               {1, 1, 639, 20, 0, 300}};
  for (const Case& c : cases) {
    fill_noise(9);
    const Planes before = m.ega.planes;
    std::vector<uint8_t> image(ImageSize(0, 0, c.width - 1, c.height - 1));
    GetImage(c.from_x, c.from_y, c.from_x + c.width - 1, c.from_y + c.height - 1, image.data());
    SetActivePage(1);
    PutImage(c.to_x, c.to_y, image.data(), gfx::kNormalPut);
    SetActivePage(0);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const int sx = c.from_x + x, sy = c.from_y + y;
        const int dx = c.to_x + x, dy = c.to_y + y;
        if (dx > 639 || dy > 349 || sx > 639 || sy > 349) continue;
        ASSERT_EQ(model_pixel(m.ega.planes, 1, dx, dy), model_pixel(before, 0, sx, sy))
            << "pixel " << x << "," << y << " of case from " << c.from_x << "," << c.from_y;
      }
  }
}

// Every byte of the image against a pixel model: the extent, each plane row
// with the rectangle's left pixel in the top bit, 0 for pixels off the screen
// and for the bits past the width, and nothing written past the image.
TEST_P(GraphKernelsTest, GetImageStoresEveryPixelAtEveryAlignment) {
  struct Case {
    int x, y, width, height;
  } cases[] = {
      {0, 0, 1, 1},
      {3, 5, 7, 2},
      {5, 9, 4, 3},
      {8, 20, 9, 4},
      {13, 30, 31, 3},
      {16, 40, 32, 2},
      {1, 50, 33, 5},
      {6, 60, 63, 2},
      {7, 70, 64, 2},
      {2, 80, 65, 3},
      {101, 50, 273, 74},
      {44, 100, 255, 3},
      {0, 0, 321, 351},
      {320, 0, 320, 351},
      {639, 349, 1, 1},
      {611, 340, 29, 10},
      {368, 200, 272, 3},
      {600, 330, 50, 25},
      {-5, 10, 40, 3},
      {-112, 20, 300, 4},
      {620, -3, 20, 6},
      {0, 120, 640, 2},
      {8, 130, 600, 3},
      {3, 140, 637, 2},
      // Rows off the screen below and above, narrower than 32 bytes and wider.
      {500, 340, 60, 15},
      {101, -4, 20, 8},
      {203, 300, 300, 60},
  };
  for (const Case& c : cases) {
    for (int page = 0; page < 2; ++page) {
      fill_noise(uint32_t(c.x * 31 + c.width + page));
      SetActivePage(page);
      const int bytes = (c.width + 7) / 8;
      std::vector<uint8_t> expected(4 + size_t(c.height) * 4 * size_t(bytes) + 40, 0xA5);
      const uint16_t extent[2] = {uint16_t(c.width - 1), uint16_t(c.height - 1)};
      std::memcpy(expected.data(), extent, 4);
      for (int y = 0; y < c.height; ++y)
        for (int p = 0; p < 4; ++p)
          for (int b = 0; b < bytes; ++b) {
            uint8_t v = 0;
            for (int bit = 0; bit < 8; ++bit) {
              const int x = b * 8 + bit, sx = c.x + x, sy = c.y + y;
              if (x < c.width && sx >= 0 && sx <= 639 && sy >= 0 && sy <= 349 &&
                  (model_pixel(m.ega.planes, page, sx, sy) >> p & 1))
                v = uint8_t(v | 0x80 >> bit);
            }
            expected[4 + (size_t(y) * 4 + size_t(p)) * size_t(bytes) + size_t(b)] = v;
          }
      std::vector<uint8_t> image(expected.size(), 0xA5);
      GetImage(c.x, c.y, c.x + c.width - 1, c.y + c.height - 1, image.data());
      SetActivePage(0);
      ASSERT_EQ(image, expected) << c.width << "x" << c.height << " at " << c.x << "," << c.y
                                 << " page " << page;
    }
  }
}

TEST_P(GraphKernelsTest, GetImageStoresZeroOffTheScreen) {
  fill_noise(4);
  Bar(0, 0, 639, 349);  // white everywhere on screen
  const int x1 = -20, y1 = 340, x2 = 30, y2 = 360;
  std::vector<uint8_t> image(ImageSize(x1, y1, x2, y2));
  GetImage(x1, y1, x2, y2, image.data());
  const int width = x2 - x1 + 1;
  for (int y = 0; y <= y2 - y1; ++y)
    for (int x = 0; x < width; ++x) {
      const bool on_screen = x1 + x >= 0 && y1 + y <= 349;
      ASSERT_EQ(image_pixel(image, width, x, y), on_screen ? 15 : 0) << x << "," << y;
    }
}

TEST_F(GraphTest, ViewportMovesTheOriginAndClipsWhenAsked) {
  fill_noise(6);
  const Planes before = m.ega.planes;
  SetViewPort(100, 50, 199, 149, true);
  ViewPortType view;
  GetViewSettings(view);
  EXPECT_EQ(view.x1, 100);
  EXPECT_EQ(view.y2, 149);
  SetFillStyle(gfx::kSolidFill, 9);
  Bar(-10, -10, 5, 5);
  PutPixel(50, 50, 12);
  PutPixel(150, 20, 12);  // outside the viewport: clipped
  EXPECT_EQ(GetPixel(50, 50), 12);
  const auto image = random_image(30, 30, 1);
  PutImage(80, 90, image.data(), gfx::kNormalPut);

  Planes expected = before;
  for (int y = 50; y <= 55; ++y)
    for (int x = 100; x <= 105; ++x) model_set(expected, 0, x, y, 9);
  model_set(expected, 0, 150, 100, 12);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      if (180 + x <= 199 && 140 + y <= 149)
        model_set(expected, 0, 180 + x, 140 + y, image_pixel(image, 30, x, y));
  expect_planes_equal(expected, m.ega.planes);

  SetViewPort(100, 50, 199, 149, false);
  PutPixel(150, 20, 12);
  EXPECT_EQ(model_pixel(m.ega.planes, 0, 250, 70), 12);
  EXPECT_EQ(GetX(), 0);

  SetViewPort(10, 10, 5, 20, true);
  EXPECT_EQ(GraphResult(), gfx::grError);
  GetViewSettings(view);
  EXPECT_EQ(view.x1, 100);
  EXPECT_FALSE(view.clip);
}

TEST_F(GraphTest, PagesAndClearDevice) {
  fill_noise(8);
  const Planes before = m.ega.planes;
  SetActivePage(1);
  ClearDevice();
  Planes expected = before;
  for (int p = 0; p < 4; ++p) std::memset(expected[p].data() + Ega::kPageSize, 0, 350 * 80);
  expect_planes_equal(expected, m.ega.planes);

  SetVisualPage(1);
  EXPECT_EQ(m.ega.crtc.start_address, 0x8000);
  EXPECT_EQ(GetVisualPage(), 1);
  SetVisualPage(0);
  EXPECT_EQ(m.ega.shown_offset(), 0u);
  SetActivePage(2);
  EXPECT_EQ(GraphResult(), gfx::grError);
  EXPECT_EQ(GetActivePage(), 1);
}

TEST_F(GraphTest, DrawingLeavesTheAdapterInPlainWriteMode) {
  auto disturb = [&] {
    m.ega.out(port::kGcIndex, 5);
    m.ega.out(port::kGcData, 0x01);
    m.ega.out(port::kGcIndex, 8);
    m.ega.out(port::kGcData, 0x0F);
    m.ega.out(port::kSeqIndex, 2);
    m.ega.out(port::kSeqData, 0x03);
  };
  std::vector<uint8_t> image(ImageSize(0, 0, 20, 20));
  GetImage(0, 0, 20, 20, image.data());
  const std::function<void()> drawings[] = {
      [] { Bar(1, 1, 30, 30); },
      [&] { PutImage(3, 3, image.data(), gfx::kXorPut); },
      [] { PutPixel(5, 5, 3); },
      [] { ClearDevice(); },
  };
  for (const auto& draw : drawings) {
    disturb();
    const uint64_t generation = m.ega.generation();
    draw();
    EXPECT_EQ(m.ega.gc.mode & 3, 0);
    EXPECT_EQ(m.ega.gc.bit_mask, 0xFF);
    EXPECT_EQ(m.ega.seq.map_mask, 0x0F);
    EXPECT_GT(m.ega.generation(), generation);
  }
}

}  // namespace
}  // namespace mv
