/*
 * Keeps the current frequency, 0 for silence, and passes changes to an attached front-end.
 */
#include "machine/speaker.h"

#include "machine/frontend.h"

namespace mv {

void Speaker::sound(uint32_t hz) {
  hz_ = hz;
  if (frontend_) frontend_->tone(hz);
}

void Speaker::silence() {
  hz_ = 0;
  if (frontend_) frontend_->silence();
}

}  // namespace mv
