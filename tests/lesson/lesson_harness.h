#pragma once
// Runs the lesson in this process on a fresh virtual PC, fed by a script of
// input given at exact polls, and keeps what a test needs afterwards: the exit
// code, the step codes (runs of one code collapsed), pictures of the shown
// page taken on the way, and the state block.
#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lesson/entry.h"
#include "lesson/state.h"
#include "machine/machine.h"
#include "support/scenario.h"

namespace mv::test {

// One step of input. Actions take effect at the poll where they become due;
// Polls, Step and StateRead hold the actions after them.
struct Act {
  enum Kind { kMove, kDown, kUp, kKey, kPolls, kStep, kStateRead, kSnap, kCall };
  Kind kind = kPolls;
  int x = 0, y = 0;
  uint8_t buttons = 0;
  uint16_t key_word = 0;
  uint32_t polls = 0;          // kPolls: how many polls to hold, this one included
  uint16_t code = 0;           // kStep: hold until this code is written after the action before it
  std::function<void()> call;  // kCall: a look at the machine or the block at that poll
};

constexpr uint8_t kLeft = 1, kRight = 2, kBoth = 3;
constexpr uint16_t kEnterKey = 0x1C0D;

// The run stops when the script is used up and the lesson keeps polling, or
// when a wait for a step code lasts too long.
struct ScriptStop {
  std::string why;
};

class LessonFrontEnd : public NullFrontEnd {
 public:
  static constexpr uint32_t kIdlePollLimit = 20'000;
  static constexpr uint32_t kStepWaitLimit = 400'000;

  std::vector<Act> script;
  std::vector<std::pair<uint16_t, uint32_t>> steps;  // code, times in a row
  std::vector<IndexImage> snaps;

  void pump() override {
    NullFrontEnd::pump();
    while (next_ < script.size()) {
      const Act& a = script[next_];
      if (a.kind == Act::kPolls) {
        if (!holding_) holding_ = true, held_ = 0;
        if (held_++ < a.polls) return;
      } else if (a.kind == Act::kStateRead) {
        if (machine().mouse.polling_function() != 3) return;
      } else if (a.kind == Act::kStep) {
        if (!seen_[a.code]) {
          if (++held_ > kStepWaitLimit) throw ScriptStop{"no step " + Hex(a.code) + Trail()};
          return;
        }
      } else {
        Apply(a);
      }
      ++next_;
      holding_ = false;
      held_ = 0;
      seen_.reset();
    }
    if (++idle_ > kIdlePollLimit) throw ScriptStop{"script used up" + Trail()};
  }

  void step_code(uint16_t code) override {
    seen_.set(code);
    if (!steps.empty() && steps.back().first == code)
      ++steps.back().second;
    else
      steps.push_back({code, 1});
  }

  // The step codes, one per run.
  std::vector<uint16_t> codes() const {
    std::vector<uint16_t> out;
    for (const auto& s : steps) out.push_back(s.first);
    return out;
  }
  uint32_t count(uint16_t code) const {
    uint32_t n = 0;
    for (const auto& s : steps)
      if (s.first == code) n += s.second;
    return n;
  }

  static std::string Hex(uint16_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", code);
    return text;
  }

 private:
  void Apply(const Act& a) {
    Machine& m = machine();
    switch (a.kind) {
      case Act::kMove:
        m.mouse.host_move_to(a.x, a.y);
        break;
      case Act::kDown:
        m.mouse.host_buttons(uint8_t(m.mouse.buttons() | a.buttons));
        break;
      case Act::kUp:
        m.mouse.host_buttons(uint8_t(m.mouse.buttons() & ~a.buttons));
        break;
      case Act::kKey:
        m.keyboard.push(a.key_word);
        break;
      case Act::kSnap: {
        IndexImage shot(640, 350);
        for (int y = 0; y < 350; ++y)
          for (int x = 0; x < 640; ++x) shot.at(x, y) = m.ega.pixel(m.ega.shown_offset(), x, y);
        snaps.push_back(std::move(shot));
        break;
      }
      case Act::kCall:
        a.call();
        break;
      default:
        break;
    }
  }
  std::string Trail() const {
    std::string text = " at action " + std::to_string(next_) + ", last steps:";
    for (size_t i = steps.size() > 6 ? steps.size() - 6 : 0; i < steps.size(); ++i)
      text += " " + Hex(steps[i].first) + "x" + std::to_string(steps[i].second);
    return text;
  }

  size_t next_ = 0;
  bool holding_ = false;
  uint32_t held_ = 0;
  uint32_t idle_ = 0;
  std::bitset<0x10000> seen_;
};

// Builds scripts in the lesson's own terms.
class Script {
 public:
  std::vector<Act> acts;

  Script& move(int x, int y) {
    return add(Act::kMove, [&](Act& a) { a.x = x, a.y = y; });
  }
  Script& down(uint8_t b) {
    return add(Act::kDown, [&](Act& a) { a.buttons = b; });
  }
  Script& up(uint8_t b) {
    return add(Act::kUp, [&](Act& a) { a.buttons = b; });
  }
  Script& key(uint16_t word) {
    return add(Act::kKey, [&](Act& a) { a.key_word = word; });
  }
  Script& polls(uint32_t n) {
    return add(Act::kPolls, [&](Act& a) { a.polls = n; });
  }
  Script& step(uint16_t code) {
    return add(Act::kStep, [&](Act& a) { a.code = code; });
  }
  // Hold until the next read of the mouse state: where a wait without a step
  // code of its own (the outcome's prompt) has begun.
  Script& state_read() {
    return add(Act::kStateRead, [](Act&) {});
  }
  Script& snap() {
    return add(Act::kSnap, [](Act&) {});
  }
  Script& call(std::function<void()> f) {
    return add(Act::kCall, [&](Act& a) { a.call = std::move(f); });
  }

  // Press at (x, y), hold until the lesson has answered with `code`, release.
  Script& press(int x, int y, uint8_t b, uint16_t code) {
    return move(x, y).down(b).step(code).up(b);
  }
  // Pressed and released between two polls: counted, but never seen held.
  Script& tap(uint8_t b) { return down(b).up(b); }

 private:
  template <typename Fill>
  Script& add(Act::Kind kind, Fill fill) {
    Act a;
    a.kind = kind;
    fill(a);
    acts.push_back(std::move(a));
    return *this;
  }
};

struct LessonResult {
  std::optional<int> exit_code;  // none when the script stopped the run
  std::string stop;              // why it stopped
};

// A fresh virtual PC with its current directory (the pictures) and the
// module's own directory in a temporary directory of the test's own.
class LessonRig {
 public:
  LessonRig() {
    lesson::reset_state();
    machine_.set_frontend(&frontend_);
    machine_.dos.current_dir = dir_.path();
    machine_.dos.program_path = dir_ / "MORVANEL.EXE";
  }

  const fs::path& dir() const { return dir_.path(); }
  Machine& machine() { return machine_; }
  LessonFrontEnd& frontend() { return frontend_; }

  // Runs the lesson's entry, or another part of it, under the DOS layer.
  LessonResult Run(const Script& script,
                   const std::function<void()>& program = lesson::ModuleMain) {
    frontend_.script = script.acts;
    LessonResult result;
    try {
      result.exit_code = machine_.dos.run(program);
    } catch (const ScriptStop& stop) {
      result.stop = stop.why;
    }
    return result;
  }

 private:
  TempDir dir_;
  LessonFrontEnd frontend_;
  Machine machine_;
  CurrentMachine current_{machine_};
};

}  // namespace mv::test
