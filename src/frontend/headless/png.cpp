#include "frontend/headless/png.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "frontend/program/output_file.h"

#ifdef MORVANEL_PNG_LOADED_ON_DEMAND
#include <dlfcn.h>
#endif

namespace mv {

namespace {

#ifdef MORVANEL_PNG_LOADED_ON_DEMAND
// Most runs write no screenshot: libpng (and the zlib it brings) is loaded at
// the first one rather than at every start.
#define MORVANEL_TEXT(x) #x
#define MORVANEL_SONAME(major, minor, sonum) \
  "libpng" MORVANEL_TEXT(major) MORVANEL_TEXT(minor) ".so." MORVANEL_TEXT(sonum)
constexpr const char* kLibpng =
    MORVANEL_SONAME(PNG_LIBPNG_VER_MAJOR, PNG_LIBPNG_VER_MINOR, PNG_LIBPNG_VER_SONUM);

struct Libpng {
  decltype(&png_image_write_to_memory) write_to_memory = nullptr;
  decltype(&png_image_free) free = nullptr;
  std::string error;
};

const Libpng& LoadLibpng() {
  static const Libpng loaded = [] {
    Libpng lib;
    void* handle = dlopen(kLibpng, RTLD_NOW | RTLD_LOCAL);
    if (handle) {
      lib.write_to_memory = reinterpret_cast<decltype(lib.write_to_memory)>(
          dlsym(handle, "png_image_write_to_memory"));
      lib.free = reinterpret_cast<decltype(lib.free)>(dlsym(handle, "png_image_free"));
    }
    if (!lib.write_to_memory || !lib.free) {
      const char* why = dlerror();
      lib.error =
          std::string("cannot load ") + kLibpng + (why ? std::string(" (") + why + ")" : "");
      lib.write_to_memory = nullptr;
    }
    return lib;
  }();
  return loaded;
}
#else
struct Libpng {
  decltype(&png_image_write_to_memory) write_to_memory = &png_image_write_to_memory;
  decltype(&png_image_free) free = &png_image_free;
  std::string error;
};

const Libpng& LoadLibpng() {
  static const Libpng linked;
  return linked;
}
#endif

}  // namespace

std::optional<std::string> WritePng(const std::string& path, const uint8_t* rgb, int width,
                                    int height) {
  const Libpng& png = LoadLibpng();
  if (!png.write_to_memory) return "cannot write " + path + ": " + png.error;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  // Encoded whole first, so that a failure leaves the file it was to replace.
  png_alloc_size_t size = 0;
  std::vector<uint8_t> encoded;
  if (png.write_to_memory(&image, nullptr, &size, 0, rgb, 0, nullptr)) {
    encoded.resize(size);
    if (!png.write_to_memory(&image, encoded.data(), &size, 0, rgb, 0, nullptr))
      encoded.clear();
  }
  if (encoded.empty()) {
    std::string message = "cannot write " + path + ": " + image.message;
    png.free(&image);
    return message;
  }
  OutputFile file;
  if (std::optional<std::string> error = file.open(path)) return error;
  file.write(encoded.data(), size);
  return file.commit();
}

}  // namespace mv
