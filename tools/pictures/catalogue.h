#pragma once
// Every picture the lesson opens, what it is for and the size its place on
// the screen allows.
#include <optional>
#include <string>
#include <vector>

namespace mv::pictures {

enum class Kind {
  kFullScreen,  // title, board, pond, help pages: drawn at (0, 0)
  kMask,        // an item's AND mask: black where the item is, white elsewhere
  kColour,      // an item's colour picture: the item on black
  kItem,        // an item on the board
  kScene,       // an item in a result panel
  kCaption,     // beside the item in a result panel
  kVerdict,     // drawn at (50, 50)
  kStrip,       // the key strip along the bottom, drawn at (0, 299)
};

struct LessonPicture {
  std::string name;  // as the lesson spells it; files match it in any letter case
  Kind kind = Kind::kFullScreen;
  int item = 0;      // 1 to 10 for the item kinds
  std::string role;  // what it is, for messages
};

// In a fixed order: screens, items, scenes, captions, verdicts, strips.
const std::vector<LessonPicture>& LessonPictures();
// By name, without regard to letter case; nullptr for a name the lesson never opens.
const LessonPicture* FindLessonPicture(const std::string& name);

struct ItemPlace {
  int x = 0, y = 0, width = 0, height = 0;
};
ItemPlace PlaceOfItem(int item);

// Why a picture of this size will not show as intended, or nothing.
std::optional<std::string> SizeProblem(const LessonPicture& picture, int width, int height);
// The size rule in words: "exactly 640 x 350", "at most 245 x 131".
std::string SizeRule(const LessonPicture& picture);

std::string Lower(std::string text);

}  // namespace mv::pictures
