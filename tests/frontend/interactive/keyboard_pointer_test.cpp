// The keyboard as a mouse: which keys it takes, the steps of the arrows and
// their repeat timed by the host's key times, the buttons held while their
// keys are held, and where a step starts when something else moved the pointer.
#include "frontend/interactive/keyboard_pointer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mv::interactive {
namespace {

using K = HostEvent::Kind;

std::string Describe(const std::vector<HostEvent>& events) {
  std::string text;
  for (const HostEvent& e : events) {
    if (!text.empty()) text += ' ';
    text += std::to_string(e.time_ms) + ':';
    switch (e.kind) {
      case K::kMove:
        text += "move " + std::to_string(e.x) + "," + std::to_string(e.y);
        break;
      case K::kButtonDown:
        text += "down " + std::to_string(e.button);
        break;
      case K::kButtonUp:
        text += "up " + std::to_string(e.button);
        break;
      default:
        text += "other";
    }
  }
  return text;
}

// A driver that takes every move at once, as the sequencer hands them over
// at the next poll.
struct Rig {
  KeyboardPointer keys;
  PointerPlace at{100, 100};
  std::vector<HostEvent> out;

  bool down(int usage, uint32_t t, KeyModifiers mods = {}, bool repeat = false) {
    return keys.key_down(usage, mods, repeat, t, at, out);
  }
  bool up(int usage, uint32_t t) { return keys.key_up(usage, t, at, out); }
  void tick(uint32_t t) { keys.tick(t, at, out); }
  // The moves so far reach the driver.
  void apply() {
    for (const HostEvent& e : out)
      if (e.kind == K::kMove) {
        at.x = std::clamp(e.x, at.x_min, at.x_max);
        at.y = std::clamp(e.y, at.y_min, at.y_max);
      }
  }
  std::string take() {
    apply();
    std::string text = Describe(out);
    out.clear();
    return text;
  }
};

TEST(KeyboardPointer, TakesTheArrowsSpaceAndBackspaceAloneAndOnlyWhenOn) {
  KeyboardPointer on, off(false);
  const KeyModifiers plain, shift{true}, ctrl{false, true}, alt{false, false, true};
  for (int usage : {usb::kLeft, usb::kRight, usb::kUp, usb::kDown, usb::kSpace, usb::kBackspace}) {
    SCOPED_TRACE(usage);
    EXPECT_TRUE(on.takes(usage, plain));
    EXPECT_TRUE(on.takes(usage, shift));
    EXPECT_FALSE(on.takes(usage, ctrl));
    EXPECT_FALSE(on.takes(usage, alt));
    EXPECT_FALSE(off.takes(usage, plain));
  }
  for (int usage :
       {usb::kEnter, usb::kEscape, usb::kA, usb::kHome, usb::kKeypad1 + 3, usb::kLeftShift})
    EXPECT_FALSE(on.takes(usage, plain)) << usage;

  Rig rig;
  EXPECT_FALSE(rig.down(usb::kEnter, 10));
  EXPECT_FALSE(rig.up(usb::kEnter, 20));
  rig.keys = KeyboardPointer(false);
  EXPECT_FALSE(rig.down(usb::kRight, 10));
  EXPECT_FALSE(rig.up(usb::kRight, 20));
  EXPECT_EQ(rig.take(), "");
}

TEST(KeyboardPointer, ArrowsStepEightPixelsOrOneWithShiftWithinTheRange) {
  Rig rig;
  rig.at = {100, 100, 96, 90, 120, 110};
  struct Case {
    int usage;
    bool shift;
    const char* events;
  };
  const Case cases[] = {
      {usb::kRight, false, "0:move 108,100"}, {usb::kRight, false, "0:move 116,100"},
      {usb::kRight, false, "0:move 120,100"},  // held at the range's edge
      {usb::kDown, true, "0:move 120,101"},   {usb::kUp, false, "0:move 120,93"},
      {usb::kUp, false, "0:move 120,90"},     {usb::kLeft, true, "0:move 119,90"},
      {usb::kLeft, false, "0:move 111,90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    EXPECT_TRUE(rig.down(c.usage, 0, {c.shift}));
    EXPECT_TRUE(rig.up(c.usage, 0));
    EXPECT_EQ(rig.take(), c.events);
  }
}

TEST(KeyboardPointer, AHeldArrowRepeatsByTheHostsKeyTimesNotItsAutoRepeat) {
  Rig rig;
  rig.down(usb::kRight, 1000);
  rig.down(usb::kRight, 1010, {}, /*repeat=*/true);  // the host's own repeat: no step
  rig.tick(1249);
  EXPECT_EQ(rig.take(), "1000:move 108,100");
  EXPECT_EQ(rig.keys.wait_limit_ms(1249), 1);
  rig.tick(1250);
  EXPECT_EQ(rig.take(), "1250:move 116,100");
  EXPECT_EQ(rig.keys.wait_limit_ms(1260), 20);
  // Read late: the steps that fell due meanwhile, and none after the release.
  rig.up(usb::kRight, 1345);
  rig.tick(2000);
  EXPECT_EQ(rig.take(), "1280:move 124,100 1310:move 132,100 1340:move 140,100");
  EXPECT_EQ(rig.keys.wait_limit_ms(2000), -1);

  // A quick tap read long after it happened is one step.
  rig.down(usb::kDown, 3000);
  rig.up(usb::kDown, 3012);
  rig.tick(5000);
  EXPECT_EQ(rig.take(), "3000:move 140,108");

  // Two arrows held together step together; Shift taken in between makes the steps fine.
  rig.down(usb::kLeft, 6000);
  rig.down(usb::kUp, 6000);
  rig.down(usb::kLeftShift, 6100);
  rig.tick(6250);
  rig.up(usb::kLeftShift, 6270);
  rig.tick(6280);
  rig.up(usb::kLeft, 6281);
  rig.up(usb::kUp, 6281);
  EXPECT_EQ(rig.take(), "6000:move 132,108 6000:move 132,100 6250:move 131,99 6280:move 123,91");
}

TEST(KeyboardPointer, StepsFollowOnBeforeTheDriverTakesThemAndFromWhereOthersPutIt) {
  Rig rig;
  rig.down(usb::kRight, 0);
  rig.up(usb::kRight, 5);
  rig.down(usb::kRight, 10);
  rig.up(usb::kRight, 15);
  EXPECT_EQ(Describe(rig.out), "0:move 108,100 10:move 116,100") << "before any poll";
  rig.take();
  rig.at.x = 300, rig.at.y = 200;  // the mouse, or the program, moved it
  rig.down(usb::kDown, 20);
  EXPECT_EQ(rig.take(), "20:move 300,208");
  // Moved by the program while a step was on its way (and that step dropped).
  rig.down(usb::kDown, 30);
  rig.out.clear();
  rig.at.x = 7, rig.at.y = 7;
  rig.down(usb::kRight, 40);
  EXPECT_EQ(rig.take(), "40:move 15,7");
}

TEST(KeyboardPointer, SpaceAndBackspaceHoldOneButtonAtATime) {
  Rig rig;
  rig.down(usb::kSpace, 10);
  rig.down(usb::kSpace, 400, {}, true);
  rig.down(usb::kBackspace, 450);  // no chord: the left button stays alone
  rig.up(usb::kBackspace, 460);
  rig.up(usb::kSpace, 500);
  rig.down(usb::kBackspace, 600, {true});
  rig.up(usb::kBackspace, 700);
  EXPECT_EQ(rig.take(), "10:down 0 500:up 0 600:down 1 700:up 1");

  // The window lost the focus: what is held goes up, and arrows stop.
  rig.down(usb::kSpace, 800);
  rig.down(usb::kLeft, 800);
  rig.keys.release_all(900, rig.out);
  rig.tick(5000);
  rig.up(usb::kSpace, 5100);
  EXPECT_EQ(rig.take(), "800:down 0 800:move 92,100 900:up 0");
}

}  // namespace
}  // namespace mv::interactive
