#pragma once
// The last stage of an attempt, entered after the seventh commit: the prompt,
// the rules, the scenes and the verdict. Returns when the learner asks for a
// new attempt (with BoardSave released and I = 1); ends the program by Halt
// when the learner leaves.
namespace mv::lesson {

void OutcomeStage();

}  // namespace mv::lesson
