#pragma once
// The whole picture set of the lesson in one language.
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

std::vector<NamedPicture> BuildPictureSet(Language language, const Fonts& fonts);

}  // namespace mv::artgen
