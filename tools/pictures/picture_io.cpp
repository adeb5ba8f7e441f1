#include "picture_io.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "catalogue.h"
#include "ega_palette.h"
#include "frontend/headless/png.h"
#include "host/host_files.h"
#include "pcx_encoder.h"

namespace mv::pictures {
namespace {

// What the lesson reads of a picture file at most.
constexpr size_t kMaxFileBytes = 16u << 20;
// Pictures are decoded whole; one far larger than the screen (640 x 350) is
// not, so that a stray file cannot take all memory.
constexpr uint64_t kMaxPixels = 4096u * 4096u;

// Opens a picture to read without waiting on a pipe or a device: only a
// regular file (a link to one is fine) is a picture.
std::FILE* OpenPicture(const fs::path& path, std::string& problem) {
  int fd = -1;
  const int err = host_files::OpenExisting(path, false, true, fd);
  if (err == host_files::kNotRegularFile) {
    problem = "not a regular file (a pipe, a device or a directory)";
    return nullptr;
  }
  if (err) {
    problem = std::strerror(err);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    problem = std::strerror(errno);
    ::close(fd);
  }
  return file;
}

}  // namespace

PcxFile LoadPcx(const fs::path& path) {
  PcxFile file;
  std::string problem;
  std::FILE* in = OpenPicture(path, problem);
  if (!in) {
    file.result = pcxerr::kNotOpened;
    return file;
  }
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  std::vector<uint8_t> bytes(error ? 0 : size_t(std::min<uintmax_t>(size, kMaxFileBytes)));
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  std::fclose(in);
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

// A paletted picture is read as its indices, so that one past the end of
// its palette is found (libpng shows such a pixel as black without a word).
std::optional<std::string> FinishPaletted(png_image& image, RgbaPicture& picture) {
  std::vector<uint8_t> indices(PNG_IMAGE_SIZE(image));
  std::vector<uint8_t> colours(PNG_IMAGE_COLORMAP_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, indices.data(), 0, colours.data()))
    return "the PNG data cannot be read (" + std::string(image.message) + ")";
  const size_t entries = image.colormap_entries;
  for (size_t at = 0; at < indices.size(); ++at) {
    const uint8_t index = indices[at];
    if (index >= entries)
      return "pixel (" + std::to_string(at % image.width) + ", " +
             std::to_string(at / image.width) + ") is colour " + std::to_string(index) +
             " of a palette of " + std::to_string(entries) + " colours";
    std::copy_n(colours.begin() + 4 * std::ptrdiff_t(index), 4, picture.rgba.begin() + 4 * at);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> LoadPng(const fs::path& path, RgbaPicture& picture) {
  std::string problem;
  std::FILE* file = OpenPicture(path, problem);
  if (!file) return problem;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file)) {
    std::string message = image.message;
    png_image_free(&image);
    std::fclose(file);
    if (const char* kind = KindOfPicture(path))
      return std::string("a ") + kind + " picture, not a PNG, though its name says PNG: open it " +
             "in a paint program and save it as PNG";
    return "not a PNG picture that can be read (" + message + ")";
  }
  if (uint64_t(image.width) * image.height > kMaxPixels) {
    png_image_free(&image);
    std::fclose(file);
    return std::to_string(image.width) + " x " + std::to_string(image.height) +
           " pixels, far larger than any picture of the lesson";
  }
  const bool paletted = image.format & PNG_FORMAT_FLAG_COLORMAP;
  image.format = paletted ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGBA;
  picture.width = int(image.width);
  picture.height = int(image.height);
  picture.rgba.assign(size_t(image.width) * image.height * 4, 0);
  std::optional<std::string> failed;
  if (paletted)
    failed = FinishPaletted(image, picture);
  else if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr))
    failed = "the PNG data cannot be read (" + std::string(image.message) + ")";
  png_image_free(&image);
  std::fclose(file);
  return failed;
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

std::vector<fs::path> OthersIn(const fs::path& dir, const std::string& extension) {
  std::vector<fs::path> others;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
    if (!it->is_regular_file(error) && HasExtension(it->path(), extension))
      others.push_back(it->path());
  std::sort(others.begin(), others.end());
  return others;
}

std::string NotARegularFile(const fs::path& path) {
  return path.string() + ": not a regular file (a pipe, a device or a directory); left out";
}

}  // namespace mv::pictures
