// The program's own messages: the table the build makes from po/messages, in
// the language asked for, English where a language has none, fields filled
// in; and msgtable refusing catalogues that would show the learner less.
#include "frontend/interactive/messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/scenario.h"

namespace mv::test {
namespace {

TEST(Messages, ComeInTheLanguageAskedForOrInEnglish) {
  const std::string english = Message("en", "busy");
  EXPECT_EQ(english.substr(0, 27), "The lesson could not start:");
  EXPECT_NE(Message("ru", "busy").find("Урок не запустился"), std::string::npos);
  EXPECT_NE(Message("uk", "busy").find("Урок не запустився"), std::string::npos);
  EXPECT_NE(Message("de", "busy").find("Die Lektion"), std::string::npos);
  EXPECT_EQ(Message("fr", "busy"), english);
  EXPECT_EQ(Message("ru", "no such message"), "no such message");
}

TEST(Messages, FieldsAreFilledInEverywhereTheyStand) {
  // An unknown name stands for itself, filled in as a message would be:
  // every place of a field, and not again inside what was put there.
  EXPECT_EQ(Message("en", "{a} and {a}, not {b}", {{"a", "x{a}"}}), "x{a} and x{a}, not {b}");
  EXPECT_EQ(Message("en", "busy", {{"none", "x"}}), Message("en", "busy"));
}

// A template with one message, and a catalogue of it as given.
RunResult Msgtable(const TempDir& dir, const std::string& translation) {
  const std::string header =
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  std::ofstream(dir / "t.pot") << header
                               << "msgctxt \"gone\"\nmsgid \"{dir} is gone\"\nmsgstr \"\"\n";
  std::ofstream(dir / "xx.po") << header << translation;
  return RunProgram(MSGTABLE_BINARY, {(dir / "t.pot").string(), (dir / "out.cpp").string(),
                                      (dir / "out.json").string(),
                                      "xx=" + (dir / "xx.po").string()});
}

TEST(Msgtable, RefusesATranslationThatDropsAFieldOrNamesNoMessage) {
  struct Case {
    const char* what;
    std::string translation;
    const char* complaint;  // empty: accepted
  };
  const Case cases[] = {
      {"a sound translation", "msgctxt \"gone\"\nmsgid \"{dir} is gone\"\nmsgstr \"{dir} ist weg\"\n",
       ""},
      {"a field dropped", "msgctxt \"gone\"\nmsgid \"{dir} is gone\"\nmsgstr \"weg\"\n",
       "\"gone\" must keep the fields in braces"},
      {"a message the template lacks", "msgctxt \"lost\"\nmsgid \"lost\"\nmsgstr \"weg\"\n",
       "\"lost\" is not a message of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RunResult run = Msgtable(dir, c.translation);
    if (*c.complaint == '\0') {
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_EQ(ReadFile(dir / "out.json"),
                "{\n  \"en\": {\n    \"gone\": \"{dir} is gone\"\n  },\n"
                "  \"xx\": {\n    \"gone\": \"{dir} ist weg\"\n  }\n}\n");
    } else {
      EXPECT_NE(run.exit_status, 0);
      EXPECT_NE(run.err.find(c.complaint), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("xx.po"), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace mv::test
