/*
 * Checks what the runtime hands back to its host: text sent through the BIOS, the exit-code word
 * in low memory, and the exit procedure that comes into play after SetModuleName. Tests that end a
 * program pass its body to the fixture's run(), which returns the final code, and then look at the
 * host's word, the front end's events and a counter of end-of-run calls. The word is filled with
 * BEEFh beforehand where a test must tell a written 0 from no write.
 */
#include "runtime/host_link.h"

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "runtime/registry.h"
#include "runtime_fixture.h"

namespace mv {
namespace {

using test::RuntimeTest;

// The end-of-run functions take no arguments, so they count in a global; the fixture and each
// exit-code case set it back to zero.
int g_end_of_run_calls = 0;
void CountEndOfRun() {
  ++g_end_of_run_calls;
}
// Counts before it stops, so the entry is recorded although the function never returns.
void StopInsideEndOfRun() {
  ++g_end_of_run_calls;
  FatalStop("late");
}

class HostLinkTest : public RuntimeTest {
 protected:
  HostLinkTest() { g_end_of_run_calls = 0; }
};

TEST_F(HostLinkTest, BiosPrintSendsEachByteThroughTheTeletype) {
  std::vector<Regs> calls;
  // Replaces the video interrupt with a recorder, so the registers of each call can be checked one
  // by one.
  machine_.interrupts.set_vector(0x10,
                                 machine_.interrupts.install([&](Regs& r) { calls.push_back(r); }));
  BiosPrint("", 12);
  EXPECT_TRUE(calls.empty());
  BiosPrint("A\x8E\n\r", 12);
  ASSERT_EQ(calls.size(), 4u);
  const uint8_t sent[] = {'A', 0x8E, 10, 13};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].ah(), 0x0E);
    EXPECT_EQ(calls[i].al(), sent[i]);
    EXPECT_EQ(calls[i].bh(), 0);
    EXPECT_EQ(calls[i].bl(), 12);
  }
}

// The line feed moves down a row but keeps the column, 6 after "Cannot"; the return then brings
// the column to 0. The cursor word holds the column in its low byte and the row in the next.
TEST(HostLinkBios, LineFeedThenReturnEndsAtTheStartOfTheNextLine) {
  Machine m;
  CurrentMachine current(m);
  BiosPrint("Cannot\n\r", 12);
  EXPECT_EQ(m.memory.read8(lowmem::kBiosCursorPage0), 0);
  EXPECT_EQ(m.memory.read8(lowmem::kBiosCursorPage0 + 1), 1);
}

TEST_F(HostLinkTest, SetModuleNameClearsVectorFF) {
  // Each vector takes four bytes, so number FFh starts at FFh * 4 = 3FCh.
  machine_.memory.write_far(0x3FC, FarPtr{0x1234, 0x5678});
  EXPECT_EQ(run([] { SetModuleName("MORVANEL"); }), 0);
  for (uint32_t a = 0x3FC; a < 0x400; ++a) EXPECT_EQ(machine_.memory.read8(a), 0) << a;
}

// How the program ends decides between the beep and the end-of-run action;
// the exit code reaches the host's word either way.
TEST_F(HostLinkTest, ExitProcedureByExitCode) {
  struct Case {
    const char* what;
    std::function<void()> end;
    int exit_code;
    bool beeps;
  };
  const Case cases[] = {
      {"return", [] {}, 0, false},
      {"halt 0", [] { throw Halt(0); }, 0, false},
      {"fatal stop", [] { FatalStop("x"); }, 0, false},
      {"negative", [] { throw Halt(-3); }, -3, false},
      {"run-time error 200", [] { throw RunError(200); }, 200, true},
      {"halt 1", [] { throw Halt(1); }, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_end_of_run_calls = 0;
    frontend.events.clear();
    machine_.memory.write16(lowmem::kHostExitCode, 0xBEEF);
    RuntimeInit();
    const uint64_t start_ms = frontend.now_ms();
    const int code = run([&] {
      SetModuleName("MORVANEL");
      EndOfRunAction = CountEndOfRun;
      c.end();
    });
    EXPECT_EQ(code, c.exit_code);
    // The word is unsigned: -3 arrives at the host as FFFDh.
    EXPECT_EQ(host_exit_code(), uint16_t(c.exit_code));
    // Beep and action exclude each other. Only the positive codes here, 200 and 1, beep; -3 runs
    // the action just as 0 does.
    EXPECT_EQ(g_end_of_run_calls, c.beeps ? 0 : 1);
    if (c.beeps) {
      EXPECT_EQ(frontend.events, (std::vector<std::string>{"sound 1000", "nosound"}));
      EXPECT_GE(frontend.now_ms() - start_ms, 300u);
    } else {
      EXPECT_TRUE(frontend.events.empty());
    }
  }
}

TEST_F(HostLinkTest, NoEndOfRunActionBeforeTheRuntimeStart) {
  machine_.memory.write16(lowmem::kHostExitCode, 0xBEEF);
  EXPECT_EQ(run([] { SetModuleName("MORVANEL"); }), 0);
  EXPECT_EQ(host_exit_code(), 0);
}

// A stop inside the exit procedure ends it at once: the exit code is not
// written, the earlier procedures still run, and ours is not entered again.
TEST_F(HostLinkTest, StopInsideTheExitProcedure) {
  int earlier_calls = 0;
  machine_.memory.write16(lowmem::kHostExitCode, 0xBEEF);
  const int code = run([&] {
    // Must be set before SetModuleName, so that it counts as the earlier procedure in the chain.
    machine_.dos.exit_proc = [&] { ++earlier_calls; };
    SetModuleName("MORVANEL");
    EndOfRunAction = StopInsideEndOfRun;
    throw Halt(0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(g_end_of_run_calls, 1);
  EXPECT_EQ(earlier_calls, 1);
  EXPECT_EQ(host_exit_code(), 0xBEEF);
  EXPECT_EQ(printed, "late");
  EXPECT_EQ(printed_colours, std::vector<uint8_t>(4, 12));
}

// The body itself ends normally, so the action is chosen; the error it raises then replaces the
// code 0 with 101.
TEST_F(HostLinkTest, RunTimeErrorInsideTheEndOfRunActionEndsWithItsCode) {
  int earlier_calls = 0;
  const int code = run([&] {
    machine_.dos.exit_proc = [&] { ++earlier_calls; };
    SetModuleName("MORVANEL");
    EndOfRunAction = [] { throw RunError(101); };
  });
  EXPECT_EQ(code, 101);
  EXPECT_EQ(earlier_calls, 1);
  EXPECT_TRUE(frontend.events.empty()) << "the beep belongs to an error end only";
}

}  // namespace
}  // namespace mv
