#pragma once
// Our stand-in for the PCX picture kit: pictures decoded straight into EGA
// video memory.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mv {

namespace pcxerr {
constexpr int16_t kOk = 0;
constexpr int16_t kNotOpened = -1;
constexpr int16_t kReadError = -3;
constexpr int16_t kNotPcx = -5;
constexpr int16_t kUnsupported =
    -6;  // bits per pixel not 1, too many planes, or no valid display type
constexpr int16_t kWrongMode = -7;
constexpr int16_t kFileNotFound = -14;
}  // namespace pcxerr

constexpr int16_t kDisplayEgaHi = 5;  // EGA 640 x 350, 16 colours, mode 10h, two pages

constexpr int16_t kLastDisplayType = 25;

// Builds the table of display types; none is selected.
void PcxKitInit();
// 0, or kUnsupported for a type outside 0..kLastDisplayType.
int16_t SetDisplayType(int16_t type);
// Decode the named file (a bare DOS name in the current directory; letter case
// does not matter) onto display page `page`, whatever page the graphics
// library draws on or shows. The left edge is x rounded down to a multiple of
// 8, the top edge y; what falls off the page is not written, nor are the bits
// of a row's last byte beyond the picture. A name with a drive, a directory
// or a ".." part is not looked for (kFileNotFound). A file that ends early
// leaves what was decoded drawn and answers kReadError.
int16_t PcxDisplay(const std::string& name, int x, int y, int page);

// A file's header as the kit reads it, for tools that check or convert
// pictures without a display.
struct PcxHeader {
  uint8_t manufacturer = 0, version = 0, encoding = 0, bits_per_pixel = 0;
  int xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  int planes = 0;
  uint32_t bytes_per_line = 0;
  std::array<uint8_t, 48> palette{};  // sixteen R, G, B triples; the kit does not apply them
  int width = 0, height = 0;          // from the window: xmax - xmin + 1 by ymax - ymin + 1
};
// kOk, or what PcxDisplay answers for such a file: kNotPcx, kReadError
// (shorter than a header) or kUnsupported. The fields are filled as far as
// the file goes.
int16_t ReadPcxHeader(const std::vector<uint8_t>& file, PcxHeader& header);
// The picture's colour indices, width x height, row by row, as the kit draws
// them: a one-plane picture in all four planes, planes the file lacks as 0.
// kReadError when the data ends early (the rows it held are decoded). The
// whole picture is decoded: callers bound the header's size first.
int16_t DecodePcx(const std::vector<uint8_t>& file, PcxHeader& header,
                  std::vector<uint8_t>& indices);

// The ways this host can decode whole pictures, the one displays use first
// ("plain", byte by byte, is everywhere); for tests that check each.
std::vector<std::string> PcxDecoders();
// Makes displays decode the named way; false, and nothing changed, for a way
// this host lacks.
bool UsePcxDecoder(const std::string& name);

}  // namespace mv
