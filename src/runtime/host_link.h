#pragma once
// What the host learns besides the files: the exit code in the word at
// 0000:04F0, vector FFh cleared at start, and the module's exit procedure,
// which runs the end-of-run action on an ordinary end and beeps on an error end.
#include <cstdint>
#include <string_view>

#include "machine/dos.h"

namespace mv {

// The exit procedure that was current when ours was installed; ours hands over to it.
extern Dos::ExitProc SavedExitProc;
// Empty until the runtime start sets it to EndOfRun.
extern void (*EndOfRunAction)();

// Each byte through the video BIOS teletype (int 10h AH=0Eh, BH=0, BL=colour), unconverted.
void BiosPrint(std::string_view text, uint8_t colour);
// The runtime's fatal conditions: the message in light red, then the end with exit code 0.
[[noreturn]] void FatalStop(std::string_view message);

// Vector FFh to 0000:0000 through the DOS set-vector service.
void ClearHostVector();
void InstallModuleExitProc();
void ModuleExitProc();

// Back to program start, for a fresh run in the same process.
void ResetHostLink();

}  // namespace mv
