#include "host/zero_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace mv {
namespace {

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 7 + 3);
  return bytes;
}

// Taking pages early must keep what they hold, inside the range and on the
// pages it shares with its neighbours.
TEST(ZeroPages, PopulatingKeepsContents) {
  const std::vector<uint8_t> expected = Pattern(200'000);
  std::vector<uint8_t> heap = expected;
  PopulateForWriting(heap.data() + 1'001, 150'000);
  PopulateForWriting(heap.data(), heap.size());
  PopulateForWriting(heap.data() + 5, 0);
  EXPECT_TRUE(heap == expected);

  ZeroPages pages(1 << 20);
  std::memcpy(static_cast<uint8_t*>(pages.data()) + 4'000, expected.data(), expected.size());
  pages.populate(3'000, 300'000);
  PopulateForWriting(static_cast<uint8_t*>(pages.data()) + 4'095, 10);
  EXPECT_EQ(
      std::memcmp(static_cast<uint8_t*>(pages.data()) + 4'000, expected.data(), expected.size()),
      0);
  const auto* bytes = static_cast<const uint8_t*>(pages.data());
  EXPECT_EQ(bytes[3'999], 0);
  EXPECT_EQ(bytes[(1 << 20) - 1], 0);
}

}  // namespace
}  // namespace mv
