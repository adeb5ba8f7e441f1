// Placeholder until the video BIOS lands.
#include "machine/video_bios.h"
#include "machine/machine.h"
namespace mv {
void VideoBios::handle(Regs&) {}
void VideoBios::set_mode(uint8_t mode) { m_.memory.write8(lowmem::kBiosVideoMode, mode); }
uint8_t VideoBios::mode() const { return m_.memory.read8(lowmem::kBiosVideoMode); }
void VideoBios::render_text(uint8_t*) const {}
}  // namespace mv
