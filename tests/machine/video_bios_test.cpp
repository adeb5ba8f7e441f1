#include "machine/video_bios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/screen.h"
#include "support/registers.h"

namespace mv {
namespace {

class RecordingFrontEnd : public NullFrontEnd {
 public:
  void bios_text(uint8_t ch) override { text += char(ch); }
  std::string text;
};

class VideoBiosTest : public ::testing::Test {
 protected:
  VideoBiosTest() { m.set_frontend(&frontend); }

  void SetCursor(int col, int row) { Int10(0x0200, 0, 0, uint16_t(row << 8 | col)); }
  std::pair<int, int> Cursor() {
    Regs r = Int10(0x0300);
    return {r.dl(), r.dh()};
  }
  void Print(const std::string& s, uint8_t colour = 0x0C) {
    for (char ch : s) Int10(uint16_t(0x0E00 | uint8_t(ch)), colour);
  }
  uint8_t& Char(int col, int row) { return m.ega.text[(row * 80 + col) * 2]; }
  uint8_t& Attr(int col, int row) { return m.ega.text[(row * 80 + col) * 2 + 1]; }
  std::vector<uint8_t> Indices() {
    std::vector<uint8_t> frame(kScreenPixels);
    RenderIndices(m, frame.data());
    return frame;
  }
  uint8_t Bda(uint32_t at) { return m.memory.read8(at); }

  Machine m;
  RecordingFrontEnd frontend;
  const test::Interrupt Int10{m, 0x10};
};

TEST_F(VideoBiosTest, SetModeResetsTheCardTheDataAreaAndClearsTheScreen) {
  for (auto& plane : m.ega.planes) plane.fill(0xA5);
  m.ega.out16(port::kGcIndex, 0x0105);
  m.ega.out16(port::kSeqIndex, 0x0102);
  m.ega.out16(port::kCrtcIndex, 0x800C);
  m.ega.palette[3] = 0x3F;
  SetCursor(10, 5);

  Int10(0x0010);
  EXPECT_TRUE(m.ega.graphics_mode);
  for (auto& plane : m.ega.planes) EXPECT_EQ(plane[0x1234] | plane[0xFFFF], 0);
  EXPECT_EQ(m.ega.gc.mode, 0x00);
  EXPECT_EQ(m.ega.seq.map_mask, 0x0F);
  EXPECT_EQ(m.ega.gc.bit_mask, 0xFF);
  EXPECT_EQ(m.ega.shown_offset(), 0u);
  EXPECT_EQ(m.ega.palette, Ega::kDefaultPalette);
  EXPECT_EQ(Bda(lowmem::kBiosVideoMode), 0x10);
  EXPECT_EQ(m.memory.read16(lowmem::kBiosColumns), 80);
  EXPECT_EQ(Bda(lowmem::kBiosCursorPage0), 0);
  EXPECT_EQ(Bda(lowmem::kBiosCursorPage0 + 1), 0);
  EXPECT_EQ(Bda(lowmem::kBiosActivePage), 0);
  EXPECT_EQ(Bda(lowmem::kBiosRowsMinus1), 24);
  Regs r = Int10(0x0F00);
  EXPECT_EQ(r.al(), 0x10);
  EXPECT_EQ(r.ah(), 80);
  EXPECT_EQ(r.bh(), 0);

  // Bit 7 of the mode keeps video memory, and function 0Fh reports it.
  m.ega.planes[2][77] = 0x5A;
  Int10(0x0090);
  EXPECT_EQ(m.ega.planes[2][77], 0x5A);
  EXPECT_EQ(Int10(0x0F00).al(), 0x90);

  Char(3, 3) = 'x';
  Attr(3, 3) = 0x4F;
  Int10(0x0003);
  EXPECT_FALSE(m.ega.graphics_mode);
  EXPECT_EQ(Bda(lowmem::kBiosVideoMode), 0x03);
  for (uint32_t i = 0; i < Ega::kTextSize; i += 2)
    ASSERT_TRUE(m.ega.text[i] == 0x20 && m.ega.text[i + 1] == 0x07) << i;
  // A cell written after the clear leaves the others blank, the last one too.
  Int10(0x0003);
  Char(79, 24) = 'y';
  EXPECT_EQ(Char(79, 24), 'y');
  EXPECT_EQ(Attr(79, 24), 0x07);
  EXPECT_EQ(Char(78, 24), 0x20);
  EXPECT_EQ(m.ega.text[Ega::kTextSize - 2], 0x20);
  EXPECT_EQ(m.ega.text[Ega::kTextSize - 1], 0x07);

  Int10(0x0013);  // not a mode of this card: nothing changes
  EXPECT_EQ(Bda(lowmem::kBiosVideoMode), 0x03);
  EXPECT_FALSE(m.ega.graphics_mode);
}

// The planes are cleared by whichever way is cheaper for how much of them was
// drawn on (so nothing here reads the planes whole before the clear); every way
// must leave every byte zero.
TEST(VideoBiosPlanes, EveryByteIsZeroAfterAClearingModeSetHoweverLittleWasDrawn) {
  const PlaneSet::Array zero{};
  struct Case {
    const char* what;
    std::vector<uint32_t> offsets;  // bytes set in every plane; none: all of them
  };
  const Case cases[] = {
      {"one byte a plane", {0x7FFF}},
      {"a byte in a few pages", {0, 0x1000, 0x8001, 0xFFFF}},
      {"every byte", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine fresh;  // planes nobody has read or written yet
    PlaneSet& planes = fresh.ega.planes;
    const std::vector<uint32_t> looked_at =
        c.offsets.empty() ? std::vector<uint32_t>{0, 0xFFFF} : c.offsets;
    for (auto& plane : planes) {
      if (c.offsets.empty()) plane.fill(0xC3);
      for (uint32_t at : c.offsets) plane[at] = 0xC3;
    }
    fresh.video_bios.set_mode(0x90);
    for (auto& plane : planes)
      for (uint32_t at : looked_at) EXPECT_EQ(plane[at], 0xC3) << "kept without clearing";
    fresh.video_bios.set_mode(0x10);
    EXPECT_TRUE(planes == zero);
    // A fresh stroke after the clear lands on zeros around it.
    planes[1][0x4321] = 0x11;
    EXPECT_EQ(planes[1][0x4320] | planes[1][0x4322], 0);
    EXPECT_EQ(planes[1][0x4321], 0x11);
  }
}

TEST_F(VideoBiosTest, CursorPerPageInTheDataArea) {
  SetCursor(40, 12);
  Int10(0x0200, 0x0100, 0, 0x0305);  // page 1
  EXPECT_EQ(Cursor(), (std::pair{40, 12}));
  EXPECT_EQ(Bda(lowmem::kBiosCursorPage0), 40);
  EXPECT_EQ(Bda(lowmem::kBiosCursorPage0 + 1), 12);
  Regs page1 = Int10(0x0300, 0x0100);
  EXPECT_EQ(page1.dx, 0x0305);
}

TEST_F(VideoBiosTest, TeletypeControlCharacters) {
  struct Case {
    const char* name;
    int col, row;
    uint8_t ch;
    int end_col, end_row;
  };
  const Case cases[] = {
      {"bell", 5, 3, 0x07, 5, 3},
      {"backspace", 5, 3, 0x08, 4, 3},
      {"backspace_at_column_0", 0, 3, 0x08, 0, 3},
      {"line_feed", 5, 3, 0x0A, 5, 4},
      {"carriage_return", 5, 3, 0x0D, 0, 3},
      {"printable", 5, 3, 'q', 6, 3},
      {"printable_wraps", 79, 3, 'q', 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Int10(0x0003);
    SetCursor(c.col, c.row);
    Print(std::string(1, char(c.ch)));
    EXPECT_EQ(Cursor(), (std::pair{c.end_col, c.end_row}));
    EXPECT_EQ(Char(c.col, c.row), c.ch >= 0x20 ? c.ch : 0x20);
    EXPECT_EQ(Char(c.col > 0 ? c.col - 1 : 0, c.row), 0x20);
  }
}

TEST_F(VideoBiosTest, TeletypeKeepsAttributesAndEndsLinesWithLineFeedCarriageReturn) {
  Attr(78, 0) = Attr(79, 0) = 0x1F;
  SetCursor(78, 0);
  Print("AB\n\rC");
  EXPECT_EQ(Char(78, 0), 'A');
  EXPECT_EQ(Char(79, 0), 'B');
  EXPECT_EQ(Attr(79, 0), 0x1F);
  EXPECT_EQ(Char(0, 2), 'C');  // the wrap after B and the line feed make two lines
  EXPECT_EQ(Cursor(), (std::pair{1, 2}));
  EXPECT_EQ(frontend.text, "AB\n\rC");
}

TEST_F(VideoBiosTest, TeletypeScrollsAtTheBottom) {
  for (int row = 0; row < 25; ++row) Char(0, row) = uint8_t('a' + row);
  Attr(7, 24) = 0x3E;
  SetCursor(7, 24);
  Print("\n");
  EXPECT_EQ(Cursor(), (std::pair{7, 24}));
  EXPECT_EQ(Char(0, 0), 'b');
  EXPECT_EQ(Char(0, 23), 'y');
  EXPECT_EQ(Char(0, 24), 0x20);
  EXPECT_EQ(Attr(0, 24), 0x3E);  // the new line takes the attribute under the cursor

  SetCursor(79, 24);
  Print("z");
  EXPECT_EQ(Char(79, 23), 'z');
  EXPECT_EQ(Cursor(), (std::pair{0, 24}));
}

TEST_F(VideoBiosTest, ScrollWindowUpAndDownInText) {
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) Char(col, row) = uint8_t('a' + row);
  Int10(0x0601, 0x4F00, 0x020A, 0x040C);  // rows 2-4, columns 10-12, one line up
  EXPECT_EQ(Char(10, 2), 'd');
  EXPECT_EQ(Char(12, 3), 'e');
  EXPECT_EQ(Char(11, 4), 0x20);
  EXPECT_EQ(Attr(11, 4), 0x4F);
  EXPECT_EQ(Char(9, 2), 'c');
  EXPECT_EQ(Char(13, 2), 'c');
  EXPECT_EQ(Char(10, 5), 'f');

  Int10(0x0702, 0x1700, 0x0000, 0x184F);  // whole screen, two lines down
  EXPECT_EQ(Char(0, 0), 0x20);
  EXPECT_EQ(Attr(0, 1), 0x17);
  EXPECT_EQ(Char(0, 2), 'a');
  EXPECT_EQ(Char(0, 24), 'w');

  Int10(0x0600, 0x7000, 0x0000, 0xFFFF);  // 0 lines clears; corners past the screen are cut
  EXPECT_EQ(Char(79, 24), 0x20);
  EXPECT_EQ(Attr(79, 24), 0x70);
  EXPECT_EQ(m.ega.text[4000], 0x20);
  EXPECT_EQ(m.ega.text[4001], 0x07);  // the cell after the page is not touched
}

TEST_F(VideoBiosTest, WriteCharacterRepeatsWithoutMovingTheCursor) {
  SetCursor(78, 0);
  Int10(0x0978, 0x002E, 3);
  EXPECT_EQ(Char(78, 0), 'x');
  EXPECT_EQ(Char(0, 1), 'x');
  EXPECT_EQ(Attr(0, 1), 0x2E);
  EXPECT_EQ(Char(1, 1), 0x20);
  EXPECT_EQ(Cursor(), (std::pair{78, 0}));

  Int10(0x0A79, 0x0000, 2);
  EXPECT_EQ(Char(79, 0), 'y');
  EXPECT_EQ(Attr(79, 0), 0x2E);
  Regs r = Int10(0x0800);
  EXPECT_EQ(r.ax, 0x2E79);

  SetCursor(0, 24);
  Int10(0x0921, 0x0070, 0xFFFF);  // stops at the end of the page
  EXPECT_EQ(Char(79, 24), '!');
  EXPECT_EQ(m.ega.text[4000], 0x20);
  EXPECT_TRUE(frontend.text.empty());
}

class GraphicsTeletype : public VideoBiosTest {
 protected:
  GraphicsTeletype() {
    Int10(0x0010);
    // Background colour 6 everywhere on page 0.
    std::fill_n(m.ega.planes[1].begin(), 0x8000, 0xFF);
    std::fill_n(m.ega.planes[2].begin(), 0x8000, 0xFF);
  }
  // The colours of cell (col, row) as the font's ink and paper should make them.
  void ExpectCell(int col, int row, uint8_t ch, uint8_t ink, uint8_t paper) {
    std::vector<uint8_t> frame = Indices();
    for (int line = 0; line < 14; ++line)
      for (int bit = 0; bit < 8; ++bit) {
        bool on = kFont8x14[ch][line] & (0x80 >> bit);
        ASSERT_EQ(frame[size_t(row * 14 + line) * 640 + col * 8 + bit], on ? ink : paper)
            << "line " << line << " bit " << bit;
      }
  }
};

TEST_F(GraphicsTeletype, GlyphsInColourBlOverTheBackground) {
  SetCursor(2, 1);
  Print("A", 0x0E);
  ExpectCell(2, 1, 'A', 14, 6);
  EXPECT_EQ(Cursor(), (std::pair{3, 1}));
  ExpectCell(3, 1, ' ', 6, 6);

  SetCursor(2, 1);
  Print("A", 0x8B);  // XOR: 14 ^ 11 = 5 on the ink, the background kept
  ExpectCell(2, 1, 'A', 5, 6);

  // Write character paints the whole cell: the glyph in BL, the rest in colour 0.
  SetCursor(5, 1);
  Int10(0x0980, 0x0009, 1);
  ExpectCell(5, 1, 0x80, 9, 0);
  EXPECT_EQ(Cursor(), (std::pair{5, 1}));
  EXPECT_EQ(Int10(0x0800).al(), 0x80);  // read back by matching the font
}

TEST_F(GraphicsTeletype, ScrollingMovesPixelRowsAndFillsWithColour) {
  SetCursor(0, 1);
  Print("W", 0x0F);
  SetCursor(0, 24);
  Print("\n");
  ExpectCell(0, 0, 'W', 15, 6);
  ExpectCell(0, 24, ' ', 0, 0);

  Int10(0x0701, 0x0300, 0x0000, 0x0000);  // one cell, scrolled down: cleared in colour 3
  ExpectCell(0, 0, ' ', 3, 3);
  ExpectCell(1, 0, ' ', 6, 6);
}

TEST(Font8x14, GeneratedFromTheConsoleFontInCodePage866) {
  auto ink = [](uint8_t ch) {
    int rows = 0;
    for (uint8_t line : kFont8x14[ch]) rows += line != 0;
    return rows;
  };
  auto same = [](uint8_t a, uint8_t b) {
    return std::equal(std::begin(kFont8x14[a]), std::end(kFont8x14[a]), std::begin(kFont8x14[b]));
  };
  EXPECT_GE(ink('A'), 6);
  EXPECT_GE(ink(0x80), 6);  // Cyrillic А
  EXPECT_EQ(ink(' '), 0);
  EXPECT_EQ(ink(0x00), 0);
  EXPECT_FALSE(same(0x80, 0x81));  // А, Б
  EXPECT_FALSE(same(0x80, 0xA0));  // А, а
  EXPECT_FALSE(same(0xE0, 0xEF));  // р, я
  EXPECT_FALSE(same('A', 'B'));
  EXPECT_GE(ink(0x01), 6);   // the control range shows its pictures
  EXPECT_EQ(ink(0xB3), 14);  // │ runs the full height of the cell
  for (uint8_t line : kFont8x14[0xDB]) EXPECT_EQ(line, 0xFF);                              // █
  EXPECT_EQ(std::count(std::begin(kFont8x14[0xC4]), std::end(kFont8x14[0xC4]), 0xFF), 1);  // ─
}

}  // namespace
}  // namespace mv
