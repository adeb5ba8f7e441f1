#include "frontend/interactive/interactive_loop.h"

#include <algorithm>
#include <cmath>

#include "machine/machine.h"

namespace mv::interactive {

InteractiveFrontEnd::InteractiveFrontEnd(Machine& machine, IdlePacing pacing, bool keyboard_pointer,
                                         bool focused)
    : machine_(machine),
      sequencer_(focused),
      keyboard_pointer_(keyboard_pointer),
      pacing_(pacing),
      idle_wait_ms_(pacing.first_wait_ms) {}

void InteractiveFrontEnd::pump() {
  poll_began();
  const PollKind poll = PollKindOf(machine_);
  bool busy = take_events(poll, true);
  if (busy) {
    unread_input_polls_ = kUnreadInputPolls;
    input_undrawn_ = true;
  }
  if (shown_state() != at_last_pump_) busy = true;
  events_taken();
  present_if_due(input_undrawn_);
  if (unread_input_polls_ > 0) {
    --unread_input_polls_;
    busy = true;
  }
  if (busy) {
    idle_wait_ms_ = pacing_.first_wait_ms;
    busy_poll();
  } else {
    int limit = idle_wait_ms_;
    if (limit == pacing_.longest_wait_ms) long_quiet();
    idle_wait_ms_ = std::min(idle_wait_ms_ * 2, pacing_.longest_wait_ms);
    const int frame_due = ms_until_frame_due();
    if (frame_due >= 0) limit = std::min(limit, frame_due);
    if (wait_for_events(limit) && take_events(poll, false)) {
      unread_input_polls_ = kUnreadInputPolls;
      input_undrawn_ = true;
    }
    present_if_due(input_undrawn_);
  }
  // The program reads the pointer after a state poll and has drawn what it
  // read by its next poll; other input is read within a few polls.
  if (poll == PollKind::kMouseState || unread_input_polls_ == 0) input_undrawn_ = false;
  sequencer_.poll_done(poll);
  poll_done(poll);
  at_last_pump_ = shown_state();
}

void InteractiveFrontEnd::sleep_ms(uint32_t ms) {
  delay_began(ms);
  // No time passes in a zero delay, so no input is taken in it: it waits for
  // the next poll, where a replay of the run hands it over too.
  if (ms == 0) return;
  const double until = clock_ms() + ms;
  for (;;) {
    take_events(PollKind::kOther, true);
    events_taken();
    present_if_due(false);
    const double now = clock_ms();
    if (now >= until) break;
    int limit = int(std::ceil(std::min(until - now, 1000.0)));
    const int frame_due = ms_until_frame_due();
    if (frame_due >= 0) limit = std::min(limit, std::max(frame_due, 1));
    wait_for_events(limit);
  }
  at_last_pump_ = shown_state();
}

bool InteractiveFrontEnd::wait_for_events(int limit_ms) {
  // Input held back for its time, and the keyboard pointer's next step, end
  // the wait when they fall due.
  const int held_back = sequencer_.wait_limit_ms(event_ticks());
  if (held_back >= 0) limit_ms = std::min(limit_ms, held_back);
  const int next_step = keyboard_pointer_.wait_limit_ms(event_ticks());
  if (next_step >= 0) limit_ms = std::min(limit_ms, std::max(next_step, 1));
  if (limit_ms <= 0) {
    no_time_to_wait();
    return false;
  }
  return host_wait(limit_ms);
}

void InteractiveFrontEnd::key_down(int usage, const KeyModifiers& mods, bool repeat, uint32_t t) {
  if (keyboard_pointer_.key_down(usage, mods, repeat, t, pointer_place(), pointer_events_)) {
    queue_pointer_events();
    return;
  }
  const KeyResult key = TranslateKey(usage, mods);
  using Action = KeyResult::Action;
  if (key.action == Action::kKey) {
    sequencer_.push(HostEvent::Key(t, key.word));
  } else if (!repeat) {
    if (key.action == Action::kCtrlBreak) sequencer_.push(HostEvent::CtrlBreak(t));
    if (key.action == Action::kToggleFullscreen) toggle_fullscreen();
  }
}

void InteractiveFrontEnd::key_up(int usage, uint32_t t) {
  if (keyboard_pointer_.key_up(usage, t, pointer_place(), pointer_events_)) queue_pointer_events();
}

void InteractiveFrontEnd::focus_lost(uint32_t t) {
  keyboard_pointer_.release_all(t, pointer_events_);
  queue_pointer_events();
  sequencer_.push(HostEvent::FocusLost(t));
}

PointerPlace InteractiveFrontEnd::pointer_place() const {
  const MouseDriver& mouse = machine_.mouse;
  return {mouse.x(), mouse.y(), mouse.x_min(), mouse.y_min(), mouse.x_max(), mouse.y_max()};
}

void InteractiveFrontEnd::tick_keyboard_pointer(uint32_t t) {
  keyboard_pointer_.tick(t, pointer_place(), pointer_events_);
  queue_pointer_events();
}

void InteractiveFrontEnd::queue_pointer_events() {
  for (const HostEvent& e : pointer_events_) sequencer_.push(e);
  pointer_events_.clear();
}

}  // namespace mv::interactive
