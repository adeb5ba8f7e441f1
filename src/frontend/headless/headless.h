#pragma once
// The headless front-end: no window, a virtual clock, input from a script,
// screenshots as PNG files. Runs are deterministic: time moves 1 ms at every
// input poll and by its argument at every delay. A `wait` during which the
// module only polls, changing nothing, ends once it has idled a while: the
// module never reads the clock, so more of the same polls would change
// nothing either, and a wait costs the same whatever its length.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/headless/script.h"
#include "machine/frontend.h"

namespace mv {

class Machine;

// How long the module may keep waiting for input once the script is used up.
constexpr uint64_t kScriptUsedUpLimitMs = 60'000;
// Polls in a row that change nothing, after which a `wait` ends at once.
constexpr uint32_t kIdlePollsBeforeWaitEnds = 1000;

constexpr int kExitScriptUsedUp = 124;
constexpr int kExitWaitStepLimit = 125;
constexpr int kExitUsage = 2;

// Ends a headless run at once, without the module's exit procedures (it is no
// program termination, so the DOS layer lets it through).
struct HeadlessAbort {
  int exit_status = 0;
  std::string message;
};

class HeadlessFrontEnd : public FrontEnd {
 public:
  HeadlessFrontEnd(Machine& machine, Script script);

  void pump() override;
  uint64_t now_ms() override { return now_ms_; }
  void sleep_ms(uint32_t ms) override;
  void step_code(uint16_t code) override;
  void tone(uint32_t hz) override;
  void silence() override;

  // Tells what a shot's file would overwrite that it may not (a file the
  // lesson reads), or nothing; such a shot ends the run with status 2.
  using OutputCheck = std::function<std::optional<std::string>(const std::string& path)>;
  void check_outputs_with(OutputCheck check) { output_check_ = std::move(check); }

  // The index of the action now due or holding; the script's length when it is used up.
  size_t next_action() const { return next_; }

 private:
  // The action now due or holding; nullptr once the script is used up.
  const ScriptAction* due();
  void run_due_actions();
  void begin(const ScriptAction& action);
  bool holds(const ScriptAction& action);
  void end(const ScriptAction& action);
  // The module reads the button state, then the press count, and acts on the
  // state once the count shows a press: a press given at the count's poll
  // would be counted with the state already read as up, and lost. It waits
  // for the next poll.
  bool press_would_be_lost(const ScriptAction& action) const;
  void check_used_up_limit();
  void take_shot(const ScriptAction& action);
  // Counts polls in a row that saw the machine as the one before did, and
  // ends a `wait` that has seen enough of them.
  void skip_idle_wait();
  std::string last_step_text() const;

  Machine& machine_;
  Script script_;
  ScriptAction read_;        // the action due, when the script is read as the run goes
  bool read_valid_ = false;  // whether read_ holds it
  bool used_up_ = false;
  uint64_t now_ms_ = 0;
  size_t next_ = 0;
  bool started_ = false;  // whether the action at next_ has begun
  uint64_t started_at_ms_ = 0;
  uint64_t used_up_at_ms_ = 0;
  uint8_t held_buttons_ = 0;
  OutputCheck output_check_;
  // What the module did between polls (delays, step codes, sounds), and what
  // the machine looked like at the last poll: the screen's generation, the
  // keyboard's next key, the press counts, that count.
  uint64_t activity_ = 0;
  std::array<uint64_t, 5> seen_at_last_poll_{};
  uint32_t idle_polls_ = 0;
  // Step codes written since the action before the current one began, and
  // since the current one began, each once: the lesson writes few distinct ones.
  std::vector<uint16_t> steps_since_previous_;
  std::vector<uint16_t> steps_since_current_;
};

}  // namespace mv
