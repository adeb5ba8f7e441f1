#include "frontend/headless/script.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "frontend/program/console_text.h"
#include "host/stop_request.h"
#include "machine/keyboard.h"

namespace mv {

namespace fs = std::filesystem;

namespace {

// Rows of the keyboard as the BIOS numbers its keys: the first character of a
// row has the scan code given, each next one the code after it.
struct KeyRow {
  uint8_t first_scan;
  std::u32string_view plain, shifted, cyrillic;
};

constexpr std::array<KeyRow, 5> kRows = {{
    {0x02, U"1234567890-=", U"!@#$%^&*()_+", U""},
    {0x10, U"qwertyuiop[]", U"QWERTYUIOP{}", U"йцукенгшщзхъ"},
    {0x1E, U"asdfghjkl;'`", U"ASDFGHJKL:\"~", U"фывапролджэё"},
    {0x2C, U"zxcvbnm,./", U"ZXCVBNM<>?", U"ячсмитьбю"},
    {0x2B, U"\\", U"|", U""},
}};

std::optional<uint8_t> ScanOfPrintable(char32_t cp) {
  if (cp == U' ') return 0x39;
  // Cyrillic capitals lie 20h (Ё: 50h) below their small letters.
  char32_t small = cp;
  if (cp >= 0x410 && cp <= 0x42F) small = cp + 0x20;
  if (cp == 0x401) small = 0x451;
  for (const KeyRow& row : kRows) {
    for (auto [keys, wanted] :
         {std::pair{row.plain, cp}, std::pair{row.shifted, cp}, std::pair{row.cyrillic, small}}) {
      size_t at = keys.find(wanted);
      if (at != std::u32string_view::npos) return uint8_t(row.first_scan + at);
    }
  }
  return std::nullopt;
}

// Control characters come from Ctrl with a key, or from a key of their own.
uint8_t ScanOfControl(uint8_t c) {
  switch (c) {
    case 0x00:
      return 0x03;  // Ctrl+@
    case 0x08:
      return 0x0E;  // Backspace
    case 0x09:
      return 0x0F;  // Tab
    case 0x0A:
    case 0x0D:
      return 0x1C;  // (Ctrl+)Enter
    case 0x1B:
      return 0x01;  // Esc
    case 0x1C:
      return 0x2B;  // Ctrl+Backslash
    case 0x1D:
      return 0x1B;  // Ctrl+]
    case 0x1E:
      return 0x07;  // Ctrl+^
    case 0x1F:
      return 0x0C;  // Ctrl+_
    case 0x7F:
      return 0x0E;  // Ctrl+Backspace
    default:
      return ScanOfPrintable(U'a' + (c - 1)).value_or(0);  // Ctrl+letter
  }
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

template <typename T>
bool ParseInteger(std::string_view text, T& value, int base = 10) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

bool IsHex(std::string_view text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return !text.empty();
}

std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i == line.size() || line[i] == '#') break;
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    words.push_back(line.substr(start, i - start));
  }
  return words;
}

struct LineParser {
  std::vector<std::string_view> words;
  std::optional<std::string> error;

  std::string_view action() const { return words[0]; }

  bool want_count(size_t min_args, size_t max_args) {
    size_t args = words.size() - 1;
    if (args < min_args) {
      error = std::string(action()) + ": missing argument";
    } else if (args > max_args) {
      error = std::string(action()) + ": unexpected '" + std::string(words[max_args + 1]) + "'";
    }
    return !error;
  }

  bool coordinate(size_t index, int& value) {
    if (ParseInteger(words[index], value) && value >= -32768 && value <= 32767) return true;
    error = std::string(action()) + ": bad number '" + std::string(words[index]) + "'";
    return false;
  }

  bool milliseconds(size_t index, uint32_t& value) {
    if (ParseInteger(words[index], value)) return true;
    error =
        std::string(action()) + ": bad number of milliseconds '" + std::string(words[index]) + "'";
    return false;
  }

  bool buttons(size_t index, uint8_t& bits) {
    std::string name = Lower(words[index]);
    if (name == "left")
      bits = 1;
    else if (name == "right")
      bits = 2;
    else if (name == "both")
      bits = 3;
    else if (name == "middle")
      bits = 4;
    else
      error = std::string(action()) + ": bad button '" + std::string(words[index]) +
              "' (left, right, both or middle)";
    return !error;
  }
};

std::optional<std::string> ParseLine(std::vector<std::string_view> words, ScriptAction& a) {
  LineParser p{std::move(words), std::nullopt};
  const std::string action = Lower(p.action());
  if (action == "move") {
    a.kind = ActionKind::kMove;
    if (p.want_count(2, 2) && p.coordinate(1, a.x)) p.coordinate(2, a.y);
  } else if (action == "down" || action == "up") {
    a.kind = action == "down" ? ActionKind::kDown : ActionKind::kUp;
    if (p.want_count(1, 1)) p.buttons(1, a.buttons);
  } else if (action == "click") {
    a.kind = ActionKind::kClick;
    if (p.want_count(1, 3) && p.buttons(1, a.buttons) && p.words.size() > 2) {
      a.has_position = true;
      if (p.want_count(3, 3) && p.coordinate(2, a.x)) p.coordinate(3, a.y);
    }
  } else if (action == "key") {
    a.kind = ActionKind::kKey;
    if (p.want_count(1, 1)) {
      if (Lower(p.words[1]) == "ctrl-break") {
        a.ctrl_break = true;
      } else if (std::optional<uint16_t> word = KeyWordForName(p.words[1])) {
        a.key_word = *word;
      } else {
        p.error = "key: bad key name '" + std::string(p.words[1]) + "'";
      }
    }
  } else if (action == "wait") {
    a.kind = ActionKind::kWait;
    if (p.want_count(1, 1)) p.milliseconds(1, a.duration_ms);
  } else if (action == "wait-step") {
    a.kind = ActionKind::kWaitStep;
    a.duration_ms = kDefaultWaitStepLimitMs;
    if (p.want_count(1, 2)) {
      std::string_view code = p.words[1];
      if (code.size() != 4 || !IsHex(code) || !ParseInteger(code, a.step_code, 16))
        p.error = "wait-step: bad step code '" + std::string(code) + "' (four hex digits)";
      else if (p.words.size() > 2)
        p.milliseconds(2, a.duration_ms);
    }
  } else if (action == "shot") {
    a.kind = ActionKind::kShot;
    if (p.want_count(1, 1)) a.path = std::string(p.words[1]);
  } else {
    p.error = "unknown action '" + std::string(p.action()) + "'";
  }
  return p.error;
}

}  // namespace

uint16_t KeyWordForCharacter(uint8_t c) {
  uint8_t scan = 0;
  if (c < 0x20 || c == 0x7F)
    scan = ScanOfControl(c);
  else
    scan = ScanOfPrintable(Cp866ToUnicode(c)).value_or(0);  // others come by Alt+keypad: scan 0
  return uint16_t(scan << 8 | c);
}

std::optional<uint16_t> KeyWordForName(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "enter") return scan::kEnter;
  if (lower == "esc") return scan::kEsc;
  if (lower == "space") return scan::kSpace;
  if (lower == "tab") return KeyWordForCharacter(0x09);
  if (lower == "backspace") return KeyWordForCharacter(0x08);
  if (lower.starts_with("0x") && IsHex(lower.substr(2))) {
    std::string_view digits = std::string_view(lower).substr(2);
    uint16_t value = 0;
    if (digits.size() <= 2 && ParseInteger(digits, value, 16))
      return KeyWordForCharacter(uint8_t(value));
    if (digits.size() <= 4 && ParseInteger(digits, value, 16)) return value;
    return std::nullopt;
  }
  std::string_view rest = name;
  std::optional<char32_t> cp = TakeUtf8(rest);
  if (!cp || !rest.empty() || *cp < 0x21) return std::nullopt;
  std::optional<uint8_t> c = UnicodeToCp866(*cp);
  if (!c || *c == 0x7F) return std::nullopt;
  return KeyWordForCharacter(*c);
}

namespace {

// One line into an action; false for a line that holds none.
bool ParseOneLine(std::string_view line, int line_number, ScriptAction& action,
                  std::optional<ScriptError>& error) {
  std::vector<std::string_view> words = SplitWords(line);
  if (words.empty()) return false;
  action = ScriptAction{};
  action.line = line_number;
  if (std::optional<std::string> message = ParseLine(std::move(words), action))
    error = ScriptError{line_number, *message};
  return true;
}

std::string TooLongMessage() {
  return "line longer than " + std::to_string(kMaxScriptLineBytes) + " bytes";
}

}  // namespace

// Lines of a file read a block at a time, each at most kMaxScriptLineBytes.
class ScriptFile::Lines {
 public:
  enum class Result { kLine, kEnd, kTooLong, kReadError, kStopped };

  explicit Lines(std::FILE* file) : file_(file) {
    struct stat info {};
    pipe_ = fstat(fileno(file), &info) == 0 && !S_ISREG(info.st_mode);
  }

  Result next(std::string& line) {
    line.clear();
    ++number_;
    for (;;) {
      if (at_ == filled_) {
        filled_ = ended_ ? 0 : fill();
        at_ = 0;
        if (stopped_) return Result::kStopped;
        if (filled_ == 0) {
          if (failed_) return Result::kReadError;
          return line.empty() ? Result::kEnd : Result::kLine;
        }
      }
      const char* start = block_.data() + at_;
      const auto* end = static_cast<const char*>(std::memchr(start, '\n', filled_ - at_));
      const size_t take = end ? size_t(end - start) : filled_ - at_;
      if (line.size() + take > kMaxScriptLineBytes) return Result::kTooLong;
      line.append(start, take);
      at_ += take;
      if (end) {
        ++at_;
        return Result::kLine;
      }
    }
  }

  int number() const { return number_; }

  // From the first line again, the file having been put back to its start.
  void restart() {
    filled_ = at_ = 0;
    ended_ = failed_ = false;
    number_ = 0;
  }

 private:
  size_t fill() {
    if (!pipe_) {
      // A short read is the end: reading on would only ask again.
      for (;;) {
        const ssize_t got = ::read(fileno(file_), block_.data(), block_.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        ended_ = size_t(got) < block_.size();
        return size_t(got);
      }
      failed_ = true;
      return 0;
    }
    // A pipe may stay quiet for as long as its writer likes: what comes is
    // taken as it comes, and a stop asked for meanwhile is seen within the
    // wait's bound (a signal alone would only restart a blocking read).
    for (;;) {
      if (StopRequested()) {
        stopped_ = true;
        return 0;
      }
      pollfd ready{fileno(file_), POLLIN, 0};
      const int events = poll(&ready, 1, kStopCheckMs);
      if (events < 0 && errno != EINTR) break;
      if (events <= 0) continue;
      const ssize_t got = ::read(fileno(file_), block_.data(), block_.size());
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got < 0) break;
      ended_ = got == 0;
      return size_t(got);
    }
    failed_ = true;
    return 0;
  }

  static constexpr int kStopCheckMs = 200;
  std::FILE* file_;
  bool pipe_ = false, stopped_ = false, failed_ = false;
  // Not cleared: only what a read filled is looked at, and a short script
  // then touches one page of it.
  std::array<char, 16384> block_;
  size_t filled_ = 0, at_ = 0;
  bool ended_ = false;
  int number_ = 0;
};

ScriptFile::ScriptFile(std::FILE* file, std::string path, size_t actions,
                       std::unique_ptr<Lines> lines)
    : file_(file), path_(std::move(path)), actions_(actions), lines_(std::move(lines)) {
  lines_->restart();
}

ScriptFile::~ScriptFile() {
  std::fclose(file_);
}

bool ScriptFile::next(ScriptAction& action, std::optional<std::string>& error) {
  const std::string changed = " (the script changed during the run)";
  std::string line;
  for (;;) {
    const Lines::Result got = lines_->next(line);
    const std::string where = path_ + ":" + std::to_string(lines_->number()) + ": ";
    if (got == Lines::Result::kReadError || got == Lines::Result::kStopped) {
      error = "cannot read the script " + path_;
      return false;
    }
    if (got == Lines::Result::kTooLong) {
      error = where + TooLongMessage() + changed;
      return false;
    }
    if (got == Lines::Result::kEnd) {
      if (taken_ != actions_) error = "the script " + path_ + " ended early" + changed;
      return false;
    }
    std::optional<ScriptError> bad;
    if (!ParseOneLine(line, lines_->number(), action, bad)) continue;
    if (bad) {
      error = where + bad->message + changed;
      return false;
    }
    ++taken_;
    return true;
  }
}

std::optional<ScriptError> ParseScript(std::string_view text, Script& out) {
  out.actions.clear();
  out.file.reset();
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ScriptAction action;
    std::optional<ScriptError> error;
    if (!ParseOneLine(line, line_number, action, error)) continue;
    if (error) return error;
    out.actions.push_back(std::move(action));
  }
  return std::nullopt;
}

std::optional<std::string> LoadScript(const std::string& path, Script& out) {
  out.actions.clear();
  out.file.reset();
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  std::FILE* file = fs::is_directory(status) ? nullptr : std::fopen(path.c_str(), "rb");
  if (!file) return "cannot read the script " + path;
  // Read a block at a time already: a buffer of the stream's own would only copy.
  std::setvbuf(file, nullptr, _IONBF, 0);
  // Only a regular file can be read again from its start.
  const bool read_again = fs::is_regular_file(status);
  // On the heap: its block would take the stack pages under it.
  auto lines_owner = std::make_unique<ScriptFile::Lines>(file);
  ScriptFile::Lines& lines = *lines_owner;
  std::string line;
  size_t actions = 0;
  std::optional<std::string> failure;
  for (;;) {
    const ScriptFile::Lines::Result got = lines.next(line);
    const std::string where = path + ":" + std::to_string(lines.number()) + ": ";
    if (got == ScriptFile::Lines::Result::kEnd) break;
    if (got == ScriptFile::Lines::Result::kReadError) {
      failure = "cannot read the script " + path;
      break;
    }
    if (got == ScriptFile::Lines::Result::kStopped) {
      failure = "stopped while waiting for the script " + path + "; the lesson never began";
      break;
    }
    if (got == ScriptFile::Lines::Result::kTooLong) {
      failure = where + TooLongMessage();
      break;
    }
    ScriptAction action;
    std::optional<ScriptError> error;
    if (!ParseOneLine(line, lines.number(), action, error)) continue;
    if (error) {
      failure = where + error->message;
      break;
    }
    std::error_code same;
    if (action.kind == ActionKind::kShot && fs::equivalent(action.path, path, same)) {
      failure = where + "shot names the script " + path +
                ", which the shot would replace; give the shot a file of its own";
      break;
    }
    ++actions;
    if (!read_again) out.actions.push_back(std::move(action));
  }
  if (!failure && read_again && std::fseek(file, 0, SEEK_SET) != 0)
    failure = "cannot read the script " + path;
  if (failure || !read_again) {
    std::fclose(file);
    if (failure) out.actions.clear();
    return failure;
  }
  out.file = std::make_shared<ScriptFile>(file, path, actions, std::move(lines_owner));
  return std::nullopt;
}

}  // namespace mv
