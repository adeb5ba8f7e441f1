#pragma once
// The window's measure of the delay from an input to the frame that shows it.
// Included by the window front-end only.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace mv::window {

// Opt-in, for measuring the delay from an input to the frame that shows it:
// with MORVANEL_LATENCY_LOG=FILE, a line per host motion taken ("move N T X
// Y") and per frame presented ("frame T N S"), T in microseconds when the
// present was done, S when the frame was begun, N the latest motion it
// shows. Without the arrow that is the one the program had read by its last
// mouse-state poll (what it has drawn by now); with the arrow, the one the
// driver stands at. Lines are written out once the program has been quiet
// for a while (and at the end), so that writing them costs the measured run
// next to nothing.
class LatencyLog {
 public:
  static std::unique_ptr<LatencyLog> FromEnvironment() {
    const char* path = std::getenv("MORVANEL_LATENCY_LOG");
    if (!path || !*path) return nullptr;
    std::FILE* file = std::fopen(path, "w");
    return file ? std::make_unique<LatencyLog>(file) : nullptr;
  }
  explicit LatencyLog(std::FILE* file) : file_(file) {
    std::setvbuf(file_, nullptr, _IOFBF, size_t(1) << 20);
  }
  ~LatencyLog() { std::fclose(file_); }
  LatencyLog(const LatencyLog&) = delete;
  LatencyLog& operator=(const LatencyLog&) = delete;

  void motion(int x, int y) {
    std::fprintf(file_, "move %llu %lld %d %d\n", static_cast<unsigned long long>(++moves_),
                 static_cast<long long>(now_us()), x, y);
  }
  void applied() { applied_ = moves_; }
  void poll_began() { drawn_ = read_; }
  void state_read() { read_ = applied_; }
  void frame(bool cursor_visible, std::chrono::steady_clock::time_point started) {
    std::fprintf(file_, "frame %lld %llu %lld\n", static_cast<long long>(now_us()),
                 static_cast<unsigned long long>(cursor_visible ? applied_ : drawn_),
                 static_cast<long long>(us_of(started)));
  }
  void quiet() { std::fflush(file_); }

 private:
  static int64_t us_of(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  }
  static int64_t now_us() { return us_of(std::chrono::steady_clock::now()); }
  std::FILE* file_;
  uint64_t moves_ = 0, applied_ = 0, read_ = 0, drawn_ = 0;
};

}  // namespace mv::window
