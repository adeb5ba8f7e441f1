#pragma once
// The loop an interactive front-end (the window, the page) runs under the
// program's input polls and delays: input taken at every poll, frames shown
// when due, and polls that see nothing new waiting for the host's next event
// instead of spinning a core. The front-end gives the host's side (its clock,
// its event queue, its wait, its frames) through the hooks below; the input
// sequencing, the keyboard pointer and the key map are shared here.
#include <cstdint>
#include <vector>

#include "frontend/interactive/input_sequencing.h"
#include "frontend/interactive/key_map.h"
#include "frontend/interactive/keyboard_pointer.h"
#include "frontend/interactive/shown_screen.h"
#include "machine/frontend.h"

namespace mv {
class Machine;
}

namespace mv::interactive {

// How long a poll that sees nothing new waits for an event: the first wait,
// doubled at each such poll in a row up to the longest. An event or a due
// frame ends a wait at once, so a longer wait saves wake-ups, not time.
struct IdlePacing {
  int first_wait_ms = 0;
  int longest_wait_ms = 0;
};
// The window's first wait is a frame's time.
constexpr IdlePacing kWindowIdlePacing{16, 50};
// The page's waits end at an event without a wake-up of their own, so they may
// last longer than the window's: each wake-up costs the browser a task and the
// program an unwind and rewind of its stack.
constexpr IdlePacing kPageIdlePacing{4, 250};

// A pass of the program's wait loops polls three times at most: the state,
// the press count, the keyboard. Input just handed over is read at one of
// that many polls, and none of them waits before it has been.
constexpr int kUnreadInputPolls = 3;

// Frames are shown at most at this pace, until the display tells its own.
constexpr double kDefaultFrameIntervalMs = 1000.0 / 60;
// A frame may begin this early, so that frames paced by the display do not
// beat against it.
constexpr double kFrameSlackMs = 0.5;

// Which bits of a host's modifier flags mean which modifier key.
struct ModifierBits {
  uint32_t shift = 0;
  uint32_t ctrl = 0;
  uint32_t alt = 0;
  uint32_t caps_lock = 0;
  uint32_t num_lock = 0;
};

inline KeyModifiers ModifiersOf(uint32_t flags, const ModifierBits& bits) {
  KeyModifiers mods;
  mods.shift = (flags & bits.shift) != 0;
  mods.ctrl = (flags & bits.ctrl) != 0;
  mods.alt = (flags & bits.alt) != 0;
  mods.caps_lock = (flags & bits.caps_lock) != 0;
  mods.num_lock = (flags & bits.num_lock) != 0;
  return mods;
}

class InteractiveFrontEnd : public FrontEnd {
 public:
  InteractiveFrontEnd(Machine& machine, IdlePacing pacing, bool keyboard_pointer, bool focused);

  void pump() final;
  void sleep_ms(uint32_t ms) final;

 protected:
  // The loop's clock, in milliseconds.
  virtual double clock_ms() const = 0;
  // The clock of the host's event times, which the input sequencing and the
  // keyboard pointer keep.
  virtual uint32_t event_ticks() const = 0;
  // Takes the host's events into the machine through the sequencer; returns
  // whether any reached it. Without pump_host only what the event wait has
  // already gathered need be taken.
  virtual bool take_events(PollKind poll, bool pump_host) = 0;
  // Shows a frame if one is due. Input handed over but not yet drawn may hold
  // the frame back a little, for the program to draw it.
  virtual void present_if_due(bool input_undrawn) = 0;
  // How long a wait may last before a frame falls due; -1 when none is wanted.
  virtual int ms_until_frame_due() const = 0;
  // Waits for the host's next event, limit_ms at most; returns whether events arrived.
  virtual bool host_wait(int limit_ms) = 0;
  virtual void toggle_fullscreen() = 0;

  // Where a front-end does more at these points of the loop.
  virtual void poll_began() {}
  virtual void delay_began(uint32_t ms) { (void)ms; }
  // Right after input was taken, before the frame it may bring.
  virtual void events_taken() {}
  // A poll that does not wait (it had input, or the screen changed).
  virtual void busy_poll() {}
  // A poll that would wait but has no time left to wait.
  virtual void no_time_to_wait() {}
  // A poll about to wait the longest wait: nothing has happened for a while.
  virtual void long_quiet() {}
  virtual void poll_done(PollKind poll) { (void)poll; }

  ShownState shown_state() const { return ShownState::Of(machine_); }
  // What is shown now counts as seen: only a change after it makes a poll busy.
  void remember_shown_state() { at_last_pump_ = shown_state(); }

  // A key went down: the keyboard pointer's keys move the pointer, the others
  // go through the key map.
  void key_down(int usage, const KeyModifiers& mods, bool repeat, uint32_t t);
  void key_up(int usage, uint32_t t);
  // The keys held now will be let go elsewhere, unseen.
  void focus_lost(uint32_t t);
  PointerPlace pointer_place() const;
  // Moves the keyboard pointer on to the time t, and queues what it made.
  void tick_keyboard_pointer(uint32_t t);

  Machine& machine_;
  InputSequencer sequencer_;

 private:
  // Hands what the keyboard pointer made to the input sequencing.
  void queue_pointer_events();
  bool wait_for_events(int limit_ms);

  KeyboardPointer keyboard_pointer_;
  std::vector<HostEvent> pointer_events_;
  const IdlePacing pacing_;
  int idle_wait_ms_ = 0;
  int unread_input_polls_ = 0;
  bool input_undrawn_ = false;  // handed over, and the program has not drawn it yet
  ShownState at_last_pump_;
};

}  // namespace mv::interactive
