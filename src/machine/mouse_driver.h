#pragma once
// The mouse driver, interrupt 33h functions 0 to 8: a visibility counter,
// the pointer and its range, buttons held and presses counted per button.
// The front-end feeds it the host's pointer and buttons.
#include <array>
#include <cstdint>

#include "machine/types.h"

namespace mv {

class Machine;

class MouseDriver {
 public:
  explicit MouseDriver(Machine& m) : m_(m) {}

  // Whether a driver answers at all, and how many buttons it reports.
  bool installed = true;
  uint16_t button_count = 2;

  // The interrupt 33h entry. Functions 3 and 5 are input polls.
  void handle(Regs& regs);

  // Function 0: defaults back (hidden, full range, pointer in the middle, counts cleared).
  void reset();

  // From the front-end: the host pointer moved to (x, y) in screen pixels,
  // confined to the current range.
  void host_move_to(int x, int y);
  // From the front-end: the buttons now held (bit 0 left, 1 right, 2 middle).
  // A button going down counts one press and records where it happened.
  void host_buttons(uint8_t held);

  int x() const { return x_; }
  int y() const { return y_; }
  uint8_t buttons() const { return buttons_; }
  int hide_counter() const { return hide_counter_; }
  bool cursor_visible() const { return hide_counter_ == 0; }
  int x_min() const { return x_min_; }
  int x_max() const { return x_max_; }
  int y_min() const { return y_min_; }
  int y_max() const { return y_max_; }
  uint16_t presses(int button) const { return press_count_[button]; }

  // Grows whenever the cursor's look or place may change (for presentation).
  uint64_t generation() const { return generation_; }
  // Grows when the program moved or confined the pointer itself (function 4, 7, 8),
  // so a window front-end can make the host pointer continue from there.
  uint64_t program_moves() const { return program_moves_; }
  // The function (3 or 5) whose input poll is running, 0 otherwise: a window
  // front-end times button changes so the program's state read sees them.
  uint16_t polling_function() const { return polling_function_; }

 private:
  void clamp();

  Machine& m_;
  int x_ = 320, y_ = 175;
  uint8_t buttons_ = 0;
  int hide_counter_ = -1;
  int x_min_ = 0, x_max_ = 639, y_min_ = 0, y_max_ = 349;
  std::array<uint16_t, 3> press_count_{};
  std::array<int, 3> press_x_{}, press_y_{};
  uint64_t generation_ = 0;
  uint64_t program_moves_ = 0;
  uint16_t polling_function_ = 0;
};

}  // namespace mv
