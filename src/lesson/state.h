#pragma once
// The lesson's whole state: one contiguous block of named variables. The
// snapshot file copies the block byte for byte, so the order, widths and
// offsets below are a file format.
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "machine/types.h"

namespace mv::lesson {

// Ten 16-bit integers indexed 1 to 10.
struct IntTable {
  int16_t v[10];
  int16_t& operator[](int k) {
    assert(k >= 1 && k <= 10);
    return v[k - 1];
  }
  int16_t operator[](int k) const {
    assert(k >= 1 && k <= 10);
    return v[k - 1];
  }
};
static_assert(sizeof(IntTable) == 20);

// Ten strings indexed 1 to 10.
struct StrTable {
  PString v[10];
  PString& operator[](int k) {
    assert(k >= 1 && k <= 10);
    return v[k - 1];
  }
  const PString& operator[](int k) const {
    assert(k >= 1 && k <= 10);
    return v[k - 1];
  }
};
static_assert(sizeof(StrTable) == 2560);

#pragma pack(push, 1)
struct StateBlock {
  int16_t __Mark1;  // where the snapshot begins; the lesson never writes it
  int16_t D;        // result of the last graphics, picture or mouse call
  int16_t M;        // graphics mode asked of InitGraph (1: EGA high) and the one it set
  int16_t N;        // 11, one past the last item; not read
  int16_t KI;       // the number of items (10); not read
  int16_t SBR;      // sum of the committed items' AD codes: picks the outcome rule
  int16_t SHIC;     // sum of the committed items' HIC codes
  int16_t SFI;      // sum of the committed items' FI codes
  int16_t E;        // not used by the lesson; kept for the layout
  int16_t W;        // not used by the lesson; kept for the layout
  IntTable XV;      // each item's left edge now: its board place, or where it was dropped
  IntTable YV;      // each item's top edge now
  StrTable AV;      // each item's picture name stem ("1" to "10")
  int16_t I;        // the item (or, in the outcome, the scene) being handled
  IntTable AD;      // each item's code added to SBR at commit
  IntTable HIC;     // each item's code added to SHIC at commit
  IntTable FI;      // each item's code added to SFI at commit
  PString ST;       // name of the picture file last shown
  int16_t B;        // mouse buttons held at the last state poll
  int16_t X;        // pointer x at the last state poll
  int16_t Y;        // pointer y at the last state poll
  int16_t C;        // what the board shows: 0 the board, 1 an item in the pond, 2 help
  int16_t S;        // set to 1 once an item was taken or its help shown; not read
  PString ZZ;       // first command-line parameter ("1" when none is given); not read
  int16_t B1;       // not used by the lesson; kept for the layout
  int16_t V;        // 1 once the pond picture has been saved after a commit or cancel
  int16_t F;        // zeroed at each attempt; not read
  int16_t PanelX;   // left edge of the outcome panel now shown
  int16_t PanelY;   // top edge of the outcome panel now shown
  int16_t J;        // items committed to the pond in this attempt (7 ends it)
  int16_t L;        // 1 while an item's help picture is shown
  IntTable XV1;     // each item's board place, x, to return it to
  IntTable YV1;     // each item's board place, y
  int16_t VA;       // zeroed at each attempt; not read
  IntTable XS;      // each item's width less one
  IntTable YS;      // each item's height less one
  StrTable SD;      // each outcome scene's caption picture
  StrTable SA;      // each outcome scene's item picture (without its l/r side prefix)
  int16_t SZ;       // 1 once an item has been taken this attempt
  int16_t K;        // not used by the lesson; kept for the layout
  IntTable MB;      // the item each outcome scene shows
  int16_t EJ;       // number of outcome scenes the rules wrote
  IntTable PR;      // each item's code added to SPR at commit
  int16_t SPR;      // sum of the committed items' PR codes
  int16_t DF;       // not used by the lesson; kept for the layout
  IntTable XF;      // where each item was dropped, x
  IntTable YF;      // where each item was dropped, y
  IntTable XMAX;    // for each scene's item, the last x at which its panel opens to the right
  int16_t YMAX;     // the last drop y at which a panel opens downwards (175)
  int16_t QAQ;      // not used by the lesson; kept for the layout
  int16_t G;        // 1 once an item was committed: a later Take shows the saved pond
  PString RES;      // verdict picture stem: "res" + RES + ".pcx"
  int16_t KILKA;    // sum of the committed items' KIL codes: 1 means the pond is poisoned
  int16_t SRAC;     // sum of the committed items' RAC codes; not read
  IntTable KIL;     // for each item, 1 if it poisons the pond (item 10)
  IntTable RAC;     // for each item, 1 for item 6; summed into SRAC
  int16_t JR;       // the last item committed, noted as the outcome begins
  int16_t FA;       // not used by the lesson; kept for the layout
  uint8_t KBUT;     // 1 when a key was waiting at the last keyboard poll
  uint8_t CH;       // the last key read
  int16_t BUT;      // left presses counted at the last press-count poll
  int16_t BUT1;     // right presses counted at the last press-count poll
  // Follows the block directly; not part of the snapshot.
  int16_t __Mark2;
};
#pragma pack(pop)

constexpr size_t kSnapshotSize = 8846;

static_assert(offsetof(StateBlock, __Mark1) == 0);
static_assert(offsetof(StateBlock, D) == 2);
static_assert(offsetof(StateBlock, M) == 4);
static_assert(offsetof(StateBlock, N) == 6);
static_assert(offsetof(StateBlock, KI) == 8);
static_assert(offsetof(StateBlock, SBR) == 10);
static_assert(offsetof(StateBlock, SHIC) == 12);
static_assert(offsetof(StateBlock, SFI) == 14);
static_assert(offsetof(StateBlock, E) == 16);
static_assert(offsetof(StateBlock, W) == 18);
static_assert(offsetof(StateBlock, XV) == 20);
static_assert(offsetof(StateBlock, YV) == 40);
static_assert(offsetof(StateBlock, AV) == 60);
static_assert(offsetof(StateBlock, I) == 2620);
static_assert(offsetof(StateBlock, AD) == 2622);
static_assert(offsetof(StateBlock, HIC) == 2642);
static_assert(offsetof(StateBlock, FI) == 2662);
static_assert(offsetof(StateBlock, ST) == 2682);
static_assert(offsetof(StateBlock, B) == 2938);
static_assert(offsetof(StateBlock, X) == 2940);
static_assert(offsetof(StateBlock, Y) == 2942);
static_assert(offsetof(StateBlock, C) == 2944);
static_assert(offsetof(StateBlock, S) == 2946);
static_assert(offsetof(StateBlock, ZZ) == 2948);
static_assert(offsetof(StateBlock, B1) == 3204);
static_assert(offsetof(StateBlock, V) == 3206);
static_assert(offsetof(StateBlock, F) == 3208);
static_assert(offsetof(StateBlock, PanelX) == 3210);
static_assert(offsetof(StateBlock, PanelY) == 3212);
static_assert(offsetof(StateBlock, J) == 3214);
static_assert(offsetof(StateBlock, L) == 3216);
static_assert(offsetof(StateBlock, XV1) == 3218);
static_assert(offsetof(StateBlock, YV1) == 3238);
static_assert(offsetof(StateBlock, VA) == 3258);
static_assert(offsetof(StateBlock, XS) == 3260);
static_assert(offsetof(StateBlock, YS) == 3280);
static_assert(offsetof(StateBlock, SD) == 3300);
static_assert(offsetof(StateBlock, SA) == 5860);
static_assert(offsetof(StateBlock, SZ) == 8420);
static_assert(offsetof(StateBlock, K) == 8422);
static_assert(offsetof(StateBlock, MB) == 8424);
static_assert(offsetof(StateBlock, EJ) == 8444);
static_assert(offsetof(StateBlock, PR) == 8446);
static_assert(offsetof(StateBlock, SPR) == 8466);
static_assert(offsetof(StateBlock, DF) == 8468);
static_assert(offsetof(StateBlock, XF) == 8470);
static_assert(offsetof(StateBlock, YF) == 8490);
static_assert(offsetof(StateBlock, XMAX) == 8510);
static_assert(offsetof(StateBlock, YMAX) == 8530);
static_assert(offsetof(StateBlock, QAQ) == 8532);
static_assert(offsetof(StateBlock, G) == 8534);
static_assert(offsetof(StateBlock, RES) == 8536);
static_assert(offsetof(StateBlock, KILKA) == 8792);
static_assert(offsetof(StateBlock, SRAC) == 8794);
static_assert(offsetof(StateBlock, KIL) == 8796);
static_assert(offsetof(StateBlock, RAC) == 8816);
static_assert(offsetof(StateBlock, JR) == 8836);
static_assert(offsetof(StateBlock, FA) == 8838);
static_assert(offsetof(StateBlock, KBUT) == 8840);
static_assert(offsetof(StateBlock, CH) == 8841);
static_assert(offsetof(StateBlock, BUT) == 8842);
static_assert(offsetof(StateBlock, BUT1) == 8844);
static_assert(offsetof(StateBlock, __Mark2) == kSnapshotSize);

// The lesson's static state: zero at program start, as all of a DOS program's globals are.
StateBlock& state();
// Back to program start (all zero) for a fresh run in the same process.
void reset_state();

// The item catalogue: what every attempt writes into the block.
struct CatalogueItem {
  int16_t xv, yv, xs, ys, ad, hic, fi, pr, kil, rac;
};
constexpr int kItemCount = 10;
constexpr CatalogueItem kCatalogue[kItemCount] = {
    {32, 48, 271, 71, 1, 1, 0, 0, 0, 0},    {328, 48, 159, 63, 1, 2, 0, 0, 0, 0},
    {504, 48, 107, 55, 4, 0, 1, 0, 0, 0},   {32, 152, 127, 55, 4, 0, 2, 0, 0, 0},
    {176, 144, 79, 71, 17, 0, 0, 1, 0, 0},  {272, 160, 112, 79, 25, 0, 0, 0, 0, 1},
    {544, 128, 64, 124, 43, 0, 0, 0, 0, 0}, {40, 224, 136, 63, 69, 0, 0, 0, 0, 0},
    {408, 152, 84, 58, 113, 0, 0, 0, 0, 0}, {400, 216, 119, 71, 183, 0, 0, 0, 1, 0},
};

// Screen images held outside the block (taken from the virtual heap).
struct Images {
  void* MaskImage[kItemCount + 1] = {};
  void* ColourImage[kItemCount + 1] = {};
  void* BoardSave[2] = {};
  void* PondSave[2] = {};
  void* PanelSave = nullptr;
};
Images& images();

}  // namespace mv::lesson
