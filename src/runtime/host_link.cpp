#include "runtime/host_link.h"

#include "machine/machine.h"
#include "stand_ins/crt.h"

namespace mv {

Dos::ExitProc SavedExitProc;
void (*EndOfRunAction)() = nullptr;

namespace {
constexpr uint8_t kFatalColour = 12;
constexpr uint8_t kHostVector = 0xFF;
constexpr uint32_t kErrorBeepHz = 1000;
constexpr uint32_t kErrorBeepMs = 300;
}  // namespace

void BiosPrint(std::string_view text, uint8_t colour) {
  for (char c : text) {
    Regs r;
    r.set_ah(0x0E);
    r.set_al(uint8_t(c));
    r.set_bh(0);
    r.set_bl(colour);
    machine().intr(0x10, r);
  }
}

void FatalStop(std::string_view message) {
  BiosPrint(message, kFatalColour);
  throw Halt(0);
}

void ClearHostVector() {
  Regs r;
  r.set_ah(0x25);
  r.set_al(kHostVector);
  r.ds = 0;
  r.dx = 0;
  machine().intr(0x21, r);
}

void InstallModuleExitProc() {
  Dos& dos = machine().dos;
  SavedExitProc = dos.exit_proc;
  dos.exit_proc = ModuleExitProc;
}

void ModuleExitProc() {
  Machine& m = machine();
  // Put the earlier procedure back before anything that can stop: a stop in
  // the end-of-run action then ends this procedure and the chain goes on
  // without entering it again.
  m.dos.exit_proc = SavedExitProc;
  const auto exit_code = int16_t(m.dos.exit_code);
  if (exit_code > 0) {
    Sound(kErrorBeepHz);
    Delay(kErrorBeepMs);
    NoSound();
  } else if (EndOfRunAction) {
    EndOfRunAction();
  }
  m.memory.write16(lowmem::kHostExitCode, uint16_t(m.dos.exit_code));
}

void ResetHostLink() {
  SavedExitProc = nullptr;
  EndOfRunAction = nullptr;
}

}  // namespace mv
