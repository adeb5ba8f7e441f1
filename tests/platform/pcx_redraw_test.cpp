// A picture displayed again is drawn from what was decoded the time before
// when its file reads back the same. Whatever came before, every display must
// leave the screen and answer exactly as the same display on a fresh kit.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "platform/graph.h"
#include "platform/pcx.h"
#include "support/scenario.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using test::IndexImage;

IndexImage Pattern(int width, int height, int seed) {
  IndexImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.at(x, y) = uint8_t((x / 3 + y * seed + x * y) & 15);
  return image;
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> file, size_t keep) {
  file.resize(keep);
  return file;
}

struct Display {
  std::vector<uint8_t> file;  // written as pic.pcx before the display
  int x = 0, y = 0;
};

using Planes = std::array<std::array<uint8_t, Ega::kPlaneSize>, 4>;

struct Outcome {
  int16_t result = 0;
  std::unique_ptr<Planes> planes;
};

class Screen {
 public:
  explicit Screen(const fs::path& dir) : current_(*m_) {
    m_->dos.current_dir = dir;
    GraphReset();
    int driver = gfx::kEga, mode = gfx::kEgaHi;
    InitGraph(driver, mode, "");
    PcxKitInit();
    SetDisplayType(kDisplayEgaHi);
    for (int p = 0; p < 4; ++p)
      for (uint32_t i = 0; i < Ega::kPlaneSize; ++i) m_->ega.planes[p][i] = uint8_t(i * 5 + p);
  }
  Outcome show(const fs::path& dir, const Display& d) {
    test::WriteFile(dir / "pic.pcx", d.file);
    Outcome out;
    out.result = PcxDisplay("PIC.PCX", d.x, d.y, 0);
    out.planes = std::make_unique<Planes>(m_->ega.planes);
    return out;
  }
  Ega& ega() { return m_->ega; }

 private:
  std::unique_ptr<Machine> m_ = std::make_unique<Machine>();
  CurrentMachine current_;
};

struct HistoryCase {
  std::string name;
  std::vector<Display> displays;
};

TEST(PcxRedraw, EveryDisplayMatchesTheSameDisplayOnAFreshKit) {
  const std::vector<uint8_t> a = test::EncodePcx(Pattern(100, 60, 3));
  const std::vector<uint8_t> b = test::EncodePcx(Pattern(100, 60, 5));  // same size, other pixels
  const std::vector<uint8_t> tall = test::EncodePcx(Pattern(64, 340, 7));
  const std::vector<uint8_t> cut = Truncated(tall, tall.size() / 2);
  const HistoryCase cases[] = {
      {"same_file_again", {{a, 8, 8}, {a, 8, 8}}},
      {"same_file_elsewhere", {{a, 8, 8}, {a, 203, 91}, {a, -37, -20}}},
      {"file_rewritten_with_other_pixels", {{a, 8, 8}, {b, 8, 8}, {a, 8, 8}}},
      {"fewer_rows_then_more", {{tall, 0, 300}, {tall, 0, 0}}},
      {"more_rows_then_fewer", {{tall, 0, 0}, {tall, 0, 340}}},
      {"early_end_inside_the_page_then_below_it", {{cut, 0, 0}, {cut, 0, 200}, {cut, 0, 0}}},
      {"nothing_on_the_page", {{a, 0, 350}, {a, 0, 10}}},
  };
  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // The kit is one for the whole program: the history runs first, then each
    // of its displays again on a kit started afresh over the screen it met.
    std::vector<Outcome> seen;
    std::vector<std::unique_ptr<Planes>> before;
    {
      Screen screen(dir);
      for (const Display& d : c.displays) {
        before.push_back(std::make_unique<Planes>(screen.ega().planes));
        seen.push_back(screen.show(dir, d));
      }
    }
    for (size_t i = 0; i < c.displays.size(); ++i) {
      SCOPED_TRACE("display " + std::to_string(i));
      Screen fresh(dir);
      fresh.ega().planes = *before[i];
      const Outcome expected = fresh.show(dir, c.displays[i]);
      EXPECT_EQ(seen[i].result, expected.result);
      EXPECT_TRUE(*seen[i].planes == *expected.planes);
    }
  }
}

// Pictures whose scan lines would take too much memory to keep are decoded
// as they are drawn; either way the page shows the picture, clipped.
TEST(PcxRedraw, LargePicturesAreDrawnAsSmallOnesAre) {
  test::TempDir dir;
  IndexImage big(2048, 1100);
  for (int y = 0; y < big.height; ++y)
    for (int x = 0; x < big.width; ++x) big.at(x, y) = uint8_t((x / 16 + y / 8) & 15);
  const std::vector<uint8_t> file = test::EncodePcx(big);
  for (const int y : {0, -800}) {  // 350 rows to keep; 1,100 rows too many to keep
    SCOPED_TRACE("y = " + std::to_string(y));
    Screen screen(dir);
    ASSERT_EQ(screen.show(dir, {file, 0, y}).result, pcxerr::kOk);
    int wrong = 0;
    for (int sy = 0; sy < Ega::kHeight; ++sy)
      for (int sx = 0; sx < Ega::kWidth; ++sx)
        if (sy - y < big.height && screen.ega().pixel(0, sx, sy) != big.at(sx, sy - y)) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace mv
