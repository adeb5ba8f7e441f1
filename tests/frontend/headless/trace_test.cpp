#include "frontend/headless/trace.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mv {
namespace {

TEST(Trace, RunsOfOneCodeCollapseAndSpeakerChangesBreakThem) {
  std::ostringstream out;
  Trace trace(out);
  trace.step(0x0C09);
  trace.step(0x1004);
  trace.step(0x1004);
  trace.step(0x1004);
  trace.step(0xABCD);
  trace.sound(1000);
  trace.sound(1000);  // already sounding: no change
  trace.step(0xABCD);
  trace.nosound();
  trace.nosound();  // already quiet
  trace.sound(440);
  trace.sound(880);
  trace.step(0x0001);
  trace.step(0x0001);
  trace.finish(-3);
  trace.step(0x0002);  // after the end: nothing
  EXPECT_EQ(out.str(),
            "0C09\n1004 x3\nABCD\nsound 1000\nABCD\nnosound\nsound 440\nsound 880\n0001 x2\n"
            "exit -3\n");
}

TEST(Trace, SilenceBeforeAnyToneIsNoChange) {
  std::ostringstream out;
  Trace trace(out);
  trace.nosound();
  trace.finish(0);
  EXPECT_EQ(out.str(), "exit 0\n");
}

}  // namespace
}  // namespace mv
