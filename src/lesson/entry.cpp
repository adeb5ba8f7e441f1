// Placeholder until the title screen lands.
#include "lesson/entry.h"
#include "machine/termination.h"
namespace mv::lesson {
void ModuleMain() { throw Halt(0); }
}  // namespace mv::lesson
