// Where the processor has no AVX2 the 32-byte row code is never in use:
// these are never called.
#include <cstdlib>

#include "stand_ins/graph_rows.h"

namespace mv::graphics {

template <Op op>
void PutRowsAvx2(const uint8_t*, const ImageHeader&, int, const Rect&, const Span&, int, int, int,
                 const uint8_t*, int) {
  std::abort();
}
template void PutRowsAvx2<Op::kCopy>(const uint8_t*, const ImageHeader&, int, const Rect&,
                                     const Span&, int, int, int, const uint8_t*, int);
template void PutRowsAvx2<Op::kXor>(const uint8_t*, const ImageHeader&, int, const Rect&,
                                    const Span&, int, int, int, const uint8_t*, int);
template void PutRowsAvx2<Op::kOr>(const uint8_t*, const ImageHeader&, int, const Rect&,
                                   const Span&, int, int, int, const uint8_t*, int);
template void PutRowsAvx2<Op::kAnd>(const uint8_t*, const ImageHeader&, int, const Rect&,
                                    const Span&, int, int, int, const uint8_t*, int);
template void PutRowsAvx2<Op::kNot>(const uint8_t*, const ImageHeader&, int, const Rect&,
                                    const Span&, int, int, int, const uint8_t*, int);

void PutSpriteRowsAvx2(const uint8_t*, const uint8_t*, const ImageHeader&, int, int, const Rect&) {
  std::abort();
}

void GetRowsAvx2(uint8_t*, const ImageHeader&, int, int, uint8_t) {
  std::abort();
}

void FillRowsAvx2(const Rect&, const Span&, const std::array<uint8_t, 8>&, int) {
  std::abort();
}

}  // namespace mv::graphics
