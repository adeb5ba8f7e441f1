// The school's settings file: where it is looked for, what a sound file sets,
// that an unsound one is left out whole with its reason, and that the
// command line and the learner's own file win.
#include "frontend/program/classroom_settings.h"

#include <gtest/gtest.h>

#include <map>

#include "support/scenario.h"

namespace mv {
namespace {

using test::TempDir;

std::function<std::optional<std::string>(const char*)> Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(ClassroomSettings, FilesAreTheSystemsWeakestFirstThenTheLearners) {
  using Paths = std::vector<std::filesystem::path>;
  EXPECT_EQ(ClassroomSettingsFiles(Env({{"HOME", "/home/l"}})),
            (Paths{"/etc/xdg/morvanel/settings.json", "/home/l/.config/morvanel/settings.json"}));
  // The first of XDG_CONFIG_DIRS is the strongest; relative entries are not taken.
  EXPECT_EQ(ClassroomSettingsFiles(Env({{"XDG_CONFIG_DIRS", "/school:rel:/vendor"},
                                        {"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/l"}})),
            (Paths{"/vendor/morvanel/settings.json", "/school/morvanel/settings.json",
                   "/cfg/morvanel/settings.json"}));
  EXPECT_EQ(ClassroomSettingsFiles(Env({{"XDG_CONFIG_DIRS", ""}, {"XDG_CONFIG_HOME", "relative"}})),
            (Paths{"/etc/xdg/morvanel/settings.json"}));
  // Empty entries, at either end or doubled, name nothing.
  EXPECT_EQ(ClassroomSettingsFiles(Env({{"XDG_CONFIG_DIRS", ":/school::/vendor:"}})),
            (Paths{"/vendor/morvanel/settings.json", "/school/morvanel/settings.json"}));
}

TEST(ClassroomSettings, ASoundFileSetsItsKeysOverTheOnesBefore) {
  TempDir dir;
  test::WriteFile(dir / "a.json", R"({"language": "uk", "fullScreen": true, "sound": false,
                                      "allowedOrigins": ["https://lms.example"]})");
  test::WriteFile(dir / "b.json", R"({"language": "ru", "keyboardPointer": false})");
  ClassroomSettings s;
  EXPECT_EQ(ReadClassroomSettings(dir / "a.json", s), std::nullopt);
  EXPECT_EQ(ReadClassroomSettings(dir / "b.json", s), std::nullopt);
  EXPECT_EQ(ReadClassroomSettings(dir / "missing.json", s), std::nullopt);
  EXPECT_EQ(s.language, "ru");
  EXPECT_EQ(s.full_screen, true);
  EXPECT_EQ(s.keyboard_pointer, false);
  EXPECT_EQ(s.sound, false);
}

TEST(ClassroomSettings, AnUnsoundFileIsLeftOutWholeWithItsReason) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {R"({"language": "ru",)", "not valid JSON"},
      {R"(["ru"])", "not a JSON object"},
      {R"({"language": "ru", "fullScreen": "yes"})", "\"fullScreen\" takes true or false"},
      {R"({"sound": 0})", "\"sound\" takes true or false"},
      {R"({"language": "../../etc"})", "\"language\" takes a language code such as \"ru\""},
      {R"({"language": 7})", "\"language\" takes a language code such as \"ru\""},
      {R"({"language": "ru", "fullscreen": true})", "unknown key \"fullscreen\""},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    test::WriteFile(dir / "settings.json", c.text);
    ClassroomSettings s;
    s.language = "de";
    const std::optional<std::string> problem = ReadClassroomSettings(dir / "settings.json", s);
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, (dir / "settings.json").string() + ": " + c.reason + "; left out");
    EXPECT_EQ(s.language, "de");
    EXPECT_FALSE(s.full_screen || s.sound || s.keyboard_pointer);
  }
}

TEST(ClassroomSettings, TheCommandLineWins) {
  ClassroomSettings s;
  s.language = "ru";
  s.full_screen = true;
  s.keyboard_pointer = false;
  s.sound = false;
  const auto applied = [&](std::vector<const char*> args) {
    args.insert(args.begin(), "morvanel");
    FrontEndOptions o;
    EXPECT_EQ(ParseFrontEndOptions(int(args.size()), const_cast<char**>(args.data()), o),
              std::nullopt);
    ApplyClassroomSettings(s, o);
    return o;
  };
  FrontEndOptions o = applied({});
  EXPECT_TRUE(o.fullscreen);
  EXPECT_TRUE(o.no_keyboard_pointer);
  EXPECT_TRUE(o.no_sound);
  EXPECT_EQ(o.default_lang, "ru");
  EXPECT_EQ(o.lang, "");  // --lang alone picks a set even over a --chdir directory
  o = applied({"--no-fullscreen", "--keyboard-pointer", "--sound", "--lang", "en"});
  EXPECT_FALSE(o.fullscreen);
  EXPECT_FALSE(o.no_keyboard_pointer);
  EXPECT_FALSE(o.no_sound);
  EXPECT_EQ(o.lang, "en");

  std::vector<const char*> both = {"morvanel", "--sound", "--no-sound"};
  FrontEndOptions bad;
  EXPECT_EQ(ParseFrontEndOptions(3, const_cast<char**>(both.data()), bad),
            "options --sound and --no-sound contradict each other");
}

}  // namespace
}  // namespace mv
