#pragma once
// Which of the default set's pictures show which item, besides the item's own
// (board, colour, mask, help page and scenes): artgen draws the title, the
// captions' icons and the verdicts from these lists, and morvanel-pictures
// tells a teacher from them every picture to repaint when an item is replaced.
// Header only, so that morvanel-pictures needs none of artgen's libraries.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace mv::artgen {

// A caption's icon: the items it shows, left to right (a negative number is
// that fish dead), crossed out when the caption is about their absence.
struct CaptionIconItems {
  std::string_view file;
  std::array<int, 3> items;
  int count;
  bool crossed;
};
inline constexpr std::array<CaptionIconItems, 14> kCaptionIcons = {{
    {"d10.pcx", {7, 8, 0}, 2, true},   {"d11.pcx", {7, 8, 0}, 2, true},
    {"d12.pcx", {7, 8, 0}, 2, true},   {"d20.pcx", {6, 0, 0}, 1, true},
    {"d30.pcx", {3, 4, 0}, 2, true},   {"d31.pcx", {3, 4, 0}, 2, true},
    {"d40.pcx", {5, 0, 0}, 1, true},   {"d41.pcx", {5, 0, 0}, 1, true},
    {"d50.pcx", {9, 0, 0}, 1, true},   {"d60.pcx", {1, 2, 0}, 2, true},
    {"d90.pcx", {5, 3, 1}, 3, false},  {"d91.pcx", {4, 1, 0}, 2, false},
    {"d92.pcx", {9, 5, 4}, 3, false},  {"d150.pcx", {10, -3, 0}, 2, false},
}};

// Where an item is drawn into a scene of a picture: its size, which way it
// faces, and its corner, y from the water's surface (or from the mud).
struct Placement {
  int item;
  double scale;
  bool mirrored;
  int x, dy;
  bool from_bottom = false;
};

// The title's pond holds every living item; the barrel stays out of it.
inline constexpr std::array<Placement, 10> kTitlePlacements = {{
    {7, 1.0, false, 6, -30},   {7, 1.0, true, 568, -22},  {8, 1.0, false, 420, -42},
    {9, 0.6, false, 100, 16},  {1, 0.75, false, 96, 52},  {4, 0.7, true, 360, 40},
    {3, 0.7, false, 470, 86},  {2, 0.7, true, 300, 92},   {6, 0.7, false, 180, -40, true},
    {5, 0.5, false, 560, 30},
}};

// A verdict shows only what every pond of that verdict holds: a living pond
// always has its plants, algae, daphnia and crayfish, a poisoned one its
// barrel, a dying one nothing in particular.
struct VerdictItems {
  std::string_view file;
  std::array<Placement, 5> placements;
  int count;
};
inline constexpr std::array<VerdictItems, 3> kVerdictItems = {{
    {"res1.pcx",
     {{{7, 0.6, false, 14, -22},
       {8, 0.55, false, 110, -23},
       {9, 0.5, false, 40, 30},
       {5, 0.45, false, 120, 40},
       {6, 0.4, false, 70, 84}}},
     5},
    {"res.pcx", {{{10, 0.8, false, 60, 58}}}, 1},
    {"res2.pcx", {}, 0},
}};

// Every picture of the default set that shows item (1 to 10), its own first.
inline std::vector<std::string> PicturesShowing(int item) {
  const std::string k = std::to_string(item);
  std::vector<std::string> names = {"A" + k + ".pcx", "Ac" + k + ".pcx", "Am" + k + ".pcx",
                                    "h" + k + ".pcx"};
  // Scenes show the first six, facing each way.
  if (item <= 6) {
    names.push_back("lA" + k + ".pcx");
    names.push_back("rA" + k + ".pcx");
  }
  if (std::any_of(kTitlePlacements.begin(), kTitlePlacements.end(),
                  [item](const Placement& p) { return p.item == item; }))
    names.push_back("A-2.pcx");
  for (const CaptionIconItems& icon : kCaptionIcons)
    for (int i = 0; i < icon.count; ++i)
      if (std::abs(icon.items[size_t(i)]) == item) names.emplace_back(icon.file);
  for (const VerdictItems& verdict : kVerdictItems)
    for (int i = 0; i < verdict.count; ++i)
      if (verdict.placements[size_t(i)].item == item) names.emplace_back(verdict.file);
  return names;
}

}  // namespace mv::artgen
