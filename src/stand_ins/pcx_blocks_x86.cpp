// The PCX kit's block decoders, for x86-64 processors with AVX2 or with
// AVX-512's byte instructions; the kit takes one only where the processor
// has what it needs (pcx_decoders.cpp).
#include <immintrin.h>

#include <bit>
#include <cstring>

#include "stand_ins/pcx_decoders.h"

namespace mv::pcx {

namespace {

// The block decoder reads up to this far past a block's start (a count at
// its end has its value in the next byte; literals are packed 16 at a time).
constexpr size_t kBlockReach = kBlockBytes + 16;

// The counts among count-shaped bytes (both top bits set): in each unbroken
// stretch of them the first is a count, the next its value, and so on in
// turn. `first_is_value` says the block's first byte is the value of the
// previous block's last count.
uint64_t Counts(uint64_t shaped, bool first_is_value) {
  constexpr uint64_t kEven = 0x5555555555555555ull;
  shaped &= ~uint64_t(first_is_value);
  const uint64_t starts = shaped & ~(shaped << 1);
  // Adding a stretch's start clears the whole stretch: what changed marks the
  // stretches that start on an even byte.
  const uint64_t from_even = ((shaped + (starts & kEven)) ^ shaped) & shaped;
  return (from_even & kEven) | (shaped & ~from_even & ~kEven);
}

// For each mask of eight bits, the byte shuffle that packs the bytes it
// marks to the front: from the low eight bytes of sixteen, and from the high.
struct PackShuffles {
  struct alignas(16) Shuffle {
    uint8_t from[16];
  };
  Shuffle low[256], high[256];
};

constexpr PackShuffles MakePackShuffles() {
  PackShuffles t{};
  for (int mask = 0; mask < 256; ++mask) {
    int to = 0;
    for (int i = 0; i < 16; ++i) t.low[mask].from[i] = t.high[mask].from[i] = 0x80;
    for (int i = 0; i < 8; ++i) {
      if (!(mask >> i & 1)) continue;
      t.low[mask].from[to] = uint8_t(i);
      t.high[mask].from[to] = uint8_t(i + 8);
      ++to;
    }
  }
  return t;
}

alignas(64) constexpr PackShuffles kPackShuffles = MakePackShuffles();

#define MORVANEL_PCX_AVX2 __attribute__((target("avx2,bmi,popcnt")))

// Writes the bytes among from[0, 16) that `keep` marks, in order, to `to`,
// and whatever follows them up to 16 bytes.
MORVANEL_PCX_AVX2 inline void Pack16(uint8_t* to, const uint8_t* from, unsigned keep) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const auto shuffle = [](const PackShuffles::Shuffle& s) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(s.from));
  };
  const __m128i low = _mm_shuffle_epi8(bytes, shuffle(kPackShuffles.low[keep & 0xFF]));
  const __m128i high = _mm_shuffle_epi8(bytes, shuffle(kPackShuffles.high[keep >> 8 & 0xFF]));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), low);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to + std::popcount(keep & 0xFF)), high);
}

// Bit i set where byte i of the 64 in low and high equals `byte`.
MORVANEL_PCX_AVX2 inline uint64_t Equal64(__m256i low, __m256i high, __m256i byte) {
  return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, byte))) |
         uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, byte)))) << 32;
}

// Decodes whole blocks of 64 input bytes from p while the input reaches
// kBlockReach past the block, the output has room for a whole block more
// of its n bytes and fewer than `enough` are out; advances p to the next
// token. Drawn artwork is mostly short runs and literals, many of them
// shaped like counts and so written as runs of one. A run of one is its
// value, a literal: the bytes between two longer runs are the block's bytes
// with its counts packed out, a few shuffles; only the longer runs cost a
// turn of the loop (a store of 32 bytes), so that the short tokens cost no
// branch each.
MORVANEL_PCX_AVX2 size_t DecodeBlocks(const uint8_t*& p_in, const uint8_t* end, uint8_t* out,
                                      size_t enough, size_t n) {
  const __m256i top = _mm256_set1_epi8(char(0xC0));
  const __m256i run_of_one = _mm256_set1_epi8(char(0xC1));
  const uint8_t* p = p_in;
  uint8_t* o = out;
  bool first_is_value = false;
  // The block's first byte is the value of a longer run the block before drew.
  uint64_t first_drawn = 0;
  while (size_t(end - p) >= kBlockReach && size_t(out + n - o) >= kMostOutputOfABlock &&
         size_t(o - out) < enough) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const uint64_t counts =
        Counts(Equal64(_mm256_and_si256(low, top), _mm256_and_si256(high, top), top),
               first_is_value);
    uint64_t runs = counts & ~Equal64(low, high, run_of_one);
    const uint64_t keep = ~counts & ~first_drawn;
    first_is_value = counts >> 63;
    first_drawn = runs >> 63;
    size_t from = 0;
    while (runs) {
      const size_t at = size_t(std::countr_zero(runs));
      runs &= runs - 1;
      const uint64_t stretch = (keep & ((uint64_t(1) << at) - 1)) >> from;
      Pack16(o, p + from, unsigned(stretch));
      if (at - from > 16) [[unlikely]] {
        uint8_t* to = o + std::popcount(stretch & 0xFFFF);
        for (size_t f = from + 16; f < at; f += 16) {
          const unsigned piece = unsigned(stretch >> (f - from));
          Pack16(to, p + f, piece);
          to += std::popcount(piece & 0xFFFF);
        }
      }
      o += std::popcount(stretch);
      const size_t run = p[at] & 0x3F;
      const uint8_t value = p[at + 1];
      // What this writes past a shorter run is written again after it.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_set1_epi8(char(value)));
      if (run > 32) [[unlikely]]
        std::memset(o + 32, value, run - 32);
      o += run;
      from = at + 2;
    }
    if (from < kBlockBytes) {
      const uint64_t stretch = keep >> from;
      for (size_t f = from; f < kBlockBytes; f += 16) {
        const unsigned piece = unsigned(stretch >> (f - from));
        Pack16(o, p + f, piece);
        o += std::popcount(piece & 0xFFFF);
      }
    }
    p += kBlockBytes;
  }
  // The last block's last count took its value from beyond the block; a run
  // of one is that byte.
  if (first_is_value && !first_drawn) *o++ = *p;
  p_in = p + first_is_value;
  return size_t(o - out);
}

#define MORVANEL_PCX_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

// What DecodeBlocksSqueezing needs to know of a block before drawing it.
struct Block {
  __m512i bytes;
  uint64_t counts;  // bit i: byte i is a count
  uint64_t runs;    // bit i: byte i is a value whose count is not 1
};

MORVANEL_PCX_AVX512 inline Block Classify(const uint8_t* p, __m512i previous, bool first_is_value) {
  // Byte i of the permutation is byte i - 1 of the block, byte 0 the last of
  // the block before.
  alignas(64) static constexpr uint8_t kBefore[64] = {
      63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,
      79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,
      95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
      111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126};
  const __m512i top = _mm512_set1_epi8(char(0xC0));
  Block b;
  b.bytes = _mm512_loadu_si512(p);
  // Both ways the block may begin, so that the one bit carried from block
  // to block picks one rather than waits for the count.
  const uint64_t shaped = _mm512_cmpeq_epi8_mask(_mm512_and_si512(b.bytes, top), top);
  const uint64_t if_count = Counts(shaped, false), if_value = Counts(shaped, true);
  b.counts = first_is_value ? if_value : if_count;
  const uint64_t values = b.counts << 1 | uint64_t(first_is_value);
  const __m512i before = _mm512_permutex2var_epi8(previous, _mm512_load_si512(kBefore), b.bytes);
  b.runs = _mm512_mask_cmpneq_epi8_mask(values, _mm512_and_si512(before, _mm512_set1_epi8(0x3F)),
                                        _mm512_set1_epi8(1));
  return b;
}

// As DecodeBlocks, with work done only for each run of other than one byte:
// a value whose count says one byte is the byte it stands for, so the bytes
// between two such runs are the block's bytes with its counts squeezed out,
// one compress instruction. The next block is classified before this one is
// drawn, so that its work is under way when the loop below ends, where the
// branch is hard to predict; the loop's last turn draws what follows the
// last run, and turns after it draw nothing.
MORVANEL_PCX_AVX512 size_t DecodeBlocksSqueezing(const uint8_t*& p_in, const uint8_t* end,
                                                 uint8_t* out, size_t enough, size_t n) {
  const uint8_t* p = p_in;
  uint8_t* o = out;
  if (size_t(end - p) <= kBlockBytes || n < kMostOutputOfASqueezedBlock || enough == 0) return 0;
  Block block = Classify(p, _mm512_setzero_si512(), false);
  for (;;) {
    // A block is drawn only with a byte after it, the value of a count that may end it.
    const bool more = size_t(end - p) > 2 * kBlockBytes;
    const bool carry = block.counts >> 63;
    Block next{};
    if (more) next = Classify(p + kBlockBytes, block.bytes, carry);
    const uint64_t keep = ~block.counts;
    uint64_t drawn = 0;  // bytes of the block drawn
    uint64_t left = block.runs;
    auto step = [&]() MORVANEL_PCX_AVX512 {
      const unsigned at = unsigned(std::countr_zero(left));  // 64 once none is left
      left &= left - 1;
      const uint64_t stretch = keep & _bzhi_u64(~drawn, at);
      drawn = _bzhi_u64(~uint64_t(0), at + 1);
      _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(stretch, block.bytes));
      o += std::popcount(stretch);
      const size_t run = at < kBlockBytes ? p[int(at) - 1] & 0x3F : 0;
      const uint8_t value = p[at];
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_set1_epi8(char(value)));
      if (run > 32) [[unlikely]]
        std::memset(o + 32, value, run - 32);
      o += run;
    };
    do {
      step();
      step();
    } while (~drawn);
    p += kBlockBytes;
    if (!more || size_t(out + n - o) < kMostOutputOfASqueezedBlock || size_t(o - out) >= enough) {
      // A count as the last block's last byte: its run.
      if (carry) {
        std::memset(o, *p, p[-1] & 0x3F);
        o += p[-1] & 0x3F;
        ++p;
      }
      break;
    }
    block = next;
  }
  p_in = p;
  return size_t(o - out);
}

}  // namespace

size_t DecodeWholeBlocks(Decoder decoder, const uint8_t*& p, const uint8_t* end, uint8_t* out,
                         size_t enough, size_t n) {
  if (decoder == Decoder::kAvx512) return DecodeBlocksSqueezing(p, end, out, enough, n);
  if (decoder == Decoder::kAvx2) return DecodeBlocks(p, end, out, enough, n);
  return 0;
}

}  // namespace mv::pcx
