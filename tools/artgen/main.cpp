// artgen: draws the lesson's picture set in one language and writes it as PCX
// files, with the lesson's name for the window's title beside them.
//
//   artgen [--lang LANG] [--po DIR] [--fonts DIR] OUTPUT-DIR
#include <cstdio>
#include <exception>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "catalogue.h"
#include "pcx_encoder.h"
#include "pcx_writer.h"
#include "pictures.h"
#include "texts_file.h"

#ifndef ARTGEN_FONT_DIR
#define ARTGEN_FONT_DIR "/usr/share/consolefonts"
#endif
#ifndef ARTGEN_PO_DIR
#define ARTGEN_PO_DIR "po"
#endif

// The gettext catalogue reader keeps the context lists of the messages it
// parsed until the process ends (its stack seldom unwinds far enough to name
// the parser); a leak checker built in is told so, also during the build.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgettextpo.so\n";
}

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: artgen [--lang LANG] [--po DIR] [--fonts DIR] OUTPUT-DIR\n"
    "Draws the lesson's pictures into OUTPUT-DIR in English, or in LANG from the\n"
    "message catalogue DIR/LANG.po (default DIR " ARTGEN_PO_DIR
    "),\n"
    "using the console fonts in DIR (default " ARTGEN_FONT_DIR
    ").\n"
    "Also writes title.txt there: the lesson's name, for the window's title, and\n"
    "items.txt: the ten items' names, one a line, and texts.txt: every word of\n"
    "every picture, for the described screen.\n";

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "artgen: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

std::string Languages(const fs::path& po_dir) {
  std::set<std::string> found{"en"};
  std::error_code ec;
  for (fs::directory_iterator it(po_dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".po") found.insert(it->path().stem().string());
  std::string list;
  for (const std::string& lang : found) list += (list.empty() ? "" : " ") + lang;
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mv::artgen;
  std::string language = "en";
  std::string font_dir = ARTGEN_FONT_DIR;
  std::string po_dir = ARTGEN_PO_DIR;
  std::string output_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--lang" || arg == "--fonts" || arg == "--po") {
      if (i + 1 >= argc) return Usage("option " + arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--fonts") {
        font_dir = value;
      } else if (arg == "--po") {
        po_dir = value;
      } else {
        // A language code, never a path.
        if (!std::regex_match(value, std::regex("[a-z]{2,3}(_[A-Z]{2})?")))
          return Usage("--lang takes a language code such as de or pt_BR, not " + value);
        language = value;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (output_dir.empty()) {
      output_dir = arg;
    } else {
      return Usage("only one output directory");
    }
  }
  if (output_dir.empty()) return Usage("no output directory");
  const fs::path catalogue_path = fs::path(po_dir) / (language + ".po");
  std::error_code ec;
  if (language != "en" && !fs::is_regular_file(catalogue_path, ec))
    return Usage("no catalogue for " + language + " in " + po_dir +
                 " (languages: " + Languages(po_dir) + ")");

  try {
    Texts texts = EnglishTexts();
    if (language != "en") {
      std::vector<MessageKey> untranslated;
      texts = Translate(texts, language, Catalogue::Read(catalogue_path.string()), untranslated);
      if (!untranslated.empty()) {
        std::fprintf(stderr, "artgen: %s: %zu messages are not translated; they stay in English:\n",
                     language.c_str(), untranslated.size());
        for (const MessageKey& message : untranslated)
          std::fprintf(stderr, message.context.empty() ? "  \"%s\"\n" : "  \"%s\" (%s)\n",
                       message.id.c_str(), message.context.c_str());
      }
    }
    const Fonts fonts = Fonts::Load(font_dir);
    const std::vector<NamedPicture> set = BuildPictureSet(texts, fonts);
    const fs::path dir(output_dir);
    fs::create_directories(dir);
    for (const NamedPicture& named : set) WritePcx(named.picture, (dir / named.file).string());
    const std::string title = texts.lesson_name + '\n';
    mv::pcx::WriteFile(std::vector<uint8_t>(title.begin(), title.end()),
                       (dir / "title.txt").string());
    const std::string words = TextsFile(texts, BoardLabelBoxes(texts, fonts));
    mv::pcx::WriteFile(std::vector<uint8_t>(words.begin(), words.end()),
                       (dir / "texts.txt").string());
    // The items' names, one a line, for reports that name what a learner chose.
    std::string items;
    for (const ItemText& item : texts.items) items += item.name + '\n';
    mv::pcx::WriteFile(std::vector<uint8_t>(items.begin(), items.end()),
                       (dir / "items.txt").string());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "artgen: %s\n", error.what());
    return 1;
  }
  return 0;
}
