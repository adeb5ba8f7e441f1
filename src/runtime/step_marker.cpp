#include "runtime/step_marker.h"

#include "machine/machine.h"

namespace mv {

void SetStepMarker(uint8_t high, uint8_t low) {
  Machine& m = machine();
  uint16_t code = uint16_t(high << 8 | low);
  m.memory.write16(lowmem::kStepMarker, code);
  m.frontend->step_code(code);
}

}  // namespace mv
