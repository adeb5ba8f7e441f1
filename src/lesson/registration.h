#pragma once
// The lesson's link with the module runtime: its name, every variable of its
// state block under its name, then the runtime start.
#include <array>
#include <cstdint>

namespace mv::lesson {

// A registered variable: its name, where it lies in the state block, its size.
struct RegisteredVar {
  const char* name;
  uint16_t offset;
  uint16_t size;
};

// The 61 registrations in their order: the block's order with __Mark2 second;
// PanelX and PanelY are not registered.
extern const std::array<RegisteredVar, 61> kRegisteredVars;

void RegisterLesson();

}  // namespace mv::lesson
