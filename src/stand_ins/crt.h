#pragma once
// The text-mode pack's operations the program calls.
#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// Start-up of the pack: standard output to the screen, the Ctrl-Break check
// on, and an exit procedure that resets the mouse driver at the end.
void CrtInit();

bool KeyPressed();
// An extended key comes as 0 followed by its scan code.
uint8_t ReadKey();
void Delay(uint32_t ms);
void Sound(uint32_t hz);
void NoSound();
void TextMode(uint8_t mode);
// The Ctrl-Break check: when on, a pending Ctrl-Break ends the program at the
// next key read or KeyPressed.
void SetCheckBreak(bool on);
bool CheckBreak();
// The exit code a Ctrl-Break ends the program with.
constexpr int kCtrlBreakExitCode = 255;

std::string UpcaseStr(std::string_view s);
std::string StripTrailing(std::string_view s);

}  // namespace mv
