// The run-time's pseudo-random numbers: in range, spread over it, and the
// same sequence again from the same seed.
#include "stand_ins/random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace mv {
namespace {

std::vector<uint16_t> Draw(uint32_t seed, uint16_t range, int count) {
  RandSeed = seed;
  std::vector<uint16_t> values;
  for (int i = 0; i < count; ++i) values.push_back(Random(range));
  return values;
}

TEST(RandomTest, ASeedRepeatsItsSequenceAndOtherSeedsGiveOthers) {
  const std::vector<uint16_t> first = Draw(2024, 1000, 200);
  EXPECT_EQ(Draw(2024, 1000, 200), first);
  EXPECT_NE(Draw(2025, 1000, 200), first);
}

TEST(RandomTest, ValuesStayInTheirRangeAndCoverItEvenly) {
  for (uint16_t range :
       {uint16_t(1), uint16_t(2), uint16_t(7), uint16_t(80), uint16_t(350), uint16_t(65535)})
    for (uint16_t v : Draw(1, range, 5000)) ASSERT_LT(v, range) << range;
  EXPECT_EQ(Draw(5, 0, 3), (std::vector<uint16_t>{0, 0, 0}));

  std::array<int, 10> counts{};
  for (uint16_t v : Draw(77, 10, 20000)) ++counts[v];
  for (int c : counts) {
    EXPECT_GT(c, 1800);
    EXPECT_LT(c, 2200);
  }
  // Consecutive draws are not tied to each other, as the dissolve's column
  // and row pairs need: every pair of a 4 x 4 grid comes up.
  RandSeed = 3;
  std::array<int, 16> pairs{};
  for (int i = 0; i < 4000; ++i) {
    const int a = Random(4);
    ++pairs[size_t(a * 4 + Random(4))];
  }
  for (int c : pairs) EXPECT_GT(c, 150);
}

}  // namespace
}  // namespace mv
