#pragma once
// A fresh virtual PC in mode 10h with the graphics stand-in started, for the
// display services' tests.
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace mv::test {

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphReset();
    int driver = gfx::kEga, mode = gfx::kEgaHi;
    InitGraph(driver, mode, "");
    ASSERT_EQ(GraphResult(), gfx::grOk);
  }
  void TearDown() override { GraphReset(); }

  Ega& ega() { return machine_.ega; }
  uint8_t Pixel(int x, int y, int page = 0) const {
    return machine_.ega.pixel(uint32_t(page) * Ega::kPageSize, x, y);
  }

  Machine machine_;
  CurrentMachine current_{machine_};
};

}  // namespace mv::test
