#include "stand_ins/graph.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "host/cpu_features.h"
#include "machine/machine.h"
#include "stand_ins/adapter_state.h"

namespace mv {

namespace {

constexpr int kMaxX = Ega::kWidth - 1;
constexpr int kMaxY = Ega::kHeight - 1;
constexpr int kRowBytes = int(Ega::kBytesPerRow);
constexpr int kPageCount = 2;
constexpr int kPlaneCount = 4;
constexpr uint32_t kImageHeaderBytes = 4;
constexpr uint32_t kMaxImageBytes = 0xFFFF;  // one real-mode segment
constexpr int kRegisteredFontSlots = 10;
constexpr int kDefaultFillColour = 15;

// One byte per pattern row, top bit leftmost; rows repeat every 8 screen
// rows and the pattern is anchored to the screen, not to the rectangle.
constexpr std::array<std::array<uint8_t, 8>, 12> kFillPatterns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // thin slashes
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // thick slashes
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // thick backslashes
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // thin backslashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // square hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross-hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleaved
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // sparse dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // dense dots
}};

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

GraphState g;

struct Rect {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool empty() const { return x1 > x2 || y1 > y2; }
};

int clampi(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
int floor_div8(int v) {
  return v >= 0 ? v / 8 : -((7 - v) / 8);
}

bool require_graphics() {
  if (!g.initialised) g.result = gfx::grNoInitGraph;
  return g.initialised;
}

// Where drawing may land, in screen coordinates.
Rect clip_rect() {
  if (g.view.clip) return {g.view.x1, g.view.y1, g.view.x2, g.view.y2};
  return {0, 0, kMaxX, kMaxY};
}

Rect intersect(Rect a, const Rect& b) {
  a.x1 = std::max(a.x1, b.x1);
  a.y1 = std::max(a.y1, b.y1);
  a.x2 = std::min(a.x2, b.x2);
  a.y2 = std::min(a.y2, b.y2);
  return a;
}

uint8_t* page_row(int page, int y, int plane) {
  return machine().ega.planes[plane].data() + uint32_t(page) * Ega::kPageSize +
         uint32_t(y) * Ega::kBytesPerRow;
}

// Bulk work runs plane by plane: the planes lie 64 KiB apart, so going from
// one plane to the next on the same row would make every load wait on the
// store before it at the same low address bits.
uint8_t* page_start(int page, int plane) {
  return page_row(page, 0, plane);
}

void set_start_address(uint16_t start) {
  Ega& ega = machine().ega;
  ega.out(port::kCrtcIndex, 0x0C);
  ega.out(port::kCrtcData, uint8_t(start >> 8));
  ega.out(port::kCrtcIndex, 0x0D);
  ega.out(port::kCrtcData, uint8_t(start));
  ega.touch();
}

void load_default_palette() {
  Ega& ega = machine().ega;
  ega.in(port::kInputStatus1);  // the attribute flip-flop back to "index"
  for (uint8_t i = 0; i < 16; ++i) {
    ega.out(port::kAttr, i);
    ega.out(port::kAttr, Ega::kDefaultPalette[i]);
  }
  ega.out(port::kAttr, 0x20);  // palette loaded: let the screen show again
}

// The byte columns of the screen span x1..x2 and the masks of its end bytes.
struct Span {
  int c0 = 0, c1 = 0;
  uint8_t first_mask = 0, last_mask = 0;
};

Span span_of(int x1, int x2) {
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

ImageHeader read_header(const uint8_t* image) {
  uint16_t extent[2] = {0, 0};
  std::memcpy(extent, image, sizeof extent);
  ImageHeader h;
  h.width = int(extent[0]) + 1;
  h.height = int(extent[1]) + 1;
  h.row_plane_bytes = (h.width + 7) / 8;
  return h;
}

// Bits [shift, shift + 64) of the 128-bit number high:low.
inline uint64_t funnel(uint64_t high, uint64_t low, int shift) {
  return shift ? high << shift | low >> (64 - shift) : high;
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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANEL_IMAGES_AVX2 1

bool& avx2_in_use() {
  static bool in_use = CpuHasAvx2();
  return in_use;
}

bool HasAvx2() {
  return avx2_in_use();
}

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

#endif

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
#ifdef MORVANEL_IMAGES_AVX2
  if (HasAvx2()) {
    return put_rows_avx2<op>(image, h, top, r, s, window_start, shift, (columns + 31) / 32,
                             image_end, first_bit);
  }
#endif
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

#ifdef MORVANEL_IMAGES_AVX2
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
#endif

// PutImage(mask, AND) then PutImage(colour, OR) for two images of the same
// size: each pixel's result depends on its own pixels only, so both go in one
// pass.
void put_sprite_rows(const uint8_t* colour, const uint8_t* mask, const ImageHeader& h, int left,
                     int top, const Rect& r) {
#ifdef MORVANEL_IMAGES_AVX2
  if (HasAvx2()) return put_sprite_rows_avx2(colour, mask, h, left, top, r);
#endif
  put_rows<Op::kAnd>(mask, h, left, top, r);
  put_rows<Op::kOr>(colour, h, left, top, r);
}

uint32_t image_bytes(int x1, int y1, int x2, int y2) {
  const int64_t width = int64_t(std::max(x1, x2)) - std::min(x1, x2) + 1;
  const int64_t height = int64_t(std::max(y1, y2)) - std::min(y1, y2) + 1;
  const int64_t bytes = kImageHeaderBytes + height * kPlaneCount * ((width + 7) / 8);
  return bytes > kMaxImageBytes ? 0 : uint32_t(bytes);
}

bool is_registered_image(const void* image, const char (&signature)[5]) {
  return image && std::memcmp(image, signature, 4) == 0;
}

}  // namespace

void GraphReset() {
  g = GraphState{};
}

void InitGraph(int& driver, int& mode, const std::string& /*driver_path: built in*/) {
  if (driver == gfx::kDetect) {
    driver = gfx::kEga;
    mode = gfx::kEgaHi;
  }
  int failure = gfx::grOk;
  if (driver != gfx::kEga) {
    failure = gfx::grInvalidDriver;
  } else if (mode != gfx::kEgaHi) {
    failure = gfx::grInvalidMode;
  }
  if (failure != gfx::grOk) {
    g.result = failure;
    driver = failure;
    return;
  }
  Machine& m = machine();
  // Entered again without CloseGraph: keep the mode from before the first time.
  if (!g.initialised) {
    const uint8_t before = m.memory.read8(lowmem::kBiosVideoMode);
    g.mode_before = before == VideoBios::kModeEgaHi ? VideoBios::kModeText : before;
  }
  Regs regs;
  regs.ax = VideoBios::kModeEgaHi;  // AH 0: set mode
  m.intr(0x10, regs);
  load_default_palette();
  g.initialised = true;
  g.active_page = 0;
  g.visual_page = 0;
  set_start_address(0);
  g.view = ViewPortType{};
  g.fill_pattern = gfx::kSolidFill;
  g.fill_colour = kDefaultFillColour;
  g.write_mode = 0;
  g.cp_x = g.cp_y = 0;
  LeaveAdapterPlain();
  g.result = gfx::grOk;
}

void CloseGraph() {
  if (!require_graphics()) return;
  Regs regs;
  regs.ax = g.mode_before;
  machine().intr(0x10, regs);
  g.initialised = false;
}

int GraphResult() {
  const int result = g.result;
  g.result = gfx::grOk;
  return result;
}

std::string GraphErrorMsg(int code) {
  switch (code) {
    case gfx::grOk:
      return "No error";
    case gfx::grNoInitGraph:
      return "Graphics not initialized";
    case gfx::grNotDetected:
      return "No graphics hardware detected";
    case gfx::grFileNotFound:
      return "Device driver file not found";
    case gfx::grInvalidDriver:
      return "Invalid device driver file";
    case gfx::grNoLoadMem:
      return "Not enough memory to load the driver";
    case gfx::grNoScanMem:
      return "Out of memory for scan fill";
    case gfx::grNoFloodMem:
      return "Out of memory for flood fill";
    case gfx::grFontNotFound:
      return "Font file not found";
    case gfx::grNoFontMem:
      return "Not enough memory to load the font";
    case gfx::grInvalidMode:
      return "Mode not valid for this driver";
    case gfx::grError:
      return "General graphics error";
    case gfx::grIOerror:
      return "Graphics input/output error";
    case gfx::grInvalidFont:
      return "Invalid font file";
    case gfx::grInvalidFontNum:
      return "Font number not valid";
    default:
      return "Graphics error (" + std::to_string(code) + ")";
  }
}

int RegisterBGIdriver(const void* driver_image) {
  if (!is_registered_image(driver_image, "pk\x08\x08")) {
    g.result = gfx::grInvalidDriver;
    return gfx::grInvalidDriver;
  }
  g.driver = driver_image;
  return gfx::kEga;
}

int RegisterBGIfont(const void* font_image) {
  if (!is_registered_image(font_image, "PK\x08\x08")) {
    g.result = gfx::grInvalidFont;
    return gfx::grInvalidFont;
  }
  for (int slot = 0; slot < kRegisteredFontSlots; ++slot) {
    if (g.fonts[slot] == font_image || !g.fonts[slot]) {
      g.fonts[slot] = font_image;
      return slot + 1;
    }
  }
  g.result = gfx::grNoFontMem;
  return gfx::grNoFontMem;
}

void ClearDevice() {
  if (!require_graphics()) return;
  for (int p = 0; p < kPlaneCount; ++p)
    std::memset(page_row(g.active_page, 0, p), 0, size_t(Ega::kHeight) * Ega::kBytesPerRow);
  g.cp_x = g.cp_y = 0;
  LeaveAdapterPlain();
}

void SetActivePage(int page) {
  if (page < 0 || page >= kPageCount) {
    g.result = gfx::grError;
    return;
  }
  g.active_page = page;
}

void SetVisualPage(int page) {
  if (!require_graphics()) return;
  if (page < 0 || page >= kPageCount) {
    g.result = gfx::grError;
    return;
  }
  g.visual_page = page;
  set_start_address(uint16_t(uint32_t(page) * Ega::kPageSize));
}

int GetActivePage() {
  return g.active_page;
}
int GetVisualPage() {
  return g.visual_page;
}
int GetWriteMode() {
  return g.write_mode;
}
void SetWriteMode(int mode) {
  g.write_mode = mode;
}

void SetFillStyle(int pattern, int colour) {
  if (pattern < 0 || pattern >= int(kFillPatterns.size())) {
    g.result = gfx::grError;
    return;
  }
  g.fill_pattern = pattern;
  g.fill_colour = colour & 0x0F;
}

void Bar(int x1, int y1, int x2, int y2) {
  if (!require_graphics()) return;
  Rect r{std::min(x1, x2) + g.view.x1, std::min(y1, y2) + g.view.y1, std::max(x1, x2) + g.view.x1,
         std::max(y1, y2) + g.view.y1};
  r = intersect(r, clip_rect());
  if (r.empty()) return;
  const Span s = span_of(r.x1, r.x2);
  const auto& pattern = kFillPatterns[g.fill_pattern];
#ifdef MORVANEL_IMAGES_AVX2
  if (HasAvx2()) {
    fill_rows_avx2(r, s, pattern, g.fill_colour);
    return LeaveAdapterPlain();
  }
#endif
  for (int p = 0; p < kPlaneCount; ++p) {
    uint8_t* const plane = page_start(g.active_page, p);
    for (int y = r.y1; y <= r.y2; ++y) {
      const uint8_t value = (g.fill_colour >> p) & 1 ? pattern[y & 7] : 0;
      uint8_t* d = plane + uint32_t(y) * Ega::kBytesPerRow;
      d[s.c0] = combine_masked<Op::kCopy>(d[s.c0], value, s.first_mask);
      if (s.c1 == s.c0) continue;
      if (s.c1 - s.c0 > 1) std::memset(d + s.c0 + 1, value, size_t(s.c1 - s.c0 - 1));
      d[s.c1] = combine_masked<Op::kCopy>(d[s.c1], value, s.last_mask);
    }
  }
  LeaveAdapterPlain();
}

void PutPixel(int x, int y, int colour) {
  if (!require_graphics()) return;
  x += g.view.x1;
  y += g.view.y1;
  const Rect c = clip_rect();
  if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) return;
  const uint8_t bit = uint8_t(0x80 >> (x & 7));
  for (int p = 0; p < kPlaneCount; ++p) {
    uint8_t& b = page_row(g.active_page, y, p)[x >> 3];
    b = (colour >> p) & 1 ? uint8_t(b | bit) : uint8_t(b & ~bit);
  }
  LeaveAdapterPlain();
}

int GetPixel(int x, int y) {
  if (!require_graphics()) return 0;
  x += g.view.x1;
  y += g.view.y1;
  if (x < 0 || x > kMaxX || y < 0 || y > kMaxY) return 0;
  int colour = 0;
  for (int p = 0; p < kPlaneCount; ++p)
    colour |= ((page_row(g.active_page, y, p)[x >> 3] >> (7 - (x & 7))) & 1) << p;
  return colour;
}

uint32_t ImageSize(int x1, int y1, int x2, int y2) {
  const uint32_t bytes = image_bytes(x1, y1, x2, y2);
  if (bytes == 0) g.result = gfx::grError;
  return bytes;
}

void GetImage(int x1, int y1, int x2, int y2, void* buffer) {
  if (!require_graphics() || !buffer) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (image_bytes(x1, y1, x2, y2) == 0) {
    g.result = gfx::grError;
    return;
  }
  auto* image = static_cast<uint8_t*>(buffer);
  const uint16_t extent[2] = {uint16_t(x2 - x1), uint16_t(y2 - y1)};
  std::memcpy(image, extent, sizeof extent);
  const ImageHeader h = read_header(image);
  const int left = x1 + g.view.x1;
  const int top = y1 + g.view.y1;
  const int tail_bits = h.width % 8;
  const uint8_t last_mask = tail_bits ? uint8_t(0xFF << (8 - tail_bits)) : uint8_t(0xFF);
  uint8_t* const pixels = image + kImageHeaderBytes;
  const size_t image_row_bytes = size_t(h.row_plane_bytes) * kPlaneCount;
  const bool on_screen_across = left >= 0 && left + h.width - 1 <= kMaxX;
#ifdef MORVANEL_IMAGES_AVX2
  if (on_screen_across && HasAvx2()) return get_rows_avx2(pixels, h, left, top, last_mask);
#endif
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

void PutImage(int x, int y, const void* buffer, int mode) {
  if (!require_graphics() || !buffer) return;
  if (mode < gfx::kNormalPut || mode > gfx::kNotPut) {
    g.result = gfx::grError;
    return;
  }
  const auto* image = static_cast<const uint8_t*>(buffer);
  const ImageHeader h = read_header(image);
  const int left = x + g.view.x1;
  const int top = y + g.view.y1;
  const Rect r = intersect({left, top, left + h.width - 1, top + h.height - 1}, clip_rect());
  if (r.empty()) return;
  switch (mode) {
    case gfx::kNormalPut:
      put_rows<Op::kCopy>(image, h, left, top, r);
      break;
    case gfx::kXorPut:
      put_rows<Op::kXor>(image, h, left, top, r);
      break;
    case gfx::kOrPut:
      put_rows<Op::kOr>(image, h, left, top, r);
      break;
    case gfx::kAndPut:
      put_rows<Op::kAnd>(image, h, left, top, r);
      break;
    case gfx::kNotPut:
      put_rows<Op::kNot>(image, h, left, top, r);
      break;
  }
  LeaveAdapterPlain();
}

void PutSprite(int x, int y, const void* colour, const void* mask) {
  if (!require_graphics() || !colour || !mask) return;
  const auto* colour_image = static_cast<const uint8_t*>(colour);
  const auto* mask_image = static_cast<const uint8_t*>(mask);
  if (std::memcmp(colour_image, mask_image, kImageHeaderBytes) != 0) {
    PutImage(x, y, mask, gfx::kAndPut);
    PutImage(x, y, colour, gfx::kOrPut);
    return;
  }
  const ImageHeader h = read_header(colour_image);
  const int left = x + g.view.x1;
  const int top = y + g.view.y1;
  const Rect r = intersect({left, top, left + h.width - 1, top + h.height - 1}, clip_rect());
  if (r.empty()) return;
  put_sprite_rows(colour_image, mask_image, h, left, top, r);
  LeaveAdapterPlain();
}

bool UseWideImageKernels(bool wanted) {
#ifdef MORVANEL_IMAGES_AVX2
  return avx2_in_use() = wanted && CpuHasAvx2();
#else
  (void)wanted;
  return false;
#endif
}

void GetViewSettings(ViewPortType& view) {
  view = g.view;
}

void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  if (x1 < 0 || y1 < 0 || x2 > kMaxX || y2 > kMaxY || x1 > x2 || y1 > y2) {
    g.result = gfx::grError;
    return;
  }
  g.view = {x1, y1, x2, y2, clip};
  g.cp_x = g.cp_y = 0;
}

int GetMaxX() {
  return kMaxX;
}
int GetMaxY() {
  return kMaxY;
}
int GetX() {
  return g.cp_x;
}
int GetY() {
  return g.cp_y;
}

}  // namespace mv
