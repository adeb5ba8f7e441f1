#pragma once
// The PCX kit's run-length decoding: the plain reader every display draws
// from, and behind one dispatch the decoders that take whole blocks of input
// at once where the processor has the instructions for them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mv::pcx {

enum class Decoder { kPlain, kAvx2, kAvx512 };

// The way whole pictures are decoded now.
Decoder& DecoderInUse();

// Bytes of input classified at once by the block decoders.
constexpr size_t kBlockBytes = 64;
// What the AVX2 decoder may write for one block: 32 runs of 63 bytes and the
// spill of the last store.
constexpr size_t kMostOutputOfABlock = kBlockBytes / 2 * 63 + 32;
// Output room one block of the AVX-512 decoder needs: 32 runs of 63 bytes,
// the spill of its last stores, and a run begun by its last byte.
constexpr size_t kMostOutputOfASqueezedBlock = kBlockBytes / 2 * 63 + 64 + 63;

// Decodes whole blocks of input from p the way `decoder` says, while the
// input reaches past the block, the output has room for a whole block more
// of its n bytes and fewer than `enough` are out; advances p to the next
// token and answers the bytes written. Nothing for kPlain.
size_t DecodeWholeBlocks(Decoder decoder, const uint8_t*& p, const uint8_t* end, uint8_t* out,
                         size_t enough, size_t n);

// Run-length decoding that carries a run over scan-line and plane boundaries,
// as some writers let runs cross them.
class RunLengthReader {
 public:
  RunLengthReader(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}

  // Fills out[0, n); answers how many bytes the data held.
  size_t fill(uint8_t* out, size_t n) { return fill_some(out, n, n); }

  // Fills out[0, k) for some k from `enough` to n, or as far as the data goes;
  // answers k.
  size_t fill_some(uint8_t* out, size_t enough, size_t n) {
    size_t done = std::min(run_, n);
    // A line of no bytes has no buffer behind it.
    if (done) std::memset(out, value_, done);
    run_ -= done;
    const uint8_t* p = p_;
    // Long fills (a picture decoded whole) go by blocks, then byte by byte.
    const Decoder decoder = run_ == 0 && done < enough ? DecoderInUse() : Decoder::kPlain;
    if (decoder != Decoder::kPlain)
      done += DecodeWholeBlocks(decoder, p, end_, out + done, enough - done, n - done);
    while (done < enough && p != end_) {
      const uint8_t b = *p++;
      if ((b & 0xC0) != 0xC0) {
        out[done++] = b;
        continue;
      }
      if (p == end_) break;
      value_ = *p++;
      const size_t run = b & 0x3F;
      const size_t k = std::min(run, n - done);
      // Drawn artwork has mostly short runs: one 8-byte store covers them (what
      // it writes past the run is written again after it).
      if (k <= 8 && n - done >= 8) {
        const uint64_t eight = 0x0101010101010101ull * value_;
        std::memcpy(out + done, &eight, 8);
      } else {
        std::memset(out + done, value_, k);
      }
      done += k;
      run_ = run - k;
    }
    p_ = p;
    return done;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  size_t run_ = 0;
  uint8_t value_ = 0;
};

}  // namespace mv::pcx
