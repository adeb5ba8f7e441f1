#include "frontend/headless/png.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "frontend/program/output_file.h"

namespace mv {

std::optional<std::string> WritePng(const std::string& path, const uint8_t* rgb, int width,
                                    int height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  // Encoded whole first, so that a failure leaves the file it was to replace.
  png_alloc_size_t size = 0;
  std::vector<uint8_t> encoded;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb, 0, nullptr)) {
    encoded.resize(size);
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, rgb, 0, nullptr))
      encoded.clear();
  }
  if (encoded.empty()) {
    std::string message = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return message;
  }
  OutputFile file;
  if (std::optional<std::string> error = file.open(path)) return error;
  file.write(encoded.data(), size);
  return file.commit();
}

}  // namespace mv
