#include "lesson/state.h"

#include <cstring>

namespace mv::lesson {

namespace {
StateBlock g_state{};
Images g_images{};
}  // namespace

StateBlock& state() { return g_state; }
Images& images() { return g_images; }

void reset_state() {
  g_state = StateBlock{};
  g_images = Images{};
}

}  // namespace mv::lesson
