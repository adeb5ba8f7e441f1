// DragSprite itself, step by step: a front-end moves the pointer at every
// position poll, so each pass of the drag loop is one step (restore, capture,
// mask, colour, and for overlapping places the two page copies), and presses
// the right button after the last one. The sprite is the widest item of the
// board, 272 x 72. Read per_step: the time of one step, polls included.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "display/drag.h"
#include "display/mouse.h"
#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace {

constexpr int kSpriteWidth = 272, kSpriteHeight = 72;
constexpr int kStepsPerDrag = 256;
constexpr uint16_t kGetPositionFunction = 3;
constexpr uint8_t kRightButton = 2;

struct Place {
  int x = 0, y = 0;
};

// Plays a path to the drag: the pointer goes to the next place at every
// position poll; once the path is used up the right button goes down.
class PathFrontEnd : public mv::NullFrontEnd {
 public:
  PathFrontEnd(mv::Machine& m, std::vector<Place> path) : m_(m), path_(std::move(path)) {}

  void restart() {
    next_ = 0;
    m_.mouse.host_buttons(0);
    m_.mouse.host_move_to(path_.back().x, path_.back().y);
  }

  void pump() override {
    NullFrontEnd::pump();
    if (m_.mouse.polling_function() != kGetPositionFunction) return;
    if (next_ < path_.size()) {
      m_.mouse.host_move_to(path_[next_].x, path_[next_].y);
      ++next_;
    } else {
      m_.mouse.host_buttons(kRightButton);
    }
  }

 private:
  mv::Machine& m_;
  std::vector<Place> path_;
  size_t next_ = 0;
};

// Steps of 4 by 1 pixels to and fro: every place is unaligned in turn and
// overlaps the one before it.
std::vector<Place> OverlappingPath() {
  std::vector<Place> path;
  for (int i = 0; i < kStepsPerDrag; ++i) {
    const int phase = i % 128, back = phase < 64 ? phase : 127 - phase;
    path.push_back({13 + back * 4, 40 + back});
  }
  return path;
}

// Jumps between places farther apart than the sprite is wide.
std::vector<Place> DirectPath() {
  std::vector<Place> path;
  for (int i = 0; i < kStepsPerDrag; ++i)
    path.push_back(i % 2 ? Place{340 + i % 7, 200 + i % 11} : Place{11 + i % 5, 30 + i % 13});
  return path;
}

void RunDrag(benchmark::State& state, std::vector<Place> path) {
  auto m = std::make_unique<mv::Machine>();
  mv::CurrentMachine current(*m);
  PathFrontEnd frontend(*m, std::move(path));
  m->set_frontend(&frontend);
  mv::GraphReset();
  mv::MouseServicesInit();
  int driver = mv::gfx::kEga, mode = mv::gfx::kEgaHi;
  mv::InitGraph(driver, mode, "");
  mv::MouseReset();
  for (int p = 0; p < 4; ++p)
    for (uint32_t i = 0; i < mv::Ega::kPlaneSize; ++i)
      m->ega.planes[p][i] = uint8_t(i * (p + 3) ^ (i >> 7));
  const uint32_t size = mv::ImageSize(0, 0, kSpriteWidth - 1, kSpriteHeight - 1);
  std::vector<uint8_t> mask(size), colour(size);
  mv::GetImage(0, 0, kSpriteWidth - 1, kSpriteHeight - 1, mask.data());
  mv::GetImage(300, 200, 300 + kSpriteWidth - 1, 200 + kSpriteHeight - 1, colour.data());
  mv::MouseSetRange(0, 0, 639 - kSpriteWidth, 349 - kSpriteHeight);

  for (auto _ : state) {
    state.PauseTiming();
    frontend.restart();
    mv::MouseButtonPresses(mv::mouse_button::kRight);
    mv::MouseButtonPresses(mv::mouse_button::kLeft);
    state.ResumeTiming();
    mv::DragSprite(colour.data(), mask.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_step"] = benchmark::Counter(
      kStepsPerDrag, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  m->set_frontend(nullptr);
}

void BM_DragStepOverlapping(benchmark::State& state) {
  RunDrag(state, OverlappingPath());
}
BENCHMARK(BM_DragStepOverlapping)->Unit(benchmark::kMicrosecond);

void BM_DragStepDirect(benchmark::State& state) {
  RunDrag(state, DirectPath());
}
BENCHMARK(BM_DragStepDirect)->Unit(benchmark::kMicrosecond);

}  // namespace
