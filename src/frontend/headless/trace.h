#pragma once
// The run's trace: step codes, speaker changes and the end, one line each.
// A run of identical step codes in a row is one line: "0102 x37".
#include <cstdint>
#include <ostream>

namespace mv {

class Trace {
 public:
  explicit Trace(std::ostream& out) : out_(out) {}

  void step(uint16_t code);
  // Only changes are written: a tone at the frequency already sounding, or
  // silence when the speaker is quiet, leaves no line.
  void sound(uint32_t hz);
  void nosound();
  // Writes "exit N" and flushes. Nothing is written after it.
  void finish(int exit_code);

 private:
  void end_run();

  std::ostream& out_;
  bool in_run_ = false;
  uint16_t run_code_ = 0;
  uint64_t run_length_ = 0;
  bool sounding_ = false;
  uint32_t sounding_hz_ = 0;
  bool finished_ = false;
};

}  // namespace mv
