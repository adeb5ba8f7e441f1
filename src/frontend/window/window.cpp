// The window front-end: the shown EGA page in an SDL window, shaped as the
// monitor showed it, with the host's mouse and keyboard feeding the virtual
// PC's driver and keyboard buffer, real time, and the speaker as a square wave.
//
// Everything runs on the program's own thread, inside its polls: the program
// polls, the poll pumps the window, and the window takes events, presents a
// frame when one is due and, when the program is only waiting, sleeps in the
// event wait so that waiting costs nothing.
#include "frontend/window/window.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "frontend/headless/record.h"
#include "frontend/interactive/controls.h"
#include "frontend/interactive/cursor_overlay.h"
#include "frontend/interactive/input_sequencing.h"
#include "frontend/interactive/interactive_loop.h"
#include "frontend/interactive/shown_screen.h"
#include "frontend/program/output_file.h"
#include "frontend/window/latency_log.h"
#include "frontend/window/picture_geometry.h"
#include "frontend/window/speaker.h"
#include "frontend/window/window_surface.h"
#include "frontend/window/x_quirks.h"
#include "host/render_node.h"
#include "host/stop_request.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "stand_ins/crt.h"

namespace mv {

namespace {

using interactive::HostEvent;
using interactive::PollKind;
using window::LatencyLog;
using window::Speaker;
using window::XCall;

using interactive::kFrameSlackMs;
// The modifier flags of SDL's key events.
constexpr interactive::ModifierBits kSdlModifierBits{KMOD_SHIFT, KMOD_CTRL, KMOD_ALT, KMOD_CAPS,
                                                     KMOD_NUM};
// How long a due frame may wait for the program to draw input just handed over.
constexpr double kInputDrawWaitMs = 3.0;
// After the window was closed, the program's exit procedures run; should one
// of them keep polling for input that can no longer come, it is ended.
constexpr uint64_t kClosedPollGraceMs = 2000;
// The largest window: the face at the largest --scale, 16. Beyond it the
// frame buffer runs to gigabytes (SDL's sizes overflow at 33000 x 33000).
constexpr int kMaxWindowWidth = interactive::kFaceWidth * 16;
constexpr int kMaxWindowHeight = interactive::kFaceHeight * 16;

// The machine's input, telling the latency log of each move handed over.
class MachineInput : public interactive::MachineInput {
 public:
  using interactive::MachineInput::MachineInput;
  void move_to(int x, int y) override {
    interactive::MachineInput::move_to(x, y);
    if (latency) latency->applied();
  }

  LatencyLog* latency = nullptr;
};

// Starts SDL's video on a driver that shows something to someone: SDL would
// otherwise fall back to drawing off screen when there is no display. A
// driver the user names in SDL_VIDEODRIVER is taken as given. On failure,
// why the first driver tried could not start.
bool StartVideo(std::string& reason) {
  auto start = [&reason](const std::string& name) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (reason.empty()) reason = name + ": " + SDL_GetError();
    return false;
  };
  if (const char* named = SDL_getenv("SDL_VIDEODRIVER")) return start(named);
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    // Without their variables these cannot connect, and Wayland's library says so on stderr.
    if (name == "x11" && !SDL_getenv("DISPLAY")) continue;
    if (name == "wayland" && !SDL_getenv("WAYLAND_DISPLAY")) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
    if (start(name)) return true;
  }
  return false;
}

// Whether an OpenGL renderer draws through a rasterizer on the CPU (a machine
// without a GPU, a virtual display).
bool RastersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 ||
      std::string_view(info.name).substr(0, 6) != "opengl")
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
  if (!name) return false;
  const std::string_view renderer_name(reinterpret_cast<const char*>(name));
  for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (renderer_name.find(software) != std::string_view::npos) return true;
  return false;
}

using interactive::ShownState;

class WindowFrontEnd final : public interactive::InteractiveFrontEnd {
 public:
  WindowFrontEnd(const FrontEndOptions& options, Machine& machine)
      : InteractiveFrontEnd(machine, interactive::kWindowIdlePacing, !options.no_keyboard_pointer,
                            true),
        options_(options),
        input_(machine) {
    input_.latency = latency_.get();
  }
  ~WindowFrontEnd() override;

  // Opens the window; on failure returns false with a one-line reason.
  bool open(std::string& error);

  void report(const char* text, int exit_status) override;
  // What the lesson shows, for Tab.
  void step_code(uint16_t code) override {
    tracker_.on_step(code);
    if (code == kPresentationBegins) tracker_.set_scene_total(interactive::ScenesToPresent());
  }
  void picture_shown(std::string_view name) override { tracker_.on_picture(name); }
  void raise() override {
    // From the raise listener's thread: SDL takes pushed events from any.
    SDL_Event event{};
    event.type = raise_event_;
    if (raise_event_ != 0) SDL_PushEvent(&event);
  }
  uint64_t now_ms() override { return elapsed_ms(); }
  void present() override { show_frame(); }
  void tone(uint32_t hz) override {
    if (options_.no_sound) return;
    // Starting the sound can reach the display.
    if (!XCall([this, hz] { speaker_.tone(hz); })) lost_ = true;
  }
  void silence() override { speaker_.silence(); }

 private:
  uint64_t elapsed_ms() const {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count());
  }
  double elapsed_frame_ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - last_frame_)
        .count();
  }

  // The loop's hooks.
  double clock_ms() const override { return double(elapsed_ms()); }
  uint32_t event_ticks() const override { return SDL_GetTicks(); }
  bool take_events(PollKind poll, bool pump_host) override;
  // Input handed over but not yet drawn is let into the frame: the program
  // draws it within a poll or two, so the frame waits for that, a little.
  void present_if_due(bool input_undrawn) override;
  int ms_until_frame_due() const override;
  bool host_wait(int limit_ms) override;
  void toggle_fullscreen() override;
  void poll_began() override {
    if (recorder_) recorder_->poll_began();
    if (latency_) latency_->poll_began();
  }
  void delay_began(uint32_t ms) override {
    if (recorder_) recorder_->delay_began(ms);
  }
  void long_quiet() override {
    if (latency_) latency_->quiet();
  }
  void poll_done(PollKind poll) override {
    if (latency_ && poll == PollKind::kMouseState) latency_->state_read();
  }

  interactive::InputSink& input_sink() {
    return recording_input_ ? static_cast<interactive::InputSink&>(*recording_input_) : input_;
  }
  bool start_recording(std::string& error);
  // The window, hidden, at its size; on failure false with a one-line reason.
  bool create_window(std::string& error);
  // A renderer and its texture, or the window's own buffer, to draw frames in.
  bool start_drawing(std::string& error);
  void translate(const SDL_Event& event);
  void translate_window_event(const SDL_Event& event, uint32_t t);
  void translate_button(const SDL_Event& event, uint32_t t);
  void follow_program_moves();
  void refresh_geometry();
  // The bounds of the display the window is on.
  SDL_Rect display_bounds() const;
  void update_host_pointer(int point_x, int point_y);
  void close_requested();
  // The display went away: the run ends as when the window is closed.
  void display_lost();

  bool frame_wanted() const { return window_dirty_ || shown_state() != presented_; }
  void show_frame();

  const FrontEndOptions options_;
  MachineInput input_;
  Speaker speaker_{options_.verbose};

  OutputFile record_file_;
  std::unique_ptr<InputRecorder> recorder_;
  std::unique_ptr<RecordingInput> recording_input_;
  std::unique_ptr<LatencyLog> latency_ = LatencyLog::FromEnvironment();

  // Tab and Shift+Tab take the pointer to the next and the previous control
  // of the screen shown, with the arrows, Space and Backspace. A Tab waits
  // until the input before it has reached the lesson, and the input after it
  // waits for it, so that the screen it steps through is the one the lesson
  // shows after what was typed before.
  static constexpr uint16_t kPresentationBegins = 0x0A37;
  void take_tab();
  interactive::ScreenTracker tracker_;
  std::optional<bool> tab_pending_;  // its direction: true for Shift+Tab

  bool sdl_started_ = false;
  uint32_t raise_event_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // Without a GPU, frames go to the window's own buffer instead of a renderer.
  std::unique_ptr<interactive::WindowSurface> surface_;
  interactive::PointerMap map_;
  double frame_interval_ms_ = interactive::kDefaultFrameIntervalMs;
  // Where the window goes back to when it leaves full screen.
  SDL_Rect windowed_{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 0, 0};

  interactive::ShownFrame frame_;
  ShownState presented_;
  bool window_dirty_ = true;
  uint64_t seen_program_moves_ = 0;
  bool host_pointer_hidden_ = false;

  bool closed_ = false;
  bool lost_ = false;       // the display is gone: SDL's video is not called again
  bool oversized_ = false;  // shrinking back to the largest size: nothing is drawn
  uint64_t closed_at_ms_ = 0;

  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_frame_{};
  std::chrono::steady_clock::time_point last_host_pump_{};
};

WindowFrontEnd::~WindowFrontEnd() {
  if (recorder_) {
    recorder_->finish();
    if (record_file_.commit())
      std::fprintf(stderr, "morvanel: the recording %s could not be written in full\n",
                   options_.record_path.c_str());
  }
  if (lost_) return;
  XCall([this] {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  });
}

bool WindowFrontEnd::open(std::string& error) {
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The focusing click is dropped here, on every system alike.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  window::PassLateWakeUpErrors();
  std::string reason;
  if (!StartVideo(reason)) {
    error = "no display to open a window on";
    if (!reason.empty()) error += " (" + reason + ")";
    error += "; to run without one, use --headless";
    return false;
  }
  sdl_started_ = true;
  raise_event_ = SDL_RegisterEvents(1);
  if (raise_event_ == uint32_t(-1)) raise_event_ = 0;
  window::CatchLostXConnection();
  if (!start_recording(error)) return false;
  if (!create_window(error) || !start_drawing(error)) return false;
  SDL_ShowWindow(window_);

  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate >= 24)
    frame_interval_ms_ = 1000.0 / std::min(mode.refresh_rate, 240);

  refresh_geometry();
  sequencer_ =
      interactive::InputSequencer((SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0);
  seen_program_moves_ = machine_.mouse.program_moves();
  remember_shown_state();
  show_frame();
  return true;
}

bool WindowFrontEnd::create_window(std::string& error) {
  int scale = options_.scale;
  if (scale <= 0) {
    SDL_Rect usable{0, 0, interactive::kFaceWidth, interactive::kFaceHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1024, 768};
    scale = interactive::FitScale(usable.w, usable.h);
  }
  // Hidden until the way of drawing is settled: an OpenGL renderer replaces
  // the window with one of its own, and a window shown before that would
  // flash on the screen and go away, leaving its id to nobody.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  windowed_.w = interactive::kFaceWidth * scale;
  windowed_.h = interactive::kFaceHeight * scale;
  SDL_Rect place = windowed_;
  if (options_.fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Made as large as the display: with no window manager to fill the screen
    // with it, a window stays the size it was made.
    if (SDL_GetDisplayBounds(0, &place) != 0) place = windowed_;
  }
  // The lesson's name in the picture set's language.
  const std::string title = options_.window_title.empty() ? "MORVANEL" : options_.window_title;
  window_ = SDL_CreateWindow(title.c_str(), place.x, place.y, place.w, place.h, flags);
  if (!window_) {
    error = std::string("cannot open a window (") + SDL_GetError() +
            "); to run without a display, use --headless";
    return false;
  }
  SDL_SetWindowMinimumSize(window_, interactive::kFaceWidth / 2, interactive::kFaceHeight / 2);
  SDL_SetWindowMaximumSize(window_, kMaxWindowWidth, kMaxWindowHeight);
  return true;
}

bool WindowFrontEnd::start_drawing(std::string& error) {
  // A renderer named in SDL_RENDER_DRIVER is the user's choice and is used.
  const bool driver_chosen = SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
  if (driver_chosen || HostHasRenderNode())
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ && !driver_chosen && RastersInSoftware(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (!renderer_) {
    // Without a GPU, scaling on the CPU into the window's own buffer costs a
    // sixth of what a software OpenGL does for the same frame; scaling there
    // ourselves, only the rows that changed, a fraction of that again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    surface_ = std::make_unique<interactive::WindowSurface>(window_);
    if (!surface_->open()) {
      surface_.reset();
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
  }
  if (renderer_)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
  if (!texture_ && !surface_) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  return true;
}

bool WindowFrontEnd::start_recording(std::string& error) {
  if (options_.record_path.empty()) return true;
  if (record_file_.open(options_.record_path)) {
    error = "cannot write the recording " + options_.record_path;
    return false;
  }
  record_file_.stream() << RecordingHeader(options_.raw_args, VersionText(), LocalDateText());
  recorder_ = std::make_unique<InputRecorder>(record_file_.stream());
  recording_input_ = std::make_unique<RecordingInput>(input_, machine_, *recorder_);
  return true;
}

bool WindowFrontEnd::host_wait(int limit_ms) {
  if (lost_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(limit_ms));
    return false;
  }
  bool arrived = false;
  if (!XCall([&arrived, limit_ms] { arrived = SDL_WaitEventTimeout(nullptr, limit_ms) == 1; }))
    lost_ = true;
  last_host_pump_ = std::chrono::steady_clock::now();
  return arrived || lost_;
}

bool WindowFrontEnd::take_events(PollKind poll, bool pump_host) {
  if (closed_) {
    // The exit procedures run with the window gone; only a poll for input that
    // can never come is cut short. What the host still sends is dropped, so
    // the event wait waits.
    if (!lost_ && !XCall([] { SDL_PumpEvents(); })) lost_ = true;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (poll != PollKind::kOther && elapsed_ms() - closed_at_ms_ > kClosedPollGraceMs)
      throw Halt(kCtrlBreakExitCode);
    return false;
  }
  // Each pump of the host's queue costs system calls; one a millisecond is
  // enough for polls that come back to back, and the event wait pumps too.
  const auto now = std::chrono::steady_clock::now();
  if (pump_host && now - last_host_pump_ >= std::chrono::milliseconds(1)) {
    if (!XCall([] { SDL_PumpEvents(); })) lost_ = true;
    last_host_pump_ = now;
  }
  if (lost_) {
    display_lost();
  } else {
    follow_program_moves();
    take_tab();
    SDL_Event event;
    while (!lost_ && !tab_pending_ &&
           SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
      translate(event);
    if (lost_) display_lost();
  }
  tick_keyboard_pointer(SDL_GetTicks());
  if (StopRequested()) close_requested();
  if (closed_) {
    closed_at_ms_ = elapsed_ms();
    speaker_.silence();
    if (!machine_.dos.exiting) throw Halt(kCtrlBreakExitCode);
    return false;
  }
  return sequencer_.apply(SDL_GetTicks(), poll, input_sink());
}

void WindowFrontEnd::follow_program_moves() {
  const uint64_t moves = machine_.mouse.program_moves();
  if (moves == seen_program_moves_) return;
  seen_program_moves_ = moves;
  // Motion not yet taken happened before the program placed the pointer.
  SDL_FlushEvent(SDL_MOUSEMOTION);
  sequencer_.drop_pending_moves();
  if (SDL_GetMouseFocus() != window_) return;
  int point_x = 0, point_y = 0;
  map_.to_window(machine_.mouse.x(), machine_.mouse.y(), point_x, point_y);
  if (!XCall([&] { SDL_WarpMouseInWindow(window_, point_x, point_y); })) lost_ = true;
}

// The dialog holds this thread in its own loop until OK is pressed; a stop
// asked for meanwhile (SIGTERM) ends the process from a watching thread, as
// the run would have ended after the dialog.
void WindowFrontEnd::report(const char* text, int exit_status) {
  std::atomic<bool> answered{false};
  std::mutex mutex;
  std::condition_variable changed;
  std::thread watch([&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (!answered.load()) {
      if (StopRequested()) _exit(exit_status);
      changed.wait_for(lock, std::chrono::milliseconds(50));
    }
  });
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, options_.window_title.c_str(), text,
                               window_) != 0)
    std::fprintf(stderr, "morvanel: cannot show the notice: %s\n", SDL_GetError());
  {
    std::lock_guard<std::mutex> lock(mutex);
    answered.store(true);
  }
  changed.notify_one();
  watch.join();
}

void WindowFrontEnd::take_tab() {
  if (!tab_pending_ || sequencer_.pending()) return;
  const bool back = *tab_pending_;
  tab_pending_.reset();
  const std::vector<interactive::Control> controls = interactive::Controls(tracker_);
  if (controls.empty()) return;
  // From the control the pointer is on; from before the first when on none.
  const int n = int(controls.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (controls[size_t(i)].press.x == machine_.mouse.x() &&
        controls[size_t(i)].press.y == machine_.mouse.y())
      at = i;
  const int next = at < 0 ? (back ? n - 1 : 0) : (at + (back ? n - 1 : 1)) % n;
  const interactive::Press& press = controls[size_t(next)].press;
  sequencer_.push(HostEvent::Move(SDL_GetTicks(), press.x, press.y));
}

void WindowFrontEnd::translate(const SDL_Event& event) {
  const uint32_t t = event.common.timestamp;
  if (raise_event_ != 0 && event.type == raise_event_) {
    // A second start from the menu: this lesson comes to the front.
    if (!XCall([this] {
          SDL_RestoreWindow(window_);
          SDL_RaiseWindow(window_);
        }))
      lost_ = true;
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      close_requested();
      break;
    case SDL_WINDOWEVENT:
      translate_window_event(event, t);
      break;
    case SDL_MOUSEMOTION: {
      int x = 0, y = 0;
      map_.to_picture(event.motion.x, event.motion.y, x, y);
      sequencer_.push(HostEvent::Move(t, x, y));
      if (latency_) latency_->motion(x, y);
      update_host_pointer(event.motion.x, event.motion.y);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      translate_button(event, t);
      break;
    case SDL_KEYDOWN:
      if (event.key.keysym.scancode == SDL_SCANCODE_TAB && !options_.no_keyboard_pointer &&
          (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) == 0) {
        if (event.key.repeat == 0) tab_pending_ = (event.key.keysym.mod & KMOD_SHIFT) != 0;
        break;
      }
      key_down(int(event.key.keysym.scancode),
               interactive::ModifiersOf(event.key.keysym.mod, kSdlModifierBits),
               event.key.repeat != 0, t);
      break;
    case SDL_KEYUP:
      key_up(int(event.key.keysym.scancode), t);
      break;
    default:
      break;
  }
}

void WindowFrontEnd::translate_window_event(const SDL_Event& event, uint32_t t) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      close_requested();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      sequencer_.push(HostEvent::FocusGained(t));
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focus_lost(t);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      refresh_geometry();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      window_dirty_ = true;
      break;
    default:
      break;
  }
}

void WindowFrontEnd::translate_button(const SDL_Event& event, uint32_t t) {
  uint8_t button = 0;
  switch (event.button.button) {
    case SDL_BUTTON_LEFT:
      button = 0;
      break;
    case SDL_BUTTON_RIGHT:
      button = 1;
      break;
    case SDL_BUTTON_MIDDLE:
      button = 2;
      break;
    default:
      return;
  }
  int x = 0, y = 0;
  map_.to_picture(event.button.x, event.button.y, x, y);
  sequencer_.push(HostEvent::Move(t, x, y));
  sequencer_.push(event.type == SDL_MOUSEBUTTONDOWN ? HostEvent::Down(t, button)
                                                    : HostEvent::Up(t, button));
}

void WindowFrontEnd::close_requested() {
  if (closed_) return;
  closed_ = true;
  if (!lost_ && !XCall([this] { SDL_HideWindow(window_); })) lost_ = true;
  if (recorder_)
    recorder_->comment(
        "the window was closed here, which ended the run; a replay goes on waiting for input");
}

void WindowFrontEnd::display_lost() {
  if (closed_) return;
  lost_ = true;
  std::fputs(
      "morvanel: the connection to the display was lost; the run ends as when the window "
      "is closed\n",
      stderr);
  if (recorder_)
    recorder_->comment(
        "the display was lost here, which ended the run; a replay goes on waiting for input");
  closed_ = true;
}

void WindowFrontEnd::refresh_geometry() {
  int window_w = 0, window_h = 0, out_w = 0, out_h = 0;
  SDL_GetWindowSize(window_, &window_w, &window_h);
  // Another client can size the window past its largest (without a window
  // manager nothing holds it to the hints); it is sized back before anything
  // is drawn at that size.
  oversized_ = window_w > kMaxWindowWidth || window_h > kMaxWindowHeight;
  if (oversized_) {
    const int w = std::min(window_w, kMaxWindowWidth), h = std::min(window_h, kMaxWindowHeight);
    if (!XCall([&] { SDL_SetWindowSize(window_, w, h); })) lost_ = true;
    SDL_GetWindowSize(window_, &window_w, &window_h);
    oversized_ = window_w > kMaxWindowWidth || window_h > kMaxWindowHeight;
  }
  if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) {
    out_w = window_w;
    out_h = window_h;
  }
  map_ = interactive::PointerMap(window_w, window_h, out_w, out_h);
  if (surface_) surface_->refresh(map_.picture());
  window_dirty_ = true;
}

SDL_Rect WindowFrontEnd::display_bounds() const {
  const int display = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect bounds{0, 0, windowed_.w, windowed_.h};
  SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds);
  return bounds;
}

void WindowFrontEnd::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // A window manager fills the screen with the window and gives its place back
  // after; without one, the window is moved and sized here both ways.
  const bool done = XCall([&] {
    if (full) {
      SDL_SetWindowFullscreen(window_, 0);
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
      return;
    }
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    const SDL_Rect bounds = display_bounds();
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  });
  if (!done) {
    lost_ = true;
    return;
  }
  refresh_geometry();
}

void WindowFrontEnd::update_host_pointer(int point_x, int point_y) {
  const bool over = map_.over_picture(point_x, point_y);
  if (over == host_pointer_hidden_) return;
  host_pointer_hidden_ = over;
  if (!XCall([over] { SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE); })) lost_ = true;
}

int WindowFrontEnd::ms_until_frame_due() const {
  if (!frame_wanted() || oversized_ || lost_) return -1;
  // Waits are whole milliseconds: one that ends within the slack is on time,
  // and rounding up from there keeps the wake-up as often early as late.
  const double left = frame_interval_ms_ - kFrameSlackMs - elapsed_frame_ms();
  return left <= 0 ? 0 : int(std::ceil(left));
}

void WindowFrontEnd::present_if_due(bool input_undrawn) {
  if (closed_ || !frame_wanted()) return;
  const double since_frame_ms = elapsed_frame_ms();
  if (since_frame_ms + kFrameSlackMs < frame_interval_ms_) return;
  if (input_undrawn && since_frame_ms < frame_interval_ms_ + kInputDrawWaitMs) return;
  show_frame();
}

void WindowFrontEnd::show_frame() {
  if (closed_ || lost_ || oversized_ || (!texture_ && !surface_)) return;
  // Frames are paced from their start, so that the time a present takes does
  // not stretch the interval between them.
  const auto started = std::chrono::steady_clock::now();
  const ShownState state = shown_state();
  const ScreenPart& changed = frame_.update(machine_, state);
  const interactive::Rect& picture = map_.picture();
  const SDL_Rect destination{picture.x, picture.y, picture.w, picture.h};
  const bool shown =
      surface_
          ? XCall([this, &changed] { surface_->present(frame_.rgb(), changed, window_dirty_); })
          : XCall([this, &destination] {
              SDL_UpdateTexture(texture_, nullptr, frame_.rgb(), kScreenWidth * 3);
              SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
              SDL_RenderClear(renderer_);
              SDL_RenderCopy(renderer_, texture_, nullptr, &destination);
              SDL_RenderPresent(renderer_);
            });
  if (!shown) {
    lost_ = true;
    return;
  }
  if (latency_) latency_->frame(state.cursor_visible, started);
  presented_ = state;
  window_dirty_ = false;
  // Frames keep to the refresh's beat: one begun a little late (the event
  // wait wakes to the millisecond) does not put off the next.
  const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double, std::milli>(frame_interval_ms_));
  const auto beat = last_frame_ + interval;
  last_frame_ = started >= beat && started < beat + interval / 4 ? beat : started;
}

}  // namespace

std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const FrontEndOptions& options, Machine& machine,
                                             std::string& error) {
  auto frontend = std::make_unique<WindowFrontEnd>(options, machine);
  if (!frontend->open(error)) return nullptr;
  return frontend;
}

WindowHandOver WindowProgramHandOver() { return nullptr; }

}  // namespace mv
