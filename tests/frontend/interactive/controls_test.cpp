// The list of controls: which screen the lesson shows, told from its step
// codes and pictures alone, and the controls of each in Tab order.
#include "frontend/interactive/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mv::interactive {
namespace {

std::vector<std::string> Ids(const ScreenTracker& t) {
  std::vector<std::string> ids;
  for (const Control& c : Controls(t)) ids.push_back(c.id);
  return ids;
}

// Steps through an attempt as the lesson writes it.
struct Attempt {
  ScreenTracker t;
  void steps(std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes) t.on_step(c);
  }
  void title() { steps({0x1004, 0x1005, 0x0C09}); }
  void board() { steps({0x1108, 0x120B, 0x0E0B, 0x0E13}); }
  void select(int item) {
    steps({0x0E13, 0x121A, 0x151D});
    t.on_picture("a" + std::to_string(item) + ".pcx");
    steps({0x151F});
  }
  void take_and_keep(int item) {
    select(item);
    steps({0x1523});
    t.on_picture("a-1.pcx");
    steps({0x1524, 0x162C, 0x0E13, 0x1918, 0x1A1A, 0x0E13});
  }
};

TEST(ScreenTracker, FollowsAnAttemptFromCodesAndPictures) {
  Attempt a;
  EXPECT_EQ(a.t.screen(), Screen::kNone);
  a.title();
  EXPECT_EQ(a.t.screen(), Screen::kTitle);
  EXPECT_EQ(Ids(a.t), (std::vector<std::string>{"start", "exit"}));
  a.board();
  EXPECT_EQ(a.t.screen(), Screen::kBoard);
  EXPECT_EQ(Ids(a.t).size(), 11u);  // ten items and Exit
  a.select(4);
  EXPECT_EQ(a.t.screen(), Screen::kItem);
  EXPECT_EQ(a.t.item_in_hand(), 4);
  EXPECT_EQ(Ids(a.t), (std::vector<std::string>{"take", "help", "back"}));
  a.steps({0x1323});
  EXPECT_EQ(a.t.screen(), Screen::kHelp);
  EXPECT_EQ(Ids(a.t), (std::vector<std::string>{"return"}));
  a.steps({0x0E13, 0x0E17, 0x0F1B, 0x0E13});
  EXPECT_EQ(a.t.screen(), Screen::kBoard);
  EXPECT_EQ(a.t.item_in_hand(), 0);

  a.select(4);
  a.steps({0x1523, 0x1524});
  EXPECT_EQ(a.t.screen(), Screen::kDrag);
  EXPECT_EQ(Ids(a.t).size(), 9u);
  a.t.note_place_pressed(9);
  a.steps({0x162C, 0x0E13});
  EXPECT_EQ(a.t.screen(), Screen::kPond);
  EXPECT_EQ(a.t.dropped_at(), 9);
  EXPECT_EQ(Ids(a.t), (std::vector<std::string>{"keep", "put-back"}));
  EXPECT_EQ(Controls(a.t)[1].press.button, 1);  // put back is the right button
  a.steps({0x0E1C, 0x0E13});  // put back: still on the board
  EXPECT_EQ(a.t.pond_order(4), 0);
  EXPECT_EQ(Ids(a.t).size(), 11u);

  // Committed items leave the board's list; their order is kept.
  for (int item : {4, 1, 2, 3, 5, 6, 7}) a.take_and_keep(item);
  EXPECT_EQ(a.t.pond_order(4), 1);
  EXPECT_EQ(a.t.pond_order(7), 7);
  EXPECT_EQ(a.t.pond_order(8), 0);
  a.steps({0x191C});
  EXPECT_EQ(a.t.screen(), Screen::kPrompt);
  EXPECT_EQ(Ids(a.t), (std::vector<std::string>{"go-on", "choose-again"}));
  a.steps({0x191F, 0x092D, 0x0A37, 0x0A39, 0x0A3A});
  a.t.on_picture("d10.pcx");
  a.t.on_picture("rA3.pcx");
  a.t.set_scene_total(3);
  a.steps({0x0A3C});
  EXPECT_EQ(a.t.screen(), Screen::kScene);
  EXPECT_EQ(a.t.scene(), 1);
  EXPECT_EQ(a.t.caption(), "d10.pcx");
  EXPECT_EQ(Ids(a.t), (std::vector<std::string>{"next", "skip"}));
  a.steps({0x0B3F, 0x0A39, 0x0A3A});
  a.t.on_picture("D11.PCX");
  a.steps({0x0A3C});
  EXPECT_EQ(a.t.scene(), 2);
  EXPECT_EQ(a.t.caption(), "d11.pcx");
  a.steps({0x0C46});
  a.t.on_picture("res2.pcx");
  EXPECT_EQ(a.t.screen(), Screen::kVerdict);
  EXPECT_TRUE(Controls(a.t).empty());
  a.steps({0x0C49});
  EXPECT_EQ(a.t.screen(), Screen::kFinalWait);
  EXPECT_EQ(a.t.verdict(), "res2.pcx");
  EXPECT_EQ(Ids(a.t), (std::vector<std::string>{"again", "leave"}));
  // A new attempt forgets the last one.
  a.steps({0x1909, 0x1004});
  EXPECT_EQ(a.t.commits(), 0);
  EXPECT_EQ(a.t.pond_order(4), 0);
}

TEST(ScreenTracker, SaysEachHappeningOnceWhilePollsRepeat) {
  Attempt a;
  a.title();
  a.board();
  for (int i = 0; i < 3; ++i) a.steps({0x0E13, 0x0E13});
  a.select(2);
  const uint64_t generation = a.t.generation();
  for (int i = 0; i < 5; ++i) a.steps({0x151F});
  a.t.on_picture("a2.pcx");  // the dialog drawn again for a held button
  EXPECT_EQ(a.t.generation(), generation);
  using K = Happening::Kind;
  EXPECT_EQ(a.t.take_happenings(),
            (std::vector<Happening>{{K::kTitle}, {K::kBoard}, {K::kSelected, 2, 0}}));
  EXPECT_TRUE(a.t.take_happenings().empty());
}

// The board's buttons are hit inside the item, its outermost pixels excluded,
// and every place keeps the whole item in the drag's range.
TEST(Controls, PressesLandWhereTheLessonTakesThem) {
  Attempt a;
  a.title();
  a.board();
  for (const Control& c : Controls(a.t)) {
    if (c.kind != ControlKind::kItem) continue;
    const ItemBox b = BoardItem(c.number);
    EXPECT_GT(c.press.x, b.x) << c.id;
    EXPECT_LT(c.press.x, b.x + b.width) << c.id;
    EXPECT_GT(c.press.y, b.y) << c.id;
    EXPECT_LT(c.press.y, b.y + b.height) << c.id;
  }
  for (int item = 1; item <= kItems; ++item) {
    const ScreenRect range = DragRange(item);
    for (int place = 1; place <= 9; ++place) {
      const Point p = PlaceCorner(item, place);
      EXPECT_GE(p.x, range.x1);
      EXPECT_LE(p.x, range.x2);
      EXPECT_GE(p.y, range.y1);
      EXPECT_LE(p.y, range.y2);
    }
    // Rows and columns in order, and distinct.
    EXPECT_LT(PlaceCorner(item, 1).x, PlaceCorner(item, 2).x);
    EXPECT_LT(PlaceCorner(item, 2).x, PlaceCorner(item, 3).x);
    EXPECT_LT(PlaceCorner(item, 1).y, PlaceCorner(item, 4).y);
    EXPECT_LT(PlaceCorner(item, 4).y, PlaceCorner(item, 7).y);
  }
  // Item 7 (64 x 124): its corner stays within x 7 to 561 and y 7 to 166.
  EXPECT_EQ(DragRange(7), (ScreenRect{7, 7, 561, 166}));
  EXPECT_EQ(PlaceCorner(7, 1), (Point{99, 33}));
  EXPECT_EQ(PlaceCorner(7, 9), (Point{468, 139}));
}

}  // namespace
}  // namespace mv::interactive
