// The selection board, run through the lesson's entry on a fresh virtual PC
// with input given at exact polls.
#include "lesson/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/mouse.h"
#include "lesson/board_script.h"
#include "lesson/lesson_harness.h"
#include "lesson/lesson_pictures.h"
#include "lesson/title.h"
#include "stand_ins/crt.h"
#include "stand_ins/graph.h"
#include "stand_ins/pcx.h"

namespace mv::test {
namespace {

using lesson::state;

// Where the trace and sum tests drop item k: apart from each other, in range.
Point DropFor(int k) {
  return {10 + 20 * k, 10 + 15 * k};
}

// Step codes with runs collapsed, as LessonFrontEnd::codes() gives them.
class Codes {
 public:
  Codes& operator<<(uint16_t code) {
    if (codes_.empty() || codes_.back() != code) codes_.push_back(code);
    return *this;
  }
  const std::vector<uint16_t>& get() const { return codes_; }

 private:
  std::vector<uint16_t> codes_;
};

std::vector<uint16_t> Slice(const std::vector<uint16_t>& codes, uint16_t first, uint16_t last) {
  auto from = std::find(codes.begin(), codes.end(), first);
  auto to = std::find(from, codes.end(), last);
  return {from, to == codes.end() ? to : to + 1};
}

struct Sums {
  int SBR = 0, SHIC = 0, SFI = 0, SPR = 0, KILKA = 0, SRAC = 0;
  friend bool operator==(const Sums&, const Sums&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Sums& s) {
    return os << s.SBR << " " << s.SHIC << " " << s.SFI << " " << s.SPR << " " << s.KILKA << " "
              << s.SRAC;
  }
};

Sums BlockSums() {
  const auto& s = state();
  return {s.SBR, s.SHIC, s.SFI, s.SPR, s.KILKA, s.SRAC};
}

// What committing item k must add: its catalogue values, with the three
// attributes the board start gives items 5, 10 and 6.
Sums Attributes(int k) {
  return {Item(k).ad, Item(k).hic, Item(k).fi, k == 5, k == 10, k == 6};
}

Sums operator+(Sums a, const Sums& b) {
  return {a.SBR + b.SBR, a.SHIC + b.SHIC,   a.SFI + b.SFI,
          a.SPR + b.SPR, a.KILKA + b.KILKA, a.SRAC + b.SRAC};
}

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override { pictures_.Write(rig_.dir()); }

  LessonPictures pictures_;
  LessonRig rig_;
};

TEST_F(BoardTest, TheOutermostPixelsOfAnItemDoNotSelectIt) {
  struct Case {
    int item, x, y;
    bool selects;
  };
  const auto& i1 = Item(1);
  const auto& i7 = Item(7);
  const Case cases[] = {
      {1, i1.xv, i1.yv + 30, false},
      {1, i1.xv + i1.xs, i1.yv + 30, false},
      {1, i1.xv + 100, i1.yv, false},
      {1, i1.xv + 100, i1.yv + i1.ys, false},
      {1, i1.xv + 1, i1.yv + 1, true},
      {7, i7.xv + i7.xs - 1, i7.yv + i7.ys - 1, true},
      {7, i7.xv + i7.xs, i7.yv + i7.ys, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " at " << c.x << "," << c.y);
    LessonRig rig;
    pictures_.Write(rig.dir());
    Script s = ToBoard();
    s.move(c.x, c.y).down(kLeft).polls(2).up(kLeft).polls(5);
    rig.Run(s);
    EXPECT_EQ(rig.frontend().count(0x151D) > 0, c.selects);
    EXPECT_EQ(rig.frontend().count(0x0828) > 0, !c.selects);
  }
}

TEST_F(BoardTest, CommitsAddTheItemsAttributesAndCancelsAddNothing) {
  std::vector<Sums> seen;
  const auto look = [&] { seen.push_back(BlockSums()); };
  Script s = ToBoard();
  TakeTo(s, 3, {200, 100});
  Cancel(s).call(look);
  TakeTo(s, 3, {250, 120});
  Commit(s).call(look);
  for (int k : {5, 10, 6, 1, 4}) {
    TakeTo(s, k, DropFor(k));
    Commit(s).call(look);
  }
  // Item 3 is out of reach now: a click on its home selects nothing.
  s.press(ItemCentre(3).x, ItemCentre(3).y, kLeft, 0x0828).step(0x0E13);
  s.move(300, 200).down(kBoth);

  const LessonResult r = rig_.Run(s);
  ASSERT_EQ(r.exit_code, 0) << r.stop;
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0], Sums{}) << "after the cancel";
  Sums expected = Attributes(3);
  EXPECT_EQ(seen[1], expected);
  int look_index = 2;
  for (int k : {5, 10, 6, 1, 4}) {
    expected = expected + Attributes(k);
    EXPECT_EQ(seen[size_t(look_index++)], expected) << "after item " << k;
  }
  EXPECT_EQ(state().J, 6);
  EXPECT_EQ(rig_.frontend().count(0x151D), 7u) << "one dialog for each of the seven takes";
  EXPECT_EQ(state().XV[3], -200);
  EXPECT_EQ(state().YV[3], -200);
}

TEST_F(BoardTest, ThePondShowsTheCommittedItemsAndKeepsTheLastDrop) {
  const Point p5{40, 30}, p6{300, 150}, p9{450, 200};
  Script s = ToBoard();
  TakeTo(s, 5, p5).snap();
  Commit(s);
  TakeTo(s, 6, p6).snap();
  Cancel(s);
  TakeTo(s, 9, p9).snap();
  s.down(kBoth);
  const LessonResult r = rig_.Run(s);
  ASSERT_EQ(r.exit_code, 0) << r.stop;
  const auto& snaps = rig_.frontend().snaps;
  ASSERT_EQ(snaps.size(), 3u);

  IndexImage first = pictures_.pond;
  pictures_.Compose(first, 5, p5);
  EXPECT_EQ(FirstDifference(snaps[0], first), "") << "the first Take shows the empty pond";
  IndexImage second = first;
  pictures_.Compose(second, 6, p6);
  EXPECT_EQ(FirstDifference(snaps[1], second), "") << "a later Take shows the committed item";
  IndexImage third = first;
  pictures_.Compose(third, 9, p9);
  EXPECT_EQ(FirstDifference(snaps[2], third), "") << "the cancelled item is not in the pond";

  EXPECT_EQ(state().XF[6], p6.x);
  EXPECT_EQ(state().YF[6], p6.y);
  EXPECT_EQ(state().XF[5], p5.x);
  EXPECT_EQ(state().YF[9], p9.y);
  EXPECT_EQ(state().XV[6], state().XV1[6]) << "a cancelled item goes home";
}

// Both buttons at once end the program from the board, the pond, the help
// picture and the drag, but not inside the item dialog or the help return loop.
TEST_F(BoardTest, BothButtonsEndTheProgramOnlyOutsideTheModalLoops) {
  struct Case {
    const char* where;
    Script script;
    bool ends;
  };
  std::vector<Case> cases;
  {
    Script s = ToBoard();
    TakeTo(s, 2, {100, 100}).down(kBoth);
    cases.push_back({"pond", s, true});
  }
  {
    Script s = ToBoard();
    Open(s, 2).press(kHelpButton.x, kHelpButton.y, kLeft, 0x1323).step(0x0E13).down(kBoth);
    cases.push_back({"help picture", s, true});
  }
  {
    Script s = ToBoard();
    Open(s, 2).press(kTakeButton.x, kTakeButton.y, kLeft, 0x1524).move(30, 30).polls(3);
    s.down(kBoth);
    cases.push_back({"drag", s, true});
  }
  {
    Script s = ToBoard();
    Open(s, 2).move(kBackButton.x, kBackButton.y).down(kBoth).polls(50).up(kBoth).polls(3);
    s.press(kBackButton.x, kBackButton.y, kLeft, 0x1328);
    cases.push_back({"item dialog", s, false});
  }
  {
    Script s = ToBoard();
    Open(s, 2).press(kHelpButton.x, kHelpButton.y, kLeft, 0x1323).step(0x0E13);
    s.press(300, 200, kLeft, 0x0E17).polls(3).move(kReturnButton.x, kReturnButton.y);
    s.down(kBoth).polls(50).up(kBoth).polls(3).press(kReturnButton.x, kReturnButton.y, kLeft,
                                                     0x0F1B);
    cases.push_back({"help return loop", s, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    LessonRig rig;
    pictures_.Write(rig.dir());
    const LessonResult r = rig.Run(c.script);
    if (c.ends) {
      EXPECT_EQ(r.exit_code, 0) << r.stop;
    } else {
      EXPECT_FALSE(r.exit_code.has_value());
      EXPECT_NE(r.stop.find("script used up"), std::string::npos) << r.stop;
      EXPECT_EQ(rig.frontend().codes().back(), 0x0E13) << "back on the board";
    }
  }
}

TEST_F(BoardTest, SevenCommitsHandOverWithThreeItemsLeft) {
  const int committed[] = {2, 9, 7, 1, 10, 3, 8};
  Script s = ToBoard();
  for (int k : committed) {
    TakeTo(s, k, DropFor(k));
    if (k != 8) Commit(s);
  }
  s.press(300, 200, kLeft, 0x1918);

  struct HandOver {
    bool reached = false;
    int active = -1, visual = -1, item = 0, commits = 0;
    bool cursor_visible = true;
    bool board_held = false, pond_held = true;
    size_t heap_in_use = 0;
  } at;
  size_t heap_before = 0;
  const LessonResult r = rig_.Run(s, [&] {
    GraphReset();
    CrtInit();
    PcxKitInit();
    MouseServicesInit();
    heap_before = machine().heap.in_use();
    lesson::BeginAttempt();
    lesson::RunBoard();
    at = {true,
          GetActivePage(),
          GetVisualPage(),
          state().I,
          state().J,
          machine().mouse.cursor_visible(),
          lesson::images().BoardSave[0] && lesson::images().BoardSave[1],
          lesson::images().PondSave[0] || lesson::images().PondSave[1],
          machine().heap.in_use()};
  });
  ASSERT_TRUE(at.reached) << r.stop;
  EXPECT_EQ(at.active, 0);
  EXPECT_EQ(at.visual, 0);
  EXPECT_EQ(at.item, 8);
  EXPECT_EQ(at.commits, 7);
  EXPECT_FALSE(at.cursor_visible);
  EXPECT_TRUE(at.board_held);
  EXPECT_FALSE(at.pond_held);
  EXPECT_EQ(state().V, 1);
  size_t held =
      Heap::rounded(ImageSize(0, 0, 320, 350)) + Heap::rounded(ImageSize(320, 0, 639, 350));
  for (int k = 1; k <= lesson::kItemCount; ++k)
    held += 2 * Heap::rounded(ImageSize(0, 0, Item(k).xs, Item(k).ys));
  EXPECT_EQ(at.heap_in_use - heap_before, held);
  for (int k : {4, 5, 6}) {
    EXPECT_EQ(state().XV[k], Item(k).xv) << "item " << k << " is left on the board";
    EXPECT_EQ(state().YV[k], Item(k).yv);
  }
  for (int k : committed) {
    EXPECT_EQ(state().XV[k], -200);
    EXPECT_EQ(state().XF[k], DropFor(k).x);
    EXPECT_EQ(state().YF[k], DropFor(k).y);
  }
}

TEST_F(BoardTest, OneWholeBoardWritesItsStepCodesInOrder) {
  Script s = ToBoard();
  Codes expected;
  expected << 0x1108 << 0x120B << 0x0E0B << 0x0E13;
  // Item 2's help picture and back.
  Open(s, 2).press(kHelpButton.x, kHelpButton.y, kLeft, 0x1323).step(0x0E13);
  s.press(300, 200, kLeft, 0x0E17).press(kReturnButton.x, kReturnButton.y, kLeft, 0x0F1B);
  s.step(0x0E13);
  expected << 0x121A << 0x151D << 0x151F << 0x1323 << 0x0E13 << 0x0E17 << 0x0F1B << 0x0E13;
  // Item 2's dialog left by Back, then a right click on the board.
  Open(s, 2).press(kBackButton.x, kBackButton.y, kLeft, 0x1328).step(0x0E13);
  s.press(300, 200, kRight, 0x0C1C).step(0x0E13);
  expected << 0x121A << 0x151D << 0x151F << 0x1328 << 0x0E13 << 0x0C1C << 0x0E13;
  // Item 3 placed and cancelled.
  TakeTo(s, 3, {200, 100});
  Cancel(s);
  expected << 0x121A << 0x151D << 0x151F << 0x1523 << 0x1524 << 0x162C << 0x0E13 << 0x0E1C
           << 0x0E13;
  const int committed[] = {1, 3, 4, 5, 6, 7, 8};
  for (int k : committed) {
    TakeTo(s, k, DropFor(k));
    if (k != 1) expected << 0x121A;
    expected << 0x151D << 0x151F << 0x1523 << 0x1524 << 0x162C << 0x0E13 << 0x1918;
    if (k == 8) break;
    Commit(s);
    expected << 0x1A1A << 0x0E13;
  }
  s.press(300, 200, kLeft, 0x191C);
  expected << 0x191C;

  rig_.Run(s);
  EXPECT_EQ(Slice(rig_.frontend().codes(), 0x1108, 0x191C), expected.get());
}

// A restored block can hold anything; the attempt and the board assign what
// they read first, so a board over such a block behaves as over a fresh one.
TEST_F(BoardTest, ValuesLeftInTheBlockDoNotReachTheBoard) {
  std::memset(static_cast<void*>(&state()), 0xA5, lesson::kSnapshotSize);
  state().CH = 0;
  Sums seen;
  Script s = ToBoard();
  TakeTo(s, 6, DropFor(6));
  Commit(s).call([&] { seen = BlockSums(); });
  s.down(kBoth);
  const LessonResult r = rig_.Run(s);
  ASSERT_EQ(r.exit_code, 0) << r.stop;
  EXPECT_EQ(seen, Attributes(6));
  EXPECT_EQ(state().XF[6], DropFor(6).x);
  EXPECT_EQ(state().J, 1);
}

// A whole attempt and the start of the next: every image of the first is
// given back before the second begins.
TEST_F(BoardTest, ANewAttemptStartsWithNothingHeld) {
  std::vector<size_t> in_use;
  const auto look = [&] { in_use.push_back(rig_.machine().heap.in_use()); };
  Script s;
  s.step(0x0C09).call(look).key(kEnterKey).step(0x0E13);
  for (int k = 1; k <= 7; ++k) {
    TakeTo(s, k, DropFor(k));
    if (k < 7) Commit(s);
  }
  s.press(300, 200, kLeft, 0x191C);
  // Decline at the outcome's prompt: straight to a new attempt.
  s.polls(5).press(300, 200, kRight, 0x1004).step(0x0C09).call(look);
  const LessonResult r = rig_.Run(s);
  ASSERT_EQ(in_use.size(), 2u) << r.stop;
  EXPECT_EQ(in_use[1], in_use[0]);
  EXPECT_EQ(rig_.frontend().count(0x1909), 10u);
}

}  // namespace
}  // namespace mv::test

namespace mv::test {
namespace {

// A click that has been acted on is still held when the board comes back a
// moment later; it must not act again there.
TEST_F(BoardTest, AClickStillHeldDoesNotActAgainOnTheBoard) {
  struct Case {
    const char* what;
    uint16_t back_on_board;  // the step code after which the click is still held
    Script script;
  };
  std::vector<Case> cases;
  {
    // Return lies over the board's Exit at (550, 315).
    Script s = ToBoard();
    Open(s, 2).press(kHelpButton.x, kHelpButton.y, kLeft, 0x1323).step(0x0E13);
    s.move(550, 315).down(kLeft).step(0x0F1B).polls(30).up(kLeft).polls(3);
    cases.push_back({"Return over Exit", 0x0F1B, s});
  }
  {
    // The commit's click is held over item 6's place on the board.
    Script s = ToBoard();
    TakeTo(s, 2, {100, 100});
    s.move(300, 200).down(kLeft).step(0x1A1A).polls(30).up(kLeft).polls(3);
    cases.push_back({"commit over an item", 0x1A1A, s});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.script.press(ItemCentre(4).x, ItemCentre(4).y, kLeft, 0x151D);
    LessonRig rig;
    pictures_.Write(rig.dir());
    const LessonResult r = rig.Run(c.script);
    EXPECT_FALSE(r.exit_code.has_value()) << "the held click ended the lesson";
    const std::vector<uint16_t> after = Slice(rig.frontend().codes(), c.back_on_board, 0x151D);
    ASSERT_FALSE(after.empty());
    // Polls alone until the new press: items 1 to 3 are passed, item 4 is hit.
    const std::vector<uint16_t> expected = {c.back_on_board, 0x0E13, 0x121A, 0x151D};
    EXPECT_EQ(after, expected) << "the held click was acted on";
    EXPECT_EQ(state().I, 4) << "a new press selects at once";
  }
}

}  // namespace
}  // namespace mv::test
