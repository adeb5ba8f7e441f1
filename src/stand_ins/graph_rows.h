#pragma once
// What the graphics stand-in's interface and its row code share: the state
// of the graphics, the page's rows, spans of byte columns and the ways an
// image's bits combine with the screen's. The row code itself draws images
// and bars row by row, plainly (graph_rows.cpp) or 32 bytes at a time where
// the processor has AVX2 (graph_rows_avx2.cpp).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace mv::graphics {

constexpr int kMaxX = Ega::kWidth - 1;
constexpr int kMaxY = Ega::kHeight - 1;
constexpr int kRowBytes = int(Ega::kBytesPerRow);
constexpr int kPlaneCount = 4;
constexpr uint32_t kImageHeaderBytes = 4;
constexpr int kRegisteredFontSlots = 10;
constexpr int kDefaultFillColour = 15;

struct GraphState {
  bool initialised = false;
  int result = gfx::grOk;
  uint8_t mode_before = VideoBios::kModeText;  // what CloseGraph goes back to
  int active_page = 0;
  int visual_page = 0;
  ViewPortType view{};
  int fill_pattern = gfx::kSolidFill;
  int fill_colour = kDefaultFillColour;
  int write_mode = 0;
  int cp_x = 0, cp_y = 0;
  const void* driver = nullptr;
  std::array<const void*, kRegisteredFontSlots> fonts{};
};

extern GraphState g;

struct Rect {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool empty() const { return x1 > x2 || y1 > y2; }
};

inline int clampi(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
inline int floor_div8(int v) {
  return v >= 0 ? v / 8 : -((7 - v) / 8);
}

inline uint8_t* page_row(int page, int y, int plane) {
  return machine().ega.planes[plane].data() + uint32_t(page) * Ega::kPageSize +
         uint32_t(y) * Ega::kBytesPerRow;
}

// Bulk work runs plane by plane: the planes lie 64 KiB apart, so going from
// one plane to the next on the same row would make every load wait on the
// store before it at the same low address bits.
inline uint8_t* page_start(int page, int plane) {
  return page_row(page, 0, plane);
}

// The byte columns of the screen span x1..x2 and the masks of its end bytes.
struct Span {
  int c0 = 0, c1 = 0;
  uint8_t first_mask = 0, last_mask = 0;
};

inline Span span_of(int x1, int x2) {
  Span s;
  s.c0 = x1 >> 3;
  s.c1 = x2 >> 3;
  s.first_mask = uint8_t(0xFF >> (x1 & 7));
  s.last_mask = uint8_t(0xFF << (7 - (x2 & 7)));
  if (s.c0 == s.c1) s.first_mask = s.last_mask = uint8_t(s.first_mask & s.last_mask);
  return s;
}

// Eight bytes as one number, the first byte highest, so that a shift moves
// bits across byte boundaries the way pixels run.
inline uint64_t byte_swapped(uint64_t v) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_bswap64(v);
#else
  uint64_t r = 0;
  for (int i = 0; i < 8; ++i, v >>= 8) r = r << 8 | (v & 0xFF);
  return r;
#endif
}

inline uint64_t load_be64(const uint8_t* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, 8);
  return byte_swapped(v);
}

inline void store_be64(uint8_t* p, uint64_t v) {
  v = byte_swapped(v);
  std::memcpy(p, &v, 8);
}

enum class Op { kCopy, kXor, kOr, kAnd, kNot };

// Bitwise, so it works on a byte or on eight at once.
template <Op op, typename T>
inline T combine(T dst, T src) {
  if constexpr (op == Op::kCopy) return src;
  if constexpr (op == Op::kXor) return T(dst ^ src);
  if constexpr (op == Op::kOr) return T(dst | src);
  if constexpr (op == Op::kAnd) return T(dst & src);
  if constexpr (op == Op::kNot) return T(~src);
}

template <Op op>
inline uint8_t combine_masked(uint8_t dst, uint8_t src, uint8_t mask) {
  return uint8_t((dst & ~mask) | (combine<op>(dst, src) & mask));
}

// Combines one plane row of an image into the screen bytes d[0, n) (the
// columns of the span), shifted so that image bit `bit` lands on the first
// pixel of d[0]; image bits outside src[0, len) read as 0 and are masked off.
// Every read is checked: for the rows where the fast path would read past
// the end of the image.
template <Op op>
void put_plane_row_checked(uint8_t* d, int n, uint8_t first_mask, uint8_t last_mask,
                           const uint8_t* src, int len, int bit) {
  const int base = floor_div8(bit);
  const int shift = bit - base * 8;
  const int back = 8 - shift;
  auto at = [&](int i) -> unsigned { return unsigned(i) < unsigned(len) ? src[i] : 0u; };
  auto aligned = [&](int k) { return uint8_t(at(base + k) << shift | at(base + k + 1) >> back); };
  d[0] = combine_masked<op>(d[0], aligned(0), first_mask);
  if (n == 1) return;
  int k = 1;
  if (base + 1 >= 0) {
    const uint8_t* s = src + base;
    for (; k + 8 <= n - 1 && base + k + 8 < len; k += 8) {
      const uint64_t pixels = load_be64(s + k) << shift | uint64_t(s[k + 8] >> back);
      uint64_t screen = 0;
      std::memcpy(&screen, d + k, 8);
      screen = combine<op>(screen, byte_swapped(pixels));
      std::memcpy(d + k, &screen, 8);
    }
  }
  for (; k < n - 1; ++k) d[k] = combine<op>(d[k], aligned(k));
  d[n - 1] = combine_masked<op>(d[n - 1], aligned(n - 1), last_mask);
}

struct ImageHeader {
  int width = 0, height = 0, row_plane_bytes = 0;
};

// Bits [shift, shift + 64) of the 128-bit number high:low.
inline uint64_t funnel(uint64_t high, uint64_t low, int shift) {
  return shift ? high << shift | low >> (64 - shift) : high;
}

// The row code's entry points: each draws the whole rectangle r (already
// clipped), the 32-byte way when that is in use.
template <Op op>
void put_rows(const uint8_t* image, const ImageHeader& h, int left, int top, const Rect& r);
// PutImage(mask, AND) then PutImage(colour, OR) for two images of the same
// size: each pixel's result depends on its own pixels only, so both go in one
// pass.
void put_sprite_rows(const uint8_t* colour, const uint8_t* mask, const ImageHeader& h, int left,
                     int top, const Rect& r);
// GetImage's rows: the screen's bits from (left, top) on into the image's
// pixels, the last byte of every row under last_mask; across says the
// rectangle lies across the screen's width.
void get_rows(uint8_t* pixels, const ImageHeader& h, int left, int top, uint8_t last_mask,
              bool across);
// Bar's rows: the span of every row of r in the pattern, each plane the
// colour sets.
void fill_rows(const Rect& r, const Span& s, const std::array<uint8_t, 8>& pattern, int colour);

// Whether the 32-byte row code draws now.
bool& Avx2RowsInUse();

// The 32-byte row code, where the build has it (a file without it stands in
// elsewhere, and Avx2RowsInUse is never true there).
template <Op op>
void PutRowsAvx2(const uint8_t* image, const ImageHeader& h, int top, const Rect& r, const Span& s,
                 int window_start, int shift, int chunks, const uint8_t* image_end, int first_bit);
void PutSpriteRowsAvx2(const uint8_t* colour, const uint8_t* mask, const ImageHeader& h, int left,
                       int top, const Rect& r);
void GetRowsAvx2(uint8_t* pixels, const ImageHeader& h, int left, int top, uint8_t last_mask);
void FillRowsAvx2(const Rect& r, const Span& s, const std::array<uint8_t, 8>& pattern, int colour);

}  // namespace mv::graphics
