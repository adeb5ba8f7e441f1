#pragma once
// The two directories a run starts with: the current directory (pictures,
// standart.vo) and the module's directory (its .v, .nv, .dtf and .ds files).
// A lesson host that starts the program from its own directory with its own
// pictures gets what DOS gave; an installed program started from anywhere
// else falls back to its installed pictures and a per-user data directory.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/program/options.h"

namespace mv {

struct StartDirectories {
  std::filesystem::path current_dir;
  std::filesystem::path module_dir;
};

// What the choice depends on besides the command line; tests replace it.
struct Surroundings {
  std::filesystem::path executable;   // the program's own file, absolute
  std::filesystem::path working_dir;  // where the program was started
  std::function<std::optional<std::string>(const char* name)> environment;
  std::function<bool(const std::filesystem::path& path)> writable;
};

// The real process: its environment and the file system's own answer.
Surroundings ProcessSurroundings(const std::filesystem::path& executable);
// The real process's environment alone.
std::optional<std::string> ProcessEnvironment(const char* name);

// Returns an error message when no sound choice exists (a missing --chdir
// directory, an uninstalled --lang, no place at all for the module's files).
std::optional<std::string> ChooseStartDirectories(const FrontEndOptions& options,
                                                  const Surroundings& surroundings,
                                                  StartDirectories& out);

// The language of the learner's locale ("ru" for ru_RU.UTF-8); "en" for C,
// POSIX or none.
std::string LocaleLanguage(const Surroundings& surroundings);

// The language of the picture set in picture_dir, for the program's own
// messages: an installed set's (pictures/LANG), else fallback.
std::string PictureSetLanguage(const std::filesystem::path& picture_dir,
                               const std::string& fallback);

// The languages of the installed sets, sorted.
std::vector<std::string> InstalledLanguages(const std::filesystem::path& executable);

// The window's title for a picture set: the first line of its title.txt (in
// any letter case), which artgen writes in the set's language, or the English
// name when there is none or it is not a sound UTF-8 line.
std::string LessonTitle(const std::filesystem::path& picture_dir);

// True when the directory holds a .pcx file, in any letter case.
bool HoldsPictures(const std::filesystem::path& dir);

// The installed set for lang: beside the program in a build tree, or in the
// installation's data directory.
std::optional<std::filesystem::path> InstalledPictureSet(const std::filesystem::path& executable,
                                                         const std::string& lang);

// $XDG_DATA_HOME/morvanel, or ~/.local/share/morvanel; none without a home.
std::optional<std::filesystem::path> UserDataDirectory(const Surroundings& surroundings);

// What the lesson reads that output (a file the run would write) names: a
// module file (MORVANEL.v, .nv, .dtf, .ds in the module's directory) or a
// picture, standart.vo or title.txt in the current directory, in any letter
// case, described for a message; nothing when it names none of them.
std::optional<std::string> LessonInputNamed(const std::filesystem::path& output,
                                            const StartDirectories& dirs);

// Whether this process may write the file, or create files in the directory.
bool IsWritable(const std::filesystem::path& path);

}  // namespace mv
