// morvanel-pictures: checks, converts and shows the lesson's picture sets,
// so that teachers can bring pictures of their own.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "appearances.h"
#include "check.h"
#include "convert.h"
#include "sheet.h"

#ifndef MORVANEL_VERSION
#define MORVANEL_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "usage: morvanel-pictures check DIR\n"
    "       morvanel-pictures import [--exact] IN.png OUT.pcx|OUTDIR\n"
    "       morvanel-pictures import [--exact] PNGDIR OUTDIR\n"
    "       morvanel-pictures export DIR OUTDIR\n"
    "       morvanel-pictures sheet DIR OUT.png\n"
    "       morvanel-pictures item K\n"
    "\n"
    "Works with the lesson's picture sets: directories of PCX pictures that the\n"
    "lesson shows (run it with morvanel --chdir DIR).\n"
    "\n"
    "  check   tells whether DIR holds every picture the lesson opens, each of\n"
    "          the right size and kind, and that each name on the board stands\n"
    "          by its own item (where texts.txt says where); prints one line\n"
    "          per problem.\n"
    "  import  turns PNG pictures into the lesson's PCX pictures; a directory\n"
    "          of NAME.png gives NAME.pcx. Colours other than the sixteen EGA\n"
    "          colours become the nearest colour or a checkerboard of two;\n"
    "          --exact refuses them instead. Masks become black and white.\n"
    "  export  writes every PCX picture of DIR as NAME.png into OUTDIR.\n"
    "          Import and export copy the set's words (texts.txt) along.\n"
    "  sheet   draws one PNG of the whole set with the pictures' names.\n"
    "  item    lists every picture of the lesson's own set that shows item K\n"
    "          (1 to 10, in the board's order): all of them are repainted\n"
    "          when the item is replaced.\n"
    "\n"
    "Exit status: 0 done and no problem, 1 problems (listed), 2 wrong usage.\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "morvanel-pictures: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

int Report(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) std::printf("%s\n", problem.c_str());
  return problems.empty() ? 0 : 1;
}

// The item's pictures, one name a line, with what each is.
int ListItemPictures(const std::string& number) {
  const int item = std::atoi(number.c_str());
  if (number != std::to_string(item) || item < 1 || item > 10)
    return Usage("item takes an item number from 1 to 10, not " + number);
  const std::string k = std::to_string(item);
  for (const std::string& name : mv::artgen::PicturesShowing(item)) {
    const char* what = "a caption's picture";
    if (name == "A" + k + ".pcx") what = "on the board";
    if (name == "Ac" + k + ".pcx") what = "carried into the pond (its colours)";
    if (name == "Am" + k + ".pcx") what = "carried into the pond (its mask)";
    if (name == "h" + k + ".pcx") what = "its help page";
    if (name == "lA" + k + ".pcx" || name == "rA" + k + ".pcx") what = "in the scenes";
    if (name == "A-2.pcx") what = "on the title";
    if (name.rfind("res", 0) == 0) what = "a verdict";
    std::printf("%-10s %s\n", name.c_str(), what);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mv::pictures;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command");
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args[0] == "--version") {
    std::printf("morvanel-pictures %s\n", MORVANEL_VERSION);
    return 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  ImportOptions options;
  if (command == "import") {
    const auto exact = std::find(args.begin(), args.end(), "--exact");
    options.exact = exact != args.end();
    if (options.exact) args.erase(exact);
  }
  for (const std::string& arg : args)
    if (arg.size() > 1 && arg[0] == '-') return Usage("unknown option " + arg);
  const size_t wanted = command == "check" || command == "item" ? 1 : 2;
  if (command != "check" && command != "import" && command != "export" && command != "sheet" &&
      command != "item")
    return Usage("unknown command " + command);
  if (args.size() != wanted)
    return Usage(command + " takes " + (wanted == 1 ? "one argument" : "two arguments"));

  if (command == "item") return ListItemPictures(args[0]);
  try {
    if (command == "check") {
      const std::vector<std::string> problems = CheckSet(args[0]);
      // Not a fault of the pictures: the lesson runs, under its English name.
      if (std::filesystem::is_directory(args[0]) && !TitleFile(args[0]))
        std::printf("warning: %s has no title.txt: the window's title will be the English "
                    "\"The Living Pond\"\n",
                    args[0].c_str());
      if (problems.empty())
        std::printf("%s: the lesson will show this set as intended\n", args[0].c_str());
      else
        std::printf("%s: %zu problem%s\n", args[0].c_str(), problems.size(),
                    problems.size() == 1 ? "" : "s");
      return Report(problems);
    }
    if (command == "import" || command == "export") {
      Done done;
      const std::vector<std::string> problems = command == "import"
                                                    ? Import(args[0], args[1], options, &done)
                                                    : Export(args[0], args[1], &done);
      for (const std::string& warning : done.warnings) std::printf("%s\n", warning.c_str());
      std::printf("%s: wrote %d %s%s into %s\n", command.c_str(), done.written,
                  command == "import" ? "lesson picture" : "PNG picture",
                  done.written == 1 ? "" : "s", args[1].c_str());
      return Report(problems);
    }
    return Report(MakeSheet(args[0], args[1]));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "morvanel-pictures: %s\n", error.what());
    return 1;
  }
}
