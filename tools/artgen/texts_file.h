#pragma once
// texts.txt, written beside a set's pictures: every word of each picture,
// keyed by the picture, and the words no picture shows, so that a front-end
// can tell the lesson in words in the set's language. One text a line:
// PICTURE, a tab, KEY, a tab, TEXT; "*" is no one picture.
#include <array>
#include <string>

#include "scenery.h"
#include "texts.h"

namespace mv::artgen {

std::string TextsFile(const Texts& texts, const std::array<Rect, 10>& label_boxes);

}  // namespace mv::artgen
