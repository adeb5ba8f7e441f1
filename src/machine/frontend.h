#pragma once
// The one narrow interface through which the virtual PC reaches whatever shows
// it: a window, or a headless script runner. Nothing else in the core knows
// which front-end it runs on.
#include <cstdint>
#include <string_view>

namespace mv {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Called from every input poll (mouse state, press counts, KeyPressed,
  // ReadKey) and from Delay: take new input events into the machine, and
  // present a frame when one is due.
  virtual void pump() {}
  // The clock in milliseconds: real time in a window, virtual time headless.
  virtual uint64_t now_ms() { return 0; }
  // Let ms pass (Delay). Input keeps being taken and frames presented meanwhile.
  virtual void sleep_ms(uint32_t ms) { (void)ms; }
  // Show the visible page (or text screen) and the mouse cursor.
  virtual void present() {}
  // The PC speaker.
  virtual void tone(uint32_t hz) { (void)hz; }
  virtual void silence() {}
  // A step code was written to the communication area (for the trace and for
  // scripts that wait on it).
  virtual void step_code(uint16_t code) { (void)code; }
  // The program asks for the picture file `name` to be shown (a front-end
  // that tells the lesson in words knows from it what is on the screen).
  virtual void picture_shown(std::string_view name) { (void)name; }
  // A character went through the video BIOS (teletype or write-character);
  // both front-ends copy these to standard error.
  virtual void bios_text(uint8_t cp866_char) { (void)cp866_char; }
  // Why the run ends before the module starts, in the learner's words (the
  // program has written it to standard error), for a front-end that can also
  // show it; a stop asked for meanwhile ends the process with exit_status.
  virtual void report(const char* text, int exit_status) {
    (void)text;
    (void)exit_status;
  }
  // Bring what shows the run to the front of the desktop; may be called from
  // any thread.
  virtual void raise() {}
};

// A front-end that shows nothing and takes no input; its clock advances by
// 1 ms per poll and by every sleep, so unit tests run deterministically.
class NullFrontEnd : public FrontEnd {
 public:
  void pump() override { ++now_; }
  uint64_t now_ms() override { return now_; }
  void sleep_ms(uint32_t ms) override { now_ += ms; }

 private:
  uint64_t now_ = 0;
};

}  // namespace mv
