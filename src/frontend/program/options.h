#pragma once
// The program's command line: front-end options first, then the module's own
// parameters, which are joined into a DOS command tail.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

struct FrontEndOptions {
  bool headless = false;
  std::string script_path;     // --script FILE
  std::string trace_path;      // --trace FILE
  std::string say_path;        // --say FILE
  std::string comm_area_path;  // --comm-area FILE
  std::string module_dir;      // --module-dir DIR
  std::string chdir;           // --chdir DIR
  std::string record_path;     // --record FILE (window only)
  int scale = 0;               // --scale N; 0 = fit the desktop
  bool fullscreen = false;     // --fullscreen
  bool no_fullscreen = false;  // --no-fullscreen
  bool no_keyboard_pointer = false;  // --no-keyboard-pointer
  bool keyboard_pointer = false;     // --keyboard-pointer
  bool sound = false;                // --sound
  bool no_sound = false;             // --no-sound
  bool verbose = false;              // --verbose
  bool desktop = false;              // --desktop: started from the menu entry
  std::string lang;            // --lang LANG, a language code
  std::string default_lang;    // not an option: the classroom settings' language, before the locale's
  std::string window_title;    // not an option: from the picture set chosen
  bool help = false;
  bool version = false;
  std::vector<std::string> module_args;  // everything that belongs to the module
  std::vector<std::string> raw_args;     // the whole command line, for a recording's header
};

// "de", "uk", "pt_BR": two or three small letters, perhaps a region. Nothing
// else can name a picture set, so --lang never reaches outside the sets.
bool IsLanguageCode(std::string_view code);

// Whether a lesson host is in the run: a communication area, or a DIFF, load
// or save switch in any of the module's parameters (in any letter case).
bool HostedRun(const FrontEndOptions& options);

// Parses argv. Returns an error message for a bad command line.
std::optional<std::string> ParseFrontEndOptions(int argc, char** argv, FrontEndOptions& out);

// A DOS program gets at most this many characters after its name.
constexpr size_t kMaxCommandTail = 126;

// The module's parameters as DOS hands them over: joined by single spaces, in
// code page 866 (UTF-8 arguments are converted; what 866 lacks becomes '?').
// Returns an error message when the tail would not fit in what DOS passes.
std::optional<std::string> BuildCommandTail(const std::vector<std::string>& module_args,
                                            std::string& tail);

// The text of --help and of --version.
std::string UsageText();
std::string VersionText();

}  // namespace mv
