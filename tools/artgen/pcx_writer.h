#pragma once
// PCX files as the lesson reads them: 4 planes of 1 bit, run-length encoded,
// the default EGA palette in the header.
#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

namespace mv::artgen {

// The whole file. Clear pixels are written as colour 0.
std::vector<uint8_t> EncodePcx(const Picture& picture);

// Throws std::runtime_error when the file cannot be written.
void WritePcx(const Picture& picture, const std::string& path);

}  // namespace mv::artgen
