#include "machine/interrupts.h"

#include <stdexcept>

#include "machine/memory.h"

namespace mv {

FarPtr Interrupts::install(Handler handler) {
  FarPtr at{next_offset_, 0xF000};
  // Past the segment's end the offsets come round again: a handler in place
  // keeps its address (and may be running).
  for (int tried = 0; handlers_.count(at.packed()); ++tried) {
    if (tried == 0x1000) throw std::length_error("no interrupt handler address left");
    at.offset = uint16_t(at.offset + 0x10);
  }
  next_offset_ = uint16_t(at.offset + 0x10);
  handlers_.emplace(at.packed(), std::move(handler));
  return at;
}

void Interrupts::raise(uint8_t vector_number, Regs& regs) {
  call(vector(vector_number), regs);
}

void Interrupts::call(FarPtr target, Regs& regs) {
  auto it = handlers_.find(target.packed());
  if (it == handlers_.end()) return;
  // No copy needed though a handler may install another while it runs: the
  // map's elements stay where they are when it grows, and none is replaced.
  it->second(regs);
}

FarPtr Interrupts::vector(uint8_t n) const {
  return memory_.read_far(lowmem::kVectorTable + 4u * n);
}

void Interrupts::set_vector(uint8_t n, FarPtr target) {
  memory_.write_far(lowmem::kVectorTable + 4u * n, target);
}

}  // namespace mv
