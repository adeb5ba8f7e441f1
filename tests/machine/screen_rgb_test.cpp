// RenderScreen in graphics mode against the colours worked out pixel by pixel,
// over random video memory, palettes, plane masks and shown pages (one that
// wraps past the end of the planes too): every pixel of every frame, by
// whichever inner loop this host runs.
#include <gtest/gtest.h>

#include <random>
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

TEST(ScreenRgb, EveryPixelIsItsIndexThroughTheMaskAndThePalette) {
  std::mt19937 random(20261220);
  Machine m;
  m.video_bios.set_mode(VideoBios::kModeEgaHi);
  for (const uint16_t start : {0x0000, 0x8000, 0x1234, 0xFFF0}) {
    SCOPED_TRACE(start);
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

}  // namespace
}  // namespace mv
