#pragma once
// The step code: the word at 0000:04F2 that the host watches as the learner
// moves on. The module writes it and never reads it.
#include <cstdint>

namespace mv {

// Writes High x 256 + Low in one 16-bit store.
void SetStepMarker(uint8_t high, uint8_t low);
inline void SetStepMarker(uint16_t code) { SetStepMarker(uint8_t(code >> 8), uint8_t(code)); }

}  // namespace mv
