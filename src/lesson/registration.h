#pragma once
// The lesson's link with the module runtime: its name, every variable of its
// state block under its name, then the runtime start.
namespace mv::lesson {

void RegisterLesson();

}  // namespace mv::lesson
