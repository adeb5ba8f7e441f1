#pragma once
// Mouse services over the driver's interrupt 33h. Two groups that behave
// differently without a mouse: the direct operations call the driver
// themselves and, except for the reset, do nothing unless the reset found a
// mouse; the record operations pass the one persistent register record to
// the driver whether or not a mouse was found.
#include <cstdint>

#include "machine/types.h"

namespace mv {

// Set by MouseReset when the driver reports at least one button.
extern bool MousePresent;
// The record of the second group, kept for the whole run: each call sets only
// the words it needs; the rest keep what the previous call or the driver left.
extern Regs MouseRegs;

// Button bits as the driver reports them.
namespace mouse_button {
constexpr int16_t kLeft = 1;
constexpr int16_t kRight = 2;
constexpr int16_t kBoth = 3;
}  // namespace mouse_button

// Start-up of the service: no mouse until the first reset says otherwise.
void MouseServicesInit();

// Function 0. Returns the low byte of the button count (255 when the driver
// reported FFFFh), 0 when no mouse answered.
uint8_t MouseReset();
void MouseShow();
void MouseHide();
void MouseSetPos(int16_t x, int16_t y);
// Buttons held now and the pointer. Without a mouse nothing is written.
void MouseGetState(int16_t& buttons, int16_t& x, int16_t& y);

// Presses of a button (1 left, 2 right) since the previous query of it; the
// query clears that count.
int16_t MouseButtonPresses(int16_t button);
void MouseGetPos(int16_t& x, int16_t& y);
// Confines the pointer to x_min..x_max and y_min..y_max.
void MouseSetRange(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);

}  // namespace mv
