#pragma once
// The input script of a headless run: one action a line, "#" starts a comment.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

enum class ActionKind : uint8_t { kMove, kDown, kUp, kClick, kKey, kWait, kWaitStep, kShot };

struct ScriptAction {
  ActionKind kind = ActionKind::kWait;
  int line = 0;               // where it stands in the script, for messages
  int x = 0, y = 0;           // move, click
  bool has_position = false;  // click with X Y
  uint8_t buttons = 0;        // down, up, click: bit 0 left, 1 right, 2 middle
  uint16_t key_word = 0;      // key: scan code (high byte) and character (low byte)
  bool ctrl_break = false;    // key ctrl-break
  uint32_t duration_ms = 0;   // wait; wait-step: its limit
  uint16_t step_code = 0;     // wait-step
  std::string path;           // shot
};

struct Script {
  std::vector<ScriptAction> actions;
};

struct ScriptError {
  int line = 0;
  std::string message;
};

constexpr uint32_t kClickHoldMs = 100;
constexpr uint32_t kDefaultWaitStepLimitMs = 60'000;

std::optional<ScriptError> ParseScript(std::string_view text, Script& out);
// Reads and parses a script file. The message of a failure names the file and,
// for a bad line, its number.
std::optional<std::string> LoadScript(const std::string& path, Script& out);

// The keyboard word for a key name of the script, if it is one.
std::optional<uint16_t> KeyWordForName(std::string_view name);
// The word the BIOS puts in its buffer for a character typed on the keyboard.
uint16_t KeyWordForCharacter(uint8_t cp866_char);

}  // namespace mv
