#pragma once
// Planar picture files, drawn straight into EGA video memory. The file has no
// signature, palette or compression; words are little-endian:
//   offset 0   LastRow      rows - 1 (H - 1)
//   offset 2   BytesPerRow  W: bytes of one row of one plane, 8 pixels a byte,
//                           the leftmost pixel in the top bit
//   offset 4   plane 0 (H rows of W bytes, top row first), then planes 1, 2, 3
// so row r of plane p starts at 4 + (p * H + r) * W. A picture is 8 * W pixels
// wide and can only be placed at a multiple of 8 pixels across.
#include <cstdint>
#include <string_view>

namespace mv {

// False (as at start): pictures go to page 0; true: to page 1.
extern bool LoadIntoPage1;

// Only the first 64 characters of a picture's name are used.
constexpr size_t kPlanarNameLength = 64;

// Draws the picture with its upper-left corner at (x, y) of the current
// viewport, cut to the viewport. Loaded is false only when the file cannot be
// opened (or its name is not a bare file name of the current directory); then
// nothing is drawn and no adapter register is touched. With delete_after the
// file is deleted once drawn. A read error, a file shorter than its header
// and a failed close or delete end the program with that run-time error.
// Rows beyond the end of a short file leave the screen as it was.
void LoadPlanarPicture(int16_t x, int16_t y, std::string_view file_name, bool delete_after,
                       bool& loaded);

// A DOS name that stays in the current directory: no drive, no directory, no "..".
bool IsBareFileName(std::string_view name);

}  // namespace mv
