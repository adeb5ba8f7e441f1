#include "picture_io.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "catalogue.h"
#include "ega_palette.h"
#include "frontend/headless/png.h"
#include "pcx_encoder.h"

namespace mv::pictures {
namespace {

// What the lesson reads of a picture file at most.
constexpr size_t kMaxFileBytes = 16u << 20;
// Pictures are decoded whole; one far larger than the screen (640 x 350) is
// not, so that a stray file cannot take all memory.
constexpr uint64_t kMaxPixels = 4096u * 4096u;

}  // namespace

PcxFile LoadPcx(const fs::path& path) {
  PcxFile file;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    file.result = pcxerr::kNotOpened;
    return file;
  }
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  std::vector<uint8_t> bytes(error ? 0 : size_t(std::min<uintmax_t>(size, kMaxFileBytes)));
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(size_t(in.gcount()));
  file.bytes = bytes.size();
  if (ReadPcxHeader(bytes, file.header) == pcxerr::kOk &&
      uint64_t(file.header.width) * uint64_t(file.header.height) > kMaxPixels) {
    file.result = pcxerr::kUnsupported;
    file.too_large = true;
    return file;
  }
  file.result = DecodePcx(bytes, file.header, file.picture.pixels);
  if (file.result == pcxerr::kOk || file.result == pcxerr::kReadError) {
    file.picture.width = file.header.width;
    file.picture.height = file.header.height;
  }
  return file;
}

void SavePcx(const IndexedPicture& picture, const fs::path& path) {
  pcx::WriteFile(pcx::EncodePcx(picture.pixels.data(), picture.width, picture.height),
                 path.string());
}

namespace {

// What a file that is not a PNG is, by its first bytes, when it is a picture
// of another kind; nullptr otherwise.
const char* KindOfPicture(const fs::path& path) {
  unsigned char head[12] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  const auto starts = [&](const char* magic, size_t at = 0) {
    return std::memcmp(head + at, magic, std::strlen(magic)) == 0;
  };
  if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return "JPEG";
  if (starts("GIF8")) return "GIF";
  if (starts("BM")) return "BMP";
  if (starts("RIFF") && starts("WEBP", 8)) return "WebP";
  if (head[0] == 0x0A && head[2] == 1) return "PCX";
  return nullptr;
}

}  // namespace

std::optional<std::string> LoadPng(const fs::path& path, RgbaPicture& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    std::string message = image.message;
    png_image_free(&image);
    if (const char* kind = KindOfPicture(path))
      return std::string("a ") + kind + " picture, not a PNG, though its name says PNG: open it " +
             "in a paint program and save it as PNG";
    return "not a PNG picture that can be read (" + message + ")";
  }
  if (uint64_t(image.width) * image.height > kMaxPixels) {
    png_image_free(&image);
    return std::to_string(image.width) + " x " + std::to_string(image.height) +
           " pixels, far larger than any picture of the lesson";
  }
  image.format = PNG_FORMAT_RGBA;
  picture.width = int(image.width);
  picture.height = int(image.height);
  picture.rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return "the PNG data cannot be read (" + message + ")";
  }
  return std::nullopt;
}

std::optional<std::string> SavePng(const fs::path& path, const std::vector<uint8_t>& rgb, int width,
                                   int height) {
  return WritePng(path.string(), rgb.data(), width, height);
}

std::vector<uint8_t> ToRgb(const IndexedPicture& picture) {
  std::vector<uint8_t> rgb(picture.pixels.size() * 3);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const pcx::Rgb& c = pcx::kEgaPalette[picture.pixels[i] & 15];
    rgb[3 * i] = c.r;
    rgb[3 * i + 1] = c.g;
    rgb[3 * i + 2] = c.b;
  }
  return rgb;
}

bool HasExtension(const fs::path& path, const std::string& extension) {
  return Lower(path.extension().string()) == extension;
}

std::vector<fs::path> FilesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace mv::pictures
