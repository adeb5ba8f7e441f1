// The mouse services over a driver that is there, one that reports no
// buttons, and none at all.
#include <gtest/gtest.h>

#include "display/mouse.h"
#include "machine/machine.h"

namespace mv {
namespace {

class MouseServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { MouseServicesInit(); }

  void Click(uint8_t buttons) {
    machine_.mouse.host_buttons(buttons);
    machine_.mouse.host_buttons(0);
  }

  Machine machine_;
  CurrentMachine current_{machine_};
};

TEST_F(MouseServicesTest, ResetReportsTheButtonCountAndWhetherAMouseIsThere) {
  struct Case {
    bool installed;
    uint16_t buttons;
    uint8_t result;
    bool present;
  };
  const Case cases[] = {
      {true, 2, 2, true},  {true, 3, 3, true},   {true, 0xFFFF, 255, true},
      {true, 0, 0, false}, {false, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "installed " << c.installed << " buttons " << c.buttons);
    machine_.mouse.installed = c.installed;
    machine_.mouse.button_count = c.buttons;
    EXPECT_EQ(MouseReset(), c.result);
    EXPECT_EQ(MousePresent, c.present);
  }
}

TEST_F(MouseServicesTest, DirectOperationsReachTheDriverWhenAMouseIsPresent) {
  ASSERT_EQ(MouseReset(), 2);
  MouseSetPos(100, 200);
  for (int i = 0; i < 5; ++i) MouseShow();
  EXPECT_TRUE(machine_.mouse.cursor_visible());
  MouseHide();
  EXPECT_FALSE(machine_.mouse.cursor_visible()) << "one hide after many shows hides";

  machine_.mouse.host_buttons(mouse_button::kBoth);
  int16_t buttons = -1, x = -1, y = -1;
  MouseGetState(buttons, x, y);
  EXPECT_EQ(buttons, mouse_button::kBoth);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);
}

// A driver that answers but has no buttons counts as no mouse for the direct
// operations, while the record operations still go through to it.
TEST_F(MouseServicesTest, WithoutButtonsDirectOperationsDoNothing) {
  machine_.mouse.button_count = 0;
  ASSERT_EQ(MouseReset(), 0);
  MouseShow();
  EXPECT_FALSE(machine_.mouse.cursor_visible());
  MouseSetPos(10, 10);
  EXPECT_EQ(machine_.mouse.x(), 320);
  EXPECT_EQ(machine_.mouse.y(), 175);

  machine_.mouse.host_move_to(30, 40);
  machine_.mouse.host_buttons(mouse_button::kLeft);
  int16_t buttons = 7, x = -5, y = 999;
  MouseGetState(buttons, x, y);
  EXPECT_EQ(buttons, 7) << "stale values are left as they are";
  EXPECT_EQ(x, -5);
  EXPECT_EQ(y, 999);

  EXPECT_EQ(MouseButtonPresses(1), 1);
  MouseGetPos(x, y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
}

TEST_F(MouseServicesTest, WithNoDriverNothingMovesAndNoPressIsSeen) {
  machine_.mouse.installed = false;
  ASSERT_EQ(MouseReset(), 0);
  int16_t buttons = 3, x = 12, y = 34;
  MouseGetState(buttons, x, y);
  EXPECT_EQ(buttons, 3);
  MouseSetRange(1, 2, 300, 200);  // leaves CX, DX holding 2 and 200 in the record
  EXPECT_EQ(MouseButtonPresses(1), 0);
  EXPECT_EQ(MouseButtonPresses(2), 0) << "the record's BX input is no press count";
  MouseGetPos(x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 34);
}

TEST_F(MouseServicesTest, PressCountsAreKeptPerButtonAndClearedByTheQuery) {
  ASSERT_EQ(MouseReset(), 2);
  Click(mouse_button::kLeft);
  Click(mouse_button::kLeft);
  Click(mouse_button::kRight);
  EXPECT_EQ(MouseButtonPresses(1), 2);
  EXPECT_EQ(MouseButtonPresses(1), 0);
  EXPECT_EQ(MouseButtonPresses(2), 1);
  EXPECT_EQ(MouseButtonPresses(2), 0);
}

TEST_F(MouseServicesTest, RangeHoldsThePointerAtItsCorner) {
  ASSERT_EQ(MouseReset(), 2);
  MouseSetRange(7, 7, 546, 219);
  machine_.mouse.host_move_to(5000, 5000);
  int16_t x = 0, y = 0;
  MouseGetPos(x, y);
  EXPECT_EQ(x, 546);
  EXPECT_EQ(y, 219);
  machine_.mouse.host_move_to(-50, -50);
  MouseGetPos(x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 7);
}

}  // namespace
}  // namespace mv
