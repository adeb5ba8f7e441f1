// The window's frame drawn by the program: every pixel of the frame is the
// picture pixel the pointer map puts under it (black outside the picture),
// and a frame kept from one change to the next, rendering and writing only
// what changed, ends up the same as one rendered and drawn whole.
#include "frontend/window/frame_scaler.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "frontend/interactive/shown_screen.h"
#include "machine/machine.h"
#include "machine/screen.h"

namespace mv::interactive {
namespace {

constexpr PixelLayout kLayout{16, 8, 0, 0xFF000000u};  // what X11's 24-bit visuals give
// The other orders a window's buffer may have: the channels reversed, each
// shifted up a byte, and none with alpha. A draw must place each channel
// where the layout says, whatever path the scale takes.
constexpr PixelLayout kLayouts[] = {kLayout,        {0, 8, 16, 0xFF000000u}, {24, 16, 8, 0xFFu},
                                    {8, 16, 24, 0}, {16, 8, 0, 0},           {16, 0, 8, 0}};

struct Frame {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  Frame(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0x12345678u) {}
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(pixels.data()); }
  int pitch() const { return width * 4; }
};

// What the frame must show: each frame pixel's middle mapped into the picture.
int Mismatches(const Frame& frame, const std::vector<uint8_t>& rgb,
               const PixelLayout& layout = kLayout) {
  const PointerMap map(frame.width, frame.height, frame.width, frame.height);
  int wrong = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      uint32_t want = layout.fixed;
      if (map.over_picture(x, y)) {
        int px = 0, py = 0;
        map.to_picture(x, y, px, py);
        const uint8_t* p = &rgb[(size_t(py) * kPictureWidth + size_t(px)) * 3];
        want |= uint32_t(p[0]) << layout.red_shift | uint32_t(p[1]) << layout.green_shift |
                uint32_t(p[2]) << layout.blue_shift;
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
  std::mt19937 random(1);
  std::vector<uint8_t> rgb(kScreenRgbBytes);
  for (uint8_t& b : rgb) b = uint8_t(random());
  for (const PixelLayout& layout : kLayouts)
    for (const Size s : kSizes) {
      SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) + ", red at " +
                   std::to_string(layout.red_shift) + ", green at " +
                   std::to_string(layout.green_shift) + ", blue at " +
                   std::to_string(layout.blue_shift));
      Frame frame(s.width, s.height);
      FrameScaler scaler;
      scaler.set_geometry(s.width, s.height, PictureRect(s.width, s.height), layout);
      const FrameScaler::Rows rows =
          scaler.draw(rgb.data(), ScreenPart{}, frame.bytes(), frame.pitch());
      EXPECT_EQ(Mismatches(frame, rgb, layout), 0);
      EXPECT_EQ(rows.first, 0);
      EXPECT_EQ(rows.end, s.height);
      EXPECT_EQ(rows.left, 0);
      EXPECT_EQ(rows.right, s.width);
    }
}

// Gives the shown page's pixels in the rectangle other colours.
void Repaint(Ega& ega, int x0, int y0, int w, int h) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const uint32_t at = (ega.shown_offset() + uint32_t(y) * 80 + uint32_t(x) / 8) & 0xFFFF;
      ega.planes[0][at] ^= uint8_t(0x80 >> (x % 8));
      ega.planes[2][at] ^= uint8_t(0x80 >> (x % 8));
    }
  ega.touch();
}

TEST(FrameScaler, AChangeRewritesOnlyWhatShowsItAndTheFrameIsAsIfDrawnWhole) {
  struct Change {
    std::string name;
    std::function<void(Machine&, ShownState&)> make;
    Rect changed;  // the picture rectangle that shows something new
  };
  const Rect kAll{0, 0, 640, 350};
  auto cursor_at = [](ShownState& s, int x, int y) {
    s.cursor_visible = true;
    s.cursor_x = x;
    s.cursor_y = y;
  };
  // In this order: each builds on the screen the ones before it left.
  const Change changes[] = {
      {"nothing", [](Machine&, ShownState&) {}, {}},
      {"one pixel",
       [](Machine& m, ShownState&) { Repaint(m.ega, 317, 200, 1, 1); },
       {317, 200, 1, 1}},
      {"a sprite",
       [](Machine& m, ShownState&) { Repaint(m.ega, 100, 40, 272, 72); },
       {100, 40, 272, 72}},
      {"the corners",
       [](Machine& m, ShownState&) {
         Repaint(m.ega, 0, 0, 1, 1);
         Repaint(m.ega, 639, 349, 1, 1);
       },
       kAll},
      {"the last column",
       [](Machine& m, ShownState&) { Repaint(m.ega, 639, 10, 1, 5); },
       {639, 10, 1, 5}},
      {"the cursor shown",
       [&](Machine&, ShownState& s) { cursor_at(s, 300, 100); },
       {300, 100, 12, 16}},
      {"the cursor moved",
       [&](Machine&, ShownState& s) { cursor_at(s, 305, 103); },
       {300, 100, 17, 19}},
      {"the page under the cursor",
       [](Machine& m, ShownState&) { Repaint(m.ega, 306, 105, 4, 4); },
       {306, 105, 4, 4}},
      {"the cursor at the corner",
       [&](Machine&, ShownState& s) { cursor_at(s, 634, 345); },
       {305, 103, 335, 247}},
      {"the cursor hidden",
       [](Machine&, ShownState& s) { s.cursor_visible = false; },
       {634, 345, 6, 5}},
      {"a colour changed", [](Machine& m, ShownState&) { m.ega.palette[5] ^= 0x3F; }, kAll},
      {"another page shown, wrapping past the planes' end",
       [](Machine& m, ShownState&) {
         const uint32_t from = m.ega.shown_offset();
         for (auto& plane : m.ega.planes)
           for (uint32_t i = 0; i < 350 * 80; ++i) plane[(0xC000 + i) & 0xFFFF] = plane[from + i];
         m.ega.crtc.start_address = 0xC000;
         Repaint(m.ega, 20, 300, 30, 40);
       },
       {20, 300, 30, 40}},
      {"text mode", [](Machine& m, ShownState&) { m.video_bios.set_mode(VideoBios::kModeText); },
       kAll},
      {"a character",
       [](Machine& m, ShownState&) {
         const size_t at = (m.ega.shown_offset() * 2 + (5 * 80 + 10) * 2) % Ega::kTextSize;
         m.ega.text[at] = 'A';
         m.ega.text[at + 1] = 0x1E;
         m.ega.touch();
       },
       {80, 70, 8, 14}},
      {"the text cursor", [&](Machine&, ShownState& s) { cursor_at(s, 83, 75); }, {80, 70, 8, 14}},
      {"the text cursor moved",
       [&](Machine&, ShownState& s) { cursor_at(s, 100, 75); },
       {80, 70, 24, 14}},
      {"graphics again",
       [](Machine& m, ShownState&) { m.video_bios.set_mode(VideoBios::kModeEgaHi); }, kAll},
  };
  for (const Size s : kSizes) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    Machine m;
    m.video_bios.set_mode(VideoBios::kModeEgaHi);
    std::mt19937 random(2);
    for (auto& plane : m.ega.planes)
      for (uint8_t& b : plane) b = uint8_t(random());
    ShownState state;
    ShownFrame shown;
    Frame frame(s.width, s.height);
    FrameScaler scaler;
    scaler.set_geometry(s.width, s.height, PictureRect(s.width, s.height), kLayout);
    scaler.draw(shown.rgb(), shown.update(m, state), frame.bytes(), frame.pitch());
    const PointerMap map(s.width, s.height, s.width, s.height);
    for (const Change& c : changes) {
      SCOPED_TRACE(c.name);
      c.make(m, state);
      const Frame before = frame;
      const FrameScaler::Rows rows =
          scaler.draw(shown.rgb(), shown.update(m, state), frame.bytes(), frame.pitch());
      std::vector<uint8_t> whole(kScreenRgbBytes);
      RenderShown(m, state, whole.data());
      EXPECT_EQ(Mismatches(frame, whole), 0);
      if (c.changed.w == 0) {
        EXPECT_TRUE(rows.empty());
        continue;
      }
      // Everything the draw changed lies in what it answers; all it answers
      // shows the changed rectangle of the picture.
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
      EXPECT_EQ(px, c.changed.x);
      EXPECT_EQ(py, c.changed.y);
      map.to_picture(rows.right - 1, rows.end - 1, px, py);
      EXPECT_EQ(px, c.changed.x + c.changed.w - 1);
      EXPECT_EQ(py, c.changed.y + c.changed.h - 1);
    }
  }
}

}  // namespace
}  // namespace mv::interactive
