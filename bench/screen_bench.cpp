// RenderScreen against a plain memcpy of the same 672,000 bytes, in one run,
// so the ratio holds on whatever machine runs it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "machine/machine.h"
#include "machine/screen.h"

namespace {

std::unique_ptr<mv::Machine> GraphicsMachine() {
  auto m = std::make_unique<mv::Machine>();
  m->video_bios.set_mode(mv::VideoBios::kModeEgaHi);
  for (int p = 0; p < 4; ++p)
    for (uint32_t i = 0; i < mv::Ega::kPlaneSize; ++i)
      m->ega.planes[p][i] = uint8_t(i * (p + 3) ^ (i >> 7));
  return m;
}

std::unique_ptr<mv::Machine> TextMachine() {
  auto m = std::make_unique<mv::Machine>();
  for (uint32_t i = 0; i < 4000; i += 2) {
    m->ega.text[i] = uint8_t(0x20 + i % 200);
    m->ega.text[i + 1] = uint8_t(i * 13);
  }
  return m;
}

void BM_Memcpy672000(benchmark::State& state) {
  std::vector<uint8_t> from(mv::kScreenRgbBytes, 0x5A), to(mv::kScreenRgbBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(to.size()));
}
BENCHMARK(BM_Memcpy672000);

void BM_RenderScreenGraphics(benchmark::State& state) {
  auto m = GraphicsMachine();
  std::vector<uint8_t> rgb(mv::kScreenRgbBytes);
  for (auto _ : state) {
    mv::RenderScreen(*m, rgb.data());
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgb.size()));
}
BENCHMARK(BM_RenderScreenGraphics);

void BM_RenderScreenText(benchmark::State& state) {
  auto m = TextMachine();
  std::vector<uint8_t> rgb(mv::kScreenRgbBytes);
  for (auto _ : state) {
    mv::RenderScreen(*m, rgb.data());
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgb.size()));
}
BENCHMARK(BM_RenderScreenText);

void BM_RenderIndicesGraphics(benchmark::State& state) {
  auto m = GraphicsMachine();
  std::vector<uint8_t> indices(mv::kScreenPixels);
  for (auto _ : state) {
    mv::RenderIndices(*m, indices.data());
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderIndicesGraphics);

// A page copy through the latches, as the drag does it: one read and one
// write per byte column of all 350 rows.
void BM_LatchPageCopy(benchmark::State& state) {
  auto m = GraphicsMachine();
  m->ega.out16(mv::port::kGcIndex, 0x0105);
  for (auto _ : state) {
    for (uint16_t i = 0; i < 28000; ++i) m->ega.write(i, m->ega.read(uint16_t(0x8000 + i)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 28000);
}
BENCHMARK(BM_LatchPageCopy);

}  // namespace
