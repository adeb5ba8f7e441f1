// Placeholder until the adapter lands.
#include "machine/ega.h"
namespace mv {
Ega::Ega() { reset_registers(); }
void Ega::reset_registers() { palette = kDefaultPalette; gc = {}; seq = {}; crtc = {}; touch(); }
uint8_t Ega::in(uint16_t) { return 0xFF; }
void Ega::out(uint16_t, uint8_t) {}
uint8_t Ega::read(uint16_t) { return 0; }
void Ega::write(uint16_t, uint8_t) {}
uint32_t Ega::rgb_of(uint8_t) { return 0; }
uint8_t Ega::pixel(uint32_t, int, int) const { return 0; }
}  // namespace mv
