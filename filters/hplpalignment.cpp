/*
 * Parses the alignment table's text lines into numbers and writes them into an LP/HP section
 * record. Each line alternates a relative frequency and a Q for successive second-order stages, so
 * index i belongs to stage i/2; an odd order leaves a last lone frequency for stage order/2.
 * alignmentOrders gates which table entries may be read, alignmentLine turns one entry into
 * doubles, and applyAlignment accepts only a line with exactly `order` numbers.
 */
#include "filters/hplpalignment.h"

#include <algorithm>
#include <string_view>

#include "filters/analogsections.h"
#include "platform/numtext.h"

namespace trevum {

const char* const HPLP_ALIGNMENT_TABLE[ALIGN_COUNT][9] = {
    {"Butterworth", "1.000", "1.000 0.707", "1.000 1.000 1.000", "1.000 0.541 1.000 1.307",
     "1.000 0.618 1.000 1.618 1.000", "1.000 0.518 1.000 0.707 1.000 1.932",
     "1.000 0.555 1.000 0.802 1.000 2.247 1.000", "1.000 0.510 1.000 0.601 1.000 0.900 1.000 2.563"},
    {"Linkwitz-Riley", "1 ", "1.000 0.50", "1 ", "1.000 0.707 1.000 0.707", "1 ",
     "1.000 0.512 1.000 0.861 1.000 1.130", "1 ", "1.000 0.541 1.000 1.307 1.000 0.541 1.000 1.307"},
    {"Chebyshev 0.50dB", "1.000", "0.866 0.864", "0.916 1.706 0.537", "0.546 0.705 0.944 2.941",
     "0.654 1.178 0.961 4.545 0.342", "0.381 0.684 0.738 1.810 0.972 6.513",
     "0.489 1.092 0.799 2.576 0.979 8.842 0.249", "0.290 0.677 0.585 1.611 0.842 3.466 0.983 11.531"},
    {"Chebyshev 1.25dB", "1.000", "0.857 1.000", "0.910 2.157 0.422", "0.489 0.821 0.944 3.830",
     "0.629 1.497 0.963 6.000 0.259", "0.335 0.797 0.728 2.367 0.973 8.662",
     "0.467 1.388 0.794 3.408 0.981 11.794 0.187", "0.254 0.788 0.575 2.108 0.840 4.618 0.986 15.397"},
};

std::vector<int> alignmentOrders(int alignment) {
  if (alignment < 0 || alignment >= ALIGN_COUNT) return {};
  // The odd-order Linkwitz entries hold only "1 ", so leaving them out here keeps alignmentLine
  // from ever reading them.
  if (alignment == ALIGN_LINKWITZ) return {2, 4, 6, 8};
  return {1, 2, 3, 4, 5, 6, 7, 8};
}

std::vector<double> alignmentLine(int alignment, int order) {
  const std::vector<int> offered = alignmentOrders(alignment);
  if (std::find(offered.begin(), offered.end(), order) == offered.end()) return {};
  std::vector<double> v;
  std::string_view s = HPLP_ALIGNMENT_TABLE[alignment][order];
  while (!s.empty()) {
    std::size_t used = 0;
    const double x = parseDouble(s, &used);
    // Parsing stops at the first token that is not a number, so the vector holds only the leading
    // numbers.
    if (used == 0) break;
    v.push_back(x);
    s.remove_prefix(used);
  }
  return v;
}

bool applyAlignment(LpHpData& d, int alignment, int order, double fc, bool lowPass) {
  const std::vector<double> line = alignmentLine(alignment, order);
  // An order that is not offered gives an empty line, so this returns before any field is written.
  if (int(line.size()) != order) return false;
  d.N = order;
  d.fcMult = fc;
  for (int i = 0; i < order; ++i) {
    // Example: Butterworth order 3, "1.000 1.000 1.000", writes fc[0] from i=0, Q[0] from i=1 and
    // fc[1] from i=2, because 2/2 is stage 1.
    const int stage = i / 2;
    if (i % 2 == 0)
      d.fc[stage]->val = lowPass ? line[i] * fc : fc / line[i];
    else
      d.Q[stage]->val = line[i];
  }
  return true;
}

}  // namespace trevum
