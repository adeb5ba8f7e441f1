#include "machine/screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"

namespace mv {
namespace {

using Frame = std::vector<uint8_t>;

void SetPixel(Ega& ega, uint32_t page_offset, int x, int y, uint8_t colour) {
  uint32_t offset = (page_offset + uint32_t(y) * 80 + uint32_t(x / 8)) & 0xFFFF;
  uint8_t bit = uint8_t(0x80 >> (x % 8));
  for (int p = 0; p < 4; ++p) {
    if (colour & (1 << p))
      ega.planes[p][offset] |= bit;
    else
      ega.planes[p][offset] &= uint8_t(~bit);
  }
}

// A pattern in which every pixel position of a byte sees every colour.
uint8_t PatternA(int x, int y) {
  return uint8_t((x * 7 + y * 3 + x / 8) % 16);
}
uint8_t PatternB(int x, int y) {
  return uint8_t((x ^ (y * 5)) % 16);
}

Frame Paint(Ega& ega, uint32_t page_offset, uint8_t (*pattern)(int, int)) {
  Frame expected(kScreenPixels);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      expected[size_t(y) * kScreenWidth + x] = pattern(x, y);
      SetPixel(ega, page_offset, x, y, pattern(x, y));
    }
  return expected;
}

Frame Indices(const Machine& m) {
  Frame frame(kScreenPixels);
  RenderIndices(m, frame.data());
  return frame;
}

Frame Rgb(const Machine& m) {
  Frame frame(kScreenRgbBytes);
  RenderScreen(m, frame.data());
  return frame;
}

// What RenderScreen must show for a frame of indices, through the palette.
Frame ThroughPalette(const Ega& ega, const Frame& indices) {
  Frame rgb(kScreenRgbBytes);
  for (size_t i = 0; i < kScreenPixels; ++i) {
    uint32_t colour = Ega::rgb_of(ega.palette[indices[i]]);
    rgb[3 * i] = uint8_t(colour >> 16);
    rgb[3 * i + 1] = uint8_t(colour >> 8);
    rgb[3 * i + 2] = uint8_t(colour);
  }
  return rgb;
}

class GraphicsScreen : public ::testing::Test {
 protected:
  GraphicsScreen() { m.video_bios.set_mode(VideoBios::kModeEgaHi); }
  Machine m;
};

TEST_F(GraphicsScreen, TheCrtcStartAddressChoosesThePageShown) {
  const Frame page0 = Paint(m.ega, 0x0000, PatternA);
  const Frame page1 = Paint(m.ega, 0x8000, PatternB);
  EXPECT_EQ(Indices(m), page0);
  m.ega.out16(port::kCrtcIndex, 0x800C);
  m.ega.out16(port::kCrtcIndex, 0x000D);
  EXPECT_EQ(Indices(m), page1);

  // Only the planes the attribute controller lets through reach the index.
  m.ega.in(port::kInputStatus1);
  m.ega.out(port::kAttr, 0x12);
  m.ega.out(port::kAttr, 0x05);
  Frame masked = page1;
  for (uint8_t& index : masked) index &= 0x05;
  EXPECT_EQ(Indices(m), masked);
}

TEST_F(GraphicsScreen, RgbIsTheIndicesThroughThePalette) {
  const Frame indices = Paint(m.ega, 0, PatternA);
  Frame rgb = Rgb(m);
  EXPECT_EQ(rgb, ThroughPalette(m.ega, indices));
  // Colour 9 is light blue at the card's levels.
  size_t x = 0;
  while (PatternA(int(x), 0) != 9) ++x;
  EXPECT_EQ(rgb[3 * x], 0x55);
  EXPECT_EQ(rgb[3 * x + 1], 0x55);
  EXPECT_EQ(rgb[3 * x + 2], 0xFF);

  m.ega.in(port::kInputStatus1);
  m.ega.out(port::kAttr, 0x09);
  m.ega.out(port::kAttr, 0x3F);
  rgb = Rgb(m);
  EXPECT_EQ(rgb[3 * x], 0xFF);
  EXPECT_EQ(rgb[3 * x + 2], 0xFF);
  EXPECT_EQ(rgb, ThroughPalette(m.ega, indices));
}

TEST_F(GraphicsScreen, APageThatRunsPastTheEndOfThePlanesWrapsToTheirStart) {
  m.ega.crtc.start_address = 0xFFF0;
  SetPixel(m.ega, 0, 0, 0, 12);       // plane offset 0: byte 16 of the first screen row
  SetPixel(m.ega, 0xFFF0, 0, 0, 10);  // plane offset FFF0h: the first byte
  const Frame frame = Indices(m);
  EXPECT_EQ(frame[0], 10);
  EXPECT_EQ(frame[16 * 8], 12);
  EXPECT_EQ(Rgb(m), ThroughPalette(m.ega, frame));
}

TEST(TextScreen, CellsAreDrawnInTheFontWithTheirAttributes) {
  Machine m;  // starts in mode 3 with a blank screen
  struct Cell {
    int col, row;
    uint8_t ch, attr;
  };
  const Cell cells[] = {{0, 0, 'A', 0x1E}, {79, 24, 0x9F, 0xC9}, {40, 12, 0xDB, 0x04}};
  for (const Cell& c : cells) {
    m.ega.text[(c.row * 80 + c.col) * 2] = c.ch;
    m.ega.text[(c.row * 80 + c.col) * 2 + 1] = c.attr;
  }
  Frame expected(kScreenPixels);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      uint8_t ch = 0x20, attr = 0x07;
      for (const Cell& c : cells)
        if (c.col == x / 8 && c.row == y / 14) ch = c.ch, attr = c.attr;
      bool ink = kFont8x14[ch][y % 14] & (0x80 >> (x % 8));
      expected[size_t(y) * kScreenWidth + x] = ink ? attr & 0x0F : attr >> 4;
    }
  const Frame indices = Indices(m);
  EXPECT_EQ(indices, expected);
  EXPECT_EQ(Rgb(m), ThroughPalette(m.ega, expected));
  // The background of the last cell has bit 7 set: bright red, not blinking.
  EXPECT_EQ(indices[kScreenPixels - 1], 0x0C);
}

}  // namespace
}  // namespace mv
