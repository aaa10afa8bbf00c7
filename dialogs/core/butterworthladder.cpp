/*
 * Looks up the normalised Butterworth value g of a ladder position and scales it to henry or farad
 * for a cutoff and load. The low-pass form is used directly and the high-pass form as its
 * reciprocal-frequency transform, and the part names follow the same position numbering.
 */
#include "dialogs/core/butterworthladder.h"

#include "model/constants.h"

namespace trevum {

const std::array<std::array<double, LADDER_MAX_ORDER>, LADDER_MAX_ORDER> BUTTERWORTH_LADDER_COEFFICIENTS = {{
    {1.0, 0, 0, 0},
    {1.414, 0.707, 0, 0},
    {1.5, 1.333, 0.5, 0},
    {1.531, 1.577, 1.082, 0.383},
}};

double ladderCoefficient(int order, int position) {
  if (order < 1 || order > LADDER_MAX_ORDER || position < 1 || position > order) return 1.0;
  return BUTTERWORTH_LADDER_COEFFICIENTS[std::size_t(order - 1)][std::size_t(position - 1)];
}

double ladderElement(int order, int position, double fc, double z, bool lowPass) {
  const double w = TWO_PI * fc;
  const double g = ladderCoefficient(order, position);
  // Odd positions are the series elements. For example, order 2 at 1000 Hz into 8 ohm low-pass
  // gives L1 = 1.414·8/6283 ≈ 1.8 mH and C2 = 0.707/(8·6283) ≈ 14 µF.
  const bool series = position % 2 == 1;
  // The high-pass element is the reciprocal-frequency transform of the
  // low-pass one at the same position.
  if (lowPass) return series ? g * z / w : g / (z * w);
  return series ? 1 / (w * g * z) : z / (w * g);
}

const char* ladderPartName(int position, bool lowPass) {
  static const char* const LOW[LADDER_MAX_ORDER] = {"L1", "C2", "L3", "C4"};
  static const char* const HIGH[LADDER_MAX_ORDER] = {"C1", "L2", "C3", "L4"};
  if (position < 1 || position > LADDER_MAX_ORDER) return "";
  return (lowPass ? LOW : HIGH)[position - 1];
}

}  // namespace trevum
