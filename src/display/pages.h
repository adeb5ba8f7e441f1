#pragma once
// The two EGA pages: page 0 at offset 0 and page 1 at offset 8000h of the
// A000h window, 80 bytes per row in each of the four planes.
#include <cstdint>

namespace mv {

// Afterwards a <= b.
void OrderPair(uint16_t& a, uint16_t& b);

// Copies x1..x2, rows y1..y2, widened to whole byte columns, between the
// pages through the adapter's latches (write mode 1: one read and one write
// move a byte of all four planes). Only to_page is looked at: 1 copies page 0
// to page 1, 0 copies page 1 to page 0. The mode register is left as found.
void CopyPageRect(uint8_t from_page, uint8_t to_page, uint16_t x1, uint16_t y1, uint16_t x2,
                  uint16_t y2);

}  // namespace mv
