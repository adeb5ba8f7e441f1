// The lesson's registrations as the runtime holds them.
#include "lesson/registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lesson/state.h"
#include "runtime/export_snapshot.h"
#include "runtime_fixture.h"

namespace mv {
namespace {

using test::RuntimeTest;

class RegistrationTest : public RuntimeTest {
 protected:
  RegistrationTest() { lesson::reset_state(); }
  static uint8_t* Block() { return reinterpret_cast<uint8_t*>(&lesson::state()); }
};

TEST_F(RegistrationTest, SixtyOneVariablesInBlockOrderWithMark2Second) {
  ASSERT_EQ(run(lesson::RegisterLesson), 0);
  EXPECT_EQ(ModuleName, "MORVANEL");
  const std::vector<std::string> expected = {
      "__Mark1", "__Mark2", "D",    "M",    "N",   "KI",  "SBR", "SHIC",  "SFI",  "E",   "W",
      "XV",      "YV",      "AV",   "I",    "AD",  "HIC", "FI",  "ST",    "B",    "X",   "Y",
      "C",       "S",       "ZZ",   "B1",   "V",   "F",   "J",   "L",     "XV1",  "YV1", "VA",
      "XS",      "YS",      "SD",   "SA",   "SZ",  "K",   "MB",  "EJ",    "PR",   "SPR", "DF",
      "XF",      "YF",      "XMAX", "YMAX", "QAQ", "G",   "RES", "KILKA", "SRAC", "KIL", "RAC",
      "JR",      "FA",      "KBUT", "CH",   "BUT", "BUT1"};
  ASSERT_EQ(VarRegistry.Count(), expected.size());
  uint16_t previous_offset = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(lesson::kRegisteredVars[i].name, expected[i]);
    const VarRef var = LookupVar(expected[i]);
    EXPECT_EQ(var.addr, Block() + lesson::kRegisteredVars[i].offset);
    EXPECT_EQ(var.size, lesson::kRegisteredVars[i].size);
    if (i >= 3) {
      EXPECT_GT(lesson::kRegisteredVars[i].offset, previous_offset);
    }
    if (i >= 2) previous_offset = lesson::kRegisteredVars[i].offset;
  }
  EXPECT_EQ(LookupVar("CH").addr, Block() + 8841);
  EXPECT_EQ(LookupVar("CH").size, 1);
  EXPECT_EQ(LookupVar("AV").size, 2560);
  EXPECT_EQ(SnapshotSize, lesson::kSnapshotSize);
}

TEST_F(RegistrationTest, PanelWordsAreNotRegistered) {
  for (const char* name : {"PanelX", "PANELX", "PanelY"}) {
    SCOPED_TRACE(name);
    printed.clear();
    EXPECT_EQ(run([&] {
                lesson::RegisterLesson();
                AddrL(name);
                FAIL() << "found";
              }),
              0);
    EXPECT_EQ(printed, "Internal Error - bad address in AddrL\n\r");
  }
}

}  // namespace
}  // namespace mv
