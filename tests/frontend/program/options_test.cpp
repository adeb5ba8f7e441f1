#include "frontend/program/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mv {
namespace {

std::optional<std::string> Parse(std::vector<std::string> args, FrontEndOptions& out) {
  args.insert(args.begin(), "morvanel");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return ParseFrontEndOptions(int(argv.size()), argv.data(), out);
}

TEST(FrontEndOptions, OptionsBeforeTheFirstDoubleDashAndModuleParametersAnywhere) {
  FrontEndOptions o;
  ASSERT_EQ(Parse({"DIFF", "--headless", "--script", "s.txt", "--trace=t.txt", "-x", "/save",
                   "--scale", "3", "--", "--chdir", "load"},
                  o),
            std::nullopt);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script_path, "s.txt");
  EXPECT_EQ(o.trace_path, "t.txt");
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.chdir.empty());
  EXPECT_EQ(o.module_args, (std::vector<std::string>{"DIFF", "-x", "/save", "--chdir", "load"}));
  EXPECT_EQ(o.raw_args.size(), 13u);
}

TEST(FrontEndOptions, EveryOptionReachesItsField) {
  FrontEndOptions o;
  ASSERT_EQ(Parse({"--comm-area", "c", "--module-dir", "m", "--chdir", "d", "--record", "r",
                   "--fullscreen", "--lang", "ru", "--help", "--version", "--no-keyboard-pointer",
                   "--verbose"},
                  o),
            std::nullopt);
  EXPECT_EQ(o.comm_area_path, "c");
  EXPECT_EQ(o.module_dir, "m");
  EXPECT_EQ(o.chdir, "d");
  EXPECT_EQ(o.record_path, "r");
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.lang, "ru");
  EXPECT_TRUE(o.help);
  EXPECT_TRUE(o.version);
  EXPECT_TRUE(o.no_keyboard_pointer);
  EXPECT_TRUE(o.verbose);
  EXPECT_TRUE(o.module_args.empty());
}

TEST(FrontEndOptions, BadCommandLinesNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus; try --help"},
      {{"--headless=yes"}, "option --headless takes no argument"},
      {{"--script"}, "option --script needs an argument"},
      {{"--script", "--headless"}, "option --script needs an argument"},
      {{"--trace="}, "option --trace needs an argument"},
      {{"--scale", "0"}, "option --scale takes a whole number from 1 to 16, not 0"},
      {{"--scale", "2x"}, "option --scale takes a whole number from 1 to 16, not 2x"},
      {{"--lang", "../ru"},
       "option --lang takes a language code such as en, ru, uk or de, not ../ru"},
      {{"--lang", "DE"}, "option --lang takes a language code such as en, ru, uk or de, not DE"},
      {{"--lang", "de_"}, "option --lang takes a language code such as en, ru, uk or de, not de_"},
      {{"--lang", "d"}, "option --lang takes a language code such as en, ru, uk or de, not d"},
      {{"--headless", "--record", "r"},
       "option --record needs the window; it cannot be used with --headless"},
  };
  for (const Case& c : cases) {
    FrontEndOptions o;
    EXPECT_EQ(Parse(c.args, o).value_or("(accepted)"), c.expected) << c.args[0];
  }
}

TEST(FrontEndOptions, LangTakesAnyLanguageCode) {
  for (const char* code : {"en", "uk", "de", "rue", "pt_BR"}) {
    FrontEndOptions o;
    EXPECT_EQ(Parse({"--lang", code}, o), std::nullopt) << code;
    EXPECT_EQ(o.lang, code);
  }
}

TEST(CommandTail, JoinsWithSingleSpacesInCodePage866) {
  std::string tail;
  ASSERT_EQ(BuildCommandTail({"DIFF", "a  b", "Привет", "ё€"}, tail), std::nullopt);
  EXPECT_EQ(tail, "DIFF a  b \x8F\xE0\xA8\xA2\xA5\xE2 \xF1?");
  // Bytes that are not UTF-8 are taken as code page 866 already.
  ASSERT_EQ(BuildCommandTail({"\x8F\xE0"}, tail), std::nullopt);
  EXPECT_EQ(tail, "\x8F\xE0");
  ASSERT_EQ(BuildCommandTail({}, tail), std::nullopt);
  EXPECT_EQ(tail, "");
}

TEST(CommandTail, LongerThanDosPassesIsRefused) {
  std::string tail;
  EXPECT_EQ(BuildCommandTail({std::string(126, 'a')}, tail), std::nullopt);
  EXPECT_NE(BuildCommandTail({std::string(63, 'a'), std::string(63, 'b')}, tail), std::nullopt);
}

TEST(Usage, NamesEveryOptionSwitchAndExitStatus) {
  const std::string usage = UsageText();
  for (const char* word : {"--headless", "--script", "--trace", "--comm-area", "--module-dir",
                           "--chdir", "--scale", "--fullscreen", "--lang", "--record", "--help",
                           "--version", "DIFF", "load", "save", "wait-step", "shot", "124", "125"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  for (const char* word : {"--no-keyboard-pointer", "--verbose"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  EXPECT_EQ(VersionText(), "morvanel " MORVANEL_TEST_VERSION);
}

}  // namespace
}  // namespace mv
