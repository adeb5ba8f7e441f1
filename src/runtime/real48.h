#pragma once
// The 6-byte real in which every exchanged value travels: byte 0 the exponent
// (0 means the number 0), bytes 1..5 a 39-bit fraction, least significant byte
// first, bit 7 of byte 5 the sign. Value = (-1)^s * (1 + f / 2^39) * 2^(e - 129).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mv {

struct Real48 {
  std::array<uint8_t, 6> bytes{};
  friend bool operator==(const Real48&, const Real48&) = default;
};

// Exact: every Real48 fits a double.
double Real48ToDouble(const Real48& r);
// Whole numbers of up to 39 bits are exact in a Real48.
Real48 Real48FromInteger(int32_t value);

// A decimal text as the import reads it: leading blanks, an optional sign,
// digits with an optional full stop, an optional exponent E[sign]digits, and
// nothing after. Correctly rounded from the exact decimal value (nearest, ties
// to even); a magnitude below the smallest normal becomes 0. Returns 0 on
// success, else the 1-based position of the first character that cannot be
// used (1 for an empty text; one past the end for a value too large); on
// failure `out` is 0.
int ParseReal48(std::string_view text, Real48& out);

// The 17-character value text: sign or blank, d.dddddddddd, E, exponent sign,
// two exponent digits; 11 significant digits rounded half up on the exact
// decimal expansion.
std::string Real48Text(const Real48& r);

}  // namespace mv
