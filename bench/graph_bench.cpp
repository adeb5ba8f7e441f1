// One step of a sprite drag with a 272 x 72 item, as the drag service does
// it: restore the old place, capture the new one, AND the mask, OR the
// colour image, and show the union through a page copy.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "display/pages.h"
#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace {

constexpr int kItemWidth = 272, kItemHeight = 72;

struct DragFixture {
  DragFixture() : current(*m) {
    mv::GraphReset();
    int driver = mv::gfx::kEga, mode = mv::gfx::kEgaHi;
    mv::InitGraph(driver, mode, "");
    for (int p = 0; p < 4; ++p)
      for (uint32_t i = 0; i < mv::Ega::kPlaneSize; ++i)
        m->ega.planes[p][i] = uint8_t(i * (p + 3) ^ (i >> 7));
    const uint32_t size = mv::ImageSize(0, 0, kItemWidth - 1, kItemHeight - 1);
    under.resize(size);
    mask.resize(size);
    colour.resize(size);
    mv::GetImage(0, 0, kItemWidth - 1, kItemHeight - 1, mask.data());
    mv::GetImage(300, 200, 300 + kItemWidth - 1, 200 + kItemHeight - 1, colour.data());
  }

  // x moves 4 pixels a step, so every place is unaligned in turn.
  void step(int from_x, int to_x, int y) {
    mv::PutImage(from_x, y, under.data(), mv::gfx::kNormalPut);
    mv::GetImage(to_x, y, to_x + kItemWidth - 1, y + kItemHeight - 1, under.data());
    mv::PutImage(to_x, y, mask.data(), mv::gfx::kAndPut);
    mv::PutImage(to_x, y, colour.data(), mv::gfx::kOrPut);
  }

  std::unique_ptr<mv::Machine> m = std::make_unique<mv::Machine>();
  mv::CurrentMachine current;
  std::vector<uint8_t> under, mask, colour;
};

void BM_DragStepImages(benchmark::State& state) {
  DragFixture f;
  int x = 13;
  for (auto _ : state) {
    f.step(x, x + 4, 100);
    x = x >= 300 ? 13 : x + 4;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DragStepImages)->Unit(benchmark::kMicrosecond);

void BM_DragStepWithPageCopy(benchmark::State& state) {
  DragFixture f;
  int x = 13;
  for (auto _ : state) {
    f.step(x, x + 4, 100);
    mv::CopyPageRect(1, 0, uint16_t(x), 100, uint16_t(x + 4 + kItemWidth - 1),
                     100 + kItemHeight - 1);
    x = x >= 300 ? 13 : x + 4;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DragStepWithPageCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
