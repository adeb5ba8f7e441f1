// The browser edition's front-end. The page's script (page.js) gathers the
// browser's events in a queue of its own; every poll of the program takes
// them from there through the same input sequencing as the window. Polls
// that see nothing new wait on a promise that the next event or a timer
// settles, so a page that only waits costs nearly nothing; the program's
// stack is set aside meanwhile (Asyncify), and the browser runs.
#include "frontend/web/web_frontend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/interactive/controls.h"
#include "frontend/interactive/description.h"
#include "frontend/interactive/input_sequencing.h"
#include "frontend/interactive/interactive_loop.h"
#include "frontend/interactive/shown_screen.h"
#include "frontend/web/dom_key_codes.h"
#include "host/stop_request.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "runtime/registry.h"

// The page's side of each call; morvanelPage is defined by page.js.
EM_JS(int, mv_page_take_event, (int32_t * fields, char* code, int code_size), {
  return morvanelPage.takeEvent(
      HEAP32, fields >> 2, function(text) { stringToUTF8(text, code, code_size); });
});
EM_ASYNC_JS(int, mv_page_wait, (int limit_ms), { return await morvanelPage.wait(limit_ms); });
EM_JS(void, mv_page_draw, (const uint8_t* rgba, double render_ms),
      { morvanelPage.draw(HEAPU8.subarray(rgba, rgba + 640 * 350 * 4), render_ms); });
EM_JS(int, mv_page_focused, (), { return morvanelPage.focused() ? 1 : 0; });
EM_JS(void, mv_page_tone, (int hz), { morvanelPage.tone(hz); });
EM_JS(void, mv_page_silence, (), { morvanelPage.silence(); });
EM_JS(void, mv_page_step, (int code), { morvanelPage.step(code); });
EM_JS(void, mv_page_files_closed, (), { morvanelPage.filesClosed(); });
EM_JS(void, mv_page_toggle_fullscreen, (), { morvanelPage.toggleFullscreen(); });
EM_JS(void, mv_page_ended, (int status), { morvanelPage.ended(status); });
EM_JS(void, mv_page_describe, (const char* json), { morvanelPage.describe(UTF8ToString(json)); });
EM_JS(void, mv_page_verdict, (int sbr, int kilka, int chosen, int seventh, const char* res), {
  morvanelPage.verdict({sbr : sbr, kilka : kilka, chosen : chosen, seventh : seventh,
                        res : UTF8ToString(res)});
});

namespace mv {

namespace {

using interactive::HostEvent;
using interactive::PollKind;

// The browser paints, and hands events in, only while the program waits; a
// program that is busy for longer than this still lets it.
constexpr double kLongestBusyMs = 12.0;
constexpr double kFrameIntervalMs = interactive::kDefaultFrameIntervalMs;
// The lesson shows its verdict; what the attempt was is read from its registered values then.
constexpr uint16_t kVerdictStep = 0x0C46;
// Where the board keeps an item that lies in the pond.
constexpr int16_t kInThePond = -200;
constexpr int kItems = 10;

// The fields page.js writes for one event.
enum PageEventKind : int32_t {
  kNoEvent = 0,
  kPointerMove = 1,
  kButtonDown = 2,
  kButtonUp = 3,
  kKeyDown = 4,
  kKeyUp = 5,
  kFocus = 6,
  kBlur = 7,
  kStop = 8,  // another tab takes the lesson over
  // A place of the described screen was pressed (detail: 1 to 9); its
  // pointer move and click follow as ordinary events.
  kPlacePressed = 9,
};
enum PageModifier : int32_t {
  kShift = 1,
  kCtrl = 2,
  kAlt = 4,
  kCapsLock = 8,
  kNumLock = 16,
  kRepeat = 32,
};
constexpr interactive::ModifierBits kPageModifierBits{kShift, kCtrl, kAlt, kCapsLock, kNumLock};
struct PageEvent {
  int32_t kind = kNoEvent;
  int32_t time_ms = 0;   // page clock, the same as now_ms()'s origin
  int32_t x = 0, y = 0;  // picture pixels
  int32_t detail = 0;    // button 0 left, 1 right, 2 middle; modifiers for keys
};

using interactive::ShownState;

class WebFrontEnd final : public interactive::InteractiveFrontEnd {
 public:
  WebFrontEnd(const FrontEndOptions& options, Machine& machine)
      : InteractiveFrontEnd(machine, interactive::kPageIdlePacing, !options.no_keyboard_pointer,
                            mv_page_focused() != 0),
        input_(machine) {
    seen_program_moves_ = machine_.mouse.program_moves();
    seen_open_files_ = machine_.dos.open_handles();
    last_yield_ms_ = clock_ms();
  }

  uint64_t now_ms() override { return uint64_t(clock_ms()); }
  void present() override { show_frame(); }
  void tone(uint32_t hz) override {
    mv_page_tone(int(hz));
    if (hz > 0) {
      describer_.tracker().on_tone();
      describe();
    }
  }
  void silence() override { mv_page_silence(); }
  void step_code(uint16_t code) override {
    mv_page_step(code);
    if (code == kVerdictStep) report_verdict();
    describer_.tracker().on_step(code);
    if (code == kPresentationBegins) describer_.tracker().set_scene_total(interactive::ScenesToPresent());
    describe();
  }
  void picture_shown(std::string_view name) override {
    describer_.tracker().on_picture(name);
    describe();
  }

 private:
  static uint32_t ticks(double ms) { return uint32_t(int64_t(ms)); }

  // The loop's hooks.
  double clock_ms() const override { return emscripten_get_now(); }
  uint32_t event_ticks() const override { return ticks(clock_ms()); }
  bool take_events(PollKind poll, bool pump_host) override;
  void present_if_due(bool input_undrawn) override;
  int ms_until_frame_due() const override;
  bool host_wait(int limit_ms) override;
  void toggle_fullscreen() override { mv_page_toggle_fullscreen(); }
  void events_taken() override { note_closed_files(); }
  void busy_poll() override { yield_if_busy_too_long(); }
  void no_time_to_wait() override { yield_if_busy_too_long(); }

  void translate(const PageEvent& event, std::string_view code);
  void key_down(int usage, int32_t modifiers, uint32_t t);
  void follow_program_moves();
  void note_closed_files();
  // Tells the page what the screen shows, when that changed.
  void describe() {
    const std::string json = describer_.json_if_changed();
    if (!json.empty()) mv_page_describe(json.c_str());
  }
  static constexpr uint16_t kPresentationBegins = 0x0A37;
  void report_verdict();

  bool frame_wanted() const { return shown_state() != presented_; }
  void show_frame();
  void yield_if_busy_too_long();

  interactive::MachineInput input_;
  // The set's words are beside its pictures, in the directory the lesson starts in.
  interactive::Describer describer_{(machine_.dos.current_dir / interactive::kSetTextsFile).string()};

  std::vector<uint8_t> rgb_ = std::vector<uint8_t>(kScreenRgbBytes);
  std::vector<uint8_t> rgba_ = std::vector<uint8_t>(kScreenPixels * 4, 0xFF);
  ShownState presented_;
  bool ever_presented_ = false;
  uint64_t seen_program_moves_ = 0;
  int seen_open_files_ = 0;
  double last_frame_ms_ = -1e9;
  double last_yield_ms_ = 0;
};

bool WebFrontEnd::host_wait(int limit_ms) {
  const bool arrived = mv_page_wait(limit_ms) != 0;
  last_yield_ms_ = clock_ms();
  return arrived;
}

void WebFrontEnd::yield_if_busy_too_long() {
  if (clock_ms() - last_yield_ms_ < kLongestBusyMs) return;
  mv_page_wait(0);
  last_yield_ms_ = clock_ms();
}

bool WebFrontEnd::take_events(PollKind poll, bool) {
  follow_program_moves();
  std::array<int32_t, 5> fields{};
  std::array<char, 32> code{};
  while (mv_page_take_event(fields.data(), code.data(), int(code.size())) != 0) {
    const PageEvent event{fields[0], fields[1], fields[2], fields[3], fields[4]};
    translate(event, std::string_view(code.data()));
    code.fill('\0');
  }
  tick_keyboard_pointer(ticks(clock_ms()));
  return sequencer_.apply(ticks(clock_ms()), poll, input_);
}

void WebFrontEnd::follow_program_moves() {
  const uint64_t moves = machine_.mouse.program_moves();
  if (moves == seen_program_moves_) return;
  seen_program_moves_ = moves;
  // A page cannot move the browser's pointer; motion not yet taken is older
  // than the program's placement and would throw the pointer back.
  sequencer_.drop_pending_moves();
}

void WebFrontEnd::translate(const PageEvent& event, std::string_view code) {
  const uint32_t t = uint32_t(event.time_ms);
  switch (event.kind) {
    case kPointerMove:
      sequencer_.push(HostEvent::Move(t, event.x, event.y));
      break;
    case kButtonDown:
    case kButtonUp:
      if (event.detail < 0 || event.detail > 2) break;
      sequencer_.push(HostEvent::Move(t, event.x, event.y));
      sequencer_.push(event.kind == kButtonDown ? HostEvent::Down(t, uint8_t(event.detail))
                                                : HostEvent::Up(t, uint8_t(event.detail)));
      break;
    case kKeyDown:
      key_down(interactive::UsageFromDomCode(code), event.detail, t);
      break;
    case kKeyUp:
      key_up(interactive::UsageFromDomCode(code), t);
      break;
    case kFocus:
      sequencer_.push(HostEvent::FocusGained(t));
      break;
    case kPlacePressed:
      describer_.tracker().note_place_pressed(event.detail);
      break;
    case kBlur:
      focus_lost(t);
      break;
    case kStop:
      RequestStop();
      break;
    default:
      break;
  }
}

void WebFrontEnd::key_down(int usage, int32_t modifiers, uint32_t t) {
  if (usage == 0) return;
  InteractiveFrontEnd::key_down(usage,
                                interactive::ModifiersOf(uint32_t(modifiers), kPageModifierBits),
                                (modifiers & kRepeat) != 0, t);
}

// The module's files are kept in the browser's storage as soon as the module
// closes them, so a reload, or a closed tab, loses nothing it has written.
void WebFrontEnd::note_closed_files() {
  const int open = machine_.dos.open_handles();
  if (open < seen_open_files_) mv_page_files_closed();
  seen_open_files_ = open;
}

// Element k (1-based) of a registered integer or integer table; 0 where the
// name holds fewer elements.
int16_t RegisteredInteger(std::string_view name, int k = 1) {
  const VarRef var = LookupVar(name);
  const size_t at = size_t(k - 1) * 2;
  if (var.addr == nullptr || var.size < at + 2) return 0;
  int16_t value;
  std::memcpy(&value, var.addr + at, 2);
  return value;
}

// The attempt as the exchange would give it to a host: its sums, the items
// lying in the pond (bit k-1 for item k), the seventh one committed and the
// verdict's suffix. The order of the first six is nowhere in the variables.
void WebFrontEnd::report_verdict() {
  int chosen = 0;
  for (int k = 1; k <= kItems; ++k)
    if (RegisteredInteger("XV", k) == kInThePond && RegisteredInteger("YV", k) == kInThePond)
      chosen |= 1 << (k - 1);
  const VarRef res = LookupVar("RES");
  std::string suffix;
  if (res.addr != nullptr && res.size > 0) {
    const size_t length = std::min<size_t>(res.addr[0], res.size - 1);
    // Printable ASCII only: the page takes it as text.
    for (size_t i = 0; i < length; ++i)
      if (res.addr[1 + i] >= 0x20 && res.addr[1 + i] < 0x7F) suffix += char(res.addr[1 + i]);
  }
  mv_page_verdict(RegisteredInteger("SBR"), RegisteredInteger("KILKA"), chosen,
                  RegisteredInteger("JR"), suffix.c_str());
}

int WebFrontEnd::ms_until_frame_due() const {
  if (ever_presented_ && !frame_wanted()) return -1;
  const double left = kFrameIntervalMs - (clock_ms() - last_frame_ms_);
  return left <= 0 ? 0 : int(std::ceil(left));
}

void WebFrontEnd::present_if_due(bool) {
  if (ever_presented_ && !frame_wanted()) return;
  if (clock_ms() - last_frame_ms_ + interactive::kFrameSlackMs < kFrameIntervalMs) return;
  show_frame();
}

void WebFrontEnd::show_frame() {
  const double started = clock_ms();
  const ShownState state = shown_state();
  interactive::RenderShown(machine_, state, rgb_.data());
  const uint8_t* from = rgb_.data();
  uint8_t* to = rgba_.data();
  for (size_t i = 0; i < kScreenPixels; ++i, from += 3, to += 4) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
  }
  mv_page_draw(rgba_.data(), clock_ms() - started);
  presented_ = state;
  ever_presented_ = true;
  last_frame_ms_ = started;
}

}  // namespace

std::unique_ptr<FrontEnd> MakeWebFrontEnd(const FrontEndOptions& options, Machine& machine,
                                          std::string&) {
  return std::make_unique<WebFrontEnd>(options, machine);
}

void ReportProgramEnd(int status) {
  mv_page_ended(status);
}

}  // namespace mv
