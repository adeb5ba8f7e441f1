// The directories a run starts with: a host's own directory is kept as DOS
// kept it; elsewhere an installed program falls back to its installed
// pictures and to the learner's data directory.
#include "frontend/program/start_directories.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "support/scenario.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Environment = std::map<std::string, std::string>;

// An installation (bin/, share/morvanel/pictures/{en,ru,uk}) and, beside it,
// one with only the English set, a host's directory with its own pictures
// and an empty one.
class StartDirectoriesTest : public ::testing::Test {
 protected:
  StartDirectoriesTest() {
    fs::create_directories(root / "usr" / "bin");
    for (const char* lang : {"en", "ru", "uk"}) {
      fs::create_directories(installed_set(lang));
      test::WriteFile(installed_set(lang) / (std::string(lang) == "en" ? "TITLE.PCX" : "title.pcx"),
                      "");
    }
    fs::create_directories(root / "english-only" / "bin");
    fs::create_directories(root / "english-only" / "share" / "morvanel" / "pictures" / "en");
    test::WriteFile(root / "english-only" / "share" / "morvanel" / "pictures" / "en" / "a.pcx", "");
    fs::create_directories(root / "host");
    test::WriteFile(root / "host" / "Board.Pcx", "");
    fs::create_directories(root / "empty");
  }

  fs::path installed_set(const std::string& lang) const {
    return root / "usr" / "share" / "morvanel" / "pictures" / lang;
  }

  Surroundings At(const fs::path& working_dir, Environment env, bool writable = true,
                  fs::path executable = {}) const {
    Surroundings s;
    s.executable = executable.empty() ? root / "usr" / "bin" / "morvanel" : executable;
    s.working_dir = working_dir;
    s.environment = [env](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    s.writable = [writable](const fs::path&) { return writable; };
    return s;
  }

  // The chosen directory, or the error message.
  static std::string Choose(const FrontEndOptions& options, const Surroundings& s,
                            fs::path StartDirectories::*which) {
    StartDirectories dirs;
    if (std::optional<std::string> error = ChooseStartDirectories(options, s, dirs)) return *error;
    return (dirs.*which).string();
  }

  TempDir root;
};

FrontEndOptions Options(const std::string& chdir, const std::string& lang,
                        const std::string& module_dir = {}) {
  FrontEndOptions options;
  options.chdir = chdir;
  options.lang = lang;
  options.module_dir = module_dir;
  return options;
}

TEST_F(StartDirectoriesTest, PicturesComeFromTheStartingDirectoryOrTheInstalledSet) {
  struct Case {
    std::string where;  // the working directory, under root
    std::string chdir, lang;
    Environment env;
    std::string expected;  // a path under root, or an error message
  };
  const std::string en = "usr/share/morvanel/pictures/en";
  const std::string ru = "usr/share/morvanel/pictures/ru";
  const std::string uk = "usr/share/morvanel/pictures/uk";
  const Case cases[] = {
      // A host's own pictures win over everything.
      {"host", "", "", {}, "host"},
      {"host", "", "ru", {{"LANG", "ru_RU.UTF-8"}}, "host"},
      {"", "host", "ru", {}, "host"},
      // Started anywhere else: the locale chooses, --lang overrides it.
      {"empty", "", "", {}, en},
      {"empty", "", "", {{"LANG", "ru_RU.UTF-8"}}, ru},
      {"empty", "", "en", {{"LANG", "ru_RU.UTF-8"}}, en},
      {"empty", "", "ru", {{"LANG", "de_DE.UTF-8"}}, ru},
      {"empty", "", "", {{"LANG", "uk_UA.UTF-8"}}, uk},
      {"empty", "", "uk", {}, uk},
      // A locale whose language has no set gets English.
      {"empty", "", "", {{"LANG", "de_DE.UTF-8"}}, en},
      {"empty", "", "", {{"LANG", "rue_UA"}}, en},
      // A named directory is kept unless --lang asks for a set.
      {"", "empty", "", {{"LANG", "ru_RU.UTF-8"}}, "empty"},
      {"", "empty", "ru", {}, ru},
      {"", "missing", "", {}, "no such directory: missing"},
  };
  for (const Case& c : cases) {
    const std::string expected =
        c.expected.starts_with("no ") ? c.expected : (root / c.expected).string();
    EXPECT_EQ(
        Choose(Options(c.chdir, c.lang), At(root / c.where, c.env), &StartDirectories::current_dir),
        expected)
        << c.where << " chdir=" << c.chdir << " lang=" << c.lang;
  }
}

TEST_F(StartDirectoriesTest, AMissingSetIsAnErrorOnlyWhenAskedFor) {
  const fs::path english_only = root / "english-only" / "bin" / "morvanel";
  const fs::path uninstalled = root / "elsewhere" / "morvanel";
  EXPECT_EQ(Choose(Options("", ""), At(root / "empty", {{"LANG", "ru_RU"}}, true, english_only),
                   &StartDirectories::current_dir),
            (root / "english-only" / "share" / "morvanel" / "pictures" / "en").string());
  EXPECT_EQ(Choose(Options("", "ru"), At(root / "empty", {}, true, english_only),
                   &StartDirectories::current_dir),
            "no installed picture set for --lang ru (installed: en)");
  EXPECT_EQ(Choose(Options("", "de"), At(root / "empty", {}), &StartDirectories::current_dir),
            "no installed picture set for --lang de (installed: en ru uk)");
  // Nothing installed: the starting directory, as DOS would have it.
  EXPECT_EQ(Choose(Options("", ""), At(root / "empty", {}, true, uninstalled),
                   &StartDirectories::current_dir),
            (root / "empty").string());
}

TEST_F(StartDirectoriesTest, PictureSetBesideABuildTreesProgram) {
  fs::create_directories(root / "build" / "pictures" / "ru");
  test::WriteFile(root / "build" / "pictures" / "ru" / "x.PCX", "");
  EXPECT_EQ(InstalledPictureSet(root / "build" / "morvanel", "ru"),
            root / "build" / "pictures" / "ru");
  EXPECT_EQ(InstalledPictureSet(root / "build" / "morvanel", "en"), std::nullopt);
}

// The window's title comes from the set's title.txt, when it is one sound line.
TEST(LessonTitle, ComesFromTheSetsTitleFileOrIsTheEnglishName) {
  struct Case {
    const char* file;  // nullptr: no title file
    std::string contents;
    std::string title;
  };
  const Case cases[] = {
      {"title.txt", "Живий ставок\n", "Живий ставок"},
      {"TITLE.TXT", "Der lebendige Teich\r\nsecond line\n", "Der lebendige Teich"},
      {nullptr, "", "The Living Pond"},
      {"title.txt", "", "The Living Pond"},
      {"title.txt", "\xC0\xAF bad UTF-8\n", "The Living Pond"},
      {"title.txt", "bell \a in it\n", "The Living Pond"},
      {"title.txt", std::string(201, 'x'), "The Living Pond"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.file) test::WriteFile(dir / c.file, c.contents);
    EXPECT_EQ(LessonTitle(dir), c.title) << c.contents;
  }
}

TEST(LocaleLanguage, FollowsTheCLibrarysOrderOfVariables) {
  struct Case {
    Environment env;
    std::string lang;
  };
  const Case cases[] = {
      {{}, "en"},
      {{{"LANG", "ru_RU.UTF-8"}}, "ru"},
      {{{"LANG", "ru"}}, "ru"},
      {{{"LANG", "ru_UA.KOI8-U"}}, "ru"},
      {{{"LANG", "ru@petr1708"}}, "ru"},
      {{{"LANG", "rue_UA"}}, "rue"},  // Rusyn, not Russian
      {{{"LANG", "uk_UA.UTF-8"}}, "uk"},
      {{{"LANG", "de_AT@euro"}}, "de"},
      {{{"LANG", "C.UTF-8"}}, "en"},
      {{{"LANG", "POSIX"}}, "en"},
      {{{"LANG", "../../etc"}}, "en"},
      {{{"LC_ALL", "C"}, {"LANG", "ru_RU.UTF-8"}}, "en"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "ru_RU.UTF-8"}, {"LANG", "en_GB"}}, "ru"},
      {{{"LC_MESSAGES", "en_US"}, {"LANG", "ru_RU"}}, "en"},
  };
  for (const Case& c : cases) {
    Surroundings s;
    s.environment = [&c](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(LocaleLanguage(s), c.lang) << (c.env.empty() ? "" : c.env.begin()->second);
  }
}

TEST_F(StartDirectoriesTest, ModuleFilesGoBesideTheProgramOrToTheLearnersDataDirectory) {
  const fs::path program_dir = root / "usr" / "bin";
  const fs::path data_home = root / "data";
  struct Case {
    std::string module_dir;
    bool writable;
    Environment env;
    fs::path expected;
  };
  const Case cases[] = {
      {"", true, {{"XDG_DATA_HOME", data_home.string()}}, program_dir},
      {"files", false, {{"XDG_DATA_HOME", data_home.string()}}, root / "empty" / "files"},
      {(root / "abs").string(), true, {}, root / "abs"},
      {"", false, {{"XDG_DATA_HOME", data_home.string()}}, data_home / "morvanel"},
      // A relative XDG_DATA_HOME is ignored.
      {"",
       false,
       {{"XDG_DATA_HOME", "data"}, {"HOME", (root / "home").string()}},
       root / "home" / ".local" / "share" / "morvanel"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Choose(Options("", "", c.module_dir), At(root / "empty", c.env, c.writable),
                     &StartDirectories::module_dir),
              c.expected.string())
        << c.module_dir << " writable=" << c.writable;
  }
  EXPECT_TRUE(fs::is_directory(root / "home" / ".local" / "share" / "morvanel"));
  EXPECT_EQ(fs::status(data_home / "morvanel").permissions(), fs::perms::owner_all);

  // Started from the menu (--desktop), the learner's own directory, even
  // beside a program it could write to; --module-dir still decides.
  FrontEndOptions desktop = Options("", "");
  desktop.desktop = true;
  const Environment env = {{"XDG_DATA_HOME", data_home.string()}};
  EXPECT_EQ(Choose(desktop, At(root / "empty", env, true), &StartDirectories::module_dir),
            (data_home / "morvanel").string());
  desktop.module_dir = "files";
  EXPECT_EQ(Choose(desktop, At(root / "empty", env, true), &StartDirectories::module_dir),
            (root / "empty" / "files").string());
}

TEST(PictureSetLanguage, IsAnInstalledSetsOrTheFallback) {
  EXPECT_EQ(PictureSetLanguage("/usr/share/morvanel/pictures/uk", "en"), "uk");
  EXPECT_EQ(PictureSetLanguage("/build/pictures/de", "ru"), "de");
  EXPECT_EQ(PictureSetLanguage("/home/teacher/our-pond", "ru"), "ru");
  EXPECT_EQ(PictureSetLanguage("/home/teacher/pictures/../etc", "ru"), "ru");
}

TEST_F(StartDirectoriesTest, AHostsWritableVariablesFileKeepsTheProgramsDirectory) {
  const fs::path program_dir = root / "usr" / "bin";
  const fs::path variables_file = program_dir / "Morvanel.V";
  test::WriteFile(variables_file, "");
  const Environment env = {{"HOME", (root / "home").string()}};
  for (bool file_writable : {true, false}) {
    Surroundings s = At(root / "host", env, false);
    s.writable = [&](const fs::path& path) { return file_writable && path == variables_file; };
    EXPECT_EQ(Choose(Options("", ""), s, &StartDirectories::module_dir),
              file_writable ? program_dir.string()
                            : (root / "home" / ".local" / "share" / "morvanel").string());
  }
}

TEST_F(StartDirectoriesTest, NoPlaceForTheModulesFilesIsAnError) {
  const std::string program_dir = (root / "usr" / "bin").string();
  EXPECT_EQ(Choose(Options("", ""), At(root / "empty", {}, false), &StartDirectories::module_dir),
            "cannot write the module's files in " + program_dir +
                " and neither XDG_DATA_HOME nor HOME is set; use --module-dir DIR");
  EXPECT_EQ(Choose(Options("", ""), At(root / "empty", {{"HOME", "home"}}, false),
                   &StartDirectories::module_dir),
            "cannot write the module's files in " + program_dir +
                " and neither XDG_DATA_HOME nor HOME is an absolute path (HOME is \"home\"); "
                "use --module-dir DIR");
  test::WriteFile(root / "plain-file", "");
  const std::string made =
      Choose(Options("", ""),
             At(root / "empty", {{"XDG_DATA_HOME", (root / "plain-file").string()}}, false),
             &StartDirectories::module_dir);
  EXPECT_TRUE(made.starts_with("cannot make the directory for the module's files " +
                               (root / "plain-file" / "morvanel").string() + ": "))
      << made;
}

TEST(IsWritable, AsTheFileSystemAnswers) {
  TempDir dir;
  EXPECT_TRUE(IsWritable(dir.path()));
  EXPECT_FALSE(IsWritable(dir / "missing"));
  test::WriteFile(dir / "file", "");
  EXPECT_TRUE(IsWritable(dir / "file"));
  fs::create_directories(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(dir / "file", fs::perms::owner_read);
  // Also for root, who may write anyway: the DOS layer refuses such files.
  EXPECT_FALSE(IsWritable(dir / "locked"));
  EXPECT_FALSE(IsWritable(dir / "file"));
}

}  // namespace
}  // namespace mv
