#pragma once
// What an interactive front-end takes from the machine and gives it: the kind
// of input poll running, the input it hands over, and what the monitor shows
// (the shown page and the driver's cursor), to tell when a frame is due and
// to render one.
#include <cstdint>
#include <vector>

#include "frontend/interactive/cursor_overlay.h"
#include "frontend/interactive/input_sequencing.h"
#include "machine/machine.h"
#include "machine/screen.h"

namespace mv::interactive {

inline PollKind PollKindOf(const Machine& machine) {
  switch (machine.mouse.polling_function()) {
    case 3:
      return PollKind::kMouseState;
    case 5:
      return PollKind::kPressCount;
    default:
      return PollKind::kOther;
  }
}

// The one place where input reaches the machine.
class MachineInput : public InputSink {
 public:
  explicit MachineInput(Machine& machine) : machine_(machine) {}
  void move_to(int x, int y) override { machine_.mouse.host_move_to(x, y); }
  void buttons(uint8_t held) override { machine_.mouse.host_buttons(held); }
  void key(uint16_t scan_and_char) override { machine_.keyboard.push(scan_and_char); }
  void ctrl_break() override { machine_.keyboard.press_ctrl_break(); }

 private:
  Machine& machine_;
};

// What the monitor shows, to tell whether a new frame is needed.
struct ShownState {
  uint64_t ega_generation = 0;
  bool cursor_visible = false;
  int cursor_x = 0, cursor_y = 0;
  friend bool operator==(const ShownState&, const ShownState&) = default;

  static ShownState Of(const Machine& machine) {
    const MouseDriver& mouse = machine.mouse;
    ShownState s;
    s.ega_generation = machine.ega.generation();
    s.cursor_visible = mouse.installed && mouse.cursor_visible();
    if (s.cursor_visible) {
      s.cursor_x = mouse.x();
      s.cursor_y = mouse.y();
    }
    return s;
  }
};

// The shown screen with the driver's cursor over it, as state saw it:
// kScreenRgbBytes bytes, R G B per pixel.
inline void RenderShown(const Machine& machine, const ShownState& state, uint8_t* rgb) {
  RenderScreen(machine, rgb);
  if (!state.cursor_visible) return;
  if (machine.ega.graphics_mode)
    DrawArrowCursor(rgb, kScreenWidth, kScreenHeight, state.cursor_x, state.cursor_y);
  else
    InvertTextCell(rgb, kScreenWidth, kScreenHeight, state.cursor_x, state.cursor_y);
}

// The shown screen with the driver's cursor over it, kept from frame to frame
// so that each frame renders again only what changed since the one before.
class ShownFrame {
 public:
  // Brings the frame up to what state shows; returns where it changed since
  // the last update (everything at the first).
  const ScreenPart& update(const Machine& machine, const ShownState& state) {
    change_.clear();
    const bool graphics = machine.ega.graphics_mode;
    const Cursor now{state.cursor_visible, graphics, state.cursor_x, state.cursor_y};
    // The page under the cursor as it was, before the page's changes come in.
    if (drawn_.visible) renderer_.render_again(rgb_.data(), drawn_.box());
    renderer_.render(machine, rgb_.data(), change_);
    if (!(now == drawn_)) {
      if (drawn_.visible) change_.add(drawn_.box());
      if (now.visible) change_.add(now.box());
    }
    if (now.visible) {
      if (graphics)
        DrawArrowCursor(rgb_.data(), kScreenWidth, kScreenHeight, now.x, now.y);
      else
        InvertTextCell(rgb_.data(), kScreenWidth, kScreenHeight, now.x, now.y);
    }
    drawn_ = now;
    return change_;
  }

  // kScreenRgbBytes bytes, R G B per pixel, as RenderShown draws it.
  const uint8_t* rgb() const { return rgb_.data(); }

 private:
  struct Cursor {
    bool visible = false, graphics = false;
    int x = 0, y = 0;
    friend bool operator==(const Cursor&, const Cursor&) = default;
    ScreenPart box() const {
      ScreenPart part;
      if (graphics)
        part.add(x, y, kArrowWidth, kArrowHeight);
      else if (x >= 0 && y >= 0)
        part.add(x / kTextCellWidth * kTextCellWidth, y / kTextCellHeight * kTextCellHeight,
                 kTextCellWidth, kTextCellHeight);
      return part;
    }
  };

  ScreenRenderer renderer_;
  std::vector<uint8_t> rgb_ = std::vector<uint8_t>(kScreenRgbBytes);
  ScreenPart change_;
  Cursor drawn_;
};

}  // namespace mv::interactive
