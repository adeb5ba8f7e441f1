// The title screen: the real program run headless with scripts, and a click
// timed between two polls through the lesson's entry in this process.
#include <gtest/gtest.h>

#include <algorithm>

#include "lesson/lesson_harness.h"
#include "lesson/lesson_pictures.h"
#include "support/scenario.h"

namespace mv::test {
namespace {

TEST(TitleScenario, StartAndExitAnswerOnlyALeftClickOrEnter) {
  struct Case {
    const char* what;
    const char* script;
    bool starts;
    int exit_status;
    uint16_t before_board = 0;  // the step code written just before 1108
  };
  const Case cases[] = {
      {"Enter on a fresh title", "key enter\nwait-step 0E13\ndown both\n", true, 0, 0x1005},
      {"left click on Start", "wait-step 0C09\nclick left 90 312\nwait-step 0E13\ndown both\n",
       true, 0, 0x0C09},
      {"Enter over Exit", "wait-step 0C09\nmove 550 312\nkey enter\n", false, 0},
      {"left click on Exit", "wait-step 0C09\nclick left 504 303\n", false, 0},
      {"right button and other keys",
       "wait-step 0C09\nclick right 90 312\nkey a\nkey esc\nkey space\nkey 0x00\n"
       "click right 550 312\nwait 100\n",
       false, 124},
      {"Enter beside the buttons, then moving onto Start",
       "wait-step 0C09\nmove 300 200\nkey enter\nwait 100\nmove 90 312\nwait 100\n", false, 124},
  };
  const LessonPictures pictures;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    pictures.Write(dir);
    const RunResult run = RunHeadless({"--trace", (dir / "trace.txt").string(), "--module-dir",
                                       dir.path().string(), "--chdir", dir.path().string()},
                                      c.script);
    EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
    const std::vector<uint16_t> codes = StepCodes(ReadTrace(dir / "trace.txt"));
    const auto board = std::find(codes.begin(), codes.end(), 0x1108);
    ASSERT_EQ(board != codes.end(), c.starts);
    if (c.starts) {
      EXPECT_EQ(board[-1], c.before_board);
    }
  }
}

// The title acts on the button state read just before the press count of the
// same pass: a click that falls between the two is counted but not acted on.
TEST(TitleTiming, AClickBetweenTheStateReadAndThePressCountIsIgnored) {
  struct Case {
    const char* what;
    Script script;
    bool starts;
  };
  Case cases[] = {
      {"pressed and released after the state read", {}, false},
      {"held at the state read, released after", {}, true},
  };
  // 0C09 is written just before the pass's first poll, the state read.
  cases[0].script.step(0x0C09).polls(1).tap(kLeft).polls(20);
  cases[1].script.step(0x0C09).down(kLeft).polls(1).up(kLeft).polls(20);
  const LessonPictures pictures;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LessonRig rig;
    pictures.Write(rig.dir());
    rig.Run(c.script);
    EXPECT_EQ(rig.frontend().count(0x1108) > 0, c.starts);
    if (!c.starts) {
      EXPECT_GE(rig.frontend().count(0x0C09), 2u) << "the title waits again";
    }
  }
}

}  // namespace
}  // namespace mv::test
