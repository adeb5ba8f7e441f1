#pragma once
// A browser's KeyboardEvent.code names the physical key, whatever the layout,
// as the USB usage does; this turns the name into the usage number the key
// map takes. No browser here, so the table is tested natively.
#include <array>
#include <string_view>

namespace mv::interactive {

namespace dom_detail {

struct NamedKey {
  std::string_view code;
  int usage;
};

// Codes whose usage does not follow from a run of letters or digits.
constexpr std::array<NamedKey, 57> kNamedKeys = {{
    {"Enter", 40},          {"Escape", 41},
    {"Backspace", 42},      {"Tab", 43},
    {"Space", 44},          {"Minus", 45},
    {"Equal", 46},          {"BracketLeft", 47},
    {"BracketRight", 48},   {"Backslash", 49},
    {"IntlHash", 50},       {"Semicolon", 51},
    {"Quote", 52},          {"Backquote", 53},
    {"Comma", 54},          {"Period", 55},
    {"Slash", 56},          {"CapsLock", 57},
    {"PrintScreen", 70},    {"ScrollLock", 71},
    {"Pause", 72},          {"Insert", 73},
    {"Home", 74},           {"PageUp", 75},
    {"Delete", 76},         {"End", 77},
    {"PageDown", 78},       {"ArrowRight", 79},
    {"ArrowLeft", 80},      {"ArrowDown", 81},
    {"ArrowUp", 82},        {"NumLock", 83},
    {"NumpadDivide", 84},   {"NumpadMultiply", 85},
    {"NumpadSubtract", 86}, {"NumpadAdd", 87},
    {"NumpadEnter", 88},    {"NumpadDecimal", 99},
    {"IntlBackslash", 100}, {"ContextMenu", 101},
    {"NumpadEqual", 103},   {"Cancel", 155},
    {"ControlLeft", 224},   {"ShiftLeft", 225},
    {"AltLeft", 226},       {"MetaLeft", 227},
    {"ControlRight", 228},  {"ShiftRight", 229},
    {"AltRight", 230},      {"MetaRight", 231},
    {"OSLeft", 227},        {"OSRight", 231},
    {"NumpadComma", 133},   {"IntlRo", 135},
    {"KanaMode", 136},      {"IntlYen", 137},
    {"Lang1", 144},
}};

constexpr int DigitOf(char c) {
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

}  // namespace dom_detail

// The USB usage of a KeyboardEvent.code, or 0 for a code no PC keyboard has.
constexpr int UsageFromDomCode(std::string_view code) {
  using namespace dom_detail;
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return 4 + (code[3] - 'A');
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && DigitOf(code[5]) >= 0)
    return code[5] == '0' ? 39 : 29 + DigitOf(code[5]);
  if (code.size() == 7 && code.substr(0, 6) == "Numpad" && DigitOf(code[6]) >= 0)
    return code[6] == '0' ? 98 : 88 + DigitOf(code[6]);
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int n = 0;
    for (char c : code.substr(1)) {
      if (DigitOf(c) < 0) return 0;
      n = n * 10 + DigitOf(c);
    }
    if (n >= 1 && n <= 12) return 57 + n;
    if (n >= 13 && n <= 24) return 104 + (n - 13);
    return 0;
  }
  for (const NamedKey& k : kNamedKeys)
    if (k.code == code) return k.usage;
  return 0;
}

}  // namespace mv::interactive
