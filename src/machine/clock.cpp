/*
 * Forwards time calls to the front-end set at that moment.
 */
#include "machine/clock.h"

#include "machine/frontend.h"

namespace mv {

uint64_t Clock::now_ms() const { return frontend_ ? frontend_->now_ms() : 0; }

// Without a front-end, returns at once.
void Clock::delay(uint32_t ms) {
  if (frontend_) frontend_->sleep_ms(ms);
}

}  // namespace mv
