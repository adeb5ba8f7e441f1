#pragma once
// The video BIOS, interrupt 10h: set and get mode, cursor position, scroll,
// read and write character, teletype, palette registers; text mode 3 and
// graphics mode 10h, with an 8 x 14 font in code page 866.
#include <cstdint>

#include "machine/types.h"

namespace mv {

class Machine;

// The 8 x 14 code-page-866 font, generated at build time from a console font.
extern const uint8_t kFont8x14[256][14];

class VideoBios {
 public:
  static constexpr uint8_t kModeText = 0x03;
  static constexpr uint8_t kModeEgaHi = 0x10;
  static constexpr uint8_t kNoClear = 0x80;  // in the mode number: keep video memory
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kCellHeight = 14;

  explicit VideoBios(Machine& m) : m_(m) {}

  // The interrupt 10h entry.
  void handle(Regs& regs);

  // Set the mode as function 00h does (clears the screen unless kNoClear is
  // in the mode number, resets the cursor, the adapter's registers and the
  // palette). Modes other than 02h, 03h and 10h are ignored.
  void set_mode(uint8_t mode);
  uint8_t mode() const;

  // Render the text screen (80 x 25, 8 x 14 cells) into 640 x 350 colour indices.
  void render_text(uint8_t* indices_640x350) const;

 private:
  struct Cursor {
    int col = 0, row = 0;
  };
  Cursor cursor(uint8_t page) const;
  void set_cursor(uint8_t page, Cursor at);
  uint8_t active_page() const;
  bool graphics() const;
  uint32_t text_cell_offset(uint8_t page, int col, int row) const;

  void teletype(uint8_t ch, uint8_t colour);
  void write_char(uint8_t ch, uint8_t attr_or_colour, uint8_t page, uint16_t count, bool with_attr);
  uint16_t read_char(uint8_t page) const;
  void scroll(uint8_t page, bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
              uint8_t bottom, uint8_t right);
  // Graphics modes: the glyph in colour bits 0-3 (bit 7: XOR onto the screen);
  // opaque paints the rest of the cell in colour 0, as write-character does.
  void draw_glyph(uint8_t page, int col, int row, uint8_t ch, uint8_t colour, bool opaque);
  void select_page(uint8_t page);
  void palette_service(Regs& regs);

  Machine& m_;
};

}  // namespace mv
