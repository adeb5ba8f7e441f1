// The display services' bulk work: a full-screen planar picture through the
// adapter, and whole-screen transitions through the latches (waits off).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "display/planar_picture.h"
#include "display/transitions.h"
#include "machine/machine.h"
#include "stand_ins/graph.h"
#include "stand_ins/random.h"

namespace {

namespace fs = std::filesystem;

struct GraphicsMachine {
  GraphicsMachine() {
    mv::GraphReset();
    int driver = mv::gfx::kEga, mode = mv::gfx::kEgaHi;
    mv::InitGraph(driver, mode, "");
  }
  std::unique_ptr<mv::Machine> m = std::make_unique<mv::Machine>();
  mv::CurrentMachine current{*m};
};

void BM_LoadPlanarPictureFullScreen(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "planar_bench";
  fs::create_directories(dir);
  std::string file = {char(349 & 0xFF), char(349 >> 8), 80, 0};
  for (int i = 0; i < 4 * 350 * 80; ++i) file += char(i * 7 + i / 80);
  std::ofstream(dir / "full.pl", std::ios::binary).write(file.data(), std::streamsize(file.size()));

  GraphicsMachine g;
  g.m->dos.current_dir = dir;
  for (auto _ : state) {
    bool loaded = false;
    mv::LoadPlanarPicture(0, 0, "FULL.PL", false, loaded);
    if (!loaded) state.SkipWithError("picture not loaded");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  fs::remove_all(dir);
}
BENCHMARK(BM_LoadPlanarPictureFullScreen)->Unit(benchmark::kMicrosecond);

void BM_TransitionWholeScreen(benchmark::State& state) {
  GraphicsMachine g;
  mv::TransitionsInit();
  mv::StepDelay = 0;
  const auto effect = mv::TransitionEffects[size_t(state.range(0))];
  mv::RandSeed = 1;
  for (auto _ : state) {
    effect(0, 0, 640, 350, 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TransitionWholeScreen)
    ->DenseRange(0, 9)
    ->ArgName("effect")
    ->Unit(benchmark::kMillisecond);

}  // namespace
