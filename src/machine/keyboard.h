#pragma once
// The BIOS keyboard buffer: words of scan code (high byte) and character (low byte).
#include <cstdint>
#include <deque>

namespace mv {

namespace scan {
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEsc = 0x011B;
constexpr uint16_t kSpace = 0x3920;
}  // namespace scan

class Keyboard {
 public:
  static constexpr size_t kCapacity = 15;  // the BIOS buffer holds 15 keys

  // A key stroke from the front-end; dropped when the buffer is full, as the BIOS beeps and drops it.
  void push(uint16_t scan_and_char) {
    if (buffer_.size() < kCapacity) buffer_.push_back(scan_and_char);
  }
  bool has_key() const { return !buffer_.empty(); }
  uint16_t peek() const { return buffer_.empty() ? 0 : buffer_.front(); }
  uint16_t pop() {
    if (buffer_.empty()) return 0;
    uint16_t k = buffer_.front();
    buffer_.pop_front();
    return k;
  }
  void clear() { buffer_.clear(); }

  // Ctrl-Break sets a flag that the text-mode pack's check reads and clears.
  void press_ctrl_break() { ctrl_break_ = true; }
  bool take_ctrl_break() {
    bool was = ctrl_break_;
    ctrl_break_ = false;
    return was;
  }
  bool ctrl_break_pending() const { return ctrl_break_; }

 private:
  std::deque<uint16_t> buffer_;
  bool ctrl_break_ = false;
};

}  // namespace mv
