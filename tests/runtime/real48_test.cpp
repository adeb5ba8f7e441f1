#include "runtime/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace mv {
namespace {

Real48 Bytes(std::array<uint8_t, 6> b) {
  return Real48{b};
}

Real48 Parse(const std::string& text) {
  Real48 r;
  EXPECT_EQ(ParseReal48(text, r), 0) << text;
  return r;
}

TEST(Real48, FiveHasTheKnownBytes) {
  const Real48 five = Bytes({0x83, 0x00, 0x00, 0x00, 0x00, 0x20});
  EXPECT_EQ(Parse("5"), five);
  EXPECT_EQ(Real48FromInteger(5), five);
  EXPECT_EQ(Real48ToDouble(five), 5.0);
  EXPECT_EQ(Real48Text(five), " 5.0000000000E+00");
}

TEST(Real48, DecodesSignExponentAndFraction) {
  EXPECT_EQ(Real48ToDouble(Bytes({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})), 0.0);
  EXPECT_EQ(Real48ToDouble(Bytes({0x01, 0, 0, 0, 0, 0})), std::ldexp(1.0, -128));
  EXPECT_EQ(Real48ToDouble(Bytes({0x81, 0, 0, 0, 0, 0x80})), -1.0);
  EXPECT_EQ(Real48ToDouble(Bytes({0x81, 0x01, 0, 0, 0, 0})), 1.0 + std::ldexp(1.0, -39));
  EXPECT_EQ(Real48ToDouble(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})),
            std::ldexp(2.0 - std::ldexp(1.0, -39), 126));
}

TEST(Real48, IntegersAreExact) {
  for (int32_t v : {1, -1, 2, 3, 13, 255, -32768, 32767, 2147483647}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(Real48ToDouble(Real48FromInteger(v)), double(v));
    EXPECT_EQ(Parse(std::to_string(v)), Real48FromInteger(v));
  }
  EXPECT_EQ(Real48FromInteger(0), Real48{});
}

// Texts that give exactly the same value whatever their spelling.
TEST(Real48, AcceptedSpellings) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"5", 5},
      {"-12.5", -12.5},
      {".5", 0.5},
      {"5.", 5},
      {"+.5", 0.5},
      {"1.0000000000E+00", 1},
      {"0.25E-3", 0.00025},
      {"   7", 7},
      {"0", 0},
      {"-0", 0},
      {"000.000", 0},
      {"0E99999", 0},
      {"25E-1", 2.5},
      {"0.0625", 0.0625},
      {"1E+2", 100},
      {"-3E0", -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Real48 r;
    ASSERT_EQ(ParseReal48(c.text, r), 0);
    // 0.00025 is the one value here that is not a dyadic fraction.
    if (c.value == 0.00025)
      EXPECT_NEAR(Real48ToDouble(r), c.value, 1e-15);
    else
      EXPECT_EQ(Real48ToDouble(r), c.value);
  }
  EXPECT_EQ(Parse("-0"), Real48{}) << "zero is stored without a sign";
}

TEST(Real48, RejectedTextsReportTheFirstUnusablePosition) {
  struct Case {
    const char* text;
    int position;
  };
  const Case cases[] = {
      {"", 1},  {"abc", 1}, {"5x", 2}, {"1.2.3", 4}, {"E5", 1},    {"5E", 3},  {"5E+", 4}, {"-", 2},
      {".", 1}, {"-.", 2},  {"5 ", 2}, {"1e5", 2},   {"5E2.0", 4}, {"--5", 2}, {"   ", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Real48 r = Real48FromInteger(9);
    EXPECT_EQ(ParseReal48(c.text, r), c.position);
    EXPECT_EQ(r, Real48{}) << "a failed conversion leaves 0";
  }
}

TEST(Real48, RangeLimits) {
  Real48 r;
  // Largest magnitude, (2 - 2^-39) * 2^126 = 1.70141183460314489...E+38.
  EXPECT_EQ(ParseReal48("1.7014118346031448922E38", r), 0);
  EXPECT_EQ(r, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_EQ(ParseReal48("1.8E38", r), 7) << "too large is a failure";
  EXPECT_EQ(ParseReal48("-1E39", r), 6);
  EXPECT_EQ(ParseReal48("1E99999", r), 8);
  // Smallest normal, 2^-128 = 2.938735877...E-39; below it the value is 0.
  EXPECT_EQ(ParseReal48("2."
                        "93873587705571876992184134305561419454666389193021880377187926569604314863"
                        "681793212890625E-39",
                        r),
            0);
  EXPECT_EQ(r, Bytes({0x01, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ParseReal48("2.9E-39", r), 0);
  EXPECT_EQ(r, Real48{});
  EXPECT_EQ(ParseReal48("-1E-60", r), 0);
  EXPECT_EQ(r, Real48{});
}

// Halfway between 1 and 1 + 2^-39 lies 1 + 2^-40: ties go to the even
// fraction, anything above the tie goes up. A conversion through a binary
// double first loses the excess and gets the last case wrong.
TEST(Real48, RoundsTheExactDecimalToNearestEven) {
  const Real48 one = Bytes({0x81, 0, 0, 0, 0, 0});
  const Real48 one_up = Bytes({0x81, 0x01, 0, 0, 0, 0});
  const Real48 one_up2 = Bytes({0x81, 0x02, 0, 0, 0, 0});
  EXPECT_EQ(Parse("1.0000000000009094947017729282379150390625"), one);
  EXPECT_EQ(Parse("1.0000000000009094947017729282379150390624"), one);
  EXPECT_EQ(Parse("1.0000000000009094947017729282379150390626"), one_up);
  EXPECT_EQ(Parse("1.00000000000090949470177292823791503906250000000001"), one_up);
  // 1 + 3 * 2^-40: the tie between fractions 1 and 2 goes to 2.
  EXPECT_EQ(Parse("1.0000000000027284841053187847137451171875"), one_up2);
  // Rounding up out of the significand carries into the exponent.
  EXPECT_EQ(Parse("1.99999999999999999999"), Bytes({0x82, 0, 0, 0, 0, 0}));
}

// Random values printed by the C library to 40 significant digits, far closer
// to them than half a unit of the last bit, read back as the same bits.
TEST(Real48, LongDecimalTextsReadBackBitForBit) {
  std::mt19937_64 random(48);
  for (int i = 0; i < 2000; ++i) {
    Real48 r;
    uint64_t bits = random();
    for (size_t k = 0; k < 6; ++k) r.bytes[k] = uint8_t(bits >> (8 * k));
    if (r.bytes[0] == 0) r.bytes[0] = 1;
    char text[80];
    std::snprintf(text, sizeof text, "%.39E", Real48ToDouble(r));
    Real48 back;
    ASSERT_EQ(ParseReal48(text, back), 0) << text;
    ASSERT_EQ(back, r) << text;
  }
}

TEST(Real48, ValueText) {
  struct Case {
    const char* input;
    const char* text;
  };
  const Case cases[] = {
      {"0", " 0.0000000000E+00"},
      {"5", " 5.0000000000E+00"},
      {"-12.5", "-1.2500000000E+01"},
      {"0.001", " 1.0000000000E-03"},
      {"123456789012", " 1.2345678901E+11"},
      // Exactly representable, the twelfth digit a 5: half up, where printf
      // would round this tie to even.
      {"100000000005", " 1.0000000001E+11"},
      {"-100000000005", "-1.0000000001E+11"},
      {"100000000015", " 1.0000000002E+11"},
      // A carry out of the first digit.
      {"99999999999.5", " 1.0000000000E+11"},
      {"9.99999999996", " 1.0000000000E+01"},
      {"9.99999999994", " 9.9999999999E+00"},
      {"1E-38", " 1.0000000000E-38"},
      {"-2.5E-25", "-2.5000000000E-25"},
      {"1.5E38", " 1.5000000000E+38"},
      {"3E-39", " 3.0000000000E-39"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Real48Text(Parse(c.input)), c.text);
  }
  EXPECT_EQ(Real48Text(Bytes({0x00, 1, 2, 3, 4, 0x85})), " 0.0000000000E+00");
}

TEST(Real48, ValueTextReadsBackWithinItsPrecision) {
  std::mt19937_64 random(17);
  for (int i = 0; i < 500; ++i) {
    Real48 r;
    uint64_t bits = random();
    for (size_t k = 0; k < 6; ++k) r.bytes[k] = uint8_t(bits >> (8 * k));
    r.bytes[0] = uint8_t(2 + r.bytes[0] % 250);
    const std::string text = Real48Text(r);
    ASSERT_EQ(text.size(), 17u);
    Real48 back;
    ASSERT_EQ(ParseReal48(text, back), 0) << text;
    const double v = Real48ToDouble(r);
    ASSERT_NEAR(Real48ToDouble(back), v, std::fabs(v) * 5.1e-11) << text;
  }
}

}  // namespace
}  // namespace mv
