#pragma once
// A PNG encoder of our own for builds without libpng: the image data goes
// into stored (uncompressed) deflate blocks, so it needs no compressor.
#include <cstdint>
#include <vector>

namespace mv {

// The whole file for width x height RGB pixels, three bytes each, row by row.
std::vector<uint8_t> EncodeStoredPng(const uint8_t* rgb, int width, int height);

}  // namespace mv
