#pragma once
// Time as the front-end keeps it: real in a window, virtual headless.
#include <cstdint>

namespace mv {

class FrontEnd;

class Clock {
 public:
  explicit Clock(FrontEnd*& frontend) : frontend_(frontend) {}
  uint64_t now_ms() const;
  // Delay: the time passes in the front-end, which keeps taking input and presenting.
  void delay(uint32_t ms);

 private:
  FrontEnd*& frontend_;
};

}  // namespace mv
