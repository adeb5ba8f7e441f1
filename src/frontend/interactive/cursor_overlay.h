#pragma once
// The mouse driver's cursor as an interactive front-end shows it: drawn over the rendered
// picture at presentation, never into video memory, so it never lands in a
// saved image. In graphics modes an arrow with its tip on the pointer; in
// text mode the character cell under the pointer in inverted colours.
#include <array>
#include <cstddef>
#include <cstdint>

namespace mv::interactive {

namespace cursor_detail {

// 'B' outline, 'W' body, '.' the picture shows through.
constexpr std::array<const char*, 16> kArrow = {
    "B...........",  //
    "BB..........",  //
    "BWB.........",  //
    "BWWB........",  //
    "BWWWB.......",  //
    "BWWWWB......",  //
    "BWWWWWB.....",  //
    "BWWWWWWB....",  //
    "BWWWWWWWB...",  //
    "BWWWWWBBBB..",  //
    "BWWBWWB.....",  //
    "BWB.BWWB....",  //
    "BB..BWWB....",  //
    "B....BWWB...",  //
    ".....BWWB...",  //
    "......BB....",  //
};

}  // namespace cursor_detail

// The arrow's size, its tip at its top left corner.
constexpr int kArrowWidth = 12;
constexpr int kArrowHeight = int(cursor_detail::kArrow.size());
// The text-mode cursor's cell.
constexpr int kTextCellWidth = 8, kTextCellHeight = 14;

// rgb: width x height pixels, 3 bytes each. The arrow is clipped at the edges.
inline void DrawArrowCursor(uint8_t* rgb, int width, int height, int x, int y) {
  for (int row = 0; row < int(cursor_detail::kArrow.size()); ++row) {
    const int py = y + row;
    if (py < 0 || py >= height) continue;
    const char* line = cursor_detail::kArrow[size_t(row)];
    for (int col = 0; line[col] != '\0'; ++col) {
      const int px = x + col;
      if (px < 0 || px >= width || line[col] == '.') continue;
      const uint8_t level = line[col] == 'W' ? 0xFF : 0x00;
      uint8_t* p = rgb + (size_t(py) * size_t(width) + size_t(px)) * 3;
      p[0] = p[1] = p[2] = level;
    }
  }
}

// The text-mode cursor: the 8 x 14 cell under (x, y) with its colours inverted.
inline void InvertTextCell(uint8_t* rgb, int width, int height, int x, int y) {
  constexpr int kCellWidth = kTextCellWidth, kCellHeight = kTextCellHeight;
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const int left = x / kCellWidth * kCellWidth;
  const int top = y / kCellHeight * kCellHeight;
  for (int py = top; py < top + kCellHeight && py < height; ++py) {
    for (int px = left; px < left + kCellWidth && px < width; ++px) {
      uint8_t* p = rgb + (size_t(py) * size_t(width) + size_t(px)) * 3;
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(0xFF - p[c]);
    }
  }
}

}  // namespace mv::interactive
