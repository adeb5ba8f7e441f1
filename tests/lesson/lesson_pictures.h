#pragma once
// A picture set for the lesson, drawn by the test: the title, the board, the
// pond, and each item's mask, colour, board and help pictures, with the
// pictures kept so that a test can compute what the screen must show.
#include <array>
#include <string>

#include "lesson/state.h"
#include "support/scenario.h"

namespace mv::test {

struct Point {
  int x = 0, y = 0;
};

// Screen places the lesson answers to.
constexpr Point kTitleStart{90, 312}, kTitleExit{550, 312};
constexpr Point kTakeButton{90, 312}, kHelpButton{200, 312}, kBackButton{320, 312};
constexpr Point kReturnButton{550, 312};
constexpr Point kBoardExit{540, 320};
constexpr Point kEmptyBoardSpot{620, 20};

inline const lesson::CatalogueItem& Item(int k) {
  return lesson::kCatalogue[k - 1];
}
inline Point ItemCentre(int k) {
  return {Item(k).xv + Item(k).xs / 2, Item(k).yv + Item(k).ys / 2};
}

struct LessonPictures {
  IndexImage title, board, pond;
  std::array<IndexImage, 11> mask, colour, on_board;

  // Inside item k's shape: an ellipse that keeps clear of the rectangle's edges.
  static bool InShape(int k, int dx, int dy) {
    const double rx = Item(k).xs / 2.0 - 1, ry = Item(k).ys / 2.0 - 1;
    const double ux = (dx - Item(k).xs / 2.0) / rx, uy = (dy - Item(k).ys / 2.0) / ry;
    return ux * ux + uy * uy < 1.0;
  }
  static uint8_t ShapeColour(int k, int dx, int dy) {
    return uint8_t(1 + (k + dx / 6 + dy / 4) % 14);
  }

  LessonPictures() : title(640, 350, 1), board(640, 350, 9), pond(640, 350) {
    title.fill(51, 304, 135, 321, 14);
    title.fill(504, 303, 594, 322, 12);
    board.fill(50, 303, 137, 322, 2);
    board.fill(164, 303, 249, 322, 3);
    board.fill(278, 304, 369, 321, 4);
    board.fill(497, 311, 588, 331, 5);
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) pond.at(x, y) = uint8_t((x / 7 + y / 5) % 16);
    for (int k = 1; k <= lesson::kItemCount; ++k) {
      const int w = Item(k).xs + 1, h = Item(k).ys + 1;
      mask[k] = IndexImage(w, h, 15);
      colour[k] = IndexImage(w, h, 0);
      on_board[k] = IndexImage(w, h, uint8_t(k % 7 + 1));
      for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx)
          if (InShape(k, dx, dy)) {
            mask[k].at(dx, dy) = 0;
            colour[k].at(dx, dy) = ShapeColour(k, dx, dy);
          }
    }
  }

  void Write(const fs::path& dir) const {
    WritePcx(dir / "A-2.pcx", title);
    WritePcx(dir / "ramka.pcx", board);
    WritePcx(dir / "a-1.pcx", pond);
    for (int k = 1; k <= lesson::kItemCount; ++k) {
      const std::string s = std::to_string(k);
      WritePcx(dir / ("Am" + s + ".pcx"), mask[k]);
      WritePcx(dir / ("Ac" + s + ".pcx"), colour[k]);
      WritePcx(dir / ("A" + s + ".pcx"), on_board[k]);
      WritePcx(dir / ("h" + s + ".pcx"), IndexImage(640, 350, uint8_t(k)));
    }
  }

  // Item k composed onto a screen picture with its top-left at p: its mask
  // AND-ed into what is there, then its colour OR-ed over it.
  void Compose(IndexImage& screen, int k, Point p) const {
    for (int dy = 0; dy < mask[k].height; ++dy)
      for (int dx = 0; dx < mask[k].width; ++dx) {
        uint8_t& px = screen.at(p.x + dx, p.y + dy);
        px = uint8_t((px & mask[k].at(dx, dy)) | colour[k].at(dx, dy));
      }
  }
};

// Where two index pictures differ first, or nothing.
inline std::string FirstDifference(const IndexImage& actual, const IndexImage& expected) {
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      if (actual.at(x, y) != expected.at(x, y))
        return "(" + std::to_string(x) + ", " + std::to_string(y) +
               "): " + std::to_string(actual.at(x, y)) + ", expected " +
               std::to_string(expected.at(x, y));
  return {};
}

}  // namespace mv::test
