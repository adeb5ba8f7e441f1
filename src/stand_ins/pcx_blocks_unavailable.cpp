// Where the processor has no block decoders: the kit never chooses one.
#include "stand_ins/pcx_decoders.h"

namespace mv::pcx {

size_t DecodeWholeBlocks(Decoder, const uint8_t*&, const uint8_t*, uint8_t*, size_t, size_t) {
  return 0;
}

}  // namespace mv::pcx
