#pragma once
// Our stand-in for the PCX picture kit: pictures decoded straight into EGA
// video memory.
#include <cstdint>
#include <string>

namespace mv {

namespace pcxerr {
constexpr int16_t kOk = 0;
constexpr int16_t kNotOpened = -1;
constexpr int16_t kReadError = -3;
constexpr int16_t kNotPcx = -5;
constexpr int16_t kUnsupported = -6;  // bits per pixel not 1, too many planes, or no valid display type
constexpr int16_t kWrongMode = -7;
constexpr int16_t kFileNotFound = -14;
}  // namespace pcxerr

constexpr int16_t kDisplayEgaHi = 5;  // EGA 640 x 350, 16 colours, mode 10h, two pages

void PcxKitInit();
int16_t SetDisplayType(int16_t type);
// Decode the named file (a bare DOS name in the current directory; letter case
// does not matter) onto display page `page` with its top-left at (x, y).
int16_t PcxDisplay(const std::string& name, int x, int y, int page);

}  // namespace mv
