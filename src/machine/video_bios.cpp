#include "machine/video_bios.h"

#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "machine/screen.h"

namespace mv {

namespace {

// BIOS data area bytes beyond those the rest of the machine names.
constexpr uint32_t kBiosRegenSize = 0x044C;    // word
constexpr uint32_t kBiosPageOffset = 0x044E;   // word: start of the active page
constexpr uint32_t kBiosCursorShape = 0x0460;  // end line, then start line
constexpr uint32_t kBiosCrtcPort = 0x0463;     // word
constexpr uint32_t kBiosCharHeight = 0x0485;   // word
constexpr uint32_t kBiosEgaInfo = 0x0487;      // bit 7: the last mode set kept memory
constexpr uint32_t kBiosEgaSwitches = 0x0488;

constexpr uint32_t kTextPageSize = 0x1000;  // 80 x 25 cells, rounded up to 4 KiB
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kDefaultAttribute = 0x07;
constexpr uint8_t kBell = 0x07, kBackspace = 0x08, kLineFeed = 0x0A, kCarriageReturn = 0x0D;

constexpr uint8_t Expand(uint8_t bits, int plane) {
  return uint8_t(0 - ((bits >> plane) & 1));
}

}  // namespace

bool VideoBios::graphics() const {
  return m_.ega.graphics_mode;
}

uint8_t VideoBios::mode() const {
  return m_.memory.read8(lowmem::kBiosVideoMode);
}

uint8_t VideoBios::active_page() const {
  return m_.memory.read8(lowmem::kBiosActivePage);
}

VideoBios::Cursor VideoBios::cursor(uint8_t page) const {
  uint32_t at = lowmem::kBiosCursorPage0 + 2u * (page & 7);
  return {m_.memory.read8(at), m_.memory.read8(at + 1)};
}

void VideoBios::set_cursor(uint8_t page, Cursor c) {
  page &= 7;
  uint32_t at = lowmem::kBiosCursorPage0 + 2u * page;
  m_.memory.write8(at, uint8_t(c.col));
  m_.memory.write8(at + 1, uint8_t(c.row));
  if (page == active_page())
    m_.ega.crtc.cursor_location = uint16_t(page * kTextPageSize / 2 + c.row * kColumns + c.col);
}

uint32_t VideoBios::text_cell_offset(uint8_t page, int col, int row) const {
  // Wraps inside the B800h window, as the card's addressing does.
  return ((page & 7) * kTextPageSize + uint32_t(row * kColumns + col) * 2) & (Ega::kTextSize - 1);
}

void VideoBios::set_mode(uint8_t mode_number) {
  const uint8_t number = mode_number & 0x7F;
  const bool clear = !(mode_number & kNoClear);
  bool to_graphics = false;
  if (number == kModeEgaHi) {
    to_graphics = true;
  } else if (number != 0x02 && number != kModeText) {
    return;
  }

  Ega& ega = m_.ega;
  ega.graphics_mode = to_graphics;
  ega.reset_registers();
  ega.latches = {};
  if (clear) {
    if (to_graphics) {
      ega.planes.clear();
      // The shown page is drawn on at once, and shown: its pages are taken in one go.
      ega.planes.populate(0, Ega::kBytesPerRow * Ega::kHeight);
    } else {
      ega.text.fill(kBlank, kDefaultAttribute);
    }
  }

  Memory& bda = m_.memory;
  bda.write8(lowmem::kBiosVideoMode, number);
  bda.write16(lowmem::kBiosColumns, kColumns);
  bda.write16(kBiosRegenSize, to_graphics ? uint16_t(Ega::kPageSize) : uint16_t(kTextPageSize));
  bda.write16(kBiosPageOffset, 0);
  for (uint32_t i = 0; i < 16; ++i) bda.write8(lowmem::kBiosCursorPage0 + i, 0);
  bda.write16(kBiosCursorShape, 0x0607);
  bda.write8(lowmem::kBiosActivePage, 0);
  bda.write16(kBiosCrtcPort, 0x03D4);
  bda.write8(lowmem::kBiosRowsMinus1, kRows - 1);
  bda.write16(kBiosCharHeight, kCellHeight);
  bda.write8(kBiosEgaInfo, uint8_t(0x60 | (clear ? 0 : 0x80)));  // 256 KiB on the card
  bda.write8(kBiosEgaSwitches, 0x09);                            // enhanced colour display
  ega.touch();
}

void VideoBios::select_page(uint8_t page) {
  page &= graphics() ? 1 : 7;
  const uint32_t page_bytes = graphics() ? Ega::kPageSize : kTextPageSize;
  m_.memory.write8(lowmem::kBiosActivePage, page);
  m_.memory.write16(kBiosPageOffset, uint16_t(page * page_bytes));
  // The CRTC counts bytes of a plane in graphics modes and character cells in text modes.
  m_.ega.crtc.start_address = uint16_t(graphics() ? page * page_bytes : page * page_bytes / 2);
  set_cursor(page, cursor(page));
  m_.ega.touch();
}

void VideoBios::handle(Regs& regs) {
  switch (regs.ah()) {
    case 0x00:
      set_mode(regs.al());
      break;
    case 0x01:
      m_.memory.write8(kBiosCursorShape, regs.cl());
      m_.memory.write8(kBiosCursorShape + 1, regs.ch());
      break;
    case 0x02:
      set_cursor(regs.bh(), {regs.dl(), regs.dh()});
      break;
    case 0x03: {
      Cursor c = cursor(regs.bh());
      regs.set_dl(uint8_t(c.col));
      regs.set_dh(uint8_t(c.row));
      regs.cx = m_.memory.read16(kBiosCursorShape);
      break;
    }
    case 0x05:
      select_page(regs.al());
      break;
    case 0x06:
    case 0x07:
      scroll(active_page(), regs.ah() == 0x06, regs.al(), regs.bh(), regs.ch(), regs.cl(),
             regs.dh(), regs.dl());
      break;
    case 0x08:
      regs.ax = read_char(regs.bh());
      break;
    case 0x09:
    case 0x0A:
      write_char(regs.al(), regs.bl(), regs.bh(), regs.cx, regs.ah() == 0x09);
      break;
    case 0x0E:
      teletype(regs.al(), regs.bl());
      break;
    case 0x0F:
      regs.set_al(uint8_t(mode() | (m_.memory.read8(kBiosEgaInfo) & kNoClear)));
      regs.set_ah(uint8_t(m_.memory.read16(lowmem::kBiosColumns)));
      regs.set_bh(active_page());
      break;
    case 0x10:
      palette_service(regs);
      break;
    case 0x12:
      if (regs.bl() == 0x10) {  // EGA information: colour monitor, 256 KiB, switch settings
        regs.set_bh(0x00);
        regs.set_bl(0x03);
        regs.set_ch(0x00);
        regs.set_cl(m_.memory.read8(kBiosEgaSwitches));
      }
      break;
    default:
      break;  // functions this card's BIOS does not have return unchanged
  }
}

void VideoBios::palette_service(Regs& regs) {
  Ega& ega = m_.ega;
  switch (regs.al()) {
    case 0x00:
      ega.palette[regs.bl() & 0x0F] = regs.bh() & 0x3F;
      break;
    case 0x01:
      ega.attr.overscan = regs.bh();
      break;
    case 0x02: {  // ES:DX: sixteen palette registers, then the overscan colour
      uint32_t at = FarPtr{regs.dx, regs.es}.linear();
      for (uint32_t i = 0; i < 16; ++i) ega.palette[i] = m_.memory.read8(at + i) & 0x3F;
      ega.attr.overscan = m_.memory.read8(at + 16);
      break;
    }
    case 0x03:
      if (regs.bl() == 0)
        ega.attr.mode_control &= uint8_t(~0x08);
      else if (regs.bl() == 1)
        ega.attr.mode_control |= 0x08;
      break;
    default:
      return;
  }
  ega.touch();
}

void VideoBios::draw_glyph(uint8_t page, int col, int row, uint8_t ch, uint8_t colour,
                           bool opaque) {
  if (col < 0 || col >= kColumns || row < 0 || row >= kRows) return;
  Ega& ega = m_.ega;
  const uint32_t base =
      (page & 1) * Ega::kPageSize + uint32_t(row * kCellHeight) * Ega::kBytesPerRow + uint32_t(col);
  const bool exclusive_or = colour & 0x80;
  for (int line = 0; line < kCellHeight; ++line) {
    const uint8_t ink = kFont8x14[ch][line];
    const uint32_t offset = (base + uint32_t(line) * Ega::kBytesPerRow) & (Ega::kPlaneSize - 1);
    for (int p = 0; p < 4; ++p) {
      uint8_t& bits = ega.planes[p][offset];
      const uint8_t colour_bits = Expand(colour, p);
      if (exclusive_or)
        bits ^= ink & colour_bits;
      else if (opaque)
        bits = ink & colour_bits;
      else
        bits = uint8_t((bits & ~ink) | (ink & colour_bits));
    }
  }
  ega.touch();
}

void VideoBios::write_char(uint8_t ch, uint8_t attr_or_colour, uint8_t page, uint16_t count,
                           bool with_attr) {
  const Cursor at = cursor(page);
  // The run stays on the page: cells past its end are not written.
  const int first_cell = at.row * kColumns + at.col;
  const int cells = std::min<int>(count, kColumns * kRows - first_cell);
  if (graphics()) {
    for (int i = 0; i < cells; ++i) {
      int cell = first_cell + i;
      draw_glyph(page, cell % kColumns, cell / kColumns, ch, attr_or_colour, true);
    }
    return;
  }
  Ega& ega = m_.ega;
  for (int i = 0; i < cells; ++i) {
    int cell = first_cell + i;
    uint32_t offset = text_cell_offset(page, cell % kColumns, cell / kColumns);
    ega.text[offset] = ch;
    if (with_attr) ega.text[offset + 1] = attr_or_colour;
  }
  if (cells > 0) ega.touch();
}

uint16_t VideoBios::read_char(uint8_t page) const {
  const Cursor at = cursor(page);
  const Ega& ega = m_.ega;
  if (!graphics()) {
    uint32_t offset = text_cell_offset(page, at.col, at.row);
    return uint16_t(ega.text[offset] | ega.text[offset + 1] << 8);
  }
  // Graphics modes keep no characters: find the glyph whose ink matches the
  // cell's non-zero pixels.
  if (at.col >= kColumns || at.row >= kRows) return 0;
  uint8_t cell[kCellHeight];
  const uint32_t base = (page & 1) * Ega::kPageSize +
                        uint32_t(at.row * kCellHeight) * Ega::kBytesPerRow + uint32_t(at.col);
  for (int line = 0; line < kCellHeight; ++line) {
    uint32_t offset = (base + uint32_t(line) * Ega::kBytesPerRow) & (Ega::kPlaneSize - 1);
    cell[line] = uint8_t(ega.planes[0][offset] | ega.planes[1][offset] | ega.planes[2][offset] |
                         ega.planes[3][offset]);
  }
  for (int ch = 0; ch < 256; ++ch)
    if (std::memcmp(cell, kFont8x14[ch], kCellHeight) == 0) return uint16_t(ch);
  return 0;
}

void VideoBios::scroll(uint8_t page, bool up, uint8_t lines, uint8_t attr, uint8_t top,
                       uint8_t left, uint8_t bottom, uint8_t right) {
  bottom = std::min<uint8_t>(bottom, kRows - 1);
  right = std::min<uint8_t>(right, kColumns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = uint8_t(height);
  const int width = right - left + 1;
  Ega& ega = m_.ega;

  // Row `to` of the window takes the contents of row `from`, or the blank fill when from < 0.
  auto move_row = [&](int to, int from) {
    if (!graphics()) {
      for (int c = left; c <= right; ++c) {
        uint32_t dst = text_cell_offset(page, c, to);
        if (from >= 0) {
          uint32_t src = text_cell_offset(page, c, from);
          ega.text[dst] = ega.text[src];
          ega.text[dst + 1] = ega.text[src + 1];
        } else {
          ega.text[dst] = kBlank;
          ega.text[dst + 1] = attr;
        }
      }
      return;
    }
    const uint32_t page_base = (page & 1) * Ega::kPageSize;
    for (int line = 0; line < kCellHeight; ++line) {
      uint32_t dst = page_base + uint32_t(to * kCellHeight + line) * Ega::kBytesPerRow + left;
      uint32_t src = page_base + uint32_t(from * kCellHeight + line) * Ega::kBytesPerRow + left;
      for (int p = 0; p < 4; ++p) {
        uint8_t* plane = ega.planes[p].data();
        if (from >= 0)
          std::memmove(plane + dst, plane + src, size_t(width));
        else
          std::memset(plane + dst, Expand(attr, p), size_t(width));
      }
    }
  };

  if (up) {
    for (int r = top; r <= bottom; ++r) move_row(r, r + lines <= bottom ? r + lines : -1);
  } else {
    for (int r = bottom; r >= top; --r) move_row(r, r - lines >= top ? r - lines : -1);
  }
  ega.touch();
}

void VideoBios::teletype(uint8_t ch, uint8_t colour) {
  m_.frontend->bios_text(ch);
  const uint8_t page = active_page();
  Cursor c = cursor(page);
  switch (ch) {
    case kBell:
      return;
    case kBackspace:
      if (c.col > 0) --c.col;
      break;
    case kLineFeed:
      ++c.row;
      break;
    case kCarriageReturn:
      c.col = 0;
      break;
    default:
      // A cursor put off the screen by function 02h comes back onto it first.
      if (c.col >= kColumns) {
        c.col = 0;
        ++c.row;
      }
      c.row = std::min(c.row, kRows - 1);
      if (graphics()) {
        draw_glyph(page, c.col, c.row, ch, colour, false);
      } else {
        m_.ega.text[text_cell_offset(page, c.col, c.row)] = ch;
        m_.ega.touch();
      }
      if (++c.col >= kColumns) {
        c.col = 0;
        ++c.row;
      }
      break;
  }
  if (c.row >= kRows) {
    // The new line takes the attribute under the cursor in text modes, colour 0 in graphics.
    uint8_t fill = 0;
    if (!graphics())
      fill = m_.ega.text[text_cell_offset(page, std::min(c.col, kColumns - 1), kRows - 1) + 1];
    scroll(page, true, 1, fill, 0, 0, kRows - 1, kColumns - 1);
    c.row = kRows - 1;
  }
  set_cursor(page, c);
}

void VideoBios::render_text(uint8_t* indices_640x350) const {
  RenderTextIndices(m_.ega, indices_640x350);
}

}  // namespace mv
