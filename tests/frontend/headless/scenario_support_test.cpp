// The helpers that scenario tests lean on: the PCX writer checked against
// netpbm's decoder, the trace reader, the image comparison.
#include <gtest/gtest.h>

#include "support/scenario.h"

namespace mv {
namespace {

// A binary PPM (P6, maxval 255) as RGB.
std::optional<test::RgbImage> ParsePpm(const std::string& bytes) {
  int width = 0, height = 0, maxval = 0, consumed = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &consumed) != 3 ||
      maxval != 255)
    return std::nullopt;
  const size_t start = size_t(consumed) + 1;  // one whitespace byte ends the header
  const size_t size = size_t(width) * size_t(height) * 3;
  if (bytes.size() < start + size) return std::nullopt;
  return test::RgbImage{
      width, height,
      std::vector<uint8_t>(bytes.begin() + long(start), bytes.begin() + long(start + size))};
}

TEST(ScenarioSupport, PcxWriterDecodesWithNetpbm) {
  const char* decoder = "/usr/bin/pcxtoppm";
  if (!test::fs::exists(decoder)) GTEST_SKIP() << "netpbm's pcxtoppm is not installed";
  // An odd width (padded lines), all 16 colours, runs longer than one count
  // byte holds, and bytes that must be written as runs (C0h and up).
  test::IndexImage image(645, 5, 0);
  for (int x = 0; x < image.width; ++x) {
    image.at(x, 0) = uint8_t(x % 16);
    image.at(x, 1) = 15;
    image.at(x, 3) = uint8_t((x * 7 / 3) % 16);
    image.at(x, 4) = x < 9 ? 12 : 9;
  }
  test::TempDir dir;
  test::WritePcx(dir / "p.pcx", image);
  test::RunResult run = test::RunProgram(decoder, {(dir / "p.pcx").string()});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::optional<test::RgbImage> decoded = ParsePpm(run.out);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(test::DescribeDifference(*decoded, test::RgbFromIndices(image)), "");
}

TEST(ScenarioSupport, ImageDifferenceNamesTheFirstPixelOrTheSize) {
  test::IndexImage a(4, 3, 1), b(4, 3, 1);
  EXPECT_EQ(test::DescribeDifference(test::RgbFromIndices(a), test::RgbFromIndices(b)), "");
  b.at(2, 1) = 9;
  b.at(3, 2) = 4;
  EXPECT_EQ(test::DescribeDifference(test::RgbFromIndices(a), test::RgbFromIndices(b)),
            "first difference at (2, 1): 0000AA, expected 5555FF");
  EXPECT_EQ(test::DescribeDifference(test::RgbFromIndices(a),
                                     test::RgbFromIndices(test::IndexImage(4, 2))),
            "size 4x3, expected 4x2");
}

TEST(ScenarioSupport, TraceLinesAreReadIntoTheirKinds) {
  using Kind = test::TraceLine::Kind;
  std::vector<test::TraceLine> lines =
      test::ParseTrace("0C09\n1004 x12\nsound 1000\nnosound\nABCD x\n12 x3\nexit 255\n");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].kind, Kind::kStep);
  EXPECT_EQ(lines[0].code, 0x0C09);
  EXPECT_EQ(lines[0].count, 1u);
  EXPECT_EQ(lines[1].code, 0x1004);
  EXPECT_EQ(lines[1].count, 12u);
  EXPECT_EQ(lines[2].kind, Kind::kSound);
  EXPECT_EQ(lines[2].value, 1000);
  EXPECT_EQ(lines[3].kind, Kind::kNoSound);
  EXPECT_EQ(lines[4].kind, Kind::kOther);
  EXPECT_EQ(lines[5].kind, Kind::kOther);
  EXPECT_EQ(test::StepCodes(lines), (std::vector<uint16_t>{0x0C09, 0x1004}));
  EXPECT_EQ(test::TraceExit(lines), 255);
}

}  // namespace
}  // namespace mv
