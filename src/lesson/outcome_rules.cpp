#include "lesson/outcome_rules.h"

#include "runtime/step_marker.h"

namespace mv::lesson {

namespace {
using C = RowCondition;
constexpr SceneCell _{};
}  // namespace

// SBR, condition, scene 1 .. scene 4 (picture, caption, item), scene count.
const SceneRow kSceneTable[] = {
    {95, C::kNone, {{"A3.pcx", "d10.pcx", 3}, {"A5.pcx", "d11.pcx", 5}, {"A6.pcx", "d12.pcx", 6}, {"A5.pcx", "d50.pcx", 5}}, 4},
    {121, C::kNone, {{"A3.pcx", "d10.pcx", 3}, {"A5.pcx", "d11.pcx", 5}, {"A6.pcx", "d12.pcx", 6}, {"A5.pcx", "d50.pcx", 5}}, 4},
    {139, C::kNone, {{"A4.pcx", "d20.pcx", 4}, {"A5.pcx", "d50.pcx", 5}, _, _}, 2},
    {147, C::kNone, {{"A1.pcx", "d40.pcx", 1}, {"A4.pcx", "d41.pcx", 4}, {"A6.pcx", "d50.pcx", 6}, _}, 3},
    {160, C::kNone, {{"A5.pcx", "d50.pcx", 5}, _, _, _}, 1},
    {163, C::kNone, {{"A5.pcx", "d50.pcx", 5}, _, _, _}, 1},
    {165, C::kNone, {{"A3.pcx", "d10.pcx", 3}, {"A5.pcx", "d11.pcx", 5}, {"A6.pcx", "d12.pcx", 6}, _}, 3},
    {183, C::kNone, {{"A3.pcx", "d10.pcx", 3}, {"A5.pcx", "d11.pcx", 5}, {"A4.pcx", "d20.pcx", 4}, _}, 3},
    {191, C::kSfiIs1, {{"A3.pcx", "d10.pcx", 3}, {"A6.pcx", "d12.pcx", 6}, {"A1.pcx", "d40.pcx", 1}, _}, 3},
    {191, C::kNone, {{"A4.pcx", "d10.pcx", 4}, {"A6.pcx", "d12.pcx", 6}, {"A1.pcx", "d40.pcx", 1}, _}, 3},
    {204, C::kSfiIs1, {{"A3.pcx", "d10.pcx", 3}, {"A6.pcx", "d12.pcx", 6}, {"A5.pcx", "d11.pcx", 5}, _}, 3},
    {204, C::kNone, {{"A4.pcx", "d10.pcx", 4}, {"A6.pcx", "d12.pcx", 6}, {"A5.pcx", "d11.pcx", 5}, _}, 3},
    {207, C::kNone, {{"A3.pcx", "d10.pcx", 3}, {"A5.pcx", "d11.pcx", 5}, {"A6.pcx", "d12.pcx", 6}, _}, 3},
    // Only two scenes are written, so only two are presented.
    {209, C::kNone, {{"A3.pcx", "d10.pcx", 3}, {"a5.pcx", "d11.pcx", 5}, _, _}, 2},
    {217, C::kNone, {{"A3.pcx", "d10.pcx", 3}, {"A6.pcx", "d12.pcx", 6}, {"A1.pcx", "d40.pcx", 1}, {"A4.pcx", "d41.pcx", 4}}, 4},
    {230, C::kSfiIs1, {{"A3.pcx", "d10.pcx", 3}, {"A6.pcx", "d12.pcx", 6}, {"A5.pcx", "d11.pcx", 5}, _}, 3},
    {230, C::kNone, {{"A4.pcx", "d10.pcx", 4}, {"A6.pcx", "d12.pcx", 6}, {"A5.pcx", "d11.pcx", 5}, _}, 3},
    {233, C::kNone, {{"A3.pcx", "d10.pcx", 3}, {"A5.pcx", "d11.pcx", 5}, {"A6.pcx", "d12.pcx", 6}, _}, 3},
    {235, C::kSprIs1, {{"A3.pcx", "d10.pcx", 3}, {"A5.pcx", "d11.pcx", 5}, {"A6.pcx", "d12.pcx", 6}, {"A5.pcx", "d50.pcx", 5}}, 2},
    {235, C::kNone, {{"A3.pcx", "d20.pcx", 3}, {"A1.pcx", "d40.pcx", 1}, _, _}, 2},
    {248, C::kSfiIs1, {{"A3.pcx", "d20.pcx", 3}, _, _, _}, 1},
    {248, C::kNone, {{"A4.pcx", "d20.pcx", 4}, _, _, _}, 1},
    {251, C::kNone, {{"A4.pcx", "d20.pcx", 4}, _, _, _}, 1},
    {256, C::kSfiIs1, {{"A3.pcx", "d41.pcx", 3}, {"A1.pcx", "d40.pcx", 1}, _, _}, 2},
    {256, C::kNone, {{"A4.pcx", "d41.pcx", 4}, {"A1.pcx", "d40.pcx", 1}, _, _}, 2},
    {259, C::kShicIs1, {{"A1.pcx", "d40.pcx", 1}, {"A3.pcx", "d41.pcx", 3}, _, _}, 2},
    {259, C::kNone, {{"A2.pcx", "d40.pcx", 2}, {"A3.pcx", "d41.pcx", 3}, _, _}, 2},
    // Unreachable with the catalogue's codes: one scene, presented alone.
    {261, C::kNone, {{"A6.pcx", "d12.pcx", 6}, _, _, _}, 1},
    {269, C::kNone, {{"A1.pcx", "d30.pcx", 1}, {"A2.pcx", "d31.pcx", 2}, _, _}, 2},
    {275, C::kSfiIs1, {{"A3.pcx", "d60.pcx", 3}, _, _, _}, 1},
    {275, C::kNone, {{"A4.pcx", "d60.pcx", 4}, _, _, _}, 1},
};
const int kSceneTableRows = sizeof kSceneTable / sizeof kSceneTable[0];

namespace {

void WriteScene(StateBlock& s, int k, const char* picture, const char* caption, int16_t item) {
  s.SA[k] = picture;
  s.SD[k] = caption;
  s.MB[k] = item;
}

bool Holds(const StateBlock& s, RowCondition c) {
  switch (c) {
    case C::kNone: return true;
    case C::kSfiIs1: return s.SFI == 1;
    case C::kShicIs1: return s.SHIC == 1;
    case C::kSprIs1: return s.SPR == 1;
  }
  return false;
}

// Poison decides alone: one scene of a fish that died.
int16_t PoisonRule(StateBlock& s) {
  SetStepMarker(0x1531);
  if (s.SFI == 1 || s.SFI == 3) {
    WriteScene(s, 1, "a3.pcx", "d150.pcx", 3);
  } else if (s.SFI == 2) {
    WriteScene(s, 1, "a4.pcx", "d150.pcx", 4);
  } else if (s.SHIC < 2) {
    WriteScene(s, 1, "a1.pcx", "d150.pcx", 1);
  } else {
    WriteScene(s, 1, "a2.pcx", "d150.pcx", 2);
  }
  // The poisoned pond always gets its own verdict, res.pcx.
  s.RES = "";
  return 1;
}

// The balanced pond: the chosen predator, the chosen peaceful fish, the daphnia.
int16_t BalancedRule(StateBlock& s) {
  if (s.SHIC <= 1) {
    SetStepMarker(0x0B2E);
    s.SA[1] = "A1.pcx";
    s.MB[1] = 1;
  } else {
    SetStepMarker(0x0D2E);
    s.SA[1] = "A2.pcx";
    s.MB[1] = 2;
  }
  SetStepMarker(0x0B30);
  s.SD[1] = "d91.pcx";
  if (s.SFI <= 1) {
    SetStepMarker(0x0F2E);
    s.SA[2] = "A3.pcx";
    s.MB[2] = 3;
  } else {
    SetStepMarker(0x112E);
    s.SA[2] = "A4.pcx";
    s.MB[2] = 4;
  }
  SetStepMarker(0x0F30);
  s.SD[2] = "d90.pcx";
  WriteScene(s, 3, "A5.pcx", "d92.pcx", 5);
  SetStepMarker(0x0F31);
  s.RES = "1";
  return 3;
}

int16_t TableRule(StateBlock& s) {
  const SceneRow* row = nullptr;
  for (const SceneRow& r : kSceneTable) {
    if (r.sbr == s.SBR && Holds(s, r.condition)) {
      row = &r;
      break;
    }
  }
  // The table is filled scene by scene, one step code each, whatever SBR holds.
  static constexpr uint16_t kSceneStepCodes[4] = {0x092D, 0x092E, 0x0930, 0x0932};
  for (int k = 1; k <= 4; ++k) {
    SetStepMarker(kSceneStepCodes[k - 1]);
    if (row && row->scenes[k - 1].picture) {
      const SceneCell& cell = row->scenes[k - 1];
      WriteScene(s, k, cell.picture, cell.caption, cell.item);
    }
  }
  s.RES = "2";
  // A sum no row lists has no scene to show: straight to the verdict.
  return row ? row->scene_count : 0;
}

}  // namespace

void ApplyOutcomeRules(StateBlock& s) {
  int16_t count = s.KILKA == 1 ? PoisonRule(s) : s.SBR == 272 ? BalancedRule(s) : TableRule(s);
  SetStepMarker(0x0A36);
  s.EJ = count;
}

}  // namespace mv::lesson
