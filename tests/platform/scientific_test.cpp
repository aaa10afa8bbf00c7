// The quick scientific formatting against the standard library's, character
// for character.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/numtext.h"

namespace trevum {
namespace {

std::string quick(double v, int precision) {
  char b[64];
  return std::string(b, scientificChars(b, b + sizeof b, v, precision));
}

std::string standard(double v, int precision) {
  char b[512];
  return std::string(b, std::to_chars(b, b + sizeof b, v, std::chars_format::scientific, precision).ptr);
}

TEST(ScientificChars, EqualsTheStandardFormatting) {
  // Halves at the last digit (exact in binary), carries into a new exponent,
  // the edges of the quick range and what lies outside it.
  const double fixed[] = {0.0,    -0.0,   1.0,       -1.0,     0.125,    2.5,     1.5,      9.9999999999,
                          9.99999999995, 99999.999999, 1e15,  1e16,     1e-15,   1e-16,    123456789.0,
                          5e-324, 1.7976931348623157e308, std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                          0.1,    0.3,    1e22,      1e23,     4.35,     80.0000000005, -180.0, 1e100};
  for (int p = 0; p <= 14; ++p)
    for (double v : fixed) EXPECT_EQ(quick(v, p), standard(v, p)) << v << " with " << p;

  // Random significands over the magnitudes data files hold, and random bits.
  std::mt19937_64 g(17);
  std::uniform_real_distribution<double> exponent(-18, 18);
  std::uniform_int_distribution<int> precision(0, 12);
  for (int i = 0; i < 200000; ++i) {
    const double v = (g() & 1 ? -1 : 1) * std::pow(10.0, exponent(g));
    const int p = precision(g);
    ASSERT_EQ(quick(v, p), standard(v, p)) << v << " with " << p;
  }
  for (int i = 0; i < 100000; ++i) {
    double v;
    const std::uint64_t bits = g();
    std::memcpy(&v, &bits, sizeof v);
    ASSERT_EQ(quick(v, 9), standard(v, 9)) << v;
  }
  // Short decimals near ties: values a file or a user types.
  for (int i = 0; i < 100000; ++i) {
    const double v = static_cast<double>(g() % 2000001) / 1000 - 1000;
    ASSERT_EQ(quick(v, 2), standard(v, 2)) << v;
    ASSERT_EQ(quick(v, 9), standard(v, 9)) << v;
  }
}

}  // namespace
}  // namespace trevum
