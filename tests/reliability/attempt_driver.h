#pragma once
// Whole attempts of the lesson in this process: the board is played by a
// script (each chosen item opened, taken, dragged into the pond and
// committed), the outcome by answering each of its waits as soon as its step
// code shows. Shared by the soak, the hostile-file tests and the snapshot fuzzer.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "lesson/lesson_harness.h"
#include "lesson/lesson_pictures.h"
#include "machine/machine.h"

namespace mv::test {

constexpr uint16_t kEscKey = 0x011B;

// Inside the drag range of every item.
inline Point DropPoint(int k) {
  return {10 + 20 * k, 10 + 15 * k};
}

// One attempt's board, from its first poll to the seventh commit.
inline Script& AddBoard(Script& s, const std::array<int, 7>& items) {
  s.step(0x0E13);
  for (size_t i = 0; i < items.size(); ++i) {
    const int k = items[i];
    const Point drop = DropPoint(k);
    s.press(ItemCentre(k).x, ItemCentre(k).y, kLeft, 0x151D).step(0x151F);
    s.press(kTakeButton.x, kTakeButton.y, kLeft, 0x1524);
    s.move((7 + drop.x) / 2, (7 + drop.y) / 2).polls(3).move(drop.x, drop.y).polls(3);
    s.tap(kLeft).step(0x162C).step(0x0E13);
    const bool last = i + 1 == items.size();
    s.press(300, 200, kLeft, last ? 0x191C : 0x1918);
    if (!last) s.step(0x0E13);
  }
  return s;
}

// Answers the title and the outcome: the title, the prompt, every scene and
// the final wait each get one answer as soon as their step code is written.
class AttemptDriver : public LessonFrontEnd {
 public:
  // Titles up to this attempt are left by Enter, the next one by its Exit button.
  int attempts_to_play = 1;
  uint16_t prompt_key = kEnterKey;
  uint16_t scene_key = kEnterKey;
  // The final wait: a left click starts a new attempt (and leaves no key for
  // its title to act on); otherwise Esc ends the program.
  bool new_attempt = true;
  // Off for long runs, whose step history would otherwise grow without end.
  bool keep_steps = true;
  // Called at the first step code of every attempt, and at every step code.
  std::function<void()> at_attempt_start;
  std::function<void(uint16_t code)> at_step;
  int attempts_begun = 0;
  int scenes_shown = 0;

  void pump() override {
    if (prompt_pending_ && machine().mouse.polling_function() == 3) {
      prompt_pending_ = false;
      machine().keyboard.push(prompt_key);
    }
    LessonFrontEnd::pump();
  }

  void step_code(uint16_t code) override {
    LessonFrontEnd::step_code(code);
    if (at_step) at_step(code);
    Keyboard& keyboard = machine().keyboard;
    switch (code) {
      case 0x1004:
        if (clicked_) machine().mouse.host_buttons(uint8_t(machine().mouse.buttons() & ~kLeft));
        clicked_ = false;
        ++attempts_begun;
        title_answered_ = false;
        if (!keep_steps) steps.clear();
        if (at_attempt_start) at_attempt_start();
        break;
      case 0x0C09:
        if (title_answered_) break;
        title_answered_ = true;
        if (attempts_begun <= attempts_to_play) {
          keyboard.push(kEnterKey);
        } else {
          machine().mouse.host_move_to(kTitleExit.x, kTitleExit.y);
          machine().mouse.host_buttons(uint8_t(machine().mouse.buttons() | kLeft));
        }
        break;
      case 0x191C:
        prompt_pending_ = true;  // answered once the prompt's wait reads the mouse
        break;
      case 0x0A39:
        ++scenes_shown;
        answered_ = false;
        break;
      case 0x0C46:
        answered_ = false;
        break;
      case 0x0A3C:
        if (!answered_) keyboard.push(scene_key);
        answered_ = true;
        break;
      case 0x0C49:
        if (answered_) break;
        answered_ = true;
        if (!new_attempt) {
          keyboard.push(kEscKey);
        } else {
          machine().mouse.host_buttons(uint8_t(machine().mouse.buttons() | kLeft));
          clicked_ = true;
        }
        break;
      default:
        break;
    }
  }

 private:
  bool answered_ = false;
  bool clicked_ = false;
  bool title_answered_ = false;
  bool prompt_pending_ = false;
};

// A fresh virtual PC over the given directories: the pictures (its current
// directory) and the module's own files.
class AttemptRig {
 public:
  AttemptRig(const fs::path& pictures_dir, const fs::path& module_dir) {
    lesson::reset_state();
    machine_.set_frontend(&driver_);
    machine_.dos.current_dir = pictures_dir;
    machine_.dos.program_path = module_dir / "MORVANEL.EXE";
  }

  Machine& machine() { return machine_; }
  AttemptDriver& driver() { return driver_; }

  // The lesson's entry under the DOS layer, with the module's parameters.
  LessonResult Run(const Script& script, const std::string& command_tail = {}) {
    driver_.script = script.acts;
    machine_.dos.command_tail = command_tail;
    LessonResult result;
    try {
      result.exit_code = machine_.dos.run(lesson::ModuleMain);
    } catch (const ScriptStop& stop) {
      result.stop = stop.why;
    }
    return result;
  }

 private:
  AttemptDriver driver_;
  Machine machine_;
  CurrentMachine current_{machine_};
};

// The pictures the outcome draws, each a plain field of its own colour, so a
// test can tell from the screen which of them were drawn.
inline void WriteOutcomePictures(const fs::path& dir) {
  WritePcx(dir / "esk.pcx", IndexImage(640, 51, 1));
  WritePcx(dir / "esk1.pcx", IndexImage(640, 51, 2));
  WritePcx(dir / "esk2.pcx", IndexImage(640, 51, 3));
  for (const char* verdict : {"res1.pcx", "res2.pcx", "res.pcx"})
    WritePcx(dir / verdict, IndexImage(200, 100, 4));
  for (int k = 1; k <= 6; ++k) {
    const std::string a = "A" + std::to_string(k) + ".pcx";
    WritePcx(dir / ("r" + a), IndexImage(120, 80, 5));
    WritePcx(dir / ("l" + a), IndexImage(120, 80, 6));
  }
  for (const char* caption :
       {"d10", "d11", "d12", "d20", "d30", "d31", "d40", "d41", "d50", "d60", "d150"})
    WritePcx(dir / (std::string(caption) + ".pcx"), IndexImage(240, 120, 7));
}

}  // namespace mv::test
