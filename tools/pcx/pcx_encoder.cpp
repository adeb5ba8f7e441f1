#include "pcx_encoder.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "ega_palette.h"
#include "frontend/program/output_file.h"

namespace mv::pcx {
namespace {

constexpr int kHeaderBytes = 128;
constexpr int kPlanes = 4;
constexpr int kLongestRun = 63;

void PutWord(std::vector<uint8_t>& out, size_t at, int value) {
  out[at] = uint8_t(value & 0xFF);
  out[at + 1] = uint8_t((value >> 8) & 0xFF);
}

// Runs never cross the end of one plane's line, as readers expect.
void EncodeLine(const std::vector<uint8_t>& line, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < line.size()) {
    const uint8_t value = line[i];
    size_t run = 1;
    while (i + run < line.size() && line[i + run] == value && run < kLongestRun) ++run;
    // A lone byte with both top bits set would read as a run count.
    if (run > 1 || (value & 0xC0) == 0xC0) out.push_back(uint8_t(0xC0 | run));
    out.push_back(value);
    i += run;
  }
}

}  // namespace

std::vector<uint8_t> EncodePcx(const uint8_t* indices, int width, int height) {
  // Lines are padded to an even number of bytes.
  const int bytes_per_line = (width + 15) / 16 * 2;

  std::vector<uint8_t> out(kHeaderBytes, 0);
  out[0] = 0x0A;  // manufacturer
  out[1] = 5;     // version
  out[2] = 1;     // run-length encoding
  out[3] = 1;     // bits per pixel in each plane
  PutWord(out, 4, 0);
  PutWord(out, 6, 0);
  PutWord(out, 8, width - 1);
  PutWord(out, 10, height - 1);
  PutWord(out, 12, 640);  // the EGA screen, in lieu of a resolution
  PutWord(out, 14, 350);
  for (int i = 0; i < 16; ++i) {
    out[16 + 3 * i] = kEgaPalette[i].r;
    out[17 + 3 * i] = kEgaPalette[i].g;
    out[18 + 3 * i] = kEgaPalette[i].b;
  }
  out[65] = kPlanes;
  PutWord(out, 66, bytes_per_line);
  PutWord(out, 68, 1);  // colour picture

  std::vector<uint8_t> line(bytes_per_line);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = indices + size_t(y) * width;
    for (int plane = 0; plane < kPlanes; ++plane) {
      std::fill(line.begin(), line.end(), 0);
      for (int x = 0; x < width; ++x)
        if ((row[x] >> plane) & 1) line[x / 8] |= uint8_t(0x80 >> (x % 8));
      EncodeLine(line, out);
    }
  }
  return out;
}

void WriteFile(const std::vector<uint8_t>& bytes, const std::string& path) {
  OutputFile file;
  std::optional<std::string> error = file.open(path, OutputFile::Target::kRegularOnly);
  if (!error) {
    file.write(bytes.data(), bytes.size());
    error = file.commit();
  }
  if (error) throw std::runtime_error(*error);
}

}  // namespace mv::pcx
