// PcxDisplay of a full-screen, four-plane picture made here.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "machine/machine.h"
#include "platform/graph.h"
#include "platform/pcx.h"

namespace {

namespace fs = std::filesystem;

// Run-length encodes each plane line; bytes from a pattern with short runs and
// literals, like drawn artwork.
std::vector<uint8_t> FullScreenPcx() {
  constexpr int kWidth = 640, kHeight = 350, kLineBytes = 80;
  std::vector<uint8_t> out(128, 0);
  out[0] = 0x0A;
  out[1] = 5;
  out[2] = 1;
  out[3] = 1;
  out[8] = uint8_t(kWidth - 1);
  out[9] = uint8_t((kWidth - 1) >> 8);
  out[10] = uint8_t(kHeight - 1);
  out[11] = uint8_t((kHeight - 1) >> 8);
  out[65] = 4;
  out[66] = kLineBytes;
  for (int y = 0; y < kHeight; ++y) {
    for (int p = 0; p < 4; ++p) {
      std::vector<uint8_t> line(kLineBytes);
      for (int c = 0; c < kLineBytes; ++c)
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

void BM_PcxDisplayFullScreen(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "pcx_bench";
  fs::create_directories(dir);
  const std::vector<uint8_t> file = FullScreenPcx();
  std::ofstream(dir / "full.pcx", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

  auto m = std::make_unique<mv::Machine>();
  mv::CurrentMachine current(*m);
  m->dos.current_dir = dir;
  mv::GraphReset();
  int driver = mv::gfx::kEga, mode = mv::gfx::kEgaHi;
  mv::InitGraph(driver, mode, "");
  mv::PcxKitInit();
  mv::SetDisplayType(mv::kDisplayEgaHi);
  for (auto _ : state) {
    if (mv::PcxDisplay("FULL.PCX", 0, 0, 0) != 0) state.SkipWithError("picture not drawn");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  fs::remove_all(dir);
}
BENCHMARK(BM_PcxDisplayFullScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
