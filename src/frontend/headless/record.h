#pragma once
// A window run's input written down as a headless script, so that what a
// learner did can be handed over and replayed exactly: every input stands at
// the poll where the module saw it.
//
// The headless front-end's clock counts 1 ms at every input poll and each
// delay's length. The recorder keeps that clock beside the real one and puts
// before each input the wait that brings a replay to the same poll. A replay
// takes the actions due at a poll before the module reads, and those due
// within a delay at its end; so input handed over during a poll is written
// with that poll's time, and input handed over during a delay with the time
// of its end, where the module first sees it.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/interactive/input_sequencing.h"

namespace mv {

class Machine;

// A key word as a script's key action names it: a name where one gives back
// exactly this word, else its four hex digits.
std::string ScriptKeyName(uint16_t key_word);

// One argument as a POSIX shell reads it back; control characters are
// escaped, so the argument never breaks a line.
std::string ShellQuote(std::string_view argument);

// The command line that replays a recording made by this one: the window's
// own options give way to --headless --script with the recording's file.
std::vector<std::string> ReplayCommandLine(const std::vector<std::string>& recording_command_line);

// The comment that opens a recording: the program's version, the date and the
// command line, and the one that replays it.
std::string RecordingHeader(const std::vector<std::string>& command_line, std::string_view version,
                            std::string_view date);

// The local date and time, as a recording's header gives it.
std::string LocalDateText();

class InputRecorder {
 public:
  explicit InputRecorder(std::ostream& out) : out_(out) {}

  // The headless clock: an input poll has begun, or a delay of ms.
  void poll_began() { advance(1); }
  void delay_began(uint32_t ms) { advance(ms); }

  // Input handed to the machine now. The pointer is given where the module
  // sees it, already confined; moves within one poll come down to the last.
  void pointer_moved(int from_x, int from_y, int to_x, int to_y);
  void buttons_changed(uint8_t before, uint8_t after);
  void key(uint16_t key_word);
  void ctrl_break();
  // A remark at this point of the run.
  void comment(std::string_view text);
  // The run is over: a last wait keeps a replay's script from running out
  // before the module ends.
  void finish();

  uint64_t virtual_ms() const { return now_ms_; }

 private:
  void advance(uint64_t ms);
  void write_pending_move();
  // Writes a line at this poll, after the wait that brings the replay here.
  void at_now(std::string_view text);
  void write_wait_to_now();

  std::ostream& out_;
  uint64_t now_ms_ = 0;
  bool clock_started_ = false;
  // When the replay's next action begins: the time of the last one written,
  // or of the first poll.
  uint64_t replay_at_ms_ = 0;
  bool move_pending_ = false;
  int move_from_x_ = 0, move_from_y_ = 0, move_to_x_ = 0, move_to_y_ = 0;
  bool unflushed_ = false;
  bool finished_ = false;
};

// Hands input on to the machine and writes it down as the module sees it.
class RecordingInput : public interactive::InputSink {
 public:
  RecordingInput(interactive::InputSink& machine_input, const Machine& machine, InputRecorder& recorder)
      : machine_input_(machine_input), machine_(machine), recorder_(recorder) {}

  void move_to(int x, int y) override;
  void buttons(uint8_t held) override;
  void key(uint16_t scan_and_char) override;
  void ctrl_break() override;

 private:
  interactive::InputSink& machine_input_;
  const Machine& machine_;
  InputRecorder& recorder_;
};

}  // namespace mv
