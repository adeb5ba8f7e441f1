#pragma once
// What a plain drawing leaves in the adapter: write mode 0, no rotation or
// logical function, set/reset off, the full bit mask and every plane enabled.
// The stand-ins write the planes directly for bulk work and then leave the
// registers as the card would have them after such a drawing.
#include "machine/machine.h"

namespace mv {

inline void LeaveAdapterPlain() {
  Ega& ega = machine().ega;
  ega.out(port::kGcIndex, 5);
  ega.out(port::kGcData, 0x00);
  ega.out(port::kGcIndex, 3);
  ega.out(port::kGcData, 0x00);
  ega.out(port::kGcIndex, 1);
  ega.out(port::kGcData, 0x00);
  ega.out(port::kGcIndex, 8);
  ega.out(port::kGcData, 0xFF);
  ega.out(port::kSeqIndex, 2);
  ega.out(port::kSeqData, 0x0F);
  ega.touch();
}

}  // namespace mv
