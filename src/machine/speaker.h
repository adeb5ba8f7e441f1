#pragma once
// The PC speaker: a tone of some frequency, or silence.
#include <cstdint>

namespace mv {

class FrontEnd;

class Speaker {
 public:
  explicit Speaker(FrontEnd*& frontend) : frontend_(frontend) {}
  void sound(uint32_t hz);
  void silence();
  uint32_t hz() const { return hz_; }

 private:
  FrontEnd*& frontend_;
  uint32_t hz_ = 0;
};

}  // namespace mv
