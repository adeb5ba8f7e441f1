#pragma once
// Whether a directory holds a picture set the lesson will show as intended.
#include <filesystem>
#include <string>
#include <vector>

namespace mv::pictures {

// One line per problem, naming the file, the pixel or header field, and
// what was expected; none for a set that is complete and correct.
std::vector<std::string> CheckSet(const std::filesystem::path& dir);

}  // namespace mv::pictures
