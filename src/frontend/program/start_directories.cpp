#include "frontend/program/start_directories.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string_view>

#include "frontend/program/console_text.h"
#include "host/host_files.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDataDirName = "morvanel";
// A host may leave the module's files, writable, in a directory the learner
// cannot create files in; the program's directory then stays the module's.
constexpr std::string_view kVariablesFileName = "morvanel.v";
constexpr std::string_view kTitleFileName = "title.txt";

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The first entry of dir, by name, that wanted takes and that is a regular
// file (a link to one included).
template <typename Wanted>
std::optional<fs::path> FirstRegularFile(const fs::path& dir, Wanted wanted) {
#if defined(_WIN32)
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (wanted(it->path().filename().string()) && it->is_regular_file(ec)) return it->path();
  }
  return std::nullopt;
#else
  // Names first: the directory iterator would build a path and look at the type of every entry.
  std::optional<fs::path> found;
  host_files::ForEachName(dir, [&](std::string_view name, unsigned char type) {
    if (!wanted(name)) return true;
    fs::path path = dir / name;
    bool regular = type == DT_REG;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat info {};
      regular = stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) found = std::move(path);
    return !regular;
  });
  return found;
#endif
}

std::optional<fs::path> FindFile(const fs::path& dir, std::string_view lower_name) {
  return FirstRegularFile(dir, [lower_name](std::string_view name) {
    return name.size() == lower_name.size() && Lower(std::string(name)) == lower_name;
  });
}

// Why neither variable names a data directory: unset, or set to a relative path.
std::string WhyNoDataDirectory(const Surroundings& surroundings) {
  std::string relative;
  for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
    const std::optional<std::string> value = surroundings.environment(name);
    if (!value) continue;
    relative += (relative.empty() ? "" : ", ") + std::string(name) + " is \"" + *value + "\"";
  }
  if (relative.empty()) return "neither XDG_DATA_HOME nor HOME is set";
  return "neither XDG_DATA_HOME nor HOME is an absolute path (" + relative + ")";
}

std::optional<std::string> ChooseCurrentDir(const FrontEndOptions& options,
                                            const Surroundings& surroundings, fs::path& out) {
  std::error_code ec;
  fs::path base = options.chdir.empty()
                      ? surroundings.working_dir
                      : fs::absolute(surroundings.working_dir / options.chdir, ec);
  if (ec || base.empty() || !fs::is_directory(base, ec))
    return "no such directory: " + (options.chdir.empty() ? base.string() : options.chdir);
  out = base.lexically_normal();
  // A directory named by --chdir is taken as it is, pictures or not, unless
  // --lang names a set for a directory without pictures.
  if (!options.chdir.empty() && options.lang.empty()) return std::nullopt;
  if (HoldsPictures(out)) return std::nullopt;

  if (!options.lang.empty()) {
    std::optional<fs::path> set = InstalledPictureSet(surroundings.executable, options.lang);
    if (!set) {
      std::string installed;
      for (const std::string& lang : InstalledLanguages(surroundings.executable))
        installed += " " + lang;
      return "no installed picture set for --lang " + options.lang +
             (installed.empty() ? "" : " (installed:" + installed + ")");
    }
    out = *set;
    return std::nullopt;
  }
  if (!options.chdir.empty()) return std::nullopt;
  // A school's settings choose before the learner's locale does.
  const std::string lang =
      options.default_lang.empty() ? LocaleLanguage(surroundings) : options.default_lang;
  std::optional<fs::path> set = InstalledPictureSet(surroundings.executable, lang);
  if (!set && lang != "en") set = InstalledPictureSet(surroundings.executable, "en");
  if (set) out = *set;
  return std::nullopt;
}

// The longest name of a file the run makes in the module's directory, with
// a separator: a replacement's (".morvanel~MORVANEL.dtf~PID~" and 12 digits).
constexpr size_t kRoomForFileNames = 64;

std::optional<std::string> ChooseModuleDir(const FrontEndOptions& options,
                                           const Surroundings& surroundings, fs::path& out) {
  std::error_code ec;
  if (!options.module_dir.empty()) {
    out = fs::absolute(surroundings.working_dir / options.module_dir, ec).lexically_normal();
    // Room for the module's file names and their replacements' beside it.
    if (out.native().size() + kRoomForFileNames >= size_t(PATH_MAX))
      return "--module-dir names a path of " + std::to_string(out.native().size()) +
             " bytes; this system takes paths of at most " + std::to_string(PATH_MAX - 1) +
             " bytes, file names included: choose a shorter one";
    return std::nullopt;
  }
  const fs::path program_dir = surroundings.executable.parent_path();
  const std::optional<fs::path> variables_file = FindFile(program_dir, kVariablesFileName);
  // Started from the menu, the learner's files are the learner's, wherever
  // the program lies (an installed ~/.local/bin is writable).
  if (!options.desktop && (surroundings.writable(program_dir) ||
                           (variables_file && surroundings.writable(*variables_file)))) {
    out = program_dir;
    return std::nullopt;
  }
  std::optional<fs::path> data_dir = UserDataDirectory(surroundings);
  if (!data_dir)
    return "cannot write the module's files in " + program_dir.string() + " and " +
           WhyNoDataDirectory(surroundings) + "; use --module-dir DIR";
  if (!fs::is_directory(*data_dir, ec)) {
    std::error_code made;
    fs::create_directories(data_dir->parent_path(), made);
    // The learner's results are the learner's own.
    if (!made && fs::create_directory(*data_dir, made))
      fs::permissions(*data_dir, fs::perms::owner_all, fs::perm_options::replace, made);
    if (made || !fs::is_directory(*data_dir, ec))
      return "cannot make the directory for the module's files " + data_dir->string() + ": " +
             (made ? made : ec).message() + "; use --module-dir DIR";
  }
  out = *data_dir;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

Surroundings ProcessSurroundings(const fs::path& executable) {
  Surroundings surroundings;
  surroundings.executable = executable;
  std::error_code ec;
  surroundings.working_dir = fs::current_path(ec);
  surroundings.environment = ProcessEnvironment;
  surroundings.writable = IsWritable;
  return surroundings;
}

std::optional<std::string> ChooseStartDirectories(const FrontEndOptions& options,
                                                  const Surroundings& surroundings,
                                                  StartDirectories& out) {
  if (std::optional<std::string> error = ChooseCurrentDir(options, surroundings, out.current_dir))
    return error;
  return ChooseModuleDir(options, surroundings, out.module_dir);
}

std::string PictureSetLanguage(const fs::path& picture_dir, const std::string& fallback) {
  const std::string name = picture_dir.filename().string();
  if (IsLanguageCode(name) && picture_dir.parent_path().filename() == "pictures") return name;
  return fallback;
}

std::string LocaleLanguage(const Surroundings& surroundings) {
  // The order in which the C library decides the language of messages.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> value = surroundings.environment(name);
    if (!value || value->empty()) continue;
    // language[_territory][.codeset][@modifier]; "C" and "POSIX" are English.
    const std::string language = value->substr(0, value->find_first_of("_.@"));
    return IsLanguageCode(language) ? language : "en";
  }
  return "en";
}

std::vector<std::string> InstalledLanguages(const fs::path& executable) {
  std::set<std::string> found;
  const fs::path dir = executable.parent_path();
  for (const fs::path& sets : {dir / "pictures", dir / ".." / "share" / "morvanel" / "pictures"}) {
    std::error_code ec;
    for (fs::directory_iterator it(sets, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string lang = it->path().filename().string();
      if (IsLanguageCode(lang) && HoldsPictures(it->path())) found.insert(lang);
    }
  }
  return {found.begin(), found.end()};
}

std::string LessonTitle(const fs::path& picture_dir) {
  constexpr std::string_view kDefault = "The Living Pond";
  constexpr size_t kMaxBytes = 200;
  const std::optional<fs::path> file = FindFile(picture_dir, kTitleFileName);
  if (!file) return std::string(kDefault);
  std::ifstream in(*file, std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A title the window cannot show as it is (too long, not UTF-8, control
  // characters) is not shown at all.
  bool sound = !line.empty() && line.size() <= kMaxBytes;
  for (std::string_view rest = line; sound && !rest.empty();) {
    const std::optional<char32_t> code = TakeUtf8(rest);
    sound = code && *code >= 0x20 && *code != 0x7F;
  }
  return sound ? line : std::string(kDefault);
}

bool HoldsPictures(const fs::path& dir) {
  return FirstRegularFile(dir,
                          [](std::string_view name) {
                            // The extension as a path has it: from the last dot, unless that begins
                            // the name.
                            const size_t dot = name.rfind('.');
                            return dot != std::string_view::npos && dot != 0 &&
                                   Lower(std::string(name.substr(dot))) == ".pcx";
                          })
      .has_value();
}

std::optional<fs::path> InstalledPictureSet(const fs::path& executable, const std::string& lang) {
  const fs::path dir = executable.parent_path();
  for (const fs::path& candidate :
       {dir / "pictures" / lang, dir / ".." / "share" / "morvanel" / "pictures" / lang}) {
    if (HoldsPictures(candidate)) return candidate.lexically_normal();
  }
  return std::nullopt;
}

std::optional<fs::path> UserDataDirectory(const Surroundings& surroundings) {
  // A relative XDG_DATA_HOME is invalid and is to be ignored.
  std::optional<std::string> data_home = surroundings.environment("XDG_DATA_HOME");
  if (data_home && fs::path(*data_home).is_absolute())
    return (fs::path(*data_home) / kDataDirName).lexically_normal();
  std::optional<std::string> home = surroundings.environment("HOME");
  if (home && fs::path(*home).is_absolute())
    return (fs::path(*home) / ".local" / "share" / kDataDirName).lexically_normal();
  return std::nullopt;
}

bool IsWritable(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return false;
  // The DOS layer takes a missing owner-write bit for the read-only
  // attribute, whoever runs it (root included), and so does the choice.
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) return false;
#if defined(_WIN32)
  return _waccess(path.c_str(), 2) == 0;
#else
  return access(path.c_str(), fs::is_directory(status) ? W_OK | X_OK : W_OK) == 0;
#endif
}

std::optional<std::string> LessonInputNamed(const fs::path& output, const StartDirectories& dirs) {
  std::error_code ec;
  if (!fs::is_regular_file(output, ec)) return std::nullopt;
  const fs::path parent = fs::absolute(output, ec).parent_path();
  std::string name = output.filename().string();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (fs::equivalent(parent, dirs.module_dir, ec))
    for (const char* own : {"morvanel.v", "morvanel.nv", "morvanel.dtf", "morvanel.ds"})
      if (name == own) return "the module's file " + output.string();
  if (fs::equivalent(parent, dirs.current_dir, ec) &&
      (name.ends_with(".pcx") || name == "standart.vo" || name == "title.txt"))
    return "the lesson's file " + output.string();
  return std::nullopt;
}

}  // namespace mv
