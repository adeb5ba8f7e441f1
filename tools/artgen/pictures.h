#pragma once
// The whole picture set of the lesson in one language.
#include <array>
#include <string>
#include <vector>

#include "picture.h"
#include "scenery.h"
#include "texts.h"

namespace mv::artgen {

struct NamedPicture {
  std::string file;
  Picture picture;
};

// Throws std::runtime_error naming the language, the message and the picture
// when a text does not fit its place or has a letter the fonts lack.
std::vector<NamedPicture> BuildPictureSet(const Texts& texts, const Fonts& fonts);

// Where each item's name stands on the board (item 1 first), as it is drawn.
std::array<Rect, 10> BoardLabelBoxes(const Texts& texts, const Fonts& fonts);

}  // namespace mv::artgen
