// Transition effects and the cell copies under them: which cells of page 0
// each effect replaces by page 1 (and that it touches no other), the order of
// its steps where that is the point, the dissolve's random phase, and the
// start-up.
#include "display/transitions.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "machine/machine.h"
#include "stand_ins/pcx.h"
#include "stand_ins/random.h"

namespace mv {
namespace {

constexpr int kPage = int(Ega::kPageSize);
constexpr int kRow = 80;

int Cell(int col, int row) {
  return kRow * row + col;
}

// Takes page 0 apart at every wait: records which cells were copied since the
// last one and clears them again, so each step shows exactly its own cells.
class StepRecorder : public NullFrontEnd {
 public:
  explicit StepRecorder(Ega& ega) : ega_(ega) {}
  void sleep_ms(uint32_t ms) override {
    NullFrontEnd::sleep_ms(ms);
    steps.push_back(Take());
  }
  std::set<int> Take() {
    std::set<int> cells;
    for (int o = 0; o < kPage; ++o) {
      if (!ega_.planes[0][size_t(o)]) continue;
      cells.insert(o);
      for (auto& plane : ega_.planes) plane[size_t(o)] = 0;
    }
    return cells;
  }
  std::vector<std::set<int>> steps;

 private:
  Ega& ega_;
};

std::set<int> Block(int col, int row, int cols, int rows) {
  std::set<int> cells;
  for (int r = row; r < row + rows; ++r)
    for (int c = col; c < col + cols; ++c) cells.insert(Cell(c, r));
  return cells;
}

class TransitionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Regs regs;
    regs.ax = 0x0010;
    machine_.intr(0x10, regs);
    TransitionsInit();
    Fill();
  }

  // Page 0 all 0; page 1 a different byte in every cell and plane, never 0 in
  // plane 0, up to the end of its 32 KiB (past the screen too).
  void Fill() {
    for (int p = 0; p < 4; ++p)
      for (int o = 0; o < kPage; ++o) {
        ega().planes[size_t(p)][size_t(o)] = 0;
        ega().planes[size_t(p)][size_t(kPage + o)] = Page1Byte(p, o);
      }
  }
  static uint8_t Page1Byte(int plane, int offset) {
    return plane == 0 ? uint8_t(offset % 251 + 1) : uint8_t(offset * 7 + plane * 61);
  }

  Ega& ega() { return machine_.ega; }
  uint64_t Waits() { return machine_.frontend->now_ms(); }

  // Every cell of page 0 holds the page-1 cell that source names, or still 0
  // where it names none; page 1 is untouched.
  void ExpectPage0(const std::function<std::optional<int>(int cell)>& source) {
    int wrong = 0;
    for (int o = 0; o < kPage; ++o) {
      const std::optional<int> from = source(o);
      for (int p = 0; p < 4; ++p) {
        const uint8_t expected = from ? Page1Byte(p, *from) : 0;
        if ((ega().planes[size_t(p)][size_t(o)] != expected ||
             ega().planes[size_t(p)][size_t(kPage + o)] != Page1Byte(p, o)) &&
            ++wrong <= 5)
          ADD_FAILURE() << "plane " << p << " row " << o / kRow << " column " << o % kRow;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  void ExpectCopied(const std::set<int>& cells) {
    ExpectPage0([&](int o) { return cells.count(o) ? std::optional<int>(o) : std::nullopt; });
  }

  Machine machine_;
  CurrentMachine current_{machine_};
};

std::set<int> operator+(std::set<int> a, const std::set<int>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

TEST_F(TransitionsTest, CopyCellsMovesAllFourPlanesOfItsCellsAndLeavesWriteMode0) {
  struct Case {
    int col, row, width, rows;
    std::set<int> cells;
  };
  const Case cases[] = {
      {5, 10, 3, 2, Block(5, 10, 3, 2)},
      {5, 10, 3, 0, Block(5, 10, 3, 1)},  // rows below 1 count as 1
      {5, 10, 3, -4, Block(5, 10, 3, 1)},
      {5, 10, 0, 4, {}},
      {78, 10, 4, 1, Block(78, 10, 2, 1) + Block(0, 11, 2, 1)},  // on into the next row
      // Nothing lands off page 0: not in page 1, not wrapped round to its start.
      {0, 409, 80, 2, Block(0, 409, 48, 1)},
      {0, -2, 80, 3, Block(0, 0, 80, 1)},
      {-3, 0, 5, 1, Block(0, 0, 2, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.col << ", " << c.row << ", " << c.width << ", " << c.rows);
    Fill();
    ega().gc.mode = 0x02;
    CopyCells(c.col, c.row, c.width, c.rows);
    ExpectCopied(c.cells);
    EXPECT_EQ(ega().gc.mode, 0x00);
  }
}

TEST_F(TransitionsTest, CopyCellsFromReadsAtTheSlideSourceOneRowMoreThanAsked) {
  struct Case {
    uint16_t src_col, src_row;
    int col, row, width, rows;
    int cols_copied, rows_copied;
  };
  const Case cases[] = {
      {10, 20, 5, 100, 2, 1, 2, 2},
      {10, 20, 5, 100, 0, 0, 1, 1},  // at least one column and one row
      {10, 20, 5, 100, 3, -5, 3, 1},
      {0, 0, 40, 300, 1, 5, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.rows);
    Fill();
    SlideSrcCol = c.src_col;
    SlideSrcRow = c.src_row;
    CopyCellsFrom(c.col, c.row, c.width, c.rows);
    ExpectPage0([&](int o) -> std::optional<int> {
      const int dc = o % kRow - c.col, dr = o / kRow - c.row;
      if (dc < 0 || dr < 0 || dc >= c.cols_copied || dr >= c.rows_copied) return std::nullopt;
      return Cell(c.src_col + dc, c.src_row + dr);
    });
    EXPECT_EQ(ega().gc.mode, 0x00);
  }
}

// Rectangles in pixels, and the same in cells.
struct Rect {
  uint16_t x1, y1, x2, y2;
};
constexpr Rect kScreen{0, 0, 640, 350};
constexpr Rect kOddRows{16, 20, 96, 33};   // columns 2..11, rows 20..32: W 10, H 13
constexpr Rect kEvenRows{24, 40, 80, 60};  // columns 3..9, rows 40..59: W 7, H 20
constexpr Rect kTall{8, 10, 88, 58};       // columns 1..10, rows 10..57: W 10, H 48
constexpr Rect kNarrow{0, 100, 48, 140};   // columns 0..5, rows 100..139: W 6, H 40

std::set<int> CellsOf(const Rect& r) {
  return Block(r.x1 / 8, r.y1, (r.x2 - r.x1) / 8, r.y2 - r.y1);
}

TEST_F(TransitionsTest, EachEffectReplacesItsCellsAndNoOthers) {
  struct Case {
    const char* name;
    TransitionEffect effect;
    Rect rect;
    uint8_t mode;
    std::set<int> beyond;  // cells past the rectangle that the pattern reaches
    int waits;             // -1: not counted here
  };
  const Case cases[] = {
      {"wipe 1", WipeEffect, kOddRows, 1, {}, 10},
      {"wipe 2", WipeEffect, kEvenRows, 2, {}, 7},
      {"wipe 3", WipeEffect, kScreen, 3, {}, 350},
      {"wipe 4", WipeEffect, kEvenRows, 4, {}, 20},
      {"interlace 1", InterlaceEffect, kOddRows, 1, {}, 13},
      {"interlace 2", InterlaceEffect, kEvenRows, 2, {}, 20},
      {"dissolve", DissolveEffect, kOddRows, 0, {}, 0},
      {"dissolve whole screen", DissolveEffect, kScreen, 7, {}, 0},
      // The last band of 5 rows reaches 2 rows below (modes 1, 2) or above (3, 4).
      {"diagonal 1", DiagonalEffect, kOddRows, 1, Block(2, 33, 10, 2), 30},
      {"diagonal 2", DiagonalEffect, kOddRows, 2, Block(2, 33, 10, 2), 30},
      {"diagonal 3", DiagonalEffect, kOddRows, 3, Block(2, 18, 10, 2), 30},
      {"diagonal 4", DiagonalEffect, kOddRows, 4, Block(2, 18, 10, 2), 30},
      {"diagonal 4, whole bands", DiagonalEffect, kEvenRows, 4, {}, 28},
      // Rings of 29, 21 and 15 cells, then the block.
      {"spiral 1", SpiralEffect, kTall, 1, {}, 65},
      {"spiral 2", SpiralEffect, kTall, 2, {}, 65},
      // The outer ring's bottom band starts at row 344.
      {"spiral 1 whole screen", SpiralEffect, kScreen, 1, Block(0, 350, 80, 2), -1},
      {"slide 1", SlideEffect, kOddRows, 1, Block(2, 33, 10, 1), 0},
      {"slide 2", SlideEffect, kOddRows, 2, Block(2, 33, 10, 1), 0},
      {"slide 3", SlideEffect, kEvenRows, 3, Block(3, 60, 7, 1), 0},
      {"slide 4", SlideEffect, kEvenRows, 4, Block(3, 60, 7, 1), 0},
      {"split 1, odd rows", SplitEffect, kOddRows, 1, {}, 14},
      {"split 1, even rows", SplitEffect, kEvenRows, 1, Block(3, 60, 7, 1), 22},
      {"split 2, even columns", SplitEffect, kOddRows, 2, Block(12, 20, 1, 13), 12},
      {"split 2, odd columns", SplitEffect, kEvenRows, 2, {}, 8},
      {"box 1", BoxEffect, kNarrow, 1, {}, 3},
      {"box 1 whole screen", BoxEffect, kScreen, 1, {}, 40},
      {"box 2 whole screen", BoxEffect, kScreen, 2, {}, 41},
      // An odd W rounds the half up, so the widest box is one column too wide.
      {"box 2, odd columns", BoxEffect, kEvenRows, 2, Block(10, 44, 1, 16), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const uint64_t waits_before = Waits();
    c.effect(c.rect.x1, c.rect.y1, c.rect.x2, c.rect.y2, c.mode);
    ExpectCopied(CellsOf(c.rect) + c.beyond);
    if (c.waits >= 0) {
      EXPECT_EQ(Waits() - waits_before, uint64_t(c.waits));
    }
    EXPECT_EQ(ega().gc.mode, 0x00);
  }
}

TEST_F(TransitionsTest, BlindsLeaveTheTopRowAndDropShiftsByOneRow) {
  BlindsEffect(kEvenRows.x1, kEvenRows.y1, kEvenRows.x2, kEvenRows.y2, 0);
  ExpectCopied(Block(3, 41, 7, 19));
  EXPECT_EQ(Waits(), 19u);

  for (uint8_t mode : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "drop " << int(mode));
    Fill();
    DropEffect(kOddRows.x1, kOddRows.y1, kOddRows.x2, kOddRows.y2, mode);
    // Each row of the rectangle shows the page-1 row below it.
    const std::set<int> rect = CellsOf(kOddRows);
    ExpectPage0([&](int o) { return rect.count(o) ? std::optional<int>(o + kRow) : std::nullopt; });
  }
}

TEST_F(TransitionsTest, ModesAnEffectDoesNotHaveDoNothing) {
  const std::pair<TransitionEffect, uint8_t> cases[] = {
      {WipeEffect, 0},   {WipeEffect, 5},  {InterlaceEffect, 3}, {DiagonalEffect, 5},
      {SpiralEffect, 3}, {SlideEffect, 0}, {SlideEffect, 5},     {DropEffect, 3},
      {SplitEffect, 3},  {BoxEffect, 3},
  };
  for (const auto& [effect, mode] : cases) {
    effect(0, 0, 640, 350, mode);
    ExpectCopied({});
    EXPECT_EQ(Waits(), 0u);
  }
}

TEST_F(TransitionsTest, WipeAndInterlaceStepsComeInTheirOrder) {
  StepRecorder recorder(ega());
  machine_.set_frontend(&recorder);
  struct Case {
    TransitionEffect effect;
    uint8_t mode;
    Rect rect;
    std::vector<std::set<int>> steps;
  };
  auto row = [](int r) { return Block(0, r, 2, 1); };
  auto column = [](int c) { return Block(c, 0, 1, 2); };
  const Rect five_rows{0, 0, 16, 5};
  const Rect three_columns{0, 0, 24, 2};
  const Case cases[] = {
      {InterlaceEffect, 1, five_rows, {row(0), row(2), row(4), row(3), row(1)}},
      {InterlaceEffect, 2, five_rows, {row(3), row(1), row(0), row(2), row(4)}},
      {WipeEffect, 1, three_columns, {column(0), column(1), column(2)}},
      {WipeEffect, 2, three_columns, {column(2), column(1), column(0)}},
      {WipeEffect, 3, five_rows, {row(0), row(1), row(2), row(3), row(4)}},
      {WipeEffect, 4, five_rows, {row(4), row(3), row(2), row(1), row(0)}},
  };
  for (const Case& c : cases) {
    recorder.steps.clear();
    c.effect(c.rect.x1, c.rect.y1, c.rect.x2, c.rect.y2, c.mode);
    EXPECT_EQ(recorder.steps, c.steps);
  }
  machine_.set_frontend(nullptr);
}

TEST_F(TransitionsTest, TheWholeScreenSpiralHas22RingsThenOneBlock) {
  StepRecorder recorder(ega());
  machine_.set_frontend(&recorder);
  SpiralEffect(0, 0, 640, 350, 1);
  const std::set<int> last_block = recorder.Take();
  machine_.set_frontend(nullptr);

  // Clockwise, each ring begins with the top band's left cell, one column in
  // and one band down from the ring around it, and its top band is as wide
  // as the ring.
  int rings = 0;
  for (size_t i = 0; i < recorder.steps.size(); ++i) {
    if (recorder.steps[i] != Block(rings, 8 * rings, 1, 8)) continue;
    const int width = 80 - 2 * rings;
    ASSERT_LE(i + size_t(width), recorder.steps.size());
    for (int c = 0; c < width; ++c)
      EXPECT_EQ(recorder.steps[i + size_t(c)], Block(rings + c, 8 * rings, 1, 8)) << rings;
    ++rings;
  }
  EXPECT_EQ(rings, 22);
  // 38 byte columns and 24 rows from the last ring's top-left corner.
  EXPECT_EQ(last_block, Block(21, 168, 38, 24));
}

TEST_F(TransitionsTest, DissolveDrawsDistinctRandomCellsAndASeedRepeatsThem) {
  auto cells_of = [](int w, int h, uint32_t seed) {
    RandSeed = seed;
    std::vector<int> order;
    DissolveCells(w, h, [&](int c, int r) {
      EXPECT_TRUE(c >= 0 && c < w && r >= 0 && r < h) << c << ", " << r;
      order.push_back(r * w + c);
    });
    return order;
  };
  const std::vector<int> whole = cells_of(80, 350, 12345);
  EXPECT_EQ(whole.size(), 27986u);
  EXPECT_EQ(std::set<int>(whole.begin(), whole.end()).size(), whole.size());
  EXPECT_EQ(cells_of(80, 350, 12345), whole);
  EXPECT_NE(cells_of(80, 350, 54321), whole);

  const std::vector<int> small = cells_of(3, 7, 99);
  EXPECT_EQ(small.size(), 21u);  // fewer than 2000 cells: none left to the final copy
  EXPECT_EQ(std::set<int>(small.begin(), small.end()).size(), 21u);
  EXPECT_TRUE(cells_of(0, 7, 1).empty());
  EXPECT_TRUE(cells_of(81, 350, 1).empty());  // more than the bitmap holds

  // The effect draws its random cells from this very order.
  cells_of(80, 350, 777);
  const uint32_t seed_after_phase = RandSeed;
  RandSeed = 777;
  DissolveEffect(0, 0, 640, 350, 0);
  EXPECT_EQ(RandSeed, seed_after_phase);
}

TEST_F(TransitionsTest, StartUpFillsTheTableInOrderAndSelectsTheEgaDisplay) {
  StepDelay = 9;
  SpiralBand = BoxBand = 3;
  SlideSrcCol = SlideSrcRow = 5;
  TransitionEffects = {};
  PcxKitInit();
  EXPECT_EQ(PcxDisplay("none.pcx", 0, 0, 0), pcxerr::kUnsupported);  // no display type yet
  TransitionsInit();
  EXPECT_EQ(PcxDisplay("none.pcx", 0, 0, 0), pcxerr::kFileNotFound);
  const std::array<TransitionEffect, 10> order = {
      WipeEffect,  InterlaceEffect, DissolveEffect, DiagonalEffect, SpiralEffect,
      SlideEffect, DropEffect,      SplitEffect,    BlindsEffect,   BoxEffect};
  EXPECT_EQ(TransitionEffects, order);
  EXPECT_EQ(StepDelay, 1);
  EXPECT_EQ(SpiralBand, 8);
  EXPECT_EQ(BoxBand, 8);
  EXPECT_EQ(SlideSrcCol, 0);
  EXPECT_EQ(SlideSrcRow, 0);
  BoxEffect(0, 0, 640, 350, 2);
  EXPECT_EQ(BoxBand, 4);
}

}  // namespace
}  // namespace mv
