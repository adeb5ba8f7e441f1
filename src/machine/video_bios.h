#pragma once
// The video BIOS, interrupt 10h: set and get mode, cursor position, scroll,
// write character, teletype; text mode 3 and graphics mode 10h, with an
// 8 x 14 font in code page 866.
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

  explicit VideoBios(Machine& m) : m_(m) {}

  // The interrupt 10h entry.
  void handle(Regs& regs);

  // Set the mode as function 00h does (clears the screen, resets the cursor,
  // the adapter's registers and the palette).
  void set_mode(uint8_t mode);
  uint8_t mode() const;

  // Render the text screen (80 x 25, 8 x 14 cells) into 640 x 350 colour indices.
  void render_text(uint8_t* indices_640x350) const;

 private:
  void teletype(uint8_t ch, uint8_t colour);
  void write_char(uint8_t ch, uint8_t attr_or_colour, uint16_t count, bool with_attr);
  void scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right);
  void draw_glyph(int col, int row, uint8_t ch, uint8_t colour);

  Machine& m_;
};

}  // namespace mv
