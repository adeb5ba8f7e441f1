#pragma once
// PNG to the lesson's PCX and back.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "picture_io.h"

namespace mv::pictures {

// Colours that are not one of the sixteen become the nearest one, or the
// nearest even mix of two drawn as a one-pixel checkerboard; masks become
// black or white. With `exact`, such colours are refused instead.
struct ImportOptions {
  bool exact = false;
};

// What a command did besides its problems: the pictures it wrote, and what a
// teacher should know about those written (a photo reduced to 16 colours).
struct Done {
  int written = 0;
  std::vector<std::string> warnings;
};

// Problems, one line each; none when the picture was converted. `name` is
// the lesson's picture the result is for: it decides the size allowed.
std::vector<std::string> ToLessonPicture(const RgbaPicture& png, const std::string& name,
                                         const ImportOptions& options, IndexedPicture& out,
                                         Done* done = nullptr);

// `in` and `out` are files (IN.png, OUT.pcx) or directories (each NAME.png
// becomes NAME.pcx); a file into a directory keeps its name. Nothing is
// written for a picture with a problem.
std::vector<std::string> Import(const fs::path& in, const fs::path& out,
                                const ImportOptions& options, Done* done = nullptr);

// Every PCX file of `dir` as NAME.png in `out`.
std::vector<std::string> Export(const fs::path& dir, const fs::path& out, Done* done = nullptr);

// The set's title.txt (in any letter case), which names the lesson in the
// window's title: none when the directory has none.
std::optional<fs::path> TitleFile(const fs::path& dir);

// Copies a set's title.txt from `from` to `to`/title.txt, beside the
// pictures; a problem line when it cannot. Nothing when there is none.
std::vector<std::string> CarryTitle(const fs::path& from, const fs::path& to);

}  // namespace mv::pictures
