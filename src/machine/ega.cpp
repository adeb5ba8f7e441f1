/*
 * Models the registers and four-plane memory of an EGA-style display adapter, along with the
 * lazily filled store for text memory. A program selects a register through an index port and then
 * reads or writes it through the matching data port; in() and out() route both steps. Those
 * registers then steer memory writes, which mix the CPU byte with the latches plane by plane, so
 * the latches must hold the right bytes before a write that keeps part of them. pixel() and
 * rgb_of() go the other way, from plane bits to a colour index and from a palette value to RGB.
 */
#include "machine/ega.h"

#include <cstring>
#include <new>

namespace mv {

namespace {

// 0xFF where bit `plane` of bits is set, else 0: per-plane data without branches.
constexpr uint8_t Expand(uint8_t bits, int plane) {
  // The subtraction gives 0 or -1, and narrowing to eight bits turns -1 into 0xFF. For bits 0x05,
  // planes 0 and 2 give 0xFF, planes 1 and 3 give 0.
  return uint8_t(0 - ((bits >> plane) & 1));
}

// The cast drops what the left shift pushes above bit 7: 0x81 rotated by 1 is 0x40 | 0x80 = 0xC0.
// The count must not exceed 8, or the left shift would be by a negative amount.
constexpr uint8_t RotateRight(uint8_t v, uint8_t count) {
  return count ? uint8_t((v >> count) | (v << (8 - count))) : v;
}

// The ALU between the CPU data and the latch of a plane (data rotate register bits 3-4).
inline uint8_t Combine(uint8_t function, uint8_t data, uint8_t latch) {
  switch (function) {
    case 1:
      return data & latch;
    case 2:
      return data | latch;
    case 3:
      return data ^ latch;
    default:
      return data;
  }
}

}  // namespace

// The bytes of the storage are the planes' bytes: zeros, as a value-initialised Array holds.
PlaneSet::PlaneSet()
    : storage_(sizeof(Array)), planes_(std::launder(static_cast<Array*>(storage_.data()))) {}

// Delegating first gives the copy its own storage; copying planes_ itself would leave two sets
// sharing one array.
PlaneSet::PlaneSet(const PlaneSet& other) : PlaneSet() {
  *planes_ = *other.planes_;
}

// Only the contents are copied. planes_ keeps pointing into this object's own storage.
PlaneSet& PlaneSet::operator=(const PlaneSet& other) {
  *planes_ = *other.planes_;
  return *this;
}

// Builds the array on first use by repeating the two fill_ bytes, although the method is const.
// Once it exists, later calls return the same array and no longer look at fill_.
TextMemory::Array& TextMemory::bytes() const {
  if (!stored_) {
    // Written whole here, so not zeroed first.
    stored_.reset(new Array);
    // Steps by pairs, so kSize has to be even or the second store would run past the end.
    for (uint32_t i = 0; i < kSize; i += 2) {
      (*stored_)[i] = fill_[0];
      (*stored_)[i + 1] = fill_[1];
    }
  }
  return *stored_;
}

PlaneSet& PlaneSet::operator=(const Array& other) {
  *planes_ = other;
  return *this;
}

Ega::Ega() {
  reset_registers();
}

// Chooses the register values from graphics_mode, so that flag must be set before the call. Plane
// contents, latches and misc_output are left as they are.
void Ega::reset_registers() {
  gc = {};
  seq = {};
  crtc = {};
  attr = {};
  palette = kDefaultPalette;
  // The next write to the attribute port is then taken as an index, not as data.
  attr_flipflop_index_ = true;
  attr_index_ = 0x20;
  if (graphics_mode) {
    gc.misc = 0x05;  // graphics, A000h 64 KiB window
    seq.map_mask = 0x0F;
    seq.memory_mode = 0x06;
    attr.mode_control = 0x01;
  } else {
    gc.mode = 0x10;  // odd/even: characters in plane 0, attributes in plane 1
    gc.misc = 0x0E;  // text, B800h window
    // Only planes 0 and 1 accept writes in text mode; the graphics branch opens all four.
    seq.map_mask = 0x03;
    seq.memory_mode = 0x03;
    attr.mode_control = 0x08;
  }
  touch();
}

// Works on the latches alone, so they must have been loaded from the wanted address first. With
// color_compare 0x02 and color_dont_care 0x0F, a result bit is 1 only where the pixel's colour is
// 2. A set color_dont_care bit makes its plane count; with none set the result is 0xFF.
uint8_t Ega::compare_latches() const {
  // Colour compare: a bit is 1 where every plane taken into account matches.
  uint8_t match = 0xFF;
  for (int p = 0; p < 4; ++p) {
    uint8_t care = Expand(gc.color_dont_care, p);
    match &= uint8_t(~((latches[p] ^ Expand(gc.color_compare, p)) & care));
  }
  return match;
}

// Handles write modes 0, 2 and 3. Mode 1 has no case here and would be treated as mode 3, so it
// must be dealt with before the call. The latches are read but not changed.
void Ega::write_through_alu(uint16_t offset, uint8_t value) {
  const uint8_t map_mask = seq.map_mask;
  const uint8_t function = gc.function();
  // A local copy, because mode 3 narrows it and the register must keep its value for the next
  // write.
  uint8_t bit_mask = gc.bit_mask;
  switch (gc.write_mode()) {
    case 0: {
      const uint8_t rotated = RotateRight(value, gc.rotate_count());
      for (int p = 0; p < 4; ++p) {
        if (!(map_mask & (1 << p))) continue;
        // Chosen per plane: an enabled plane takes its set/reset bit spread over the byte, the
        // others take the rotated CPU byte. With enable_set_reset 0x0F and set_reset 0x05, planes
        // 0 and 2 get 0xFF and planes 1 and 3 get 0, whatever the CPU wrote.
        uint8_t use_set_reset = Expand(gc.enable_set_reset, p);
        uint8_t data =
            uint8_t((rotated & ~use_set_reset) | (Expand(gc.set_reset, p) & use_set_reset));
        data = Combine(function, data, latches[p]);
        // Bits set in the mask come from the ALU, the rest from the latch: mask 0x80, data 0xFF
        // and latch 0x01 store 0x81.
        planes[p][offset] = uint8_t((data & bit_mask) | (latches[p] & ~bit_mask));
      }
      break;
    }
    // The low four bits of the CPU byte are a colour: 0x0A gives 0xFF to planes 1 and 3 and 0 to
    // the others. Rotation and set/reset play no part.
    case 2:
      for (int p = 0; p < 4; ++p) {
        if (!(map_mask & (1 << p))) continue;
        uint8_t data = Combine(function, Expand(value, p), latches[p]);
        planes[p][offset] = uint8_t((data & bit_mask) | (latches[p] & ~bit_mask));
      }
      break;
    default:
      // Write mode 3 (VGA): the rotated CPU byte narrows the bit mask, set/reset gives the colour.
      bit_mask &= RotateRight(value, gc.rotate_count());
      for (int p = 0; p < 4; ++p) {
        if (!(map_mask & (1 << p))) continue;
        uint8_t data = Combine(function, Expand(gc.set_reset, p), latches[p]);
        planes[p][offset] = uint8_t((data & bit_mask) | (latches[p] & ~bit_mask));
      }
      break;
  }
  touch();
}

// Stands for count single reads and writes in ascending order, with a block copy where the outcome
// is the same: write mode 1, ranges that don't overlap and neither range running past the plane.
void Ega::move_bytes(uint16_t from, uint16_t to, uint16_t count) {
  if (count == 0) return;
  // Held in 32 bits so that a range past the end shows: 0xFFF0 + 0x20 is 0x10010, not 0x0010.
  const uint32_t from_end = uint32_t(from) + count, to_end = uint32_t(to) + count;
  const bool apart = from_end <= to || to_end <= from;
  if (gc.write_mode() != 1 || !apart || from_end > kPlaneSize || to_end > kPlaneSize) {
    // The order matters for overlapping ranges, since a later read may fetch a byte written
    // earlier in the loop. The casts wrap offsets from 0xFFFF to 0.
    for (uint32_t i = 0; i < count; ++i) write(uint16_t(to + i), read(uint16_t(from + i)));
    return;
  }
  // The source is not written, so the last read leaves its bytes in the latches.
  for (int p = 0; p < 4; ++p) {
    // The map mask limits only the writes; the latches of all four planes are loaded below.
    if (seq.map_mask & (1 << p)) std::memcpy(planes[p].data() + to, planes[p].data() + from, count);
    latches[p] = planes[p][from_end - 1];
  }
  touch();
}

uint8_t Ega::in(uint16_t port) {
  switch (port) {
    case port::kSeqIndex:
      return seq.index;
    case port::kGcIndex:
      return gc.index;
    case port::kCrtcIndex:
      return crtc.index;
    case port::kSeqData:
    case port::kGcData:
    case port::kCrtcData:
      // Each data port lies one above its index port, and read_register() is keyed by the index
      // port. write_register() takes the data port itself.
      return read_register(uint16_t(port - 1));
    case port::kAttr:
      return attr_index_;
    case port::kAttrRead: {
      uint8_t index = attr_index_ & 0x1F;
      if (index < 16) return palette[index];
      switch (index) {
        case 0x10:
          return attr.mode_control;
        case 0x11:
          return attr.overscan;
        case 0x12:
          return attr.color_plane_enable;
        case 0x13:
          return attr.pel_panning;
        default:
          return 0xFF;
      }
    }
    case port::kMiscOutputRead:
      return misc_output;
    case port::kMiscOutput:
      return 0x10;  // input status 0: switch sense set, no interrupt pending
    case port::kInputStatus1: {
      // Reading resets the attribute flip-flop to the index phase. Display enable
      // (bit 0) and vertical retrace (bit 3) alternate, so that programs
      // waiting for a retrace edge see one.
      attr_flipflop_index_ = true;
      ++status_reads_;
      return (status_reads_ & 1) ? 0x09 : 0x00;
    }
    default:
      return 0xFF;
  }
}

uint8_t Ega::read_register(uint16_t index_port) const {
  switch (index_port) {
    case port::kSeqIndex:
      switch (seq.index) {
        case 0:
          return seq.reset;
        case 1:
          return seq.clocking;
        case 2:
          return seq.map_mask;
        case 3:
          return seq.char_map;
        case 4:
          return seq.memory_mode;
        default:
          return 0xFF;
      }
    case port::kGcIndex:
      switch (gc.index) {
        case 0:
          return gc.set_reset;
        case 1:
          return gc.enable_set_reset;
        case 2:
          return gc.color_compare;
        case 3:
          return gc.data_rotate;
        case 4:
          return gc.read_map_select;
        case 5:
          return gc.mode;
        case 6:
          return gc.misc;
        case 7:
          return gc.color_dont_care;
        case 8:
          return gc.bit_mask;
        default:
          return 0xFF;
      }
    default:
      // Start address and cursor location are each kept as one 16-bit value, high byte at the even
      // index, low byte at the odd one. Other indices go to crtc.other, bounds-checked.
      switch (crtc.index) {
        case 0x0C:
          return uint8_t(crtc.start_address >> 8);
        case 0x0D:
          return uint8_t(crtc.start_address);
        case 0x0E:
          return uint8_t(crtc.cursor_location >> 8);
        case 0x0F:
          return uint8_t(crtc.cursor_location);
        default:
          return crtc.index < crtc.other.size() ? crtc.other[crtc.index] : 0xFF;
      }
  }
}

void Ega::out(uint16_t port, uint8_t value) {
  switch (port) {
    case port::kSeqIndex:
      seq.index = value;
      return;
    case port::kGcIndex:
      gc.index = value;
      return;
    case port::kCrtcIndex:
      crtc.index = value;
      return;
    case port::kSeqData:
    case port::kGcData:
    case port::kCrtcData:
      write_register(port, value);
      return;
    case port::kMiscOutput:
      misc_output = value;
      return;
    case port::kAttr:
      // One port takes index and data in turn. A program that can't know which is due reads input
      // status 1 first, which makes the next write an index.
      if (attr_flipflop_index_) {
        // Bit 5 is kept for reading back, though the register number uses only the low five bits.
        attr_index_ = value & 0x3F;
      } else {
        uint8_t index = attr_index_ & 0x1F;
        if (index < 16) {
          palette[index] = value & 0x3F;
          touch();
        } else if (index == 0x10) {
          attr.mode_control = value;
        } else if (index == 0x11) {
          attr.overscan = value;
        } else if (index == 0x12) {
          attr.color_plane_enable = value;
          touch();
        } else if (index == 0x13) {
          attr.pel_panning = value;
        }
      }
      // Flips after a data write to an unused index too, so the index/data sequence stays in step.
      attr_flipflop_index_ = !attr_flipflop_index_;
      return;
    default:
      return;
  }
}

void Ega::write_register(uint16_t data_port, uint8_t value) {
  switch (data_port) {
    case port::kSeqData:
      switch (seq.index) {
        case 0:
          seq.reset = value;
          break;
        case 1:
          seq.clocking = value;
          break;
        case 2:
          seq.map_mask = value;
          break;
        case 3:
          seq.char_map = value;
          break;
        case 4:
          seq.memory_mode = value;
          break;
        default:
          break;
      }
      return;
    case port::kGcData:
      switch (gc.index) {
        case 0:
          gc.set_reset = value;
          break;
        case 1:
          gc.enable_set_reset = value;
          break;
        case 2:
          gc.color_compare = value;
          break;
        case 3:
          gc.data_rotate = value;
          break;
        case 4:
          gc.read_map_select = value;
          break;
        case 5:
          gc.mode = value;
          break;
        case 6:
          gc.misc = value;
          break;
        case 7:
          gc.color_dont_care = value;
          break;
        case 8:
          gc.bit_mask = value;
          break;
        default:
          break;
      }
      return;
    default:
      switch (crtc.index) {
        case 0x0C:
          // Replaces one half and keeps the other, so between the two writes the address is a mix:
          // going from 0x0000 to 0x1F40, high byte first, passes through 0x1F00.
          crtc.start_address = uint16_t((crtc.start_address & 0x00FF) | (value << 8));
          touch();
          break;
        case 0x0D:
          crtc.start_address = uint16_t((crtc.start_address & 0xFF00) | value);
          touch();
          break;
        case 0x0E:
          crtc.cursor_location = uint16_t((crtc.cursor_location & 0x00FF) | (value << 8));
          break;
        case 0x0F:
          crtc.cursor_location = uint16_t((crtc.cursor_location & 0xFF00) | value);
          break;
        default:
          if (crtc.index < crtc.other.size()) crtc.other[crtc.index] = value;
          break;
      }
      return;
  }
}

// Returns 0xRRGGBB. For 0x14, bit 2 gives red level 2 (0xAA), bit 4 gives green level 1 (0x55) and
// blue has neither bit, so the result is 0xAA5500.
uint32_t Ega::rgb_of(uint8_t palette_value) {
  // rgbRGB: the primary bit of a channel counts two levels, the secondary one.
  static constexpr uint8_t kLevel[4] = {0x00, 0x55, 0xAA, 0xFF};
  auto channel = [palette_value](int primary_bit, int secondary_bit) {
    return uint32_t(
        kLevel[((palette_value >> primary_bit) & 1) * 2 + ((palette_value >> secondary_bit) & 1)]);
  };
  return channel(2, 5) << 16 | channel(1, 4) << 8 | channel(0, 3);
}

// Gathers one bit from each plane, plane p becoming bit p of the result, without disturbing the
// latches. The result indexes the palette and is not yet a colour. The leftmost pixel is bit 7: x
// = 10 lies in byte 1 of its row at shift 5. The mask wraps offsets past the plane's end, which
// relies on kPlaneSize being a power of two.
uint8_t Ega::pixel(uint32_t page_offset, int x, int y) const {
  uint32_t offset =
      (page_offset + uint32_t(y) * kBytesPerRow + uint32_t(x >> 3)) & (kPlaneSize - 1);
  int shift = 7 - (x & 7);
  uint8_t index = 0;
  for (int p = 0; p < 4; ++p) index |= uint8_t(((planes[p][offset] >> shift) & 1) << p);
  return index;
}

}  // namespace mv
