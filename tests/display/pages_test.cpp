// The page copy through the adapter's latches, and OrderPair.
#include "display/pages.h"

#include <gtest/gtest.h>

#include <set>

#include "machine/machine.h"

namespace mv {
namespace {

constexpr uint32_t kPage1 = 0x8000;
constexpr uint32_t kRow = 80;
constexpr uint32_t kPageBytes = 350 * kRow;

uint8_t Pattern(int plane, uint32_t offset) {
  return uint8_t(offset * 7 + plane * 61 + 1);
}

std::set<uint32_t> Columns(uint32_t first, uint32_t last) {
  std::set<uint32_t> columns;
  for (uint32_t c = first; c <= last; ++c) columns.insert(c);
  return columns;
}

class CopyPageRectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Regs set_mode;
    set_mode.ax = 0x0010;  // 640 x 350 graphics: all four planes take writes
    machine_.intr(0x10, set_mode);
    // Distinct bytes everywhere, and page 1 unlike page 0.
    for (int p = 0; p < 4; ++p)
      for (uint32_t o = 0; o < Ega::kPlaneSize; ++o) ega().planes[p][o] = Pattern(p, o);
    for (int p = 0; p < 4; ++p)
      for (uint32_t o = 0; o < kPageBytes; ++o)
        ega().planes[p][kPage1 + o] = uint8_t(~Pattern(p, o));
    before_ = ega().planes;
  }

  Ega& ega() { return machine_.ega; }

  // Checks that exactly the given byte columns of rows y1..y2 were copied
  // from one page to the other, in all four planes, and nothing else changed.
  void ExpectCopied(uint32_t from, uint32_t to, std::set<uint32_t> columns, uint32_t y1,
                    uint32_t y2) {
    int wrong = 0;
    for (int p = 0; p < 4; ++p) {
      for (uint32_t o = 0; o < Ega::kPlaneSize; ++o) {
        uint8_t expected = before_[p][o];
        if (o >= to && o < to + kPageBytes) {
          const uint32_t row = (o - to) / kRow, column = (o - to) % kRow;
          if (row >= y1 && row <= y2 && columns.count(column))
            expected = before_[p][from + (o - to)];
        }
        if (ega().planes[p][o] != expected && ++wrong <= 5)
          ADD_FAILURE() << "plane " << p << " offset " << std::hex << o;
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  Machine machine_;
  CurrentMachine current_{machine_};
  decltype(Ega::planes) before_{};
};

TEST_F(CopyPageRectTest, WidensToWholeByteColumns) {
  struct Case {
    uint16_t x1, x2;
    std::set<uint32_t> columns;
  };
  const Case cases[] = {
      {3, 8, {0, 1}},
      {3, 9, {0, 1, 2}},
      {8, 15, {1, 2}},
      {16, 16, {2}},
      {0, 7, {0, 1}},
      {100, 200, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
      {600, 632, {75, 76, 77, 78, 79}},
      {13, 300, Columns(1, 38)},
      {24, 151, Columns(3, 19)},
      {40, 71, Columns(5, 9)},
      {0, 639, Columns(0, 79)},
  };
  for (const Case& c : cases) {
    SetUp();
    SCOPED_TRACE(testing::Message() << "x " << c.x1 << ".." << c.x2);
    CopyPageRect(0, 1, c.x1, 10, c.x2, 12);
    ExpectCopied(0, kPage1, c.columns, 10, 12);
  }
}

TEST_F(CopyPageRectTest, OnlyTheTargetPageDecidesTheDirection) {
  CopyPageRect(1, 0, 40, 0, 47, 349);
  ExpectCopied(kPage1, 0, {5, 6}, 0, 349);
  SetUp();
  CopyPageRect(7, 0, 40, 5, 47, 5);
  ExpectCopied(kPage1, 0, {5, 6}, 5, 5);
}

TEST_F(CopyPageRectTest, EmptyWhenTheCornersAreReversed) {
  CopyPageRect(0, 1, 100, 20, 200, 19);
  ExpectCopied(0, kPage1, {}, 0, 0);
  CopyPageRect(0, 1, 200, 20, 100, 30);
  ExpectCopied(0, kPage1, {}, 0, 0);
}

TEST_F(CopyPageRectTest, StaysOnThePageWhenTheCallerDoesNot) {
  CopyPageRect(0, 1, 630, 348, 700, 400);
  ExpectCopied(0, kPage1, {78, 79}, 348, 349);
}

TEST_F(CopyPageRectTest, GoesThroughTheLatchesAndRestoresTheModeRegister) {
  for (uint8_t mode : {0x00, 0x02, 0x03, 0x0A}) {
    SetUp();
    SCOPED_TRACE(testing::Message() << "mode " << int(mode));
    ega().out(port::kGcIndex, 5);
    ega().out(port::kGcData, mode);
    ega().out(port::kGcIndex, 8);  // an index the copy must not rely on
    CopyPageRect(0, 1, 0, 3, 8, 3);
    ExpectCopied(0, kPage1, {0, 1}, 3, 3);
    EXPECT_EQ(ega().gc.mode, mode);
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(ega().latches[p], before_[p][3 * kRow + 1]) << "the last byte read, plane " << p;
  }
}

TEST_F(CopyPageRectTest, WritesOnlyThePlanesTheMapMaskEnables) {
  ega().out(port::kSeqIndex, 2);
  ega().out(port::kSeqData, 0x05);
  CopyPageRect(0, 1, 16, 7, 343, 9);
  for (int p = 0; p < 4; ++p) {
    for (uint32_t row = 6; row <= 10; ++row) {
      for (uint32_t column = 0; column < kRow; ++column) {
        const uint32_t at = row * kRow + column;
        const bool copied =
            (p == 0 || p == 2) && row >= 7 && row <= 9 && column >= 2 && column <= 43;
        ASSERT_EQ(ega().planes[p][kPage1 + at], copied ? before_[p][at] : before_[p][kPage1 + at])
            << "plane " << p << " row " << row << " column " << column;
      }
    }
    EXPECT_EQ(ega().latches[p], before_[p][9 * kRow + 43]) << "plane " << p;
  }
}

TEST(OrderPairTest, PutsTheSmallerFirst) {
  const uint16_t cases[][2] = {{1, 2}, {2, 1}, {5, 5}, {0, 0xFFFF}, {0xFFFF, 0}};
  for (const auto& c : cases) {
    uint16_t a = c[0], b = c[1];
    OrderPair(a, b);
    EXPECT_EQ(a, std::min(c[0], c[1]));
    EXPECT_EQ(b, std::max(c[0], c[1]));
  }
}

}  // namespace
}  // namespace mv
