// Ega::move_bytes against the reads and writes it stands for, one pair at a
// time, on twin adapters: the planes and the latches must end the same
// whichever path the move takes.
#include <gtest/gtest.h>

#include <string>

#include "machine/ega.h"

namespace mv {
namespace {

struct MoveCase {
  std::string name;
  uint8_t mode;      // graphics controller register 5
  uint8_t map_mask;  // sequencer register 2
  uint16_t from, to, count;
};

void Program(Ega& ega, const MoveCase& c) {
  ega.graphics_mode = true;
  ega.reset_registers();
  for (int p = 0; p < 4; ++p)
    for (uint32_t i = 0; i < Ega::kPlaneSize; ++i)
      ega.planes[p][i] = uint8_t(i * (2 * p + 3) ^ (i >> 8) ^ (p << 6));
  ega.out16(port::kGcIndex, uint16_t(c.mode << 8 | 5));
  ega.out16(port::kSeqIndex, uint16_t(c.map_mask << 8 | 2));
  ega.out16(port::kGcIndex, 0x3C08);  // a bit mask, which write mode 1 ignores
  ega.out16(port::kGcIndex, 0x1003);  // OR with the latches in the other modes
}

TEST(EgaMoveBytes, EndsAsTheReadsAndWritesInTurnDo) {
  const MoveCase cases[] = {
      {"page_row_down", 0x01, 0x0F, 0x8000 + 80 * 7 + 3, 80 * 7 + 3, 37},
      {"page_row_up", 0x01, 0x0F, 80 * 349, 0x8000 + 80 * 349, 80},
      {"two_planes_only", 0x01, 0x05, 0x8010, 0x0010, 12},
      {"single_byte", 0x01, 0x0F, 0x8000, 0x0000, 1},
      {"nothing", 0x01, 0x0F, 0x8000, 0x0000, 0},
      {"overlap_forward_repeats_bytes", 0x01, 0x0F, 100, 103, 20},
      {"overlap_backward", 0x01, 0x0F, 103, 100, 20},
      {"source_wraps_at_64k", 0x01, 0x0F, 0xFFF0, 0x4000, 40},
      {"destination_wraps_at_64k", 0x01, 0x0F, 0x4000, 0xFFF8, 16},
      {"read_mode_compare_still_latches", 0x09, 0x0F, 0x8100, 0x0100, 30},
      {"write_mode_0_goes_through_the_alu", 0x00, 0x0F, 0x8200, 0x0200, 30},
      {"write_mode_2", 0x02, 0x0B, 0x8300, 0x0300, 30},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ega moved, stepped;
    Program(moved, c);
    Program(stepped, c);
    for (uint32_t i = 0; i < c.count; ++i)
      stepped.write(uint16_t(c.to + i), stepped.read(uint16_t(c.from + i)));
    const uint64_t generation = moved.generation();
    moved.move_bytes(c.from, c.to, c.count);
    EXPECT_EQ(moved.planes, stepped.planes);
    EXPECT_EQ(moved.latches, stepped.latches);
    EXPECT_EQ(moved.generation() != generation, c.count > 0);
  }
}

}  // namespace
}  // namespace mv
