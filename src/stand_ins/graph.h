#pragma once
// Our stand-in for the graphics library the module was linked with: the
// operations it calls, on the virtual EGA. Coordinates are pixels, corners
// inclusive, relative to the viewport.
#include <cstdint>
#include <string>
#include <vector>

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

// Enters mode 10h with the built-in driver (the path is never searched). On
// failure driver is set to the (negative) result, as the library does.
void InitGraph(int& driver, int& mode, const std::string& driver_path);
void CloseGraph();
// Forget all library state (registrations included): for a fresh machine.
void GraphReset();
// The last result, which is then cleared.
int GraphResult();
std::string GraphErrorMsg(int code);
int RegisterBGIdriver(const void* driver_image);
int RegisterBGIfont(const void* font_image);

// Drawing before InitGraph does nothing and leaves grNoInitGraph as the result.
// Drawing works on the planes directly and leaves the adapter in write mode 0
// with a full bit mask and all planes enabled.
void ClearDevice();
void SetActivePage(int page);
void SetVisualPage(int page);
int GetActivePage();
int GetVisualPage();
int GetWriteMode();
void SetWriteMode(int mode);  // applies to lines only
// Patterns 0 (empty) to 11; set pattern bits take the colour, clear ones colour 0.
void SetFillStyle(int pattern, int colour);
// Filled rectangle without outline, clipped to the viewport (always to the screen).
void Bar(int x1, int y1, int x2, int y2);
void PutPixel(int x, int y, int colour);
int GetPixel(int x, int y);

// Bytes a saved image of the rectangle takes: exactly what GetImage writes.
// An image must fit one 64 KiB segment; for a larger one the answer is 0 and
// the result grError.
uint32_t ImageSize(int x1, int y1, int x2, int y2);
// The image begins with two 16-bit words, x2 - x1 and y2 - y1; then, row by
// row, the four planes' bytes of that row (ceil(width / 8) each), the
// rectangle's left pixel in the top bit. Pixels off the screen are stored
// as 0. Corners may come in either order. A rectangle too large for an image
// writes nothing (grError).
void GetImage(int x1, int y1, int x2, int y2, void* buffer);
// Draws an image with its top-left at (x, y), clipped to the viewport; modes
// kNormalPut to kNotPut (anything else: grError, nothing drawn).
void PutImage(int x, int y, const void* buffer, int mode);
// A sprite drawn over what is there: PutImage(mask, kAndPut) then
// PutImage(colour, kOrPut), with the same result, in one pass when the two
// images are the same size.
void PutSprite(int x, int y, const void* colour, const void* mask);
// The ways this host can draw images and bars ("avx2", 32 bytes at a time,
// where the processor has it; "plain", a word at a time, everywhere), the
// one they use first; for tests that check each.
std::vector<std::string> GraphRowKernels();
// Makes images and bars draw the named way; false, and nothing changed, for
// a way this host lacks.
bool UseGraphRowKernel(const std::string& name);

void GetViewSettings(ViewPortType& view);
// Screen corners; later coordinates are relative to (x1, y1). Corners off the
// screen or out of order: grError, viewport unchanged.
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
// The current position, relative to the viewport.
int GetX();
int GetY();
int GetMaxX();
int GetMaxY();

}  // namespace mv
