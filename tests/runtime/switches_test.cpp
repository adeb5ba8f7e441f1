#include "runtime/switches.h"

#include <gtest/gtest.h>

#include <map>

#include "runtime/catalogues.h"
#include "runtime_fixture.h"
#include "stand_ins/crt.h"

namespace mv {
namespace {

using test::RuntimeTest;

using SwitchesTest = RuntimeTest;

TEST_F(SwitchesTest, SwitchesAreFoundAnywhereInAnyParameter) {
  struct Case {
    const char* tail;
    bool diff, load, save;
  };
  const Case cases[] = {
      {"", false, false, false},
      {"1 DIFF", true, false, false},
      {"1 diffsave", true, false, true},
      {"/DIFF", true, false, false},
      {"DIFFLOAD", true, true, false},
      {"-Save", false, false, true},
      {"UPLOAD", false, true, false},
      {"DIF F", false, false, false},
      {"x\tdiff\x01load", true, true, false},
      {"\"sa ve\"", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    set_params(c.tail);
    EXPECT_EQ(SwitchPresent("DIFF"), c.diff);
    EXPECT_EQ(SwitchPresent("load"), c.load);
    EXPECT_EQ(SwitchPresent("save"), c.save);
  }
}

TEST_F(SwitchesTest, TheProgramsOwnNameIsNoParameter) {
  machine_.dos.program_path = module_dir / "DIFF.EXE";
  set_params("1");
  EXPECT_FALSE(SwitchPresent("DIFF"));
}

TEST(UpcaseStr, AllBytes) {
  // The pack's capitalisation of code page 437 above 80h; Cyrillic of code
  // page 866 is not upper-cased, and some of it changes into other letters.
  const std::map<uint8_t, uint8_t> high = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49},
      {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55},
      {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55},
      {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F},
  };
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  const std::string upper = UpcaseStr(all);
  ASSERT_EQ(upper.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    uint8_t expected = uint8_t(b);
    if (b >= 'a' && b <= 'z') expected = uint8_t(b - 0x20);
    if (auto it = high.find(uint8_t(b)); it != high.end()) expected = it->second;
    EXPECT_EQ(uint8_t(upper[size_t(b)]), expected) << "byte " << b;
  }
}

TEST(StripTrailing, RemovesControlCharactersAndBlanksFromTheEnd) {
  EXPECT_EQ(StripTrailing(" a b \t\r\n\x1A\x01 "), " a b");
  EXPECT_EQ(StripTrailing(std::string("\x00\x20", 2)), "");
  EXPECT_EQ(StripTrailing(std::string("a\0", 2)), "a");
  EXPECT_EQ(StripTrailing("a!"), "a!");
}

TEST(TrimName, UpperCaseWithoutSurroundingBlanks) {
  EXPECT_EQ(TrimName("  sbr x  "), "SBR X");
  EXPECT_EQ(TrimName("\tsbr"), "\tSBR") << "only blanks are trimmed";
  EXPECT_EQ(TrimName("   "), "");
}

}  // namespace
}  // namespace mv
