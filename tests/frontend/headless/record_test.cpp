// The recording of a window run, replayed headless: the module must see
// every input at the same poll. A stand-in window (the window's own input
// sequencer, a real-time clock that drifts against the polls) records a run of
// random host events under a module whose polls are fixed; the recording is
// replayed by the headless front-end under the same module, and what each of
// its polls saw is compared.
#include "frontend/headless/record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/headless/headless.h"
#include "frontend/headless/script.h"
#include "machine/machine.h"
#include "support/registers.h"
#include "support/scenario.h"

namespace mv {
namespace {

using interactive::HostEvent;
using interactive::PollKind;

// What one poll of the module saw.
struct Seen {
  int op = 0;
  uint16_t a = 0, b = 0, c = 0, d = 0;
  friend bool operator==(const Seen&, const Seen&) = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "op " << s.op << ": " << s.a << " " << s.b << " " << s.c << " " << s.d;
}

enum Op : int { kState, kLeftPresses, kRightPresses, kMiddlePresses, kKeys, kDelay, kSetRange };

struct ModuleStep {
  Op op = kState;
  uint32_t delay_ms = 0;
};

// A module's polls in a fixed order, whatever it sees: its own wait loops'
// state read, press counts and key checks, its delays (zero ones too), and
// now and then a change of the pointer's range.
std::vector<ModuleStep> ModuleSteps(std::mt19937& random, int count) {
  std::vector<ModuleStep> steps;
  for (int i = 0; i < count; ++i) {
    const int pick = int(random() % 100);
    ModuleStep step;
    if (pick < 35) {
      step.op = kState;
    } else if (pick < 55) {
      step.op = kLeftPresses;
    } else if (pick < 62) {
      step.op = kRightPresses;
    } else if (pick < 65) {
      step.op = kMiddlePresses;
    } else if (pick < 88) {
      step.op = kKeys;
    } else if (pick < 98) {
      step.op = kDelay;
      const uint32_t lengths[] = {0, 1, 3, 40, 150};
      step.delay_ms = lengths[random() % 5];
    } else {
      step.op = kSetRange;
    }
    steps.push_back(step);
  }
  return steps;
}

std::vector<Seen> RunModule(Machine& m, const std::vector<ModuleStep>& steps) {
  std::vector<Seen> seen;
  int range = 0;
  for (const ModuleStep& step : steps) {
    Seen s{step.op};
    switch (step.op) {
      case kState: {
        const Regs r = test::Interrupt(m, 0x33)(3);
        s.a = r.bx, s.b = r.cx, s.c = r.dx;
        break;
      }
      case kLeftPresses:
      case kRightPresses:
      case kMiddlePresses: {
        const Regs r = test::Interrupt(m, 0x33)(5, uint16_t(step.op - kLeftPresses));
        s.a = r.ax, s.b = r.bx, s.c = r.cx, s.d = r.dx;
        break;
      }
      case kKeys:
        m.input_poll();
        s.a = m.keyboard.take_ctrl_break();
        s.b = m.keyboard.pop();
        break;
      case kDelay:
        m.clock.delay(step.delay_ms);
        break;
      case kSetRange: {
        const bool narrow = ++range % 2 == 1;
        test::Interrupt(m, 0x33)(7, 0, narrow ? 100 : 0, narrow ? 300 : 639);
        test::Interrupt(m, 0x33)(8, 0, narrow ? 50 : 0, narrow ? 200 : 349);
        break;
      }
    }
    seen.push_back(s);
  }
  return seen;
}

// Random host input over a stretch of real time: moves (some far outside the
// screen), presses of every button with quick and slow releases, key strokes
// and Ctrl-Break.
std::vector<HostEvent> HostEvents(std::mt19937& random, uint32_t until_ms) {
  std::vector<HostEvent> events;
  for (uint32_t t = 5; t < until_ms; t += 1 + random() % 60) {
    const int pick = int(random() % 100);
    if (pick < 55) {
      events.push_back(HostEvent::Move(t, int(random() % 800) - 80, int(random() % 450) - 50));
    } else if (pick < 85) {
      const uint8_t button = pick < 80 ? uint8_t(pick % 2) : uint8_t(2);
      events.push_back(HostEvent::Down(t, button));
      t += random() % 4 == 0 ? 1 + random() % 3 : 20 + random() % 200;
      events.push_back(HostEvent::Up(t, button));
    } else if (pick < 98) {
      const uint16_t keys[] = {0x1C0D, 0x011B, 0x1E61, 0x0423, 0x3B00, 0x1071, 0x00A0};
      events.push_back(HostEvent::Key(t, keys[random() % 7]));
    } else {
      events.push_back(HostEvent::CtrlBreak(t));
    }
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const HostEvent& a, const HostEvent& b) { return a.time_ms < b.time_ms; });
  return events;
}

// The window front-end's input path with a clock of its own: host events
// reach the sequencer when their time has come, polls hand them over as the
// window's do (once or twice a poll, never at a zero delay), and real time
// runs on between polls by 0 to 2 ms, so the polls and the clock drift apart.
class StandInWindow : public FrontEnd {
 public:
  StandInWindow(Machine& machine, std::vector<HostEvent> events, uint32_t seed)
      : machine_(machine),
        events_(std::move(events)),
        random_(seed),
        machine_input_(machine),
        recording_(machine_input_, machine, recorder_) {}

  void pump() override {
    recorder_.poll_began();
    real_ms_ += random_() % 3;
    const PollKind poll = PollKindNow();
    take(poll);
    if (random_() % 4 == 0) take(poll);
    sequencer_.poll_done(poll);
  }
  uint64_t now_ms() override { return real_ms_; }
  void sleep_ms(uint32_t ms) override {
    recorder_.delay_began(ms);
    if (ms == 0) return;
    for (const uint32_t until = real_ms_ + ms; real_ms_ < until;) {
      real_ms_ = std::min(until, real_ms_ + 1 + uint32_t(random_() % 5));
      take(PollKind::kOther);
    }
  }

  std::string recording() {
    recorder_.finish();
    return text_.str();
  }
  uint64_t virtual_ms() const { return recorder_.virtual_ms(); }
  uint32_t real_ms() const { return real_ms_; }

 private:
  class MachineInput : public interactive::InputSink {
   public:
    explicit MachineInput(Machine& m) : m_(m) {}
    void move_to(int x, int y) override { m_.mouse.host_move_to(x, y); }
    void buttons(uint8_t held) override { m_.mouse.host_buttons(held); }
    void key(uint16_t k) override { m_.keyboard.push(k); }
    void ctrl_break() override { m_.keyboard.press_ctrl_break(); }

   private:
    Machine& m_;
  };

  PollKind PollKindNow() const {
    const uint16_t function = machine_.mouse.polling_function();
    return function == 3   ? PollKind::kMouseState
           : function == 5 ? PollKind::kPressCount
                           : PollKind::kOther;
  }
  void take(PollKind poll) {
    while (next_ < events_.size() && events_[next_].time_ms <= real_ms_)
      sequencer_.push(events_[next_++]);
    sequencer_.apply(real_ms_, poll, recording_);
  }

  Machine& machine_;
  std::vector<HostEvent> events_;
  size_t next_ = 0;
  std::mt19937 random_;
  uint32_t real_ms_ = 0;
  interactive::InputSequencer sequencer_{true};
  std::ostringstream text_;
  InputRecorder recorder_{text_};
  MachineInput machine_input_;
  RecordingInput recording_;
};

TEST(Recording, ReplayedHeadlessEveryPollSeesWhatTheWindowsPollSaw) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::vector<ModuleStep> steps = ModuleSteps(random, 6000);
    std::vector<HostEvent> events = HostEvents(random, 9000);

    std::vector<Seen> recorded_seen;
    std::string recording;
    uint64_t recorded_virtual_ms = 0;
    {
      Machine machine;
      CurrentMachine current(machine);
      StandInWindow window(machine, events, seed);
      machine.set_frontend(&window);
      recorded_seen = RunModule(machine, steps);
      machine.set_frontend(nullptr);
      recording = window.recording();
      recorded_virtual_ms = window.virtual_ms();
      ASSERT_GT(window.real_ms(), 9000u) << "the host's input did not all arrive";
    }

    Script script;
    const std::optional<ScriptError> error = ParseScript(recording, script);
    ASSERT_FALSE(error) << error->line << ": " << error->message;
    Machine machine;
    CurrentMachine current(machine);
    HeadlessFrontEnd replay(machine, std::move(script));
    machine.set_frontend(&replay);
    std::vector<Seen> replayed_seen;
    try {
      replayed_seen = RunModule(machine, steps);
    } catch (const HeadlessAbort& abort) {
      FAIL() << abort.message;
    }
    machine.set_frontend(nullptr);

    EXPECT_EQ(replay.now_ms(), recorded_virtual_ms);
    ASSERT_EQ(replayed_seen.size(), recorded_seen.size());
    for (size_t i = 0; i < recorded_seen.size(); ++i)
      ASSERT_EQ(replayed_seen[i], recorded_seen[i]) << "at step " << i;
  }
}

// What a recording reads like: the input the module saw, with the waits that
// bring a replay to each poll; moves within one poll come down to where the
// pointer ended, and a move that leaves it where it was is no input.
TEST(Recording, ReadsAsAScriptOfWhatTheModuleSaw) {
  Machine machine;
  CurrentMachine current(machine);
  std::ostringstream text;
  InputRecorder recorder(text);
  struct Sink : interactive::InputSink {
    explicit Sink(Machine& m) : m(m) {}
    void move_to(int x, int y) override { m.mouse.host_move_to(x, y); }
    void buttons(uint8_t held) override { m.mouse.host_buttons(held); }
    void key(uint16_t k) override { m.keyboard.push(k); }
    void ctrl_break() override {}
    Machine& m;
  } machine_input(machine);
  RecordingInput input(machine_input, machine, recorder);
  auto polls = [&recorder](int n) {
    for (int i = 0; i < n; ++i) recorder.poll_began();
  };

  polls(3);
  input.move_to(10, 20);
  input.move_to(900, 30);  // held at the screen's right edge
  polls(1);
  input.move_to(5, 5);
  input.move_to(639, 30);  // back where it was
  polls(4);
  input.buttons(1);
  input.buttons(5);
  recorder.delay_began(1500);
  input.key(0x1C0D);
  input.key(0x0423);
  polls(2);
  input.buttons(0);
  polls(7);
  recorder.finish();

  EXPECT_EQ(text.str(),
            "wait 2\n"
            "move 639 30\n"
            "wait 5\n"
            "down left\n"
            "down middle\n"
            "wait 1500\n"
            "key enter\n"
            "key 0x23\n"
            "wait 2\n"
            "up left\n"
            "up middle\n"
            "wait 7\n"
            "# the recorded run ended here\n");
}

TEST(Recording, EveryKeyWordComesBackFromItsScriptName) {
  for (uint32_t word = 0; word <= 0xFFFF; ++word) {
    const std::string name = ScriptKeyName(uint16_t(word));
    Script script;
    const std::optional<ScriptError> error = ParseScript("key " + name, script);
    ASSERT_FALSE(error) << name << ": " << error->message;
    ASSERT_EQ(script.actions.size(), 1u) << name;
    ASSERT_EQ(script.actions[0].key_word, word) << name;
  }
  const std::pair<uint16_t, const char*> readable[] = {
      {0x1C0D, "enter"}, {0x011B, "esc"},  {0x3920, "space"}, {0x1E61, "a"},      {0x1E41, "A"},
      {0x1EE4, "ф"},     {0x0423, "0x23"}, {0x1E01, "0x01"},  {0x3B00, "0x3B00"},
  };
  for (const auto& [word, name] : readable) EXPECT_EQ(ScriptKeyName(word), name);
}

TEST(Recording, HeaderNamesTheRunAndTheReplayAndStaysAComment) {
  const std::vector<std::string> command_line = {"/opt/morvanel/bin/morvanel",
                                                 "--scale",
                                                 "3",
                                                 "--record",
                                                 "my run.txt",
                                                 "--fullscreen",
                                                 "--lang=ru",
                                                 "--",
                                                 "DIFF",
                                                 "--scale",
                                                 "it's\nodd"};
  const std::string header = RecordingHeader(command_line, "morvanel 9.9", "2030-01-02 03:04:05");
  EXPECT_EQ(header,
            "# Input of a MORVANEL run in the window, recorded by morvanel 9.9 on 2030-01-02 "
            "03:04:05\n"
            "# recorded with: /opt/morvanel/bin/morvanel --scale 3 --record 'my run.txt' "
            "--fullscreen --lang=ru -- DIFF --scale $'it\\'s\\nodd'\n"
            "# replay with:   /opt/morvanel/bin/morvanel --headless --script 'my run.txt' "
            "--lang=ru -- DIFF --scale $'it\\'s\\nodd'\n"
            "# in the same directories, with the same pictures and module files. Waits count\n"
            "# time as a headless run does: 1 ms at every input poll, and each delay.\n");
  Script script;
  EXPECT_FALSE(ParseScript(header, script));
  EXPECT_TRUE(script.actions.empty());

  const std::pair<std::vector<std::string>, std::vector<std::string>> replays[] = {
      {{"m", "--record=r.txt", "--scale=2", "--chdir", "d"},
       {"m", "--headless", "--script", "r.txt", "--chdir", "d"}},
      {{"m", "--record", "r.txt", "x", "--record", "s.txt"},
       {"m", "--headless", "--script", "s.txt", "x"}},
  };
  for (const auto& [recorded, replay] : replays) EXPECT_EQ(ReplayCommandLine(recorded), replay);
}

// The quoting as a shell reads it back, where bash is at hand.
TEST(Recording, QuotedArgumentsReadBackInTheShell) {
  if (std::system("bash -c true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  const std::string arguments[] = {
      "plain-1.txt",     "",    "two words", "it's", "a\nb\tc\x01", "back\\slash'",
      "$HOME `x` \"q\"", "тест"};
  test::TempDir dir;
  for (const std::string& argument : arguments) {
    test::WriteFile(dir / "print.sh", "printf %s " + ShellQuote(argument) + "\n");
    std::string out;
    if (FILE* pipe = popen(("bash " + (dir / "print.sh").string()).c_str(), "r")) {
      char buffer[256];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      pclose(pipe);
    }
    EXPECT_EQ(out, argument) << ShellQuote(argument);
  }
}

}  // namespace
}  // namespace mv
