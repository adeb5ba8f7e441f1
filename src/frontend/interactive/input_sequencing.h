#pragma once
// The interactive front-ends' input path: host events, already in the machine's terms,
// wait in order here and are handed to the machine when the program can see them.
//
// Input reaches the machine only at polls, and the program reads the buttons
// twice per pass of its wait loops: the state first (function 3), then the
// press count (function 5), and it acts on the state once the count shows a
// press. A press handed over at the press-count poll would be counted with the
// state already read as up, and the click would be lost; a release handed
// over before any state read saw the button down would lose it the same way.
// On the real machine those windows were microseconds wide; between polls
// that wait for events they are the common case, so presses and releases are
// timed against the polls here.
//
// The click that gives the window focus is not the learner's: it is dropped
// with its release. Window managers deliver it just before or just after the
// focus arrives, so a press made while unfocused waits a moment to see which.
#include <array>
#include <cstdint>
#include <deque>

namespace mv::interactive {

// Which kind of input poll is running when the front-end is pumped.
enum class PollKind : uint8_t { kOther, kMouseState, kPressCount };

struct HostEvent {
  enum class Kind : uint8_t {
    kMove,
    kButtonDown,
    kButtonUp,
    kKey,
    kCtrlBreak,
    kFocusGained,
    kFocusLost,
  };
  Kind kind = Kind::kMove;
  uint32_t time_ms = 0;  // when the host saw it
  int x = 0, y = 0;      // kMove: picture pixels, not yet confined
  uint8_t button = 0;    // kButtonDown/Up: 0 left, 1 right, 2 middle
  uint16_t key = 0;      // kKey: scan code << 8 | character

  static HostEvent Move(uint32_t t, int x, int y) { return {Kind::kMove, t, x, y, 0, 0}; }
  static HostEvent Down(uint32_t t, uint8_t b) { return {Kind::kButtonDown, t, 0, 0, b, 0}; }
  static HostEvent Up(uint32_t t, uint8_t b) { return {Kind::kButtonUp, t, 0, 0, b, 0}; }
  static HostEvent Key(uint32_t t, uint16_t k) { return {Kind::kKey, t, 0, 0, 0, k}; }
  static HostEvent CtrlBreak(uint32_t t) { return {Kind::kCtrlBreak, t, 0, 0, 0, 0}; }
  static HostEvent FocusGained(uint32_t t) { return {Kind::kFocusGained, t, 0, 0, 0, 0}; }
  static HostEvent FocusLost(uint32_t t) { return {Kind::kFocusLost, t, 0, 0, 0, 0}; }
};

// Where applied input goes: the machine, and later a recording beside it.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void move_to(int x, int y) = 0;
  virtual void buttons(uint8_t held) = 0;
  virtual void key(uint16_t scan_and_char) = 0;
  virtual void ctrl_break() = 0;
};

class InputSequencer {
 public:
  // How close to a focus change a press must be to count as the focusing click.
  static constexpr uint32_t kFocusClickMs = 60;
  // A press no state read has seen is still released after this long, for
  // loops that only count presses.
  static constexpr uint32_t kUnseenHoldMs = 100;

  explicit InputSequencer(bool focused = true) : focused_(focused) {}

  void push(const HostEvent& event) { queue_.push_back(event); }

  // The program has placed the pointer itself: moves not yet applied are
  // older than that and would throw it back.
  void drop_pending_moves() {
    std::erase_if(queue_, [](const HostEvent& e) { return e.kind == HostEvent::Kind::kMove; });
  }

  bool pending() const { return !queue_.empty(); }
  uint8_t held() const { return held_; }

  // Hands over, in order, everything that may go now; stops at the first
  // event that must wait. Returns whether anything reached the sink. May run
  // more than once in one poll; poll_done() ends the poll.
  bool apply(uint32_t now_ms, PollKind poll, InputSink& sink) {
    bool applied = false;
    while (!queue_.empty()) {
      const HostEvent e = queue_.front();
      using K = HostEvent::Kind;
      if (e.kind == K::kButtonDown) {
        Verdict v = judge_press(now_ms);
        if (v == Verdict::kWait) break;
        if (v == Verdict::kDrop) {
          swallow_release_[e.button] = true;
          queue_.pop_front();
          continue;
        }
        if (poll == PollKind::kPressCount) break;
        held_ = uint8_t(held_ | (1u << e.button));
        down_applied_ms_[e.button] = now_ms;
        seen_by_state_read_[e.button] = false;
        sink.buttons(held_);
        applied = true;
      } else if (e.kind == K::kButtonUp) {
        if (swallow_release_[e.button]) {
          swallow_release_[e.button] = false;
        } else if (held_ & (1u << e.button)) {
          if (!seen_by_state_read_[e.button] && now_ms - down_applied_ms_[e.button] < kUnseenHoldMs)
            break;
          held_ = uint8_t(held_ & ~(1u << e.button));
          sink.buttons(held_);
          applied = true;
        }
      } else if (e.kind == K::kMove) {
        sink.move_to(e.x, e.y);
        applied = true;
      } else if (e.kind == K::kKey) {
        sink.key(e.key);
        applied = true;
      } else if (e.kind == K::kCtrlBreak) {
        sink.ctrl_break();
        applied = true;
      } else if (e.kind == K::kFocusGained) {
        focused_ = true;
        focus_gained_ms_ = e.time_ms;
        ever_focused_ = true;
      } else if (e.kind == K::kFocusLost) {
        focused_ = false;
      }
      queue_.pop_front();
    }
    return applied;
  }

  // The front-end is done with this poll and returns to the program; after a
  // state poll, the program's state read sees every button now held.
  void poll_done(PollKind poll) {
    if (poll != PollKind::kMouseState) return;
    for (int b = 0; b < 3; ++b)
      if (held_ & (1u << b)) seen_by_state_read_[b] = true;
  }

  // How long the front-end may wait for host events before the next poll:
  // -1 without limit (nothing is held back), 0 not at all (what is held back
  // goes at a coming poll), else the milliseconds until a held-back event goes
  // by time alone.
  int wait_limit_ms(uint32_t now_ms) const {
    if (queue_.empty()) return -1;
    const HostEvent& e = queue_.front();
    if (e.kind == HostEvent::Kind::kButtonDown && !focused_) {
      const uint32_t until = e.time_ms + kFocusClickMs;
      return int32_t(until - now_ms) > 0 ? int(until - now_ms) : 0;
    }
    return 0;
  }

 private:
  enum class Verdict { kGo, kWait, kDrop };

  // The press at the front of the queue: the learner's, the focusing click, or not known yet.
  Verdict judge_press(uint32_t now_ms) const {
    const HostEvent& press = queue_.front();
    if (focused_) {
      bool just_focused = ever_focused_ && press.time_ms - focus_gained_ms_ < kFocusClickMs;
      return just_focused ? Verdict::kDrop : Verdict::kGo;
    }
    for (const HostEvent& later : queue_) {
      if (later.kind == HostEvent::Kind::kFocusGained &&
          later.time_ms - press.time_ms < kFocusClickMs)
        return Verdict::kDrop;
    }
    return now_ms - press.time_ms < kFocusClickMs ? Verdict::kWait : Verdict::kGo;
  }

  std::deque<HostEvent> queue_;
  bool focused_ = true;
  bool ever_focused_ = false;
  uint32_t focus_gained_ms_ = 0;
  uint8_t held_ = 0;
  std::array<uint32_t, 3> down_applied_ms_{};
  std::array<bool, 3> seen_by_state_read_{};
  std::array<bool, 3> swallow_release_{};
};

}  // namespace mv::interactive
