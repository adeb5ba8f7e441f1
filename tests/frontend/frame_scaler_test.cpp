// The window's frame drawn by the program: every pixel of the frame is the
// picture pixel the pointer map puts under it (black outside the picture),
// and a frame drawn after a change, writing only what changed, ends up the
// same as one drawn whole.
#include "frontend/frame_scaler.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace mv::interactive {
namespace {

constexpr PixelLayout kLayout{16, 8, 0, 0xFF000000u};  // what X11's 24-bit visuals give

struct Frame {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  Frame(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0x12345678u) {}
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(pixels.data()); }
  int pitch() const { return width * 4; }
};

std::vector<uint8_t> RandomPicture(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> rgb(size_t(kPictureWidth) * kPictureHeight * 3);
  for (uint8_t& b : rgb) b = uint8_t(random());
  return rgb;
}

// What the frame must show: each frame pixel's middle mapped into the picture.
int Mismatches(const Frame& frame, const std::vector<uint8_t>& rgb) {
  const PointerMap map(frame.width, frame.height, frame.width, frame.height);
  int wrong = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      uint32_t want = kLayout.fixed;
      if (map.over_picture(x, y)) {
        int px = 0, py = 0;
        map.to_picture(x, y, px, py);
        const uint8_t* p = &rgb[(size_t(py) * kPictureWidth + size_t(px)) * 3];
        want |= uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      }
      if (frame.pixels[size_t(y) * frame.width + x] != want) ++wrong;
    }
  return wrong;
}

struct Size {
  int width, height;
};
// Whole scales, a fitted one between them, and letterboxed both ways.
const Size kSizes[] = {{640, 480}, {1280, 960}, {1920, 1440}, {800, 600}, {1000, 480}, {700, 900}};

TEST(FrameScaler, EveryPixelIsThePicturePixelUnderItAndBlackAround) {
  const std::vector<uint8_t> rgb = RandomPicture(1);
  for (const Size s : kSizes) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    Frame frame(s.width, s.height);
    FrameScaler scaler;
    scaler.set_geometry(s.width, s.height, PictureRect(s.width, s.height), kLayout);
    const FrameScaler::Rows rows = scaler.draw(rgb.data(), frame.bytes(), frame.pitch());
    EXPECT_EQ(Mismatches(frame, rgb), 0);
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.end, s.height);
    EXPECT_EQ(rows.left, 0);
    EXPECT_EQ(rows.right, s.width);
  }
}

TEST(FrameScaler, AChangeRewritesOnlyWhatShowsItAndTheFrameIsAsIfDrawnWhole) {
  struct Change {
    std::string name;
    int x, y, w, h;  // the picture rectangle given new pixels
  };
  const Change changes[] = {
      {"nothing", 0, 0, 0, 0},
      {"one pixel", 317, 200, 1, 1},
      {"a sprite", 100, 40, 272, 72},
      {"the corners", 0, 0, 640, 350},
      {"the last column", 639, 10, 1, 5},
  };
  for (const Size s : kSizes) {
    for (const Change& c : changes) {
      SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) + ", " + c.name);
      std::vector<uint8_t> rgb = RandomPicture(2);
      Frame frame(s.width, s.height);
      FrameScaler scaler;
      const Rect picture = PictureRect(s.width, s.height);
      scaler.set_geometry(s.width, s.height, picture, kLayout);
      scaler.draw(rgb.data(), frame.bytes(), frame.pitch());
      for (int y = c.y; y < c.y + c.h; ++y)
        for (int x = c.x; x < c.x + c.w; ++x)
          for (int k = 0; k < 3; ++k) rgb[(size_t(y) * kPictureWidth + x) * 3 + k] ^= 0x5A;
      const Frame before = frame;
      const FrameScaler::Rows rows = scaler.draw(rgb.data(), frame.bytes(), frame.pitch());
      EXPECT_EQ(Mismatches(frame, rgb), 0);
      if (c.w == 0) {
        EXPECT_TRUE(rows.empty());
        continue;
      }
      // Everything the draw changed lies in what it answers; all it answers
      // shows a changed picture row, between the changed columns.
      const PointerMap map(s.width, s.height, s.width, s.height);
      int outside = 0;
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
          const size_t i = size_t(y) * s.width + x;
          const bool inside = y >= rows.first && y < rows.end && x >= rows.left && x < rows.right;
          if (!inside && frame.pixels[i] != before.pixels[i]) ++outside;
        }
      EXPECT_EQ(outside, 0);
      int px = 0, py = 0;
      map.to_picture(rows.left, rows.first, px, py);
      EXPECT_EQ(px, c.x);
      EXPECT_EQ(py, c.y);
      map.to_picture(rows.right - 1, rows.end - 1, px, py);
      EXPECT_EQ(px, c.x + c.w - 1);
      EXPECT_EQ(py, c.y + c.h - 1);
    }
  }
}

}  // namespace
}  // namespace mv::interactive
