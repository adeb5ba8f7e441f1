#pragma once
// The input script of a headless run: one action a line, "#" starts a comment.
#include <cstdint>
#include <cstdio>
#include <memory>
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

struct ScriptError {
  int line = 0;
  std::string message;
};

// The longest line a script may have. A longer one is an error, so that a
// file without line ends (a device, a stray binary) cannot fill memory.
constexpr size_t kMaxScriptLineBytes = 4096;

// A script file that was checked whole and is read again, line by line, as
// the run takes its actions: a script of any length costs the same memory.
class ScriptFile {
 public:
  class Lines;  // bounded lines of a file, for the check and the run alike

  // The file read from its start again by `lines`, which the check read it with.
  ScriptFile(std::FILE* file, std::string path, size_t actions, std::unique_ptr<Lines> lines);
  ~ScriptFile();
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // The next action into `action`, or false at the end. The message of a
  // failure (the file changed under the run) names the file and line.
  bool next(ScriptAction& action, std::optional<std::string>& error);

 private:
  std::FILE* file_;
  std::string path_;
  size_t actions_ = 0;  // how many the check found
  size_t taken_ = 0;
  std::unique_ptr<Lines> lines_;
};

struct Script {
  // A script parsed in memory; empty when it comes from `file`.
  std::vector<ScriptAction> actions;
  std::shared_ptr<ScriptFile> file;
};

constexpr uint32_t kClickHoldMs = 100;
constexpr uint32_t kDefaultWaitStepLimitMs = 60'000;

std::optional<ScriptError> ParseScript(std::string_view text, Script& out);
// Checks a script file whole. A regular file is then read again as the run
// goes (out.file); anything else (a pipe) is kept parsed in out.actions. The
// message of a failure names the file and, for a bad line, its number.
std::optional<std::string> LoadScript(const std::string& path, Script& out);

// The keyboard word for a key name of the script, if it is one.
std::optional<uint16_t> KeyWordForName(std::string_view name);
// The word the BIOS puts in its buffer for a character typed on the keyboard.
uint16_t KeyWordForCharacter(uint8_t cp866_char);

}  // namespace mv
