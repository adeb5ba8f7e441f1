#include "frontend/interactive/controls.h"

#include <cctype>

#include "lesson/state.h"

namespace mv::interactive {
namespace {

// The hot rectangles of the lesson's screens; its pictures draw each button over its own.
constexpr ScreenRect kTitleStart{51, 304, 135, 321};
constexpr ScreenRect kTitleExit{504, 303, 594, 322};
constexpr ScreenRect kBoardTake{50, 303, 137, 322};
constexpr ScreenRect kBoardHelp{164, 303, 249, 322};
constexpr ScreenRect kBoardBack{278, 304, 369, 321};
constexpr ScreenRect kBoardExit{497, 311, 588, 331};
constexpr ScreenRect kHelpReturn{505, 304, 593, 321};
// The two lines of the key strip drawn at the bottom of the outcome's
// screens, and of the pond's own: where each choice is written.
constexpr ScreenRect kStripFirst{14, 309, 459, 324};
constexpr ScreenRect kStripSecond{14, 328, 459, 343};
constexpr ScreenRect kPondFirst{16, 317, 459, 332};
constexpr ScreenRect kPondSecond{16, 334, 459, 349};
// The drag keeps the whole item inside this part of the pond.
constexpr int kDragLeft = 7, kDragTop = 7, kDragRight = 625, kDragBottom = 290;

constexpr uint8_t kLeft = 0, kRight = 1;

Point Centre(const ScreenRect& r) {
  return {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
}

Control Button(std::string id, const ScreenRect& rect, uint8_t button = kLeft,
               ControlKind kind = ControlKind::kButton) {
  const Point c = Centre(rect);
  return {std::move(id), kind, 0, rect, {button, c.x, c.y}};
}

// The picture name without its extension, in lower case, as DOS matches it.
std::string Stem(std::string_view name) {
  std::string stem;
  for (char c : name) {
    if (c == '.') break;
    stem += char(std::tolower(static_cast<unsigned char>(c)));
  }
  return stem;
}

// The item number of "a3.pcx", "h10.pcx" and the like after `prefix`; 0 if none.
int ItemOf(const std::string& stem, std::string_view prefix) {
  if (stem.size() <= prefix.size() || stem.compare(0, prefix.size(), prefix) != 0) return 0;
  int n = 0;
  for (size_t i = prefix.size(); i < stem.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(stem[i]))) return 0;
    n = n * 10 + (stem[i] - '0');
    if (n > kItems) return 0;
  }
  return n;
}

// "d10", "d150": a scene's caption.
bool IsCaption(const std::string& stem) {
  if (stem.size() < 2 || stem[0] != 'd') return false;
  for (size_t i = 1; i < stem.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(stem[i]))) return false;
  return true;
}

}  // namespace

ItemBox BoardItem(int item) {
  const lesson::CatalogueItem& c = lesson::kCatalogue[item - 1];
  return {c.xv, c.yv, c.xs, c.ys};
}

ScreenRect DragRange(int item) {
  const ItemBox box = BoardItem(item);
  return {kDragLeft, kDragTop, kDragRight - box.width, kDragBottom - box.height};
}

Point PlaceCorner(int item, int place) {
  const ScreenRect range = DragRange(item);
  const int column = (place - 1) % kPlaceColumns, row = (place - 1) / kPlaceColumns;
  return {range.x1 + (2 * column + 1) * (range.x2 - range.x1) / (2 * kPlaceColumns),
          range.y1 + (2 * row + 1) * (range.y2 - range.y1) / (2 * kPlaceRows)};
}

void ScreenTracker::go(Screen s) {
  if (screen_ == s) return;
  screen_ = s;
  changed();
}

void ScreenTracker::happen(Happening::Kind kind, int item, int number) {
  happenings_.push_back({kind, item, number});
  changed();
}

void ScreenTracker::on_tone() {
  happen(Happening::Kind::kBeep);
}

void ScreenTracker::on_step(uint16_t code) {
  // Poll codes come by the thousand; only a change of code can mean news.
  if (code == last_code_) return;
  last_code_ = code;
  using K = Happening::Kind;
  switch (code) {
    case 0x1004:  // a new attempt
      start_attempt();
      break;
    case 0x0C09:
      if (screen_ != Screen::kTitle) {
        go(Screen::kTitle);
        happen(K::kTitle);
      }
      break;
    case 0x1108:  // the board is being built
    case 0x1523:  // Take: the pond is being shown
    case 0x1918:  // a commit: the board comes back, or the outcome begins
      if (code == 0x1918 && item_ != 0 && order_[size_t(item_ - 1)] == 0) {
        order_[size_t(item_ - 1)] = ++commits_;
        happen(K::kKept, item_, commits_);
      }
      go(Screen::kNone);
      break;
    case 0x0E0B:
      go(Screen::kBoard);
      if (!board_seen_) happen(K::kBoard);
      board_seen_ = true;
      break;
    case 0x151D:  // the item dialog; the item is known from its picture
      go(Screen::kItem);
      break;
    case 0x1328:  // Back
    case 0x0F1B:  // Return from help
    case 0x1A1A:  // after a commit
      item_ = 0;
      go(Screen::kBoard);
      break;
    case 0x0E1C:  // put back
      if (screen_ == Screen::kPond) happen(K::kPutBack, item_);
      item_ = 0;
      go(Screen::kBoard);
      break;
    case 0x1323:
      go(Screen::kHelp);
      if (item_ != 0) happen(K::kHelp, item_);
      break;
    case 0x1524:
      go(Screen::kDrag);
      if (item_ != 0) happen(K::kTaken, item_);
      break;
    case 0x162C:
      dropped_at_ = pending_place_;
      pending_place_ = 0;
      go(Screen::kPond);
      happen(K::kDropped, item_, dropped_at_);
      break;
    default:
      on_outcome_step(code);
      break;
  }
}

void ScreenTracker::start_attempt() {
  item_ = 0;
  order_.fill(0);
  commits_ = 0;
  scene_ = 0;
  scene_total_ = 0;
  caption_.clear();
  verdict_.clear();
  board_seen_ = false;
  dropped_at_ = pending_place_ = 0;
  go(Screen::kNone);
  changed();
}

// The prompt after the seventh commit, the scenes and the verdict.
void ScreenTracker::on_outcome_step(uint16_t code) {
  using K = Happening::Kind;
  switch (code) {
    case 0x191C:
      item_ = 0;
      go(Screen::kPrompt);
      happen(K::kPrompt);
      break;
    case 0x1A1E:
      go(Screen::kNone);
      happen(K::kDeclined);
      break;
    case 0x191F:
      go(Screen::kNone);
      break;
    case 0x0A39:  // a scene begins
      ++scene_;
      caption_.clear();
      go(Screen::kNone);
      break;
    case 0x0A3C:
      if (screen_ != Screen::kScene) {
        go(Screen::kScene);
        happen(K::kScene, 0, scene_);
      }
      break;
    case 0x0C46:
      go(Screen::kVerdict);
      break;
    case 0x0C49:
      if (screen_ != Screen::kFinalWait) {
        go(Screen::kFinalWait);
        happen(K::kFinalWait);
      }
      break;
    default:
      break;
  }
}

void ScreenTracker::on_picture(std::string_view name) {
  const std::string stem = Stem(name);
  if (screen_ == Screen::kItem) {
    const int item = ItemOf(stem, "a");
    if (item != 0 && item != item_) {
      item_ = item;
      happen(Happening::Kind::kSelected, item);
    }
  } else if (IsCaption(stem)) {
    // A caption ("d10", "d150"): the scene's text.
    caption_ = stem + ".pcx";
    changed();
  } else if (stem.compare(0, 3, "res") == 0) {
    verdict_ = stem + ".pcx";
    happen(Happening::Kind::kVerdict);
  }
}

int ScenesToPresent() {
  const lesson::StateBlock& s = lesson::state();
  // As the presentation walks them: at most ten, each attached to an item.
  const int count = s.EJ < 0 ? 0 : s.EJ > 10 ? 10 : s.EJ;
  int shown = 0;
  for (int k = 1; k <= count; ++k)
    if (s.MB[k] >= 1 && s.MB[k] <= kItems) ++shown;
  return shown;
}

std::vector<Control> Controls(const ScreenTracker& t) {
  std::vector<Control> list;
  const int item = t.item_in_hand();
  switch (t.screen()) {
    case Screen::kTitle:
      list = {Button("start", kTitleStart), Button("exit", kTitleExit)};
      break;
    case Screen::kBoard:
      for (int k = 1; k <= kItems; ++k) {
        if (t.pond_order(k) != 0) continue;
        const ItemBox b = BoardItem(k);
        // Inside the item: its outermost pixels do not count as a hit.
        list.push_back({"item" + std::to_string(k),
                        ControlKind::kItem,
                        k,
                        {b.x, b.y, b.x + b.width, b.y + b.height},
                        {kLeft, b.x + b.width / 2, b.y + b.height / 2}});
      }
      list.push_back(Button("exit", kBoardExit));
      break;
    case Screen::kItem:
      list = {Button("take", kBoardTake), Button("help", kBoardHelp), Button("back", kBoardBack)};
      break;
    case Screen::kHelp:
      list = {Button("return", kHelpReturn)};
      break;
    case Screen::kDrag:
      if (item == 0) break;
      for (int place = 1; place <= kPlaceColumns * kPlaceRows; ++place) {
        const Point p = PlaceCorner(item, place);
        const ItemBox b = BoardItem(item);
        list.push_back({"place" + std::to_string(place),
                        ControlKind::kPlace,
                        place,
                        {p.x, p.y, p.x + b.width, p.y + b.height},
                        {kLeft, p.x, p.y}});
      }
      break;
    case Screen::kPond:
      list = {Button("keep", kPondFirst), Button("put-back", kPondSecond, kRight)};
      break;
    case Screen::kPrompt:
      list = {Button("go-on", kStripFirst, kLeft, ControlKind::kAnswer),
              Button("choose-again", kStripSecond, kRight, ControlKind::kAnswer)};
      break;
    case Screen::kScene:
      list = {Button("next", kStripFirst, kLeft, ControlKind::kAnswer),
              Button("skip", kStripSecond, kRight, ControlKind::kAnswer)};
      break;
    case Screen::kFinalWait:
      list = {Button("again", kStripFirst, kLeft, ControlKind::kAnswer),
              Button("leave", kStripSecond, kRight, ControlKind::kAnswer)};
      break;
    case Screen::kNone:
    case Screen::kVerdict:
      break;
  }
  return list;
}

}  // namespace mv::interactive
