// The real window under a virtual X display: the program runs with its window
// front-end, xdotool moves, clicks and types into it, the window is captured
// from the screen, and what the module saw comes back on its standard output.
// The module is the stand-in window_probe (so the state is known exactly) and,
// where the picture set is at hand, the lesson itself.
//
// Skipped, saying why, without Xvfb, xdotool, xwd and netpbm, or without the window.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/interactive/controls.h"
#include "lesson/lesson_pictures.h"
#include "support/x_session.h"

namespace mv::test {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A crude stand-in for a window manager: asks the window to close as one
// would, with a WM_DELETE_WINDOW message. Xlib is loaded at run time (its
// header's macros clash with the test framework's), so the event is laid out
// here as Xlib lays out a client message.
struct ClientMessageEvent {
  int type;
  unsigned long serial;
  int send_event;
  void* display;
  unsigned long window;
  unsigned long message_type;
  int format;
  long data[5];
};
struct MapEvent {
  int type;
  unsigned long serial;
  int send_event;
  void* display;
  unsigned long event;
  unsigned long window;
  int override_redirect;
};
union AnyXEvent {
  int type;
  ClientMessageEvent client;
  MapEvent map;
  long pad[24];
};

// Xlib's own handler of an error the server answers ends the process, and
// with it the test and what it would have said; this one keeps the error.
bool x_error_seen = false;
int KeepXError(void*, void*) {
  x_error_seen = true;
  return 0;
}
void KeepXErrors(void* x11) {
  if (auto set = reinterpret_cast<void* (*)(int (*)(void*, void*))>(dlsym(x11, "XSetErrorHandler")))
    set(KeepXError);
}

bool AskWindowToClose(unsigned long window) {
  constexpr int kClientMessage = 33;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  if (!x11) return false;
  KeepXErrors(x11);
  auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto intern =
      reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(x11, "XInternAtom"));
  auto send = reinterpret_cast<int (*)(void*, unsigned long, int, long, AnyXEvent*)>(
      dlsym(x11, "XSendEvent"));
  auto sync = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
  auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
  bool sent = false;
  if (open && intern && send && sync && close) {
    if (void* display = open(nullptr)) {
      AnyXEvent event{};
      event.client.type = kClientMessage;
      event.client.window = window;
      event.client.message_type = intern(display, "WM_PROTOCOLS", 0);
      event.client.format = 32;
      event.client.data[0] = long(intern(display, "WM_DELETE_WINDOW", 0));
      x_error_seen = false;
      sent = send(display, window, 0, 0, &event) != 0;
      sync(display, 0);
      sent = sent && !x_error_seen;
      close(display);
    }
  }
  dlclose(x11);
  return sent;
}

// Every window shown on the screen from its start on, as the server tells a
// client watching the root (as a window manager does). Watching begins before
// the constructor returns, so nothing shown after it is missed.
class ShownWindows {
 public:
  ShownWindows() {
    x11_ = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11_) return;
    KeepXErrors(x11_);
    open_ = Load<void* (*)(const char*)>("XOpenDisplay");
    root_ = Load<unsigned long (*)(void*)>("XDefaultRootWindow");
    select_ = Load<int (*)(void*, unsigned long, long)>("XSelectInput");
    sync_ = Load<int (*)(void*, int)>("XSync");
    pending_ = Load<int (*)(void*)>("XPending");
    next_ = Load<int (*)(void*, AnyXEvent*)>("XNextEvent");
    close_ = Load<int (*)(void*)>("XCloseDisplay");
    if (!open_ || !root_ || !select_ || !sync_ || !pending_ || !next_ || !close_) return;
    display_ = open_(nullptr);
    if (!display_) return;
    constexpr long kSubstructureNotifyMask = 1L << 19;
    select_(display_, root_(display_), kSubstructureNotifyMask);
    sync_(display_, 0);
  }
  ~ShownWindows() {
    if (display_) close_(display_);
    if (x11_) dlclose(x11_);
  }
  ShownWindows(const ShownWindows&) = delete;
  ShownWindows& operator=(const ShownWindows&) = delete;

  bool watching() const { return display_ != nullptr; }

  // The windows mapped so far, in order, as decimal ids (as xdotool gives them).
  std::vector<std::string> so_far() {
    constexpr int kMapNotify = 19;
    sync_(display_, 0);
    while (pending_(display_) > 0) {
      AnyXEvent event{};
      next_(display_, &event);
      if (event.type == kMapNotify) shown_.push_back(std::to_string(event.map.window));
    }
    return shown_;
  }

 private:
  template <typename Function>
  Function Load(const char* name) {
    return reinterpret_cast<Function>(dlsym(x11_, name));
  }

  void* x11_ = nullptr;
  void* display_ = nullptr;
  void* (*open_)(const char*) = nullptr;
  unsigned long (*root_)(void*) = nullptr;
  int (*select_)(void*, unsigned long, long) = nullptr;
  int (*sync_)(void*, int) = nullptr;
  int (*pending_)(void*) = nullptr;
  int (*next_)(void*, AnyXEvent*) = nullptr;
  int (*close_)(void*) = nullptr;
  std::vector<std::string> shown_;
};

constexpr int kScale = 2;  // so the picture fills a 1280 x 960 window
constexpr int kWindowW = 640 * kScale, kWindowH = 480 * kScale;

// The window pixel that shows the middle of picture pixel (x, y), for a
// picture at rect (left, top, w, h) in the window.
struct Placement {
  int left = 0, top = 0, w = kWindowW, h = kWindowH;
  int window_x(int x) const { return left + int((x + 0.5) * w / 640); }
  int window_y(int y) const { return top + int((y + 0.5) * h / 350); }
};

class WindowScenario : public XSessionTest<WindowScenario> {
 protected:
  static void SetUpTestSuite() {
#ifdef WINDOW_PROBE_BINARY
    OpenSession({"Xvfb", "xdotool", "xwd", "xwdtopnm", "pngtopnm", "xwininfo"});
#else
    missing_ = " a build with the window";
#endif
  }

  void SetUp() override {
    XSessionTest::SetUp();
    if (IsSkipped()) return;
    dir_ =
        fs::temp_directory_path() / ("window_scenario_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (pid_ > 0) WaitExit(pid_, 1ms);
    if (!HasFailure() && !dir_.empty()) fs::remove_all(dir_);
  }

  // Starts the probe in its window with the given module words.
  void StartProbe(const std::string& words, std::vector<std::string> options = {}) {
#ifdef WINDOW_PROBE_BINARY
    std::vector<std::string> args = {WINDOW_PROBE_BINARY, "--scale", std::to_string(kScale),
                                     "--comm-area", (dir_ / "comm").string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("--");
    std::istringstream in(words);
    for (std::string w; in >> w;) args.push_back(w);
    fs::remove(dir_ / "comm");  // a step of an earlier run is no sign of this one
    pid_ = Spawn(args, dir_ / "out.txt", dir_ / "err.txt");
    ASSERT_GT(pid_, 0);
    window_ = FindWindow(pid_);
    ASSERT_FALSE(window_.empty()) << "no window appeared: " << Err();
#endif
  }

  bool WaitStep(uint16_t code, std::chrono::milliseconds limit = 20s) {
    return mv::test::WaitStep(dir_ / "comm", code, limit);
  }
  // Types the key, again every second, until the module marks one of these
  // steps; whether it did.
  bool KeyUntil(const std::string& key, std::initializer_list<uint16_t> taken) {
    const auto step = [this] {
      const std::string area = ReadFile(dir_ / "comm");
      return area.size() >= 4 ? uint16_t(uint8_t(area[2]) | uint8_t(area[3]) << 8) : uint16_t(0);
    };
    const auto shows_taken = [&] {
      return std::find(taken.begin(), taken.end(), step()) != taken.end();
    };
    for (int attempt = 0; attempt < 20; ++attempt) {
      X("key " + key);
      if (WaitUntil(shows_taken, 1s, 5ms)) return true;
    }
    return false;
  }

  void X(const std::string& xdotool_args) {
    Xdotool(xdotool_args);
  }
  void PointerTo(int window_x, int window_y) {
    MovePointer(window_, window_x, window_y);
  }
  void MoveTo(const Placement& p, int x, int y) {
    PointerTo(p.window_x(x), p.window_y(y));
  }

  std::optional<int> Finish(std::chrono::milliseconds limit = 20s) {
    std::optional<int> status = WaitExit(pid_, limit);
    pid_ = -1;
    return status;
  }
  std::vector<std::string> Out() const {
    return Lines(ReadFile(dir_ / "out.txt"));
  }
  std::string Err() const {
    return ReadFile(dir_ / "err.txt");
  }

  // The window as the screen shows it.
  RgbImage Shot() {
    const auto [left, top, width, height] = WindowOnScreen(window_);
    const RgbImage screen = ReadScreen(dir_ / "screen.ppm");
    if (left < 0 || top < 0 || width <= 0 || left + width > screen.width ||
        top + height > screen.height)
      return {};
    RgbImage shot{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
    for (int y = 0; y < height; ++y)
      std::copy_n(&screen.rgb[(size_t(top + y) * size_t(screen.width) + size_t(left)) * 3],
                  size_t(width) * 3, &shot.rgb[size_t(y) * size_t(width) * 3]);
    return shot;
  }

  // The window once the screen shows what the check wants (a frame may still
  // be on its way); the last one read when that never comes.
  template <typename Check>
  RgbImage ShotWhen(Check check) {
    RgbImage shot;
    WaitUntil([&] { return check(shot = Shot()); }, 20s, 50ms);
    return shot;
  }

  // Clicks until the program ends: a click the window takes for the one that
  // gave it focus is dropped, and more clicks on a button that ends the run
  // do no harm.
  std::optional<int> ClickToEnd() {
    std::optional<int> status;
    for (int attempt = 0; attempt < 4 && !status; ++attempt) {
      X("click 1");
      if (WaitUntil([&] { return Exited(); }, 5s)) status = Finish();
    }
    return status ? status : Finish();
  }
  bool Exited() const {
    siginfo_t ended{};
    return waitid(P_PID, id_t(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == pid_;
  }

  // The same module run headless, to the same point: the screen it should show.
  RgbImage Expected(const std::string& words, const std::string& script_before_shot) {
#ifdef WINDOW_PROBE_BINARY
    const fs::path script = dir_ / "expected.script", png = dir_ / "expected.png";
    std::ofstream(script) << script_before_shot << "\nshot " << png.string() << "\nkey esc\n";
    // A module directory of its own: the window's run holds the lock on the probe's.
    std::vector<std::string> args = {
        WINDOW_PROBE_BINARY, "--headless",  "--script", script.string(),
        "--module-dir",      dir_.string(), "--"};
    std::istringstream in(words);
    for (std::string w; in >> w;) args.push_back(w);
    const pid_t pid = Spawn(args, dir_ / "expected.out", dir_ / "expected.err");
    WaitExit(pid, 30s);
    const fs::path ppm = dir_ / "expected.ppm";
    if (!Shell("pngtopnm " + png.string() + " > " + ppm.string() + " 2>/dev/null")) return {};
    return ReadPpm(ppm);
#else
    (void)words;
    (void)script_before_shot;
    return {};
#endif
  }

  // Plays until one go gets through, three goes at most: on a busy machine
  // the X server may drop an event. Answers the last go's failure, if any.
  template <typename Play>
  std::string PlayWithRetries(Play play) {
    std::string failure;
    for (int attempt = 1; attempt <= 3; ++attempt) {
      failure = play();
      if (failure.empty()) break;
      std::fprintf(stderr, "attempt %d: %s; trying again\n", attempt, failure.c_str());
      if (pid_ > 0) Finish(1ms);
    }
    return failure;
  }

  fs::path dir_;
  pid_t pid_ = -1;
  std::string window_;
};

struct Comparison {
  int mismatches = 0;
  int foreign_colours = 0;  // window pixels in a colour the picture and the arrow never have
};

// Every picture pixel's middle against the expected screen, except within
// the arrow's box at (skip_x, skip_y); and every pixel of the window's picture
// area for colours a sharp scaling cannot make.
Comparison Compare(const RgbImage& shot, const Placement& p, const RgbImage& expected, int skip_x,
                   int skip_y) {
  Comparison c;
  std::set<uint32_t> palette = {0x000000, 0xFFFFFF};
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      palette.insert(expected.pixel(x, y));
      const bool under_arrow = x >= skip_x && x < skip_x + 12 && y >= skip_y && y < skip_y + 16;
      if (!under_arrow && shot.pixel(p.window_x(x), p.window_y(y)) != expected.pixel(x, y))
        ++c.mismatches;
    }
  for (int y = p.top; y < p.top + p.h; ++y)
    for (int x = p.left; x < p.left + p.w; ++x)
      c.foreign_colours += !palette.count(shot.pixel(x, y));
  return c;
}

TEST_F(WindowScenario, GraphicsPageShowsSharpInTheMonitorsShapeWithTheDriversArrow) {
  StartProbe("graphics mouse setpos 300 200 step 0101 waitkey halt 3");
  ASSERT_TRUE(WaitStep(0x0101));
  const RgbImage expected = Expected("graphics mouse setpos 300 200 waitkey halt 3", "wait 5");
  ASSERT_EQ(expected.width, 640);
  const Placement p;
  const RgbImage shot = ShotWhen([&](const RgbImage& s) {
    return s.width == kWindowW && s.height == kWindowH &&
           Compare(s, p, expected, 300, 200).mismatches == 0;
  });
  ASSERT_EQ(shot.width, kWindowW);
  ASSERT_EQ(shot.height, kWindowH);
  const Comparison c = Compare(shot, p, expected, 300, 200);
  EXPECT_EQ(c.mismatches, 0);
  EXPECT_EQ(c.foreign_colours, 0) << "blurred";
  // The arrow: its tip on the pointer, white inside, over a grey column.
  EXPECT_EQ(shot.pixel(p.window_x(300), p.window_y(200)), 0x000000u);
  EXPECT_EQ(shot.pixel(p.window_x(301), p.window_y(204)), 0xFFFFFFu);
  EXPECT_EQ(expected.pixel(301, 204), 0xAAAAAAu);
  X("key Return");
  EXPECT_EQ(Finish(), 3);
}

TEST_F(WindowScenario, FatalMessageInTextModeShowsAndReachesStandardError) {
  const std::string words = "text fatal step 0101 waitkey";
  StartProbe(words);
  ASSERT_TRUE(WaitStep(0x0101));
  const RgbImage expected = Expected(words, "wait 5");
  ASSERT_EQ(expected.width, 640);
  const RgbImage shot = ShotWhen([&](const RgbImage& s) {
    return s.width == kWindowW && Compare(s, Placement{}, expected, -100, -100).mismatches == 0;
  });
  ASSERT_EQ(shot.width, kWindowW);
  const Comparison c = Compare(shot, Placement{}, expected, -100, -100);
  EXPECT_EQ(c.mismatches, 0);
  EXPECT_EQ(c.foreign_colours, 0);
  X("key Return");
  EXPECT_EQ(Finish(), 0);
  EXPECT_NE(Err().find("Cannot found variable PONDX in program!\n"), std::string::npos) << Err();
}

// Where a test clicks first, the probe waits in a Delay before its step: the
// window takes its focus at its first look at the host's events, and a press
// within 60 ms of that is the focusing click, which the window drops. A Delay
// takes the events as it waits, so a press sent once the step is there is
// the learner's. A "delay 1" after the probe resets or confines the pointer
// likewise lets the window follow it before the test moves it.
TEST_F(WindowScenario, QuickClicksReachTheModuleWithTheButtonSeenDown) {
  StartProbe("mouse delay 100 step 0101 clicks 3 halt 7");
  ASSERT_TRUE(WaitStep(0x0101));
  const Placement p;
  MoveTo(p, 100, 109);
  for (int i = 0; i < 3; ++i) X("click 1");
  EXPECT_EQ(Finish(), 7);
  EXPECT_EQ(Out(),
            (std::vector<std::string>{"click 1 100 109", "click 1 100 109", "click 1 100 109"}));
}

TEST_F(WindowScenario, PointerGoesOnFromWhereTheModulePutItAndStaysInItsRange) {
  StartProbe(
      "mouse delay 1 step 0101 waitmove setpos 100 100 step 0102 waitmove "
      "range 50 50 200 150 delay 1 step 0103 waitmove halt 5");
  ASSERT_TRUE(WaitStep(0x0101));
  const Placement p;
  MoveTo(p, 350, 175);
  ASSERT_TRUE(WaitStep(0x0102));
  // The host pointer stands where the module put it, so the window has
  // followed the module before the pointer moves on.
  const ScreenRect window = WindowOnScreen(window_);
  EXPECT_TRUE(WaitUntil([&] {
    const auto at = PointerOnScreen();
    return at && (at->first - window.left) * 640 / kWindowW == 100 &&
           (at->second - window.top - p.top) * 350 / p.h == 100;
  })) << "the pointer was not placed";
  X("mousemove_relative 20 0");  // 10 picture pixels right of where the module put it
  ASSERT_TRUE(WaitStep(0x0103));
  PointerTo(1200, 900);
  EXPECT_EQ(Finish(), 5);
  EXPECT_EQ(Out(), (std::vector<std::string>{"pos 350 175", "pos 110 100", "pos 200 150"}));
}

// The window found is the program's for the whole run: the only one it ever
// shows. (Drawing through OpenGL makes SDL replace its first window; shown,
// that one could be found, and be gone by the time it was used.)
TEST_F(WindowScenario, TheOnlyWindowEverShownIsTheOneThatStays) {
  ShownWindows shown;
  ASSERT_TRUE(shown.watching());
  StartProbe("mouse step 0101 idle");
  ASSERT_TRUE(WaitStep(0x0101));
  EXPECT_EQ(shown.so_far(), std::vector<std::string>{window_});
  ASSERT_TRUE(AskWindowToClose(std::stoul(window_)));
  EXPECT_EQ(Finish(), 255);
}

// With the keyboard pointer off, the arrow keys are the module's too.
TEST_F(WindowScenario, KeysArriveAsTheKeyboardBufferHoldsThem) {
  StartProbe("step 0101 keys 6 halt 0", {"--no-keyboard-pointer"});
  ASSERT_TRUE(WaitStep(0x0101));
  X("key Return Escape a shift+a F1 Up");
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(Out(), (std::vector<std::string>{"key 1C0D", "key 011B", "key 1E61", "key 1E41",
                                             "key 3B00", "key 4800"}));
}

TEST_F(WindowScenario, ArrowKeysSpaceAndBackspaceWorkThePointerAndNeverReachTheModule) {
  StartProbe(
      "mouse setpos 100 100 step 0101 clicks 1 delay 300 step 0102 held step 0103 keys 1 halt 6");
  ASSERT_TRUE(WaitStep(0x0101));
  X("key --delay 20 Right Right Right Down Down shift+Right space");
  ASSERT_TRUE(WaitStep(0x0102));
  X("keydown BackSpace");
  ASSERT_TRUE(WaitStep(0x0103));
  X("keyup BackSpace");
  X("key --delay 20 Up space BackSpace a");
  EXPECT_EQ(Finish(), 6);
  EXPECT_EQ(Out(), (std::vector<std::string>{"click 1 125 116", "held 2 125 116", "key 1E61"}));
}

TEST_F(WindowScenario, WithoutASoundDeviceTheSpeakerIsSilentAndSaysSoOnlyWhenAsked) {
  // ALSA with a device that is not there reports it on any machine, sound card or not.
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "morvanel-test-no-such-device", 1);
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "quiet");
    StartProbe("mouse step 0101 sound 440 delay 50 nosound halt 4",
               verbose ? std::vector<std::string>{"--verbose"} : std::vector<std::string>{});
    EXPECT_EQ(Finish(), 4);
    // What the program wrote, without the leak checker's list of suppressions
    // that a sanitizer build adds at the end.
    std::vector<std::string> lines;
    bool in_leak_report = false;
    for (const std::string& line : Lines(Err())) {
      if (line.starts_with("-----")) in_leak_report = !in_leak_report;
      if (!in_leak_report && !line.empty() && !line.starts_with("-----")) lines.push_back(line);
    }
    if (verbose) {
      ASSERT_EQ(lines.size(), 1u) << Err();
      EXPECT_EQ(lines[0].rfind("morvanel: no sound device", 0), 0u) << lines[0];
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{}) << Err();
    }
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("AUDIODEV");
}

TEST_F(WindowScenario, CtrlBreakAndClosingTheWindowEndTheProgramAlike) {
  struct Case {
    const char* name;
    const char* words;
    const char* xdotool;  // nothing: the window is asked to close
  };
  const Case cases[] = {
      {"Ctrl+C while polling", "mouse step 0101 idle", "key ctrl+c"},
      {"Ctrl+Pause while polling", "mouse step 0101 idle", "key ctrl+Pause"},
      {"close while polling", "mouse step 0101 idle", nullptr},
      {"close during a delay", "step 0101 delay 600000", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartProbe(c.words);
    ASSERT_TRUE(WaitStep(0x0101));
    if (c.xdotool)
      X(c.xdotool);
    else
      ASSERT_TRUE(AskWindowToClose(std::stoul(window_)));
    EXPECT_EQ(Finish(), 255) << Err();
  }
}

TEST_F(WindowScenario, ResizedWindowKeepsTheShapeLetterboxedAndThePointerMapped) {
  const std::string words = "graphics mouse hide delay 100 step 0101 clicks 1 halt 0";
  StartProbe(words);
  ASSERT_TRUE(WaitStep(0x0101));
  const RgbImage expected = Expected(words, "wait 5");
  ASSERT_EQ(expected.width, 640);
  X("windowsize " + window_ + " 1000 1000");
  const Placement p{180, 260, 640, 480};
  const RgbImage shot = ShotWhen([&](const RgbImage& s) {
    return s.width == 1000 && s.height == 1000 &&
           Compare(s, p, expected, -100, -100).mismatches == 0;
  });
  ASSERT_EQ(shot.width, 1000);
  ASSERT_EQ(shot.height, 1000);
  const Comparison c = Compare(shot, p, expected, -100, -100);
  EXPECT_EQ(c.mismatches, 0);
  EXPECT_EQ(c.foreign_colours, 0);
  for (const auto& border : {std::pair{10, 500}, {990, 500}, {500, 10}, {500, 990}})
    EXPECT_EQ(shot.pixel(border.first, border.second), 0x000000u);
  MoveTo(p, 400, 200);
  X("click 1");
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(Out(), (std::vector<std::string>{"click 1 400 200"}));
}

// A window sized by another client far past its largest (here without a
// window manager to hold it to the hints) is sized back to the largest, and
// goes on showing the picture and taking input.
TEST_F(WindowScenario, WindowSizedPastItsLargestComesBackToIt) {
  const std::string words = "graphics mouse hide delay 100 step 0101 clicks 1 halt 0";
  StartProbe(words);
  ASSERT_TRUE(WaitStep(0x0101));
  const RgbImage expected = Expected(words, "wait 5");
  ASSERT_EQ(expected.width, 640);
  X("windowsize " + window_ + " 33000 33000");
  constexpr int kLargestW = 640 * 16, kLargestH = 480 * 16;  // as --scale 16 opens it
  ScreenRect window;
  EXPECT_TRUE(WaitUntil([&] {
    window = WindowOnScreen(window_);
    return window.width == kLargestW && window.height == kLargestH;
  })) << window.width
      << " x " << window.height << "; " << Err();
  // Only the window's top left part is on the screen; it shows the checker.
  const Placement p{0, 0, kLargestW, kLargestH};
  auto shows_checker = [&] {
    const RgbImage screen = ReadScreen(dir_ / "screen.ppm");
    for (const auto& [x, y] : {std::pair{20, 21}, {21, 21}, {60, 40}, {61, 40}}) {
      const int screen_x = window.left + p.window_x(x), screen_y = window.top + p.window_y(y);
      if (screen_x < 0 || screen_y < 0 || screen_x >= screen.width || screen_y >= screen.height ||
          screen.pixel(screen_x, screen_y) != expected.pixel(x, y))
        return false;
    }
    return true;
  };
  EXPECT_TRUE(WaitUntil(shows_checker)) << "the picture is not shown";
  MoveTo(p, 12, 9);
  X("click 1");
  EXPECT_EQ(Finish(), 0) << Err();
  EXPECT_EQ(Out(), (std::vector<std::string>{"click 1 12 9"}));
}

// X errors go on to the handler Xlib had before the window opened (Xlib's
// own ends the process), but for the one a late wake-up of SDL's event wait
// may bring at the end of a run: a send to a window that is gone.
TEST_F(WindowScenario, XErrorsReachTheHandlerBeforeButForASendToAWindowGone) {
  StartProbe("xerrors step 0101 waitkey halt 3");
  ASSERT_TRUE(WaitStep(0x0101)) << Err();
  X("key a");
  EXPECT_EQ(Finish(), 3) << Err();
  // BadWindow (3) for the map (request 8); none for the send (request 25).
  EXPECT_EQ(Out(), (std::vector<std::string>{"x error 3 8"}));
}

// A lost display ends the run as closing the window does: the exit
// procedures run and see 255, the status is 255 and the trace is whole. Each
// case has a display of its own, since some end it.
TEST_F(WindowScenario, LostDisplayEndsTheRunAsClosingTheWindowDoes) {
  struct Case {
    const char* name;
    bool end_server;  // else another client kills the window's connection
  };
  const Case cases[] = {
      {"the X server ends", true},
      {"another client kills the window's connection", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path trace = dir_ / "trace";
    fs::remove(trace);
    ScopedDisplay display;
    ASSERT_FALSE(display.name().empty());
    StartProbe("exitproc mouse step 0101 idle", {"--trace", trace.string()});
    ASSERT_TRUE(WaitStep(0x0101));
    if (c.end_server)
      display.End();
    else
      X("windowkill " + window_);
    EXPECT_EQ(Finish(), 255) << Err();
    EXPECT_EQ(Out(), (std::vector<std::string>{"exit procedure 255"}));
    EXPECT_EQ(ReadFile(trace), "0101\nexit 255\n");
    EXPECT_NE(Err().find("the connection to the display was lost"), std::string::npos) << Err();
  }
}

#ifdef MORVANEL_BINARY
TEST_F(WindowScenario, LostDisplayUnderTheLessonEndsItAsClosingTheWindowDoes) {
  const fs::path pictures = fs::path(MORVANEL_BINARY).parent_path() / "pictures" / "en";
  if (!fs::exists(pictures / "A-2.pcx")) GTEST_SKIP() << "no picture set at " << pictures;
  const fs::path trace = dir_ / "trace";
  ScopedDisplay display;
  ASSERT_FALSE(display.name().empty());
  fs::remove(dir_ / "comm");
  pid_ = Spawn({MORVANEL_BINARY, "--lang", "en", "--comm-area", (dir_ / "comm").string(), "--trace",
                trace.string()},
               dir_ / "out.txt", dir_ / "err.txt");
  window_ = FindWindow(pid_);
  ASSERT_FALSE(window_.empty()) << Err();
  ASSERT_TRUE(WaitStep(0x0C09));
  display.End();
  EXPECT_EQ(Finish(), 255) << Err();
  const std::string traced = ReadFile(trace);
  EXPECT_NE(traced.find("\n0C09\n"), std::string::npos) << traced;
  EXPECT_TRUE(traced.ends_with("\nexit 255\n")) << traced;
  EXPECT_NE(Err().find("the connection to the display was lost"), std::string::npos) << Err();
}
#endif

#ifdef MORVANEL_BINARY
// The lesson itself: its title screen as the headless run shoots it, with the
// arrow where the lesson put it (inside Start); Enter starts the board, and
// the Exit button ends the program with 0.
TEST_F(WindowScenario, LessonTitleScreenAndItsButtons) {
  const fs::path pictures = fs::path(MORVANEL_BINARY).parent_path() / "pictures" / "en";
  if (!fs::exists(pictures / "A-2.pcx")) GTEST_SKIP() << "no picture set at " << pictures;
  auto start = [this] {
    fs::remove(dir_ / "comm");
    pid_ = Spawn({MORVANEL_BINARY, "--lang", "en", "--scale", std::to_string(kScale), "--comm-area",
                  (dir_ / "comm").string()},
                 dir_ / "out.txt", dir_ / "err.txt");
    window_ = FindWindow(pid_);
    return !window_.empty() && WaitStep(0x0C09);
  };
  ASSERT_TRUE(start());
  const fs::path script = dir_ / "title.script", png = dir_ / "title.png";
  std::ofstream(script) << "wait-step 0C09\nshot " << png.string() << "\n";
  WaitExit(Spawn({MORVANEL_BINARY, "--headless", "--lang", "en", "--script", script.string(),
                  "--module-dir", dir_.string()},
                 dir_ / "headless.out", dir_ / "headless.err"),
           60s);
  ASSERT_TRUE(Shell("pngtopnm " + png.string() + " > " + (dir_ / "title.ppm").string()));
  const RgbImage expected = ReadPpm(dir_ / "title.ppm");
  ASSERT_EQ(expected.width, 640);
  const Placement p;
  const RgbImage shot = ShotWhen([&](const RgbImage& s) {
    return s.width == kWindowW && Compare(s, p, expected, 75, 312).mismatches == 0;
  });
  ASSERT_EQ(shot.width, kWindowW);
  const Comparison c = Compare(shot, p, expected, 75, 312);
  EXPECT_EQ(c.mismatches, 0);
  EXPECT_EQ(c.foreign_colours, 0);
  EXPECT_EQ(shot.pixel(p.window_x(75), p.window_y(312)), 0x000000u);
  EXPECT_EQ(shot.pixel(p.window_x(76), p.window_y(315)), 0xFFFFFFu);

  X("key Return");
  EXPECT_TRUE(WaitStep(0x0E13)) << "the board never polled";
  ASSERT_TRUE(AskWindowToClose(std::stoul(window_)));
  EXPECT_EQ(Finish(), 255);

  ASSERT_TRUE(start());
  MoveTo(p, 549, 312);
  EXPECT_EQ(ClickToEnd(), 0);
}

// Where the keyboard has put the pointer, kept beside the program: each arrow
// press is one step of 8 picture pixels, 1 with Shift, within the range.
struct KeyboardPointerModel {
  int x = 0, y = 0;
  int x_min = 0, y_min = 0, x_max = 639, y_max = 349;

  // The keys that bring the pointer to (to_x, to_y), for xdotool's key.
  std::string to(int to_x, int to_y) {
    std::string keys;
    const auto axis = [&keys](int& at, int target, int lo, int hi, const char* less,
                              const char* more) {
      target = std::clamp(target, lo, hi);
      while (at != target) {
        const int step = std::abs(target - at) >= 8 ? 8 : 1;
        keys += std::string(step == 1 ? " shift+" : " ") + (target > at ? more : less);
        at = std::clamp(at + (target > at ? step : -step), lo, hi);
      }
    };
    axis(x, to_x, x_min, x_max, "Left", "Right");
    axis(y, to_y, y_min, y_max, "Up", "Down");
    return keys;
  }
};

// A whole attempt of the lesson with the keyboard alone: Enter at the title;
// for each of seven items the arrows to it, Space to open it, the arrows to
// Take, Space, the arrows to drag it, Space held to drop and commit; Enter at
// the prompt and in a scene, Esc to the verdict, Backspace (the right button)
// to leave.
TEST_F(WindowScenario, LessonPlayedWithTheKeyboardAlone) {
  const fs::path pictures = fs::path(MORVANEL_BINARY).parent_path() / "pictures" / "en";
  if (!fs::exists(pictures / "A-2.pcx")) GTEST_SKIP() << "no picture set at " << pictures;
  const auto play = [this]() -> std::string {
    pid_ = Spawn({MORVANEL_BINARY, "--lang", "en", "--scale", std::to_string(kScale), "--comm-area",
                  (dir_ / "comm").string(), "--trace", (dir_ / "trace.txt").string()},
                 dir_ / "out.txt", dir_ / "err.txt");
    window_ = FindWindow(pid_);
    if (window_.empty() || !WaitStep(0x0C09)) return "no title";
    X("key Return");
    if (!WaitStep(0x0E13)) return "no board";
    KeyboardPointerModel pointer{75, 312};  // where the title put it
    for (int k = 1; k <= 7; ++k) {
      const Point centre = ItemCentre(k);
      X("key --delay 10" + pointer.to(centre.x, centre.y) + " space");
      if (!WaitStep(0x151F)) return "item " + std::to_string(k) + " not opened";
      X("key --delay 10" + pointer.to(kTakeButton.x, kTakeButton.y) + " space");
      if (!WaitStep(0x1524)) return "item " + std::to_string(k) + " not taken";
      pointer = {7, 7, 7, 7, 625 - Item(k).xs, 290 - Item(k).ys};  // the drag's start and range
      X("key --delay 10" + pointer.to(7 + 20 * k, 7 + 12 * k));
      // Held, the button that drops the item commits it too.
      X("keydown space");
      const bool committed = WaitStep(k < 7 ? 0x0E13 : 0x191C);
      X("keyup space");
      if (!committed) return "item " + std::to_string(k) + " not committed";
      pointer.x_min = pointer.y_min = 0;
      pointer.x_max = 640;
      pointer.y_max = 350;
    }
    // The prompt and the scenes empty the keyboard before they wait, and the
    // prompt marks no step while it waits: a key is given again until the
    // step shows it taken. A scene reads its keys in order, so the first
    // scene takes its Enter and leaves every Escape to the second.
    if (!KeyUntil("Return", {0x191F})) return "the prompt took no Enter";
    if (!WaitStep(0x0A3C)) return "no first scene";
    X("key Return");
    if (!KeyUntil("Escape", {0x0C46, 0x0C49})) return "no verdict";
    if (!WaitStep(0x0C49)) return "no final wait";
    X("key BackSpace");
    const std::optional<int> status = Finish();
    if (status != 0) return "ended with " + std::to_string(status.value_or(-1));
    return {};
  };
  ASSERT_EQ(PlayWithRetries(play), "");
  const std::vector<uint16_t> codes = StepCodes(ReadTrace(dir_ / "trace.txt"));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x1918), 7) << "seven commits";
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x0B3F), 1) << "one scene passed with Enter";
  EXPECT_EQ(codes.end()[-1], 0x0C49) << "left at the final wait";
}

// A whole attempt with quick taps alone, as a touchpad gives them: press and
// release in one go, quicker than the lesson's polls. The pike's help page is
// left with a tap on Return; each item is tapped, Take tapped, the item
// carried and dropped with a tap and kept with another; the prompt is tapped
// as soon as its picture shows, before its wait has begun; a tap passes the
// first scene, a right tap goes to the verdict and another leaves.
TEST_F(WindowScenario, LessonPlayedWithQuickTapsAlone) {
  const fs::path pictures = fs::path(MORVANEL_BINARY).parent_path() / "pictures" / "en";
  if (!fs::exists(pictures / "A-2.pcx")) GTEST_SKIP() << "no picture set at " << pictures;
  const Placement p;
  const auto tap = [&](int x, int y, int button = 1) {
    MoveTo(p, x, y);
    X("mousedown " + std::to_string(button) + " mouseup " + std::to_string(button));
  };
  // The bottom strip's pixels, where the prompt's picture goes.
  const auto strip = [&](const RgbImage& shot) {
    std::vector<uint32_t> pixels;
    if (shot.width != kWindowW) return pixels;
    for (int y = 300; y < 350; y += 7)
      for (int x = 0; x < 640; x += 5) pixels.push_back(shot.pixel(p.window_x(x), p.window_y(y)));
    return pixels;
  };
  const auto play = [&]() -> std::string {
    fs::remove(dir_ / "comm");
    pid_ = Spawn({MORVANEL_BINARY, "--lang", "en", "--scale", std::to_string(kScale), "--comm-area",
                  (dir_ / "comm").string(), "--trace", (dir_ / "trace.txt").string()},
                 dir_ / "out.txt", dir_ / "err.txt");
    window_ = FindWindow(pid_);
    if (window_.empty() || !WaitStep(0x0C09)) return "no title";
    X("key Return");
    if (!WaitStep(0x0E13)) return "no board";
    // The first tap may be taken for the one that gave the window its focus.
    bool opened = false;
    for (int i = 0; i < 4 && !opened; ++i) {
      tap(ItemCentre(1).x, ItemCentre(1).y);
      opened = WaitStep(0x151F, 2s);
    }
    if (!opened) return "the pike not opened";
    tap(kHelpButton.x, kHelpButton.y);
    if (!WaitStep(0x0E13)) return "no help page";
    tap(550, 312);
    // Lost, the tap leaves the help page's loop waiting for Return (0E17).
    tap(ItemCentre(1).x, ItemCentre(1).y);
    if (!WaitStep(0x151F, 5s)) return "the tap on Return was lost";
    std::vector<uint32_t> pond_strip;
    for (int k = 1; k <= 7; ++k) {
      const std::string item = "item " + std::to_string(k);
      if (k > 1) {
        tap(ItemCentre(k).x, ItemCentre(k).y);
        if (!WaitStep(0x151F, 5s)) return item + " not opened";
      }
      tap(kTakeButton.x, kTakeButton.y);
      if (!WaitStep(0x1524, 5s)) return item + " not taken";
      if (k == 7) pond_strip = strip(ShotWhen([&](const RgbImage& s) { return !strip(s).empty(); }));
      tap(7 + 20 * k, 7 + 12 * k);
      if (!WaitStep(0x0E13, 5s)) return item + " not dropped";
      tap(7 + 20 * k, 7 + 12 * k);
    }
    if (!WaitStep(0x191C, 5s)) return "no prompt";
    ShotWhen([&](const RgbImage& s) { return !strip(s).empty() && strip(s) != pond_strip; });
    tap(320, 200);
    if (!WaitStep(0x191F, 5s)) return "the tap on the prompt was lost";
    if (!WaitStep(0x0A3C)) return "no first scene";
    // Scenes follow one another with the same steps: the trace tells below
    // that this tap passed one.
    tap(320, 200);
    tap(320, 200, 3);
    if (!WaitStep(0x0C49)) return "no final wait";
    tap(320, 200, 3);
    const std::optional<int> status = Finish();
    if (status != 0) return "ended with " + std::to_string(status.value_or(-1));
    return {};
  };
  ASSERT_EQ(PlayWithRetries(play), "");
  const std::vector<uint16_t> codes = StepCodes(ReadTrace(dir_ / "trace.txt"));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x0F1B), 1) << "Return taken once";
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x1918), 7) << "seven commits";
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x191F), 1) << "the prompt answered";
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x0B3F), 1) << "one scene passed";
  EXPECT_EQ(codes.end()[-1], 0x0C49) << "left at the final wait";
}

// The top-level windows from the bottom of the stack up, as the X server
// keeps them (xwininfo lists the root's children from the top down).
std::vector<std::string> StackingOrder() {
  std::vector<std::string> ids;
  std::istringstream in(RunX("xwininfo -root -children").out);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("0x");
    if (at == std::string::npos || line.find("children") != std::string::npos) continue;
    ids.push_back(std::to_string(std::stoul(line.substr(at), nullptr, 16)));
  }
  std::reverse(ids.begin(), ids.end());
  return ids;
}

// Sets an environment variable for the programs a test starts, and puts it
// back after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A double click on the menu entry: the second start brings the running
// lesson's window up over the one that covered it, shows no window of its
// own and ends at once with 0; the first keeps its files in
// $XDG_DATA_HOME/morvanel.
TEST_F(WindowScenario, ASecondStartFromTheMenuRaisesTheRunningLesson) {
  const fs::path pictures = fs::path(MORVANEL_BINARY).parent_path() / "pictures" / "en";
  if (!fs::exists(pictures / "A-2.pcx")) GTEST_SKIP() << "no picture set at " << pictures;
  fs::create_directories(dir_ / "run");
  fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
  ScopedEnv data_home("XDG_DATA_HOME", (dir_ / "data").string());
  ScopedEnv runtime_dir("XDG_RUNTIME_DIR", (dir_ / "run").string());
  const std::vector<std::string> menu_start = {MORVANEL_BINARY, "--desktop", "--lang", "en",
                                               "--scale", std::to_string(kScale)};
  pid_ = Spawn(menu_start, dir_ / "out.txt", dir_ / "err.txt");
  const std::string lesson = window_ = FindWindow(pid_);
  ASSERT_FALSE(lesson.empty()) << Err();
  // It listens once it holds its files.
  const auto listening = [&] {
    std::error_code ec;
    return !fs::is_empty(dir_ / "run", ec);
  };
  ASSERT_TRUE(WaitUntil(listening, 20s)) << Err();
  // Another window over it.
  const pid_t cover = Spawn({WINDOW_PROBE_BINARY, "--scale", std::to_string(kScale), "--module-dir",
                             dir_.string(), "--", "graphics", "waitkey"},
                            dir_ / "cover.out", dir_ / "cover.err");
  const std::string covering = FindWindow(cover);
  ASSERT_FALSE(covering.empty());
  const auto above = [](const std::string& upper, const std::string& lower) {
    const std::vector<std::string> order = StackingOrder();
    const auto u = std::find(order.begin(), order.end(), upper);
    const auto l = std::find(order.begin(), order.end(), lower);
    return u != order.end() && l != order.end() && u > l;
  };
  ASSERT_TRUE(WaitUntil([&] { return above(covering, lesson); }, 10s));

  ShownWindows shown;
  ASSERT_TRUE(shown.watching());
  const pid_t second = Spawn(menu_start, dir_ / "second.out", dir_ / "second.err");
  EXPECT_EQ(WaitExit(second, 10s), 0) << ReadFile(dir_ / "second.err");
  EXPECT_NE(ReadFile(dir_ / "second.err").find("brought to the front"), std::string::npos);
  EXPECT_TRUE(WaitUntil([&] { return above(lesson, covering); }, 10s)) << "not raised";
  EXPECT_TRUE(shown.so_far().empty()) << "the second start showed a window";

  kill(cover, SIGTERM);
  WaitExit(cover, 10s);
  ASSERT_TRUE(AskWindowToClose(std::stoul(lesson)));
  EXPECT_EQ(Finish(), 255);
  EXPECT_TRUE(fs::exists(dir_ / "data" / "morvanel" / "MORVANEL.v"));
  EXPECT_TRUE(fs::is_empty(dir_ / "run")) << "the socket stays behind";
}

// Beside a run with a host, a second start waits as before and ends with 75;
// what it tells fits a small screen, and SIGTERM ends it while it shows.
TEST_F(WindowScenario, ASecondStartBesideAHostedRunWaitsAndSigtermEndsItsNotice) {
  const fs::path pictures = fs::path(MORVANEL_BINARY).parent_path() / "pictures" / "en";
  if (!fs::exists(pictures / "A-2.pcx")) GTEST_SKIP() << "no picture set at " << pictures;
  // The second in Russian: its notice is then in Russian too.
  const auto start = [&](const char* name, const char* lang) {
    return Spawn({MORVANEL_BINARY, "--lang", lang, "--scale", "1", "--module-dir", dir_.string(),
                  "--comm-area", (dir_ / "comm").string()},
                 dir_ / (std::string(name) + ".out"), dir_ / (std::string(name) + ".err"));
  };
  pid_ = start("first", "en");
  window_ = FindWindow(pid_);
  ASSERT_FALSE(window_.empty()) << ReadFile(dir_ / "first.err");
  ASSERT_TRUE(WaitStep(0x0C09)) << ReadFile(dir_ / "first.err");
  ShownWindows shown;
  ASSERT_TRUE(shown.watching());
  const pid_t second = start("second", "ru");
  // Its own window, then, once it has waited, the notice.
  ASSERT_TRUE(WaitUntil([&] { return shown.so_far().size() >= 2; }, 20s))
      << ReadFile(dir_ / "second.err");
  const std::string notice = shown.so_far()[1];
  const std::string info = RunX("xwininfo -id " + notice).out;
  std::smatch width;
  ASSERT_TRUE(std::regex_search(info, width, std::regex("Width: ([0-9]+)"))) << info;
  EXPECT_LE(std::stoi(width[1]), 1024) << info;
  kill(second, SIGTERM);
  EXPECT_EQ(WaitExit(second, 5s), 75);
  EXPECT_NE(ReadFile(dir_ / "second.err").find("is locked by another run"), std::string::npos);
  ASSERT_TRUE(AskWindowToClose(std::stoul(window_)));
  EXPECT_EQ(Finish(), 255);
}

// Tab and Shift+Tab take the pointer from control to control of the screen
// shown, and Space presses there: the pike opened and taken with a Tab each,
// carried to the second of the pond's places and let go there (the Space
// that lets go is still down when the pond looks, so it keeps the pike too),
// then on the board a Tab to the first item left and Shift+Tab back round to
// the last control, Exit, which ends the lesson. Keys typed one after another
// wait for each other, so none waits for the screen here.
TEST_F(WindowScenario, TabAndShiftTabTakeThePointerFromControlToControl) {
  const fs::path pictures = fs::path(MORVANEL_BINARY).parent_path() / "pictures" / "en";
  if (!fs::exists(pictures / "A-2.pcx")) GTEST_SKIP() << "no picture set at " << pictures;
  const auto play = [this]() -> std::string {
    fs::remove(dir_ / "comm");
    pid_ = Spawn({MORVANEL_BINARY, "--lang", "en", "--scale", std::to_string(kScale), "--comm-area",
                  (dir_ / "comm").string(), "--trace", (dir_ / "trace.txt").string(),
                  "--module-dir", dir_.string(), "--", "save"},
                 dir_ / "out.txt", dir_ / "err.txt");
    window_ = FindWindow(pid_);
    if (window_.empty() || !WaitStep(0x0C09)) return "no title";
    X("key Return");
    if (!WaitStep(0x0E13)) return "no board";
    // Board: the pike, the first item. Its dialog: Take, the first button.
    X("key --delay 40 Tab space");
    if (!WaitStep(0x151F, 5s)) return "the pike not opened";
    X("key --delay 40 Tab space");
    if (!WaitStep(0x1524, 5s)) return "the pike not taken";
    X("key --delay 40 Tab Tab space Tab shift+Tab space");
    std::optional<int> status;
    if (WaitUntil([&] { return Exited(); }, 10s)) status = Finish();
    if (!status) {
      AskWindowToClose(std::stoul(window_));
      Finish();
      return "not ended by Exit";
    }
    if (status != 0) return "ended with " + std::to_string(*status);
    return {};
  };
  ASSERT_EQ(PlayWithRetries(play), "");
  const std::vector<uint16_t> codes = StepCodes(ReadTrace(dir_ / "trace.txt"));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x1918), 1) << "the pike kept";
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x0E1C), 0) << "nothing put back";
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x1523), 1) << "one Take";
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x1328), 0) << "no Back";
  EXPECT_EQ(codes.end()[-1], 0x0828) << "left by the board's Exit";
  // Where the pike was let go: the second place of its drag range, as the
  // shared list of controls puts it.
  const interactive::Point place = interactive::PlaceCorner(1, 2);
  const std::string block = ReadFile(dir_ / "MORVANEL.ds");
  ASSERT_EQ(block.size(), 8846u);
  const auto word = [&](size_t at) { return int16_t(uint8_t(block[at]) | uint8_t(block[at + 1]) << 8); };
  constexpr size_t kPikeXF = 8470, kPikeYF = 8490;  // XF[1] and YF[1] in the lesson's block
  EXPECT_EQ(word(kPikeXF), place.x);
  EXPECT_EQ(word(kPikeYF), place.y);
}

// The window bears the lesson's name in the language of the set it shows.
TEST_F(WindowScenario, WindowIsTitledInTheLanguageOfItsPictures) {
  const fs::path sets = fs::path(MORVANEL_BINARY).parent_path() / "pictures";
  int titled = 0;
  std::error_code ec;
  for (const fs::directory_entry& set : fs::directory_iterator(sets, ec)) {
    const std::string lang = set.path().filename().string();
    if (!fs::exists(set.path() / "title.txt")) continue;
    std::string title = mv::test::ReadFile(set.path() / "title.txt");
    title.pop_back();
    pid_ = Spawn({MORVANEL_BINARY, "--lang", lang, "--comm-area", (dir_ / "comm").string()},
                 dir_ / "out.txt", dir_ / "err.txt");
    // xdotool matches names in the locale's coding, so the UTF-8 name is read back.
    const auto until = std::chrono::steady_clock::now() + 10s;
    window_.clear();
    while (window_.empty() && std::chrono::steady_clock::now() < until) {
      const std::string window = Capture("xdotool search --all --onlyvisible --pid " +
                                         std::to_string(pid_) + " 2>/dev/null | head -1");
      if (!window.empty() && Capture("xdotool getwindowname " + window + " 2>/dev/null") == title)
        window_ = window;
      else
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(window_.empty()) << "no window titled " << title;
    ASSERT_TRUE(AskWindowToClose(std::stoul(window_)));
    EXPECT_EQ(Finish(), 255);
    ++titled;
  }
  if (titled == 0) GTEST_SKIP() << "no picture sets at " << sets;
}
#endif

// A desktop of 1280 x 1024: without --scale the window's inside is the
// largest whole step of 640 x 480 that fits, 1280 x 960.
class DesktopFit : public XSessionTest<DesktopFit> {
 protected:
  static void SetUpTestSuite() {
#ifdef WINDOW_PROBE_BINARY
    OpenSession({"Xvfb", "xdotool", "xwininfo"}, "1280x1024x24");
#else
    missing_ = " a build with the window";
#endif
  }

#ifdef WINDOW_PROBE_BINARY
  // Starts the probe waiting for a key in graphics mode, with the options
  // given; its window, or an empty id.
  std::string StartWaiting(const std::string& name, std::vector<std::string> options = {}) {
    dir_ = fs::temp_directory_path() / (name + "_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::vector<std::string> args = {WINDOW_PROBE_BINARY};
    args.insert(args.end(), options.begin(), options.end());
    for (const char* word : {"--", "graphics", "mouse", "waitkey", "halt", "0"}) args.push_back(word);
    pid_ = Spawn(args, dir_ / "out.txt", dir_ / "err.txt");
    return FindWindow(pid_);
  }
  // Return in the window ends the probe; its exit status.
  std::optional<int> PressReturn(const std::string& window) {
    MovePointer(window, 100, 100);  // keys go to the window under the pointer
    Xdotool("key Return");
    const std::optional<int> status = WaitExit(pid_, 10s);
    fs::remove_all(dir_);
    return status;
  }

  fs::path dir_;
  pid_t pid_ = -1;
#endif
};

TEST_F(DesktopFit, WithoutScaleTheWindowIsTheLargestWholeStepThatFits) {
#ifdef WINDOW_PROBE_BINARY
  const std::string window = StartWaiting("desktop_fit");
  ASSERT_FALSE(window.empty());
  const ScreenRect rect = WindowOnScreen(window);
  EXPECT_EQ(rect.width, 1280);
  EXPECT_EQ(rect.height, 960);
  EXPECT_EQ(PressReturn(window), 0);
#endif
}

// An X server with no window manager, as kiosks and exam rooms run: full
// screen fills the display, from the start and through Alt+Enter both ways,
// and leaving it gives the window its own size back.
TEST_F(DesktopFit, FullScreenFillsTheDisplayWithoutAWindowManager) {
#ifdef WINDOW_PROBE_BINARY
  const std::string window = StartWaiting("full_screen", {"--fullscreen"});
  ASSERT_FALSE(window.empty());
  const auto placed = [&window](int left, int top, int width, int height) {
    return WaitUntil([&] {
      const ScreenRect r = WindowOnScreen(window);
      return r.left == left && r.top == top && r.width == width && r.height == height;
    }, 10s);
  };
  EXPECT_TRUE(placed(0, 0, 1280, 1024));
  MovePointer(window, 100, 100);  // keys go to the window under the pointer
  Xdotool("key alt+Return");
  EXPECT_TRUE(placed(0, 32, 1280, 960));  // the largest whole step, centred
  MovePointer(window, 100, 100);
  Xdotool("key alt+Return");
  EXPECT_TRUE(placed(0, 0, 1280, 1024));
  EXPECT_EQ(PressReturn(window), 0);
#endif
}

// Without a display, or with one no server answers for, one line names
// --headless and gives SDL's reason.
TEST_F(WindowScenario, WithoutADisplayOneLineNamesHeadless) {
#ifdef WINDOW_PROBE_BINARY
  const std::string suite_display = std::getenv("DISPLAY");
  // The leak checker of a sanitizer build lists the suppressions it used on
  // standard error: not the program's line.
  const char* lsan = std::getenv("LSAN_OPTIONS");
  setenv("LSAN_OPTIONS", (std::string(lsan ? lsan : "") + ":print_suppressions=0").c_str(), 1);
  for (const char* display : {"", ":65000"}) {
    SCOPED_TRACE(*display ? display : "no DISPLAY");
    setenv("DISPLAY", display, 1);
    const pid_t pid = Spawn({WINDOW_PROBE_BINARY, "--", "halt", "0"}, dir_ / "out.txt",
                            dir_ / "err.txt", /*without_display=*/!*display);
    setenv("DISPLAY", suite_display.c_str(), 1);
    EXPECT_EQ(WaitExit(pid, 20s), 2);
    const std::vector<std::string> lines = Lines(Err());
    ASSERT_EQ(lines.size(), 1u) << Err();
    EXPECT_NE(lines[0].find("no display to open a window on ("), std::string::npos) << lines[0];
    if (*display) {
      EXPECT_NE(lines[0].find("(x11: "), std::string::npos) << lines[0];
    }
    EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
  }
#endif
}

}  // namespace
}  // namespace mv::test
