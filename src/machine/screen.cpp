#include "machine/screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "host/cpu_features.h"
#include "machine/machine.h"

namespace mv {

namespace {

constexpr int kColumns = VideoBios::kColumns;
constexpr int kRows = VideoBios::kRows;
constexpr int kCellHeight = VideoBios::kCellHeight;

// Byte i of the result is bit 7 - i of b (0 or 1): one plane byte as eight
// pixels, leftmost first, ready to be shifted to its plane's bit and OR-ed.
constexpr std::array<uint64_t, 256> kPixelsOfByte = [] {
  std::array<uint64_t, 256> table{};
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i) table[b] |= uint64_t((b >> (7 - i)) & 1) << (8 * i);
  return table;
}();

constexpr uint8_t Expand(uint8_t bits, int plane) {
  return uint8_t(0 - ((bits >> plane) & 1));
}

// R, G, B of two pixels in the low six bytes, so that one 8-byte store writes a
// pixel pair (the next store overwrites the two spare bytes).
constexpr uint64_t PackPair(uint32_t left_rgb, uint32_t right_rgb) {
  auto bytes = [](uint32_t rgb) {
    return uint64_t((rgb >> 16) & 0xFF) | uint64_t((rgb >> 8) & 0xFF) << 8 |
           uint64_t(rgb & 0xFF) << 16;
  };
  return bytes(left_rgb) | bytes(right_rgb) << 24;
}

// The four planes of the shown page, each as 350 rows of 80 bytes in a row.
// A page that runs past the end of the planes wraps to their start, as the
// CRTC's address counter does; only then is it copied out.
struct ShownPage {
  static constexpr uint32_t kBytes = Ega::kBytesPerRow * kScreenHeight;
  std::array<const uint8_t*, 4> plane{};
  std::vector<uint8_t> unwrapped;

  explicit ShownPage(const Ega& ega) {
    const uint32_t start = ega.shown_offset() & (Ega::kPlaneSize - 1);
    if (start + kBytes <= Ega::kPlaneSize) {
      for (int p = 0; p < 4; ++p) plane[p] = ega.planes[p].data() + start;
      return;
    }
    unwrapped.resize(4 * kBytes);
    for (int p = 0; p < 4; ++p) {
      uint8_t* to = unwrapped.data() + p * kBytes;
      for (uint32_t i = 0; i < kBytes; ++i)
        to[i] = ega.planes[p][(start + i) & (Ega::kPlaneSize - 1)];
      plane[p] = to;
    }
  }
};

struct TextCell {
  uint8_t ch;
  uint8_t attr;
};

TextCell CellAt(const Ega& ega, int col, int row) {
  // The CRTC counts character cells in text modes.
  uint32_t offset = (uint32_t(ega.shown_offset()) * 2 + uint32_t(row * kColumns + col) * 2) &
                    (Ega::kTextSize - 1);
  return {ega.text[offset], ega.text[offset + 1]};
}

// Eight columns at a time, the four plane bytes of each column are turned
// into four bytes that each hold one pixel pair, all planes of both pixels:
// first A and B (and C and D) swap bit pairs, then the results swap nibbles.
// Every byte of the 64-bit words is a column of its own; the masks keep bits
// from crossing into the neighbouring column.
struct PairBytes {
  std::array<uint64_t, 4> pair{};  // pair[k]: byte c holds pixels 2k and 2k + 1 of column c
};

inline PairBytes PairsOfEightColumns(const uint8_t* a_plane, const uint8_t* b_plane,
                                     const uint8_t* c_plane, const uint8_t* d_plane) {
  constexpr uint64_t kBits76 = 0xCCCCCCCCCCCCCCCCull, kBits54 = 0x3333333333333333ull;
  constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ull, kLowNibbles = 0x0F0F0F0F0F0F0F0Full;
  uint64_t a = 0, b = 0, c = 0, d = 0;
  std::memcpy(&a, a_plane, 8);
  std::memcpy(&b, b_plane, 8);
  std::memcpy(&c, c_plane, 8);
  std::memcpy(&d, d_plane, 8);
  // ab_first holds A's pixels 0-1, B's 0-1, A's 4-5, B's 4-5, two bits each;
  // ab_second the same for pixels 2-3 and 6-7.
  const uint64_t ab_first = (a & kBits76) | ((b & kBits76) >> 2);
  const uint64_t ab_second = ((a & kBits54) << 2) | (b & kBits54);
  const uint64_t cd_first = (c & kBits76) | ((d & kBits76) >> 2);
  const uint64_t cd_second = ((c & kBits54) << 2) | (d & kBits54);
  PairBytes out;
  out.pair[0] = (ab_first & kHighNibbles) | ((cd_first >> 4) & kLowNibbles);
  out.pair[1] = (ab_second & kHighNibbles) | ((cd_second >> 4) & kLowNibbles);
  out.pair[2] = ((ab_first << 4) & kHighNibbles) | (cd_first & kLowNibbles);
  out.pair[3] = ((ab_second << 4) & kHighNibbles) | (cd_second & kLowNibbles);
  return out;
}

// The colour index of the left and the right pixel of a pair byte as
// PairsOfEightColumns lays it out: bits 7, 5, 3, 1 are planes 0-3 of the left
// pixel, bits 6, 4, 2, 0 those of the right one.
constexpr uint8_t LeftOfPair(int pair) {
  return uint8_t((pair >> 7 & 1) | (pair >> 5 & 1) << 1 | (pair >> 3 & 1) << 2 |
                 (pair >> 1 & 1) << 3);
}
constexpr uint8_t RightOfPair(int pair) {
  return uint8_t((pair >> 6 & 1) | (pair >> 4 & 1) << 1 | (pair >> 2 & 1) << 2 | (pair & 1) << 3);
}

// The four planes of a page as 350 rows of 80 bytes each.
using PagePlanes = std::array<const uint8_t*, 4>;

// RGB of eight columns (64 pixels) at out. Each 8-byte store writes a pixel
// pair and two spare bytes that the next store overwrites; at the end of a
// run the last store stops at the pair.
template <bool kRunEnd>
inline void EightColumnsRgb(const PagePlanes& plane, uint32_t i, const uint64_t* pair_rgb,
                            uint8_t* out) {
  const PairBytes words =
      PairsOfEightColumns(plane[0] + i, plane[1] + i, plane[2] + i, plane[3] + i);
  // The bytes are taken by shifting in registers: a round trip through memory
  // would stall on store forwarding.
  uint64_t p0 = words.pair[0], p1 = words.pair[1], p2 = words.pair[2], p3 = words.pair[3];
  for (int column = 0; column < 8; ++column, out += 24) {
    std::memcpy(out, &pair_rgb[p0 & 0xFF], 8);
    std::memcpy(out + 6, &pair_rgb[p1 & 0xFF], 8);
    std::memcpy(out + 12, &pair_rgb[p2 & 0xFF], 8);
    if (kRunEnd && column == 7)
      std::memcpy(out + 18, &pair_rgb[p3 & 0xFF], 6);
    else
      std::memcpy(out + 18, &pair_rgb[p3 & 0xFF], 8);
    p0 >>= 8;
    p1 >>= 8;
    p2 >>= 8;
    p3 >>= 8;
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANEL_RENDER_AVX2 1

// For the byte shuffles below: output byte m of 48 (one lane's sixteen
// pixels) is channel m % 3 of pixel m / 3. For each 16-byte third of them and
// each channel, which pixel's byte lands where (-1: none, a zero).
constexpr auto kTripleSlots = [] {
  std::array<std::array<std::array<int8_t, 32>, 3>, 3> slots{};
  for (int third = 0; third < 3; ++third)
    for (int channel = 0; channel < 3; ++channel)
      for (int m = 0; m < 16; ++m) {
        const int at = third * 16 + m;
        const int8_t pixel = at % 3 == channel ? int8_t(at / 3) : int8_t(-1);
        slots[third][channel][m] = slots[third][channel][m + 16] = pixel;  // both lanes
      }
  return slots;
}();

// Thirty-two pixels (four byte columns) at a time: each plane's bytes are
// spread to a byte per pixel and tested against the pixel's bit, the four
// planes make the colour index, three 16-entry lookups give its red, green
// and blue, and byte shuffles lay those out as R G B triples. Each row of
// the part across the groups of four byte columns that hold it.
__attribute__((target("avx2"))) void GraphicsRgbAvx2(const PagePlanes& plane,
                                                     const std::array<uint32_t, 16>& colours,
                                                     uint8_t enable, const ScreenPart& part,
                                                     uint8_t* rgb) {
  alignas(32) std::array<std::array<uint8_t, 32>, 3> channel_of{};
  for (int i = 0; i < 32; ++i) {
    const uint32_t colour = colours[size_t((i & 15) & enable)];
    channel_of[0][i] = uint8_t(colour >> 16);
    channel_of[1][i] = uint8_t(colour >> 8);
    channel_of[2][i] = uint8_t(colour);
  }
  const __m256i red_of = _mm256_load_si256(reinterpret_cast<const __m256i*>(channel_of[0].data()));
  const __m256i green_of =
      _mm256_load_si256(reinterpret_cast<const __m256i*>(channel_of[1].data()));
  const __m256i blue_of = _mm256_load_si256(reinterpret_cast<const __m256i*>(channel_of[2].data()));
  // Lane 0 takes columns 0 and 1 (pixels 0-15), lane 1 columns 2 and 3.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                                          2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i pixel_bit = _mm256_set1_epi64x(int64_t(0x0102040810204080ull));
  __m256i slots[3][3];
  for (int third = 0; third < 3; ++third)
    for (int channel = 0; channel < 3; ++channel)
      slots[third][channel] =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kTripleSlots[third][channel].data()));

  for (int y = 0; y < kScreenHeight; ++y) {
    if (!part.has(y)) continue;
    const int from = part.first[size_t(y)] / 32 * 4, to = (part.end[size_t(y)] + 31) / 32 * 4;
    const uint32_t row_start = uint32_t(y) * Ega::kBytesPerRow;
    uint8_t* out_row = rgb + size_t(row_start + uint32_t(from)) * 24;
    for (uint32_t i = row_start + uint32_t(from); i < row_start + uint32_t(to);
         i += 4, out_row += 96) {
      __m256i index = _mm256_setzero_si256();
      for (int p = 0; p < 4; ++p) {
        uint32_t columns = 0;
        std::memcpy(&columns, plane[p] + i, 4);
        const __m256i bytes = _mm256_shuffle_epi8(_mm256_set1_epi32(int32_t(columns)), spread);
        const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(bytes, pixel_bit), pixel_bit);
        index = _mm256_or_si256(index, _mm256_and_si256(set, _mm256_set1_epi8(char(1 << p))));
      }
      const __m256i channels[3] = {_mm256_shuffle_epi8(red_of, index),
                                   _mm256_shuffle_epi8(green_of, index),
                                   _mm256_shuffle_epi8(blue_of, index)};
      __m256i third[3];
      for (int t = 0; t < 3; ++t)
        third[t] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(channels[0], slots[t][0]),
                                                   _mm256_shuffle_epi8(channels[1], slots[t][1])),
                                   _mm256_shuffle_epi8(channels[2], slots[t][2]));
      // Lane 0's three thirds, then lane 1's.
      __m256i* out = reinterpret_cast<__m256i*>(out_row);
      _mm256_storeu_si256(out, _mm256_permute2x128_si256(third[0], third[1], 0x20));
      _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(third[2], third[0], 0x30));
      _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(third[1], third[2], 0x31));
    }
  }
}
#endif

#ifdef MORVANEL_RENDER_AVX2
// Whether graphics pages render 32 bytes at a time now.
bool& RenderAvx2InUse() {
  static bool in_use = CpuHasAvx2();
  return in_use;
}
#endif

// The part of a page, rendered across whole groups of byte columns.
void RenderGraphicsRgb(const PagePlanes& plane, const std::array<uint8_t, 16>& palette,
                       uint8_t plane_enable, const ScreenPart& part, uint8_t* rgb) {
  if (part.empty()) return;
  // The colour plane enable register masks the index; folding it into the
  // colour tables keeps it out of the pixel loop.
  std::array<uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) colours[i] = Ega::rgb_of(palette[i] & 0x3F);
  const uint8_t enable = plane_enable & 0x0F;
#ifdef MORVANEL_RENDER_AVX2
  if (RenderAvx2InUse()) return GraphicsRgbAvx2(plane, colours, enable, part, rgb);
#endif
  std::array<uint64_t, 256> pair_rgb{};
  for (int pair = 0; pair < 256; ++pair)
    pair_rgb[pair] =
        PackPair(colours[LeftOfPair(pair) & enable], colours[RightOfPair(pair) & enable]);
  for (int y = 0; y < kScreenHeight; ++y) {
    if (!part.has(y)) continue;
    const int from = part.first[size_t(y)] / 64 * 8, to = (part.end[size_t(y)] + 63) / 64 * 8;
    const uint32_t row_start = uint32_t(y) * Ega::kBytesPerRow;
    for (uint32_t i = row_start + uint32_t(from); i + 8 < row_start + uint32_t(to); i += 8)
      EightColumnsRgb<false>(plane, i, pair_rgb.data(), rgb + size_t(i) * 24);
    const uint32_t last = row_start + uint32_t(to) - 8;
    EightColumnsRgb<true>(plane, last, pair_rgb.data(), rgb + size_t(last) * 24);
  }
}

void RenderGraphicsIndices(const Ega& ega, uint8_t* indices) {
  const ShownPage page(ega);
  const uint8_t enable = ega.attr.color_plane_enable;
  const uint8_t m0 = Expand(enable, 0), m1 = Expand(enable, 1), m2 = Expand(enable, 2),
                m3 = Expand(enable, 3);
  const uint8_t *p0 = page.plane[0], *p1 = page.plane[1], *p2 = page.plane[2], *p3 = page.plane[3];
  for (uint32_t i = 0; i < ShownPage::kBytes; ++i, indices += 8) {
    const uint64_t eight = kPixelsOfByte[p0[i] & m0] | kPixelsOfByte[p1[i] & m1] << 1 |
                           kPixelsOfByte[p2[i] & m2] << 2 | kPixelsOfByte[p3[i] & m3] << 3;
    std::memcpy(indices, &eight, 8);
  }
}

// The shown text screen: character, attribute for each of the 80 x 25 cells.
using TextCells = std::array<uint8_t, size_t(kColumns) * kRows * 2>;

TextCells ShownCells(const Ega& ega) {
  TextCells cells{};
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kColumns; ++col) {
      const TextCell cell = CellAt(ega, col, row);
      cells[size_t(row * kColumns + col) * 2] = cell.ch;
      cells[size_t(row * kColumns + col) * 2 + 1] = cell.attr;
    }
  return cells;
}

// The cells that hold the part, rendered whole.
void RenderTextRgb(const TextCells& cells, const std::array<uint8_t, 16>& palette,
                   const ScreenPart& part, uint8_t* rgb) {
  if (part.empty()) return;
  std::array<uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) colours[i] = Ega::rgb_of(palette[i] & 0x3F);
  // Line by line across a row of cells, so that every 8-byte store's two
  // spare bytes are overwritten by the next one; only the last pair of a run
  // is stored short.
  std::array<uint8_t, kColumns> chars{};
  std::array<std::array<uint64_t, 4>, kColumns> cell_pairs{};  // ink bit pairs 00, 01, 10, 11
  for (int row = 0; row < kRows; ++row) {
    int from = kColumns, to = 0;
    for (int line = row * kCellHeight; line < (row + 1) * kCellHeight; ++line) {
      if (!part.has(line)) continue;
      from = std::min(from, part.first[size_t(line)] / 8);
      to = std::max(to, (part.end[size_t(line)] + 7) / 8);
    }
    if (from >= to) continue;
    for (int col = from; col < to; ++col) {
      const uint8_t* cell = &cells[size_t(row * kColumns + col) * 2];
      // Bit 7 of the attribute brightens the background; nothing blinks.
      const uint32_t fg = colours[cell[1] & 0x0F], bg = colours[cell[1] >> 4];
      chars[col] = cell[0];
      cell_pairs[col] = {PackPair(bg, bg), PackPair(bg, fg), PackPair(fg, bg), PackPair(fg, fg)};
    }
    for (int line = 0; line < kCellHeight; ++line) {
      uint8_t* out = rgb + (size_t(row * kCellHeight + line) * kScreenWidth + size_t(from) * 8) * 3;
      for (int col = from; col < to; ++col, out += 24) {
        const uint32_t ink = kFont8x14[chars[col]][line];
        const uint64_t* pairs = cell_pairs[col].data();
        std::memcpy(out, &pairs[ink >> 6], 8);
        std::memcpy(out + 6, &pairs[(ink >> 4) & 3], 8);
        std::memcpy(out + 12, &pairs[(ink >> 2) & 3], 8);
        if (col + 1 < to)
          std::memcpy(out + 18, &pairs[ink & 3], 8);
        else
          std::memcpy(out + 18, &pairs[ink & 3], 6);
      }
    }
  }
}

// Bits 7..0 of a byte are pixels 0..7: the first and last pixel a nonzero
// difference word (eight byte columns from column `at`, in memory order) touches.
int FirstPixelOf(uint64_t diff, int at) {
  const int byte = __builtin_ctzll(diff) / 8;
  const uint32_t bits = uint32_t(diff >> (8 * byte)) & 0xFF;
  return (at + byte) * 8 + (__builtin_clz(bits) - 24);
}
int LastPixelOf(uint64_t diff, int at) {
  const int byte = (63 - __builtin_clzll(diff)) / 8;
  const uint32_t bits = uint32_t(diff >> (8 * byte)) & 0xFF;
  return (at + byte) * 8 + 7 - __builtin_ctz(bits);
}

ScreenPart WholeScreen() {
  ScreenPart all;
  all.add_all();
  return all;
}

}  // namespace

std::vector<std::string> ScreenRenderers() {
  std::vector<std::string> names;
  if (CpuHasAvx2()) names.push_back("avx2");
  names.push_back("plain");
  return names;
}

bool UseScreenRenderer(const std::string& name) {
  const std::vector<std::string> names = ScreenRenderers();
  if (std::find(names.begin(), names.end(), name) == names.end()) return false;
#ifdef MORVANEL_RENDER_AVX2
  RenderAvx2InUse() = name == "avx2";
#endif
  return true;
}

void RenderTextIndices(const Ega& ega, uint8_t* indices) {
  constexpr uint64_t kEveryByte = 0x0101010101010101ull;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const TextCell cell = CellAt(ega, col, row);
      const uint64_t fg = (cell.attr & 0x0F) * kEveryByte, bg = (cell.attr >> 4) * kEveryByte;
      uint8_t* out = indices + size_t(row * kCellHeight) * kScreenWidth + size_t(col) * 8;
      for (int line = 0; line < kCellHeight; ++line, out += kScreenWidth) {
        const uint64_t ink = kPixelsOfByte[kFont8x14[cell.ch][line]] * 0xFF;
        const uint64_t eight = (fg & ink) | (bg & ~ink);
        std::memcpy(out, &eight, 8);
      }
    }
  }
}

void RenderScreen(const Machine& m, uint8_t* rgb) {
  static const ScreenPart kWhole = WholeScreen();
  if (m.ega.graphics_mode)
    RenderGraphicsRgb(ShownPage(m.ega).plane, m.ega.palette, m.ega.attr.color_plane_enable, kWhole,
                      rgb);
  else
    RenderTextRgb(ShownCells(m.ega), m.ega.palette, kWhole, rgb);
}

void RenderIndices(const Machine& m, uint8_t* indices) {
  if (m.ega.graphics_mode)
    RenderGraphicsIndices(m.ega, indices);
  else
    RenderTextIndices(m.ega, indices);
}

void ScreenRenderer::render(const Machine& m, uint8_t* rgb, ScreenPart& change) {
  const Ega& ega = m.ega;
  const bool whole = !rendered_ || ega.graphics_mode != graphics_ || ega.palette != palette_ ||
                     (ega.graphics_mode && ega.attr.color_plane_enable != enable_);
  rendered_ = true;
  graphics_ = ega.graphics_mode;
  palette_ = ega.palette;
  enable_ = ega.attr.color_plane_enable;
  ScreenPart changed;
  if (!graphics_) {
    const TextCells cells = ShownCells(ega);
    if (whole) {
      std::memcpy(text_.data(), cells.data(), kTextBytes);
      changed.add_all();
    }
    for (size_t i = 0; i < kTextBytes && !whole; i += 2) {
      if (std::memcmp(&cells[i], &text_[i], 2) == 0) continue;
      const int cell = int(i / 2);
      changed.add(cell % kColumns * 8, cell / kColumns * kCellHeight, 8, kCellHeight);
      std::memcpy(&text_[i], &cells[i], 2);
    }
  } else {
    const ShownPage page(ega);
    if (whole) {
      for (int p = 0; p < 4; ++p) std::memcpy(page_[p].data(), page.plane[p], kPageBytes);
      changed.add_all();
    }
    for (int y = 0; y < kScreenHeight && !whole; ++y) {
      const size_t row_start = size_t(y) * Ega::kBytesPerRow;
      int first = kScreenWidth, last = -1;
      for (int at = 0; at < int(Ega::kBytesPerRow); at += 8) {
        uint64_t diff = 0;
        for (int p = 0; p < 4; ++p) {
          uint64_t now = 0, kept = 0;
          std::memcpy(&now, page.plane[p] + row_start + size_t(at), 8);
          std::memcpy(&kept, page_[p].data() + row_start + size_t(at), 8);
          diff |= now ^ kept;
        }
        if (diff == 0) continue;
        if (last < 0) first = FirstPixelOf(diff, at);
        last = LastPixelOf(diff, at);
      }
      if (last < 0) continue;
      for (int p = 0; p < 4; ++p)
        std::memcpy(page_[p].data() + row_start, page.plane[p] + row_start, Ega::kBytesPerRow);
      changed.add_span(y, first, last + 1);
    }
  }
  render_again(rgb, changed);
  change.add(changed);
}

void ScreenRenderer::render_again(uint8_t* rgb, const ScreenPart& part) const {
  if (!rendered_ || part.empty()) return;
  if (graphics_)
    RenderGraphicsRgb({page_[0].data(), page_[1].data(), page_[2].data(), page_[3].data()},
                      palette_, enable_, part, rgb);
  else
    RenderTextRgb(text_, palette_, part, rgb);
}

}  // namespace mv
