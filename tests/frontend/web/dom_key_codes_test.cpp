// The page's keys: a browser's KeyboardEvent.code to the USB usage, and on
// through the key map to what the BIOS keyboard buffer gets.
#include "frontend/web/dom_key_codes.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/interactive/key_map.h"

namespace mv::interactive {
namespace {

struct CodeCase {
  const char* code;
  int usage;
};

TEST(DomKeyCodes, NamesOfPcKeysGiveTheirUsage) {
  const CodeCase cases[] = {
      {"KeyA", 4},           {"KeyZ", 29},
      {"Digit1", 30},        {"Digit9", 38},
      {"Digit0", 39},        {"Enter", 40},
      {"Escape", 41},        {"Backspace", 42},
      {"Tab", 43},           {"Space", 44},
      {"Minus", 45},         {"Slash", 56},
      {"Backquote", 53},     {"F1", 58},
      {"F10", 67},           {"F11", 68},
      {"F12", 69},           {"F13", 104},
      {"F24", 115},          {"Pause", 72},
      {"Insert", 73},        {"ArrowRight", 79},
      {"ArrowUp", 82},       {"NumpadDivide", 84},
      {"NumpadEnter", 88},   {"Numpad1", 89},
      {"Numpad9", 97},       {"Numpad0", 98},
      {"NumpadDecimal", 99}, {"IntlBackslash", 100},
      {"ShiftLeft", 225},    {"MetaRight", 231},
  };
  for (const CodeCase& c : cases) EXPECT_EQ(UsageFromDomCode(c.code), c.usage) << c.code;
}

TEST(DomKeyCodes, OtherNamesGiveNoKey) {
  for (const char* code : {"", "Key", "Keya", "KeyAB", "Key1", "Digit", "DigitA", "Digit10", "F",
                           "F0", "F25", "F1A", "Fn", "Numpad", "NumpadX", "Unidentified", "enter"})
    EXPECT_EQ(UsageFromDomCode(code), 0) << '"' << code << '"';
}

TEST(DomKeyCodes, ThePageKeysReachTheKeyboardBufferAsOnThePc) {
  using Action = KeyResult::Action;
  KeyModifiers plain, ctrl, alt, shift;
  ctrl.ctrl = true;
  alt.alt = true;
  shift.shift = true;
  struct Case {
    const char* code;
    KeyModifiers mods;
    Action action;
    uint16_t word;
  } cases[] = {
      {"Enter", plain, Action::kKey, 0x1C0D},       {"Escape", plain, Action::kKey, 0x011B},
      {"KeyA", shift, Action::kKey, 0x1E41},        {"ArrowLeft", plain, Action::kKey, 0x4B00},
      {"Pause", ctrl, Action::kCtrlBreak, 0},       {"KeyC", ctrl, Action::kCtrlBreak, 0},
      {"Enter", alt, Action::kToggleFullscreen, 0},
  };
  for (const Case& c : cases) {
    const KeyResult r = TranslateKey(UsageFromDomCode(c.code), c.mods);
    EXPECT_EQ(r.action, c.action) << c.code;
    EXPECT_EQ(r.word, c.word) << c.code;
  }
}

}  // namespace
}  // namespace mv::interactive
