#pragma once
// PCX files as the lesson reads them: 4 planes of 1 bit, run-length encoded,
// the default EGA palette in the header.
#include <cstdint>
#include <string>
#include <vector>

namespace mv::pcx {

// The whole file of a picture of EGA colour indices (0 to 15), width x
// height, row by row.
std::vector<uint8_t> EncodePcx(const uint8_t* indices, int width, int height);

// Puts the file in path's place whole, through a replacement beside it; a
// link, pipe or device there is refused and left alone. Throws
// std::runtime_error, the old file kept, when it cannot be written.
void WriteFile(const std::vector<uint8_t>& bytes, const std::string& path);

}  // namespace mv::pcx
