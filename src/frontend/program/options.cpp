#include "frontend/program/options.h"

#include <cctype>
#include <charconv>
#include <string_view>
#include <tuple>

#include "frontend/program/console_text.h"

namespace mv {

namespace {

enum class Kind { kFlag, kText, kScale, kLang };

struct OptionInfo {
  std::string_view name;
  Kind kind;
  bool FrontEndOptions::*flag = nullptr;
  std::string FrontEndOptions::*text = nullptr;
};

constexpr OptionInfo kOptions[] = {
    {"--headless", Kind::kFlag, &FrontEndOptions::headless},
    {"--fullscreen", Kind::kFlag, &FrontEndOptions::fullscreen},
    {"--no-fullscreen", Kind::kFlag, &FrontEndOptions::no_fullscreen},
    {"--no-keyboard-pointer", Kind::kFlag, &FrontEndOptions::no_keyboard_pointer},
    {"--keyboard-pointer", Kind::kFlag, &FrontEndOptions::keyboard_pointer},
    {"--sound", Kind::kFlag, &FrontEndOptions::sound},
    {"--no-sound", Kind::kFlag, &FrontEndOptions::no_sound},
    {"--verbose", Kind::kFlag, &FrontEndOptions::verbose},
    {"--desktop", Kind::kFlag, &FrontEndOptions::desktop},
    {"--help", Kind::kFlag, &FrontEndOptions::help},
    {"--version", Kind::kFlag, &FrontEndOptions::version},
    {"--script", Kind::kText, nullptr, &FrontEndOptions::script_path},
    {"--trace", Kind::kText, nullptr, &FrontEndOptions::trace_path},
    {"--say", Kind::kText, nullptr, &FrontEndOptions::say_path},
    {"--comm-area", Kind::kText, nullptr, &FrontEndOptions::comm_area_path},
    {"--module-dir", Kind::kText, nullptr, &FrontEndOptions::module_dir},
    {"--chdir", Kind::kText, nullptr, &FrontEndOptions::chdir},
    {"--record", Kind::kText, nullptr, &FrontEndOptions::record_path},
    {"--scale", Kind::kScale},
    {"--lang", Kind::kLang},
};

constexpr int kMaxScale = 16;

bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

const OptionInfo* FindOption(std::string_view name) {
  for (const OptionInfo& option : kOptions)
    if (option.name == name) return &option;
  return nullptr;
}

}  // namespace

bool IsLanguageCode(std::string_view code) {
  const size_t letters = code.find('_') == std::string_view::npos ? code.size() : code.find('_');
  if (letters < 2 || letters > 3) return false;
  for (size_t i = 0; i < letters; ++i)
    if (!IsLower(code[i])) return false;
  const std::string_view region = code.substr(letters);
  return region.empty() || (region.size() == 3 && IsUpper(region[1]) && IsUpper(region[2]));
}

std::optional<std::string> ParseFrontEndOptions(int argc, char** argv, FrontEndOptions& out) {
  out = FrontEndOptions{};
  for (int i = 0; i < argc; ++i) out.raw_args.emplace_back(argv[i]);

  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (options_ended || !arg.starts_with("--")) {
      out.module_args.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> inline_value;
    if (size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    const OptionInfo* option = FindOption(name);
    if (!option) return "unknown option " + std::string(name) + "; try --help";
    if (option->kind == Kind::kFlag) {
      if (inline_value) return "option " + std::string(name) + " takes no argument";
      out.*(option->flag) = true;
      continue;
    }
    std::string_view value;
    if (inline_value) {
      value = *inline_value;
    } else if (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--")) {
      value = argv[++i];
    } else {
      return "option " + std::string(name) + " needs an argument";
    }
    if (value.empty()) return "option " + std::string(name) + " needs an argument";
    switch (option->kind) {
      case Kind::kText:
        out.*(option->text) = std::string(value);
        break;
      case Kind::kScale: {
        int scale = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), scale);
        if (ec != std::errc() || end != value.data() + value.size() || scale < 1 ||
            scale > kMaxScale)
          return "option --scale takes a whole number from 1 to " + std::to_string(kMaxScale) +
                 ", not " + std::string(value);
        out.scale = scale;
        break;
      }
      case Kind::kLang:
        if (!IsLanguageCode(value))
          return "option --lang takes a language code such as en, ru, uk or de, not " +
                 std::string(value);
        out.lang = std::string(value);
        break;
      case Kind::kFlag:
        break;
    }
  }
  for (auto [yes, no, name] : {std::tuple{out.fullscreen, out.no_fullscreen, "fullscreen"},
                               {out.keyboard_pointer, out.no_keyboard_pointer, "keyboard-pointer"},
                               {out.sound, out.no_sound, "sound"}})
    if (yes && no)
      return std::string("options --") + name + " and --no-" + name + " contradict each other";
  if (out.headless && !out.record_path.empty())
    return "option --record needs the window; it cannot be used with --headless";
  return std::nullopt;
}

std::optional<std::string> BuildCommandTail(const std::vector<std::string>& module_args,
                                            std::string& tail) {
  tail.clear();
  for (size_t i = 0; i < module_args.size(); ++i) {
    if (i) tail += ' ';
    std::string_view rest = module_args[i];
    while (!rest.empty()) {
      std::string_view before = rest;
      std::optional<char32_t> cp = TakeUtf8(rest);
      if (!cp) {
        // Not UTF-8: the bytes are taken to be code page 866 already.
        tail += before.front();
        rest = before.substr(1);
        continue;
      }
      tail += char(UnicodeToCp866(*cp).value_or('?'));
    }
  }
  if (tail.size() > kMaxCommandTail)
    return "the module's parameters take " + std::to_string(tail.size()) +
           " characters; DOS passes at most " + std::to_string(kMaxCommandTail);
  return std::nullopt;
}

std::string VersionText() {
  return std::string("morvanel ") + MORVANEL_VERSION;
}

bool HostedRun(const FrontEndOptions& options) {
  if (!options.comm_area_path.empty()) return true;
  for (const std::string& arg : options.module_args) {
    std::string upper = arg;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const char* name : {"DIFF", "LOAD", "SAVE"})
      if (upper.find(name) != std::string::npos) return true;
  }
  return false;
}

namespace {

// What --help prints.
constexpr const char* kUsage = R"(Usage: morvanel [FRONT-END OPTIONS] [--] [PARAMETER ...]

The pond-community lesson on a small virtual PC. Front-end options are the
arguments before the first "--" that begin with "--"; every other argument is a
parameter of the module, passed to it as a DOS command tail.

Front-end options:
  --headless          run without a window, on a virtual clock, with input only
                      from --script
  --script FILE       the input script of a headless run (see below)
  --trace FILE        write every step code, speaker change and the exit code
  --say FILE          write what a screen reader is told as the lesson goes on,
                      one announcement a line, in the picture set's language
  --comm-area FILE    share the communication area 0040:00F0-00FF through a
                      16-byte file (offset 0: exit code, offset 2: step code)
  --module-dir DIR    where the module's own files (.v, .nv, .dtf, .ds) live,
                      instead of the program's directory
  --chdir DIR         the current directory at start (pictures, standart.vo)
  --lang LANG         the installed picture set to use when the current
                      directory holds no pictures: en, ru, uk, de or any other
                      installed language (default: the settings file's,
                      else the locale's, else en)
  --scale N           window size: N times the picture (1 to 16; by default
                      the largest that fits the desktop)
  --fullscreen        start in full screen (Alt+Enter toggles)
  --no-fullscreen     start in a window, whatever the settings file says
  --no-keyboard-pointer
                      leave the arrow keys, Space and Backspace to the module
                      (by default, in the window, the arrow keys move the
                      pointer, 1 pixel with Shift, Space is the left button
                      and Backspace the right one)
  --keyboard-pointer  the keys move the pointer, whatever the settings file
                      says
  --no-sound          keep the window silent (the trace still records the
                      speaker); --sound: sound it, whatever the settings say
  --verbose           say on standard error what the window could not use
                      (such as a missing sound device)
  --desktop           as the menu entry starts the lesson: the module's files
                      go to $XDG_DATA_HOME/morvanel (~/.local/share/morvanel),
                      and when a lesson started so runs already without a
                      host, its window comes to the front and this start ends
  --record FILE       write the input the module sees in the window to FILE,
                      as a headless script that replays the run exactly
  --help              show this text
  --version           show the program's version
An option's argument may also be given as --option=VALUE.

The module's switches, found inside any parameter, in any letter case:
  DIFF    import variable values from MORVANEL.dtf at start, export at the end
  load    restore the lesson's state from MORVANEL.ds at start
  save    save the lesson's state to MORVANEL.ds at the end
The first parameter is also kept in the lesson's variable ZZ.

Files:
  settings.json       morvanel/settings.json in each of $XDG_CONFIG_DIRS
                      (else /etc/xdg), then in $XDG_CONFIG_HOME (else
                      ~/.config): a school's defaults for every learner, as
                      {"language": "ru", "fullScreen": true,
                      "keyboardPointer": false, "sound": false}; the
                      learner's file over the system's, the command line
                      over both
  pictures            the lesson's PCX pictures, from the current directory;
                      when it holds none, from the installed set instead (the
                      one of --lang, else of the language of LC_ALL,
                      LC_MESSAGES or LANG when installed, else English),
                      unless --chdir named the directory and --lang is not
                      given
  title.txt           the window's title, the lesson's name in the set's
                      language, from the picture directory (default: "The
                      Living Pond")
  standart.vo         optional list of names, in the current directory
  MORVANEL.v          variables file: which variables a host may exchange
                      (165-byte records; created empty when missing)
  MORVANEL.nv         name list (created empty when missing)
  MORVANEL.dtf        exchange file: imported at start and written at the
                      end with DIFF
  MORVANEL.ds         the lesson's saved state (load, save)
The MORVANEL files live in the module's directory: --module-dir when given;
else the program's own directory when files may be made there or it holds a
MORVANEL.v that may be written; else $XDG_DATA_HOME/morvanel (by default
~/.local/share/morvanel).

Headless script: one action a line; "#" starts a comment. At each input poll
the actions that are due run in order, up to the first that holds. Virtual
time advances 1 ms at every input poll and by its argument at every delay.
  move X Y             the pointer goes to (X, Y), confined to its range
  down B / up B        buttons go down (each counts a press) or up;
                       B is left, right, both or middle
  click B [X Y]        move if given, down, hold for 100 ms, up
  key K                queue a key: enter, esc, space, tab, backspace,
                       ctrl-break, a single character, 0xNN (a character
                       code) or 0xHHLL (scan code and character)
  wait MS              hold for MS milliseconds
  wait-step HHLL [MS]  hold until step code HHLL has been written since the
                       action before it took effect (at most MS, default 60000)
  shot FILE            write the shown screen as a 640x350 RGB PNG (relative
                       names are taken from the directory morvanel was started
                       in, not from --chdir)

Exit status:
  N    the module's exit code (its low 8 bits): 0 when the learner leaves or
       the runtime stops with a message, 255 after Ctrl-Break, closing the
       window or SIGINT, SIGTERM or SIGHUP, a run-time error's number after
       one (100 a disk read error, 203 heap overflow)
  2    a bad command line or script, or a file the front-end could not open
       or a directory it could not make
  70   an internal error of the front-end
  75   another run or a host held the lock on the module's directory or on
       the --comm-area file for 5 s (a run locks both from start to end)
  124  the script was used up and the module waited 60 s for input
  125  a wait-step did not see its step code in time
)";

}  // namespace

std::string UsageText() {
  return kUsage;
}

}  // namespace mv
