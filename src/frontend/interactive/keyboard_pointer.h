#pragma once
// Playing with the keyboard alone: the arrow keys move the mouse pointer (8
// picture pixels a step, 1 with Shift; a held key steps on by itself), Space
// is the left button and Backspace the right one, held while the key is held.
// The keys it takes never reach the program; what they do comes out as the
// same host events a mouse makes, so it goes through the same input
// sequencing and recording.
//
// Keys are USB usage numbers (as in key_map.h) and times are the host's
// monotonic milliseconds, so every interactive front-end can feed it. Steps
// of a held key are timed from the host's own key times, not from when the
// front-end got round to them: a press and release that arrive together make
// one step however late they are read. The host's auto-repeat is ignored; the
// repeat here is the same on every system.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "frontend/interactive/input_sequencing.h"
#include "frontend/interactive/key_map.h"

namespace mv::interactive {

namespace usb {
constexpr int kLeftShift = 225, kRightShift = 229;
}  // namespace usb

// Where the pointer is and the range it is held in, as the mouse driver has them.
struct PointerPlace {
  int x = 0, y = 0;
  int x_min = 0, y_min = 0, x_max = kPictureLastX, y_max = kPictureLastY;
  static constexpr int kPictureLastX = 639, kPictureLastY = 349;
};

class KeyboardPointer {
 public:
  static constexpr int kStepPx = 8;
  static constexpr int kFineStepPx = 1;
  // A held arrow steps again after this long, then at every interval.
  static constexpr uint32_t kRepeatDelayMs = 250;
  static constexpr uint32_t kRepeatIntervalMs = 30;

  explicit KeyboardPointer(bool enabled = true) : enabled_(enabled) {}
  bool enabled() const { return enabled_; }

  // Whether a key with these modifiers is the keyboard pointer's, down or up.
  // Keys with Ctrl or Alt stay the program's.
  bool takes(int usage, const KeyModifiers& mods) const {
    return enabled_ && !mods.ctrl && !mods.alt && RoleOf(usage) != Role::kNone;
  }

  // A key went down at time_ms (repeat: the host's auto-repeat of a held
  // key). Returns whether the key was taken; if not, it belongs to the program.
  bool key_down(int usage, const KeyModifiers& mods, bool repeat, uint32_t time_ms,
                const PointerPlace& at, std::vector<HostEvent>& out) {
    if (usage == usb::kLeftShift || usage == usb::kRightShift) {
      advance(time_ms, at, out);
      shift_ = true;
    }
    if (!takes(usage, mods)) return false;
    advance(time_ms, at, out);
    shift_ = mods.shift;
    const Role role = RoleOf(usage);
    if (repeat) return true;
    if (role == Role::kLeftButton || role == Role::kRightButton) {
      // One button at a time: both together would be a chord the keys do not make.
      if (button_held_ < 0) {
        button_held_ = role == Role::kLeftButton ? 0 : 1;
        button_key_ = usage;
        out.push_back(HostEvent::Down(time_ms, uint8_t(button_held_)));
      }
      return true;
    }
    Arrow& arrow = arrows_[Index(role)];
    if (arrow.held) return true;
    arrow.held = true;
    arrow.next_ms = time_ms + kRepeatDelayMs;
    int dx = 0, dy = 0;
    Direction(role, dx, dy);
    step(time_ms, dx, dy, at, out);
    return true;
  }

  // A key went up. Returns whether it was the keyboard pointer's (whatever
  // the modifiers now are, a key it took down is its own up).
  bool key_up(int usage, uint32_t time_ms, const PointerPlace& at, std::vector<HostEvent>& out) {
    if (!enabled_) return false;
    const Role role = RoleOf(usage);
    if (usage == usb::kLeftShift || usage == usb::kRightShift) {
      advance(time_ms, at, out);
      shift_ = false;
    }
    if (role == Role::kNone) return false;
    advance(time_ms, at, out);
    if (role == Role::kLeftButton || role == Role::kRightButton) {
      if (button_held_ >= 0 && usage == button_key_) {
        out.push_back(HostEvent::Up(time_ms, uint8_t(button_held_)));
        button_held_ = -1;
      }
      return true;
    }
    arrows_[Index(role)].held = false;
    return true;
  }

  // The steps of held arrows that are due by now_ms.
  void tick(uint32_t now_ms, const PointerPlace& at, std::vector<HostEvent>& out) {
    advance(now_ms, at, out);
  }

  // The keys are gone (the window lost the focus, so their releases will not
  // come): the held button goes up and the arrows stop.
  void release_all(uint32_t time_ms, std::vector<HostEvent>& out) {
    if (button_held_ >= 0) out.push_back(HostEvent::Up(time_ms, uint8_t(button_held_)));
    button_held_ = -1;
    for (Arrow& a : arrows_) a.held = false;
  }

  // Milliseconds until a held arrow steps again; -1 when none is held.
  int wait_limit_ms(uint32_t now_ms) const {
    int limit = -1;
    for (const Arrow& a : arrows_) {
      if (!a.held) continue;
      const int left = int32_t(a.next_ms - now_ms) > 0 ? int(a.next_ms - now_ms) : 0;
      limit = limit < 0 ? left : std::min(limit, left);
    }
    return limit;
  }

 private:
  enum class Role : uint8_t { kNone, kLeft, kRight, kUp, kDown, kLeftButton, kRightButton };
  struct Arrow {
    bool held = false;
    uint32_t next_ms = 0;
  };

  static Role RoleOf(int usage) {
    switch (usage) {
      case usb::kLeft:
        return Role::kLeft;
      case usb::kRight:
        return Role::kRight;
      case usb::kUp:
        return Role::kUp;
      case usb::kDown:
        return Role::kDown;
      case usb::kSpace:
        return Role::kLeftButton;
      case usb::kBackspace:
        return Role::kRightButton;
      default:
        return Role::kNone;
    }
  }
  static size_t Index(Role role) { return size_t(role) - size_t(Role::kLeft); }
  static void Direction(Role role, int& dx, int& dy) {
    dx = role == Role::kLeft ? -1 : role == Role::kRight ? 1 : 0;
    dy = role == Role::kUp ? -1 : role == Role::kDown ? 1 : 0;
  }

  // A step goes from the last step's target while the driver has not taken
  // it yet (it still stands where it stood then), else from where the driver
  // stands: the mouse or the program may have put the pointer elsewhere.
  void step(uint32_t time_ms, int dx, int dy, const PointerPlace& at, std::vector<HostEvent>& out) {
    int from_x = at.x, from_y = at.y;
    if (have_target_ && (at.x != target_x_ || at.y != target_y_) && at.x == emitted_at_x_ &&
        at.y == emitted_at_y_) {
      from_x = target_x_;
      from_y = target_y_;
    }
    const int size = shift_ ? kFineStepPx : kStepPx;
    target_x_ = std::clamp(from_x + dx * size, at.x_min, std::max(at.x_min, at.x_max));
    target_y_ = std::clamp(from_y + dy * size, at.y_min, std::max(at.y_min, at.y_max));
    emitted_at_x_ = at.x;
    emitted_at_y_ = at.y;
    have_target_ = true;
    out.push_back(HostEvent::Move(time_ms, target_x_, target_y_));
  }

  // Steps every held arrow that falls due by time_ms, the arrows held
  // together stepping together.
  void advance(uint32_t time_ms, const PointerPlace& at, std::vector<HostEvent>& out) {
    for (;;) {
      uint32_t due = 0;
      bool any = false;
      for (const Arrow& a : arrows_)
        if (a.held && int32_t(a.next_ms - time_ms) <= 0 && (!any || int32_t(a.next_ms - due) < 0)) {
          due = a.next_ms;
          any = true;
        }
      if (!any) return;
      int dx = 0, dy = 0;
      for (size_t i = 0; i < arrows_.size(); ++i) {
        Arrow& a = arrows_[i];
        if (!a.held || a.next_ms != due) continue;
        int ax = 0, ay = 0;
        Direction(static_cast<Role>(i + size_t(Role::kLeft)), ax, ay);
        dx += ax;
        dy += ay;
        a.next_ms = due + kRepeatIntervalMs;
      }
      step(due, dx, dy, at, out);
    }
  }

  bool enabled_ = true;
  bool shift_ = false;
  std::array<Arrow, 4> arrows_{};
  int button_held_ = -1;  // 0 left, 1 right
  int button_key_ = 0;
  bool have_target_ = false;
  int target_x_ = 0, target_y_ = 0;
  int emitted_at_x_ = 0, emitted_at_y_ = 0;
};

}  // namespace mv::interactive
