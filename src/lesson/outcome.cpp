#include "lesson/outcome.h"

#include <algorithm>

#include "display/mouse.h"
#include "lesson/board.h"
#include "lesson/outcome_rules.h"
#include "lesson/state.h"
#include "machine/machine.h"
#include "runtime/step_marker.h"
#include "stand_ins/crt.h"
#include "stand_ins/graph.h"
#include "stand_ins/pcx.h"

namespace mv::lesson {

namespace {

constexpr int kStripY = 299;
constexpr int kVerdictX = 50, kVerdictY = 50;
constexpr uint8_t kEnter = 13, kEsc = 27;
// Panel origins that keep (x - 5, y - 5)..(x + W + 250, y + 130) on the screen.
constexpr int kPanelMargin = 8, kPanelLowestY = 216;

enum class Decision { kNone, kForward, kBack };

int16_t Show(StateBlock& s, std::string_view name, int x, int y) {
  s.ST = name;
  return PcxDisplay(s.ST.str(), x, y, 0);
}

// 8 x (v / 8 rounded to the nearest whole number, halves away from zero).
int Snap8(int v) {
  int q = v / 8, r = v % 8;
  if (r >= 4) ++q;
  if (r <= -4) --q;
  return 8 * q;
}

// Keys typed before a wait are not the answer to it: a second Enter given
// at the prompt must not pass the first scene unseen.
void EmptyKeyboard() {
  while (KeyPressed()) ReadKey();
}

// The prompt takes whatever is down or typed first. A click made since its
// picture was shown counts as well, though it is over by now: the learner
// answered what was on the screen during the pause before this wait.
void PromptWait(StateBlock& s) {
  s.B = 0;
  s.CH = 0;
  EmptyKeyboard();
  do {
    MouseGetState(s.B, s.X, s.Y);
    if (s.B <= 0) {
      const int16_t left = MouseButtonPresses(mouse_button::kLeft);
      const int16_t right = MouseButtonPresses(mouse_button::kRight);
      if (left > 0 || right > 0) s.B = int16_t((left > 0 ? 1 : 0) | (right > 0 ? 2 : 0));
    }
    s.KBUT = KeyPressed() ? 1 : 0;
  } while (s.B <= 0 && s.KBUT == 0);
  if (s.KBUT) s.CH = ReadKey();
}

// A scene or the final wait. A mouse decision needs a press made during this
// wait: a button still held from the wait before must not decide again, or one
// click would run through several scenes.
Decision DecisionWait(StateBlock& s, uint16_t pass_step, bool final_wait) {
  s.B = 0;
  s.CH = 0;
  MouseButtonPresses(1);
  MouseButtonPresses(2);
  EmptyKeyboard();
  bool left_pressed = false, right_pressed = false;
  for (;;) {
    SetStepMarker(pass_step);
    if (final_wait) s.I = 1;
    MouseGetState(s.B, s.X, s.Y);
    s.BUT = MouseButtonPresses(1);
    s.BUT1 = MouseButtonPresses(2);
    s.KBUT = KeyPressed() ? 1 : 0;
    left_pressed = left_pressed || s.BUT > 0;
    right_pressed = right_pressed || s.BUT1 > 0;
    if (s.KBUT) s.CH = ReadKey();
    if ((s.B == 1 && left_pressed) || s.CH == kEnter) return Decision::kForward;
    if ((s.B == 2 && right_pressed) || s.CH == kEsc) return Decision::kBack;
  }
}

// One scene: a panel beside the placed item with its picture and caption.
// Returns false when the learner skips to the verdict.
bool PresentScene(StateBlock& s) {
  SetStepMarker(0x0A39);
  s.D = Show(s, "esk1.pcx", 0, kStripY);
  SetStepMarker(0x0A3A);
  s.B = 0;
  s.CH = 0;
  const int n = s.MB[s.I];
  const int w = s.XS[n], h = s.YS[n];
  s.XMAX[n] = int16_t(395 - w);
  SetFillStyle(gfx::kSolidFill, gfx::kLightBlue);

  const bool right = s.XF[n] <= s.XMAX[n];
  const bool upper = s.YF[n] <= s.YMAX;
  // The whole panel stays on the screen, so that every caption can be read
  // wherever its item was dropped; placements that fit are kept as they are.
  const int panel_x = std::min(
      std::max(right ? Snap8(s.XF[n]) : Snap8(s.XF[n] - 245), kPanelMargin), 8 * ((389 - w) / 8));
  const int panel_y = std::min(
      std::max(upper ? Snap8(s.YF[n]) : Snap8(s.YF[n] + h - 125), kPanelMargin), kPanelLowestY);
  s.PanelX = int16_t(panel_x);
  s.PanelY = int16_t(panel_y);

  const int x1 = panel_x - 5, y1 = panel_y - 5, x2 = panel_x + w + 250, y2 = panel_y + 130;
  const uint32_t save_bytes = ImageSize(0, 0, w + 255, 135);
  Images& im = images();
  im.PanelSave = machine().heap.get(save_bytes);
  GetImage(x1, y1, x2, y2, im.PanelSave);
  Bar(x1, y1, x2, y2);

  std::string picture(1, right ? 'r' : 'l');
  picture += s.SA[s.I].view();
  const std::string caption = s.SD[s.I].str();
  if (right) {
    Show(s, caption, panel_x + w + 1, panel_y);
    Show(s, picture, panel_x, upper ? panel_y : panel_y - h + 112);
  } else {
    Show(s, picture, panel_x + 245, upper ? panel_y : panel_y - h + 125);
    Show(s, caption, panel_x, panel_y);
  }

  const Decision d = DecisionWait(s, 0x0A3C, false);
  if (d == Decision::kForward) {
    SetStepMarker(0x0B3F);
    PutImage(x1, y1, im.PanelSave, gfx::kNormalPut);
  }
  machine().heap.release(im.PanelSave, save_bytes);
  im.PanelSave = nullptr;
  return d == Decision::kForward;
}

void Presentation(StateBlock& s) {
  SetStepMarker(0x0A37);
  s.I = 1;
  s.YMAX = 175;
  // Whatever the block holds (a restored snapshot included), at most the ten
  // scene entries are presented, and only those attached to an item 1 to 10.
  const int count = s.EJ < 0 ? 0 : s.EJ > 10 ? 10 : s.EJ;
  for (; s.I <= count; ++s.I) {
    if (s.MB[s.I] < 1 || s.MB[s.I] > kItemCount) continue;
    if (!PresentScene(s)) break;
  }

  SetStepMarker(0x0C46);
  Delay(1500);
  PString verdict;
  verdict = "res" + s.RES.str() + ".pcx";
  s.D = Show(s, verdict.view(), kVerdictX, kVerdictY);
  s.B = 0;
  s.D = Show(s, "esk2.pcx", 0, kStripY);
  ReleaseScreen(images().BoardSave);
  Delay(500);
  s.B = 0;
  s.CH = 0;
  if (DecisionWait(s, 0x0C49, true) == Decision::kBack) throw Halt(0);
}

}  // namespace

void OutcomeStage() {
  StateBlock& s = state();
  SetStepMarker(0x191C);
  s.B = 0;
  Delay(100);
  s.D = Show(s, "esk.pcx", 0, kStripY);
  // Presses from here on answer the prompt; the seventh commit's are not theirs.
  MouseButtonPresses(mouse_button::kLeft);
  MouseButtonPresses(mouse_button::kRight);
  Delay(1000);
  s.JR = s.I;
  PromptWait(s);
  if (s.B == 1 || s.CH == kEnter) {
    SetStepMarker(0x191F);
    s.B = 0;
    s.CH = 0;
    Delay(1000);
    ApplyOutcomeRules(s);
    Presentation(s);
  } else {
    SetStepMarker(0x1A1E);
    s.I = 1;
    ReleaseScreen(images().BoardSave);
  }
  // Both ways on lead to a new attempt with I = 1.
  s.I = 1;
}

}  // namespace mv::lesson
