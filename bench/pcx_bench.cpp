// PcxDisplay of a full-screen, four-plane picture made here, and of any
// picture files named in MORVANEL_PCX_BENCH_PICTURES (colon-separated).
// With MORVANEL_PCX_BENCH_DIR set, the picture made here is written there as
// full.pcx and kept, so that a peer decoder can be timed on the same file.
//
// The kit keeps the last picture decoded and draws a file that reads back the
// same without decoding it again. So that every display here decodes, the
// displays alternate between the picture and a twin that differs only in an
// unused header byte; ...Again shows one picture over and over, as the lesson
// does while a button is held, and ...Redrawn the same after something was
// drawn meanwhile (the lesson's item dialog paints a frame over its picture
// before each redraw).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "stand_ins/graph.h"
#include "stand_ins/pcx.h"

namespace {

namespace fs = std::filesystem;

// Run-length encodes each plane line; bytes from a pattern with short runs and
// literals, like drawn artwork.
std::vector<uint8_t> PatternPcx(int width, int height) {
  const int line_bytes = (width + 15) / 16 * 2;
  std::vector<uint8_t> out(128, 0);
  out[0] = 0x0A;
  out[1] = 5;
  out[2] = 1;
  out[3] = 1;
  out[8] = uint8_t(width - 1);
  out[9] = uint8_t((width - 1) >> 8);
  out[10] = uint8_t(height - 1);
  out[11] = uint8_t((height - 1) >> 8);
  out[65] = 4;
  out[66] = line_bytes;
  for (int y = 0; y < height; ++y) {
    for (int p = 0; p < 4; ++p) {
      std::vector<uint8_t> line(line_bytes);
      for (int c = 0; c < line_bytes; ++c)
        line[size_t(c)] = uint8_t((c / 6 + y / 4 + p) % 3 ? 0x3C * p : c * 7 + y);
      for (size_t i = 0; i < line.size();) {
        size_t run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
        if (run > 1 || (line[i] & 0xC0) == 0xC0) out.push_back(uint8_t(0xC0 | run));
        out.push_back(line[i]);
        i += run;
      }
    }
  }
  return out;
}

std::vector<uint8_t> FullScreenPcx() {
  return PatternPcx(640, 350);
}

constexpr size_t kUnusedHeaderByte = 127;

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Writes the picture and its twin into dir as picture.pcx and twin.pcx.
void WritePictureAndTwin(const fs::path& dir, std::vector<uint8_t> bytes) {
  fs::create_directories(dir);
  WriteBytes(dir / "picture.pcx", bytes);
  if (bytes.size() > kUnusedHeaderByte) bytes[kUnusedHeaderByte] ^= 0xFF;
  WriteBytes(dir / "twin.pcx", bytes);
}

// Displays the DOS names in `dir` in turn onto page 0, one at every iteration.
void Display(benchmark::State& state, const fs::path& dir, std::vector<std::string> names,
             int x = 0, int y = 0, bool touch = false) {
  auto m = std::make_unique<mv::Machine>();
  mv::CurrentMachine current(*m);
  m->dos.current_dir = dir;
  mv::GraphReset();
  int driver = mv::gfx::kEga, mode = mv::gfx::kEgaHi;
  mv::InitGraph(driver, mode, "");
  mv::PcxKitInit();
  mv::SetDisplayType(mv::kDisplayEgaHi);
  size_t next = 0;
  for (auto _ : state) {
    if (touch) m->ega.touch();
    if (mv::PcxDisplay(names[next], x, y, 0) != 0) state.SkipWithError("picture not drawn");
    next = (next + 1) % names.size();
    benchmark::ClobberMemory();
  }
  std::error_code ec;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(dir / names[0], ec)));
}

class ScratchDir {
 public:
  ScratchDir() : path(fs::temp_directory_path() / ("pcx_bench_" + std::to_string(counter_++))) {}
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  const fs::path path;

 private:
  static inline int counter_ = 0;
};

void BM_PcxDisplayFullScreen(benchmark::State& state) {
  const std::vector<uint8_t> file = FullScreenPcx();
  if (const char* keep_in = std::getenv("MORVANEL_PCX_BENCH_DIR"); keep_in && *keep_in) {
    fs::create_directories(keep_in);
    WriteBytes(fs::path(keep_in) / "full.pcx", file);
  }
  ScratchDir dir;
  WritePictureAndTwin(dir.path, file);
  Display(state, dir.path, {"picture.pcx", "twin.pcx"});
}
BENCHMARK(BM_PcxDisplayFullScreen)->Unit(benchmark::kMicrosecond);

void BM_PcxDisplayFullScreenAgain(benchmark::State& state) {
  ScratchDir dir;
  WritePictureAndTwin(dir.path, FullScreenPcx());
  Display(state, dir.path, {"picture.pcx"});
}
BENCHMARK(BM_PcxDisplayFullScreenAgain)->Unit(benchmark::kMicrosecond);

void BM_PcxDisplayFullScreenRedrawn(benchmark::State& state) {
  ScratchDir dir;
  WritePictureAndTwin(dir.path, FullScreenPcx());
  Display(state, dir.path, {"picture.pcx"}, 0, 0, true);
}
BENCHMARK(BM_PcxDisplayFullScreenRedrawn)->Unit(benchmark::kMicrosecond);

// The size of the lesson's widest item picture, where its dialog shows it.
void BM_PcxDisplayItemRedrawn(benchmark::State& state) {
  ScratchDir dir;
  WritePictureAndTwin(dir.path, PatternPcx(272, 72));
  Display(state, dir.path, {"picture.pcx"}, 184, 139, true);
}
BENCHMARK(BM_PcxDisplayItemRedrawn)->Unit(benchmark::kMicrosecond);

// What a full-screen display writes: four planes of 350 rows of 80 bytes.
void BM_MemcpyOfAFullScreenDisplay(benchmark::State& state) {
  constexpr size_t kBytes = size_t(4) * 350 * 80;
  std::vector<uint8_t> from(kBytes, 0x5A), to(kBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyOfAFullScreenDisplay)->Unit(benchmark::kMicrosecond);

const bool kPicturesRegistered = [] {
  const char* list = std::getenv("MORVANEL_PCX_BENCH_PICTURES");
  std::string rest = list ? list : "";
  while (!rest.empty()) {
    const size_t cut = rest.find(':');
    const fs::path picture = fs::absolute(rest.substr(0, cut));
    rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    if (picture.empty()) continue;
    benchmark::RegisterBenchmark(("BM_PcxDisplayFile/" + picture.filename().string()).c_str(),
                                 [picture](benchmark::State& state) {
                                   ScratchDir dir;
                                   WritePictureAndTwin(dir.path, ReadBytes(picture));
                                   Display(state, dir.path, {"picture.pcx", "twin.pcx"});
                                 })
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
