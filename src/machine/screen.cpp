#include "machine/screen.h"

#include <array>
#include <cstring>

#include "machine/machine.h"

namespace mv {

namespace {

constexpr int kColumns = VideoBios::kColumns;
constexpr int kRows = VideoBios::kRows;
constexpr int kCellHeight = VideoBios::kCellHeight;
constexpr size_t kRgbRowBytes = size_t(kScreenWidth) * 3;

// Byte i of the result is bit 7 - i of b (0 or 1): one plane byte as eight
// pixels, leftmost first, ready to be shifted to its plane's bit and OR-ed.
constexpr std::array<uint64_t, 256> kPixelsOfByte = [] {
  std::array<uint64_t, 256> table{};
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i) table[b] |= uint64_t((b >> (7 - i)) & 1) << (8 * i);
  return table;
}();

// As kPixelsOfByte, but one nibble per pixel: byte k of the result holds
// pixel 2k in its high nibble and pixel 2k + 1 in its low one, so each byte
// indexes a table of pixel pairs.
constexpr std::array<uint32_t, 256> kPairsOfByte = [] {
  std::array<uint32_t, 256> table{};
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i)
      table[b] |= uint32_t((b >> (7 - i)) & 1) << (8 * (i / 2) + (i % 2 == 0 ? 4 : 0));
  return table;
}();

constexpr uint8_t Expand(uint8_t bits, int plane) { return uint8_t(0 - ((bits >> plane) & 1)); }

// R, G, B of two pixels in the low six bytes, so that one 8-byte store writes a
// pixel pair (the next store overwrites the two spare bytes).
uint64_t PackPair(uint32_t left_rgb, uint32_t right_rgb) {
  auto bytes = [](uint32_t rgb) {
    return uint64_t((rgb >> 16) & 0xFF) | uint64_t((rgb >> 8) & 0xFF) << 8 |
           uint64_t(rgb & 0xFF) << 16;
  };
  return bytes(left_rgb) | bytes(right_rgb) << 24;
}

std::array<uint32_t, 16> PaletteRgb(const Ega& ega) {
  std::array<uint32_t, 16> rgb{};
  for (int i = 0; i < 16; ++i) rgb[i] = Ega::rgb_of(ega.palette[i] & 0x3F);
  return rgb;
}

// Eight pixels as 24 RGB bytes from the four bytes a pair-table index comes from.
inline void StoreEightPixels(uint8_t* out, uint32_t pairs, const uint64_t* pair_rgb) {
  std::memcpy(out, &pair_rgb[pairs & 0xFF], 8);
  std::memcpy(out + 6, &pair_rgb[(pairs >> 8) & 0xFF], 8);
  std::memcpy(out + 12, &pair_rgb[(pairs >> 16) & 0xFF], 8);
  std::memcpy(out + 18, &pair_rgb[pairs >> 24], 6);  // the last store stays inside the row
}

// The four plane rows of screen row y, copied out only where the page wraps
// past the end of the planes.
struct PlaneRow {
  std::array<const uint8_t*, 4> plane{};
  std::array<std::array<uint8_t, Ega::kBytesPerRow>, 4> wrapped{};

  PlaneRow(const Ega& ega, int y) {
    const uint32_t start = (ega.shown_offset() + uint32_t(y) * Ega::kBytesPerRow) &
                           (Ega::kPlaneSize - 1);
    for (int p = 0; p < 4; ++p) {
      if (start + Ega::kBytesPerRow <= Ega::kPlaneSize) {
        plane[p] = ega.planes[p].data() + start;
        continue;
      }
      for (uint32_t c = 0; c < Ega::kBytesPerRow; ++c)
        wrapped[p][c] = ega.planes[p][(start + c) & (Ega::kPlaneSize - 1)];
      plane[p] = wrapped[p].data();
    }
  }
};

struct TextCell {
  uint8_t ch;
  uint8_t attr;
};

TextCell CellAt(const Ega& ega, int col, int row) {
  // The CRTC counts character cells in text modes.
  uint32_t offset =
      (uint32_t(ega.shown_offset()) * 2 + uint32_t(row * kColumns + col) * 2) & (Ega::kTextSize - 1);
  return {ega.text[offset], ega.text[offset + 1]};
}

void RenderGraphicsRgb(const Ega& ega, uint8_t* rgb) {
  const std::array<uint32_t, 16> colours = PaletteRgb(ega);
  std::array<uint64_t, 256> pair_rgb{};
  for (int left = 0; left < 16; ++left)
    for (int right = 0; right < 16; ++right)
      pair_rgb[left << 4 | right] = PackPair(colours[left], colours[right]);

  const uint8_t enable = ega.attr.color_plane_enable;
  const uint8_t m0 = Expand(enable, 0), m1 = Expand(enable, 1), m2 = Expand(enable, 2),
                m3 = Expand(enable, 3);
  for (int y = 0; y < kScreenHeight; ++y) {
    const PlaneRow row(ega, y);
    const uint8_t *p0 = row.plane[0], *p1 = row.plane[1], *p2 = row.plane[2], *p3 = row.plane[3];
    uint8_t* out = rgb + size_t(y) * kRgbRowBytes;
    for (uint32_t c = 0; c < Ega::kBytesPerRow; ++c, out += 24) {
      uint32_t pairs = kPairsOfByte[p0[c] & m0] | kPairsOfByte[p1[c] & m1] << 1 |
                       kPairsOfByte[p2[c] & m2] << 2 | kPairsOfByte[p3[c] & m3] << 3;
      StoreEightPixels(out, pairs, pair_rgb.data());
    }
  }
}

void RenderGraphicsIndices(const Ega& ega, uint8_t* indices) {
  const uint8_t enable = ega.attr.color_plane_enable;
  const uint8_t m0 = Expand(enable, 0), m1 = Expand(enable, 1), m2 = Expand(enable, 2),
                m3 = Expand(enable, 3);
  for (int y = 0; y < kScreenHeight; ++y) {
    const PlaneRow row(ega, y);
    uint8_t* out = indices + size_t(y) * kScreenWidth;
    for (uint32_t c = 0; c < Ega::kBytesPerRow; ++c, out += 8) {
      uint64_t eight = kPixelsOfByte[row.plane[0][c] & m0] |
                       kPixelsOfByte[row.plane[1][c] & m1] << 1 |
                       kPixelsOfByte[row.plane[2][c] & m2] << 2 |
                       kPixelsOfByte[row.plane[3][c] & m3] << 3;
      std::memcpy(out, &eight, 8);
    }
  }
}

void RenderTextRgb(const Ega& ega, uint8_t* rgb) {
  const std::array<uint32_t, 16> colours = PaletteRgb(ega);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const TextCell cell = CellAt(ega, col, row);
      // Bit 7 of the attribute brightens the background; nothing blinks.
      const uint32_t fg = colours[cell.attr & 0x0F], bg = colours[cell.attr >> 4];
      const uint64_t pair_rgb[4] = {PackPair(bg, bg), PackPair(bg, fg), PackPair(fg, bg),
                                    PackPair(fg, fg)};
      uint8_t* out = rgb + size_t(row * kCellHeight) * kRgbRowBytes + size_t(col) * 24;
      for (int line = 0; line < kCellHeight; ++line, out += kRgbRowBytes) {
        const uint8_t ink = kFont8x14[cell.ch][line];
        std::memcpy(out, &pair_rgb[ink >> 6], 8);
        std::memcpy(out + 6, &pair_rgb[(ink >> 4) & 3], 8);
        std::memcpy(out + 12, &pair_rgb[(ink >> 2) & 3], 8);
        std::memcpy(out + 18, &pair_rgb[ink & 3], 6);
      }
    }
  }
}

}  // namespace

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
  if (m.ega.graphics_mode) RenderGraphicsRgb(m.ega, rgb);
  else RenderTextRgb(m.ega, rgb);
}

void RenderIndices(const Machine& m, uint8_t* indices) {
  if (m.ega.graphics_mode) RenderGraphicsIndices(m.ega, indices);
  else RenderTextIndices(m.ega, indices);
}

}  // namespace mv
