#pragma once
// Where an item's name may stand on the board: it reads as the name of the
// item it is nearest to, so it must be nearer its own item than any other,
// and level with it, either under or over it (sharing its columns) or,
// where the board has no room above or below, beside it (sharing its rows).
// Header only: the picture build and the picture checker both apply it.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace mv::labels {

// Corners inclusive.
struct Box {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

inline double Gap(const Box& a, const Box& b) {
  const int dx = std::max({0, b.x1 - a.x2, a.x1 - b.x2});
  const int dy = std::max({0, b.y1 - a.y2, a.y1 - b.y2});
  return std::hypot(dx, dy);
}

// Why the label of item `own` (1 to 10) may not stand in `label`, or "".
inline std::string LabelProblem(const std::array<Box, 10>& items, int own, const Box& label) {
  const Box& mine = items[size_t(own - 1)];
  const bool columns = label.x1 <= mine.x2 && mine.x1 <= label.x2;
  const bool rows = label.y1 <= mine.y2 && mine.y1 <= label.y2;
  if (!columns && !rows) return "it stands neither above, below nor beside its item";
  const double own_gap = Gap(label, mine);
  for (int k = 1; k <= 10; ++k) {
    if (k == own) continue;
    if (Gap(label, items[size_t(k - 1)]) < own_gap)
      return "it stands nearer item " + std::to_string(k) + " than its own";
  }
  return "";
}

}  // namespace mv::labels
