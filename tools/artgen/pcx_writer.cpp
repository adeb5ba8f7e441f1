/*
 * Flattens a Picture into one palette index per byte, row by row, and hands the result to the pcx
 * encoder and file writer.
 */
#include "pcx_writer.h"

#include "pcx_encoder.h"

namespace mv::artgen {

std::vector<uint8_t> EncodePcx(const Picture& picture) {
  std::vector<uint8_t> indices(size_t(picture.width()) * picture.height());
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const uint8_t colour = picture.At(x, y);
      // Clear is 255, outside the sixteen palette indices.
      indices[size_t(y) * picture.width() + x] = colour == kClear ? 0 : colour;
    }
  return pcx::EncodePcx(indices.data(), picture.width(), picture.height());
}

void WritePcx(const Picture& picture, const std::string& path) {
  pcx::WriteFile(EncodePcx(picture), path);
}

}  // namespace mv::artgen
