// artgen: draws the lesson's default picture set and writes it as PCX files.
//
//   artgen [--lang en|ru] [--fonts DIR] OUTPUT-DIR
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "pcx_writer.h"
#include "pictures.h"

#ifndef ARTGEN_FONT_DIR
#define ARTGEN_FONT_DIR "/usr/share/consolefonts"
#endif

namespace {

constexpr const char* kUsage =
    "usage: artgen [--lang en|ru] [--fonts DIR] OUTPUT-DIR\n"
    "Draws the lesson's pictures in the given language (English by default) into\n"
    "OUTPUT-DIR, using the console fonts in DIR (default " ARTGEN_FONT_DIR ").\n";

int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "artgen: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mv::artgen;
  Language language = Language::kEnglish;
  std::string font_dir = ARTGEN_FONT_DIR;
  std::string output_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--lang" || arg == "--fonts") {
      if (i + 1 >= argc) return Usage(("option " + arg + " needs a value").c_str());
      const std::string value = argv[++i];
      if (arg == "--fonts") {
        font_dir = value;
      } else if (value == "en") {
        language = Language::kEnglish;
      } else if (value == "ru") {
        language = Language::kRussian;
      } else {
        return Usage(("--lang takes en or ru, not " + value).c_str());
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else if (output_dir.empty()) {
      output_dir = arg;
    } else {
      return Usage("only one output directory");
    }
  }
  if (output_dir.empty()) return Usage("no output directory");

  try {
    const Fonts fonts = Fonts::Load(font_dir);
    const std::filesystem::path dir(output_dir);
    std::filesystem::create_directories(dir);
    for (const NamedPicture& named : BuildPictureSet(language, fonts))
      WritePcx(named.picture, (dir / named.file).string());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "artgen: %s\n", error.what());
    return 1;
  }
  return 0;
}
