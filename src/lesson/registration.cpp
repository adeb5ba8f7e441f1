// Placeholder until the runtime lands.
#include "lesson/registration.h"
namespace mv::lesson {
void RegisterLesson() {}
}  // namespace mv::lesson
