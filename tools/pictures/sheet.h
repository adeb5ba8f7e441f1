#pragma once
// One picture of a whole set, each picture with its name, to see a set at a
// glance.
#include <filesystem>
#include <string>
#include <vector>

namespace mv::pictures {

// Problems, one line each: files that could not be shown (drawn as a marked
// box on the sheet) or the sheet that could not be written.
std::vector<std::string> MakeSheet(const std::filesystem::path& dir,
                                   const std::filesystem::path& out_png);

}  // namespace mv::pictures
