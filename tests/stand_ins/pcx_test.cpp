#include "stand_ins/pcx.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using Planes = std::array<std::array<uint8_t, Ega::kPlaneSize>, 4>;
using ColourAt = std::function<int(int x, int y)>;

// A small PCX writer for fixtures: 1 bit per pixel, `planes` planes, scan
// lines of `bytes_per_line` bytes per plane, run-length encoded line by line
// (or as one stream, so runs cross lines and planes).
struct PcxFixture {
  int width = 8, height = 1, planes = 4;
  int bytes_per_line = 0;  // 0: the least, rounded up to even
  uint8_t manufacturer = 0x0A;
  uint8_t bits_per_pixel = 1;
  bool runs_cross_lines = false;
  int xmin = 0, ymin = 0;  // the header origin, which drawing ignores
  ColourAt colour = [](int x, int y) { return (x * 7 + y * 3) & 15; };

  int line_bytes() const { return bytes_per_line ? bytes_per_line : ((width + 7) / 8 + 1) / 2 * 2; }

  std::vector<uint8_t> raw() const {
    std::vector<uint8_t> data;
    for (int y = 0; y < height; ++y)
      for (int p = 0; p < planes; ++p)
        for (int c = 0; c < line_bytes(); ++c) {
          uint8_t b = 0;
          for (int bit = 0; bit < 8; ++bit) {
            const int x = c * 8 + bit;
            // Padding bits are set: the decoder must not draw them.
            const bool on = x < width ? (colour(x, y) >> p) & 1 : true;
            b = uint8_t(b | (on ? 0x80 >> bit : 0));
          }
          data.push_back(b);
        }
    return data;
  }

  static void encode(const uint8_t* p, size_t n, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < n;) {
      size_t run = 1;
      while (i + run < n && run < 63 && p[i + run] == p[i]) ++run;
      if (run > 1 || (p[i] & 0xC0) == 0xC0) {
        out.push_back(uint8_t(0xC0 | run));
        out.push_back(p[i]);
      } else {
        out.push_back(p[i]);
      }
      i += run;
    }
  }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(128, 0);
    auto word = [&](int at, int v) {
      out[at] = uint8_t(v);
      out[at + 1] = uint8_t(v >> 8);
    };
    out[0] = manufacturer;
    out[1] = 5;
    out[2] = 1;
    out[3] = bits_per_pixel;
    word(4, xmin);
    word(6, ymin);
    word(8, xmin + width - 1);
    word(10, ymin + height - 1);
    for (int i = 0; i < 48; ++i) out[16 + i] = uint8_t(i * 5);  // a palette that must be ignored
    out[65] = uint8_t(planes);
    word(66, line_bytes());
    out[68] = 1;
    const std::vector<uint8_t> data = raw();
    const size_t line = size_t(line_bytes());
    if (runs_cross_lines) {
      encode(data.data(), data.size(), out);
    } else {
      for (size_t at = 0; at < data.size(); at += line) encode(data.data() + at, line, out);
    }
    return out;
  }
};

void model_set(Planes& planes, int page, int x, int y, int colour) {
  const uint32_t at = uint32_t(page) * Ega::kPageSize + uint32_t(y) * 80 + uint32_t(x / 8);
  const uint8_t bit = uint8_t(0x80 >> (x % 8));
  for (int p = 0; p < 4; ++p)
    planes[p][at] =
        (colour >> p) & 1 ? uint8_t(planes[p][at] | bit) : uint8_t(planes[p][at] & ~bit);
}

int floor8(int v) {
  return v >= 0 ? v / 8 * 8 : -((7 - v) / 8) * 8;
}

// What drawing `f` at (x, y) on `page` leaves, starting from `planes`; the
// first `rows` rows only (a file that ends early).
Planes expected_after(Planes planes, const PcxFixture& f, int x, int y, int page, int rows = -1) {
  const int left = floor8(x);
  const int mask = f.planes == 1 ? 1 : (1 << f.planes) - 1;
  for (int py = 0; py < (rows < 0 ? f.height : rows); ++py)
    for (int px = 0; px < f.width; ++px) {
      const int sx = left + px, sy = y + py;
      if (sx < 0 || sx >= 640 || sy < 0 || sy >= 350) continue;
      const int value = f.colour(px, py) & mask;
      model_set(planes, page, sx, sy, f.planes == 1 ? (value ? 15 : 0) : value);
    }
  return planes;
}

void expect_planes_equal(const Planes& expected, const Planes& actual) {
  for (int p = 0; p < 4; ++p) {
    const uint8_t* const want = expected[p].data();
    const uint8_t* const got = actual[p].data();
    // Compared whole first: the byte walk below only says where.
    if (std::memcmp(want, got, Ega::kPlaneSize) == 0) continue;
    const size_t i = size_t(std::mismatch(want, want + Ega::kPlaneSize, got).first - want);
    ADD_FAILURE() << "plane " << p << " offset 0x" << std::hex << i << ": expected 0x"
                  << int(want[i]) << ", got 0x" << int(got[i]);
    return;
  }
}

class PcxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("pcx_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    m.dos.current_dir = dir_;
    GraphReset();
    int driver = gfx::kEga, mode = gfx::kEgaHi;
    InitGraph(driver, mode, "");
    PcxKitInit();
    ASSERT_EQ(SetDisplayType(kDisplayEgaHi), 0);
    std::mt19937 rng(17);
    for (auto& plane : m.ega.planes)
      for (auto& b : plane) b = uint8_t(rng());
  }
  // A test that picks a decoder leaves the one displays use first, whatever way it ends.
  void TearDown() override {
    UsePcxDecoder(PcxDecoders().front());
    fs::remove_all(dir_);
  }

  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  Machine m;
  CurrentMachine current{m};
  fs::path dir_;
};

TEST_F(PcxTest, DisplayTypes) {
  for (int16_t type : {0, 5, 25}) EXPECT_EQ(SetDisplayType(type), 0) << type;
  for (int16_t type : {26, 100, -1}) EXPECT_EQ(SetDisplayType(type), pcxerr::kUnsupported) << type;
}

TEST_F(PcxTest, RefusalsLeaveTheScreenAsItWas) {
  PcxFixture good;
  good.width = 16;
  good.height = 4;
  write("good.pcx", good.bytes());
  PcxFixture other = good;
  other.manufacturer = 0x0B;
  write("text.pcx", other.bytes());
  other = good;
  other.bits_per_pixel = 8;
  write("bpp8.pcx", other.bytes());
  other = good;
  other.planes = 5;
  write("planes5.pcx", other.bytes());
  other = good;
  other.bytes_per_line = 1;  // shorter than the 16-pixel window
  write("narrow.pcx", other.bytes());
  write("short.pcx", std::vector<uint8_t>{0x0A, 5, 1, 1});
  write("empty.pcx", {});
  fs::create_directory(dir_ / "dir.pcx");
  fs::create_directory(dir_ / "sub");
  write("sub/inner.pcx", good.bytes());

  struct Case {
    const char* name;
    int16_t result;
    int display_type = kDisplayEgaHi;
    uint8_t video_mode = 0x10;
    int page = 0;
  } cases[] = {
      {"missing.pcx", pcxerr::kFileNotFound},
      {"sub/inner.pcx", pcxerr::kFileNotFound},
      {"sub\\inner.pcx", pcxerr::kFileNotFound},
      {"..", pcxerr::kFileNotFound},
      {"../good.pcx", pcxerr::kFileNotFound},
      {"C:good.pcx", pcxerr::kFileNotFound},
      {"", pcxerr::kFileNotFound},
      {"dir.pcx", pcxerr::kNotOpened},
      {"text.pcx", pcxerr::kNotPcx},
      {"empty.pcx", pcxerr::kNotPcx},
      {"short.pcx", pcxerr::kReadError},
      {"bpp8.pcx", pcxerr::kUnsupported},
      {"planes5.pcx", pcxerr::kUnsupported},
      {"narrow.pcx", pcxerr::kUnsupported},
      {"good.pcx", pcxerr::kWrongMode, kDisplayEgaHi, 0x03},
      {"good.pcx", pcxerr::kUnsupported, 4},
      {"good.pcx", pcxerr::kUnsupported, -1},
      {"good.pcx", pcxerr::kUnsupported, kDisplayEgaHi, 0x10, 2},
  };
  const Planes before = m.ega.planes;
  for (const Case& c : cases) {
    PcxKitInit();
    if (c.display_type >= 0) SetDisplayType(int16_t(c.display_type));
    m.memory.write8(lowmem::kBiosVideoMode, c.video_mode);
    EXPECT_EQ(PcxDisplay(c.name, 0, 0, c.page), c.result) << c.name;
    EXPECT_EQ(m.dos.open_handles(), 0) << c.name;
  }
  expect_planes_equal(before, m.ega.planes);
  // The same file draws once the conditions are right, in any letter case.
  PcxKitInit();
  SetDisplayType(kDisplayEgaHi);
  m.memory.write8(lowmem::kBiosVideoMode, 0x10);
  EXPECT_EQ(PcxDisplay("GOOD.PCX", 0, 0, 0), pcxerr::kOk);
  expect_planes_equal(expected_after(before, good, 0, 0, 0), m.ega.planes);
}

TEST_F(PcxTest, DrawsAtTheByteBelowXAndClipsAtEveryEdge) {
  struct Case {
    int width, height, planes, bytes_per_line, x, y, page;
    bool runs_cross_lines;
  } cases[] = {
      {21, 5, 4, 0, 13, 7, 0, false},      // unaligned x, padded lines, last byte partial
      {64, 3, 4, 10, 8, 0, 1, false},      // padding beyond the even minimum
      {300, 40, 4, 0, -13, 20, 0, true},   // left columns dropped
      {37, 9, 4, 0, -40, 0, 0, false},     // wholly left of the page
      {30, 12, 4, 0, 632, 100, 0, false},  // right edge
      {45, 30, 4, 0, 600, 340, 1, true},   // right and bottom edges of page 1
      {640, 350, 4, 0, 0, 0, 1, false},    // full page
      {19, 20, 4, 0, 50, -6, 0, false},    // rows above the page dropped
      {33, 6, 1, 0, 101, 7, 0, false},     // one plane reaches all four
      {27, 4, 2, 0, 3, 200, 0, false},     // two planes: the others are 0
      {17, 3, 3, 0, 700, 10, 0, false},    // wholly right of the page
      // Decoded a piece at a time, each piece's rows drawn as it is done.
      {200, 300, 4, 0, -20, -100, 0, false},  // above and left of the page
      {640, 250, 1, 0, 0, 120, 1, true},      // one plane, cut by the bottom edge
      {150, 400, 2, 0, 9, 30, 0, false},      // two planes, cut by the bottom edge
  };
  for (const Case& c : cases) {
    PcxFixture f;
    f.width = c.width;
    f.height = c.height;
    f.planes = c.planes;
    f.bytes_per_line = c.bytes_per_line;
    f.runs_cross_lines = c.runs_cross_lines;
    f.xmin = 5;  // drawing ignores the header's origin
    f.ymin = 9;
    write("pic.pcx", f.bytes());
    SetActivePage(1 - c.page);
    const Planes before = m.ega.planes;
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.planes << " at "
                                      << c.x << "," << c.y << " page " << c.page);
    EXPECT_EQ(PcxDisplay("pic.pcx", c.x, c.y, c.page), pcxerr::kOk);
    expect_planes_equal(expected_after(before, f, c.x, c.y, c.page), m.ega.planes);
  }
}

TEST_F(PcxTest, AFileThatEndsEarlyKeepsWhatWasDecoded) {
  PcxFixture f;
  f.width = 40;
  f.height = 10;
  f.colour = [](int x, int y) { return (x / 3 + y) % 15 + 1; };  // no long runs
  std::vector<uint8_t> bytes = f.bytes();
  // Cut inside the fourth row: 6 bytes a plane line, at most 2 bytes per encoded byte.
  const size_t rows_whole = 3;
  PcxFixture first_rows = f;
  first_rows.height = int(rows_whole);
  const size_t cut = first_rows.bytes().size() + 5;
  bytes.resize(cut);
  write("cut.pcx", bytes);
  const Planes before = m.ega.planes;
  EXPECT_EQ(PcxDisplay("cut.pcx", 16, 30, 0), pcxerr::kReadError);
  Planes expected = expected_after(before, f, 16, 30, 0, int(rows_whole));
  // The row the file ends in may be drawn in part; every row after it is not.
  const uint32_t cut_row = (30 + rows_whole) * 80;
  for (int p = 0; p < 4; ++p)
    std::copy_n(m.ega.planes[p].begin() + cut_row, 80, expected[p].begin() + cut_row);
  expect_planes_equal(expected, m.ega.planes);
}

// Tools read pictures without a display: the decoder on its own must give
// every pixel the display draws, and refuse what the display refuses.
TEST_F(PcxTest, DecodingAloneGivesWhatTheDisplayDraws) {
  struct Case {
    int width, height, planes, bytes_per_line;
    bool runs_cross_lines;
  } cases[] = {
      {21, 5, 4, 0, false}, {64, 3, 4, 10, true},    {33, 6, 1, 0, false},
      {27, 4, 2, 0, false}, {640, 350, 4, 0, false},
  };
  for (const Case& c : cases) {
    const PcxFixture f{.width = c.width,
                       .height = c.height,
                       .planes = c.planes,
                       .bytes_per_line = c.bytes_per_line,
                       .runs_cross_lines = c.runs_cross_lines,
                       .xmin = 3};
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.planes);
    const std::vector<uint8_t> bytes = f.bytes();
    write("pic.pcx", bytes);
    PcxHeader header;
    std::vector<uint8_t> indices;
    ASSERT_EQ(DecodePcx(bytes, header, indices), pcxerr::kOk);
    EXPECT_EQ(header.planes, c.planes);
    EXPECT_EQ(header.palette[47], 47 * 5);
    ASSERT_EQ(header.width, c.width);
    ASSERT_EQ(header.height, c.height);
    ASSERT_EQ(PcxDisplay("pic.pcx", 0, 0, 0), pcxerr::kOk);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        int drawn = 0;
        for (int p = 0; p < 4; ++p)
          drawn |= (m.ega.planes[p][size_t(y) * 80 + size_t(x) / 8] >> (7 - x % 8) & 1) << p;
        wrong += indices[size_t(y) * size_t(c.width) + size_t(x)] != drawn;
      }
    EXPECT_EQ(wrong, 0);
  }

  PcxFixture good;
  good.width = 40;
  good.height = 10;
  good.colour = [](int x, int y) { return (x / 3 + y) % 15 + 1; };
  std::vector<uint8_t> cut = good.bytes();
  cut.resize(cut.size() / 2);
  PcxFixture text = good, bpp8 = good, narrow = good;
  text.manufacturer = 0x0B;
  bpp8.bits_per_pixel = 8;
  narrow.bytes_per_line = 1;
  const std::vector<std::vector<uint8_t>> refused = {text.bytes(),    bpp8.bytes(), narrow.bytes(),
                                                     {0x0A, 5, 1, 1}, {},           cut};
  for (const std::vector<uint8_t>& bytes : refused) {
    write("bad.pcx", bytes);
    PcxHeader header;
    std::vector<uint8_t> indices;
    EXPECT_EQ(DecodePcx(bytes, header, indices), PcxDisplay("bad.pcx", 0, 0, 0))
        << bytes.size() << " bytes";
  }
}

// The plain reading of a run-length stream: up to n bytes out, a run carried
// over line and plane ends, a count with no value after it drawing nothing.
std::vector<uint8_t> ReferenceDecode(const std::vector<uint8_t>& data, size_t n) {
  std::vector<uint8_t> out(n);
  size_t o = 0;
  for (size_t i = 0; i < data.size() && o < n; ++i) {
    if ((data[i] & 0xC0) != 0xC0) {
      out[o++] = data[i];
    } else if (i + 1 < data.size()) {
      const size_t count = std::min<size_t>(data[i] & 0x3F, n - o);
      std::memset(out.data() + o, data[i + 1], count);
      o += count;
      ++i;
    }
  }
  out.resize(o);
  return out;
}

// How many bytes the whole tokens of data[from, to) decode to.
size_t DecodedLength(const std::vector<uint8_t>& data, size_t from, size_t to) {
  size_t length = 0;
  for (size_t i = from; i < to; ++i) {
    if ((data[i] & 0xC0) != 0xC0) {
      ++length;
    } else {
      length += data[i] & 0x3F;
      ++i;  // the run's value
    }
  }
  return length;
}

// Whole pictures are decoded many bytes at a time; the tokens that make that
// hard (a count as a block's last byte, values that look like counts, long
// runs and literal stretches, runs of one among literals, runs of nothing)
// at every alignment, and the file cut at every alignment, must draw what the
// plain reading gives.
TEST_F(PcxTest, WholePicturesDrawWhatAPlainDecoderReads) {
  constexpr int kRows = 32;  // more than one piece of decoding
  constexpr size_t kLineBytes = 80, kPictureBytes = kRows * 4 * kLineBytes;
  std::mt19937 rng(5);
  auto literal = [&] { return uint8_t(rng() % 0xC0); };
  auto any = [&] { return uint8_t(rng()); };
  // Each case: what to append after `shift` plain literals, until the data
  // gives more than the picture holds.
  using Token = std::function<void(std::vector<uint8_t>&, size_t)>;
  const struct {
    const char* name;
    Token token;
  } cases[] = {
      {"runs of every length",
       [&](std::vector<uint8_t>& d, size_t i) {
         d.push_back(uint8_t(0xC0 | (i % 64)));
         d.push_back(any());
       }},
      {"values shaped as counts, in a row",
       [&](std::vector<uint8_t>& d, size_t i) {
         d.push_back(uint8_t(0xC0 | (i % 3)));
         d.push_back(uint8_t(0xC0 | rng()));
       }},
      {"literal stretches of every length, then a run",
       [&](std::vector<uint8_t>& d, size_t i) {
         for (size_t k = 0; k < i % 70; ++k) d.push_back(literal());
         d.push_back(uint8_t(0xC0 | (rng() % 64)));
         d.push_back(any());
       }},
      {"literals and runs of one mixed, stretches of every length, then a longer run",
       [&](std::vector<uint8_t>& d, size_t i) {
         for (size_t k = 0; k < i % 70; ++k) {
           if (rng() % 3) {
             d.push_back(literal());
           } else {
             d.push_back(0xC1);
             d.push_back(any());
           }
         }
         d.push_back(uint8_t(0xC2 + rng() % 62));
         d.push_back(any());
       }},
      {"anything",
       [&](std::vector<uint8_t>& d, size_t) {
         const uint8_t b = any();
         d.push_back(b);
         if ((b & 0xC0) == 0xC0) d.push_back(any());
       }},
  };
  PcxFixture f{.width = 640, .height = kRows};
  std::vector<uint8_t> header = f.bytes();
  header.resize(128);
  // Every way this host can decode, each from a fresh kit.
  for (const std::string& way : PcxDecoders()) {
    ASSERT_TRUE(UsePcxDecoder(way));
    PcxKitInit();
    ASSERT_EQ(SetDisplayType(kDisplayEgaHi), 0);
    for (const auto& c : cases) {
      for (size_t shift = 0; shift < 64; ++shift) {
        std::vector<uint8_t> data;
        for (size_t k = 0; k < shift; ++k) data.push_back(literal());
        // Tokens are appended whole, so the decoded length grows token by token.
        for (size_t i = 0, decoded = shift; decoded < kPictureBytes + 64;)
          for (const size_t more = i + 64; i < more; ++i) {
            const size_t from = data.size();
            c.token(data, i);
            decoded += DecodedLength(data, from, data.size());
          }
        // Whole; for some shifts also cut at every alignment near the start,
        // the middle and the end.
        std::vector<size_t> cuts = {data.size()};
        if (shift % 33 == 0)
          for (size_t at : {size_t(0), data.size() / 2, data.size() - 70})
            for (size_t k = 0; k < 70; ++k) cuts.push_back(at + k);
        for (size_t cut : cuts) {
          SCOPED_TRACE(::testing::Message()
                       << way << ": " << c.name << ", " << shift << " literals first, " << cut
                       << " of " << data.size() << " bytes");
          std::vector<uint8_t> file = header;
          file.insert(file.end(), data.begin(), data.begin() + std::ptrdiff_t(cut));
          write("stream.pcx", file);
          const Planes before = m.ega.planes;
          const std::vector<uint8_t> want =
              ReferenceDecode({data.begin(), data.begin() + std::ptrdiff_t(cut)}, kPictureBytes);
          ASSERT_EQ(PcxDisplay("stream.pcx", 0, 0, 0),
                    want.size() == kPictureBytes ? pcxerr::kOk : pcxerr::kReadError);
          Planes expected = before;
          for (size_t i = 0; i < want.size(); ++i) {
            const size_t line = i / kLineBytes;
            expected[line % 4][line / 4 * kLineBytes + i % kLineBytes] = want[i];
          }
          expect_planes_equal(expected, m.ega.planes);
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST_F(PcxTest, LeavesTheAdapterInWriteModeZeroWithAllPlanes) {
  PcxFixture f;
  write("a.pcx", f.bytes());
  m.ega.out(port::kGcIndex, 5);
  m.ega.out(port::kGcData, 0x01);
  m.ega.out(port::kGcIndex, 8);
  m.ega.out(port::kGcData, 0x00);
  m.ega.out(port::kSeqIndex, 2);
  m.ega.out(port::kSeqData, 0x01);
  const uint64_t generation = m.ega.generation();
  EXPECT_EQ(PcxDisplay("a.pcx", 0, 0, 0), pcxerr::kOk);
  EXPECT_EQ(m.ega.gc.mode & 3, 0);
  EXPECT_EQ(m.ega.gc.bit_mask, 0xFF);
  EXPECT_EQ(m.ega.seq.map_mask, 0x0F);
  EXPECT_GT(m.ega.generation(), generation);
}

}  // namespace
}  // namespace mv
