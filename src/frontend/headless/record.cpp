#include "frontend/headless/record.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <limits>

#include "frontend/headless/script.h"
#include "frontend/program/console_text.h"
#include "machine/machine.h"

namespace mv {

namespace {

constexpr std::array<std::string_view, 3> kButtonNames = {"left", "right", "middle"};

std::string Hex(uint16_t value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%0*X", digits, unsigned(value));
  return text;
}

bool PlainInShell(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         std::string_view("@%+=:,./_-").find(char(c)) != std::string_view::npos;
}

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

std::string JoinQuoted(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += ShellQuote(argument);
  }
  return line;
}

}  // namespace

std::string ScriptKeyName(uint16_t key_word) {
  std::vector<std::string> names = {"enter", "esc", "space", "tab", "backspace"};
  const uint8_t c = uint8_t(key_word);
  // "#" would begin a comment.
  if (c > 0x20 && c != '#' && c != 0x7F) {
    std::string character;
    AppendUtf8(character, Cp866ToUnicode(c));
    names.push_back(character);
  }
  names.push_back(Hex(c, 2));
  for (const std::string& name : names)
    if (KeyWordForName(name) == key_word) return name;
  return Hex(key_word, 4);
}

std::string ShellQuote(std::string_view argument) {
  if (argument.empty()) return "''";
  bool plain = true, control = false;
  for (unsigned char c : argument) {
    plain = plain && PlainInShell(c);
    control = control || IsControl(c);
  }
  if (plain) return std::string(argument);
  std::string quoted;
  if (!control) {
    quoted = "'";
    for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  quoted = "$'";
  for (unsigned char c : argument) {
    if (c == '\\' || c == '\'') {
      quoted += '\\';
      quoted += char(c);
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (IsControl(c)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(c));
      quoted += escape;
    } else {
      quoted += char(c);
    }
  }
  return quoted + "'";
}

std::vector<std::string> ReplayCommandLine(const std::vector<std::string>& command_line) {
  std::vector<std::string> rest;
  std::string record_path;
  bool options_ended = false;
  for (size_t i = 1; i < command_line.size(); ++i) {
    const std::string& argument = command_line[i];
    if (options_ended || argument == "--" || !argument.starts_with("--")) {
      options_ended = options_ended || argument == "--";
      rest.push_back(argument);
      continue;
    }
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    if (name == "--fullscreen") continue;
    if (name != "--record" && name != "--scale") {
      rest.push_back(argument);
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < command_line.size() && !command_line[i + 1].starts_with("--")) {
      value = command_line[++i];
    }
    if (name == "--record") record_path = value;
  }
  std::vector<std::string> replay = {command_line.empty() ? "morvanel" : command_line[0],
                                     "--headless", "--script", record_path};
  replay.insert(replay.end(), rest.begin(), rest.end());
  return replay;
}

std::string RecordingHeader(const std::vector<std::string>& command_line, std::string_view version,
                            std::string_view date) {
  std::string header = "# Input of a MORVANEL run in the window, recorded by ";
  header.append(version).append(" on ").append(date).append("\n");
  header += "# recorded with: " + JoinQuoted(command_line) + "\n";
  header += "# replay with:   " + JoinQuoted(ReplayCommandLine(command_line)) + "\n";
  header +=
      "# in the same directories, with the same pictures and module files. Waits count\n"
      "# time as a headless run does: 1 ms at every input poll, and each delay.\n";
  return header;
}

std::string LocalDateText() {
  const std::time_t now = std::time(nullptr);
  char text[64] = "";
  if (const std::tm* local = std::localtime(&now))
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", local);
  return text;
}

void InputRecorder::advance(uint64_t ms) {
  if (finished_) return;
  write_pending_move();
  // A poll's lines are complete once the next poll begins: written out then,
  // a recording cut short by a crash still holds all but the last poll.
  if (unflushed_) {
    out_.flush();
    unflushed_ = false;
  }
  now_ms_ += ms;
  if (!clock_started_) {
    // A replay begins its first action at its first poll or delay.
    clock_started_ = true;
    replay_at_ms_ = now_ms_;
  }
}

void InputRecorder::pointer_moved(int from_x, int from_y, int to_x, int to_y) {
  if (finished_) return;
  if (!move_pending_) {
    move_pending_ = true;
    move_from_x_ = from_x;
    move_from_y_ = from_y;
  }
  move_to_x_ = to_x;
  move_to_y_ = to_y;
}

void InputRecorder::write_pending_move() {
  if (!move_pending_) return;
  move_pending_ = false;
  if (move_to_x_ == move_from_x_ && move_to_y_ == move_from_y_) return;
  at_now("move " + std::to_string(move_to_x_) + " " + std::to_string(move_to_y_));
}

void InputRecorder::buttons_changed(uint8_t before, uint8_t after) {
  if (finished_) return;
  write_pending_move();
  for (size_t b = 0; b < kButtonNames.size(); ++b) {
    const uint8_t bit = uint8_t(1u << b);
    if ((before ^ after) & bit)
      at_now(std::string((after & bit) ? "down " : "up ").append(kButtonNames[b]));
  }
}

void InputRecorder::key(uint16_t key_word) {
  if (finished_) return;
  write_pending_move();
  at_now("key " + ScriptKeyName(key_word));
}

void InputRecorder::ctrl_break() {
  if (finished_) return;
  write_pending_move();
  at_now("key ctrl-break");
}

void InputRecorder::comment(std::string_view text) {
  if (finished_) return;
  write_pending_move();
  std::string line = "# ";
  for (char c : text) line += IsControl(static_cast<unsigned char>(c)) ? ' ' : c;
  at_now(line);
}

void InputRecorder::finish() {
  if (finished_) return;
  write_pending_move();
  at_now("# the recorded run ended here");
  out_.flush();
  finished_ = true;
}

void InputRecorder::at_now(std::string_view text) {
  write_wait_to_now();
  out_ << text << '\n';
  unflushed_ = true;
}

void InputRecorder::write_wait_to_now() {
  // A wait that does not fit the script's numbers goes in parts; each part
  // begins where the last ended, which an idle module's polls keep exact.
  constexpr uint64_t kLongestWaitMs = std::numeric_limits<uint32_t>::max();
  for (uint64_t left_ms = now_ms_ - replay_at_ms_; left_ms > 0;) {
    const uint64_t part_ms = std::min(left_ms, kLongestWaitMs);
    out_ << "wait " << part_ms << '\n';
    left_ms -= part_ms;
  }
  replay_at_ms_ = now_ms_;
}

void RecordingInput::move_to(int x, int y) {
  const MouseDriver& mouse = machine_.mouse;
  const int from_x = mouse.x(), from_y = mouse.y();
  machine_input_.move_to(x, y);
  recorder_.pointer_moved(from_x, from_y, mouse.x(), mouse.y());
}

void RecordingInput::buttons(uint8_t held) {
  const uint8_t before = machine_.mouse.buttons();
  machine_input_.buttons(held);
  recorder_.buttons_changed(before, held);
}

void RecordingInput::key(uint16_t scan_and_char) {
  machine_input_.key(scan_and_char);
  recorder_.key(scan_and_char);
}

void RecordingInput::ctrl_break() {
  machine_input_.ctrl_break();
  recorder_.ctrl_break();
}

}  // namespace mv
