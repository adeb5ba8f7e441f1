#pragma once
// What the monitor shows now: the page at the CRTC start address through the
// palette in mode 10h, or the 80 x 25 text screen in the 8 x 14 font in mode 3.
// Front-ends present it; tests compare it pixel for pixel.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mv {

class Ega;
class Machine;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;
constexpr size_t kScreenPixels = size_t(kScreenWidth) * kScreenHeight;
constexpr size_t kScreenRgbBytes = kScreenPixels * 3;

// 640 x 350 x 3 bytes, row-major, R G B per pixel at the EGA's levels.
void RenderScreen(const Machine& m, uint8_t* rgb);
// 640 x 350 colour indices (0-15), before the palette.
void RenderIndices(const Machine& m, uint8_t* indices);
// The text screen as colour indices, whatever the mode.
void RenderTextIndices(const Ega& ega, uint8_t* indices);

// A part of the screen: in each row y, the columns [first[y], end[y]) (none
// when first[y] >= end[y]); left and right bound them all.
struct ScreenPart {
  std::array<int16_t, kScreenHeight> first, end;
  int left, right;

  ScreenPart() { clear(); }
  bool empty() const { return left >= right; }
  bool has(int y) const { return first[size_t(y)] < end[size_t(y)]; }
  void clear() {
    first.fill(kScreenWidth);
    end.fill(0);
    left = kScreenWidth;
    right = 0;
  }
  // Columns [from, to) of row y, as far as they lie on the screen.
  void add_span(int y, int from, int to) {
    if (y < 0 || y >= kScreenHeight) return;
    from = from < 0 ? 0 : from;
    to = to > kScreenWidth ? kScreenWidth : to;
    if (from >= to) return;
    if (from < first[size_t(y)]) first[size_t(y)] = int16_t(from);
    if (to > end[size_t(y)]) end[size_t(y)] = int16_t(to);
    left = from < left ? from : left;
    right = to > right ? to : right;
  }
  void add(int x, int y, int w, int h) {
    for (int row = y; row < y + h; ++row) add_span(row, x, x + w);
  }
  void add_all() { add(0, 0, kScreenWidth, kScreenHeight); }
  void add(const ScreenPart& other) {
    if (other.empty()) return;
    for (int y = 0; y < kScreenHeight; ++y)
      if (other.has(y)) add_span(y, other.first[size_t(y)], other.end[size_t(y)]);
  }
};

// The ways this host can render a graphics page ("avx2", 32 bytes at a time,
// where the processor has it; "plain" everywhere), the one rendering uses
// first; for tests that check each.
std::vector<std::string> ScreenRenderers();
// Makes rendering go the named way; false, and nothing changed, for a way
// this host lacks.
bool UseScreenRenderer(const std::string& name);

// Keeps an RGB frame of the screen (as RenderScreen draws it) up to date by
// rendering again only where the screen changed: the shown page plane by
// plane, or the text screen cell by cell, is compared with a copy of what was
// rendered last; a new mode, palette or plane mask renders everything.
class ScreenRenderer {
 public:
  // Brings rgb (kScreenRgbBytes, as the calls before left it; anything at the
  // first call) up to the machine's screen and adds where it changed to change,
  // to the pixel.
  void render(const Machine& m, uint8_t* rgb, ScreenPart& change);
  // Renders part of rgb again from what was rendered last, taking away what
  // was drawn over it since (at least the part; whole byte columns or cells).
  void render_again(uint8_t* rgb, const ScreenPart& part) const;

 private:
  static constexpr size_t kPageBytes = size_t(kScreenHeight) * 80;
  static constexpr size_t kTextBytes = 80 * 25 * 2;

  bool rendered_ = false;
  bool graphics_ = false;
  uint8_t enable_ = 0;
  std::array<uint8_t, 16> palette_{};
  std::array<std::array<uint8_t, kPageBytes>, 4> page_{};  // the shown page, as 350 rows of 80
  std::array<uint8_t, kTextBytes> text_{};  // the shown cells, character and attribute
};

}  // namespace mv
