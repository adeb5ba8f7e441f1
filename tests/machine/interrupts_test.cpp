#include "machine/interrupts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "machine/memory.h"

namespace mv {
namespace {

TEST(Interrupts, AHandlerThatInstallsOthersWhileItRunsGoesOnWithItsOwnState) {
  Memory memory;
  Interrupts interrupts(memory);
  std::vector<FarPtr> installed;
  std::vector<int> seen;
  const std::vector<int> own = {1, 2, 3};
  // Enough new handlers for the table to grow under the running one.
  interrupts.set_vector(0x60, interrupts.install([&, own](Regs& r) {
    for (int i = 0; i < 200; ++i)
      installed.push_back(interrupts.install([&seen, i](Regs&) { seen.push_back(i); }));
    for (int v : own) seen.push_back(v);
    r.ax = 0x1234;
  }));
  Regs regs;
  interrupts.raise(0x60, regs);
  EXPECT_EQ(regs.ax, 0x1234);
  EXPECT_EQ(seen, own);
  seen.clear();
  interrupts.call(installed[150], regs);
  EXPECT_EQ(seen, std::vector<int>{150});
}

TEST(Interrupts, AddressesComingRoundSkipTheHandlersInPlaceUntilNoneIsLeft) {
  Memory memory;
  Interrupts interrupts(memory);
  int first_calls = 0;
  const FarPtr first = interrupts.install([&](Regs&) { ++first_calls; });
  EXPECT_EQ(first, (FarPtr{0x1000, 0xF000}));
  for (int i = 1; i < 0xF00; ++i) interrupts.install([](Regs&) {});
  // The offsets come round to 0 and go on below the first handler's.
  int late_calls = 0;
  EXPECT_EQ(interrupts.install([&](Regs&) { ++late_calls; }), (FarPtr{0x0000, 0xF000}));
  for (int i = 1; i < 0x100; ++i) interrupts.install([](Regs&) {});
  Regs regs;
  interrupts.call(first, regs);
  interrupts.call(FarPtr{0x0000, 0xF000}, regs);
  EXPECT_EQ(first_calls, 1);
  EXPECT_EQ(late_calls, 1);
  EXPECT_THROW(interrupts.install([](Regs&) {}), std::length_error);
  interrupts.call(first, regs);
  EXPECT_EQ(first_calls, 2);
}

}  // namespace
}  // namespace mv
