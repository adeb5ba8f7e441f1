#include "frontend/png.h"

#include <png.h>

#include <cstring>

namespace mv {

std::optional<std::string> WritePng(const std::string& path, const uint8_t* rgb, int width,
                                    int height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb, 0, nullptr)) return std::nullopt;
  std::string message = "cannot write " + path + ": " + image.message;
  png_image_free(&image);
  return message;
}

}  // namespace mv
