#include <gtest/gtest.h>

#include <functional>

#include "machine/machine.h"
#include "machine/mouse_driver.h"
#include "support/registers.h"

namespace mv {
namespace {

// A front-end whose input arrives at a chosen poll, as a real one's would.
class ScriptedFrontEnd : public NullFrontEnd {
 public:
  std::function<void()> on_pump;
  int pumps = 0;
  void pump() override {
    NullFrontEnd::pump();
    ++pumps;
    if (on_pump) on_pump();
  }
};

class MouseDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { machine_.set_frontend(&frontend_); }

  MouseDriver& mouse() { return machine_.mouse; }

  ScriptedFrontEnd frontend_;
  Machine machine_;
  CurrentMachine current_{machine_};
  const test::Interrupt Call{machine_, 0x33};
};

TEST_F(MouseDriverTest, ShowNeverRaisesTheCounterAboveZero) {
  Call(0);
  EXPECT_FALSE(mouse().cursor_visible());
  for (int i = 0; i < 50; ++i) Call(1);
  EXPECT_EQ(mouse().hide_counter(), 0);
  Call(2);  // one hide after many shows hides
  EXPECT_FALSE(mouse().cursor_visible());
  Call(2);
  Call(1);
  EXPECT_FALSE(mouse().cursor_visible()) << "two hides need two shows";
  Call(1);
  EXPECT_TRUE(mouse().cursor_visible());
}

TEST_F(MouseDriverTest, PressesAreCountedPerButtonAndClearedByTheirQuery) {
  Call(0);
  mouse().host_move_to(10, 20);
  mouse().host_buttons(1);
  mouse().host_buttons(1);  // held, not pressed again
  mouse().host_buttons(0);
  mouse().host_move_to(30, 40);
  mouse().host_buttons(3);  // right goes down while left does too
  mouse().host_buttons(2);

  Regs left = Call(5, 0);
  EXPECT_EQ(left.bx, 2);
  EXPECT_EQ(left.ax, 2) << "buttons held now";
  EXPECT_EQ(left.cx, 30);
  EXPECT_EQ(left.dx, 40);
  EXPECT_EQ(Call(5, 0).bx, 0);
  Regs right = Call(5, 1);
  EXPECT_EQ(right.bx, 1) << "querying the left button left the right count alone";
  EXPECT_EQ(Call(5, 1).bx, 0);
}

TEST_F(MouseDriverTest, StateAndPressQueriesSeeInputOfTheirOwnPoll) {
  Call(0);
  frontend_.on_pump = [this] {
    mouse().host_move_to(100, 200);
    mouse().host_buttons(uint8_t(mouse().buttons() ^ 1));
  };
  Regs state = Call(3);
  EXPECT_EQ(frontend_.pumps, 1);
  EXPECT_EQ(state.bx, 1);
  EXPECT_EQ(state.cx, 100);
  EXPECT_EQ(state.dx, 200);
  Regs presses = Call(5, 0);  // the button went up in this poll; its press still counts
  EXPECT_EQ(frontend_.pumps, 2);
  EXPECT_EQ(presses.ax, 0);
  EXPECT_EQ(presses.bx, 1);
}

TEST_F(MouseDriverTest, RangeConfinesHostAndProgramMoves) {
  struct Case {
    uint16_t x_from, x_to, y_from, y_to;  // functions 7 and 8 take either order
  };
  for (Case c : {Case{7, 546, 7, 219}, Case{546, 7, 219, 7}}) {
    Call(0);
    Call(7, 0, c.x_from, c.x_to);
    Call(8, 0, c.y_from, c.y_to);
    EXPECT_EQ(mouse().x_min(), 7);
    EXPECT_EQ(mouse().x_max(), 546);
    EXPECT_EQ(mouse().y_min(), 7);
    EXPECT_EQ(mouse().y_max(), 219);
    EXPECT_EQ(mouse().y(), 175) << "a pointer inside the new range stays";

    mouse().host_move_to(5000, 5000);
    Regs far = Call(3);
    EXPECT_EQ(far.cx, 546);
    EXPECT_EQ(far.dx, 219);
    mouse().host_move_to(-100, 3);
    Regs near = Call(3);
    EXPECT_EQ(near.cx, 7);
    EXPECT_EQ(near.dx, 7);
    Call(4, 0, 600, 0xFFFF);  // a set position is confined too (DX = -1)
    Regs set = Call(3);
    EXPECT_EQ(set.cx, 546);
    EXPECT_EQ(set.dx, 7);
  }
  Call(7, 0, 100, 200);
  EXPECT_EQ(mouse().x(), 200) << "a pointer outside the new range is pulled in";
}

TEST_F(MouseDriverTest, ResetRestoresTheDefaults) {
  Call(0);
  Call(1);
  Call(7, 0, 10, 20);
  Call(8, 0, 10, 20);
  mouse().host_buttons(1);
  mouse().host_buttons(0);
  Regs r = Call(0);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(mouse().hide_counter(), -1);
  EXPECT_EQ(mouse().x_min(), 0);
  EXPECT_EQ(mouse().x_max(), 639);
  EXPECT_EQ(mouse().y_min(), 0);
  EXPECT_EQ(mouse().y_max(), 349);
  EXPECT_EQ(mouse().x(), 320);
  EXPECT_EQ(mouse().y(), 175);
  EXPECT_EQ(Call(5, 0).bx, 0);
  mouse().host_move_to(639, 349);
  EXPECT_EQ(mouse().x(), 639);
  EXPECT_EQ(mouse().y(), 349);
}

TEST_F(MouseDriverTest, WithoutADriverCallsReturnRegistersUnchanged) {
  mouse().installed = false;
  for (uint16_t function : {0, 1, 3, 4, 5, 7}) {
    Regs r = Call(function, 0x1111, 0x2222, 0x3333);
    EXPECT_EQ(r.ax, function);
    EXPECT_EQ(r.bx, 0x1111);
    EXPECT_EQ(r.cx, 0x2222);
    EXPECT_EQ(r.dx, 0x3333);
  }
  EXPECT_EQ(mouse().hide_counter(), -1);
  EXPECT_EQ(mouse().x(), 320);
  EXPECT_EQ(mouse().x_max(), 639);
}

}  // namespace
}  // namespace mv
