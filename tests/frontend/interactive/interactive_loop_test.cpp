#include "frontend/interactive/interactive_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace mv::interactive {
namespace {

class Recorder : public InputSink {
 public:
  void move_to(int x, int y) override {
    log.push_back("move " + std::to_string(x) + " " + std::to_string(y));
  }
  void buttons(uint8_t held) override { log.push_back("buttons " + std::to_string(held)); }
  void key(uint16_t k) override { log.push_back("key " + std::to_string(k)); }
  void ctrl_break() override { log.push_back("break"); }
  std::vector<std::string> log;
};

// A host whose clock moves only by its waits, and whose events are scripted.
class FakeHost : public InteractiveFrontEnd {
 public:
  FakeHost(Machine& machine, IdlePacing pacing)
      : InteractiveFrontEnd(machine, pacing, /*keyboard_pointer=*/false, /*focused=*/true) {
    remember_shown_state();
  }

  using InteractiveFrontEnd::key_down;

  std::deque<bool> arrivals;       // whether each take of events brings input
  std::deque<bool> wait_arrivals;  // whether each wait ends with events
  std::vector<int> waits;          // each wait's limit
  std::vector<bool> takes;         // pump_host of each take
  int frame_due_ms = -1;
  int quiet = 0;
  int fullscreen_toggles = 0;
  double now = 0;
  Recorder sink;

 protected:
  double clock_ms() const override { return now; }
  uint32_t event_ticks() const override { return uint32_t(now); }
  bool take_events(PollKind poll, bool pump_host) override {
    takes.push_back(pump_host);
    bool input = sequencer_.apply(uint32_t(now), poll, sink);
    if (!arrivals.empty()) {
      input = input || arrivals.front();
      arrivals.pop_front();
    }
    return input;
  }
  void present_if_due(bool) override {}
  int ms_until_frame_due() const override { return frame_due_ms; }
  bool host_wait(int limit_ms) override {
    waits.push_back(limit_ms);
    now += limit_ms;
    if (wait_arrivals.empty()) return false;
    const bool arrived = wait_arrivals.front();
    wait_arrivals.pop_front();
    return arrived;
  }
  void toggle_fullscreen() override { ++fullscreen_toggles; }
  void long_quiet() override { ++quiet; }
};

class InteractiveLoop : public testing::Test {
 protected:
  Machine machine;
  CurrentMachine current{machine};
};

TEST_F(InteractiveLoop, IdlePollsWaitLongerUpToTheLongestAndInputEndsThat) {
  struct Case {
    IdlePacing pacing;
    std::vector<int> waits;
  };
  for (const Case& c : {Case{kWindowIdlePacing, {16, 32, 50, 50}},
                        Case{kPageIdlePacing, {4, 8, 16, 32, 64, 128, 250, 250}}}) {
    FakeHost host(machine, c.pacing);
    for (size_t i = 0; i < c.waits.size(); ++i) host.pump();
    EXPECT_EQ(host.waits, c.waits);
    EXPECT_EQ(host.quiet, 2) << "once for each wait of the longest length";

    // Input makes this poll and the two after it go by without a wait, and
    // the waits start again from the first.
    host.waits.clear();
    host.arrivals = {true};
    for (int i = 0; i < kUnreadInputPolls + 2; ++i) host.pump();
    EXPECT_EQ(host.waits, (std::vector<int>{c.pacing.first_wait_ms, 2 * c.pacing.first_wait_ms}));
  }
}

TEST_F(InteractiveLoop, ADueFrameShortensTheWaitAndAWaitThatBringsInputKeepsPollsBusy) {
  FakeHost host(machine, kWindowIdlePacing);
  host.frame_due_ms = 5;
  host.wait_arrivals = {true};
  host.pump();
  EXPECT_EQ(host.waits, std::vector<int>{5});
  // The first take pumps the host; the one after a wait takes what the wait gathered.
  EXPECT_EQ(host.takes, (std::vector<bool>{true, false}));

  // Input that came during a wait is read at one of the next three polls,
  // which go by without a wait; the waits start again from the first.
  host.frame_due_ms = -1;
  host.waits.clear();
  host.wait_arrivals = {true};
  host.arrivals = {false, true};
  for (int i = 0; i < kUnreadInputPolls + 2; ++i) host.pump();
  EXPECT_EQ(host.waits, (std::vector<int>{32, 16}));
}

TEST_F(InteractiveLoop, DelaysTakeInputUntilTheyEndAndAZeroDelayTakesNone) {
  FakeHost host(machine, kWindowIdlePacing);
  host.sleep_ms(0);
  EXPECT_TRUE(host.takes.empty());
  EXPECT_TRUE(host.waits.empty());

  host.sleep_ms(2500);
  EXPECT_EQ(host.waits, (std::vector<int>{1000, 1000, 500}));
  EXPECT_EQ(host.now, 2500);
  EXPECT_EQ(host.takes.size(), 4u) << "before each wait and at the end";

  // A frame due in no time still lets the delay wait a millisecond at a time.
  host.waits.clear();
  host.frame_due_ms = 0;
  host.sleep_ms(3);
  EXPECT_EQ(host.waits, (std::vector<int>{1, 1, 1}));
}

TEST_F(InteractiveLoop, KeysReachTheProgramAndTheirActionsHappenOncePerPress) {
  constexpr int kEnter = 0x28, kC = 0x06;
  FakeHost host(machine, kWindowIdlePacing);
  const KeyModifiers none, ctrl = ModifiersOf(2, {1, 2, 4, 8, 16}),
                           alt = ModifiersOf(4, {1, 2, 4, 8, 16});
  host.key_down(kEnter, none, false, 0);
  host.key_down(kEnter, none, true, 1);  // a repeated key is typed again
  host.key_down(kC, ctrl, false, 2);
  host.key_down(kC, ctrl, true, 3);  // ... but a held Ctrl-C breaks once
  host.key_down(kEnter, alt, false, 4);
  host.key_down(kEnter, alt, true, 5);
  host.pump();
  EXPECT_EQ(host.sink.log, (std::vector<std::string>{"key 7181", "key 7181", "break"}));
  EXPECT_EQ(host.fullscreen_toggles, 1);
}

TEST(ModifiersOf, EachBitMeansItsOwnModifier) {
  const ModifierBits bits{0x3, 0xC0, 0x300, 0x2000, 0x1000};
  struct Case {
    uint32_t flags;
    KeyModifiers expected;
  };
  const auto mods = [](bool s, bool c, bool a, bool caps, bool num) {
    KeyModifiers m;
    m.shift = s, m.ctrl = c, m.alt = a, m.caps_lock = caps, m.num_lock = num;
    return m;
  };
  for (const Case& c : {Case{0, mods(false, false, false, false, false)},
                        Case{0x2, mods(true, false, false, false, false)},  // either shift
                        Case{0x40, mods(false, true, false, false, false)},
                        Case{0x200, mods(false, false, true, false, false)},
                        Case{0x2000, mods(false, false, false, true, false)},
                        Case{0x1000, mods(false, false, false, false, true)},
                        Case{0x3FFF, mods(true, true, true, true, true)}}) {
    const KeyModifiers m = ModifiersOf(c.flags, bits);
    EXPECT_EQ(m.shift, c.expected.shift) << c.flags;
    EXPECT_EQ(m.ctrl, c.expected.ctrl) << c.flags;
    EXPECT_EQ(m.alt, c.expected.alt) << c.flags;
    EXPECT_EQ(m.caps_lock, c.expected.caps_lock) << c.flags;
    EXPECT_EQ(m.num_lock, c.expected.num_lock) << c.flags;
  }
}

}  // namespace
}  // namespace mv::interactive
