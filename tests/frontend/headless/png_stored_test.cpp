// The stored-deflate PNG encoder of the WebAssembly build, read back by libpng
// (which checks every chunk's CRC and zlib's Adler-32).
#include "frontend/headless/png_stored.h"

#include <gtest/gtest.h>

#include "frontend/headless/png.h"
#include "support/scenario.h"

namespace mv {
namespace {

std::vector<uint8_t> Pixels(int width, int height, uint32_t seed) {
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  if (seed == 0) {
    // All ones: the largest Adler-32 sums, where a missed reduction overflows.
    std::fill(rgb.begin(), rgb.end(), 0xFF);
    return rgb;
  }
  for (uint8_t& byte : rgb) {
    seed = seed * 1103515245u + 12345u;
    byte = uint8_t(seed >> 16);
  }
  return rgb;
}

TEST(StoredPng, LibpngReadsBackEveryPixelWhateverTheBlockSplit) {
  struct Case {
    int width, height;
    uint32_t seed;
  };
  // Filtered rows ((3w + 1) h bytes): one, 65535 (one full block), 65536 (a
  // full block and one byte), and the screen (eleven blocks).
  const Case cases[] = {{1, 1, 7}, {28, 771, 3}, {85, 256, 5}, {640, 350, 11}, {640, 350, 0}};
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::vector<uint8_t> rgb = Pixels(c.width, c.height, c.seed);
    const test::fs::path path = dir / "image.png";
    ASSERT_EQ(WritePng(path.string(), rgb.data(), c.width, c.height), std::nullopt);

    const std::optional<test::PngHeader> header = test::ReadPngHeader(path);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->bit_depth, 8);
    EXPECT_EQ(header->colour_type, 2);
    const std::optional<test::RgbImage> image = test::ReadPng(path);
    ASSERT_TRUE(image) << "libpng refused the file";
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_TRUE(image->rgb == rgb);
    EXPECT_EQ(test::ReadFile(path).size(), EncodeStoredPng(rgb.data(), c.width, c.height).size());
  }
}

TEST(StoredPng, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
  test::TempDir dir;
  const std::vector<uint8_t> rgb = Pixels(4, 4, 1);
  const std::string path = (dir / "missing" / "shot.png").string();
  const std::optional<std::string> error = WritePng(path, rgb.data(), 4, 4);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rfind("cannot write " + path + ": ", 0), 0u) << *error;
}

}  // namespace
}  // namespace mv
