#include "frontend/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "frontend/headless/png.h"
#include "machine/machine.h"
#include "machine/screen.h"

namespace mv {

namespace {

constexpr uint16_t kPressCountFunction = 5;

std::string Hex4(uint16_t code) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", code);
  return text;
}

}  // namespace

HeadlessFrontEnd::HeadlessFrontEnd(Machine& machine, Script script)
    : machine_(machine), script_(std::move(script)) {}

void HeadlessFrontEnd::pump() {
  ++now_ms_;
  skip_idle_wait();
  run_due_actions();
}

void HeadlessFrontEnd::sleep_ms(uint32_t ms) {
  // Holds that end within the delay end with it; what follows them begins at
  // its end, where the module can see it.
  ++activity_;
  now_ms_ += ms;
  run_due_actions();
}

void HeadlessFrontEnd::tone(uint32_t) {
  ++activity_;
}

void HeadlessFrontEnd::silence() {
  ++activity_;
}

void HeadlessFrontEnd::skip_idle_wait() {
  const MouseDriver& mouse = machine_.mouse;
  const std::array<uint64_t, 5> seen = {machine_.ega.generation(), machine_.keyboard.peek(),
                                        mouse.presses(0), mouse.presses(1), activity_};
  idle_polls_ = seen == seen_at_last_poll_ ? idle_polls_ + 1 : 0;
  seen_at_last_poll_ = seen;
  if (idle_polls_ < kIdlePollsBeforeWaitEnds || !started_) return;
  const ScriptAction* action = due();
  if (action && action->kind == ActionKind::kWait)
    now_ms_ = std::max(now_ms_, started_at_ms_ + action->duration_ms);
}

void HeadlessFrontEnd::step_code(uint16_t code) {
  ++activity_;
  for (std::vector<uint16_t>* steps : {&steps_since_previous_, &steps_since_current_})
    if (std::find(steps->begin(), steps->end(), code) == steps->end()) steps->push_back(code);
}

const ScriptAction* HeadlessFrontEnd::due() {
  if (!script_.file) return next_ < script_.actions.size() ? &script_.actions[next_] : nullptr;
  if (read_valid_) return &read_;
  if (used_up_) return nullptr;
  std::optional<std::string> error;
  read_valid_ = script_.file->next(read_, error);
  if (error) throw HeadlessAbort{kExitUsage, *error};
  used_up_ = !read_valid_;
  return read_valid_ ? &read_ : nullptr;
}

void HeadlessFrontEnd::run_due_actions() {
  while (const ScriptAction* due_action = due()) {
    const ScriptAction& action = *due_action;
    if (!started_) {
      if (press_would_be_lost(action)) return;
      started_ = true;
      started_at_ms_ = now_ms_;
      begin(action);
    }
    if (holds(action)) return;
    end(action);
    started_ = false;
    ++next_;
    read_valid_ = false;
    used_up_at_ms_ = now_ms_;
  }
  check_used_up_limit();
}

void HeadlessFrontEnd::begin(const ScriptAction& action) {
  steps_since_previous_.swap(steps_since_current_);
  steps_since_current_.clear();
  MouseDriver& mouse = machine_.mouse;
  switch (action.kind) {
    case ActionKind::kMove:
      mouse.host_move_to(action.x, action.y);
      break;
    case ActionKind::kClick:
      if (action.has_position) mouse.host_move_to(action.x, action.y);
      [[fallthrough]];
    case ActionKind::kDown:
      held_buttons_ |= action.buttons;
      mouse.host_buttons(held_buttons_);
      break;
    case ActionKind::kUp:
      held_buttons_ &= uint8_t(~action.buttons);
      mouse.host_buttons(held_buttons_);
      break;
    case ActionKind::kKey:
      if (action.ctrl_break)
        machine_.keyboard.press_ctrl_break();
      else
        machine_.keyboard.push(action.key_word);
      break;
    case ActionKind::kShot:
      take_shot(action);
      break;
    case ActionKind::kWait:
    case ActionKind::kWaitStep:
      break;
  }
}

bool HeadlessFrontEnd::holds(const ScriptAction& action) {
  const uint64_t elapsed_ms = now_ms_ - started_at_ms_;
  switch (action.kind) {
    case ActionKind::kWait:
      return elapsed_ms < action.duration_ms;
    case ActionKind::kClick:
      return elapsed_ms < kClickHoldMs;
    case ActionKind::kWaitStep:
      if (std::find(steps_since_previous_.begin(), steps_since_previous_.end(), action.step_code) !=
          steps_since_previous_.end())
        return false;
      if (elapsed_ms >= action.duration_ms) {
        const std::string where = "script line " + std::to_string(action.line) + ": ";
        throw HeadlessAbort{kExitWaitStepLimit, where + "step code " + Hex4(action.step_code) +
                                                    " not written within " +
                                                    std::to_string(action.duration_ms) +
                                                    " ms; last step code " + last_step_text()};
      }
      return true;
    default:
      return false;
  }
}

void HeadlessFrontEnd::end(const ScriptAction& action) {
  if (action.kind != ActionKind::kClick) return;
  held_buttons_ &= uint8_t(~action.buttons);
  machine_.mouse.host_buttons(held_buttons_);
}

bool HeadlessFrontEnd::press_would_be_lost(const ScriptAction& action) const {
  const bool presses = action.kind == ActionKind::kDown || action.kind == ActionKind::kClick;
  return presses && machine_.mouse.polling_function() == kPressCountFunction;
}

void HeadlessFrontEnd::check_used_up_limit() {
  if (now_ms_ - used_up_at_ms_ < kScriptUsedUpLimitMs) return;
  const std::string waited_s = std::to_string(kScriptUsedUpLimitMs / 1000);
  throw HeadlessAbort{kExitScriptUsedUp,
                      "script used up and the module still waiting for input after " + waited_s +
                          " s; last step code " + last_step_text()};
}

void HeadlessFrontEnd::take_shot(const ScriptAction& action) {
  const std::string where = "script line " + std::to_string(action.line) + ": ";
  if (const std::optional<std::string> input =
          output_check_ ? output_check_(action.path) : std::nullopt)
    throw HeadlessAbort{kExitUsage, where + "shot names " + *input +
                                        ", which the shot would replace; give it a file of "
                                        "its own"};
  std::vector<uint8_t> rgb(size_t(Ega::kWidth) * Ega::kHeight * 3);
  RenderScreen(machine_, rgb.data());
  if (std::optional<std::string> error =
          WritePng(action.path, rgb.data(), Ega::kWidth, Ega::kHeight))
    throw HeadlessAbort{kExitUsage, where + *error};
}

std::string HeadlessFrontEnd::last_step_text() const {
  return Hex4(machine_.memory.read16(lowmem::kStepMarker));
}

}  // namespace mv
