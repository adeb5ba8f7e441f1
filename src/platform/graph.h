#pragma once
// Our stand-in for the graphics library the module was linked with: the
// operations it calls, on the virtual EGA. Coordinates are pixels, corners
// inclusive, relative to the viewport.
#include <cstdint>
#include <string>

namespace mv {

namespace gfx {
constexpr int kDetect = 0;
constexpr int kEga = 3;
constexpr int kEgaHi = 1;  // 640 x 350, 16 colours, two pages

constexpr int kNormalPut = 0;
constexpr int kXorPut = 1;
constexpr int kOrPut = 2;
constexpr int kAndPut = 3;
constexpr int kNotPut = 4;

constexpr int kEmptyFill = 0;
constexpr int kSolidFill = 1;

constexpr int kLightBlue = 9;
constexpr int kLightRed = 12;

// Result codes, as the library reports them.
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grFileNotFound = -3;
constexpr int grInvalidDriver = -4;
constexpr int grNoLoadMem = -5;
constexpr int grNoScanMem = -6;
constexpr int grNoFloodMem = -7;
constexpr int grFontNotFound = -8;
constexpr int grNoFontMem = -9;
constexpr int grInvalidMode = -10;
constexpr int grError = -11;
constexpr int grIOerror = -12;
constexpr int grInvalidFont = -13;
constexpr int grInvalidFontNum = -14;
}  // namespace gfx

struct ViewPortType {
  int x1 = 0, y1 = 0, x2 = 639, y2 = 349;
  bool clip = true;
};

void InitGraph(int& driver, int& mode, const std::string& driver_path);
void CloseGraph();
int GraphResult();
std::string GraphErrorMsg(int code);
int RegisterBGIdriver(const void* driver_image);
int RegisterBGIfont(const void* font_image);

void ClearDevice();
void SetActivePage(int page);
void SetVisualPage(int page);
int GetActivePage();
int GetVisualPage();
void SetWriteMode(int mode);
void SetFillStyle(int pattern, int colour);
void Bar(int x1, int y1, int x2, int y2);
void PutPixel(int x, int y, int colour);
int GetPixel(int x, int y);

// Bytes a saved image of the rectangle takes (under 64 KiB for a half screen).
uint32_t ImageSize(int x1, int y1, int x2, int y2);
// The image begins with two 16-bit words, x2 - x1 and y2 - y1, followed by the pixels.
void GetImage(int x1, int y1, int x2, int y2, void* buffer);
void PutImage(int x, int y, const void* buffer, int mode);

void GetViewSettings(ViewPortType& view);
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
int GetMaxX();
int GetMaxY();

}  // namespace mv
