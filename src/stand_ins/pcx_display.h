#pragma once
// How the PCX kit draws decoded scan lines in EGA video memory: where a
// picture's bytes land on a display, row by row as they are decoded, or
// rows already decoded in whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "stand_ins/adapter_state.h"
#include "stand_ins/pcx.h"

namespace mv::pcx {

// What the kit knows of a display: enough to place decoded bytes in video memory.
struct DisplayType {
  bool planar_ega = false;  // the only kind this kit can draw on
  int width_px = 0;
  int height_px = 0;
  int planes = 0;
  uint8_t bios_mode = 0;
  uint32_t bytes_per_line = 0;
  uint32_t page_bytes = 0;
  int pages = 0;
};

using Header = PcxHeader;

constexpr size_t kHeaderBytes = 128;

// What is written of each decoded plane row: picture bytes [first, end) of
// the row land on byte columns from `column`; the last picture byte is
// written only under `last_mask`.
struct Placement {
  int first = 0, end = 0;
  int column = 0;
  int last = 0;
  uint8_t last_mask = 0xFF;
};

// Rows are short (80 bytes at most): eight at a time in registers, where a
// block-move instruction would spend longer starting than moving.
inline void copy_row_bytes(uint8_t* to, const uint8_t* from, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t eight = 0;
    std::memcpy(&eight, from + i, 8);
    std::memcpy(to + i, &eight, 8);
  }
  for (; i < n; ++i) to[i] = from[i];
}

inline void put_row(uint8_t* row, const uint8_t* line, size_t decoded, const Placement& at) {
  const int end = std::min(at.end, int(decoded));
  if (end <= at.first) return;
  uint8_t* d = row + at.column;
  const int whole_end = (end > at.last && at.last_mask != 0xFF) ? at.last : end;
  copy_row_bytes(d, line + at.first, size_t(whole_end - at.first));
  if (whole_end < end) {
    uint8_t& b = d[at.last - at.first];
    b = uint8_t((b & ~at.last_mask) | (line[at.last] & at.last_mask));
  }
}

// Rows the drawing visits: from the top of the picture down to the page's
// last row at most.
inline int rows_drawn(const Header& h, const DisplayType& display, int y) {
  return int(std::clamp<int64_t>(int64_t(display.height_px) - y, 0, h.height));
}

// next_line(line) points line at the next scan line (plane by plane, row by
// row) and answers how many of its bytes the data filled.
inline Placement place(const Header& h, const DisplayType& display, int x) {
  x = std::clamp(x, -0x10000, 0x10000);  // far off the page either way; no overflow below
  const int left_column = x >= 0 ? x / 8 : -((7 - x) / 8);
  const int picture_bytes = (h.width + 7) / 8;
  const int columns = int(display.bytes_per_line);
  Placement at;
  at.first = std::clamp(-left_column, 0, picture_bytes);
  at.end = std::clamp(columns - left_column, at.first, picture_bytes);
  at.column = left_column + at.first;
  at.last = picture_bytes - 1;
  if (h.width % 8) at.last_mask = uint8_t(0xFF << (8 - h.width % 8));
  return at;
}

template <typename NextLine>
int16_t draw(const Header& h, const DisplayType& display, int x, int y, int page,
             NextLine next_line) {
  const Placement at = place(h, display, x);
  const bool visible = at.end > at.first;

  Ega& ega = machine().ega;
  auto row_of = [&](int plane, int screen_y) {
    return ega.planes[plane].data() + uint32_t(page) * display.page_bytes +
           uint32_t(screen_y) * display.bytes_per_line;
  };
  const std::vector<uint8_t> blank(h.bytes_per_line, 0);
  int16_t result = pcxerr::kOk;
  const int rows = rows_drawn(h, display, y);
  for (int r = 0; r < rows && result == pcxerr::kOk; ++r) {
    const int screen_y = y + r;
    const bool on_screen = visible && screen_y >= 0;
    for (int p = 0; p < h.planes; ++p) {
      const uint8_t* line = nullptr;
      const size_t decoded = next_line(line);
      if (decoded < h.bytes_per_line) result = pcxerr::kReadError;
      if (on_screen) {
        // One plane holds black and white: it goes to every plane.
        const int copies = h.planes == 1 ? display.planes : 1;
        for (int c = 0; c < copies; ++c) put_row(row_of(p + c, screen_y), line, decoded, at);
      }
      if (result != pcxerr::kOk) break;
    }
    if (on_screen && result == pcxerr::kOk && h.planes > 1) {
      for (int p = h.planes; p < display.planes; ++p)
        put_row(row_of(p, screen_y), blank.data(), blank.size(), at);
    }
  }
  LeaveAdapterPlain();
  return result;
}

// Draws rows [row_begin, row_end) of scan lines decoded in full (as far as
// they fall on the page): plane by plane, each row a few fixed copies.
void draw_whole_rows(const Header& h, const DisplayType& display, int x, int y, int page,
                     const uint8_t* lines, int row_begin, int row_end);

inline size_t bytes_needed_for(const Header& h, const DisplayType& display, int y) {
  return size_t(rows_drawn(h, display, y)) * size_t(h.planes) * h.bytes_per_line;
}

}  // namespace mv::pcx
