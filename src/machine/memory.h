#pragma once
// Low memory of the virtual PC as plain bytes: the interrupt vector table, the
// BIOS data area and the inter-application communication area. Real-mode
// addresses are data here, never host pointers.
#include <array>
#include <cstdint>

#include "host/zero_pages.h"
#include "machine/types.h"

namespace mv {

namespace lowmem {
constexpr uint32_t kVectorTable = 0x0000;      // 256 far pointers
constexpr uint32_t kBiosVideoMode = 0x0449;    // 0040:0049
constexpr uint32_t kBiosColumns = 0x044A;      // 0040:004A, word
constexpr uint32_t kBiosCursorPage0 = 0x0450;  // 0040:0050 column, 0040:0051 row
constexpr uint32_t kBiosActivePage = 0x0462;   // 0040:0062
constexpr uint32_t kBiosRowsMinus1 = 0x0484;   // 0040:0084
constexpr uint32_t kCommArea = 0x04F0;         // 0040:00F0 .. 0040:00FF
constexpr uint32_t kHostExitCode = 0x04F0;     // 0000:04F0
constexpr uint32_t kStepMarker = 0x04F2;       // 0000:04F2
constexpr uint32_t kCommAreaSize = 16;
}  // namespace lowmem

class Memory {
 public:
  static constexpr uint32_t kSize = 0x10000;  // the first 64 KiB of the address space

  Memory()
      : bytes_(kSize),
        base_(static_cast<uint8_t*>(bytes_.data())),
        comm_(base_ + lowmem::kCommArea) {}
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  uint8_t read8(uint32_t linear) const { return *at(linear); }
  void write8(uint32_t linear, uint8_t v) { *at(linear) = v; }
  uint16_t read16(uint32_t linear) const {
    return uint16_t(read8(linear) | (read8(linear + 1) << 8));
  }
  // One 16-bit store: where the communication area is shared with another
  // process, the word is written in one piece so no half-written code is seen.
  void write16(uint32_t linear, uint16_t v);
  FarPtr read_far(uint32_t linear) const { return {read16(linear), read16(linear + 2)}; }
  void write_far(uint32_t linear, FarPtr p) {
    write16(linear, p.offset);
    write16(linear + 2, p.segment);
  }

  // Back the communication area by outside storage (a shared file mapping).
  // What the host left there stays, as it would in a shared area of a real
  // machine; the storage must outlive the memory's use of it.
  void attach_comm_area(uint8_t* external);

 private:
  uint8_t* at(uint32_t linear) {
    linear &= kSize - 1;
    if (linear >= lowmem::kCommArea && linear < lowmem::kCommArea + lowmem::kCommAreaSize)
      return comm_ + (linear - lowmem::kCommArea);
    return base_ + linear;
  }
  const uint8_t* at(uint32_t linear) const { return const_cast<Memory*>(this)->at(linear); }

  // Of the 64 KiB a run touches the vector table and the BIOS data area.
  ZeroPages bytes_;
  uint8_t* base_;
  uint8_t* comm_;
};

}  // namespace mv
