#pragma once
// The ten items of the lesson, drawn from code.
#include "picture.h"

namespace mv::artgen {

inline constexpr int kItemCount = 10;

// Where each item stands on the board and its extent: the picture of item k
// is (width, height) = (XS + 1, YS + 1) pixels.
struct ItemPlace {
  int x = 0, y = 0, width = 0, height = 0;
};
ItemPlace PlaceOf(int item);

// Item 1 to 10 on a clear background, `scale` times its board size, facing
// left where it has a face.
Picture DrawItem(int item, double scale = 1.0);

// A fish that poison or hunger has killed: belly up, faded.
Picture DeadFish(int item, double scale = 1.0);

}  // namespace mv::artgen
