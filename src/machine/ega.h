#pragma once
// The EGA adapter: four bit planes of 64 KiB, the four latches, the graphics
// controller (3CEh/3CFh), the sequencer (3C4h/3C5h), the CRTC start address
// (3D4h/3D5h, which page is shown) and the attribute controller's palette.
// CPU reads and writes of the A000h window obey the card's read and write
// modes, so code written against the ports runs unchanged on it.
#include <array>
#include <cstdint>
#include <memory>

#include "host/zero_pages.h"

namespace mv {

namespace port {
constexpr uint16_t kAttr = 0x3C0;
constexpr uint16_t kAttrRead = 0x3C1;    // VGA-style read-back of the attribute data
constexpr uint16_t kMiscOutput = 0x3C2;  // write; reads give input status 0
constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kSeqData = 0x3C5;
constexpr uint16_t kMiscOutputRead = 0x3CC;
constexpr uint16_t kGcIndex = 0x3CE;
constexpr uint16_t kGcData = 0x3CF;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kInputStatus1 = 0x3DA;
}  // namespace port

// Graphics controller registers, by index.
struct GraphicsController {
  uint8_t index = 0;
  uint8_t set_reset = 0;         // 0
  uint8_t enable_set_reset = 0;  // 1
  uint8_t color_compare = 0;     // 2
  // 3: bits 0-2 rotate count, bits 3-4 function (0 copy, 1 AND, 2 OR, 3 XOR)
  uint8_t data_rotate = 0;
  uint8_t read_map_select = 0;     // 4
  uint8_t mode = 0;                // 5: bits 0-1 write mode, bit 3 read mode
  uint8_t misc = 0;                // 6
  uint8_t color_dont_care = 0x0F;  // 7
  uint8_t bit_mask = 0xFF;         // 8

  uint8_t write_mode() const { return mode & 0x03; }
  bool read_mode_compare() const { return mode & 0x08; }
  uint8_t rotate_count() const { return data_rotate & 0x07; }
  uint8_t function() const { return (data_rotate >> 3) & 0x03; }
};

struct Sequencer {
  uint8_t index = 0;
  uint8_t reset = 3;        // 0
  uint8_t clocking = 0;     // 1
  uint8_t map_mask = 0x0F;  // 2
  uint8_t char_map = 0;     // 3
  uint8_t memory_mode = 6;  // 4
};

struct Crtc {
  uint8_t index = 0;
  uint16_t start_address = 0;    // registers 0Ch (high) and 0Dh (low), in bytes of a plane
  uint16_t cursor_location = 0;  // registers 0Eh (high) and 0Fh (low)
  // The timing registers and the rest, kept only so that reads give back what was written.
  std::array<uint8_t, 0x20> other{};
};

// Attribute controller registers 10h-13h (0-0Fh are the palette).
struct AttributeController {
  uint8_t mode_control = 0x01;        // 10h: bit 0 graphics, bit 3 blink
  uint8_t overscan = 0;               // 11h
  uint8_t color_plane_enable = 0x0F;  // 12h: planes that reach the colour index
  uint8_t pel_panning = 0;            // 13h
};

// The four bit planes: an array of four arrays of bytes, copied and compared
// whole as such. They start as zeros without costing a page until drawn on:
// a run that never shows page 1 never pays for it.
class PlaneSet {
 public:
  static constexpr uint32_t kPlaneSize = 0x10000;
  using Plane = std::array<uint8_t, kPlaneSize>;
  using Array = std::array<Plane, 4>;

  PlaneSet();
  PlaneSet(const PlaneSet& other);
  PlaneSet& operator=(const PlaneSet& other);
  PlaneSet& operator=(const Array& other);

  Plane& operator[](size_t p) { return (*planes_)[p]; }
  const Plane& operator[](size_t p) const { return (*planes_)[p]; }
  Plane* begin() { return planes_->data(); }
  Plane* end() { return planes_->data() + 4; }
  const Plane* begin() const { return planes_->data(); }
  const Plane* end() const { return planes_->data() + 4; }
  static constexpr size_t size() { return 4; }
  operator Array&() { return *planes_; }
  operator const Array&() const { return *planes_; }
  bool operator==(const PlaneSet& other) const { return *planes_ == *other.planes_; }
  bool operator==(const Array& other) const { return *planes_ == other; }

  // Every plane all zeros, as a clearing mode set leaves them.
  void clear() { storage_.clear(); }
  // Makes room in every plane for [offset, offset + length), about to be drawn on.
  void populate(uint32_t offset, uint32_t length) {
    for (size_t p = 0; p < 4; ++p) storage_.populate(p * sizeof(Plane) + offset, length);
  }

 private:
  ZeroPages storage_;
  Array* planes_;
};

// The B800h window of mode 3: character and attribute pairs. A mode set
// fills every cell alike; until a cell is first read or written that stays a
// note of the fill, so that a run which passes through the text mode on its
// way to graphics never pays for the window's pages.
class TextMemory {
 public:
  static constexpr uint32_t kSize = 0x8000;
  using Array = std::array<uint8_t, kSize>;

  TextMemory() = default;
  TextMemory(const TextMemory&) = delete;
  TextMemory& operator=(const TextMemory&) = delete;

  uint8_t& operator[](size_t i) { return bytes()[i]; }
  const uint8_t& operator[](size_t i) const { return bytes()[i]; }
  operator const Array&() const { return bytes(); }
  bool operator==(const Array& other) const { return bytes() == other; }

  // Every cell the character ch with the attribute attr.
  void fill(uint8_t ch, uint8_t attr) {
    stored_.reset();
    fill_ = {ch, attr};
  }

 private:
  Array& bytes() const;

  // Reads take the bytes too: the window is then in use, and rare.
  mutable std::unique_ptr<Array> stored_;
  std::array<uint8_t, 2> fill_{};  // what every cell holds while nothing is stored: zeros at first
};

class Ega {
 public:
  static constexpr uint32_t kPlaneSize = PlaneSet::kPlaneSize;
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 350;
  static constexpr uint32_t kBytesPerRow = 80;
  static constexpr uint32_t kPageSize = 0x8000;  // page 1 starts 8000h bytes into each plane
  static constexpr uint32_t kTextSize = TextMemory::kSize;  // the B800h window

  Ega();

  // Back to the state after a mode set (registers, default palette), as the
  // BIOS leaves them for the mode graphics_mode names.
  void reset_registers();

  // I/O ports of the adapter. Reads of write-only EGA registers return what
  // was last written, as the VGA-compatible cards this program met do.
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  // OUT DX, AX: index in the low byte, data in the high byte.
  void out16(uint16_t port, uint16_t value) {
    out(port, uint8_t(value));
    out(uint16_t(port + 1), uint8_t(value >> 8));
  }

  // CPU access to the A000h graphics window (offset within the 64 KiB window).
  // Inline for the page copies' inner loop: read mode 0 and write mode 1 take
  // no call.
  uint8_t read(uint16_t offset) {
    for (int p = 0; p < 4; ++p) latches[p] = planes[p][offset];
    if (!gc.read_mode_compare()) return latches[gc.read_map_select & 0x03];
    return compare_latches();
  }
  void write(uint16_t offset, uint8_t value) {
    if (gc.write_mode() != 1) return write_through_alu(offset, value);
    // The latches go out as they are: a read then a write copies all four planes.
    for (int p = 0; p < 4; ++p)
      if (seq.map_mask & (1 << p)) planes[p][offset] = latches[p];
    touch();
  }
  // REP MOVSB within the window: count reads from `from` on and writes to `to`
  // on, in turn, as the CPU's string move makes them. In write mode 1 with the
  // two ranges apart (a row of a page copy) each plane's run moves at once.
  void move_bytes(uint16_t from, uint16_t to, uint16_t count);

  // Direct access for bulk work by the graphics stand-in. Whoever changes
  // planes this way calls touch() so the next frame is presented.
  PlaneSet planes;
  std::array<uint8_t, 4> latches{};
  TextMemory text;  // B800h window (mode 3)

  GraphicsController gc;
  Sequencer seq;
  Crtc crtc;
  AttributeController attr;
  uint8_t misc_output = 0xA7;
  // Attribute controller palette registers: 6-bit rgbRGB values per colour.
  std::array<uint8_t, 16> palette{};
  bool graphics_mode = false;  // mode 10h (planar) rather than mode 3 (text)

  // Byte offset in each plane where the shown page begins.
  uint32_t shown_offset() const { return crtc.start_address; }

  // Grows with every change that can alter what is shown: video memory, the
  // shown page, the palette, the mode. A front-end presents when it moves.
  uint64_t generation() const { return generation_; }
  void touch() { ++generation_; }

  // The 24-bit colour (0xRRGGBB) of a 6-bit palette value at the EGA's levels (00, 55, AA, FF).
  static uint32_t rgb_of(uint8_t palette_value);
  static constexpr std::array<uint8_t, 16> kDefaultPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                              0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B,
                                                              0x3C, 0x3D, 0x3E, 0x3F};

  // The colour index (0-15) of pixel (x, y) of the page starting at byte offset page_offset.
  uint8_t pixel(uint32_t page_offset, int x, int y) const;

 private:
  uint8_t compare_latches() const;
  void write_through_alu(uint16_t offset, uint8_t value);
  uint8_t read_register(uint16_t index_port) const;
  void write_register(uint16_t data_port, uint8_t value);

  uint64_t generation_ = 0;
  bool attr_flipflop_index_ = true;
  uint8_t attr_index_ = 0;  // bits 0-4 the register, bit 5 palette address source
  uint32_t status_reads_ = 0;
};

}  // namespace mv
