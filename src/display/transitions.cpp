#include "display/transitions.h"

#include <algorithm>

#include "machine/machine.h"
#include "stand_ins/crt.h"
#include "stand_ins/pcx.h"
#include "stand_ins/random.h"

namespace mv {

uint16_t StepDelay = 1;
uint16_t SpiralBand = 8;
uint16_t BoxBand = 8;
uint16_t SlideSrcCol = 0, SlideSrcRow = 0;
std::array<TransitionEffect, 10> TransitionEffects{};

namespace {

constexpr int kBytesPerRow = int(Ega::kBytesPerRow);
constexpr int kPage1 = int(Ega::kPageSize);
constexpr uint8_t kGcMode = 5;
constexpr int kDiagonalCellRows = 5;
constexpr int kMaxDissolveCells = 28000;  // 80 x 350, one bit each
constexpr int kDissolveLeftOver = 2000;   // one cell in so many is left to the final copy
constexpr int kBlindsSlats = 8;

// The rectangle in cells.
struct Cells {
  int C = 0, W = 0, H = 0, Y1 = 0;
};

Cells CellsOf(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  return {x1 / 8, (int(x2) - int(x1)) / 8, int(y2) - int(y1), y1};
}

void Wait() {
  Delay(StepDelay);
}

void SetWriteMode(uint8_t mode) {
  Ega& ega = machine().ega;
  ega.out(port::kGcIndex, kGcMode);
  ega.out(port::kGcData, mode);
}

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The steps r in [first, last) for which base + stride * r lies on page 0:
// nothing is ever written off page 0, where a pattern reaching past the
// screen would otherwise wrap into page 1, the one the effects read.
struct StepRange {
  int64_t first = 0, last = 0;
};
StepRange OnPage0(int64_t base, int64_t stride, int64_t count) {
  return {std::max<int64_t>(0, -FloorDiv(base, stride)),
          std::min<int64_t>(count, FloorDiv(kPage1 - 1 - base, stride) + 1)};
}

// The read loads all four planes into the latches; in write mode 1 the write
// stores them.
void CopyCell(Ega& ega, int64_t from, int64_t to) {
  const uint8_t latched = ega.read(uint16_t(kPage1 + from));
  ega.write(uint16_t(to), latched);
}

}  // namespace

void TransitionsInit() {
  StepDelay = 1;
  SpiralBand = 8;
  BoxBand = 8;
  SlideSrcCol = SlideSrcRow = 0;
  TransitionEffects = {WipeEffect,  InterlaceEffect, DissolveEffect, DiagonalEffect, SpiralEffect,
                       SlideEffect, DropEffect,      SplitEffect,    BlindsEffect,   BoxEffect};
  SetDisplayType(kDisplayEgaHi);
}

void CopyCells(int col, int row, int width, int rows) {
  rows = std::max(rows, 1);
  Ega& ega = machine().ega;
  SetWriteMode(0x01);
  const int64_t first = int64_t(kBytesPerRow) * row + col;
  // Only rows with a cell on the page: the row's last cell at or after the
  // page's start, its first before the page's end.
  const int64_t last_cell = first + std::max(width - 1, 0);
  const int64_t r_first = std::max<int64_t>(0, -FloorDiv(last_cell, kBytesPerRow));
  const int64_t r_last = std::min<int64_t>(rows, FloorDiv(kPage1 - 1 - first, kBytesPerRow) + 1);
  for (int64_t r = r_first; r < r_last; ++r) {
    const int64_t start = first + kBytesPerRow * r;
    const StepRange cells = OnPage0(start, 1, width);
    for (int64_t c = cells.first; c < cells.last; ++c) CopyCell(ega, start + c, start + c);
  }
  SetWriteMode(0x00);
}

void CopyCellsFrom(int col, int row, int width, int rows) {
  width = std::max(width, 1);
  rows = std::max(rows + 1, 1);
  Ega& ega = machine().ega;
  SetWriteMode(0x01);
  for (int c = 0; c < width; ++c) {
    const int64_t from = int64_t(kBytesPerRow) * SlideSrcRow + SlideSrcCol + c;
    const int64_t to = int64_t(kBytesPerRow) * row + col + c;
    const StepRange a = OnPage0(from, kBytesPerRow, rows);
    const StepRange b = OnPage0(to, kBytesPerRow, rows);
    for (int64_t r = std::max(a.first, b.first); r < std::min(a.last, b.last); ++r)
      CopyCell(ega, from + kBytesPerRow * r, to + kBytesPerRow * r);
  }
  SetWriteMode(0x00);
}

void WipeEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode) {
  const auto [C, W, H, Y1] = CellsOf(x1, y1, x2, y2);
  switch (mode) {
    case 1:
      for (int c = 0; c < W; ++c) {
        CopyCells(C + c, Y1, 1, H);
        Wait();
      }
      break;
    case 2:
      for (int c = W - 1; c >= 0; --c) {
        CopyCells(C + c, Y1, 1, H);
        Wait();
      }
      break;
    case 3:
      for (int r = 0; r < H; ++r) {
        CopyCells(C, Y1 + r, W, 1);
        Wait();
      }
      break;
    case 4:
      for (int r = H - 1; r >= 0; --r) {
        CopyCells(C, Y1 + r, W, 1);
        Wait();
      }
      break;
    default:
      break;
  }
}

void InterlaceEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode) {
  const auto [C, W, H, Y1] = CellsOf(x1, y1, x2, y2);
  if (mode != 1 && mode != 2) return;
  // Row number n counts from 1 at y1.
  auto row = [&, C = C, W = W, Y1 = Y1](int n) {
    CopyCells(C, Y1 + n - 1, W, 1);
    Wait();
  };
  auto odd_down = [&, H = H] {
    for (int n = 1; n <= H; n += 2) row(n);
  };
  auto even_up = [&, H = H] {
    for (int n = H - H % 2; n >= 2; n -= 2) row(n);
  };
  if (mode == 1) {
    odd_down();
    even_up();
  } else {
    even_up();
    odd_down();
  }
}

void DissolveCells(int width, int height, const std::function<void(int col, int row)>& visit) {
  const int cells = width * height;
  if (width <= 0 || height <= 0 || cells > kMaxDissolveCells) return;
  std::array<uint8_t, kMaxDissolveCells / 8> drawn{};
  const int wanted = cells - cells / kDissolveLeftOver;
  for (int count = 0; count < wanted;) {
    const int c = Random(uint16_t(width));
    const int r = Random(uint16_t(height));
    const int bit = r * width + c;
    const uint8_t mask = uint8_t(1 << (bit % 8));
    if (drawn[size_t(bit / 8)] & mask) continue;
    drawn[size_t(bit / 8)] |= mask;
    ++count;
    visit(c, r);
  }
}

void DissolveEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t /*mode*/) {
  const auto [C, W, H, Y1] = CellsOf(x1, y1, x2, y2);
  DissolveCells(W, H, [C = C, Y1 = Y1](int c, int r) { CopyCells(C + c, Y1 + r, 1, 1); });
  CopyCells(C, Y1, W, H);
}

void DiagonalEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode) {
  const auto [C, W, H, Y1] = CellsOf(x1, y1, x2, y2);
  if (mode < 1 || mode > 4) return;
  const int S = W + H;
  const bool forward = mode == 1 || mode == 4;
  const bool from_top = mode == 1 || mode == 2;
  for (int step = 1; step <= S; ++step) {
    const int d = forward ? step : S + 1 - step;
    // Of j = 1 .. d only those with column d - j < W and band j - 1 inside H.
    const int bands = (H + kDiagonalCellRows - 1) / kDiagonalCellRows;
    for (int j = std::max(1, d - W + 1); j <= std::min(d, bands); ++j) {
      const int c = d - j;
      const int k = j - 1;
      const int row = from_top ? Y1 + kDiagonalCellRows * k : Y1 + H - kDiagonalCellRows * (k + 1);
      CopyCells(C + c, row, 1, kDiagonalCellRows);
      Wait();
    }
  }
}

void SpiralEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode) {
  const Cells rect = CellsOf(x1, y1, x2, y2);
  int col = rect.C, row = rect.Y1, w = rect.W, h = rect.H;
  const int T = SpiralBand;
  // Without a band height the sides would never end.
  if ((mode != 1 && mode != 2) || T == 0) return;
  auto cell = [T](int c, int r) {
    CopyCells(c, r, 1, T);
    Wait();
  };
  for (;;) {
    const int right = col + w - 1;
    const int first_side = mode == 1 ? right : col;
    const int second_side = mode == 1 ? col : right;
    if (mode == 1) {
      for (int i = 0; i < w; ++i) cell(col + i, row);
    } else {
      for (int i = w - 1; i >= 0; --i) cell(col + i, row);
    }
    int k = T;
    do {
      cell(first_side, row + k);
      k += T;
    } while (k < h - T);
    if (mode == 1) {
      for (int i = w - 1; i >= 0; --i) cell(col + i, row + k);
    } else {
      for (int i = 0; i < w; ++i) cell(col + i, row + k);
    }
    do {
      cell(second_side, row + k);
      k -= T;
    } while (k > 0);
    if (w - 2 <= 1 || h / T <= 2) {
      CopyCells(col, row, w, 3 * T);
      return;
    }
    col += 1;
    row += T;
    w -= 2;
    h -= 2 * T;
  }
}

void SlideEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode) {
  const auto [C, W, H, Y1] = CellsOf(x1, y1, x2, y2);
  switch (mode) {
    case 1:
      SlideSrcCol = uint16_t(C);
      for (int i = 1; i <= H; ++i) {
        SlideSrcRow = uint16_t(Y1 + H - i);
        CopyCellsFrom(C, Y1, W, i);
      }
      break;
    case 2:
      SlideSrcCol = uint16_t(C);
      SlideSrcRow = uint16_t(Y1);
      for (int i = H; i >= 0; --i) CopyCellsFrom(C, Y1 + i, W, H - i);
      break;
    case 3:
      SlideSrcRow = uint16_t(Y1);
      for (int i = 1; i <= W; ++i) {
        SlideSrcCol = uint16_t(C + W - i);
        CopyCellsFrom(C, Y1, i, H);
      }
      break;
    case 4:
      SlideSrcCol = uint16_t(C);
      SlideSrcRow = uint16_t(Y1);
      for (int i = 1; i <= W; ++i) CopyCellsFrom(C + W - i, Y1, i, H);
      break;
    default:
      break;
  }
}

void DropEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode) {
  const auto [C, W, H, Y1] = CellsOf(x1, y1, x2, y2);
  if (mode != 1 && mode != 2) return;
  SlideSrcCol = uint16_t(C);
  // Each copy moves two rows: page-1 rows i and i + 1 to rows j - 1 and j.
  if (mode == 1) {
    for (int i = 1; i <= H - 1; ++i) {
      SlideSrcRow = uint16_t(Y1 + i);
      for (int j = i; j <= H - 1; ++j) CopyCellsFrom(C, Y1 + j - 1, W, 1);
    }
  } else {
    for (int i = H - 1; i >= 1; --i) {
      SlideSrcRow = uint16_t(Y1 + i);
      for (int j = i; j >= 1; --j) CopyCellsFrom(C, Y1 + j - 1, W, 1);
    }
  }
}

void SplitEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode) {
  const auto [C, W, H, Y1] = CellsOf(x1, y1, x2, y2);
  if (mode == 1) {
    const int half = H / 2;
    for (int i = 0; i <= half; ++i) {
      CopyCells(C, Y1 + half - i, W, 1);
      Wait();
      CopyCells(C, Y1 + half + i, W, 1);
      Wait();
    }
  } else if (mode == 2) {
    const int half = W / 2;
    for (int i = 0; i <= half; ++i) {
      CopyCells(C + half - i, Y1, 1, H);
      Wait();
      CopyCells(C + half + i, Y1, 1, H);
      Wait();
    }
  }
}

void BlindsEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t /*mode*/) {
  const auto [C, W, H, Y1] = CellsOf(x1, y1, x2, y2);
  for (int p = 1; p <= kBlindsSlats; ++p) {
    int k = p;
    do {
      CopyCells(C, Y1 + k, W, 1);
      Wait();
      k += kBlindsSlats;
    } while (k < H);
  }
}

void BoxEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode) {
  const auto [C, W, H, Y1] = CellsOf(x1, y1, x2, y2);
  if (mode == 1) {
    const int T = BoxBand;
    for (int i = 1; i <= W / 2; ++i) {
      CopyCells(C, Y1 + T * (i - 1), W, T);
      CopyCells(C, Y1 + H - T * i, W, T);
      CopyCells(C + W - i, Y1 + T * i, 1, H - T * i);
      CopyCells(C + i - 1, Y1 + T * i, 1, H - T * i);
      Wait();
    }
  } else if (mode == 2) {
    // The band follows the rectangle's shape; a rectangle without columns has none.
    if (W <= 0) return;
    const int half = W / 2 + W % 2;
    BoxBand = uint16_t(H / W);
    const int T = BoxBand;
    for (int i = half; i >= 0; --i) {
      CopyCells(C + i, Y1 + T * (i + 2), 2 * (half - i), 2 * T * (half - i));
      Wait();
    }
    CopyCells(C, Y1, W, H);
  }
}

}  // namespace mv
