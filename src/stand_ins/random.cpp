#include "stand_ins/random.h"

namespace mv {

uint32_t RandSeed = 0;

namespace {
// A full-period generator modulo 2^32 (the multiplier is 1 mod 4, the increment odd).
constexpr uint32_t kMultiplier = 1664525u;
constexpr uint32_t kIncrement = 1013904223u;
}  // namespace

uint16_t Random(uint16_t range) {
  RandSeed = RandSeed * kMultiplier + kIncrement;
  // The seed's high bits are the better ones: scale them into the range.
  return uint16_t((uint64_t{RandSeed} * range) >> 32);
}

}  // namespace mv
