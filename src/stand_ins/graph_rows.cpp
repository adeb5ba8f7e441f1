#include "stand_ins/graph_rows.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/cpu_features.h"

namespace mv {

namespace graphics {

namespace {

// out[k] = the 8 bits of src starting at bit (bit + 8k), top bit first; bits
// outside src[0, len) read as 0. Whole bytes with one shift, no pixel loop.
void extract_bits(const uint8_t* src, int len, int bit, uint8_t* out, int count) {
  const int base = floor_div8(bit);
  const int shift = bit - base * 8;
  if (shift == 0) {
    const int lo = clampi(-base, 0, count);
    const int hi = clampi(len - base, lo, count);
    if (lo > 0) std::memset(out, 0, size_t(lo));
    if (hi > lo) std::memcpy(out + lo, src + base + lo, size_t(hi - lo));
    if (count > hi) std::memset(out + hi, 0, size_t(count - hi));
    return;
  }
  auto at = [&](int i) -> unsigned { return unsigned(i) < unsigned(len) ? src[i] : 0u; };
  const int back = 8 - shift;
  // k < zeros: both source bytes left of src; [lo, hi): both inside; from
  // tail: the first byte right of src as well.
  const int zeros = clampi(-base - 1, 0, count);
  const int lo = clampi(-base, zeros, count);
  const int hi = clampi(len - 1 - base, lo, count);
  const int tail = clampi(len - base, hi, count);
  if (zeros > 0) std::memset(out, 0, size_t(zeros));
  for (int k = zeros; k < lo; ++k)
    out[k] = uint8_t(at(base + k) << shift | at(base + k + 1) >> back);
  const uint8_t* s = src + base;
  int k = lo;
  for (; k + 8 <= hi; k += 8)
    store_be64(out + k, load_be64(s + k) << shift | uint64_t(s[k + 8] >> back));
  for (; k < hi; ++k) out[k] = uint8_t(s[k] << shift | s[k + 1] >> back);
  for (int k = hi; k < tail; ++k) out[k] = uint8_t(at(base + k) << shift);
  if (count > tail) std::memset(out + tail, 0, size_t(count - tail));
}

// The fast path of put_rows: whole words over the span, the end bytes (and
// the bytes past the span, which are written back unchanged) under masks.
// The source window may run over the row into the image bytes around it:
// those bits only ever meet masked-off pixels.
template <Op op>
void put_plane_row_words(uint8_t* d, const uint8_t* window, int shift, const uint64_t* masks,
                         int words) {
  uint64_t high = load_be64(window);
  for (int w = 0; w < words; ++w) {
    const uint64_t low = load_be64(window + 8 * w + 8);
    const uint64_t pixels = byte_swapped(funnel(high, low, shift));
    high = low;
    uint64_t screen = 0;
    std::memcpy(&screen, d + 8 * w, 8);
    const uint64_t mask = masks[w];
    screen = mask == ~uint64_t{0} ? combine<op>(screen, pixels)
                                  : (screen & ~mask) | (combine<op>(screen, pixels) & mask);
    std::memcpy(d + 8 * w, &screen, 8);
  }
}

}  // namespace

template <Op op>
void put_rows(const uint8_t* image, const ImageHeader& h, int left, int top, const Rect& r) {
  const Span s = span_of(r.x1, r.x2);
  const int columns = s.c1 - s.c0 + 1;
  const int words = (columns + 7) / 8;
  std::array<uint8_t, 8 * (kRowBytes / 8 + 1)> mask_bytes{};
  std::memset(mask_bytes.data(), 0xFF, size_t(columns));
  mask_bytes[0] = s.first_mask;
  mask_bytes[size_t(columns - 1)] = s.last_mask;
  std::array<uint64_t, kRowBytes / 8 + 1> masks{};
  std::memcpy(masks.data(), mask_bytes.data(), mask_bytes.size());
  // Source bit that lands on the first pixel of byte column c0 (may be negative: masked off).
  const int first_bit = s.c0 * 8 - left;
  const int window_start = floor_div8(first_bit);  // -1 at most one byte before a row
  const int shift = first_bit - window_start * 8;
  const uint32_t image_row_bytes = uint32_t(h.row_plane_bytes) * kPlaneCount;
  const uint8_t* image_end = image + kImageHeaderBytes + uint32_t(h.height) * image_row_bytes;
  if (Avx2RowsInUse()) {
    return PutRowsAvx2<op>(image, h, top, r, s, window_start, shift, (columns + 31) / 32, image_end,
                           first_bit);
  }
  for (int p = 0; p < kPlaneCount; ++p) {
    uint8_t* const plane = page_start(g.active_page, p);
    for (int y = r.y1; y <= r.y2; ++y) {
      const uint8_t* row = image + kImageHeaderBytes + uint32_t(y - top) * image_row_bytes;
      uint8_t* screen = plane + uint32_t(y) * Ega::kBytesPerRow + uint32_t(s.c0);
      const uint8_t* source = row + p * h.row_plane_bytes;
      if (source + window_start + 8 * words + 8 <= image_end) {
        put_plane_row_words<op>(screen, source + window_start, shift, masks.data(), words);
      } else {
        put_plane_row_checked<op>(screen, columns, s.first_mask, s.last_mask, source,
                                  h.row_plane_bytes, first_bit);
      }
    }
  }
}
template void put_rows<Op::kCopy>(const uint8_t*, const ImageHeader&, int, int, const Rect&);
template void put_rows<Op::kXor>(const uint8_t*, const ImageHeader&, int, int, const Rect&);
template void put_rows<Op::kOr>(const uint8_t*, const ImageHeader&, int, int, const Rect&);
template void put_rows<Op::kAnd>(const uint8_t*, const ImageHeader&, int, int, const Rect&);
template void put_rows<Op::kNot>(const uint8_t*, const ImageHeader&, int, int, const Rect&);

// PutImage(mask, AND) then PutImage(colour, OR) for two images of the same
// size: each pixel's result depends on its own pixels only, so both go in one
// pass.
void put_sprite_rows(const uint8_t* colour, const uint8_t* mask, const ImageHeader& h, int left,
                     int top, const Rect& r) {
  if (Avx2RowsInUse()) return PutSpriteRowsAvx2(colour, mask, h, left, top, r);
  put_rows<Op::kAnd>(mask, h, left, top, r);
  put_rows<Op::kOr>(colour, h, left, top, r);
}

void get_rows(uint8_t* pixels, const ImageHeader& h, int left, int top, uint8_t last_mask,
              bool on_screen_across) {
  const size_t image_row_bytes = size_t(h.row_plane_bytes) * kPlaneCount;
  if (on_screen_across && Avx2RowsInUse()) return GetRowsAvx2(pixels, h, left, top, last_mask);
  const int whole_words = h.row_plane_bytes / 8;
  const int rest_bytes = h.row_plane_bytes % 8;
  const int shift = left & 7;
  for (int p = 0; p < kPlaneCount; ++p) {
    const uint8_t* const plane = page_start(g.active_page, p);
    for (int r = 0; r < h.height; ++r) {
      const int y = top + r;
      uint8_t* out = pixels + size_t(r) * image_row_bytes + size_t(p) * size_t(h.row_plane_bytes);
      if (y < 0 || y > kMaxY) {
        std::memset(out, 0, size_t(h.row_plane_bytes));
        continue;
      }
      const uint8_t* screen = plane + uint32_t(y) * Ega::kBytesPerRow;
      if (on_screen_across) {
        // The window may read past the row's end into the plane's next bytes:
        // those bits fall beyond the picture's width and are masked off.
        const uint8_t* window = screen + (left >> 3);
        uint64_t high = load_be64(window);
        int w = 0;
        for (; w < whole_words; ++w) {
          const uint64_t low = load_be64(window + 8 * w + 8);
          store_be64(out + 8 * w, funnel(high, low, shift));
          high = low;
        }
        if (rest_bytes) {
          uint64_t last = funnel(high, load_be64(window + 8 * w + 8), shift);
          for (int i = 0; i < rest_bytes; ++i, last <<= 8) out[8 * w + i] = uint8_t(last >> 56);
        }
      } else {
        extract_bits(screen, kRowBytes, left, out, h.row_plane_bytes);
      }
      out[h.row_plane_bytes - 1] &= last_mask;
    }
  }
}

void fill_rows(const Rect& r, const Span& s, const std::array<uint8_t, 8>& pattern, int colour) {
  if (Avx2RowsInUse()) return FillRowsAvx2(r, s, pattern, colour);
  for (int p = 0; p < kPlaneCount; ++p) {
    uint8_t* const plane = page_start(g.active_page, p);
    for (int y = r.y1; y <= r.y2; ++y) {
      const uint8_t value = (colour >> p) & 1 ? pattern[y & 7] : 0;
      uint8_t* d = plane + uint32_t(y) * Ega::kBytesPerRow;
      d[s.c0] = combine_masked<Op::kCopy>(d[s.c0], value, s.first_mask);
      if (s.c1 == s.c0) continue;
      if (s.c1 - s.c0 > 1) std::memset(d + s.c0 + 1, value, size_t(s.c1 - s.c0 - 1));
      d[s.c1] = combine_masked<Op::kCopy>(d[s.c1], value, s.last_mask);
    }
  }
}

bool& Avx2RowsInUse() {
  static bool in_use = CpuHasAvx2();
  return in_use;
}

}  // namespace graphics

std::vector<std::string> GraphRowKernels() {
  std::vector<std::string> names;
  if (CpuHasAvx2()) names.push_back("avx2");
  names.push_back("plain");
  return names;
}

bool UseGraphRowKernel(const std::string& name) {
  const std::vector<std::string> names = GraphRowKernels();
  if (std::find(names.begin(), names.end(), name) == names.end()) return false;
  graphics::Avx2RowsInUse() = name == "avx2";
  return true;
}

}  // namespace mv
