#pragma once
// Software interrupts dispatch through the vector table in low memory to
// handlers that live at synthetic addresses, so a program can read a vector,
// install its own handler and chain to the one before it, as on DOS.
#include <functional>
#include <unordered_map>

#include "machine/types.h"

namespace mv {

class Memory;

class Interrupts {
 public:
  using Handler = std::function<void(Regs&)>;

  explicit Interrupts(Memory& memory) : memory_(memory) {}

  // Give a handler an address of its own (in the ROM area F000h) to put in a vector.
  FarPtr install(Handler handler);
  // INT n: the handler the vector points at now. A vector that points at no
  // known handler (0000:0000, say) returns at once, like an IRET.
  void raise(uint8_t vector, Regs& regs);
  // A far call to a handler address, as a hooking handler calls the one it chained.
  void call(FarPtr target, Regs& regs);

  FarPtr vector(uint8_t n) const;
  void set_vector(uint8_t n, FarPtr target);

  // The CPU's maskable-interrupt flag (CLI/STI).
  bool interrupts_enabled = true;

 private:
  Memory& memory_;
  std::unordered_map<uint32_t, Handler> handlers_;
  uint16_t next_offset_ = 0x1000;
};

}  // namespace mv
