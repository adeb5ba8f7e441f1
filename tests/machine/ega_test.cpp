#include "machine/ega.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace mv {
namespace {

using Planes = std::array<uint8_t, 4>;

class EgaTest : public ::testing::Test {
 protected:
  EgaTest() {
    ega.graphics_mode = true;
    ega.reset_registers();
  }
  void Gc(uint8_t index, uint8_t value) { ega.out16(port::kGcIndex, uint16_t(value << 8 | index)); }
  void Seq(uint8_t index, uint8_t value) {
    ega.out16(port::kSeqIndex, uint16_t(value << 8 | index));
  }
  void SetBytes(uint16_t offset, Planes bytes) {
    for (int p = 0; p < 4; ++p) ega.planes[p][offset] = bytes[p];
  }
  Planes BytesAt(uint16_t offset) const {
    return {ega.planes[0][offset], ega.planes[1][offset], ega.planes[2][offset],
            ega.planes[3][offset]};
  }
  // Pixel i of the byte at offset gets colour colours[i], leftmost first.
  void SetColours(uint16_t offset, std::array<uint8_t, 8> colours) {
    Planes bytes{};
    for (int i = 0; i < 8; ++i)
      for (int p = 0; p < 4; ++p)
        if (colours[i] & (1 << p)) bytes[p] |= uint8_t(0x80 >> i);
    SetBytes(offset, bytes);
  }

  Ega ega;
};

struct WriteCase {
  std::string name;
  uint8_t mode, set_reset, enable_set_reset, data_rotate, bit_mask, map_mask, value;
  Planes expected;
};

// Latches {F0, 0F, AA, 55} are loaded by a read before every write.
TEST_F(EgaTest, WriteModesFollowTheRegisters) {
  const WriteCase cases[] = {
      {"mode0_copy", 0, 0, 0, 0x00, 0xFF, 0x0F, 0x3C, {0x3C, 0x3C, 0x3C, 0x3C}},
      {"mode0_bit_mask_keeps_latch_bits",
       0,
       0,
       0,
       0x00,
       0x0F,
       0x0F,
       0x3C,
       {0xFC, 0x0C, 0xAC, 0x5C}},
      {"mode0_map_mask_leaves_planes", 0, 0, 0, 0x00, 0xFF, 0x05, 0x3C, {0x3C, 0x0F, 0x3C, 0x55}},
      {"mode0_set_reset_where_enabled",
       0,
       0x09,
       0x0B,
       0x00,
       0xFF,
       0x0F,
       0x3C,
       {0xFF, 0x00, 0x3C, 0xFF}},
      {"mode0_rotate_right_2", 0, 0, 0, 0x02, 0xFF, 0x0F, 0x3C, {0x0F, 0x0F, 0x0F, 0x0F}},
      {"mode0_rotate_right_7", 0, 0, 0, 0x07, 0xFF, 0x0F, 0x81, {0x03, 0x03, 0x03, 0x03}},
      {"mode0_and", 0, 0, 0, 0x08, 0xFF, 0x0F, 0x3C, {0x30, 0x0C, 0x28, 0x14}},
      {"mode0_or", 0, 0, 0, 0x10, 0xFF, 0x0F, 0x3C, {0xFC, 0x3F, 0xBE, 0x7D}},
      {"mode0_xor", 0, 0, 0, 0x18, 0xFF, 0x0F, 0x3C, {0xCC, 0x33, 0x96, 0x69}},
      {"mode0_xor_under_bit_mask", 0, 0, 0, 0x18, 0xF0, 0x0F, 0x3C, {0xC0, 0x3F, 0x9A, 0x65}},
      {"mode0_set_reset_then_and", 0, 0x05, 0x0F, 0x08, 0xFF, 0x0F, 0x00, {0xF0, 0x00, 0xAA, 0x00}},
      {"mode2_colour_under_bit_mask", 2, 0, 0, 0x00, 0x81, 0x0F, 0x05, {0xF1, 0x0E, 0xAB, 0x54}},
      {"mode2_or", 2, 0, 0, 0x10, 0xFF, 0x0F, 0x0A, {0xF0, 0xFF, 0xAA, 0xFF}},
      {"mode2_ignores_rotate_and_set_reset",
       2,
       0x00,
       0x0F,
       0x03,
       0xFF,
       0x0F,
       0x0F,
       {0xFF, 0xFF, 0xFF, 0xFF}},
      {"mode2_map_mask", 2, 0, 0, 0x00, 0xFF, 0x09, 0x0F, {0xFF, 0x0F, 0xAA, 0xFF}},
      {"mode3_value_narrows_mask", 3, 0x06, 0, 0x00, 0x3C, 0x0F, 0xF0, {0xC0, 0x3F, 0xBA, 0x45}},
  };
  constexpr uint16_t kAt = 0x1234;
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetBytes(kAt, {0xF0, 0x0F, 0xAA, 0x55});
    ega.read(kAt);
    Gc(0, c.set_reset);
    Gc(1, c.enable_set_reset);
    Gc(3, c.data_rotate);
    Gc(5, c.mode);
    Gc(8, c.bit_mask);
    Seq(2, c.map_mask);
    ega.write(kAt, c.value);
    EXPECT_EQ(BytesAt(kAt), c.expected);
    EXPECT_EQ(BytesAt(kAt + 1), (Planes{0, 0, 0, 0}));
  }
}

TEST_F(EgaTest, WriteMode1CopiesTheLatchesOfAllPlanes) {
  for (uint16_t c = 0; c < 80; ++c)
    SetBytes(uint16_t(0x8000 + c), {uint8_t(c), uint8_t(c + 1), uint8_t(~c), uint8_t(c * 7)});
  Gc(5, 0x01);
  Gc(8, 0x00);  // neither the bit mask nor the function takes part in write mode 1
  Gc(3, 0x18);
  for (uint16_t c = 0; c < 80; ++c) ega.write(c, ega.read(uint16_t(0x8000 + c)));
  for (uint16_t c = 0; c < 80; ++c) ASSERT_EQ(BytesAt(c), BytesAt(uint16_t(0x8000 + c))) << c;

  SetBytes(100, {0x11, 0x22, 0x33, 0x44});
  SetBytes(200, {0, 0, 0, 0});
  Seq(2, 0x06);
  ega.write(200, ega.read(100));
  EXPECT_EQ(BytesAt(200), (Planes{0x00, 0x22, 0x33, 0x00}));
}

TEST_F(EgaTest, ReadMode0GivesTheSelectedPlaneAndLoadsAllLatches) {
  SetBytes(7, {0x12, 0x34, 0x56, 0x78});
  for (uint8_t plane = 0; plane < 4; ++plane) {
    Gc(4, plane);
    EXPECT_EQ(ega.read(7), BytesAt(7)[plane]);
  }
  EXPECT_EQ(ega.latches, (std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0x78}));
}

TEST_F(EgaTest, ReadMode1ComparesColoursOverThePlanesThatCount) {
  SetColours(9, {5, 5, 3, 5, 13, 5, 0, 5});
  Gc(5, 0x08);
  Gc(2, 5);
  Gc(7, 0x0F);
  EXPECT_EQ(ega.read(9), 0xD5);
  Gc(7, 0x07);  // plane 3 does not count: 13 matches 5
  EXPECT_EQ(ega.read(9), 0xDD);
  Gc(7, 0x00);
  EXPECT_EQ(ega.read(9), 0xFF);
  Gc(2, 3);
  Gc(7, 0x0F);
  EXPECT_EQ(ega.read(9), 0x20);
}

TEST_F(EgaTest, RegistersReadBackWhatWasWritten) {
  for (uint8_t index = 0; index <= 8; ++index) {
    Gc(index, uint8_t(0xA0 + index));
    ega.out(port::kGcIndex, index);
    EXPECT_EQ(ega.in(port::kGcData), 0xA0 + index) << "graphics controller " << int(index);
  }
  for (uint8_t index = 0; index <= 4; ++index) {
    Seq(index, uint8_t(0x50 + index));
    ega.out(port::kSeqIndex, index);
    EXPECT_EQ(ega.in(port::kSeqData), 0x50 + index) << "sequencer " << int(index);
  }
  EXPECT_EQ(ega.seq.map_mask, 0x52);
  ega.out16(port::kCrtcIndex, 0x800C);
  ega.out16(port::kCrtcIndex, 0x120D);
  ega.out16(port::kCrtcIndex, 0x5513);
  EXPECT_EQ(ega.shown_offset(), 0x8012u);
  ega.out(port::kCrtcIndex, 0x0C);
  EXPECT_EQ(ega.in(port::kCrtcData), 0x80);
  ega.out(port::kCrtcIndex, 0x13);
  EXPECT_EQ(ega.in(port::kCrtcData), 0x55);
}

TEST_F(EgaTest, ReadingInputStatusPutsTheAttributeFlipFlopBackToIndex) {
  ega.in(port::kInputStatus1);
  ega.out(port::kAttr, 0x09);  // index 9, then the program changes its mind
  ega.in(port::kInputStatus1);
  ega.out(port::kAttr, 0x02);
  ega.out(port::kAttr, 0x11);
  ega.out(port::kAttr, 0x20);
  EXPECT_EQ(ega.palette[2], 0x11);
  EXPECT_EQ(ega.palette[9], Ega::kDefaultPalette[9]);

  // Programs that wait for a retrace edge see both states.
  bool seen_retrace = false, seen_display = false;
  for (int i = 0; i < 4; ++i)
    (ega.in(port::kInputStatus1)&0x08 ? seen_retrace : seen_display) = true;
  EXPECT_TRUE(seen_retrace && seen_display);
}

TEST_F(EgaTest, EveryChangeToWhatIsShownMovesTheGeneration) {
  uint64_t before = ega.generation();
  ega.write(0, 1);
  EXPECT_GT(ega.generation(), before);
  before = ega.generation();
  ega.out16(port::kCrtcIndex, 0x800C);
  EXPECT_GT(ega.generation(), before);
  before = ega.generation();
  ega.in(port::kInputStatus1);
  ega.out(port::kAttr, 0x03);
  ega.out(port::kAttr, 0x3F);
  EXPECT_GT(ega.generation(), before);
  before = ega.generation();
  Gc(5, 1);
  ega.write(0, ega.read(0x8000));
  EXPECT_GT(ega.generation(), before);
}

TEST(EgaColours, PaletteValuesAtTheCardsLevels) {
  const std::pair<uint8_t, uint32_t> cases[] = {
      {0x00, 0x000000}, {0x01, 0x0000AA}, {0x14, 0xAA5500}, {0x07, 0xAAAAAA}, {0x38, 0x555555},
      {0x39, 0x5555FF}, {0x3C, 0xFF5555}, {0x3F, 0xFFFFFF}, {0x20, 0x550000}, {0x12, 0x00FF00},
  };
  for (auto [value, rgb] : cases) EXPECT_EQ(Ega::rgb_of(value), rgb) << std::hex << int(value);
  EXPECT_EQ(Ega::rgb_of(Ega::kDefaultPalette[9]), 0x5555FFu);
  EXPECT_EQ(Ega::rgb_of(Ega::kDefaultPalette[6]), 0xAA5500u);
}

TEST_F(EgaTest, PixelReadsThePlanesOfAPage) {
  SetColours(uint16_t(0x8000 + 2 * 80 + 1), {0, 1, 2, 3, 12, 13, 14, 15});
  EXPECT_EQ(ega.pixel(0x8000, 8, 2), 0);
  EXPECT_EQ(ega.pixel(0x8000, 12, 2), 12);
  EXPECT_EQ(ega.pixel(0x8000, 15, 2), 15);
  EXPECT_EQ(ega.pixel(0, 15, 2), 0);
}

}  // namespace
}  // namespace mv
