#pragma once
// The virtual PC: one object holding all of its hardware and firmware state.
// A run creates one; a test can create a fresh one. Services reach the
// current machine through machine(), so the program on it keeps the DOS
// program's shape (plain procedures, global state) while tests stay isolated.
#include "machine/clock.h"
#include "machine/dos.h"
#include "machine/ega.h"
#include "machine/frontend.h"
#include "machine/heap.h"
#include "machine/interrupts.h"
#include "machine/keyboard.h"
#include "machine/memory.h"
#include "machine/mouse_driver.h"
#include "machine/speaker.h"
#include "machine/video_bios.h"

namespace mv {

class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Attach a front-end (not owned). Without one a NullFrontEnd of the machine's own is used.
  void set_frontend(FrontEnd* fe) { frontend = fe ? fe : &null_frontend_; }

  // An input poll: the front-end takes new events and presents when due.
  void input_poll() { frontend->pump(); }

  // INT n through the vector table.
  void intr(uint8_t vector, Regs& regs) { interrupts.raise(vector, regs); }

  NullFrontEnd null_frontend_;
  FrontEnd* frontend = &null_frontend_;
  Memory memory;
  Interrupts interrupts{memory};
  Ega ega;
  VideoBios video_bios{*this};
  MouseDriver mouse{*this};
  Keyboard keyboard;
  Speaker speaker{frontend};
  Clock clock{frontend};
  Heap heap;
  Dos dos{*this};
};

// The machine the program runs on now.
Machine& machine();

// Makes a machine the current one for its lifetime (a run, or one test).
class CurrentMachine {
 public:
  explicit CurrentMachine(Machine& m);
  ~CurrentMachine();
  CurrentMachine(const CurrentMachine&) = delete;
  CurrentMachine& operator=(const CurrentMachine&) = delete;

 private:
  Machine* previous_;
};

}  // namespace mv
