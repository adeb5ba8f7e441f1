#include "display/pages.h"

#include <array>
#include <cstring>
#include <utility>

#include "machine/machine.h"

namespace mv {

namespace {
constexpr uint8_t kGcMode = 5;
constexpr uint16_t kPage1Offset = 0x8000;
constexpr uint32_t kBytesPerRow = 80;
constexpr uint32_t kLastRow = 349;
// n bytes (1 to 80) between runs that do not overlap, without a call.
inline void CopyRun(uint8_t* to, const uint8_t* from, int32_t n) {
  auto copy = [&](auto word, int32_t at) {
    std::memcpy(&word, from + at, sizeof word);
    std::memcpy(to + at, &word, sizeof word);
  };
  using Block = std::array<uint8_t, 16>;
  if (n >= 16) {
    int32_t k = 0;
    for (; k + 16 <= n; k += 16) copy(Block{}, k);
    if (k < n) copy(Block{}, n - 16);
  } else if (n >= 8) {
    copy(uint64_t{}, 0);
    copy(uint64_t{}, n - 8);
  } else if (n >= 4) {
    copy(uint32_t{}, 0);
    copy(uint32_t{}, n - 4);
  } else {
    for (int32_t k = 0; k < n; ++k) to[k] = from[k];
  }
}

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

  const uint32_t source = to_page == 0 ? kPage1Offset : 0;
  const uint32_t destination = to_page == 0 ? 0 : kPage1Offset;
  if (columns > 0 && y1 <= last_row) {
    // Each row is a string move of one read and one write a byte: each read
    // loads the four latches and, in write mode 1, each write stores them in
    // the planes the map mask enables. The two pages lie apart, so a row's
    // run moves in each plane at once, and the latches keep the last byte read.
    const uint32_t first = uint32_t(y1) * kBytesPerRow + uint32_t(first_column);
    const uint32_t last = last_row * kBytesPerRow + uint32_t(first_column);
    for (int p = 0; p < 4; ++p) {
      uint8_t* const plane = ega.planes[size_t(p)].data();
      if (ega.seq.map_mask & (1 << p)) {
        for (uint32_t at = first; at <= last; at += kBytesPerRow)
          CopyRun(plane + destination + at, plane + source + at, columns);
      }
      ega.latches[size_t(p)] = plane[source + last + uint32_t(columns) - 1];
    }
    for (uint32_t row = y1; row <= last_row; ++row) ega.touch();
  }

  ega.out(port::kGcIndex, kGcMode);
  ega.out(port::kGcData, saved_mode);
}

}  // namespace mv
