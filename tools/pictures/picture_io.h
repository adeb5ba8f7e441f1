#pragma once
// Reading and writing the pictures a teacher works with: the lesson's PCX
// files through the lesson's own decoder and encoder, PNG through libpng.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "stand_ins/pcx.h"

namespace mv::pictures {

namespace fs = std::filesystem;

// EGA colour indices, row by row.
struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct PcxFile {
  int16_t result = pcxerr::kOk;  // as the lesson's decoder answers
  bool too_large = false;        // not decoded: far larger than any screen (result kUnsupported)
  size_t bytes = 0;
  PcxHeader header;
  IndexedPicture picture;
};
// A file that cannot be read at all answers kNotOpened. As the lesson does,
// only the first 16 MiB of a file are read.
PcxFile LoadPcx(const fs::path& path);
// Throws std::runtime_error when the file cannot be written.
void SavePcx(const IndexedPicture& picture, const fs::path& path);

// Red, green, blue, alpha per pixel, row by row.
struct RgbaPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
// An error message, or nothing when read.
std::optional<std::string> LoadPng(const fs::path& path, RgbaPicture& picture);
// Three bytes a pixel; an error message, or nothing when written.
std::optional<std::string> SavePng(const fs::path& path, const std::vector<uint8_t>& rgb, int width,
                                   int height);
// At the EGA's own levels.
std::vector<uint8_t> ToRgb(const IndexedPicture& picture);

// Whether a name ends in the extension, in any letter case (".pcx").
bool HasExtension(const fs::path& path, const std::string& extension);
// The regular files of a directory, sorted by name.
std::vector<fs::path> FilesIn(const fs::path& dir);
// What else a directory holds under a name with the extension: pipes,
// devices, directories (a link counts as what it leads to), sorted by name.
std::vector<fs::path> OthersIn(const fs::path& dir, const std::string& extension);
// The problem line for one of those.
std::string NotARegularFile(const fs::path& path);

}  // namespace mv::pictures
