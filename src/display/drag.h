#pragma once
// Dragging a sprite with the mouse over the shown page.
namespace mv {

// Moves the sprite (Colour OR-ed over the screen after Mask AND-ed into it) with
// the pointer until a button is pressed, and leaves it drawn where it stood
// last; what lay below it there is not kept. Without a Mask the colour image
// is put as it is, rectangle and all. The caller has made page 0 active and
// shown, hidden the cursor, confined the pointer so the sprite stays on the
// page, and put the pointer at the sprite's starting place. Page 1 is used as
// scratch and is left holding the last composed step.
void DragSprite(const void* Colour, const void* Mask);

}  // namespace mv
