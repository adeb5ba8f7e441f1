#pragma once
// Screenshots as 8-bit RGB PNG files.
#include <cstdint>
#include <optional>
#include <string>

namespace mv {

// rgb holds width x height pixels, three bytes each, row by row.
// Returns an error message when the file cannot be written.
std::optional<std::string> WritePng(const std::string& path, const uint8_t* rgb, int width,
                                    int height);

}  // namespace mv
