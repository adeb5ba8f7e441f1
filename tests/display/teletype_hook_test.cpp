// The windowed video handler: cursor positions relative to the window, the
// teletype's wrap and scroll inside it, the mark of function 0Fh, and what it
// passes on to the handler before it.
#include "display/teletype_hook.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"
#include "support/registers.h"

namespace mv {
namespace {

// Columns 10..19, rows 5..8.
constexpr uint8_t kLeft = 10, kTop = 5, kRight = 19, kBottom = 8;

class TeletypeHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.interrupts.set_vector(0x10, bios_);
    TeletypeHookInit();
    ASSERT_TRUE(InstallWindowedVideoHandler());
    SetTeletypeWindow(kLeft, kTop, kRight, kBottom);
    // A different character in every cell, so any move of text shows.
    for (int cell = 0; cell < 80 * 25; ++cell) {
      machine_.ega.text[size_t(2 * cell)] = uint8_t('a' + cell % 26);
      machine_.ega.text[size_t(2 * cell + 1)] = 0x07;
    }
    screen_ = machine_.ega.text;
  }

  void Put(const std::string& text) {
    for (char c : text) Int10(uint16_t(0x0E00 | uint8_t(c)), 0x0007);
  }
  void PlaceAbsolute(int col, int row) {
    machine_.memory.write8(lowmem::kBiosCursorPage0, uint8_t(col));
    machine_.memory.write8(lowmem::kBiosCursorPage0 + 1, uint8_t(row));
  }
  std::pair<int, int> Cursor() const {
    return {machine_.memory.read8(lowmem::kBiosCursorPage0),
            machine_.memory.read8(lowmem::kBiosCursorPage0 + 1)};
  }
  uint8_t& CharAt(int col, int row) { return machine_.ega.text[size_t(2 * (row * 80 + col))]; }

  // The text screen is the one from SetUp with the window scrolled up `times`
  // lines (blank lines of attribute 0 coming in at the bottom).
  void ExpectScrolled(int times) {
    auto expected = screen_;
    for (int t = 0; t < times; ++t) {
      const auto before = expected;
      for (int row = kTop; row <= kBottom; ++row)
        for (int col = kLeft; col <= kRight; ++col) {
          const size_t to = size_t(2 * (row * 80 + col));
          const size_t from = size_t(2 * ((row + 1) * 80 + col));
          expected[to] = row < kBottom ? before[from] : ' ';
          expected[to + 1] = row < kBottom ? before[from + 1] : 0;
        }
    }
    EXPECT_TRUE(machine_.ega.text == expected);
  }

  Machine machine_;
  CurrentMachine current_{machine_};
  const test::Interrupt Int10{machine_, 0x10};
  const FarPtr bios_ = machine_.interrupts.vector(0x10);
  TextMemory::Array screen_{};
};

TEST_F(TeletypeHookTest, StartUpOnlyRecordsTheVector) {
  Machine fresh;
  CurrentMachine current(fresh);
  const FarPtr bios = fresh.interrupts.vector(0x10);
  TeletypeHookInit();
  EXPECT_EQ(PreviousVideoHandler, bios);
  EXPECT_EQ(fresh.interrupts.vector(0x10), bios);
  Regs regs;
  regs.ax = 0x0F00;
  fresh.intr(0x10, regs);
  EXPECT_NE(regs.cx, 0x1234);
  EXPECT_EQ(TeletypeWindow.Right, 0);
}

TEST_F(TeletypeHookTest, SetCursorIsRelativeToTheWindowWrapsAndScrollsOnce) {
  struct Case {
    uint8_t row, col;
    int abs_col, abs_row, scrolls;
  };
  const Case cases[] = {
      {0, 0, 10, 5, 0},  {2, 3, 13, 7, 0},
      {0, 10, 10, 6, 0},                     // one past the right edge: the start of the second row
      {3, 9, 19, 8, 0},  {3, 10, 10, 8, 1},  // past the bottom-right cell
      {7, 4, 14, 8, 1},  // far below the window: one scroll, then the bottom row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << int(c.row) << " column " << int(c.col));
    SetUp();
    const Regs r = Int10(0x0200, 0xAB00, 0xCDEF, uint16_t(c.row << 8 | c.col));
    EXPECT_EQ(Cursor(), std::make_pair(c.abs_col, c.abs_row));
    EXPECT_EQ(r.dx, uint16_t(c.abs_row << 8 | c.abs_col));
    EXPECT_EQ(r.ax, 0x0200);
    EXPECT_EQ(r.bx, 0xAB00);
    EXPECT_EQ(r.cx, 0xCDEF);
    ExpectScrolled(c.scrolls);
  }
}

TEST_F(TeletypeHookTest, GetCursorGivesBackTheRelativePositionAndLeavesCx) {
  Int10(0x0200, 0, 0, 0x0206);
  const Regs r = Int10(0x0300, 0, 0xBEEF, 0);
  EXPECT_EQ(r.dx, 0x0206);
  EXPECT_EQ(r.cx, 0xBEEF);
}

TEST_F(TeletypeHookTest, TextWrapsAtTheRightEdgeAndScrollsAtTheBottomRight) {
  Int10(0x0200, 0, 0, 0x0000);
  Put("ABCDEFGHIJKL");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(CharAt(kLeft + i, kTop), 'A' + i);
  EXPECT_EQ(CharAt(kLeft, kTop + 1), 'K');
  EXPECT_EQ(CharAt(kLeft + 1, kTop + 1), 'L');
  EXPECT_EQ(Cursor(), std::make_pair(12, 6));

  SetUp();
  Int10(0x0200, 0, 0, 0x0309);
  const Regs r = Int10(0x0E00 | 'Z', 0x0007, 0, 0x4242);
  EXPECT_EQ(r.dx, 0x4242);
  EXPECT_EQ(Cursor(), std::make_pair(int(kLeft), int(kBottom)));
  // Written in the corner, then moved up with the window.
  screen_[size_t(2 * (kBottom * 80 + kRight))] = 'Z';
  ExpectScrolled(1);
}

TEST_F(TeletypeHookTest, BackspaceStopsAtTheLeftEdgeAndBlanksTheCellItLeavesFor) {
  PlaceAbsolute(kLeft, 6);
  Put("\b");
  EXPECT_EQ(Cursor(), std::make_pair(int(kLeft), 6));
  ExpectScrolled(0);

  PlaceAbsolute(13, 6);
  Put("\b");
  EXPECT_EQ(Cursor(), std::make_pair(12, 6));
  EXPECT_EQ(CharAt(12, 6), ' ');
  EXPECT_EQ(CharAt(13, 6), screen_[size_t(2 * (6 * 80 + 13))]);
}

TEST_F(TeletypeHookTest, CarriageReturnGoesDownAndLineFeedGoesToTheLeftEdge) {
  struct Case {
    const char* text;
    int col, row;
    int end_col, end_row, scrolls;
  };
  const Case cases[] = {
      {"\r", 14, 6, 14, 7, 0},
      {"\n", 14, 6, 10, 6, 0},
      {"\r\n", 14, 6, 10, 7, 0},
      {"\n\r", 14, 6, 10, 7, 0},
      {"\r", 14, kBottom, 14, kBottom, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.text[0]) << " at " << c.col << ", " << c.row);
    SetUp();
    PlaceAbsolute(c.col, c.row);
    Put(c.text);
    EXPECT_EQ(Cursor(), std::make_pair(c.end_col, c.end_row));
    ExpectScrolled(c.scrolls);
  }
}

TEST_F(TeletypeHookTest, GetModeCarriesTheMarkAndSetModeIsIgnored) {
  const Regs r = Int10(0x0F00);
  EXPECT_EQ(r.al(), VideoBios::kModeText);
  EXPECT_EQ(r.ah(), 80);
  EXPECT_EQ(r.cx, 0x1234);
  EXPECT_EQ(r.dx, 0x5678);
  Int10(0x0010);
  EXPECT_EQ(machine_.video_bios.mode(), VideoBios::kModeText);
  ExpectScrolled(0);
}

TEST_F(TeletypeHookTest, ScrollCornersAreMovedIntoTheWindow) {
  Int10(0x0601, 0x0000, 0x0000, 0x3030);
  ExpectScrolled(1);
}

TEST_F(TeletypeHookTest, OtherFunctionsReachTheBiosUnchanged) {
  PlaceAbsolute(30, 20);
  Int10(0x0A00 | 'Q', 0x0000, 1);
  EXPECT_EQ(CharAt(30, 20), 'Q');
  Int10(0x1000, 0x3F02);  // palette register 2
  EXPECT_EQ(machine_.ega.palette[2], 0x3F);
}

TEST_F(TeletypeHookTest, AHandlerThatWouldChainToItselfIsRefusedAndNeverLoops) {
  TeletypeHookInit();  // now the vector is the windowed handler itself
  EXPECT_EQ(PreviousVideoHandler, WindowedVideoHandlerAddress());
  EXPECT_FALSE(InstallWindowedVideoHandler());
  const Regs r = Int10(0x0F00, 0, 0xAAAA, 0xBBBB);
  EXPECT_EQ(r.cx, 0x1234);
  EXPECT_EQ(r.dx, 0x5678);
  PreviousVideoHandler = bios_;
  RemoveWindowedVideoHandler();
  EXPECT_EQ(machine_.interrupts.vector(0x10), bios_);
}

}  // namespace
}  // namespace mv
