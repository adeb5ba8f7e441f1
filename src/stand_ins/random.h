#pragma once
// The run-time library's pseudo-random numbers: a linear congruential
// generator over one 32-bit seed. The sequence depends on RandSeed alone, so
// setting the same seed again repeats it number for number.
#include <cstdint>

namespace mv {

// The generator's state; each Random call moves it one step.
extern uint32_t RandSeed;

// A number in 0 .. range - 1 (0 when range is 0).
uint16_t Random(uint16_t range);

}  // namespace mv
