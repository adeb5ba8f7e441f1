#include "machine/heap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "machine/termination.h"

namespace mv {
namespace {

TEST(Heap, BudgetAndExhaustionIsRunError203) {
  Heap heap(1024);
  void* a = heap.get(1000);
  EXPECT_EQ(heap.in_use(), 1000u);
  try {
    heap.get(100);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.exit_code, 203);
  }
  heap.release(a, 1000);
  EXPECT_EQ(heap.in_use(), 0u);
}

TEST(Heap, BlocksForOverwriteShareTheBudgetAndOnlyPlainBlocksAreZeroed) {
  Heap heap(4096);
  for (int round = 0; round < 3; ++round) {
    // Memory given back dirty and taken again is 0 in a plain block.
    auto* plain = static_cast<uint8_t*>(heap.get(1000));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(plain[i], 0) << "round " << round << " byte " << i;
    std::memset(plain, 0x5A, 1000);
    void* image = heap.get_for_overwrite(3000);
    EXPECT_EQ(heap.in_use(), 4000u);
    EXPECT_THROW(heap.get_for_overwrite(97), RunError);
    EXPECT_THROW(heap.release(image, 2999), RunError);
    heap.release(image, 3000);
    heap.release(plain, 1000);
    EXPECT_EQ(heap.in_use(), 0u);
  }
}

TEST(Heap, ReleaseWithAnotherSizeIsCaught) {
  Heap heap;
  void* a = heap.get(57);
  EXPECT_EQ(heap.in_use(), 64u);  // 8-byte units
  EXPECT_THROW(heap.release(a, 56), RunError);
  int local = 0;
  EXPECT_THROW(heap.release(&local, 4), RunError);
  heap.release(a, 57);
  EXPECT_EQ(heap.blocks(), 0u);
}

}  // namespace
}  // namespace mv
