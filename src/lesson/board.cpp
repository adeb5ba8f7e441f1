#include "lesson/board.h"

#include <string>
#include <string_view>

#include "display/drag.h"
#include "display/mouse.h"
#include "lesson/state.h"
#include "machine/machine.h"
#include "runtime/step_marker.h"
#include "stand_ins/graph.h"
#include "stand_ins/pcx.h"

namespace mv::lesson {

namespace {

struct HotRect {
  int x1, y1, x2, y2;
  bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};
constexpr HotRect kExitButton{497, 311, 588, 331};
constexpr HotRect kTakeButton{50, 303, 137, 322};
constexpr HotRect kHelpButton{164, 303, 249, 322};
constexpr HotRect kBackButton{278, 304, 369, 321};
constexpr HotRect kReturnButton{505, 304, 593, 321};

constexpr int kFrameWidth = 5;
// Where an item lying in the pond is kept: no pointer position can hit it there.
constexpr int16_t kOffBoard = -200;
constexpr int16_t kDragStart = 7;
constexpr int kCommitsPerAttempt = 7;

// Board states, in C.
constexpr int16_t kBoardShown = 0;
constexpr int16_t kItemInPond = 1;

uint32_t HalfSize(int half) {
  return half == 0 ? ImageSize(0, 0, 320, 350) : ImageSize(320, 0, 639, 350);
}

int16_t Show(StateBlock& s, std::string_view prefix, int item, int x, int y) {
  PString name;
  name = std::string(prefix) + s.AV[item].str() + ".pcx";
  s.ST = name;
  return PcxDisplay(s.ST.str(), x, y, 0);
}

int16_t ShowPicture(StateBlock& s, std::string_view name, int x, int y) {
  s.ST = name;
  return PcxDisplay(s.ST.str(), x, y, 0);
}

void* TakeItemImage(const StateBlock& s, int item) {
  void* image = machine().heap.get_for_overwrite(ImageSize(0, 0, s.XS[item], s.YS[item]));
  GetImage(s.XV[item], s.YV[item], s.XV[item] + s.XS[item], s.YV[item] + s.YS[item], image);
  return image;
}

void FrameBar(const StateBlock& s, int colour, int x, int y) {
  SetFillStyle(gfx::kSolidFill, colour);
  Bar(x - kFrameWidth, y - kFrameWidth, x + s.XS[s.I] + kFrameWidth, y + s.YS[s.I] + kFrameWidth);
}

// The whole board is drawn on page 0 behind page 1 and shown at once.
void BuildBoard(StateBlock& s) {
  SetStepMarker(0x11, 0x08);
  MouseHide();
  SetActivePage(0);
  SetVisualPage(1);
  s.D = ShowPicture(s, "ramka.pcx", 0, 0);
  Images& im = images();
  for (s.I = 1; s.I <= kItemCount; ++s.I) {
    const int k = s.I;
    SetStepMarker(0x12, 0x0B);
    s.D = Show(s, "Am", k, s.XV[k], s.YV[k]);
    im.MaskImage[k] = TakeItemImage(s, k);
    s.D = Show(s, "Ac", k, s.XV[k], s.YV[k]);
    im.ColourImage[k] = TakeItemImage(s, k);
    s.D = Show(s, "A", k, s.XV[k], s.YV[k]);
    s.XV1[k] = s.XV[k];
    s.YV1[k] = s.YV[k];
    s.PR[k] = s.KIL[k] = s.RAC[k] = 0;
  }
  SetStepMarker(0x0E, 0x0B);
  s.RAC[6] = 1;
  s.KIL[10] = 1;
  s.PR[5] = 1;
  s.I = 1;
  s.J = s.L = s.SZ = s.G = 0;
  SetActivePage(0);
  SetVisualPage(0);
  MouseShow();
  s.CH = 0;
}

void Take(StateBlock& s) {
  const int k = s.I;
  Images& im = images();
  SetStepMarker(0x15, 0x23);
  MouseHide();
  FrameBar(s, gfx::kLightBlue, s.XV[k], s.YV[k]);
  TakeScreen(im.BoardSave);
  if (s.SZ == 0 || s.G == 0 || im.PondSave[0] == nullptr) {
    s.D = ShowPicture(s, "a-1.pcx", 0, 0);
  } else {
    PutScreen(im.PondSave);
  }
  s.C = kItemInPond;
  s.S = 1;
  s.SZ = 1;
  s.L = 0;
  MouseSetPos(kDragStart, kDragStart);
  s.XV[k] = kDragStart;
  s.YV[k] = kDragStart;

  SetStepMarker(0x15, 0x24);
  while (MouseButtonPresses(mouse_button::kLeft) != 0 &&
         MouseButtonPresses(mouse_button::kRight) != 0) {
  }
  // The item's corner stays where the whole item fits inside x 7..625, y 7..290.
  MouseSetRange(kDragStart, kDragStart, int16_t(625 - s.XS[k]), int16_t(290 - s.YS[k]));
  DragSprite(im.ColourImage[k], im.MaskImage[k]);
  MouseGetState(s.B, s.X, s.Y);
  s.XV[k] = s.X;
  s.YV[k] = s.Y;
  s.XF[k] = s.X;
  s.YF[k] = s.Y;

  MouseSetRange(0, 0, 640, 350);
  SetActivePage(1);
  ClearDevice();
  SetActivePage(0);
  SetStepMarker(0x16, 0x2C);
  s.XV[k] = kOffBoard;
  s.YV[k] = kOffBoard;
  MouseGetState(s.B, s.X, s.Y);
}

void Help(StateBlock& s) {
  Images& im = images();
  SetStepMarker(0x13, 0x23);
  MouseHide();
  s.C = 2;
  TakeScreen(im.BoardSave);
  s.D = Show(s, "h", s.I, 0, 0);
  MouseShow();
  s.L = 1;
  s.S = 1;
}

void Back(StateBlock& s) {
  const int k = s.I;
  SetStepMarker(0x13, 0x28);
  MouseHide();
  FrameBar(s, gfx::kLightBlue, s.XV[k], s.YV[k]);
  s.D = Show(s, "a", k, s.XV[k], s.YV[k]);
  MouseShow();
}

// Frames item I in red and waits for a left click on one of the three buttons.
void ItemDialog(StateBlock& s) {
  const int k = s.I;
  for (;;) {
    SetStepMarker(0x15, 0x1D);
    s.B = 0;
    s.CH = 0;
    MouseHide();
    FrameBar(s, gfx::kLightRed, s.XV[k], s.YV[k]);
    s.D = Show(s, "a", k, s.XV[k], s.YV[k]);
    MouseShow();
    do {
      SetStepMarker(0x15, 0x1F);
      MouseGetState(s.B, s.X, s.Y);
    } while (s.B != mouse_button::kLeft);
    if (kTakeButton.contains(s.X, s.Y)) return Take(s);
    if (kHelpButton.contains(s.X, s.Y)) return Help(s);
    if (kBackButton.contains(s.X, s.Y)) return Back(s);
  }
}

bool Hit(const StateBlock& s, int k) {
  return s.XV[k] < s.X && s.X < s.XV[k] + s.XS[k] && s.YV[k] < s.Y && s.Y < s.YV[k] + s.YS[k];
}

// exit_armed: whether a press on Exit may end the program now.
void HitTest(StateBlock& s, bool exit_armed) {
  for (s.I = 1; s.I <= kItemCount; ++s.I) {
    if (Hit(s, s.I)) return ItemDialog(s);
    SetStepMarker(0x12, 0x1A);
  }
  SetStepMarker(0x08, 0x28);
  s.I = 1;
  if (exit_armed && kExitButton.contains(s.X, s.Y)) throw Halt(0);
}

bool OnReturn(const StateBlock& s) {
  return s.B == mouse_button::kLeft && kReturnButton.contains(s.X, s.Y);
}

// Only a left click on Return leaves the help picture. The board's read that
// led here counts as the loop's first: a quick tap on Return is seen down by
// that read only, and is up again before the loop would read for itself.
void HelpReturn(StateBlock& s) {
  const int k = s.I;
  SetStepMarker(0x0E, 0x17);
  while (!OnReturn(s)) {
    MouseGetState(s.B, s.X, s.Y);
    if (OnReturn(s)) break;
    SetStepMarker(0x0E, 0x17);
  }
  SetStepMarker(0x0F, 0x1B);
  MouseHide();
  SetActivePage(0);
  SetVisualPage(1);
  PutScreen(images().BoardSave);
  FrameBar(s, gfx::kLightBlue, s.XV1[k], s.YV1[k]);
  s.D = Show(s, "a", k, s.XV1[k], s.YV1[k]);
  SetActivePage(0);
  SetVisualPage(0);
  MouseShow();
  s.L = 0;
  s.C = kBoardShown;
}

// Returns true on the seventh commit, with the pond of seven items on the screen.
bool Commit(StateBlock& s) {
  const int k = s.I;
  Images& im = images();
  SetStepMarker(0x19, 0x18);
  MouseHide();
  s.G = 1;
  ReleaseScreen(im.PondSave);
  ++s.J;
  s.SBR = int16_t(s.SBR + s.AD[k]);
  s.SHIC = int16_t(s.SHIC + s.HIC[k]);
  s.SFI = int16_t(s.SFI + s.FI[k]);
  s.SPR = int16_t(s.SPR + s.PR[k]);
  s.KILKA = int16_t(s.KILKA + s.KIL[k]);
  s.SRAC = int16_t(s.SRAC + s.RAC[k]);
  if (s.J >= kCommitsPerAttempt) return true;

  SetStepMarker(0x1A, 0x1A);
  MouseHide();
  TakeScreen(im.PondSave);
  s.C = kBoardShown;
  s.V = 1;
  s.CH = 0;
  SetVisualPage(1);
  SetActivePage(0);
  PutScreen(im.BoardSave);
  SetActivePage(0);
  SetVisualPage(0);
  MouseShow();
  return false;
}

// The item goes back to its home on the board; nothing is added to the sums.
void Cancel(StateBlock& s) {
  const int k = s.I;
  Images& im = images();
  SetStepMarker(0x0E, 0x1C);
  MouseHide();
  s.L = 0;
  if (s.V == 0) TakeScreen(im.PondSave);
  s.C = kBoardShown;
  s.V = 1;
  SetActivePage(0);
  SetVisualPage(1);
  PutScreen(im.BoardSave);
  s.XV[k] = s.XV1[k];
  s.YV[k] = s.YV1[k];
  s.D = Show(s, "a", k, s.XV[k], s.YV[k]);
  SetActivePage(0);
  SetVisualPage(0);
  s.CH = 0;
  MouseShow();
}

}  // namespace

void TakeScreen(void* (&halves)[2]) {
  // What it held before is given back first (BoardSave at every Take and Help).
  ReleaseScreen(halves);
  Heap& heap = machine().heap;
  halves[0] = heap.get_for_overwrite(HalfSize(0));
  GetImage(0, 0, 320, 350, halves[0]);
  halves[1] = heap.get_for_overwrite(HalfSize(1));
  GetImage(320, 0, 639, 350, halves[1]);
}

void PutScreen(void* const (&halves)[2]) {
  if (halves[0]) PutImage(0, 0, halves[0], gfx::kNormalPut);
  if (halves[1]) PutImage(320, 0, halves[1], gfx::kNormalPut);
}

void ReleaseScreen(void* (&halves)[2]) {
  Heap& heap = machine().heap;
  for (int half = 0; half < 2; ++half) {
    if (halves[half]) heap.release(halves[half], HalfSize(half));
    halves[half] = nullptr;
  }
}

void RunBoard() {
  StateBlock& s = state();
  BuildBoard(s);
  // The left button of a click that has just been acted on is often still down
  // when the board is back, a moment later. Acting on it again would frame the
  // item under a drop point, or end the lesson where the help picture's Return
  // lies over the board's Exit; so on the board a held button acts again only
  // after a new press.
  bool left_still_down = true;
  auto hold_over = [&left_still_down] {
    left_still_down = true;
    MouseButtonPresses(1);  // the presses so far belong to the click just handled
  };
  // The help picture's Return lies over the board's Exit, and children
  // double-click: after Return, Exit answers only once the pointer has been
  // off it, which input alone decides, so recorded runs replay the same.
  bool exit_armed = true;
  for (;;) {
    SetStepMarker(0x0E, 0x13);
    MouseShow();
    s.B = 0;
    MouseGetState(s.B, s.X, s.Y);
    if (s.B != mouse_button::kLeft) left_still_down = false;
    if (!kExitButton.contains(s.X, s.Y)) exit_armed = true;
    switch (s.B) {
      case mouse_button::kLeft:
        if (left_still_down && MouseButtonPresses(1) == 0) break;
        left_still_down = false;
        if (s.L != 0) {
          HelpReturn(s);
          hold_over();
          exit_armed = false;
        } else if (s.C == kItemInPond) {
          if (Commit(s)) return;
          hold_over();
        } else if (s.C == kBoardShown) {
          HitTest(s, exit_armed);
          // After Take the pond is up, where the click that ends the drag acts at
          // once; after Help the return loop looks for its own button.
          if (s.C == kBoardShown) hold_over();
        }
        break;
      case mouse_button::kRight:
        if (s.C == kItemInPond) {
          Cancel(s);
        } else {
          SetStepMarker(0x0C, 0x1C);
          s.B = 0;
          s.CH = 0;
        }
        break;
      case mouse_button::kBoth:
        throw Halt(0);
      default:
        break;
    }
  }
}

}  // namespace mv::lesson
