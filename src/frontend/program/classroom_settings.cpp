#include "frontend/program/classroom_settings.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <system_error>

namespace mv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFile = "morvanel/settings.json";
// Nobody's settings are that long; a file that is must be something else.
constexpr std::uintmax_t kMaxBytes = 64 * 1024;

// Split by hand: a string stream here was the only one of a bare run, and
// the first one sets up the C++ library's whole locale.
std::vector<std::string> SplitPaths(std::string_view list) {
  std::vector<std::string> parts;
  while (!list.empty()) {
    const size_t end = std::min(list.find(':'), list.size());
    if (end > 0) parts.emplace_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return parts;
}

}  // namespace

std::vector<fs::path> ClassroomSettingsFiles(
    const std::function<std::optional<std::string>(const char*)>& environment) {
  std::vector<fs::path> files;
  std::optional<std::string> system = environment("XDG_CONFIG_DIRS");
  std::vector<std::string> dirs = SplitPaths(system && !system->empty() ? *system : "/etc/xdg");
  for (auto dir = dirs.rbegin(); dir != dirs.rend(); ++dir)
    if (fs::path(*dir).is_absolute()) files.push_back(fs::path(*dir) / kFile);
  std::optional<std::string> user = environment("XDG_CONFIG_HOME");
  if (user && fs::path(*user).is_absolute()) {
    files.push_back(fs::path(*user) / kFile);
  } else if (std::optional<std::string> home = environment("HOME");
             home && fs::path(*home).is_absolute()) {
    files.push_back(fs::path(*home) / ".config" / kFile);
  }
  return files;
}

std::optional<std::string> ReadClassroomSettings(const fs::path& file,
                                                 ClassroomSettings& settings) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::nullopt;
  const std::string name = file.string() + ": ";
  if (!fs::is_regular_file(file, ec)) return name + "not a file; left out";
  if (fs::file_size(file, ec) > kMaxBytes) return name + "larger than 64 KiB; left out";
  std::ifstream in(file, std::ios::binary);
  if (!in) return name + "cannot be read; left out";
  std::ostringstream text;
  text << in.rdbuf();

  const nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
  if (json.is_discarded()) return name + "not valid JSON; left out";
  if (!json.is_object()) return name + "not a JSON object; left out";
  ClassroomSettings read = settings;
  for (const auto& [key, value] : json.items()) {
    std::optional<bool>* flag = key == "fullScreen"        ? &read.full_screen
                                : key == "keyboardPointer" ? &read.keyboard_pointer
                                : key == "sound"           ? &read.sound
                                                           : nullptr;
    if (flag) {
      if (!value.is_boolean()) return name + "\"" + key + "\" takes true or false; left out";
      *flag = value.get<bool>();
    } else if (key == "language") {
      if (!value.is_string() || !IsLanguageCode(value.get<std::string>()))
        return name + "\"language\" takes a language code such as \"ru\"; left out";
      read.language = value.get<std::string>();
    } else if (key == "allowedOrigins") {
      // The page's own key; the program has no use for it.
    } else {
      return name + "unknown key \"" + key + "\"; left out";
    }
  }
  settings = read;
  return std::nullopt;
}

void ApplyClassroomSettings(const ClassroomSettings& settings, FrontEndOptions& options) {
  if (settings.language) options.default_lang = *settings.language;
  if (settings.full_screen && !options.fullscreen && !options.no_fullscreen)
    options.fullscreen = *settings.full_screen;
  if (settings.keyboard_pointer && !options.keyboard_pointer && !options.no_keyboard_pointer)
    options.no_keyboard_pointer = !*settings.keyboard_pointer;
  if (settings.sound && !options.sound && !options.no_sound) options.no_sound = !*settings.sound;
}

}  // namespace mv
