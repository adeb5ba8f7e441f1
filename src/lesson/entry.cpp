#include "lesson/entry.h"

#include "display/bgi_registration.h"
#include "display/mouse.h"
#include "display/regions.h"
#include "display/soft_cursor.h"
#include "display/teletype_hook.h"
#include "display/transitions.h"
#include "lesson/board.h"
#include "lesson/outcome.h"
#include "lesson/registration.h"
#include "lesson/state.h"
#include "lesson/title.h"
#include "machine/machine.h"
#include "runtime/lists.h"
#include "runtime/registry.h"
#include "runtime/step_marker.h"
#include "stand_ins/crt.h"
#include "stand_ins/graph.h"
#include "stand_ins/pcx.h"

namespace mv::lesson {

namespace {

// Each service is ready before its first use: the driver and font are
// registered before the graphics start, the picture kit before the first
// display type is chosen, and the mouse flag is clear before the first reset.
void StartServices() {
  GraphReset();
  ListsInit();
  CrtInit();
  SoftCursorInit();
  RegisterDriverAndFont();
  RegionsInit();
  PcxKitInit();
  TransitionsInit();
  TeletypeHookInit();
  RuntimeInit();
  MouseServicesInit();
}

// The item images of the finished attempt go back to the heap.
void ReleaseItemImages() {
  StateBlock& s = state();
  Images& im = images();
  Heap& heap = machine().heap;
  for (s.I = 1; s.I < kItemCount + 1; ++s.I) {
    const int k = s.I;
    SetStepMarker(0x19, 0x09);
    const uint32_t size = ImageSize(0, 0, s.XS[k], s.YS[k]);
    if (im.MaskImage[k]) heap.release(im.MaskImage[k], size);
    im.MaskImage[k] = nullptr;
    if (im.ColourImage[k]) heap.release(im.ColourImage[k], size);
    im.ColourImage[k] = nullptr;
  }
}

}  // namespace

void ModuleMain() {
  StartServices();
  RegisterLesson();
  for (;;) {
    BeginAttempt();
    RunBoard();
    OutcomeStage();
    ReleaseItemImages();
  }
}

}  // namespace mv::lesson
