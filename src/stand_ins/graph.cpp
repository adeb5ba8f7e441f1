#include "stand_ins/graph.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "machine/machine.h"
#include "stand_ins/adapter_state.h"
#include "stand_ins/graph_rows.h"

namespace mv {

namespace graphics {

GraphState g;

}  // namespace graphics

namespace {

using namespace graphics;

constexpr int kPageCount = 2;
constexpr uint32_t kMaxImageBytes = 0xFFFF;  // one real-mode segment

// One byte per pattern row, top bit leftmost; rows repeat every 8 screen
// rows and the pattern is anchored to the screen, not to the rectangle.
constexpr std::array<std::array<uint8_t, 8>, 12> kFillPatterns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // thin slashes
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // thick slashes
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // thick backslashes
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // thin backslashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // square hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross-hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleaved
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // sparse dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // dense dots
}};

bool require_graphics() {
  if (!g.initialised) g.result = gfx::grNoInitGraph;
  return g.initialised;
}

// Where drawing may land, in screen coordinates.
Rect clip_rect() {
  if (g.view.clip) return {g.view.x1, g.view.y1, g.view.x2, g.view.y2};
  return {0, 0, kMaxX, kMaxY};
}

Rect intersect(Rect a, const Rect& b) {
  a.x1 = std::max(a.x1, b.x1);
  a.y1 = std::max(a.y1, b.y1);
  a.x2 = std::min(a.x2, b.x2);
  a.y2 = std::min(a.y2, b.y2);
  return a;
}

void set_start_address(uint16_t start) {
  Ega& ega = machine().ega;
  ega.out(port::kCrtcIndex, 0x0C);
  ega.out(port::kCrtcData, uint8_t(start >> 8));
  ega.out(port::kCrtcIndex, 0x0D);
  ega.out(port::kCrtcData, uint8_t(start));
  ega.touch();
}

void load_default_palette() {
  Ega& ega = machine().ega;
  ega.in(port::kInputStatus1);  // the attribute flip-flop back to "index"
  for (uint8_t i = 0; i < 16; ++i) {
    ega.out(port::kAttr, i);
    ega.out(port::kAttr, Ega::kDefaultPalette[i]);
  }
  ega.out(port::kAttr, 0x20);  // palette loaded: let the screen show again
}

ImageHeader read_header(const uint8_t* image) {
  uint16_t extent[2] = {0, 0};
  std::memcpy(extent, image, sizeof extent);
  ImageHeader h;
  h.width = int(extent[0]) + 1;
  h.height = int(extent[1]) + 1;
  h.row_plane_bytes = (h.width + 7) / 8;
  return h;
}

uint32_t image_bytes(int x1, int y1, int x2, int y2) {
  const int64_t width = int64_t(std::max(x1, x2)) - std::min(x1, x2) + 1;
  const int64_t height = int64_t(std::max(y1, y2)) - std::min(y1, y2) + 1;
  const int64_t bytes = kImageHeaderBytes + height * kPlaneCount * ((width + 7) / 8);
  return bytes > kMaxImageBytes ? 0 : uint32_t(bytes);
}

bool is_registered_image(const void* image, const char (&signature)[5]) {
  return image && std::memcmp(image, signature, 4) == 0;
}

}  // namespace

void GraphReset() {
  g = GraphState{};
}

void InitGraph(int& driver, int& mode, const std::string& /*driver_path: built in*/) {
  if (driver == gfx::kDetect) {
    driver = gfx::kEga;
    mode = gfx::kEgaHi;
  }
  int failure = gfx::grOk;
  if (driver != gfx::kEga) {
    failure = gfx::grInvalidDriver;
  } else if (mode != gfx::kEgaHi) {
    failure = gfx::grInvalidMode;
  }
  if (failure != gfx::grOk) {
    g.result = failure;
    driver = failure;
    return;
  }
  Machine& m = machine();
  // Entered again without CloseGraph: keep the mode from before the first time.
  if (!g.initialised) {
    const uint8_t before = m.memory.read8(lowmem::kBiosVideoMode);
    g.mode_before = before == VideoBios::kModeEgaHi ? VideoBios::kModeText : before;
  }
  Regs regs;
  regs.ax = VideoBios::kModeEgaHi;  // AH 0: set mode
  m.intr(0x10, regs);
  load_default_palette();
  g.initialised = true;
  g.active_page = 0;
  g.visual_page = 0;
  set_start_address(0);
  g.view = ViewPortType{};
  g.fill_pattern = gfx::kSolidFill;
  g.fill_colour = kDefaultFillColour;
  g.write_mode = 0;
  g.cp_x = g.cp_y = 0;
  LeaveAdapterPlain();
  g.result = gfx::grOk;
}

void CloseGraph() {
  if (!require_graphics()) return;
  Regs regs;
  regs.ax = g.mode_before;
  machine().intr(0x10, regs);
  g.initialised = false;
}

int GraphResult() {
  const int result = g.result;
  g.result = gfx::grOk;
  return result;
}

std::string GraphErrorMsg(int code) {
  switch (code) {
    case gfx::grOk:
      return "No error";
    case gfx::grNoInitGraph:
      return "Graphics not initialized";
    case gfx::grNotDetected:
      return "No graphics hardware detected";
    case gfx::grFileNotFound:
      return "Device driver file not found";
    case gfx::grInvalidDriver:
      return "Invalid device driver file";
    case gfx::grNoLoadMem:
      return "Not enough memory to load the driver";
    case gfx::grNoScanMem:
      return "Out of memory for scan fill";
    case gfx::grNoFloodMem:
      return "Out of memory for flood fill";
    case gfx::grFontNotFound:
      return "Font file not found";
    case gfx::grNoFontMem:
      return "Not enough memory to load the font";
    case gfx::grInvalidMode:
      return "Mode not valid for this driver";
    case gfx::grError:
      return "General graphics error";
    case gfx::grIOerror:
      return "Graphics input/output error";
    case gfx::grInvalidFont:
      return "Invalid font file";
    case gfx::grInvalidFontNum:
      return "Font number not valid";
    default:
      return "Graphics error (" + std::to_string(code) + ")";
  }
}

int RegisterBGIdriver(const void* driver_image) {
  if (!is_registered_image(driver_image, "pk\x08\x08")) {
    g.result = gfx::grInvalidDriver;
    return gfx::grInvalidDriver;
  }
  g.driver = driver_image;
  return gfx::kEga;
}

int RegisterBGIfont(const void* font_image) {
  if (!is_registered_image(font_image, "PK\x08\x08")) {
    g.result = gfx::grInvalidFont;
    return gfx::grInvalidFont;
  }
  for (int slot = 0; slot < kRegisteredFontSlots; ++slot) {
    if (g.fonts[slot] == font_image || !g.fonts[slot]) {
      g.fonts[slot] = font_image;
      return slot + 1;
    }
  }
  g.result = gfx::grNoFontMem;
  return gfx::grNoFontMem;
}

void ClearDevice() {
  if (!require_graphics()) return;
  for (int p = 0; p < kPlaneCount; ++p)
    std::memset(page_row(g.active_page, 0, p), 0, size_t(Ega::kHeight) * Ega::kBytesPerRow);
  g.cp_x = g.cp_y = 0;
  LeaveAdapterPlain();
}

void SetActivePage(int page) {
  if (page < 0 || page >= kPageCount) {
    g.result = gfx::grError;
    return;
  }
  g.active_page = page;
}

void SetVisualPage(int page) {
  if (!require_graphics()) return;
  if (page < 0 || page >= kPageCount) {
    g.result = gfx::grError;
    return;
  }
  g.visual_page = page;
  set_start_address(uint16_t(uint32_t(page) * Ega::kPageSize));
}

int GetActivePage() {
  return g.active_page;
}
int GetVisualPage() {
  return g.visual_page;
}
int GetWriteMode() {
  return g.write_mode;
}
void SetWriteMode(int mode) {
  g.write_mode = mode;
}

void SetFillStyle(int pattern, int colour) {
  if (pattern < 0 || pattern >= int(kFillPatterns.size())) {
    g.result = gfx::grError;
    return;
  }
  g.fill_pattern = pattern;
  g.fill_colour = colour & 0x0F;
}

void Bar(int x1, int y1, int x2, int y2) {
  if (!require_graphics()) return;
  Rect r{std::min(x1, x2) + g.view.x1, std::min(y1, y2) + g.view.y1, std::max(x1, x2) + g.view.x1,
         std::max(y1, y2) + g.view.y1};
  r = intersect(r, clip_rect());
  if (r.empty()) return;
  const Span s = span_of(r.x1, r.x2);
  const auto& pattern = kFillPatterns[g.fill_pattern];
  fill_rows(r, s, pattern, g.fill_colour);
  LeaveAdapterPlain();
}

void PutPixel(int x, int y, int colour) {
  if (!require_graphics()) return;
  x += g.view.x1;
  y += g.view.y1;
  const Rect c = clip_rect();
  if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) return;
  const uint8_t bit = uint8_t(0x80 >> (x & 7));
  for (int p = 0; p < kPlaneCount; ++p) {
    uint8_t& b = page_row(g.active_page, y, p)[x >> 3];
    b = (colour >> p) & 1 ? uint8_t(b | bit) : uint8_t(b & ~bit);
  }
  LeaveAdapterPlain();
}

int GetPixel(int x, int y) {
  if (!require_graphics()) return 0;
  x += g.view.x1;
  y += g.view.y1;
  if (x < 0 || x > kMaxX || y < 0 || y > kMaxY) return 0;
  int colour = 0;
  for (int p = 0; p < kPlaneCount; ++p)
    colour |= ((page_row(g.active_page, y, p)[x >> 3] >> (7 - (x & 7))) & 1) << p;
  return colour;
}

uint32_t ImageSize(int x1, int y1, int x2, int y2) {
  const uint32_t bytes = image_bytes(x1, y1, x2, y2);
  if (bytes == 0) g.result = gfx::grError;
  return bytes;
}

void GetImage(int x1, int y1, int x2, int y2, void* buffer) {
  if (!require_graphics() || !buffer) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (image_bytes(x1, y1, x2, y2) == 0) {
    g.result = gfx::grError;
    return;
  }
  auto* image = static_cast<uint8_t*>(buffer);
  const uint16_t extent[2] = {uint16_t(x2 - x1), uint16_t(y2 - y1)};
  std::memcpy(image, extent, sizeof extent);
  const ImageHeader h = read_header(image);
  const int left = x1 + g.view.x1;
  const int top = y1 + g.view.y1;
  const int tail_bits = h.width % 8;
  const uint8_t last_mask = tail_bits ? uint8_t(0xFF << (8 - tail_bits)) : uint8_t(0xFF);
  uint8_t* const pixels = image + kImageHeaderBytes;
  const bool on_screen_across = left >= 0 && left + h.width - 1 <= kMaxX;
  get_rows(pixels, h, left, top, last_mask, on_screen_across);
}

void PutImage(int x, int y, const void* buffer, int mode) {
  if (!require_graphics() || !buffer) return;
  if (mode < gfx::kNormalPut || mode > gfx::kNotPut) {
    g.result = gfx::grError;
    return;
  }
  const auto* image = static_cast<const uint8_t*>(buffer);
  const ImageHeader h = read_header(image);
  const int left = x + g.view.x1;
  const int top = y + g.view.y1;
  const Rect r = intersect({left, top, left + h.width - 1, top + h.height - 1}, clip_rect());
  if (r.empty()) return;
  switch (mode) {
    case gfx::kNormalPut:
      put_rows<Op::kCopy>(image, h, left, top, r);
      break;
    case gfx::kXorPut:
      put_rows<Op::kXor>(image, h, left, top, r);
      break;
    case gfx::kOrPut:
      put_rows<Op::kOr>(image, h, left, top, r);
      break;
    case gfx::kAndPut:
      put_rows<Op::kAnd>(image, h, left, top, r);
      break;
    case gfx::kNotPut:
      put_rows<Op::kNot>(image, h, left, top, r);
      break;
  }
  LeaveAdapterPlain();
}

void PutSprite(int x, int y, const void* colour, const void* mask) {
  if (!require_graphics() || !colour || !mask) return;
  const auto* colour_image = static_cast<const uint8_t*>(colour);
  const auto* mask_image = static_cast<const uint8_t*>(mask);
  if (std::memcmp(colour_image, mask_image, kImageHeaderBytes) != 0) {
    PutImage(x, y, mask, gfx::kAndPut);
    PutImage(x, y, colour, gfx::kOrPut);
    return;
  }
  const ImageHeader h = read_header(colour_image);
  const int left = x + g.view.x1;
  const int top = y + g.view.y1;
  const Rect r = intersect({left, top, left + h.width - 1, top + h.height - 1}, clip_rect());
  if (r.empty()) return;
  put_sprite_rows(colour_image, mask_image, h, left, top, r);
  LeaveAdapterPlain();
}

void GetViewSettings(ViewPortType& view) {
  view = g.view;
}

void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  if (x1 < 0 || y1 < 0 || x2 > kMaxX || y2 > kMaxY || x1 > x2 || y1 > y2) {
    g.result = gfx::grError;
    return;
  }
  g.view = {x1, y1, x2, y2, clip};
  g.cp_x = g.cp_y = 0;
}

int GetMaxX() {
  return kMaxX;
}
int GetMaxY() {
  return kMaxY;
}
int GetX() {
  return g.cp_x;
}
int GetY() {
  return g.cp_y;
}

}  // namespace mv
