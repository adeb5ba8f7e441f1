#include "frontend/interactive/input_sequencing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

  // What arrived since the last call.
  std::vector<std::string> take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;
constexpr PollKind kState = PollKind::kMouseState;
constexpr PollKind kCount = PollKind::kPressCount;
constexpr PollKind kOther = PollKind::kOther;

class Sequencer : public testing::Test {
 protected:
  // One poll as the machine makes it: events applied, then the poll returns.
  Log poll(uint32_t now_ms, PollKind kind) {
    seq.apply(now_ms, kind, sink);
    seq.poll_done(kind);
    return sink.take();
  }
  InputSequencer seq{true};
  Recorder sink;
};

// The lesson's wait loop reads the state, then the press count, then the
// keyboard; a click must show as held in the state read of the pass whose
// count sees it, wherever in the loop its events arrive.
TEST_F(Sequencer, AQuickClickIsHeldUntilAStateReadHasSeenIt) {
  const PollKind loop[] = {kState, kCount, kOther};
  for (int arrival = 0; arrival < 3; ++arrival) {
    SCOPED_TRACE(arrival);
    InputSequencer fresh(true);
    seq = fresh;
    bool arrived = false, counted = false, held_at_state_read = false, released = false;
    for (int i = 0; i < 12; ++i) {
      const PollKind kind = loop[i % 3];
      if (i == arrival + 3) {
        seq.push(HostEvent::Down(5, 0));
        seq.push(HostEvent::Up(5, 0));
        arrived = true;
      }
      const uint8_t before = seq.held();
      poll(10, kind);
      if (kind == kState && seq.held()) held_at_state_read = true;
      if (kind == kCount && arrived && seq.held() != before && seq.held()) counted = true;
      if (arrived && !seq.held() && held_at_state_read) released = true;
    }
    EXPECT_FALSE(counted) << "a press went in at a press-count poll";
    EXPECT_TRUE(held_at_state_read);
    EXPECT_TRUE(released);
  }
}

TEST_F(Sequencer, AReleaseNoStateReadSeesGoesAfterAWhile) {
  seq.push(HostEvent::Down(0, 1));
  seq.push(HostEvent::Up(0, 1));
  EXPECT_EQ(poll(0, kOther), (Log{"buttons 2"}));
  EXPECT_EQ(poll(InputSequencer::kUnseenHoldMs - 1, kOther), Log{});
  EXPECT_EQ(poll(InputSequencer::kUnseenHoldMs, kOther), (Log{"buttons 0"}));
}

TEST_F(Sequencer, LaterEventsWaitBehindAHeldBackPress) {
  seq.push(HostEvent::Move(0, 1, 1));
  seq.push(HostEvent::Down(0, 0));
  seq.push(HostEvent::Move(0, 2, 2));
  seq.push(HostEvent::Key(0, 0x1C0D));
  seq.push(HostEvent::CtrlBreak(0));
  EXPECT_EQ(poll(0, kCount), (Log{"move 1 1"}));
  EXPECT_EQ(seq.wait_limit_ms(0), 0);
  EXPECT_EQ(poll(0, kOther), (Log{"buttons 1", "move 2 2", "key 7181", "break"}));
  EXPECT_EQ(seq.wait_limit_ms(0), -1);
}

TEST_F(Sequencer, BothButtonsAreHeldTogether) {
  seq.push(HostEvent::Down(0, 0));
  seq.push(HostEvent::Down(0, 1));
  seq.push(HostEvent::Up(1, 1));
  seq.push(HostEvent::Up(1, 0));
  EXPECT_EQ(poll(2, kState), (Log{"buttons 1", "buttons 3"}));
  EXPECT_EQ(poll(2, kCount), (Log{"buttons 1", "buttons 0"}));
}

TEST_F(Sequencer, MovesOlderThanTheProgramsOwnPlacingAreDropped) {
  seq.push(HostEvent::Move(0, 5, 5));
  seq.push(HostEvent::Down(0, 0));
  seq.push(HostEvent::Move(0, 6, 6));
  seq.drop_pending_moves();
  EXPECT_EQ(poll(1, kState), (Log{"buttons 1"}));
}

TEST_F(Sequencer, AReleaseWithoutItsPressIsIgnored) {
  seq.push(HostEvent::Up(0, 0));
  seq.push(HostEvent::Down(1, 0));
  EXPECT_EQ(poll(1, kState), (Log{"buttons 1"}));
}

struct FocusCase {
  const char* name;
  bool focused_at_start;
  std::vector<HostEvent> events;
  uint32_t now_ms;
  Log expected;
};

TEST(SequencerFocus, TheClickThatGivesFocusIsDroppedWithItsRelease) {
  const FocusCase cases[] = {
      {"press, then focus",
       false,
       {HostEvent::Down(100, 0), HostEvent::FocusGained(120), HostEvent::Up(130, 0)},
       130,
       {}},
      {"focus, then press",
       true,
       {HostEvent::FocusGained(100), HostEvent::Down(110, 0), HostEvent::Up(120, 0)},
       200,
       {}},
      {"press long after focus",
       true,
       {HostEvent::FocusGained(0), HostEvent::Down(500, 0)},
       500,
       {"buttons 1"}},
      {"no focus ever comes",
       false,
       {HostEvent::Down(100, 0)},
       100 + InputSequencer::kFocusClickMs,
       {"buttons 1"}},
      {"focus comes too late to be the click's",
       false,
       {HostEvent::Down(100, 0), HostEvent::FocusGained(100 + InputSequencer::kFocusClickMs)},
       100 + InputSequencer::kFocusClickMs,
       {"buttons 1"}},
  };
  for (const FocusCase& c : cases) {
    SCOPED_TRACE(c.name);
    InputSequencer seq(c.focused_at_start);
    Recorder sink;
    for (const HostEvent& e : c.events) seq.push(e);
    seq.apply(c.now_ms, kState, sink);
    EXPECT_EQ(sink.take(), c.expected);
    // The next click after it is the learner's.
    seq.push(HostEvent::Down(c.now_ms + 500, 0));
    seq.push(HostEvent::Up(c.now_ms + 510, 0));
    seq.apply(c.now_ms + 600, kState, sink);
    seq.poll_done(kState);
    seq.apply(c.now_ms + 600, kCount, sink);
    Log later = sink.take();
    EXPECT_FALSE(later.empty());
    EXPECT_EQ(later.back(), "buttons 0");
  }
}

TEST(SequencerFocus, AnUnfocusedPressWaitsOnlyForItsMoment) {
  InputSequencer seq(false);
  Recorder sink;
  seq.push(HostEvent::Down(100, 0));
  seq.apply(110, kState, sink);
  EXPECT_TRUE(sink.log.empty());
  EXPECT_EQ(seq.wait_limit_ms(110), int(InputSequencer::kFocusClickMs) - 10);
  seq.apply(100 + InputSequencer::kFocusClickMs, kState, sink);
  EXPECT_EQ(sink.log, (Log{"buttons 1"}));
}

}  // namespace
}  // namespace mv::interactive
