// Our decoder against netpbm: pictures made here, encoded by ppmtopcx, drawn
// by PcxDisplay and compared pixel for pixel with what pcxtoppm decodes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "stand_ins/graph.h"
#include "stand_ins/pcx.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Sixteen colours no palette order would guess.
constexpr std::array<Rgb, 16> kColours = {{{12, 200, 40},
                                           {250, 250, 250},
                                           {0, 0, 0},
                                           {90, 30, 160},
                                           {200, 0, 0},
                                           {0, 0, 210},
                                           {255, 255, 0},
                                           {0, 128, 128},
                                           {128, 64, 0},
                                           {70, 70, 70},
                                           {180, 180, 180},
                                           {255, 0, 255},
                                           {0, 255, 255},
                                           {33, 66, 99},
                                           {99, 66, 33},
                                           {160, 220, 100}}};

bool have_netpbm() {
  return std::system(
             "command -v ppmtopcx >/dev/null 2>&1 && command -v pcxtoppm >/dev/null 2>&1") == 0;
}

void write_ppm(const fs::path& path, const Image& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (const Rgb& p : image.pixels) out.put(char(p.r)).put(char(p.g)).put(char(p.b));
}

// A binary PPM as pcxtoppm writes it (maxval 255).
Image read_ppm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  Image image;
  in >> magic >> image.width >> image.height >> maxval;
  in.get();
  EXPECT_EQ(magic, "P6");
  EXPECT_EQ(maxval, 255);
  image.pixels.resize(size_t(image.width) * size_t(image.height));
  for (Rgb& p : image.pixels) {
    p.r = uint8_t(in.get());
    p.g = uint8_t(in.get());
    p.b = uint8_t(in.get());
  }
  EXPECT_TRUE(in.good()) << path;
  return image;
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Pattern = std::function<int(int x, int y)>;

Image make_image(int width, int height, int colours, const Pattern& pattern) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.pixels.push_back(kColours[size_t(pattern(x, y) % colours)]);
  return image;
}

class PcxPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_netpbm()) GTEST_SKIP() << "netpbm (ppmtopcx, pcxtoppm) is not installed";
    dir_ = fs::temp_directory_path() /
           ("pcx_peer_" + std::to_string(getpid()) + "_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    m.dos.current_dir = dir_;
    GraphReset();
    int driver = gfx::kEga, mode = gfx::kEgaHi;
    InitGraph(driver, mode, "");
    PcxKitInit();
    SetDisplayType(kDisplayEgaHi);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  static int run(const std::string& command) { return std::system(command.c_str()); }

  // Encode with ppmtopcx, decode with pcxtoppm, draw it ourselves at every
  // place and compare; the rest of the page must keep its background.
  void check(const std::string& name, const Image& picture, const std::string& options,
             int expected_planes) {
    SCOPED_TRACE(name);
    write_ppm(dir_ / (name + ".ppm"), picture);
    const std::string base = (dir_ / name).string();
    ASSERT_EQ(run("ppmtopcx -quiet " + options + " '" + base + ".ppm' > '" + base + ".pcx'"), 0);
    ASSERT_EQ(run("pcxtoppm -quiet '" + base + ".pcx' > '" + base + ".out.ppm'"), 0);
    const Image theirs = read_ppm(base + ".out.ppm");
    ASSERT_EQ(theirs.width, picture.width);
    ASSERT_EQ(theirs.height, picture.height);

    const std::vector<uint8_t> file = read_bytes(base + ".pcx");
    ASSERT_GE(file.size(), 128u);
    ASSERT_EQ(file[65], expected_planes);
    auto file_colour = [&](int index) {
      return Rgb{file[16 + 3 * index], file[17 + 3 * index], file[18 + 3 * index]};
    };

    for (int x : {0, 8, 13, 101}) {
      for (int y : {0, 7}) {
        SCOPED_TRACE(::testing::Message() << "at " << x << "," << y);
        for (int p = 0; p < 4; ++p)
          for (uint32_t i = 0; i < Ega::kPlaneSize; ++i) m.ega.planes[p][i] = uint8_t(i * (p + 3));
        const auto background = m.ega.planes;
        ASSERT_EQ(PcxDisplay(name + ".pcx", x, y, 0), pcxerr::kOk);
        const int left = x / 8 * 8;
        for (int sy = 0; sy < Ega::kHeight; ++sy) {
          for (int sx = 0; sx < Ega::kWidth; ++sx) {
            const int px = sx - left, py = sy - y;
            const int ours = m.ega.pixel(0, sx, sy);
            if (px >= 0 && px < picture.width && py >= 0 && py < picture.height) {
              // A one-plane picture shows its set bits as colour 15.
              const int index = expected_planes == 1 ? (ours == 15 ? 1 : ours == 0 ? 0 : -1) : ours;
              ASSERT_GE(index, 0) << "pixel " << px << "," << py << " is " << ours;
              const Rgb got = file_colour(index), want = theirs.at(px, py);
              ASSERT_TRUE(got == want)
                  << "pixel " << px << "," << py << ": index " << ours << " is " << int(got.r)
                  << "," << int(got.g) << "," << int(got.b) << ", pcxtoppm says " << int(want.r)
                  << "," << int(want.g) << "," << int(want.b);
            } else {
              uint8_t old = 0;
              const uint32_t at = uint32_t(sy) * 80 + uint32_t(sx / 8);
              for (int p = 0; p < 4; ++p)
                old |= uint8_t(((background[p][at] >> (7 - sx % 8)) & 1) << p);
              ASSERT_EQ(ours, old) << "pixel " << sx << "," << sy << " outside the picture";
            }
          }
        }
      }
    }
  }

  Machine m;
  CurrentMachine current{m};
  fs::path dir_;
};

TEST_F(PcxPeerTest, SixteenColourPicturesMatchNetpbm) {
  struct Case {
    const char* name;
    int width, height;
    Pattern pattern;
  } cases[] = {
      {"stripes", 13, 9, [](int x, int) { return x; }},
      {"checker", 37, 20, [](int x, int y) { return ((x / 3 + y / 2) & 1) * 5 + (x + y) % 3; }},
      {"noise", 101, 33,
       [](int x, int y) { return int((unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 7); }},
      {"runs", 203, 17, [](int x, int y) { return x < 150 ? y : x % 16; }},
  };
  for (const Case& c : cases)
    check(c.name, make_image(c.width, c.height, 16, c.pattern), "-planes=4", 4);
}

TEST_F(PcxPeerTest, TwoColourOnePlanePictureMatchesNetpbm) {
  const Image picture =
      make_image(45, 11, 2, [](int x, int y) { return (x * x + y) % 7 < 3 ? 1 : 0; });
  check("mono", picture, "-planes=1", 1);
}

}  // namespace
}  // namespace mv
