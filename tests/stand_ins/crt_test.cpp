#include "stand_ins/crt.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace mv {
namespace {

class ScriptedFrontEnd : public NullFrontEnd {
 public:
  std::function<void(int)> on_pump;  // given the number of the poll, from 1
  int pumps = 0;
  void pump() override {
    NullFrontEnd::pump();
    ++pumps;
    if (on_pump) on_pump(pumps);
  }
};

class CrtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.set_frontend(&frontend_);
    CrtInit();
  }

  ScriptedFrontEnd frontend_;
  Machine machine_;
  CurrentMachine current_{machine_};
};

TEST(UpcaseStr, MapsEveryByteAsThePacksTable) {
  const std::map<int, int> accented = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49},
      {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55},
      {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55},
      {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}};
  std::string all_bytes, expected;
  for (int c = 0; c < 256; ++c) {
    all_bytes += char(c);
    int upper = c;
    if (c >= 'a' && c <= 'z') upper = c - 32;
    if (auto it = accented.find(c); it != accented.end()) upper = it->second;
    expected += char(upper);
  }
  EXPECT_EQ(UpcaseStr(all_bytes), expected);
  EXPECT_EQ(UpcaseStr("diffSave"), "DIFFSAVE");
  EXPECT_EQ(UpcaseStr(""), "");
}

TEST(StripTrailing, RemovesCodesUpTo32FromTheEndOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {" \t\r\n", ""},  {std::string("name \x1A\0", 7), "name"},
      {" 5.0  ", " 5.0"}, {"a b!", "a b!"}, {"\xE0\xFF ", "\xE0\xFF"},  // bytes above 127 are kept
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(StripTrailing(in), out) << in;
}

TEST_F(CrtTest, ExtendedKeyComesAsZeroThenItsScanCode) {
  machine_.keyboard.push(0x4800);  // cursor up
  machine_.keyboard.push(scan::kEnter);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed()) << "the scan code still waits";
  EXPECT_EQ(ReadKey(), 0x48);
  EXPECT_EQ(ReadKey(), 13);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(CrtTest, KeyReadsPollTheFrontEndAndReadKeyWaitsForAKey) {
  frontend_.on_pump = [this](int poll) {
    if (poll == 4) machine_.keyboard.push(scan::kEsc);
  };
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(frontend_.pumps, 1);
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(frontend_.pumps, 4);
  EXPECT_FALSE(machine_.keyboard.has_key());
}

TEST_F(CrtTest, CtrlBreakEndsTheProgramOnlyWhenTheCheckIsOn) {
  const std::function<void()> key_reads[] = {[] { KeyPressed(); }, [] { ReadKey(); }};
  for (const auto& read : key_reads) {
    for (bool check : {true, false}) {
      SetCheckBreak(check);
      machine_.keyboard.push(scan::kSpace);
      machine_.keyboard.press_ctrl_break();
      int code = machine_.dos.run(read);
      EXPECT_EQ(code, check ? kCtrlBreakExitCode : 0) << "check " << check;
      EXPECT_EQ(machine_.keyboard.ctrl_break_pending(), !check);
      machine_.keyboard.take_ctrl_break();
      machine_.keyboard.clear();
    }
  }
  EXPECT_FALSE(CheckBreak());
  CrtInit();
  EXPECT_TRUE(CheckBreak());
}

TEST_F(CrtTest, ExitProcedureResetsTheMouseAndChainsToTheOneBefore) {
  // CrtInit ran in SetUp; put one procedure under it and one over it.
  std::vector<std::string> ran;
  auto earlier = machine_.dos.exit_proc;
  machine_.dos.exit_proc = [&, earlier] {
    ran.push_back("under:" + std::to_string(machine_.mouse.hide_counter()));
    machine_.dos.exit_proc = earlier;
  };
  CrtInit();
  machine_.dos.exit_proc = [&, saved = machine_.dos.exit_proc] {
    ran.push_back("over:" + std::to_string(machine_.mouse.hide_counter()));
    machine_.dos.exit_proc = saved;
  };
  Regs show;
  show.ax = 1;
  machine_.intr(0x33, show);
  machine_.mouse.host_move_to(5, 5);

  EXPECT_EQ(machine_.dos.run([] { throw Halt(0); }), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"over:0", "under:-1"}));
  EXPECT_EQ(machine_.mouse.x(), 320);
}

TEST_F(CrtTest, DelaySoundAndTextModeReachTheMachine) {
  uint64_t before_ms = machine_.clock.now_ms();
  Delay(300);
  EXPECT_EQ(machine_.clock.now_ms() - before_ms, 300u);

  Sound(1000);
  EXPECT_EQ(machine_.speaker.hz(), 1000u);
  NoSound();
  EXPECT_EQ(machine_.speaker.hz(), 0u);

  std::vector<uint16_t> video_calls;
  machine_.interrupts.set_vector(
      0x10, machine_.interrupts.install([&](Regs& r) { video_calls.push_back(r.ax); }));
  TextMode(3);
  EXPECT_EQ(video_calls, (std::vector<uint16_t>{0x0003}));
}

}  // namespace
}  // namespace mv
