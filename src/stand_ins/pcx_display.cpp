#include "stand_ins/pcx_display.h"

namespace mv::pcx {

namespace {

// A plane row of n bytes (n at most 80) in fixed pieces, the last ones
// overlapping those before; kSize says which pieces n takes, so that a loop
// over a picture's rows has no branch for them.
template <size_t kSize>
void copy_piece(uint8_t* to, const uint8_t* from) {
  if constexpr (kSize > 16) {
    // In registers 16 bytes at a time, not through the stack.
    copy_piece<16>(to, from);
    copy_piece<kSize - 16>(to + 16, from + 16);
  } else {
    uint8_t piece[kSize];
    std::memcpy(piece, from, kSize);
    std::memcpy(to, piece, kSize);
  }
}

enum class RowSize { kNone, kUnder4, kUnder8, kUpTo16, kUpTo32, kUpTo64, kUpTo80 };

RowSize row_size(size_t n) {
  return n == 0    ? RowSize::kNone
         : n < 4   ? RowSize::kUnder4
         : n < 8   ? RowSize::kUnder8
         : n <= 16 ? RowSize::kUpTo16
         : n <= 32 ? RowSize::kUpTo32
         : n <= 64 ? RowSize::kUpTo64
                   : RowSize::kUpTo80;
}

template <RowSize kSize>
inline void copy_row(uint8_t* to, const uint8_t* from, size_t n) {
  if constexpr (kSize == RowSize::kUnder4) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  } else if constexpr (kSize == RowSize::kUnder8) {
    copy_piece<4>(to, from);
    copy_piece<4>(to + n - 4, from + n - 4);
  } else if constexpr (kSize == RowSize::kUpTo16) {
    copy_piece<8>(to, from);
    copy_piece<8>(to + n - 8, from + n - 8);
  } else if constexpr (kSize == RowSize::kUpTo32) {
    copy_piece<16>(to, from);
    copy_piece<16>(to + n - 16, from + n - 16);
  } else if constexpr (kSize == RowSize::kUpTo64) {
    copy_piece<32>(to, from);
    copy_piece<32>(to + n - 32, from + n - 32);
  } else if constexpr (kSize == RowSize::kUpTo80) {
    copy_piece<64>(to, from);
    copy_piece<16>(to + n - 16, from + n - 16);
  }
}

// The rows of one plane: n whole bytes, then under `mask` the last byte
// when kMasked.
template <RowSize kSize, bool kMasked>
void copy_rows(uint8_t* to, size_t stride, const uint8_t* from, size_t from_stride, int rows,
               size_t n, uint8_t mask) {
  for (int r = 0; r < rows; ++r, to += stride, from += from_stride) {
    copy_row<kSize>(to, from, n);
    if constexpr (kMasked) to[n] = uint8_t((to[n] & ~mask) | (from[n] & mask));
  }
}

template <bool kMasked>
void copy_rows_masked(uint8_t* to, size_t stride, const uint8_t* from, size_t from_stride, int rows,
                      size_t n, uint8_t mask) {
  switch (row_size(n)) {
    case RowSize::kNone:
      return copy_rows<RowSize::kNone, kMasked>(to, stride, from, from_stride, rows, n, mask);
    case RowSize::kUnder4:
      return copy_rows<RowSize::kUnder4, kMasked>(to, stride, from, from_stride, rows, n, mask);
    case RowSize::kUnder8:
      return copy_rows<RowSize::kUnder8, kMasked>(to, stride, from, from_stride, rows, n, mask);
    case RowSize::kUpTo16:
      return copy_rows<RowSize::kUpTo16, kMasked>(to, stride, from, from_stride, rows, n, mask);
    case RowSize::kUpTo32:
      return copy_rows<RowSize::kUpTo32, kMasked>(to, stride, from, from_stride, rows, n, mask);
    case RowSize::kUpTo64:
      return copy_rows<RowSize::kUpTo64, kMasked>(to, stride, from, from_stride, rows, n, mask);
    case RowSize::kUpTo80:
      return copy_rows<RowSize::kUpTo80, kMasked>(to, stride, from, from_stride, rows, n, mask);
  }
}

}  // namespace

void draw_whole_rows(const Header& h, const DisplayType& display, int x, int y, int page,
                     const uint8_t* lines, int row_begin, int row_end) {
  // What planes the picture lacks are cleared to.
  static constexpr uint8_t kZeros[Ega::kBytesPerRow + 1] = {};
  const Placement at = place(h, display, x);
  const int first_row = std::max({0, -y, row_begin});
  const int rows = at.end > at.first ? std::min(rows_drawn(h, display, y), row_end) : 0;
  if (first_row >= rows) return;
  const bool masked_last = at.end > at.last && at.last_mask != 0xFF;
  const size_t whole = size_t((masked_last ? at.last : at.end) - at.first);
  const size_t line_bytes = h.bytes_per_line;
  const size_t row_bytes = size_t(h.planes) * line_bytes;
  const size_t stride = display.bytes_per_line;
  const size_t start =
      size_t(page) * display.page_bytes + size_t(y + first_row) * stride + size_t(at.column);
  Ega& ega = machine().ega;
  for (int p = 0; p < display.planes; ++p) {
    const bool drawn = h.planes == 1 || p < h.planes;
    // One plane holds black and white: it goes to every plane.
    const uint8_t* from = drawn
                              ? lines + size_t(first_row) * row_bytes +
                                    (h.planes == 1 ? 0 : size_t(p) * line_bytes) + size_t(at.first)
                              : kZeros;
    const size_t from_stride = drawn ? row_bytes : 0;
    uint8_t* to = ega.planes[p].data() + start;
    if (masked_last)
      copy_rows_masked<true>(to, stride, from, from_stride, rows - first_row, whole, at.last_mask);
    else
      copy_rows_masked<false>(to, stride, from, from_stride, rows - first_row, whole, 0xFF);
  }
}

}  // namespace mv::pcx
