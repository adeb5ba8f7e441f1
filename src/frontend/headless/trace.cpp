#include "frontend/headless/trace.h"

#include <array>

namespace mv {

void Trace::step(uint16_t code) {
  if (finished_) return;
  if (in_run_ && code == run_code_) {
    ++run_length_;
    return;
  }
  end_run();
  in_run_ = true;
  run_code_ = code;
  run_length_ = 1;
}

void Trace::sound(uint32_t hz) {
  if (finished_ || (sounding_ && sounding_hz_ == hz)) return;
  end_run();
  sounding_ = true;
  sounding_hz_ = hz;
  out_ << "sound " << hz << '\n';
}

void Trace::nosound() {
  if (finished_ || !sounding_) return;
  end_run();
  sounding_ = false;
  out_ << "nosound\n";
}

void Trace::finish(int exit_code) {
  if (finished_) return;
  end_run();
  out_ << "exit " << exit_code << '\n';
  out_.flush();
  finished_ = true;
}

void Trace::end_run() {
  if (!in_run_) return;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::array<char, 4> code = {kHex[run_code_ >> 12], kHex[(run_code_ >> 8) & 15],
                              kHex[(run_code_ >> 4) & 15], kHex[run_code_ & 15]};
  out_.write(code.data(), code.size());
  if (run_length_ > 1) out_ << " x" << run_length_;
  out_ << '\n';
  in_run_ = false;
}

}  // namespace mv
