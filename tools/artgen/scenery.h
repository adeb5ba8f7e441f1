#pragma once
// What the lesson's screens are made of besides the items: fonts, buttons,
// key hints and the pond itself.
#include <string>
#include <vector>

#include "font.h"
#include "picture.h"
#include "texts.h"

namespace mv::artgen {

struct Fonts {
  Font regular14, bold14, regular16, bold16, heading28, title32;
  // Throws std::runtime_error when a font is missing from `dir`.
  static Fonts Load(const std::string& dir);
};

// Corners inclusive.
struct Rect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
};

// A raised button filling exactly `area`: its black edge is the rectangle's
// outermost ring, so what the learner sees is what answers a click.
void DrawButton(Picture& picture, const Rect& area, const std::string& label, const Fonts& fonts);

// A mouse seen from above, 12 x 16, with its left or right button lit.
Picture MouseIcon(bool left_button);

// "[mouse] keys — action" on one 16-pixel line.
void DrawKeyLine(Picture& picture, int x, int y, const KeyLine& line, bool left_button,
                 const Fonts& fonts);

enum class PondMood { kClear, kMurky, kPoisoned };

struct PondLayout {
  double sky = 0.2;      // fraction of the height above the water
  double bottom = 0.86;  // where the mud begins
  bool banks = true;
  // Where the sun and the clouds must not go (a title's letters): each goes
  // to the first place along its height that keeps clear of these and of the
  // others, or is left out.
  std::vector<Rect> keep_clear = {};
};

// The pond in cross-section: sky, far shore, banks, water and mud.
Picture PondScene(int width, int height, PondMood mood, const PondLayout& layout = {});
// The y of the water's surface in a PondScene of that height.
int SurfaceY(int height, const PondLayout& layout);
int BottomY(int height, const PondLayout& layout);

}  // namespace mv::artgen
