#pragma once
// The start of an attempt: graphics, mouse and the lesson's constants set up
// afresh, the title picture, and its wait on Start and Exit.
namespace mv::lesson {

// Returns when Start is chosen (with I = 1, the catalogue in the block and the
// pointer shown); ends the program by Halt(0) on Exit.
void BeginAttempt();

}  // namespace mv::lesson
