// Placeholder until the outcome lands: the hand-over ends the program.
#include "lesson/outcome.h"
#include "machine/termination.h"
namespace mv::lesson {
void OutcomeStage() { throw Halt(0); }
}  // namespace mv::lesson
