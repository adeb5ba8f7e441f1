#include "stand_ins/pcx.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "host/cpu_features.h"
#include "host/file_watch.h"
#include "machine/machine.h"
#include "host/zero_pages.h"
#include "stand_ins/adapter_state.h"

namespace mv {

namespace {

// What the kit knows of a display: enough to place decoded bytes in video memory.
struct DisplayType {
  bool planar_ega = false;  // the only kind this kit can draw on
  int width_px = 0;
  int height_px = 0;
  int planes = 0;
  uint8_t bios_mode = 0;
  uint32_t bytes_per_line = 0;
  uint32_t page_bytes = 0;
  int pages = 0;
};

constexpr DisplayType kEgaHiDisplay{
    true, Ega::kWidth, Ega::kHeight, 4, VideoBios::kModeEgaHi, Ega::kBytesPerRow, Ega::kPageSize,
    2};

using Header = PcxHeader;

// The scan lines of the picture decoded last and the file bytes they came
// from. The lesson redraws one picture at every poll while a button is held;
// a file that reads back with the same bytes needs no second decoding, and
// while the host says the file has not changed since, it is not read again.
struct DecodedPicture {
  std::vector<uint8_t> file;
  std::vector<uint8_t> lines;  // scan lines of bytes_per_line, row by row, plane by plane
  size_t prepared = 0;         // how many bytes of lines were decoded for this file
  size_t decoded = 0;          // how many of them the data filled
  Header header;
  // The display that read the file, while the watch vouches for it.
  bool watched = false;
  std::string name;
  std::filesystem::path directory;
  // Where the lines were drawn last, and the adapter's count of changes
  // just after: while it stands, video memory still holds that drawing.
  struct Drawn {
    const Ega* adapter = nullptr;
    int x = 0, y = 0, page = 0;
    uint64_t generation = 0;
    friend bool operator==(const Drawn&, const Drawn&) = default;
  };
  Drawn drawn;
};

struct PcxKit {
  bool initialised = false;
  int selected = -1;
  std::array<DisplayType, kLastDisplayType + 1> types{};
  std::vector<uint8_t> reading;
  DecodedPicture last;
  std::unique_ptr<FileWatch> watch;
  struct Resolved {
    std::filesystem::path path;
    uint64_t era = 0;
  };
  std::map<std::string, Resolved> resolved;  // current directory and name to host path
};

constexpr size_t kMaxResolvedNames = 256;

PcxKit kit;

constexpr size_t kHeaderBytes = 128;
constexpr uint8_t kManufacturer = 0x0A;
// Far beyond any picture that fits the screen; keeps a hostile file from
// taking all host memory.
constexpr uint64_t kMaxFileBytes = 16u << 20;
// Pictures are kept decoded up to this size of file and of scan lines (a full
// screen takes 112,000 bytes); larger ones are decoded as they are drawn.
constexpr size_t kMaxKeptBytes = 1u << 20;

uint16_t word_at(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}

// A DOS name that stays in the current directory: no drive, no directory, no "..".
bool is_bare_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANEL_PCX_BLOCKS 1

// Bytes of input classified at once by the block decoder.
constexpr size_t kBlockBytes = 64;
// The block decoder reads up to this far past a block's start (a count at
// its end has its value in the next byte; literals are copied 16 at a time)
// and writes up to this much for one block: 32 runs of 63 bytes and the
// spill of the last store.
constexpr size_t kBlockReach = kBlockBytes + 16;
constexpr size_t kMostOutputOfABlock = kBlockBytes / 2 * 63 + 32;

bool HasAvx2() {
  static const bool has = CpuHasAvx2AndBmi();
  return has;
}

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

// Bit i set where p[i] has both top bits set, for 32 bytes.
__attribute__((target("avx2"))) inline uint64_t CountShaped32(const uint8_t* p) {
  const __m256i top = _mm256_set1_epi8(char(0xC0));
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(bytes, top), top)));
}

inline void Copy16(uint8_t* to, const uint8_t* from) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

// Decodes whole blocks of 64 input bytes from p while the input reaches
// kBlockReach past the block, the output has room for a whole block more
// of its n bytes and fewer than `enough` are out; advances p to the next
// token. Each count found ends a stretch of
// literals (copied 16 at a time) and starts a run (stored 32 at a time), so
// the short tokens of drawn artwork cost no branch each.
__attribute__((target("avx2,bmi"))) size_t DecodeBlocks(const uint8_t*& p_in, const uint8_t* end,
                                                        uint8_t* out, size_t enough, size_t n) {
  const uint8_t* p = p_in;
  uint8_t* o = out;
  bool first_is_value = false;
  while (size_t(end - p) >= kBlockReach && size_t(out + n - o) >= kMostOutputOfABlock &&
         size_t(o - out) < enough) {
    uint64_t counts = Counts(CountShaped32(p) | CountShaped32(p + 32) << 32, first_is_value);
    size_t from = first_is_value;
    first_is_value = counts >> 63;
    while (counts) {
      const size_t at = size_t(std::countr_zero(counts));
      counts &= counts - 1;
      const size_t literals = at - from;
      Copy16(o, p + from);
      if (literals > 16) [[unlikely]]
        std::memcpy(o + 16, p + from + 16, literals - 16);
      o += literals;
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
      const size_t literals = kBlockBytes - from;
      Copy16(o, p + from);
      if (literals > 16) std::memcpy(o + 16, p + from + 16, literals - 16);
      o += literals;
    }
    p += kBlockBytes;
  }
  // The last block's last count took its value from beyond the block.
  p_in = p + first_is_value;
  return size_t(o - out);
}

// Output room one block of DecodeBlocksSqueezing needs: 32 runs of 63
// bytes, the spill of its last stores, and a run begun by its last byte.
constexpr size_t kMostOutputOfASqueezedBlock = kBlockBytes / 2 * 63 + 64 + 63;

bool HasAvx512() {
  static const bool has = CpuHasAvx512ByteKit();
  return has;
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
#endif

enum class Decoder { kPlain, kAvx2, kAvx512 };

Decoder BestDecoder() {
#if MORVANEL_PCX_BLOCKS
  if (HasAvx512()) return Decoder::kAvx512;
  if (HasAvx2()) return Decoder::kAvx2;
#endif
  return Decoder::kPlain;
}

Decoder& chosen_decoder() {
  static Decoder chosen = BestDecoder();
  return chosen;
}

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
#if MORVANEL_PCX_BLOCKS
    // Long fills (a picture decoded whole) go by blocks, then byte by byte.
    const Decoder decoder = run_ == 0 && done < enough ? chosen_decoder() : Decoder::kPlain;
    if (decoder == Decoder::kAvx512)
      done += DecodeBlocksSqueezing(p, end_, out + done, enough - done, n - done);
    else if (decoder == Decoder::kAvx2)
      done += DecodeBlocks(p, end_, out + done, enough - done, n - done);
#endif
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

// Grows a buffer about to be written whole, its new pages taken at once.
void GrowAtOnce(std::vector<uint8_t>& buffer, size_t size) {
  if (buffer.capacity() < size) {
    buffer.reserve(size);
    PopulateForWriting(buffer.data(), size);
  }
  buffer.resize(size);
}

// Reads the named file, or the host file `resolved` names when it is known to
// be what the name means.
int16_t read_file(const std::string& name, const std::filesystem::path* resolved,
                  std::vector<uint8_t>& data) {
  Dos& dos = machine().dos;
  uint16_t handle = 0;
  const int opened = resolved ? dos.open_resolved(*resolved, OpenMode::kRead, handle)
                              : dos.open(name, OpenMode::kRead, handle);
  if (opened == doserr::kFileNotFound || opened == doserr::kPathNotFound)
    return pcxerr::kFileNotFound;
  if (opened != doserr::kOk) return pcxerr::kNotOpened;
  uint64_t size = 0;
  int error = dos.file_size(handle, size);
  uint32_t done = 0;
  if (error == doserr::kOk) {
    GrowAtOnce(data, size_t(std::min(size, kMaxFileBytes)));
    error = dos.read(handle, data.data(), uint32_t(data.size()), done);
    data.resize(done);
  }
  dos.close(handle);
  return error == doserr::kOk ? pcxerr::kOk : pcxerr::kReadError;
}

// What is written of each decoded plane row: picture bytes [first, end) of
// the row land on byte columns from `column`; the last picture byte is
// written only under `last_mask`.
struct Placement {
  int first = 0, end = 0;
  int column = 0;
  int last = 0;
  uint8_t last_mask = 0xFF;
};

// Rows are short (80 bytes at most): eight at a time in registers, where a
// block-move instruction would spend longer starting than moving.
void copy_row_bytes(uint8_t* to, const uint8_t* from, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t eight = 0;
    std::memcpy(&eight, from + i, 8);
    std::memcpy(to + i, &eight, 8);
  }
  for (; i < n; ++i) to[i] = from[i];
}

void put_row(uint8_t* row, const uint8_t* line, size_t decoded, const Placement& at) {
  const int end = std::min(at.end, int(decoded));
  if (end <= at.first) return;
  uint8_t* d = row + at.column;
  const int whole_end = (end > at.last && at.last_mask != 0xFF) ? at.last : end;
  copy_row_bytes(d, line + at.first, size_t(whole_end - at.first));
  if (whole_end < end) {
    uint8_t& b = d[at.last - at.first];
    b = uint8_t((b & ~at.last_mask) | (line[at.last] & at.last_mask));
  }
}

// Rows the drawing visits: from the top of the picture down to the page's
// last row at most.
int rows_drawn(const Header& h, const DisplayType& display, int y) {
  return int(std::clamp<int64_t>(int64_t(display.height_px) - y, 0, h.height));
}

// next_line(line) points line at the next scan line (plane by plane, row by
// row) and answers how many of its bytes the data filled.
Placement place(const Header& h, const DisplayType& display, int x) {
  x = std::clamp(x, -0x10000, 0x10000);  // far off the page either way; no overflow below
  const int left_column = x >= 0 ? x / 8 : -((7 - x) / 8);
  const int picture_bytes = (h.width + 7) / 8;
  const int columns = int(display.bytes_per_line);
  Placement at;
  at.first = std::clamp(-left_column, 0, picture_bytes);
  at.end = std::clamp(columns - left_column, at.first, picture_bytes);
  at.column = left_column + at.first;
  at.last = picture_bytes - 1;
  if (h.width % 8) at.last_mask = uint8_t(0xFF << (8 - h.width % 8));
  return at;
}

template <typename NextLine>
int16_t draw(const Header& h, const DisplayType& display, int x, int y, int page,
             NextLine next_line) {
  const Placement at = place(h, display, x);
  const bool visible = at.end > at.first;

  Ega& ega = machine().ega;
  auto row_of = [&](int plane, int screen_y) {
    return ega.planes[plane].data() + uint32_t(page) * display.page_bytes +
           uint32_t(screen_y) * display.bytes_per_line;
  };
  const std::vector<uint8_t> blank(h.bytes_per_line, 0);
  int16_t result = pcxerr::kOk;
  const int rows = rows_drawn(h, display, y);
  for (int r = 0; r < rows && result == pcxerr::kOk; ++r) {
    const int screen_y = y + r;
    const bool on_screen = visible && screen_y >= 0;
    for (int p = 0; p < h.planes; ++p) {
      const uint8_t* line = nullptr;
      const size_t decoded = next_line(line);
      if (decoded < h.bytes_per_line) result = pcxerr::kReadError;
      if (on_screen) {
        // One plane holds black and white: it goes to every plane.
        const int copies = h.planes == 1 ? display.planes : 1;
        for (int c = 0; c < copies; ++c) put_row(row_of(p + c, screen_y), line, decoded, at);
      }
      if (result != pcxerr::kOk) break;
    }
    if (on_screen && result == pcxerr::kOk && h.planes > 1) {
      for (int p = h.planes; p < display.planes; ++p)
        put_row(row_of(p, screen_y), blank.data(), blank.size(), at);
    }
  }
  LeaveAdapterPlain();
  return result;
}

int16_t draw_decoding(const std::vector<uint8_t>& data, const Header& h, const DisplayType& display,
                      int x, int y, int page) {
  RunLengthReader rle(data.data() + kHeaderBytes, data.data() + data.size());
  std::vector<uint8_t> buffer(h.bytes_per_line);
  return draw(h, display, x, y, page, [&](const uint8_t*& line) {
    line = buffer.data();
    return rle.fill(buffer.data(), buffer.size());
  });
}

// A plane row of n bytes (n at most 80) in fixed pieces, the last ones
// overlapping those before; kSize says which pieces n takes, so that a loop
// over a picture's rows has no branch for them.
template <size_t kSize>
void copy_piece(uint8_t* to, const uint8_t* from) {
  if constexpr (kSize > 16) {
    // In registers 16 bytes at a time, not through the stack.
    copy_piece<16>(to, from);
    copy_piece<kSize - 16>(to + 16, from + 16);
  } else {
    uint8_t piece[kSize];
    std::memcpy(piece, from, kSize);
    std::memcpy(to, piece, kSize);
  }
}

enum class RowSize { kNone, kUnder4, kUnder8, kUpTo16, kUpTo32, kUpTo64, kUpTo80 };

RowSize row_size(size_t n) {
  return n == 0    ? RowSize::kNone
         : n < 4   ? RowSize::kUnder4
         : n < 8   ? RowSize::kUnder8
         : n <= 16 ? RowSize::kUpTo16
         : n <= 32 ? RowSize::kUpTo32
         : n <= 64 ? RowSize::kUpTo64
                   : RowSize::kUpTo80;
}

template <RowSize kSize>
inline void copy_row(uint8_t* to, const uint8_t* from, size_t n) {
  if constexpr (kSize == RowSize::kUnder4) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  } else if constexpr (kSize == RowSize::kUnder8) {
    copy_piece<4>(to, from);
    copy_piece<4>(to + n - 4, from + n - 4);
  } else if constexpr (kSize == RowSize::kUpTo16) {
    copy_piece<8>(to, from);
    copy_piece<8>(to + n - 8, from + n - 8);
  } else if constexpr (kSize == RowSize::kUpTo32) {
    copy_piece<16>(to, from);
    copy_piece<16>(to + n - 16, from + n - 16);
  } else if constexpr (kSize == RowSize::kUpTo64) {
    copy_piece<32>(to, from);
    copy_piece<32>(to + n - 32, from + n - 32);
  } else if constexpr (kSize == RowSize::kUpTo80) {
    copy_piece<64>(to, from);
    copy_piece<16>(to + n - 16, from + n - 16);
  }
}

// The rows of one plane: n whole bytes, then under `mask` the last byte
// when kMasked.
template <RowSize kSize, bool kMasked>
void copy_rows(uint8_t* to, size_t stride, const uint8_t* from, size_t from_stride, int rows,
               size_t n, uint8_t mask) {
  for (int r = 0; r < rows; ++r, to += stride, from += from_stride) {
    copy_row<kSize>(to, from, n);
    if constexpr (kMasked) to[n] = uint8_t((to[n] & ~mask) | (from[n] & mask));
  }
}

template <bool kMasked>
void copy_rows_masked(uint8_t* to, size_t stride, const uint8_t* from, size_t from_stride, int rows,
                      size_t n, uint8_t mask) {
  switch (row_size(n)) {
    case RowSize::kNone:
      return copy_rows<RowSize::kNone, kMasked>(to, stride, from, from_stride, rows, n, mask);
    case RowSize::kUnder4:
      return copy_rows<RowSize::kUnder4, kMasked>(to, stride, from, from_stride, rows, n, mask);
    case RowSize::kUnder8:
      return copy_rows<RowSize::kUnder8, kMasked>(to, stride, from, from_stride, rows, n, mask);
    case RowSize::kUpTo16:
      return copy_rows<RowSize::kUpTo16, kMasked>(to, stride, from, from_stride, rows, n, mask);
    case RowSize::kUpTo32:
      return copy_rows<RowSize::kUpTo32, kMasked>(to, stride, from, from_stride, rows, n, mask);
    case RowSize::kUpTo64:
      return copy_rows<RowSize::kUpTo64, kMasked>(to, stride, from, from_stride, rows, n, mask);
    case RowSize::kUpTo80:
      return copy_rows<RowSize::kUpTo80, kMasked>(to, stride, from, from_stride, rows, n, mask);
  }
}

// Draws rows [row_begin, row_end) of scan lines decoded in full (as far as
// they fall on the page): plane by plane, each row a few fixed copies.
void draw_whole_rows(const Header& h, const DisplayType& display, int x, int y, int page,
                     const uint8_t* lines, int row_begin, int row_end) {
  // What planes the picture lacks are cleared to.
  static constexpr uint8_t kZeros[Ega::kBytesPerRow + 1] = {};
  const Placement at = place(h, display, x);
  const int first_row = std::max({0, -y, row_begin});
  const int rows = at.end > at.first ? std::min(rows_drawn(h, display, y), row_end) : 0;
  if (first_row >= rows) return;
  const bool masked_last = at.end > at.last && at.last_mask != 0xFF;
  const size_t whole = size_t((masked_last ? at.last : at.end) - at.first);
  const size_t line_bytes = h.bytes_per_line;
  const size_t row_bytes = size_t(h.planes) * line_bytes;
  const size_t stride = display.bytes_per_line;
  const size_t start =
      size_t(page) * display.page_bytes + size_t(y + first_row) * stride + size_t(at.column);
  Ega& ega = machine().ega;
  for (int p = 0; p < display.planes; ++p) {
    const bool drawn = h.planes == 1 || p < h.planes;
    // One plane holds black and white: it goes to every plane.
    const uint8_t* from = drawn
                              ? lines + size_t(first_row) * row_bytes +
                                    (h.planes == 1 ? 0 : size_t(p) * line_bytes) + size_t(at.first)
                              : kZeros;
    const size_t from_stride = drawn ? row_bytes : 0;
    uint8_t* to = ega.planes[p].data() + start;
    if (masked_last)
      copy_rows_masked<true>(to, stride, from, from_stride, rows - first_row, whole, at.last_mask);
    else
      copy_rows_masked<false>(to, stride, from, from_stride, rows - first_row, whole, 0xFF);
  }
}

// Scan lines are decoded this much at a time, and the rows they complete
// drawn while they are still in the nearest cache.
constexpr size_t kPieceBytes = 8u << 10;
constexpr size_t kDecodingRoom = 4u << 10;
#if MORVANEL_PCX_BLOCKS
static_assert(kDecodingRoom >= kMostOutputOfABlock && kDecodingRoom >= kMostOutputOfASqueezedBlock);
#endif

// Draws from the picture kept decoded, decoding it first unless it was
// decoded from these file bytes with enough rows then.
int16_t draw_kept(const Header& h, const DisplayType& display, int x, int y, int page,
                  size_t bytes_needed) {
  DecodedPicture& kept = kit.last;
  bool drawn_while_decoding = false;
  if (kept.prepared < bytes_needed) {
    kept.drawn = {};
    // Grown only, never cleared: the decoder writes every byte it counts.
    // Room beyond the picture lets the block decoders go on to its end,
    // where they may decode more than it holds.
    if (kept.lines.size() < bytes_needed + kDecodingRoom)
      GrowAtOnce(kept.lines, bytes_needed + kDecodingRoom);
    RunLengthReader rle(kept.file.data() + kHeaderBytes, kept.file.data() + kept.file.size());
    const size_t row_bytes = size_t(h.planes) * h.bytes_per_line;
    size_t decoded = 0;
    int rows = 0;
    while (decoded < bytes_needed) {
      const size_t more =
          rle.fill_some(kept.lines.data() + decoded, std::min(kPieceBytes, bytes_needed - decoded),
                        bytes_needed + kDecodingRoom - decoded);
      if (more == 0) break;
      decoded = std::min(decoded + more, bytes_needed);
      const int complete = int(decoded / row_bytes);
      draw_whole_rows(h, display, x, y, page, kept.lines.data(), rows, complete);
      rows = complete;
    }
    kept.decoded = decoded;
    kept.prepared = bytes_needed;
    drawn_while_decoding = true;
  }
  if (kept.decoded >= bytes_needed) {
    Ega& ega = machine().ega;
    DecodedPicture::Drawn here{&ega, x, y, page, ega.generation()};
    // The same picture again where it stands untouched writes what is there.
    if (!drawn_while_decoding && here != kept.drawn)
      draw_whole_rows(h, display, x, y, page, kept.lines.data(), 0, h.height);
    LeaveAdapterPlain();
    here.generation = ega.generation();
    kept.drawn = here;
    return pcxerr::kOk;
  }
  kept.drawn = {};
  size_t at = 0;
  return draw(h, display, x, y, page, [&](const uint8_t*& line) {
    line = kept.lines.data() + at;
    const size_t decoded =
        kept.decoded > at ? std::min<size_t>(kept.decoded - at, h.bytes_per_line) : 0;
    at += h.bytes_per_line;
    return decoded;
  });
}

size_t bytes_needed_for(const Header& h, const DisplayType& display, int y) {
  return size_t(rows_drawn(h, display, y)) * size_t(h.planes) * h.bytes_per_line;
}

// Whether the picture kept is the named file as it is on disk now, known
// without a file-system call.
bool kept_is_current(const std::string& name) {
  const DecodedPicture& kept = kit.last;
  const Dos& dos = machine().dos;
  // The display reads the file through a handle of its own; with none left
  // it would fail, so it must be tried.
  return kept.watched && kept.name == name && kept.directory == dos.current_dir &&
         dos.open_handles() < Dos::kMaxOpenFiles && kit.watch->unchanged();
}

// Starts watching the file a name means before it is read; the host file it
// watches, or none. Where a name lay is kept while its directory stays
// watched and unchanged. Watching begins at the second display: a picture
// shown once gains nothing from it, and a run that shows only one picture
// then sets up no watch at all.
const std::filesystem::path* watch_before_reading(const std::string& name) {
  if (!kit.watch) {
    kit.watch = std::make_unique<FileWatch>();
    return nullptr;
  }
  const Dos& dos = machine().dos;
  const std::string key = dos.current_dir.native() + '/' + name;
  if (kit.watch->unchanged()) {
    const auto known = kit.resolved.find(key);
    const uint64_t era = kit.watch->era();
    // Unless news came meanwhile, which may concern the name too.
    if (known != kit.resolved.end() && known->second.era == era &&
        kit.watch->watch(known->second.path) && kit.watch->era() == era)
      return &known->second.path;
  }
  std::filesystem::path host_path;
  if (dos.resolve(name, host_path) != doserr::kOk || !kit.watch->watch(host_path)) return nullptr;
  if (kit.resolved.size() >= kMaxResolvedNames) kit.resolved.clear();
  PcxKit::Resolved& kept = kit.resolved[key];
  kept = {std::move(host_path), kit.watch->era()};
  return &kept.path;
}

}  // namespace

int16_t ReadPcxHeader(const std::vector<uint8_t>& data, PcxHeader& h) {
  h = PcxHeader{};
  if (data.empty() || data[0] != kManufacturer) {
    if (!data.empty()) h.manufacturer = data[0];
    return pcxerr::kNotPcx;
  }
  if (data.size() < kHeaderBytes) return pcxerr::kReadError;
  const uint8_t* p = data.data();
  h.manufacturer = p[0];
  h.version = p[1];
  h.encoding = p[2];
  h.bits_per_pixel = p[3];
  h.xmin = word_at(p + 4);
  h.ymin = word_at(p + 6);
  h.xmax = word_at(p + 8);
  h.ymax = word_at(p + 10);
  std::memcpy(h.palette.data(), p + 16, h.palette.size());
  h.planes = p[65];
  h.bytes_per_line = word_at(p + 66);
  h.width = h.xmax - h.xmin + 1;
  h.height = h.ymax - h.ymin + 1;
  if (h.bits_per_pixel != 1 || h.planes < 1 || h.planes > 4) return pcxerr::kUnsupported;
  // A window that is empty or wider than the scan lines cannot be drawn.
  if (h.width < 1 || h.height < 1 || h.bytes_per_line < uint32_t(h.width + 7) / 8)
    return pcxerr::kUnsupported;
  return pcxerr::kOk;
}

int16_t DecodePcx(const std::vector<uint8_t>& data, PcxHeader& h, std::vector<uint8_t>& indices) {
  indices.clear();
  if (const int16_t parsed = ReadPcxHeader(data, h); parsed != pcxerr::kOk) return parsed;
  indices.assign(size_t(h.width) * size_t(h.height), 0);
  RunLengthReader rle(data.data() + kHeaderBytes, data.data() + data.size());
  std::vector<uint8_t> line(h.bytes_per_line);
  // One plane holds black and white: it stands for all four.
  const uint8_t one_plane_bits = h.planes == 1 ? 0x0F : 0x01;
  for (int y = 0; y < h.height; ++y) {
    uint8_t* row = indices.data() + size_t(y) * size_t(h.width);
    for (int p = 0; p < h.planes; ++p) {
      if (rle.fill(line.data(), line.size()) < line.size()) return pcxerr::kReadError;
      const uint8_t bits = uint8_t(one_plane_bits << p);
      for (int x = 0; x < h.width; ++x)
        if (line[size_t(x) / 8] & (0x80 >> (x % 8))) row[x] |= bits;
    }
  }
  return pcxerr::kOk;
}

std::vector<std::string> PcxDecoders() {
  std::vector<std::string> names;
#if MORVANEL_PCX_BLOCKS
  if (HasAvx512()) names.push_back("avx512");
  if (HasAvx2()) names.push_back("avx2");
#endif
  names.push_back("plain");
  return names;
}

bool UsePcxDecoder(const std::string& name) {
  const std::vector<std::string> names = PcxDecoders();
  if (std::find(names.begin(), names.end(), name) == names.end()) return false;
  chosen_decoder() = name == "avx512" ? Decoder::kAvx512
                     : name == "avx2" ? Decoder::kAvx2
                                      : Decoder::kPlain;
  return true;
}

void PcxKitInit() {
  kit = PcxKit{};
  kit.types[kDisplayEgaHi] = kEgaHiDisplay;
  kit.initialised = true;
}

int16_t SetDisplayType(int16_t type) {
  if (type < 0 || type > kLastDisplayType) return pcxerr::kUnsupported;
  kit.selected = type;
  return pcxerr::kOk;
}

int16_t PcxDisplay(const std::string& name, int x, int y, int page) {
  if (!kit.initialised || kit.selected < 0 || !kit.types[kit.selected].planar_ega)
    return pcxerr::kUnsupported;
  const DisplayType& display = kit.types[kit.selected];
  if (page < 0 || page >= display.pages) return pcxerr::kUnsupported;
  if (!is_bare_name(name)) return pcxerr::kFileNotFound;

  if (kept_is_current(name)) {
    if (machine().memory.read8(lowmem::kBiosVideoMode) != display.bios_mode)
      return pcxerr::kWrongMode;
    const Header& h = kit.last.header;
    return draw_kept(h, display, x, y, page, bytes_needed_for(h, display, y));
  }
  kit.last.watched = false;
  const std::filesystem::path* watched = watch_before_reading(name);
  const bool watching = watched != nullptr;

  std::vector<uint8_t>& data = kit.reading;
  if (const int16_t read = read_file(name, watched, data); read != pcxerr::kOk) return read;
  Header h;
  if (const int16_t parsed = ReadPcxHeader(data, h); parsed != pcxerr::kOk) return parsed;
  if (machine().memory.read8(lowmem::kBiosVideoMode) != display.bios_mode)
    return pcxerr::kWrongMode;
  const size_t bytes_needed = bytes_needed_for(h, display, y);
  if (data.size() <= kMaxKeptBytes && bytes_needed <= kMaxKeptBytes) {
    DecodedPicture& kept = kit.last;
    if (kept.file != data) {
      kept.file.swap(data);
      kept.prepared = 0;
      kept.drawn = {};
    }
    kept.header = h;
    kept.watched = watching;
    kept.name = name;
    kept.directory = machine().dos.current_dir;
    return draw_kept(h, display, x, y, page, bytes_needed);
  }
  const int16_t result = draw_decoding(data, h, display, x, y, page);
  std::vector<uint8_t>().swap(data);  // a file this large is not kept
  return result;
}

}  // namespace mv
