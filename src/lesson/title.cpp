#include "lesson/title.h"

#include <string>

#include "display/mouse.h"
#include "lesson/state.h"
#include "machine/machine.h"
#include "runtime/step_marker.h"
#include "stand_ins/crt.h"
#include "stand_ins/graph.h"
#include "stand_ins/pcx.h"

namespace mv::lesson {

namespace {

constexpr uint8_t kEnter = 13;

struct HotRect {
  int x1, y1, x2, y2;
  bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};
constexpr HotRect kStartButton{51, 304, 135, 321};
constexpr HotRect kExitButton{504, 303, 594, 322};
// Inside Start, so that Enter alone starts the lesson.
constexpr int16_t kPointerStartX = 75, kPointerStartY = 312;

void StartGraphics(StateBlock& s) {
  s.D = 3;
  s.ZZ = "1";
  Dos& dos = machine().dos;
  if (dos.param_count() >= 1) s.ZZ = dos.param(1);
  s.M = 1;
  int driver = s.D, mode = s.M;
  InitGraph(driver, mode, "");
  s.D = int16_t(driver);
  s.M = int16_t(mode);
  s.D = MouseReset();
  s.D = SetDisplayType(kDisplayEgaHi);
  ClearDevice();
  MouseSetPos(kPointerStartX, kPointerStartY);
}

void ResetConstants(StateBlock& s) {
  s.N = 11;
  s.KI = kItemCount;
  s.SBR = s.SHIC = s.SFI = s.SPR = s.KILKA = s.SRAC = 0;
}

void ShowTitle(StateBlock& s) {
  SetActivePage(0);
  SetVisualPage(1);
  SetStepMarker(0x10, 0x05);
  s.ST = "A-2.pcx";
  s.D = PcxDisplay(s.ST.str(), 0, 0, 0);
  SetActivePage(0);
  SetVisualPage(0);
  s.B = 0;
  MouseShow();
}

// One pass over the inputs: the state first, then the left press count, then the keyboard.
void ReadInputs(StateBlock& s) {
  MouseGetState(s.B, s.X, s.Y);
  s.BUT = MouseButtonPresses(mouse_button::kLeft);
  s.KBUT = KeyPressed() ? 1 : 0;
}

void WriteCatalogue(StateBlock& s) {
  for (int k = 1; k <= kItemCount; ++k) {
    const CatalogueItem& item = kCatalogue[k - 1];
    s.XV[k] = item.xv;
    s.YV[k] = item.yv;
    s.XS[k] = item.xs;
    s.YS[k] = item.ys;
    s.AD[k] = item.ad;
    s.HIC[k] = item.hic;
    s.FI[k] = item.fi;
    s.AV[k] = std::to_string(k);
  }
  s.I = 1;
}

// A left click or Enter acts where the pointer is; the button state taken is
// the one read just before the press count of the same pass.
void TitleLoop(StateBlock& s) {
  for (;;) {
    const bool chosen = s.B == mouse_button::kLeft || s.CH == kEnter;
    if (chosen && kStartButton.contains(s.X, s.Y)) return;
    if (chosen && kExitButton.contains(s.X, s.Y)) throw Halt(0);
    SetStepMarker(0x0C, 0x09);
    do {
      ReadInputs(s);
    } while (s.BUT <= 0 && s.KBUT == 0);
    if (s.KBUT != 0) s.CH = ReadKey();
  }
}

}  // namespace

void BeginAttempt() {
  StateBlock& s = state();
  SetStepMarker(0x10, 0x04);
  StartGraphics(s);
  ResetConstants(s);
  SetWriteMode(gfx::kXorPut);
  SetCheckBreak(true);
  s.C = s.S = s.V = s.F = s.VA = 0;
  ShowTitle(s);
  // Left presses counted before the title was shown must not choose a button.
  do {
    ReadInputs(s);
  } while (s.BUT != 0 && s.KBUT == 0);
  if (s.KBUT != 0) s.CH = ReadKey();
  WriteCatalogue(s);
  TitleLoop(s);
}

}  // namespace mv::lesson
