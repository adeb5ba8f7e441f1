#include "catalogue.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <set>

#include "lesson/outcome_rules.h"
#include "lesson/state.h"
#include "machine/machine.h"

namespace mv::pictures {
namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;
// Room beside an item in a result panel, and for a verdict drawn at (50, 50).
constexpr int kCaptionWidth = 245, kCaptionHeight = 131;
constexpr int kVerdictWidth = 590, kVerdictHeight = 300;
constexpr int kStripWidth = 640, kStripHeight = 51;

class Catalogue {
 public:
  Catalogue() {
    Add("A-2.pcx", Kind::kFullScreen, 0, "the title picture");
    Add("ramka.pcx", Kind::kFullScreen, 0, "the board");
    Add("a-1.pcx", Kind::kFullScreen, 0, "the empty pond");
    for (int k = 1; k <= lesson::kItemCount; ++k) {
      const std::string s = std::to_string(k);
      Add("A" + s + ".pcx", Kind::kItem, k, "item " + s + " on the board");
      Add("Ac" + s + ".pcx", Kind::kColour, k, "the colour picture of item " + s);
      Add("Am" + s + ".pcx", Kind::kMask, k, "the mask of item " + s);
      Add("h" + s + ".pcx", Kind::kFullScreen, k, "the help page of item " + s);
    }
    AddOutcomePictures();
    for (const char* strip : {"esk.pcx", "esk1.pcx", "esk2.pcx"})
      Add(strip, Kind::kStrip, 0, "a key strip");
  }

  std::vector<LessonPicture> pictures;

 private:
  void Add(const std::string& name, Kind kind, int item, const std::string& role) {
    if (!known_.insert(Lower(name)).second) return;
    pictures.push_back({name, kind, item, role});
  }

  // The outcome's pictures are whatever its rules name for some choice of
  // seven items, so they are found by running the rules on every choice.
  void AddOutcomePictures() {
    Machine machine;  // the rules write step codes
    CurrentMachine current(machine);
    struct Scene {
      std::string picture;
      int item;
    };
    std::vector<Scene> scenes;
    std::vector<std::string> captions, verdicts;
    auto note = [](std::vector<std::string>& list, const std::string& name) {
      if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    };
    for (unsigned chosen = 0; chosen < 1u << lesson::kItemCount; ++chosen) {
      if (std::popcount(chosen) != 7) continue;
      lesson::StateBlock s{};
      for (int k = 0; k < lesson::kItemCount; ++k) {
        if (!(chosen >> k & 1)) continue;
        const lesson::CatalogueItem& item = lesson::kCatalogue[k];
        s.SBR = int16_t(s.SBR + item.ad);
        s.SHIC = int16_t(s.SHIC + item.hic);
        s.SFI = int16_t(s.SFI + item.fi);
        s.SPR = int16_t(s.SPR + item.pr);
        s.KILKA = int16_t(s.KILKA + item.kil);
      }
      lesson::ApplyOutcomeRules(s);
      for (int k = 1; k <= 4; ++k) {
        if (s.SA[k].str().empty()) continue;
        scenes.push_back({s.SA[k].str(), s.MB[k]});
        note(captions, s.SD[k].str());
      }
      note(verdicts, "res" + s.RES.str() + ".pcx");
    }
    std::sort(scenes.begin(), scenes.end(),
              [](const Scene& a, const Scene& b) { return Lower(a.picture) < Lower(b.picture); });
    for (const char side : {'r', 'l'})
      for (const Scene& scene : scenes)
        Add(side + scene.picture, Kind::kScene, scene.item,
            "item " + std::to_string(scene.item) + " in a result panel");
    std::sort(captions.begin(), captions.end());
    for (const std::string& caption : captions) Add(caption, Kind::kCaption, 0, "a result caption");
    std::sort(verdicts.begin(), verdicts.end());
    for (const std::string& verdict : verdicts) Add(verdict, Kind::kVerdict, 0, "a verdict");
  }

  std::set<std::string> known_;
};

const Catalogue& TheCatalogue() {
  static const Catalogue catalogue;
  return catalogue;
}

}  // namespace

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const std::vector<LessonPicture>& LessonPictures() {
  return TheCatalogue().pictures;
}

const LessonPicture* FindLessonPicture(const std::string& name) {
  const std::string wanted = Lower(name);
  for (const LessonPicture& picture : LessonPictures())
    if (Lower(picture.name) == wanted) return &picture;
  return nullptr;
}

ItemPlace PlaceOfItem(int item) {
  const lesson::CatalogueItem& c = lesson::kCatalogue[item - 1];
  return {c.xv, c.yv, c.xs + 1, c.ys + 1};
}

namespace {

struct Limit {
  int width, height;
  bool exact;
};

Limit LimitOf(const LessonPicture& picture) {
  switch (picture.kind) {
    case Kind::kFullScreen:
      return {kScreenWidth, kScreenHeight, true};
    case Kind::kMask:
    case Kind::kColour:
    case Kind::kItem:
    case Kind::kScene: {
      const ItemPlace place = PlaceOfItem(picture.item);
      return {place.width, place.height, true};
    }
    case Kind::kCaption:
      return {kCaptionWidth, kCaptionHeight, false};
    case Kind::kVerdict:
      return {kVerdictWidth, kVerdictHeight, false};
    case Kind::kStrip:
      return {kStripWidth, kStripHeight, true};
  }
  return {0, 0, true};
}

}  // namespace

std::string SizeRule(const LessonPicture& picture) {
  const Limit limit = LimitOf(picture);
  return std::string(limit.exact ? "exactly " : "at most ") + std::to_string(limit.width) + " x " +
         std::to_string(limit.height);
}

std::optional<std::string> SizeProblem(const LessonPicture& picture, int width, int height) {
  const Limit limit = LimitOf(picture);
  const bool fits = limit.exact ? width == limit.width && height == limit.height
                                : width <= limit.width && height <= limit.height;
  if (fits) return std::nullopt;
  std::string why = std::to_string(width) + " x " + std::to_string(height) + " pixels, expected " +
                    SizeRule(picture) + " for " + picture.role;
  if (picture.kind == Kind::kVerdict) why += " (drawn at 50, 50)";
  if (picture.kind == Kind::kStrip) why += " (drawn at 0, 299)";
  return why;
}

}  // namespace mv::pictures
