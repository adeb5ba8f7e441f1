// RenderScreen in graphics mode against the colours worked out pixel by pixel,
// over random video memory, palettes, plane masks and shown pages (one that
// wraps past the end of the planes too): every pixel of every frame, by
// every inner loop this host has. A frame kept up to date by ScreenRenderer, by
// each inner loop, after each of many small changes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/screen.h"

namespace mv {
namespace {

std::vector<uint8_t> Expected(const Ega& ega) {
  std::vector<uint8_t> rgb(kScreenRgbBytes);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint32_t offset =
          (ega.crtc.start_address + uint32_t(y) * 80 + uint32_t(x) / 8) & 0xFFFF;
      uint8_t index = 0;
      for (int p = 0; p < 4; ++p)
        if (ega.planes[p][offset] & (0x80 >> (x % 8))) index |= uint8_t(1 << p);
      const uint32_t colour = Ega::rgb_of(ega.palette[index & ega.attr.color_plane_enable]);
      uint8_t* at = &rgb[(size_t(y) * kScreenWidth + size_t(x)) * 3];
      at[0] = uint8_t(colour >> 16);
      at[1] = uint8_t(colour >> 8);
      at[2] = uint8_t(colour);
    }
  return rgb;
}

// Each test renders every way this host can; the first is put back after.
class ScreenRgb : public ::testing::Test {
 protected:
  void TearDown() override { UseScreenRenderer(ScreenRenderers().front()); }
};

TEST_F(ScreenRgb, EveryPixelIsItsIndexThroughTheMaskAndThePalette) {
  std::mt19937 random(20261220);
  Machine m;
  m.video_bios.set_mode(VideoBios::kModeEgaHi);
  for (const std::string& way : ScreenRenderers())
    for (const uint16_t start : {0x0000, 0x8000, 0x1234, 0xFFF0}) {
      SCOPED_TRACE(way + ", start " + std::to_string(start));
      ASSERT_TRUE(UseScreenRenderer(way));
      for (auto& plane : m.ega.planes)
        for (uint8_t& b : plane) b = uint8_t(random());
      for (uint8_t& value : m.ega.palette) value = uint8_t(random() & 0x3F);
      m.ega.attr.color_plane_enable = start == 0 ? 0x0F : uint8_t(random() & 0x0F);
      m.ega.crtc.start_address = start;
      std::vector<uint8_t> rgb(kScreenRgbBytes);
      RenderScreen(m, rgb.data());
      EXPECT_TRUE(rgb == Expected(m.ega));
    }
}

TEST_F(ScreenRgb, AKeptFrameRenderedWhereItChangedIsTheWholeFrameAndSaysWhere) {
  std::mt19937 random(20261221);
  for (const std::string& way : ScreenRenderers()) {
    ASSERT_TRUE(UseScreenRenderer(way));
    for (const uint16_t start : {0x0000, 0xFFF0}) {
      SCOPED_TRACE(way + ", start " + std::to_string(start));
      Machine m;
      m.video_bios.set_mode(VideoBios::kModeEgaHi);
      m.ega.crtc.start_address = start;
      for (auto& plane : m.ega.planes)
        for (uint8_t& b : plane) b = uint8_t(random());
      ScreenRenderer renderer;
      std::vector<uint8_t> kept(kScreenRgbBytes);
      ScreenPart change;
      renderer.render(m, kept.data(), change);
      EXPECT_EQ(change.left, 0);
      EXPECT_EQ(change.right, kScreenWidth);
      std::vector<uint8_t> before = Expected(m.ega);
      for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // A few bytes of a few planes here and there, now and then a colour
        // or the plane mask.
        for (int n = int(random() % 4); n > 0; --n) {
          const uint32_t at = start + uint32_t(random() % (80 * 350));
          m.ega.planes[random() % 4][at & 0xFFFF] ^= uint8_t(1 + random() % 255);
        }
        if (round % 10 == 9) m.ega.palette[random() % 16] = uint8_t(random() & 0x3F);
        if (round % 10 == 5) m.ega.attr.color_plane_enable = uint8_t(random() & 0x0F);
        change.clear();
        renderer.render(m, kept.data(), change);
        const std::vector<uint8_t> now = Expected(m.ega);
        ASSERT_TRUE(kept == now);
        int unsaid = 0;
        for (int y = 0; y < kScreenHeight; ++y)
          for (int x = 0; x < kScreenWidth; ++x) {
            const size_t i = (size_t(y) * kScreenWidth + size_t(x)) * 3;
            const bool said = x >= change.first[size_t(y)] && x < change.end[size_t(y)];
            if (!said && std::memcmp(&now[i], &before[i], 3) != 0) ++unsaid;
          }
        EXPECT_EQ(unsaid, 0);
        before = now;
      }
    }
  }
}

}  // namespace
}  // namespace mv
