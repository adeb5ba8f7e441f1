#pragma once
// Host keys as the BIOS keyboard buffer holds them: scan code in the high
// byte, character in the low byte, for a US keyboard, as INT 16h function 0
// hands them out (so the grey keys come with character 0, like the keypad's).
// Keys are named by their USB usage numbers, which is what SDL's scancodes
// are, so this table needs no SDL and is tested on its own.
#include <array>
#include <cstddef>
#include <cstdint>

namespace mv::interactive {

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps_lock = false;
  bool num_lock = false;
};

struct KeyResult {
  enum class Action : uint8_t { kNone, kKey, kCtrlBreak, kToggleFullscreen };
  Action action = Action::kNone;
  uint16_t word = 0;  // kKey: scan << 8 | character
};

namespace usb {
constexpr int kA = 4, kZ = 29, k1 = 30, k0 = 39;
constexpr int kEnter = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44;
constexpr int kC = 6;
constexpr int kF1 = 58, kF10 = 67, kF11 = 68, kF12 = 69;
constexpr int kPause = 72, kInsert = 73, kHome = 74, kPageUp = 75, kDelete = 76, kEnd = 77,
              kPageDown = 78, kRight = 79, kLeft = 80, kDown = 81, kUp = 82;
constexpr int kKeypadDivide = 84, kKeypadMultiply = 85, kKeypadMinus = 86, kKeypadPlus = 87,
              kKeypadEnter = 88, kKeypad1 = 89, kKeypad0 = 98, kKeypadPeriod = 99;
// SDL reports Ctrl+Pause under its own name on some systems.
constexpr int kCancel = 155;
}  // namespace usb

namespace key_detail {

// One key of the main block: its scan code, and the characters it gives
// plain and shifted.
struct TypingKey {
  uint8_t scan;
  char plain;
  char shifted;
};

// Usages 4 (A) to 56 (/), in order.
constexpr std::array<TypingKey, 53> kTypingKeys = {{
    {0x1E, 'a', 'A'},  {0x30, 'b', 'B'},   {0x2E, 'c', 'C'},   {0x20, 'd', 'D'},   {0x12, 'e', 'E'},
    {0x21, 'f', 'F'},  {0x22, 'g', 'G'},   {0x23, 'h', 'H'},   {0x17, 'i', 'I'},   {0x24, 'j', 'J'},
    {0x25, 'k', 'K'},  {0x26, 'l', 'L'},   {0x32, 'm', 'M'},   {0x31, 'n', 'N'},   {0x18, 'o', 'O'},
    {0x19, 'p', 'P'},  {0x10, 'q', 'Q'},   {0x13, 'r', 'R'},   {0x1F, 's', 'S'},   {0x14, 't', 'T'},
    {0x16, 'u', 'U'},  {0x2F, 'v', 'V'},   {0x11, 'w', 'W'},   {0x2D, 'x', 'X'},   {0x15, 'y', 'Y'},
    {0x2C, 'z', 'Z'},  {0x02, '1', '!'},   {0x03, '2', '@'},   {0x04, '3', '#'},   {0x05, '4', '$'},
    {0x06, '5', '%'},  {0x07, '6', '^'},   {0x08, '7', '&'},   {0x09, '8', '*'},   {0x0A, '9', '('},
    {0x0B, '0', ')'},  {0x1C, '\r', '\r'}, {0x01, 0x1B, 0x1B}, {0x0E, 0x08, 0x08}, {0x0F, '\t', 0},
    {0x39, ' ', ' '},  {0x0C, '-', '_'},   {0x0D, '=', '+'},   {0x1A, '[', '{'},   {0x1B, ']', '}'},
    {0x2B, '\\', '|'}, {0x2B, '\\', '|'},  {0x27, ';', ':'},   {0x28, '\'', '"'},  {0x29, '`', '~'},
    {0x33, ',', '<'},  {0x34, '.', '>'},   {0x35, '/', '?'},
}};

constexpr uint16_t Word(uint8_t scan, uint8_t ch) {
  return uint16_t(scan << 8 | ch);
}

// The grey block and the keypad without Num Lock: plain, Ctrl.
struct NavigationKey {
  int usage;
  uint8_t scan;
  uint8_t ctrl_scan;
};
constexpr std::array<NavigationKey, 10> kNavigationKeys = {{
    {usb::kInsert, 0x52, 0x92},
    {usb::kHome, 0x47, 0x77},
    {usb::kPageUp, 0x49, 0x84},
    {usb::kDelete, 0x53, 0x93},
    {usb::kEnd, 0x4F, 0x75},
    {usb::kPageDown, 0x51, 0x76},
    {usb::kRight, 0x4D, 0x74},
    {usb::kLeft, 0x4B, 0x73},
    {usb::kDown, 0x50, 0x91},
    {usb::kUp, 0x48, 0x8D},
}};

// Keypad 1-9, 0 and the period: the navigation key each stands for without
// Num Lock, its scan code, and its character with Num Lock.
struct KeypadKey {
  int navigation_usage;  // 0 for the 5, which stands for nothing
  uint8_t scan;
  char digit;
};
constexpr std::array<KeypadKey, 11> kKeypadKeys = {{
    {usb::kEnd, 0x4F, '1'},
    {usb::kDown, 0x50, '2'},
    {usb::kPageDown, 0x51, '3'},
    {usb::kLeft, 0x4B, '4'},
    {0, 0x4C, '5'},
    {usb::kRight, 0x4D, '6'},
    {usb::kHome, 0x47, '7'},
    {usb::kUp, 0x48, '8'},
    {usb::kPageUp, 0x49, '9'},
    {usb::kInsert, 0x52, '0'},
    {usb::kDelete, 0x53, '.'},
}};

inline KeyResult Key(uint16_t word) {
  return {KeyResult::Action::kKey, word};
}

inline KeyResult Navigation(int usage, const KeyModifiers& mods) {
  for (const NavigationKey& k : kNavigationKeys)
    if (k.usage == usage) return Key(Word(mods.ctrl ? k.ctrl_scan : k.scan, 0));
  return {};
}

// A key of the main block, usage kA up to the end of kTypingKeys.
inline KeyResult Typing(int usage, const KeyModifiers& mods) {
  const TypingKey& k = kTypingKeys[size_t(usage - usb::kA)];
  const bool letter = usage <= usb::kZ;
  if (mods.alt) {
    // Alt gives the scan code alone; the digit row moves to scan codes 78h-83h.
    if (usage >= usb::k1 && usage <= usb::k0) return Key(Word(uint8_t(0x78 + usage - usb::k1), 0));
    if (usage == usb::kEnter || usage == usb::kEscape || usage == usb::kBackspace ||
        usage == usb::kTab || usage == usb::kSpace)
      return Key(Word(k.scan, uint8_t(k.plain)));
    return Key(Word(k.scan, 0));
  }
  if (mods.ctrl) {
    if (letter) return Key(Word(k.scan, uint8_t(k.plain - 'a' + 1)));
    switch (usage) {
      case usb::kEnter:
        return Key(Word(0x1C, 0x0A));
      case usb::kBackspace:
        return Key(Word(0x0E, 0x7F));
      case usb::kEscape:
        return Key(Word(0x01, 0x1B));
      case usb::kSpace:
        return Key(Word(0x39, ' '));
      case usb::k1 + 1:
        return Key(Word(0x03, 0));  // Ctrl+2 is NUL
      case usb::k1 + 5:
        return Key(Word(0x07, 0x1E));  // Ctrl+6
      case usb::k0 + 6:
        return Key(Word(0x0C, 0x1F));  // Ctrl+-
      case usb::k0 + 8:
        return Key(Word(0x1A, 0x1B));  // Ctrl+[
      case usb::k0 + 9:
        return Key(Word(0x1B, 0x1D));  // Ctrl+]
      case usb::k0 + 10:
      case usb::k0 + 11:
        return Key(Word(0x2B, 0x1C));  // Ctrl+backslash
      default:
        return {};
    }
  }
  bool shifted = mods.shift;
  if (letter && mods.caps_lock) shifted = !shifted;
  return Key(Word(k.scan, uint8_t(shifted ? k.shifted : k.plain)));
}

// F1 to F12: the scan code alone, in the range the modifiers pick.
inline KeyResult Function(int usage, const KeyModifiers& mods) {
  if (usage >= usb::kF1 && usage <= usb::kF10) {
    const int n = usage - usb::kF1;
    uint8_t base = 0x3B;
    if (mods.alt)
      base = 0x68;
    else if (mods.ctrl)
      base = 0x5E;
    else if (mods.shift)
      base = 0x54;
    return Key(Word(uint8_t(base + n), 0));
  }
  if (usage == usb::kF11 || usage == usb::kF12) {
    const int n = usage - usb::kF11;
    uint8_t base = 0x85;
    if (mods.alt)
      base = 0x8B;
    else if (mods.ctrl)
      base = 0x89;
    else if (mods.shift)
      base = 0x87;
    return Key(Word(uint8_t(base + n), 0));
  }
  return {};
}

}  // namespace key_detail

inline KeyResult TranslateKey(int usage, const KeyModifiers& mods) {
  using namespace key_detail;
  using Action = KeyResult::Action;

  if (usage == usb::kPause || usage == usb::kCancel)
    return mods.ctrl ? KeyResult{Action::kCtrlBreak, 0} : KeyResult{};
  if (mods.ctrl && usage == usb::kC) return {Action::kCtrlBreak, 0};
  if (mods.alt && (usage == usb::kEnter || usage == usb::kKeypadEnter))
    return {Action::kToggleFullscreen, 0};

  if (usage >= usb::kA && usage < usb::kA + int(kTypingKeys.size())) return Typing(usage, mods);
  if (usage >= usb::kF1 && usage <= usb::kF12) return Function(usage, mods);

  if (usage >= usb::kInsert && usage <= usb::kUp) return Navigation(usage, mods);

  switch (usage) {
    case usb::kKeypadDivide:
      return Key(Word(0x35, '/'));
    case usb::kKeypadMultiply:
      return Key(Word(0x37, '*'));
    case usb::kKeypadMinus:
      return Key(Word(0x4A, '-'));
    case usb::kKeypadPlus:
      return Key(Word(0x4E, '+'));
    case usb::kKeypadEnter:
      return Key(Word(0x1C, mods.ctrl ? 0x0A : 0x0D));
    default:
      break;
  }
  if (usage >= usb::kKeypad1 && usage <= usb::kKeypadPeriod) {
    const KeypadKey& k = kKeypadKeys[size_t(usage - usb::kKeypad1)];
    // Shift inverts Num Lock on the keypad, as on the PC.
    if (mods.num_lock != mods.shift) return Key(Word(k.scan, uint8_t(k.digit)));
    if (k.navigation_usage == 0) return {};
    return Navigation(k.navigation_usage, mods);
  }
  return {};
}

}  // namespace mv::interactive
