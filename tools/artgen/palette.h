#pragma once
// The sixteen colours of the EGA's default palette, by index.
#include <cstdint>

#include "ega_palette.h"

namespace mv::artgen {

using pcx::kEgaPalette;
using pcx::NearestEga;
using pcx::Rgb;

// Colour names as the pictures use them.
enum Ega : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

}  // namespace mv::artgen
