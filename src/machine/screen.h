#pragma once
// What the monitor shows now: the page at the CRTC start address through the
// palette in mode 10h, or the 80 x 25 text screen in the 8 x 14 font in mode 3.
// Front-ends present it; tests compare it pixel for pixel.
#include <cstddef>
#include <cstdint>

namespace mv {

class Ega;
class Machine;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;
constexpr size_t kScreenPixels = size_t(kScreenWidth) * kScreenHeight;
constexpr size_t kScreenRgbBytes = kScreenPixels * 3;

// 640 x 350 x 3 bytes, row-major, R G B per pixel at the EGA's levels.
void RenderScreen(const Machine& m, uint8_t* rgb);
// 640 x 350 colour indices (0-15), before the palette.
void RenderIndices(const Machine& m, uint8_t* indices);
// The text screen as colour indices, whatever the mode.
void RenderTextIndices(const Ega& ega, uint8_t* indices);

}  // namespace mv
