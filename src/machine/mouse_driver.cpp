#include "machine/mouse_driver.h"

#include <algorithm>

#include "machine/machine.h"

namespace mv {

void MouseDriver::reset() {
  x_min_ = 0;
  x_max_ = 639;
  y_min_ = 0;
  y_max_ = 349;
  x_ = 320;
  y_ = 175;
  hide_counter_ = -1;
  press_count_ = {};
  press_x_ = {};
  press_y_ = {};
  ++generation_;
  ++program_moves_;
}

void MouseDriver::clamp() {
  x_ = std::clamp(x_, x_min_, std::max(x_min_, x_max_));
  y_ = std::clamp(y_, y_min_, std::max(y_min_, y_max_));
}

void MouseDriver::host_move_to(int x, int y) {
  int old_x = x_, old_y = y_;
  x_ = x;
  y_ = y;
  clamp();
  if (x_ != old_x || y_ != old_y) ++generation_;
}

void MouseDriver::host_buttons(uint8_t held) {
  uint8_t went_down = uint8_t(held & ~buttons_);
  for (int b = 0; b < 3; ++b) {
    if (went_down & (1 << b)) {
      if (press_count_[b] < 0xFFFF) ++press_count_[b];
      press_x_[b] = x_;
      press_y_[b] = y_;
    }
  }
  buttons_ = held;
}

namespace {
struct PollingFunction {
  uint16_t& slot;
  PollingFunction(uint16_t& s, uint16_t function) : slot(s) { slot = function; }
  ~PollingFunction() { slot = 0; }
};
}  // namespace

void MouseDriver::handle(Regs& r) {
  if (!installed) return;  // no driver: the call returns with the registers as they were
  switch (r.ax) {
    case 0x0000:  // reset and status
      reset();
      r.ax = 0xFFFF;
      r.bx = button_count;
      break;
    case 0x0001:  // show cursor: the counter rises but never above 0
      // The board shows the cursor on every poll: only a real change is news to the front-end.
      if (hide_counter_ < 0) {
        ++hide_counter_;
        ++generation_;
      }
      break;
    case 0x0002:  // hide cursor
      --hide_counter_;
      ++generation_;
      break;
    case 0x0003: {  // position and buttons
      PollingFunction polling(polling_function_, 3);
      m_.input_poll();
      r.bx = buttons_;
      r.cx = uint16_t(x_);
      r.dx = uint16_t(y_);
      break;
    }
    case 0x0004:  // set position
      x_ = int16_t(r.cx);
      y_ = int16_t(r.dx);
      clamp();
      ++generation_;
      ++program_moves_;
      break;
    case 0x0005: {  // press count of one button since the last query of it
      PollingFunction polling(polling_function_, 5);
      m_.input_poll();
      int b = r.bx <= 2 ? r.bx : 0;
      r.ax = buttons_;
      r.bx = press_count_[b];
      r.cx = uint16_t(press_x_[b]);
      r.dx = uint16_t(press_y_[b]);
      press_count_[b] = 0;
      break;
    }
    case 0x0007:  // horizontal range
      x_min_ = std::min(int16_t(r.cx), int16_t(r.dx));
      x_max_ = std::max(int16_t(r.cx), int16_t(r.dx));
      clamp();
      ++generation_;
      ++program_moves_;
      break;
    case 0x0008:  // vertical range
      y_min_ = std::min(int16_t(r.cx), int16_t(r.dx));
      y_max_ = std::max(int16_t(r.cx), int16_t(r.dx));
      clamp();
      ++generation_;
      ++program_moves_;
      break;
    default:
      break;
  }
}

}  // namespace mv
