#include "display/pages.h"

#include <utility>

#include "machine/machine.h"

namespace mv {

namespace {
constexpr uint8_t kGcMode = 5;
constexpr uint16_t kPage1Offset = 0x8000;
constexpr uint32_t kBytesPerRow = 80;
constexpr uint32_t kLastRow = 349;
}  // namespace

void OrderPair(uint16_t& a, uint16_t& b) {
  if (a > b) std::swap(a, b);
}

void CopyPageRect(uint8_t /*from_page*/, uint8_t to_page, uint16_t x1, uint16_t y1, uint16_t x2,
                  uint16_t y2) {
  Ega& ega = machine().ega;
  const int32_t first_column = x1 / 8;
  // A right edge inside a byte takes that byte too.
  int32_t columns = x2 / 8 + (x2 % 8 + 7) / 8 - first_column + 1;
  // Callers keep the rectangle on the page; should one not, the copy stops at
  // the page's last column and row rather than run into the next row or page.
  if (first_column + columns > int32_t(kBytesPerRow))
    columns = int32_t(kBytesPerRow) - first_column;
  const uint32_t last_row = y2 < kLastRow ? y2 : kLastRow;

  ega.out(port::kGcIndex, kGcMode);
  const uint8_t saved_mode = ega.in(port::kGcData);
  ega.out(port::kGcIndex, kGcMode);
  // Write mode 1; the other bits of the register stay as they were.
  ega.out(port::kGcData, uint8_t((saved_mode | 0x01) & 0xFD));

  const uint16_t source = to_page == 0 ? kPage1Offset : 0;
  const uint16_t destination = to_page == 0 ? 0 : kPage1Offset;
  for (uint32_t row = y1; columns > 0 && row <= last_row; ++row) {
    const uint32_t row_start = row * kBytesPerRow + uint32_t(first_column);
    // Each read loads the four latches; in write mode 1 each write stores them.
    ega.move_bytes(uint16_t(row_start + source), uint16_t(row_start + destination),
                   uint16_t(columns));
  }

  ega.out(port::kGcIndex, kGcMode);
  ega.out(port::kGcData, saved_mode);
}

}  // namespace mv
