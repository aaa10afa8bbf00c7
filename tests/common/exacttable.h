#pragma once
// tests/data/exact_coefficients_reference.txt (made by the script beside it):
// per line a kind, its case's values and the coefficients the case must give
// to the last bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace trevum::testing {

// The number lines of one kind, keys and coefficients together.
inline std::vector<std::vector<double>> exactRows(const std::string& kind) {
  const std::string here = __FILE__;
  std::ifstream in(here.substr(0, here.rfind("/common/")) + "/data/exact_coefficients_reference.txt");
  EXPECT_TRUE(in.good());
  std::vector<std::vector<double>> rows;
  std::string line, k;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    if (!(s >> k) || k != kind) continue;
    std::vector<double> v;
    double x;
    while (s >> x) v.push_back(x);
    rows.push_back(v);
  }
  EXPECT_FALSE(rows.empty()) << kind;
  return rows;
}

// Every value equal to the bit; a difference is shown with all its digits.
inline void expectSameBits(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] == want[i]) continue;
    char text[96];
    std::snprintf(text, sizeof text, "value %zu: %.17g, made outside %.17g", i, got[i], want[i]);
    ADD_FAILURE() << what << ", " << text;
  }
}

}  // namespace trevum::testing
