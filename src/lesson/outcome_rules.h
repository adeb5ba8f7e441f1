#pragma once
// The outcome rules: the attempt's sums decide which scenes follow, how many
// are presented, and the verdict.
#include <cstdint>

#include "lesson/state.h"

namespace mv::lesson {

// Writes SA, SD and MB for the scenes the rule gives, EJ and RES, with the
// step codes in their order.
void ApplyOutcomeRules(StateBlock& s);

// One row of the scene table, for a reader to check against the lesson's design.
enum class RowCondition : uint8_t { kNone, kSfiIs1, kShicIs1, kSprIs1 };

struct SceneCell {
  const char* picture = nullptr;  // nullptr: the rule does not write this scene
  const char* caption = nullptr;
  int16_t item = 0;
};

struct SceneRow {
  int16_t sbr;
  RowCondition condition;  // a row whose condition fails gives way to the next row of the same SBR
  SceneCell scenes[4];
  int16_t scene_count;
};

extern const SceneRow kSceneTable[];
extern const int kSceneTableRows;

}  // namespace mv::lesson
