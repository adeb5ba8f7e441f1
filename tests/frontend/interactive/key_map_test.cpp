#include "frontend/interactive/key_map.h"

#include <gtest/gtest.h>

namespace mv::interactive {
namespace {

using Action = KeyResult::Action;

struct KeyCase {
  const char* name;
  int usage;
  KeyModifiers mods;
  Action action;
  uint16_t word;
};

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{true, false, false, false, false};
constexpr KeyModifiers kCtrl{false, true, false, false, false};
constexpr KeyModifiers kAlt{false, false, true, false, false};
constexpr KeyModifiers kCaps{false, false, false, true, false};
constexpr KeyModifiers kCapsShift{true, false, false, true, false};
constexpr KeyModifiers kNum{false, false, false, false, true};

TEST(TranslateKey, WordsAsTheBiosBufferHoldsThem) {
  const KeyCase cases[] = {
      {"Enter", 40, kNone, Action::kKey, 0x1C0D},
      {"Esc", 41, kNone, Action::kKey, 0x011B},
      {"Space", 44, kNone, Action::kKey, 0x3920},
      {"Backspace", 42, kNone, Action::kKey, 0x0E08},
      {"Tab", 43, kNone, Action::kKey, 0x0F09},
      {"Shift+Tab", 43, kShift, Action::kKey, 0x0F00},
      {"a", 4, kNone, Action::kKey, 0x1E61},
      {"Shift+a", 4, kShift, Action::kKey, 0x1E41},
      {"Caps a", 4, kCaps, Action::kKey, 0x1E41},
      {"Caps+Shift a", 4, kCapsShift, Action::kKey, 0x1E61},
      {"Caps 1 stays a digit", 30, kCaps, Action::kKey, 0x0231},
      {"Shift+1", 30, kShift, Action::kKey, 0x0221},
      {"z", 29, kNone, Action::kKey, 0x2C7A},
      {"0", 39, kNone, Action::kKey, 0x0B30},
      {"/", 56, kNone, Action::kKey, 0x352F},
      {"Shift+/", 56, kShift, Action::kKey, 0x353F},
      {"'", 52, kNone, Action::kKey, 0x2827},
      {"Ctrl+a", 4, kCtrl, Action::kKey, 0x1E01},
      {"Ctrl+Enter", 40, kCtrl, Action::kKey, 0x1C0A},
      {"Alt+a", 4, kAlt, Action::kKey, 0x1E00},
      {"Alt+1", 30, kAlt, Action::kKey, 0x7800},
      {"F1", 58, kNone, Action::kKey, 0x3B00},
      {"Shift+F1", 58, kShift, Action::kKey, 0x5400},
      {"Ctrl+F1", 58, kCtrl, Action::kKey, 0x5E00},
      {"Alt+F10", 67, kAlt, Action::kKey, 0x7100},
      {"F12", 69, kNone, Action::kKey, 0x8600},
      {"Up", 82, kNone, Action::kKey, 0x4800},
      {"Ctrl+Left", 80, kCtrl, Action::kKey, 0x7300},
      {"Delete", 76, kNone, Action::kKey, 0x5300},
      {"Keypad 8 with Num Lock", 96, kNum, Action::kKey, 0x4838},
      {"Keypad 8 without", 96, kNone, Action::kKey, 0x4800},
      {"Keypad 8, Num Lock and Shift", 96, {true, false, false, false, true}, Action::kKey, 0x4800},
      {"Keypad Enter", 88, kNone, Action::kKey, 0x1C0D},
      {"Keypad -", 86, kNone, Action::kKey, 0x4A2D},
      {"Ctrl+C", 6, kCtrl, Action::kCtrlBreak, 0},
      {"Ctrl+Pause", 72, kCtrl, Action::kCtrlBreak, 0},
      {"Pause alone", 72, kNone, Action::kNone, 0},
      {"Alt+Enter", 40, kAlt, Action::kToggleFullscreen, 0},
      {"Left Ctrl alone", 224, kCtrl, Action::kNone, 0},
      {"Keypad 5 without Num Lock", 93, kNone, Action::kNone, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyResult r = TranslateKey(c.usage, c.mods);
    EXPECT_EQ(r.action, c.action);
    EXPECT_EQ(r.word, c.word) << std::hex << r.word;
  }
}

}  // namespace
}  // namespace mv::interactive
