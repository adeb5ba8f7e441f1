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
  int16_t __Mark1;
  int16_t D;
  int16_t M;
  int16_t N;
  int16_t KI;
  int16_t SBR;
  int16_t SHIC;
  int16_t SFI;
  int16_t E;
  int16_t W;
  IntTable XV;
  IntTable YV;
  StrTable AV;
  int16_t I;
  IntTable AD;
  IntTable HIC;
  IntTable FI;
  PString ST;
  int16_t B;
  int16_t X;
  int16_t Y;
  int16_t C;
  int16_t S;
  PString ZZ;
  int16_t B1;
  int16_t V;
  int16_t F;
  int16_t PanelX;
  int16_t PanelY;
  int16_t J;
  int16_t L;
  IntTable XV1;
  IntTable YV1;
  int16_t VA;
  IntTable XS;
  IntTable YS;
  StrTable SD;
  StrTable SA;
  int16_t SZ;
  int16_t K;
  IntTable MB;
  int16_t EJ;
  IntTable PR;
  int16_t SPR;
  int16_t DF;
  IntTable XF;
  IntTable YF;
  IntTable XMAX;
  int16_t YMAX;
  int16_t QAQ;
  int16_t G;
  PString RES;
  int16_t KILKA;
  int16_t SRAC;
  IntTable KIL;
  IntTable RAC;
  int16_t JR;
  int16_t FA;
  uint8_t KBUT;
  uint8_t CH;
  int16_t BUT;
  int16_t BUT1;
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
    {32, 48, 271, 71, 1, 1, 0, 0, 0, 0},      {328, 48, 159, 63, 1, 2, 0, 0, 0, 0},
    {504, 48, 107, 55, 4, 0, 1, 0, 0, 0},     {32, 152, 127, 55, 4, 0, 2, 0, 0, 0},
    {176, 144, 79, 71, 17, 0, 0, 1, 0, 0},    {272, 160, 112, 79, 25, 0, 0, 0, 0, 1},
    {544, 128, 64, 124, 43, 0, 0, 0, 0, 0},   {40, 224, 136, 63, 69, 0, 0, 0, 0, 0},
    {408, 152, 84, 58, 113, 0, 0, 0, 0, 0},   {400, 216, 119, 71, 183, 0, 0, 0, 1, 0},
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
