#include "machine/heap.h"

#include <gtest/gtest.h>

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
