#include "frontend/headless/script.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "support/scenario.h"

namespace mv {
namespace {

ScriptAction ParseOne(const std::string& line) {
  Script script;
  std::optional<ScriptError> error = ParseScript(line, script);
  EXPECT_EQ(error.value_or(ScriptError{}).message, "") << line;
  EXPECT_EQ(script.actions.size(), 1u) << line;
  return script.actions.empty() ? ScriptAction{} : script.actions[0];
}

TEST(Script, GoodLines) {
  struct Case {
    std::string line;
    ActionKind kind;
    int x, y;
    bool has_position;
    uint8_t buttons;
    uint32_t duration_ms;
    uint16_t step_code;
    std::string path;
  };
  const Case cases[] = {
      {"move 10 20", ActionKind::kMove, 10, 20, false, 0, 0, 0, ""},
      {"  move   -5 700  # far off", ActionKind::kMove, -5, 700, false, 0, 0, 0, ""},
      {"down left", ActionKind::kDown, 0, 0, false, 1, 0, 0, ""},
      {"up both", ActionKind::kUp, 0, 0, false, 3, 0, 0, ""},
      {"down middle", ActionKind::kDown, 0, 0, false, 4, 0, 0, ""},
      {"click right", ActionKind::kClick, 0, 0, false, 2, 0, 0, ""},
      {"CLICK Left 300 200", ActionKind::kClick, 300, 200, true, 1, 0, 0, ""},
      {"wait 0", ActionKind::kWait, 0, 0, false, 0, 0, 0, ""},
      {"wait 4000000000", ActionKind::kWait, 0, 0, false, 0, 4000000000u, 0, ""},
      {"wait-step 0c09", ActionKind::kWaitStep, 0, 0, false, 0, 60000, 0x0C09, ""},
      {"wait-step 1005 250", ActionKind::kWaitStep, 0, 0, false, 0, 250, 0x1005, ""},
      {"shot out/a#1.png", ActionKind::kShot, 0, 0, false, 0, 0, 0, "out/a#1.png"},
  };
  for (const Case& c : cases) {
    ScriptAction a = ParseOne(c.line);
    EXPECT_EQ(a.kind, c.kind) << c.line;
    EXPECT_EQ(a.x, c.x) << c.line;
    EXPECT_EQ(a.y, c.y) << c.line;
    EXPECT_EQ(a.has_position, c.has_position) << c.line;
    EXPECT_EQ(a.buttons, c.buttons) << c.line;
    EXPECT_EQ(a.duration_ms, c.duration_ms) << c.line;
    EXPECT_EQ(a.step_code, c.step_code) << c.line;
    EXPECT_EQ(a.path, c.path) << c.line;
  }
}

TEST(Script, KeysBecomeTheWordsTheBiosBuffers) {
  struct Case {
    std::string name;
    uint16_t word;
  };
  const Case cases[] = {
      {"enter", 0x1C0D},     {"ESC", 0x011B},  {"space", 0x3920}, {"tab", 0x0F09},
      {"backspace", 0x0E08}, {"a", 0x1E61},    {"A", 0x1E41},     {"1", 0x0231},
      {"?", 0x353F},         {"0x0d", 0x1C0D}, {"0x1b", 0x011B},  {"0x03", 0x2E03},
      {"0x3b00", 0x3B00},    {"0xE0", 0x23E0}, {"ф", 0x1EE4},     {"Я", 0x2C9F},
      {"ё", 0x29F1},         {"░", 0x00B0},
  };
  for (const Case& c : cases) {
    ScriptAction a = ParseOne("key " + c.name);
    EXPECT_EQ(a.kind, ActionKind::kKey) << c.name;
    EXPECT_FALSE(a.ctrl_break) << c.name;
    EXPECT_EQ(a.key_word, c.word) << c.name << " gave " << std::hex << a.key_word;
  }
  EXPECT_TRUE(ParseOne("key ctrl-break").ctrl_break);
}

TEST(Script, BadLinesNameTheirLineAndFault) {
  struct Case {
    std::string text;
    int line;
    std::string message;
  };
  const Case cases[] = {
      {"jump 1 2", 1, "unknown action 'jump'"},
      {"# setup\n\nmove 1\n", 3, "move: missing argument"},
      {"move 1 2\nmove 1 two", 2, "move: bad number 'two'"},
      {"move 40000 0", 1, "move: bad number '40000'"},
      {"move 1 2 3", 1, "move: unexpected '3'"},
      {"down centre", 1, "down: bad button 'centre' (left, right, both or middle)"},
      {"click left 5", 1, "click: missing argument"},
      {"wait -1", 1, "wait: bad number of milliseconds '-1'"},
      {"wait 1.5", 1, "wait: bad number of milliseconds '1.5'"},
      {"wait 5000000000", 1, "wait: bad number of milliseconds '5000000000'"},
      {"wait-step 123", 1, "wait-step: bad step code '123' (four hex digits)"},
      {"wait-step 0x12", 1, "wait-step: bad step code '0x12' (four hex digits)"},
      {"wait-step 1234 soon", 1, "wait-step: bad number of milliseconds 'soon'"},
      {"key", 1, "key: missing argument"},
      {"key F1", 1, "key: bad key name 'F1'"},
      {"key 0x12345", 1, "key: bad key name '0x12345'"},
      {"key €", 1, "key: bad key name '€'"},
      {"wait 1\r\nshot\r\n", 2, "shot: missing argument"},
  };
  for (const Case& c : cases) {
    Script script;
    std::optional<ScriptError> error = ParseScript(c.text, script);
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->line, c.line) << c.text;
    EXPECT_EQ(error->message, c.message) << c.text;
  }
}

TEST(Script, CommentsBlankLinesAndLineNumbers) {
  Script script;
  ASSERT_EQ(ParseScript("# title\n\n   \nmove 1 1 # there\n\t# indented\nkey enter", script),
            std::nullopt);
  ASSERT_EQ(script.actions.size(), 2u);
  EXPECT_EQ(script.actions[0].line, 4);
  EXPECT_EQ(script.actions[1].line, 6);
}

TEST(Script, LoadNamesTheFile) {
  test::TempDir dir;
  Script script;
  test::WriteFile(dir / "s.txt", "wait 1\nwiat 2\n");
  EXPECT_EQ(LoadScript((dir / "s.txt").string(), script).value_or(""),
            (dir / "s.txt").string() + ":2: unknown action 'wiat'");
  EXPECT_EQ(LoadScript((dir / "none.txt").string(), script).value_or(""),
            "cannot read the script " + (dir / "none.txt").string());
  EXPECT_NE(LoadScript(dir.path().string(), script), std::nullopt);
}

TEST(Script, LinesAreBoundedInLength) {
  test::TempDir dir;
  const std::string path = (dir / "s.txt").string();
  const std::string longest_comment = "#" + std::string(kMaxScriptLineBytes - 1, 'x');
  struct Case {
    std::string path, text, error;  // no text: the path is read as it is
  };
  const Case cases[] = {
      {path, "wait 1\n" + longest_comment + "\nwait 2", ""},
      {path, "wait 1\n" + longest_comment + "x\nwait 2\n",
       path + ":2: line longer than 4096 bytes"},
      {path, "wait 1\n" + std::string(100'000, ' '), path + ":2: line longer than 4096 bytes"},
      {"/dev/zero", "", "/dev/zero:1: line longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    if (!c.text.empty()) test::WriteFile(c.path, c.text);
    Script script;
    EXPECT_EQ(LoadScript(c.path, script).value_or(""), c.error);
  }
}

// A script from a pipe arrives in pieces that do not end at lines or at the
// reader's blocks; every line of it is taken, the last included.
TEST(Script, AScriptFromAPipeIsTakenWhole) {
  test::TempDir dir;
  const std::string path = (dir / "pipe").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::string text;
  for (int i = 1; i <= 3000; ++i) text += "wait " + std::to_string(i) + "\n";
  text += "wait 7";  // no newline at the end
  std::thread writer([&] {
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (size_t at = 0; at < text.size();) {
      const ssize_t put = write(fd, text.data() + at, std::min<size_t>(999, text.size() - at));
      if (put <= 0) break;
      at += size_t(put);
    }
    close(fd);
  });
  Script script;
  const std::optional<std::string> error = LoadScript(path, script);
  writer.join();
  EXPECT_EQ(error, std::nullopt);
  ASSERT_EQ(script.actions.size(), 3001u);
  EXPECT_EQ(script.actions.back().line, 3001);
  EXPECT_EQ(script.actions[2999].line, 3000);
}

}  // namespace
}  // namespace mv
