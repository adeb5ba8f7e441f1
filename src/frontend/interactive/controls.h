#pragma once
// The one list of the lesson's controls, for every front-end that offers
// them without a pointer (the page's buttons and Tab, the window's Tab).
//
// A ScreenTracker follows the lesson from what it shows and writes, never
// from its pixels: feed it every step code (on_step) and the name of every
// picture the lesson draws (on_picture). It knows then which screen is shown
// (screen()), which item is in hand, which are in the pond and in what order,
// and which scene is on. Controls(tracker) lists the screen's controls in Tab
// order: each with a stable id, its rectangle on the 640 x 350 screen (for an
// outline around it) and the press that works it, which a front-end gives
// the lesson as an ordinary pointer move and click, so the lesson needs no
// change. What the controls are called is in description.h.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mv::interactive {

enum class Screen : uint8_t {
  kNone,       // before the first title, between attempts, and while a screen is built
  kTitle,      // waiting on Start and Exit
  kBoard,      // the board, no item chosen
  kItem,       // an item framed, waiting on Take, Help and Back
  kHelp,       // an item's help picture
  kDrag,       // the item follows the pointer in the pond
  kPond,       // the item lies in the pond: keep it or put it back
  kPrompt,     // all seven in: go on, or choose again
  kScene,      // a result scene, waiting on next or skip
  kVerdict,    // the verdict is being drawn
  kFinalWait,  // the verdict shown: again, or leave
};

// Corners inclusive, in screen pixels.
struct ScreenRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// A click of one button with the pointer at (x, y).
struct Press {
  uint8_t button = 0;  // 0 left, 1 right
  int x = 0, y = 0;
  friend bool operator==(const Press&, const Press&) = default;
};

enum class ControlKind : uint8_t { kButton, kItem, kPlace, kAnswer };

struct Control {
  // "start", "exit", "take", "help", "back", "return", "item1".."item10",
  // "place1".."place9" (top left to bottom right, row by row), "keep",
  // "put-back", "go-on", "choose-again", "next", "skip", "again", "leave".
  std::string id;
  ControlKind kind = ControlKind::kButton;
  int number = 0;  // the item (1 to 10) or the place (1 to 9); else 0
  ScreenRect rect;
  Press press;
};

constexpr int kItems = 10;
constexpr int kCommitsPerAttempt = 7;
constexpr int kPlaceColumns = 3;
constexpr int kPlaceRows = 3;

// An item's board rectangle and size, as the lesson's catalogue has them.
struct ItemBox {
  int x = 0, y = 0, width = 0, height = 0;  // the image spans x to x + width
};
ItemBox BoardItem(int item);

// Where the item's top-left corner may go while it is dragged in the pond.
ScreenRect DragRange(int item);
// The place's top-left corner for the item: the centre of its cell of a 3 x 3
// grid over the drag range; place 1 is the top left, 9 the bottom right.
struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
Point PlaceCorner(int item, int place);

// What happened, in order, for announcements: each is said once.
struct Happening {
  enum class Kind : uint8_t {
    kTitle,      // the title waits
    kBoard,      // the board is shown for the first time in an attempt
    kSelected,   // item framed
    kHelp,       // item's help shown
    kTaken,      // item taken into the pond, following the pointer
    kDropped,    // item left in the pond, awaiting keep or put back (place: 0 or 1 to 9)
    kKept,       // item committed (number: its place in the order, 1 to 7)
    kPutBack,    // item back on the board
    kPrompt,     // all seven in
    kDeclined,   // the learner chose again at the prompt
    kScene,      // a scene shown (number: the scene, of scene_total())
    kVerdict,    // the verdict picture drawn
    kFinalWait,  // waiting on again or leave
    kBeep,       // the speaker sounded
  };
  Kind kind = Kind::kTitle;
  int item = 0;
  int number = 0;
  friend bool operator==(const Happening&, const Happening&) = default;
};

class ScreenTracker {
 public:
  void on_step(uint16_t code);
  void on_picture(std::string_view name);
  // The number of scenes the outcome presents, once its rules have run (the
  // front-end reads it from the lesson's results); 0 while unknown.
  void set_scene_total(int total) { scene_total_ = total; }
  // A tone from the speaker.
  void on_tone();

  // What happened since the last call, oldest first.
  std::vector<Happening> take_happenings() { return std::exchange(happenings_, {}); }

  Screen screen() const { return screen_; }
  // Counts every change of what a describer would say; unchanged while nothing changes.
  uint64_t generation() const { return generation_; }

  int item_in_hand() const { return item_; }  // 0 when none
  // 0 when the item is not committed, else its place in the order of commits (1 to 7).
  int pond_order(int item) const { return order_[size_t(item - 1)]; }
  int commits() const { return commits_; }
  int scene() const { return scene_; }  // 1 while the first scene is on
  int scene_total() const { return scene_total_; }
  // The caption picture ("d10.pcx") of the current scene, and the verdict picture ("res1.pcx").
  const std::string& caption() const { return caption_; }
  const std::string& verdict() const { return verdict_; }
  // The last place a place control dropped the item at (1 to 9), or 0 after any other drop.
  int dropped_at() const { return dropped_at_; }
  // A front-end that gives the lesson a place's press tells the tracker so.
  void note_place_pressed(int place) { pending_place_ = place; }

 private:
  void go(Screen s);
  // A new attempt: nothing of the last one is known any more.
  void start_attempt();
  void on_outcome_step(uint16_t code);
  void changed() { ++generation_; }
  void happen(Happening::Kind kind, int item = 0, int number = 0);

  Screen screen_ = Screen::kNone;
  uint64_t generation_ = 0;
  uint16_t last_code_ = 0;
  int item_ = 0;
  std::array<int, kItems> order_{};
  int commits_ = 0;
  int scene_ = 0;
  int scene_total_ = 0;
  std::string caption_, verdict_;
  int dropped_at_ = 0;
  int pending_place_ = 0;
  bool board_seen_ = false;
  std::vector<Happening> happenings_;
};

// The number of scenes the outcome presents, from the results its rules left
// in the lesson's block: read it once the presentation begins (0x0A37).
int ScenesToPresent();

// The controls of the screen shown, in Tab order.
std::vector<Control> Controls(const ScreenTracker& tracker);

}  // namespace mv::interactive
