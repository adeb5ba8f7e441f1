#pragma once
// A school's settings for every learner of a computer: morvanel/settings.json
// in the XDG configuration directories, system-wide and the learner's own,
// with the keys of the page's settings.json. What the command line sets wins.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/program/options.h"

namespace mv {

struct ClassroomSettings {
  std::optional<std::string> language;      // "language": a language code
  std::optional<bool> full_screen;          // "fullScreen"
  std::optional<bool> keyboard_pointer;     // "keyboardPointer"
  std::optional<bool> sound;                // "sound"
};

// The files to read, the weakest first: the system's directories
// ($XDG_CONFIG_DIRS, else /etc/xdg; the first named is the strongest), then
// the learner's ($XDG_CONFIG_HOME, else ~/.config). Relative paths are not
// taken, as the XDG rules say.
std::vector<std::filesystem::path> ClassroomSettingsFiles(
    const std::function<std::optional<std::string>(const char*)>& environment);

// Reads one file over what `settings` holds. A missing file is no error; a
// file that is not sound (not JSON, not an object, an unknown key, a value
// of the wrong kind) is left out whole, and the message says why.
std::optional<std::string> ReadClassroomSettings(const std::filesystem::path& file,
                                                 ClassroomSettings& settings);

// Fills in what the command line left open.
void ApplyClassroomSettings(const ClassroomSettings& settings, FrontEndOptions& options);

}  // namespace mv
