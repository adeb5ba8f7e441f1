// Saved images as wide as the board's items and wider, put back in every mode
// at every alignment and near every edge: each pixel of the page is its old
// colour combined with the image's, and nothing else in video memory moves.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace mv {
namespace {

using Planes = std::array<std::array<uint8_t, Ega::kPlaneSize>, 4>;

int PixelOf(const Planes& planes, uint32_t offset, int x) {
  int colour = 0;
  for (int p = 0; p < 4; ++p)
    colour |= ((planes[p][offset + uint32_t(x / 8)] >> (7 - x % 8)) & 1) << p;
  return colour;
}

void SetPixelOf(Planes& planes, uint32_t offset, int x, int colour) {
  const uint8_t bit = uint8_t(0x80 >> (x % 8));
  for (int p = 0; p < 4; ++p) {
    uint8_t& b = planes[p][offset + uint32_t(x / 8)];
    b = (colour >> p) & 1 ? uint8_t(b | bit) : uint8_t(b & ~bit);
  }
}

int Combined(int mode, int dst, int src) {
  switch (mode) {
    case gfx::kXorPut:
      return dst ^ src;
    case gfx::kOrPut:
      return dst | src;
    case gfx::kAndPut:
      return dst & src;
    case gfx::kNotPut:
      return ~src & 15;
    default:
      return src;
  }
}

TEST(GraphWideImages, EveryModeAtEveryAlignmentCombinesEachPixelAndTouchesNothingElse) {
  auto machine = std::make_unique<Machine>();
  CurrentMachine current(*machine);
  GraphReset();
  int driver = gfx::kEga, mode = gfx::kEgaHi;
  InitGraph(driver, mode, "");
  std::mt19937 random(7);
  for (auto& plane : machine->ega.planes)
    for (uint8_t& b : plane) b = uint8_t(random());

  struct Size {
    int width, height;
  } const sizes[] = {{272, 72}, {257, 3}, {640, 2}, {33, 5}};
  // The 32-bytes-at-a-time kernels where the processor has them, and the word-wide ones.
  for (const std::string& way : GraphRowKernels()) {
    ASSERT_TRUE(UseGraphRowKernel(way));
    for (const Size& size : sizes) {
      // The image is taken from page 0 and put on page 1.
      std::vector<uint8_t> image(ImageSize(0, 0, size.width - 1, size.height - 1));
      GetImage(0, 10, size.width - 1, 10 + size.height - 1, image.data());
      const Planes source = machine->ega.planes;
      for (const int put_mode :
           {gfx::kNormalPut, gfx::kXorPut, gfx::kOrPut, gfx::kAndPut, gfx::kNotPut}) {
        for (const int x : {0, 1, 5, 7, 8, 13, 639 - size.width, 640 - size.width / 2, -3, -70}) {
          for (const int y : {0, 200, 349 - size.height / 2}) {
            SCOPED_TRACE(::testing::Message() << way << " " << size.width << "x" << size.height
                                              << " mode " << put_mode << " at " << x << "," << y);
            Planes expected = machine->ega.planes;
            for (int row = 0; row < size.height; ++row)
              for (int col = 0; col < size.width; ++col) {
                const int sx = x + col, sy = y + row;
                if (sx < 0 || sx > 639 || sy < 0 || sy > 349) continue;
                const uint32_t to = 0x8000 + uint32_t(sy) * 80;
                const int put = PixelOf(source, uint32_t(10 + row) * 80, col);
                SetPixelOf(expected, to, sx, Combined(put_mode, PixelOf(expected, to, sx), put));
              }
            SetActivePage(1);
            PutImage(x, y, image.data(), put_mode);
            SetActivePage(0);
            ASSERT_TRUE(machine->ega.planes == expected);
          }
        }
      }
    }
  }
  UseGraphRowKernel(GraphRowKernels().front());
}

}  // namespace
}  // namespace mv
