#include "stand_ins/crt.h"

#include <array>

#include "machine/machine.h"

namespace mv {

namespace {

bool g_check_break = false;
// The second half of an extended key, handed out by the next ReadKey.
bool g_scan_code_pending = false;
uint8_t g_pending_scan_code = 0;

void EndOnCtrlBreak() {
  if (g_check_break && machine().keyboard.take_ctrl_break()) throw Halt(kCtrlBreakExitCode);
}

// The pack's capitalisation: ASCII letters, and the accented letters of
// code page 437 between 81h and A7h mapped to their capitals or bare letters.
constexpr std::array<uint8_t, 256> MakeUpcaseTable() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = uint8_t(c);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = uint8_t(c - ('a' - 'A'));
  constexpr uint8_t kAccented[][2] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49},
      {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55},
      {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55},
      {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F},
  };
  for (const auto& pair : kAccented) table[pair[0]] = pair[1];
  return table;
}

constexpr std::array<uint8_t, 256> kUpcase = MakeUpcaseTable();

}  // namespace

void CrtInit() {
  g_check_break = true;
  g_scan_code_pending = false;
  Dos& dos = machine().dos;
  dos.exit_proc = [previous = std::move(dos.exit_proc)]() mutable {
    Dos& d = machine().dos;
    d.exit_proc = std::move(previous);
    Regs r;
    r.ax = 0x0000;
    machine().intr(0x33, r);
  };
}

bool KeyPressed() {
  machine().input_poll();
  EndOnCtrlBreak();
  return g_scan_code_pending || machine().keyboard.has_key();
}

uint8_t ReadKey() {
  if (g_scan_code_pending) {
    g_scan_code_pending = false;
    return g_pending_scan_code;
  }
  Keyboard& keyboard = machine().keyboard;
  for (;;) {
    machine().input_poll();
    EndOnCtrlBreak();
    if (keyboard.has_key()) break;
  }
  uint16_t key = keyboard.pop();
  uint8_t ch = uint8_t(key);
  if (ch == 0) {
    g_scan_code_pending = true;
    g_pending_scan_code = uint8_t(key >> 8);
  }
  return ch;
}

void Delay(uint32_t ms) {
  machine().clock.delay(ms);
}

void Sound(uint32_t hz) {
  machine().speaker.sound(hz);
}

void NoSound() {
  machine().speaker.silence();
}

void TextMode(uint8_t mode) {
  Regs r;
  r.ax = mode;  // AH = 0: set mode
  machine().intr(0x10, r);
}

void SetCheckBreak(bool on) {
  g_check_break = on;
}

bool CheckBreak() {
  return g_check_break;
}

std::string UpcaseStr(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(kUpcase[uint8_t(c)]);
  return out;
}

std::string StripTrailing(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && uint8_t(s[n - 1]) <= 32) --n;
  return std::string(s.substr(0, n));
}

}  // namespace mv
