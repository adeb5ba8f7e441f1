// The graphics stand-in's row code 32 bytes at a time, for processors with
// AVX2; graph_rows.cpp takes it while it is in use.
#include <immintrin.h>

#include <algorithm>
#include <type_traits>

#include "stand_ins/graph_rows.h"

namespace mv::graphics {

namespace {

// Thirty-two bytes of a row moved `shift` bits towards the left edge: byte k
// is (p[k] << shift) | (p[k + 1] >> (8 - shift)). The shifts run on 16-bit
// lanes; the bits they carry into the neighbouring byte are masked off.
struct ByteShiftAvx2 {
  __m128i left, right;
  __m256i keep_high, keep_low;
};

__attribute__((target("avx2"))) ByteShiftAvx2 MakeByteShift(int shift) {
  return {_mm_cvtsi32_si128(shift), _mm_cvtsi32_si128(8 - shift),
          _mm256_set1_epi8(char(uint8_t(0xFF << shift))),
          _mm256_set1_epi8(char(uint8_t(0xFF >> (8 - shift))))};
}

__attribute__((target("avx2"))) inline __m256i Shifted(const ByteShiftAvx2& b, const uint8_t* p) {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  return _mm256_or_si256(_mm256_and_si256(_mm256_sll_epi16(here, b.left), b.keep_high),
                         _mm256_and_si256(_mm256_srl_epi16(next, b.right), b.keep_low));
}

// A run at a whole byte needs no shifting.
template <bool kAligned>
__attribute__((target("avx2"))) inline __m256i Run(const ByteShiftAvx2& b, const uint8_t* p) {
  if constexpr (kAligned) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return Shifted(b, p);
}

// Calls kernel(runs, flag) with both as compile-time constants: 1 to 3 runs
// of 32 bytes a row, and the kernel's own choice (whether the runs start at a
// whole byte, say).
template <typename Kernel>
inline void WithRunShape(int runs, bool flag, Kernel&& kernel) {
  auto at = [&](auto count) {
    if (flag) return kernel(count, std::true_type{});
    kernel(count, std::false_type{});
  };
  if (runs == 1) return at(std::integral_constant<int, 1>{});
  if (runs == 2) return at(std::integral_constant<int, 2>{});
  at(std::integral_constant<int, 3>{});
}

template <Op op>
__attribute__((target("avx2"))) inline __m256i Combine(__m256i dst, __m256i src) {
  if constexpr (op == Op::kCopy) return src;
  if constexpr (op == Op::kXor) return _mm256_xor_si256(dst, src);
  if constexpr (op == Op::kOr) return _mm256_or_si256(dst, src);
  if constexpr (op == Op::kAnd) return _mm256_and_si256(dst, src);
  if constexpr (op == Op::kNot) return _mm256_xor_si256(src, _mm256_set1_epi8(char(0xFF)));
}

// The bits of each 32-byte run from the span's first column on that the span
// covers.
__attribute__((target("avx2"))) void span_masks_avx2(const Span& s, __m256i (&masks)[3]) {
  const int columns = s.c1 - s.c0 + 1;
  std::array<uint8_t, 96> mask_bytes{};
  std::memset(mask_bytes.data(), 0xFF, size_t(columns));
  mask_bytes[0] = s.first_mask;
  mask_bytes[size_t(columns - 1)] = s.last_mask;
  for (int c = 0; c < 3; ++c)
    masks[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask_bytes.data() + 32 * c));
}

// Rows of one plane, kChunks runs of 32 bytes each: masks[c] holds the bits
// of run c that the span covers; the bytes past the span are written back as
// they were.
template <Op op, int kChunks, bool kAligned>
__attribute__((target("avx2"))) void put_plane_rows_avx2(const uint8_t* window, size_t window_step,
                                                         uint8_t* screen, int rows, int shift,
                                                         const __m256i* mask_runs) {
  const ByteShiftAvx2 shifted = MakeByteShift(shift);
  __m256i masks[kChunks];
  for (int c = 0; c < kChunks; ++c) masks[c] = mask_runs[c];
  for (int i = 0; i < rows; ++i, window += window_step, screen += Ega::kBytesPerRow) {
    for (int c = 0; c < kChunks; ++c) {
      __m256i* at = reinterpret_cast<__m256i*>(screen + 32 * c);
      const __m256i d = _mm256_loadu_si256(at);
      const __m256i put = Combine<op>(d, Run<kAligned>(shifted, window + 32 * c));
      _mm256_storeu_si256(
          at, _mm256_or_si256(_mm256_andnot_si256(masks[c], d), _mm256_and_si256(masks[c], put)));
    }
  }
}

// How many of `rows` rows, `step` bytes apart from window on, can be read
// chunks runs at a time without reading past image_end (a run reads 33 bytes).
int rows_read_inside(const uint8_t* window, const uint8_t* image_end, int chunks, size_t step,
                     int rows) {
  const ptrdiff_t reads = 32 * chunks + 1;
  const ptrdiff_t room = image_end - window;
  if (room < reads) return 0;
  return int(std::min<ptrdiff_t>(rows, (room - reads) / ptrdiff_t(step) + 1));
}

// The sprite's rows of one plane: the screen ANDed with the mask, then ORed
// with the colour, in one pass.
template <int kChunks, bool kAligned>
__attribute__((target("avx2"))) void put_sprite_plane_rows_avx2(const uint8_t* mask_window,
                                                                const uint8_t* colour_window,
                                                                size_t window_step, uint8_t* screen,
                                                                int rows, int shift,
                                                                const __m256i* mask_runs) {
  const ByteShiftAvx2 shifted = MakeByteShift(shift);
  __m256i masks[kChunks];
  for (int c = 0; c < kChunks; ++c) masks[c] = mask_runs[c];
  for (int i = 0; i < rows;
       ++i, mask_window += window_step, colour_window += window_step, screen += Ega::kBytesPerRow) {
    for (int c = 0; c < kChunks; ++c) {
      __m256i* at = reinterpret_cast<__m256i*>(screen + 32 * c);
      const __m256i d = _mm256_loadu_si256(at);
      const __m256i put =
          _mm256_or_si256(_mm256_and_si256(d, Run<kAligned>(shifted, mask_window + 32 * c)),
                          Run<kAligned>(shifted, colour_window + 32 * c));
      _mm256_storeu_si256(
          at, _mm256_or_si256(_mm256_andnot_si256(masks[c], d), _mm256_and_si256(masks[c], put)));
    }
  }
}

// put_rows' fast path 32 bytes at a time, for the rows whose reads stay
// inside the image; the last rows of the last planes may not, and are checked.
template <Op op>
__attribute__((target("avx2"))) void put_rows_avx2(const uint8_t* image, const ImageHeader& h,
                                                   int top, const Rect& r, const Span& s,
                                                   int window_start, int shift, int chunks,
                                                   const uint8_t* image_end, int first_bit) {
  __m256i masks[3];
  span_masks_avx2(s, masks);
  const int columns = s.c1 - s.c0 + 1;
  const size_t image_row_bytes = size_t(h.row_plane_bytes) * kPlaneCount;
  const int rows = r.y2 - r.y1 + 1;
  for (int p = 0; p < kPlaneCount; ++p) {
    const uint8_t* source = image + kImageHeaderBytes + size_t(r.y1 - top) * image_row_bytes +
                            size_t(p) * size_t(h.row_plane_bytes);
    uint8_t* screen = page_row(g.active_page, r.y1, p) + s.c0;
    const uint8_t* window = source + window_start;
    const int fast = rows_read_inside(window, image_end, chunks, image_row_bytes, rows);
    WithRunShape(chunks, shift == 0, [&](auto runs, auto aligned) {
      put_plane_rows_avx2<op, decltype(runs)::value, decltype(aligned)::value>(
          window, image_row_bytes, screen, fast, shift, masks);
    });
    for (int i = fast; i < rows; ++i)
      put_plane_row_checked<op>(screen + size_t(i) * Ega::kBytesPerRow, columns, s.first_mask,
                                s.last_mask, source + size_t(i) * image_row_bytes,
                                h.row_plane_bytes, first_bit);
  }
}

// Copies n bytes (below 32) as two overlapping words of the widest size that
// fits, without a call.
inline void copy_short(uint8_t* to, const uint8_t* from, int n) {
  auto two = [&](auto word) {
    constexpr int size = sizeof word;
    std::memcpy(&word, from, size);
    decltype(word) last;
    std::memcpy(&last, from + n - size, size);
    std::memcpy(to, &word, size);
    std::memcpy(to + n - size, &last, size);
  };
  if (n >= 16) return two(std::array<uint8_t, 16>{});
  if (n >= 8) return two(uint64_t{});
  if (n >= 4) return two(uint32_t{});
  if (n >= 2) return two(uint16_t{});
  if (n == 1) *to = *from;
}

// Rows of n bytes (32 <= n, 32 * (kChunks - 1) < n <= 32 * kChunks) from one
// plane into an image, with the last byte of each masked.
template <int kChunks, bool kAligned>
__attribute__((target("avx2"))) void get_plane_rows_avx2(uint8_t* out, size_t out_step,
                                                         const uint8_t* screen, int rows, int n,
                                                         int shift, uint8_t last_mask) {
  const ByteShiftAvx2 shifted = MakeByteShift(shift);
  for (int i = 0; i < rows; ++i, out += out_step, screen += Ega::kBytesPerRow) {
    for (int c = 0; c + 1 < kChunks; ++c)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * c),
                          Run<kAligned>(shifted, screen + 32 * c));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - 32),
                        Run<kAligned>(shifted, screen + n - 32));
    out[n - 1] &= last_mask;
  }
}

// Rows narrower than a run, row by row and plane by plane in the image's own
// order: each run goes on into bytes that are written after it, but for the
// image's last bytes, which go through a buffer.
template <bool kAligned>
__attribute__((target("avx2"))) void get_narrow_rows_avx2(uint8_t* out,
                                                          const uint8_t* const (&screen)[4],
                                                          int rows, int n, int shift,
                                                          uint8_t last_mask,
                                                          const uint8_t* image_end) {
  const ByteShiftAvx2 shifted = MakeByteShift(shift);
  for (int i = 0; i < rows; ++i) {
    for (int p = 0; p < kPlaneCount; ++p, out += n) {
      const __m256i run = Run<kAligned>(shifted, screen[p] + size_t(i) * Ega::kBytesPerRow);
      if (out + 32 <= image_end) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), run);
      } else {
        alignas(32) uint8_t buffer[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(buffer), run);
        copy_short(out, buffer, n);
      }
      out[n - 1] &= last_mask;
    }
  }
}

// GetImage's rows for a rectangle that lies across the screen's width:
// 32 bytes of a plane row at a time, the last run of a row overlapping the one
// before rather than going past the row's end (the next plane's bytes of the
// row are already written when a row's planes are stored out of order). The
// reads may run past the row's end into the plane's next bytes: those bits
// fall beyond the picture's width and are masked off.
__attribute__((target("avx2"))) void get_rows_avx2(uint8_t* pixels, const ImageHeader& h, int left,
                                                   int top, uint8_t last_mask) {
  const int n = h.row_plane_bytes;
  const size_t image_row_bytes = size_t(n) * kPlaneCount;
  // Image rows [first, end) lie on the screen; the others are 0.
  const int first = std::clamp(-top, 0, h.height);
  const int end = std::clamp(kMaxY + 1 - top, first, h.height);
  if (n < 32) {
    std::memset(pixels, 0, size_t(first) * image_row_bytes);
    if (first < end) {
      const uint8_t* screen[kPlaneCount];
      for (int p = 0; p < kPlaneCount; ++p)
        screen[p] = page_row(g.active_page, top + first, p) + (left >> 3);
      WithRunShape(1, (left & 7) == 0, [&](auto, auto aligned) {
        get_narrow_rows_avx2<decltype(aligned)::value>(pixels + size_t(first) * image_row_bytes,
                                                       screen, end - first, n, left & 7, last_mask,
                                                       pixels + size_t(h.height) * image_row_bytes);
      });
    }
    // After the rows above: their runs may have gone on into these.
    std::memset(pixels + size_t(end) * image_row_bytes, 0,
                size_t(h.height - end) * image_row_bytes);
    return;
  }
  for (int p = 0; p < kPlaneCount; ++p) {
    uint8_t* const out = pixels + size_t(p) * size_t(n);
    for (int r = 0; r < first; ++r) std::memset(out + size_t(r) * image_row_bytes, 0, size_t(n));
    for (int r = end; r < h.height; ++r)
      std::memset(out + size_t(r) * image_row_bytes, 0, size_t(n));
    if (first == end) continue;
    uint8_t* const rows_out = out + size_t(first) * image_row_bytes;
    const uint8_t* const screen = page_row(g.active_page, top + first, p) + (left >> 3);
    const int rows = end - first;
    WithRunShape((n + 31) / 32, (left & 7) == 0, [&](auto runs, auto aligned) {
      get_plane_rows_avx2<decltype(runs)::value, decltype(aligned)::value>(
          rows_out, image_row_bytes, screen, rows, n, left & 7, last_mask);
    });
  }
}

// kUniform: every row takes values[0] (a solid or empty fill, or a plane the
// colour leaves clear).
template <int kChunks, bool kUniform>
__attribute__((target("avx2"))) void fill_plane_rows_avx2(uint8_t* screen, int first_row, int rows,
                                                          const uint8_t* values,
                                                          const __m256i* mask_runs) {
  __m256i masks[kChunks];
  for (int c = 0; c < kChunks; ++c) masks[c] = mask_runs[c];
  const __m256i uniform = _mm256_set1_epi8(char(values[0]));
  for (int i = 0; i < rows; ++i, screen += Ega::kBytesPerRow) {
    const __m256i value = kUniform ? uniform : _mm256_set1_epi8(char(values[(first_row + i) & 7]));
    for (int c = 0; c < kChunks; ++c) {
      __m256i* at = reinterpret_cast<__m256i*>(screen + 32 * c);
      const __m256i d = _mm256_loadu_si256(at);
      _mm256_storeu_si256(
          at, _mm256_or_si256(_mm256_andnot_si256(masks[c], d), _mm256_and_si256(masks[c], value)));
    }
  }
}

// Bar's rows, 32 bytes at a time: the bytes past the span are written back as
// they were.
__attribute__((target("avx2"))) void fill_rows_avx2(const Rect& r, const Span& s,
                                                    const std::array<uint8_t, 8>& pattern,
                                                    int colour) {
  const int columns = s.c1 - s.c0 + 1;
  __m256i masks[3];
  span_masks_avx2(s, masks);
  const int rows = r.y2 - r.y1 + 1;
  for (int p = 0; p < kPlaneCount; ++p) {
    std::array<uint8_t, 8> values{};
    if ((colour >> p) & 1) values = pattern;
    uint8_t* const screen = page_row(g.active_page, r.y1, p) + s.c0;
    const bool uniform =
        std::all_of(values.begin(), values.end(), [&](uint8_t v) { return v == values[0]; });
    WithRunShape((columns + 31) / 32, uniform, [&](auto runs, auto same) {
      fill_plane_rows_avx2<decltype(runs)::value, decltype(same)::value>(screen, r.y1, rows,
                                                                         values.data(), masks);
    });
  }
}

__attribute__((target("avx2"))) void put_sprite_rows_avx2(const uint8_t* colour,
                                                          const uint8_t* mask, const ImageHeader& h,
                                                          int left, int top, const Rect& r) {
  const Span s = span_of(r.x1, r.x2);
  const int columns = s.c1 - s.c0 + 1;
  const int chunks = (columns + 31) / 32;
  __m256i masks[3];
  span_masks_avx2(s, masks);
  const int first_bit = s.c0 * 8 - left;
  const int window_start = floor_div8(first_bit);
  const int shift = first_bit - window_start * 8;
  const size_t image_row_bytes = size_t(h.row_plane_bytes) * kPlaneCount;
  const size_t pixel_bytes = size_t(h.height) * image_row_bytes;
  const int rows = r.y2 - r.y1 + 1;
  for (int p = 0; p < kPlaneCount; ++p) {
    const size_t at = kImageHeaderBytes + size_t(r.y1 - top) * image_row_bytes +
                      size_t(p) * size_t(h.row_plane_bytes);
    uint8_t* screen = page_row(g.active_page, r.y1, p) + s.c0;
    const uint8_t* mask_window = mask + at + window_start;
    const uint8_t* colour_window = colour + at + window_start;
    const int fast = rows_read_inside(mask_window, mask + kImageHeaderBytes + pixel_bytes, chunks,
                                      image_row_bytes, rows);
    WithRunShape(chunks, shift == 0, [&](auto runs, auto aligned) {
      put_sprite_plane_rows_avx2<decltype(runs)::value, decltype(aligned)::value>(
          mask_window, colour_window, image_row_bytes, screen, fast, shift, masks);
    });
    for (int i = fast; i < rows; ++i) {
      uint8_t* row = screen + size_t(i) * Ega::kBytesPerRow;
      const size_t from = at + size_t(i) * image_row_bytes;
      put_plane_row_checked<Op::kAnd>(row, columns, s.first_mask, s.last_mask, mask + from,
                                      h.row_plane_bytes, first_bit);
      put_plane_row_checked<Op::kOr>(row, columns, s.first_mask, s.last_mask, colour + from,
                                     h.row_plane_bytes, first_bit);
    }
  }
}

}  // namespace

template <Op op>
void PutRowsAvx2(const uint8_t* image, const ImageHeader& h, int top, const Rect& r, const Span& s,
                 int window_start, int shift, int chunks, const uint8_t* image_end, int first_bit) {
  put_rows_avx2<op>(image, h, top, r, s, window_start, shift, chunks, image_end, first_bit);
}
template void PutRowsAvx2<Op::kCopy>(const uint8_t*, const ImageHeader&, int, const Rect&,
                                     const Span&, int, int, int, const uint8_t*, int);
template void PutRowsAvx2<Op::kXor>(const uint8_t*, const ImageHeader&, int, const Rect&,
                                    const Span&, int, int, int, const uint8_t*, int);
template void PutRowsAvx2<Op::kOr>(const uint8_t*, const ImageHeader&, int, const Rect&,
                                   const Span&, int, int, int, const uint8_t*, int);
template void PutRowsAvx2<Op::kAnd>(const uint8_t*, const ImageHeader&, int, const Rect&,
                                    const Span&, int, int, int, const uint8_t*, int);
template void PutRowsAvx2<Op::kNot>(const uint8_t*, const ImageHeader&, int, const Rect&,
                                    const Span&, int, int, int, const uint8_t*, int);

void PutSpriteRowsAvx2(const uint8_t* colour, const uint8_t* mask, const ImageHeader& h, int left,
                       int top, const Rect& r) {
  put_sprite_rows_avx2(colour, mask, h, left, top, r);
}

void GetRowsAvx2(uint8_t* pixels, const ImageHeader& h, int left, int top, uint8_t last_mask) {
  get_rows_avx2(pixels, h, left, top, last_mask);
}

void FillRowsAvx2(const Rect& r, const Span& s, const std::array<uint8_t, 8>& pattern, int colour) {
  fill_rows_avx2(r, s, pattern, colour);
}

}  // namespace mv::graphics
