#pragma once
// The selection board: ten items, each framed, explained, or dragged into the
// pond and committed or cancelled, until seven are committed.
namespace mv::lesson {

// Entered when Start is chosen on the title. Returns after the seventh commit
// with the pond of seven items on page 0 (active and shown), the cursor
// hidden, BoardSave held and PondSave released; ends the program by Halt(0) on
// the exit button or both buttons.
void RunBoard();

// A whole screen kept as its two halves, (0, 0)-(320, 350) and (320, 0)-(639, 350),
// from the heap. Taking gives back what the halves held before; empty halves
// are neither put nor released.
void TakeScreen(void* (&halves)[2]);
void PutScreen(void* const (&halves)[2]);
void ReleaseScreen(void* (&halves)[2]);

}  // namespace mv::lesson
