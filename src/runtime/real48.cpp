#include "runtime/real48.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace mv {

namespace {

constexpr int kFractionBits = 39;
constexpr int kExponentBias = 129;
constexpr uint64_t kHiddenBit = uint64_t{1} << kFractionBits;
// A binary exponent of the 40-bit significand (value = sig * 2^E) maps to
// byte 0 as E + 39 + 129.
constexpr int kSignificandToExponentByte = kFractionBits + kExponentBias;

// Decimal exponents (of the first significant digit) outside this window are
// certainly out of range: the Real48 magnitudes span about 2.9e-39 to 1.7e38.
constexpr int kLargestDecimalExponent = 38;
constexpr int kSmallestDecimalExponent = -39;

// Just enough unsigned arbitrary precision for exact decimal <-> binary work
// on texts of at most 255 characters.
class BigUnsigned {
 public:
  BigUnsigned() = default;
  explicit BigUnsigned(uint64_t v) {
    while (v) {
      limbs_.push_back(uint32_t(v));
      v >>= 32;
    }
  }

  bool is_zero() const { return limbs_.empty(); }

  int bit_length() const {
    if (limbs_.empty()) return 0;
    return int(limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
  }

  void multiply_add(uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (uint32_t& limb : limbs_) {
      uint64_t t = uint64_t{limb} * factor + carry;
      limb = uint32_t(t);
      carry = t >> 32;
    }
    if (carry) limbs_.push_back(uint32_t(carry));
    trim();
  }

  void multiply_power(uint32_t base, int exponent) {
    for (int i = 0; i < exponent; ++i) multiply_add(base, 0);
  }

  void shift_left(int bits) {
    if (is_zero() || bits == 0) return;
    int words = bits / 32;
    int rest = bits % 32;
    std::vector<uint32_t> out(size_t(words), 0);
    uint32_t carry = 0;
    for (uint32_t limb : limbs_) {
      out.push_back(rest ? (limb << rest) | carry : limb);
      carry = rest ? limb >> (32 - rest) : 0;
    }
    if (carry) out.push_back(carry);
    limbs_ = std::move(out);
  }

  // Requires *this >= other.
  void subtract(const BigUnsigned& other) {
    int64_t borrow = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
      int64_t t = int64_t{limbs_[i]} - borrow - (i < other.limbs_.size() ? other.limbs_[i] : 0);
      borrow = t < 0;
      limbs_[i] = uint32_t(t + (borrow << 32));
    }
    trim();
  }

  friend int compare(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (size_t i = a.limbs_.size(); i-- > 0;)
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
  }

  // The decimal digits, most significant first ("0" for zero).
  std::string decimal() const {
    if (is_zero()) return "0";
    std::vector<uint32_t> n = limbs_;
    std::string reversed;
    while (!n.empty()) {
      uint64_t rem = 0;
      for (size_t i = n.size(); i-- > 0;) {
        uint64_t cur = (rem << 32) | n[i];
        n[i] = uint32_t(cur / 1000000000u);
        rem = cur % 1000000000u;
      }
      while (!n.empty() && n.back() == 0) n.pop_back();
      for (int k = 0; k < 9; ++k) {
        reversed.push_back(char('0' + rem % 10));
        rem /= 10;
        if (n.empty() && rem == 0) break;
      }
    }
    while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
    return {reversed.rbegin(), reversed.rend()};
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<uint32_t> limbs_;
};

// Quotient and whether a remainder is left, for a quotient known to be below 2^bits.
uint64_t divide(BigUnsigned numerator, const BigUnsigned& denominator, int bits, bool& inexact) {
  uint64_t quotient = 0;
  for (int bit = bits - 1; bit >= 0; --bit) {
    BigUnsigned shifted = denominator;
    shifted.shift_left(bit);
    if (compare(numerator, shifted) >= 0) {
      numerator.subtract(shifted);
      quotient |= uint64_t{1} << bit;
    }
  }
  inexact = !numerator.is_zero();
  return quotient;
}

Real48 pack(bool negative, int exponent_byte, uint64_t significand) {
  Real48 r;
  uint64_t fraction = significand - kHiddenBit;
  r.bytes[0] = uint8_t(exponent_byte);
  for (int i = 0; i < 5; ++i) r.bytes[size_t(1 + i)] = uint8_t(fraction >> (8 * i));
  r.bytes[5] = uint8_t((r.bytes[5] & 0x7F) | (negative ? 0x80 : 0));
  return r;
}

uint64_t significand_of(const Real48& r) {
  uint64_t fraction = 0;
  for (int i = 4; i >= 0; --i) fraction = (fraction << 8) | r.bytes[size_t(1 + i)];
  return (fraction & (kHiddenBit - 1)) | kHiddenBit;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

double Real48ToDouble(const Real48& r) {
  if (r.bytes[0] == 0) return 0.0;
  // The significand times a power of two, both exact in a double for every
  // exponent a Real48 has; built by hand, as ldexp would be the program's
  // one call into the maths library, whose loading every start would pay.
  const int power = int(r.bytes[0]) - kSignificandToExponentByte;
  const uint64_t scale_bits = uint64_t(1023 + power) << 52;
  double scale;
  std::memcpy(&scale, &scale_bits, sizeof scale);
  double magnitude = double(significand_of(r)) * scale;
  return (r.bytes[5] & 0x80) ? -magnitude : magnitude;
}

Real48 Real48FromInteger(int32_t value) {
  if (value == 0) return {};
  uint64_t magnitude = value < 0 ? uint64_t(-int64_t{value}) : uint64_t(value);
  int width = std::bit_width(magnitude);
  return pack(value < 0, width - 1 + kExponentBias, magnitude << (kFractionBits + 1 - width));
}

int ParseReal48(std::string_view text, Real48& out) {
  out = {};
  if (text.empty()) return 1;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t body = i;

  std::string digits;  // significant digits, leading zeros dropped
  int decimal_exponent = 0;
  size_t mantissa_digits = 0;
  for (; i < n && is_digit(text[i]); ++i, ++mantissa_digits)
    if (!digits.empty() || text[i] != '0') digits.push_back(text[i]);
  if (i < n && text[i] == '.') {
    for (++i; i < n && is_digit(text[i]); ++i, ++mantissa_digits) {
      if (!digits.empty() || text[i] != '0') digits.push_back(text[i]);
      --decimal_exponent;
    }
  }
  if (mantissa_digits == 0) return int(body + 1);

  if (i < n && text[i] == 'E') {
    ++i;
    bool exponent_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    if (i >= n || !is_digit(text[i])) return int(i + 1);
    int exponent = 0;
    // Saturates: anything this large is out of range whatever the digits say.
    for (; i < n && is_digit(text[i]); ++i)
      exponent = std::min(exponent * 10 + (text[i] - '0'), 99999);
    decimal_exponent += exponent_negative ? -exponent : exponent;
  }
  if (i < n) return int(i + 1);

  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++decimal_exponent;
  }
  if (digits.empty()) return 0;
  const int leading_exponent = decimal_exponent + int(digits.size()) - 1;
  if (leading_exponent > kLargestDecimalExponent) return int(n + 1);
  if (leading_exponent < kSmallestDecimalExponent) return 0;

  BigUnsigned numerator;
  for (char c : digits) numerator.multiply_add(10, uint32_t(c - '0'));
  BigUnsigned denominator(1);
  if (decimal_exponent >= 0)
    numerator.multiply_power(10, decimal_exponent);
  else
    denominator.multiply_power(10, -decimal_exponent);

  // Scale so that the quotient has 41 or 42 bits: 40 for the significand, at
  // least one to round on; what is left over is sticky.
  const int scale = 41 - (numerator.bit_length() - denominator.bit_length());
  if (scale >= 0)
    numerator.shift_left(scale);
  else
    denominator.shift_left(-scale);
  bool sticky = false;
  uint64_t quotient = divide(numerator, denominator, 43, sticky);

  const int extra = std::bit_width(quotient) - (kFractionBits + 1);
  const uint64_t round_bit = (quotient >> (extra - 1)) & 1;
  sticky = sticky || (quotient & ((uint64_t{1} << (extra - 1)) - 1)) != 0;
  uint64_t significand = quotient >> extra;
  int binary_exponent = extra - scale;
  if (round_bit && (sticky || (significand & 1))) {
    if (++significand == kHiddenBit << 1) {
      significand >>= 1;
      ++binary_exponent;
    }
  }
  const int exponent_byte = binary_exponent + kSignificandToExponentByte;
  if (exponent_byte > 255) return int(n + 1);
  if (exponent_byte < 1) return 0;
  out = pack(negative, exponent_byte, significand);
  return 0;
}

std::string Real48Text(const Real48& r) {
  constexpr size_t kSignificantDigits = 11;
  const bool negative = r.bytes[0] != 0 && (r.bytes[5] & 0x80);
  std::string digits = "0";
  int exponent = 0;
  if (r.bytes[0] != 0) {
    const int binary_exponent = int(r.bytes[0]) - kSignificandToExponentByte;
    BigUnsigned exact(significand_of(r));
    int scale10 = 0;
    if (binary_exponent >= 0) {
      exact.shift_left(binary_exponent);
    } else {
      // sig / 2^k = sig * 5^k / 10^k: the expansion is finite and exact.
      exact.multiply_power(5, -binary_exponent);
      scale10 = binary_exponent;
    }
    digits = exact.decimal();
    exponent = int(digits.size()) - 1 + scale10;
    const bool round_up = digits.size() > kSignificantDigits && digits[kSignificantDigits] >= '5';
    digits.resize(kSignificantDigits, '0');
    if (round_up) {
      size_t k = kSignificantDigits;
      while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
      if (k == 0) {
        digits[0] = '1';
        ++exponent;
      } else {
        ++digits[k - 1];
      }
    }
  }
  digits.resize(kSignificantDigits, '0');
  const int magnitude = exponent < 0 ? -exponent : exponent;
  std::string text;
  text += negative ? '-' : ' ';
  text += digits[0];
  text += '.';
  text.append(digits, 1, std::string::npos);
  text += 'E';
  text += exponent < 0 ? '-' : '+';
  text += char('0' + magnitude / 10);
  text += char('0' + magnitude % 10);
  return text;
}

}  // namespace mv
