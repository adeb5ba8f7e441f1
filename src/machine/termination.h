#pragma once
// How a program ends: Halt, a run-time error, or a fatal stop all unwind to
// the program's entry as an exception carrying the exit code; the entry then
// runs the exit-procedure chain once.
#include <cstdint>

namespace mv {

struct ProgramTermination {
  int exit_code = 0;
  // Set for a run-time error: the message "Runtime error N at SSSS:OOOO." follows the chain.
  bool run_time_error = false;
  uint16_t error_segment = 0;
  uint16_t error_offset = 0;
};

struct Halt : ProgramTermination {
  explicit Halt(int code) : ProgramTermination{code, false, 0, 0} {}
};

struct RunError : ProgramTermination {
  explicit RunError(int code, uint16_t segment = 0, uint16_t offset = 0)
      : ProgramTermination{code, true, segment, offset} {}
};

}  // namespace mv
