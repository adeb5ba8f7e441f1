#include "frontend/headless/headless.h"

#include <gtest/gtest.h>

#include <fstream>

#include "machine/machine.h"
#include "machine/screen.h"
#include "runtime/step_marker.h"
#include "support/registers.h"
#include "support/scenario.h"

namespace mv {
namespace {

Script ParsedScript(const std::string& text) {
  Script script;
  std::optional<ScriptError> error = ParseScript(text, script);
  EXPECT_EQ(error.value_or(ScriptError{}).message, "");
  return script;
}

// A machine run by a script, as the program sets one up.
struct ScriptedMachine {
  explicit ScriptedMachine(const std::string& script) : ScriptedMachine(ParsedScript(script)) {}
  explicit ScriptedMachine(Script script) : frontend(machine, std::move(script)) {
    machine.set_frontend(&frontend);
  }
  ~ScriptedMachine() { machine.set_frontend(nullptr); }

  void polls(int n) {
    for (int i = 0; i < n; ++i) machine.input_poll();
  }
  // The mouse driver's own polls, as the module's wait loops make them.
  uint16_t buttons_now() { return mouse_call(3).bx; }
  uint16_t left_presses() { return mouse_call(5).bx; }

  Machine machine;
  CurrentMachine current{machine};
  const test::Interrupt mouse_call{machine, 0x33};
  HeadlessFrontEnd frontend;
};

int AbortStatus(const std::function<void()>& run, std::string* message = nullptr) {
  try {
    run();
  } catch (const HeadlessAbort& abort) {
    if (message) *message = abort.message;
    return abort.exit_status;
  }
  return -1;
}

TEST(Headless, ActionsDueAtAPollLandTogetherUpToTheFirstHold) {
  ScriptedMachine s("move 10 20\nmove 30 40\nwait 5\nmove 50 60\nmove 900 -4\n");
  s.polls(1);
  EXPECT_EQ(s.frontend.now_ms(), 1u);
  EXPECT_EQ(s.machine.mouse.x(), 30);
  EXPECT_EQ(s.machine.mouse.y(), 40);
  s.polls(4);
  EXPECT_EQ(s.machine.mouse.x(), 30);
  s.polls(1);                           // 5 ms after the wait began
  EXPECT_EQ(s.machine.mouse.x(), 639);  // confined to the driver's range
  EXPECT_EQ(s.machine.mouse.y(), 0);
  EXPECT_EQ(s.frontend.next_action(), 5u);
}

TEST(Headless, ClickHoldsTheButtonFor100Ms) {
  ScriptedMachine s("click left 100 50\nclick right\ndown both\nup left\n");
  s.polls(1);
  EXPECT_EQ(s.machine.mouse.x(), 100);
  EXPECT_EQ(s.machine.mouse.y(), 50);
  EXPECT_EQ(s.machine.mouse.buttons(), 1);
  s.polls(99);
  EXPECT_EQ(s.machine.mouse.buttons(), 1);
  s.polls(1);  // the left goes up and the right goes down at the same poll
  EXPECT_EQ(s.machine.mouse.buttons(), 2);
  s.polls(100);
  EXPECT_EQ(s.machine.mouse.buttons(), 2);  // "down both" after the right click's up
  EXPECT_EQ(s.machine.mouse.presses(0), 2);
  EXPECT_EQ(s.machine.mouse.presses(1), 2);
}

TEST(Headless, PressDueAtThePressCountPollWaitsForTheStateRead) {
  ScriptedMachine s("click left\n");
  // The module's wait loop: the state, then the press count, acting on the
  // state once the count shows a press. The click falls due at a count poll.
  EXPECT_EQ(s.left_presses(), 0);
  EXPECT_EQ(s.buttons_now(), 1);
  EXPECT_EQ(s.left_presses(), 1);
}

TEST(Headless, KeysAndCtrlBreakReachTheKeyboard) {
  ScriptedMachine s("key a\nkey enter\nkey ctrl-break\n");
  s.polls(1);
  EXPECT_EQ(s.machine.keyboard.pop(), 0x1E61);
  EXPECT_EQ(s.machine.keyboard.pop(), 0x1C0D);
  EXPECT_FALSE(s.machine.keyboard.has_key());
  EXPECT_TRUE(s.machine.keyboard.ctrl_break_pending());
}

TEST(Headless, DelayLetsHoldsExpireAndWhatFollowsBeginsAtItsEnd) {
  ScriptedMachine s("wait 50\nclick left\nkey x\n");
  s.polls(1);
  s.machine.clock.delay(1000);
  EXPECT_EQ(s.frontend.now_ms(), 1001u);
  EXPECT_EQ(s.machine.mouse.buttons(), 1);  // the click begins where the module can see it
  EXPECT_FALSE(s.machine.keyboard.has_key());
  s.machine.clock.delay(100);
  EXPECT_EQ(s.machine.mouse.buttons(), 0);
  EXPECT_EQ(s.machine.keyboard.pop(), 0x2D78);
}

// A wait costs what a short one does while the module only idles; while it
// draws or delays, the wait runs its full length.
TEST(Headless, AWaitTheModuleIdlesThroughEndsAfterABoundedNumberOfPolls) {
  ScriptedMachine idle("wait 4294967295\nkey a\n");
  // The first poll begins the wait; the ones after it change nothing.
  idle.polls(int(kIdlePollsBeforeWaitEnds));
  EXPECT_FALSE(idle.machine.keyboard.has_key());
  idle.polls(1);
  EXPECT_EQ(idle.machine.keyboard.pop(), 0x1E61);
  EXPECT_GE(idle.frontend.now_ms(), 4294967295u) << "the clock went to the wait's end";

  ScriptedMachine drawing("wait 3000\nkey a\n");
  for (int i = 0; i < 3000; ++i) {
    drawing.machine.ega.touch();
    drawing.polls(1);
  }
  EXPECT_FALSE(drawing.machine.keyboard.has_key());
  drawing.polls(1);
  EXPECT_TRUE(drawing.machine.keyboard.has_key());

  ScriptedMachine delaying("wait 32990\nkey a\n");
  delaying.polls(1);
  for (int i = 0; i < 2999; ++i) {
    delaying.machine.clock.delay(10);
    delaying.polls(1);
  }
  EXPECT_FALSE(delaying.machine.keyboard.has_key()) << delaying.frontend.now_ms();
  delaying.machine.clock.delay(1);
  EXPECT_TRUE(delaying.machine.keyboard.has_key());
}

TEST(Headless, WaitStepSeesCodesWrittenSinceTheActionBeforeItBegan) {
  const std::string script = "key a\nwait 10\nwait-step 0102\nkey b\n";
  {
    ScriptedMachine s(script);
    SetStepMarker(0x0102);  // before "wait 10" began: does not count
    s.polls(20);
    EXPECT_EQ(s.frontend.next_action(), 2u);
    SetStepMarker(0x0102);  // while the wait-step holds
    s.polls(1);
    EXPECT_EQ(s.frontend.next_action(), 4u);
  }
  {
    ScriptedMachine s(script);
    s.polls(3);
    SetStepMarker(0x0102);  // while "wait 10" holds
    SetStepMarker(0x0103);
    s.polls(10);
    EXPECT_EQ(s.frontend.next_action(), 4u);
    EXPECT_EQ(s.machine.keyboard.pop(), 0x1E61);
    EXPECT_EQ(s.machine.keyboard.pop(), 0x3062);
  }
}

TEST(Headless, WaitStepPastItsLimitEndsTheRunWith125) {
  ScriptedMachine s("wait 5\nwait-step 0102 30\n");
  s.machine.memory.write16(lowmem::kStepMarker, 0x0C09);
  s.polls(35);  // the wait-step begins at 6 ms
  std::string message;
  EXPECT_EQ(AbortStatus([&] { s.polls(1); }, &message), kExitWaitStepLimit);
  EXPECT_EQ(s.frontend.now_ms(), 36u);
  EXPECT_EQ(message, "script line 2: step code 0102 not written within 30 ms; last step code 0C09");
}

TEST(Headless, ScriptUsedUpAndStillPollingFor60SecondsEndsWith124) {
  {
    ScriptedMachine s("wait 1000\n");
    SetStepMarker(0x1005);
    s.polls(1);
    s.machine.clock.delay(999);
    s.polls(1);  // used up at 1001 ms
    s.machine.clock.delay(59'998);
    s.polls(1);
    std::string message;
    EXPECT_EQ(AbortStatus([&] { s.polls(1); }, &message), kExitScriptUsedUp);
    EXPECT_EQ(s.frontend.now_ms(), 61'001u);
    EXPECT_EQ(message,
              "script used up and the module still waiting for input after 60 s; last step code "
              "1005");
  }
  ScriptedMachine empty("");
  EXPECT_EQ(AbortStatus([&] { empty.machine.clock.delay(60'000); }), kExitScriptUsedUp);
}

TEST(Headless, AScriptFileIsReadAgainAsTheRunGoesAndAChangeToItEndsTheRun) {
  test::TempDir dir;
  const std::string path = (dir / "s.txt").string();
  struct Case {
    std::string run_text;  // what the file holds when the run reads it
    std::string message;   // empty: the run takes every action
  };
  const Case cases[] = {
      {"move 10 20\nwait 5\nmove 50 60\n", ""},
      {"move 10 20\nwait 5\nmove 50\n",
       path + ":3: move: missing argument (the script changed during the run)"},
      {"move 10 20\nwait 5\n",
       "the script " + path + " ended early (the script changed during the run)"},
  };
  for (const Case& c : cases) {
    test::WriteFile(path, "move 10 20\nwait 5\nmove 50 60\n");
    Script script;
    ASSERT_EQ(LoadScript(path, script), std::nullopt);
    {
      std::ofstream rewrite(path, std::ios::binary | std::ios::trunc);  // the same file, in place
      rewrite << c.run_text;
    }
    ScriptedMachine s(std::move(script));
    s.polls(1);
    EXPECT_EQ(s.machine.mouse.x(), 10);
    std::string message;
    const int status = AbortStatus([&] { s.polls(5); }, &message);
    EXPECT_EQ(message, c.message) << c.run_text;
    if (c.message.empty()) {
      EXPECT_EQ(s.machine.mouse.x(), 50);
      EXPECT_EQ(s.frontend.next_action(), 3u);
    } else {
      EXPECT_EQ(status, kExitUsage);
    }
  }
}

TEST(Headless, ShotWritesTheShownPageAsRgbPng) {
  test::TempDir dir;
  const std::string path = (dir / "shot.png").string();
  ScriptedMachine s("shot " + path + "\nshot " + (dir / "no" / "such.png").string() + "\n");
  s.machine.video_bios.set_mode(0x10);
  // Colour 9 (planes 0 and 3) over the first 16 pixels of row 3, colour 6 at the last pixel.
  test::IndexImage expected(640, 350, 0);
  expected.fill(0, 3, 15, 3, 9);
  expected.at(639, 349) = 6;
  for (int plane : {0, 3})
    s.machine.ega.planes[plane][3 * 80] = s.machine.ega.planes[plane][3 * 80 + 1] = 0xFF;
  for (int plane : {1, 2}) s.machine.ega.planes[plane][349 * 80 + 79] = 0x01;
  s.machine.ega.touch();

  EXPECT_EQ(AbortStatus([&] { s.polls(1); }), kExitUsage);  // the second shot cannot be written
  std::optional<test::PngHeader> header = test::ReadPngHeader(path);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 640u);
  EXPECT_EQ(header->height, 350u);
  EXPECT_EQ(header->bit_depth, 8);
  EXPECT_EQ(header->colour_type, 2);
  std::optional<test::RgbImage> shot = test::ReadPng(path);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->pixel(0, 3), 0x5555FFu);
  EXPECT_EQ(test::DescribeDifference(*shot, test::RgbFromIndices(expected)), "");
}

}  // namespace
}  // namespace mv
