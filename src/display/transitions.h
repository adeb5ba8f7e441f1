#pragma once
// Transition effects: page 0 is replaced by page 1 inside a rectangle a piece
// at a time, in a pattern. The pieces are byte cells, one byte column (8
// pixels, all four planes) of one row, copied between the pages through the
// adapter's latches.
//
// Every effect takes (x1, y1, x2, y2, mode) in pixels, x2 and y2 one past the
// rectangle (the whole screen is 0, 0, 640, 350), and works on cells:
// C = x1 div 8 the first byte column, W = (x2 - x1) div 8 columns, H = y2 - y1
// rows from row y1. A mode an effect does not have does nothing. Effects do
// not clip: where a pattern reaches past the rectangle those cells are copied
// too. Nothing is ever written outside page 0.
#include <array>
#include <cstdint>
#include <functional>

namespace mv {

using TransitionEffect = void (*)(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode);

// Milliseconds waited after a step, in the effects that wait.
extern uint16_t StepDelay;
// Rows in each band of SpiralEffect and of BoxEffect (mode 2 of BoxEffect sets BoxBand).
extern uint16_t SpiralBand;
extern uint16_t BoxBand;
// Where CopyCellsFrom reads page 1.
extern uint16_t SlideSrcCol, SlideSrcRow;
// Wipe, interlace, dissolve, diagonal, spiral, slide, drop, split, blinds, box.
extern std::array<TransitionEffect, 10> TransitionEffects;

// Start-up: the start values, the table in the order above, and the picture
// kit's EGA display type.
void TransitionsInit();

// Copies the cells of columns col .. col + width - 1 in rows row .. row + rows - 1
// from page 1 to the same place on page 0 (rows below 1 count as 1). Leaves
// the adapter in write mode 0; expects all planes enabled.
void CopyCells(int col, int row, int width, int rows);
// The same from page 1 at (SlideSrcCol, SlideSrcRow) to page 0 at (col, row),
// column by column: max(width, 1) columns of max(rows + 1, 1) rows.
void CopyCellsFrom(int col, int row, int width, int rows);

// Columns left to right (mode 1), right to left (2), rows top to bottom (3),
// bottom to top (4); waits after each.
void WipeEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode);
// Rows numbered 1 .. H: mode 1 the odd ones downward then the even ones
// upward; mode 2 the even ones upward then the odd ones downward. Waits after each.
void InterlaceEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode);
// Cells in random order (Random of stand_ins/random.h: a seed repeats it) until
// all but N div 2000 of the N cells are drawn, then the whole rectangle. Any
// mode; no wait. A rectangle of more than 28000 cells is copied whole at once.
void DissolveEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode);
// The random phase of DissolveEffect for a width x height cell rectangle: each
// cell it draws, 0-based from the rectangle's corner, in the order drawn.
void DissolveCells(int width, int height, const std::function<void(int col, int row)>& visit);
// Diagonals of cells 1 byte by 5 rows from the top-left corner (1), back from
// the bottom right (2), bands from the bottom (3 backwards, 4 forwards). The
// last band may reach 4 rows past the rectangle. Waits after each cell.
void DiagonalEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode);
// Rings of SpiralBand rows, clockwise (1) or counter-clockwise (2), each one
// byte column narrower on each side, then a block of 3 bands. Waits after each
// cell copy.
void SpiralEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode);
// Slides the picture in from the top (1), bottom (2), left (3) or right (4)
// edge; covers rows y1 .. y1 + H. No wait.
void SlideEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode);
// Rows pour down (1) or up (2); at the end row y1 + d shows page-1 row y1 + d + 1. No wait.
void DropEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode);
// Rows (1) or columns (2) from the middle outward; an even H (W) reaches one
// row (column) past the rectangle. Waits after each copy.
void SplitEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode);
// Every eighth row, eight times over; row y1 itself is not copied. Any mode;
// waits after each row.
void BlindsEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode);
// A frame closing in (1) or a box growing from the middle (2, which sets
// BoxBand to H div W). Waits after each step.
void BoxEffect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t mode);

}  // namespace mv
