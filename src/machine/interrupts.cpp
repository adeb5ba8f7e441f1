#include "machine/interrupts.h"

#include "machine/memory.h"

namespace mv {

FarPtr Interrupts::install(Handler handler) {
  FarPtr at{next_offset_, 0xF000};
  next_offset_ = uint16_t(next_offset_ + 0x10);
  handlers_[at.packed()] = std::move(handler);
  return at;
}

void Interrupts::raise(uint8_t vector_number, Regs& regs) { call(vector(vector_number), regs); }

void Interrupts::call(FarPtr target, Regs& regs) {
  auto it = handlers_.find(target.packed());
  if (it == handlers_.end()) return;
  // Copy: a handler may install another while it runs.
  Handler h = it->second;
  h(regs);
}

FarPtr Interrupts::vector(uint8_t n) const { return memory_.read_far(lowmem::kVectorTable + 4u * n); }

void Interrupts::set_vector(uint8_t n, FarPtr target) {
  memory_.write_far(lowmem::kVectorTable + 4u * n, target);
}

}  // namespace mv
