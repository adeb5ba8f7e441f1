#pragma once
// The module's own entry: service start-up, registration with the runtime,
// then attempts until the learner leaves. Ends by Halt (or a run-time error),
// which the DOS layer's run() catches.
namespace mv::lesson {

void ModuleMain();

}  // namespace mv::lesson
