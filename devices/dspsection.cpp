/*
 * Turns a crossover type's table row into digital filter stages, and reads checked values from a
 * section's or band's text lines. crossoverStages makes one biquad for each second-order stage,
 * then appends one first-order stage when the type has one. Each reader returns whether its key
 * was found, even when it keeps or replaces the value.
 */
#include "devices/dspsection.h"

#include <cmath>

#include "model/constants.h"
#include "model/grammar.h"

namespace trevum {

std::vector<TBiquad> crossoverStages(const TDspXOType& t, const double (*bessel)[3], bool lowPass, double fc,
                                     double fs, bool single) {
  std::vector<TBiquad> out;
  for (int n = 0; n < t.stageCount; ++n) {
    // High-pass stages divide by the factor, so a factor of 2 at fc 500 Hz gives 1000 Hz for
    // low-pass and 250 Hz for high-pass.
    const double k = lowPass ? t.stages[n].factor : 1 / t.stages[n].factor;
    double f = fc;
    if (bessel && fc > 1000) {
      const double x = fc / 1000;
      // Example: a row {0, 0, 1} at fc 2000 gives x = 2 and f = 1000·1 = 1000 Hz, before the
      // factor is applied.
      f = 1000 * (bessel[n][0] * x * x + bessel[n][1] * x + bessel[n][2]);
    }
    const TStageTrig tr = stageTrig(TWO_PI * k * f / fs, single);
    double alpha = tr.s / (2 * t.stages[n].Q);
    if (single) alpha = toSingle(alpha);
    out.push_back(lowPass ? cookbookLowPass(tr.c, alpha) : cookbookHighPass(tr.c, alpha));
  }
  if (t.firstOrder) {
    // The first-order stage uses fc itself, with no factor and no Bessel correction.
    const double g = 1 / std::tan(PI * fc / fs);
    out.push_back(lowPass ? firstOrderLowPass(g) : firstOrderHighPass(g));
  }
  return out;
}

bool readFinite(std::string& line, std::string_view key, double& target) {
  double v = target;
  if (!readDouble(line, key, v)) return false;
  // A non-finite value still counts as read, and target keeps its old value.
  if (std::isfinite(v)) target = v;
  return true;
}

bool readIndex(std::string& line, std::string_view key, std::uint8_t& target, int count, std::uint8_t fallback) {
  int v = 0;
  if (!readInt(line, key, v)) return false;
  // Example: with count 4, a read of 4 or -1 stores fallback.
  target = v >= 0 && v < count ? std::uint8_t(v) : fallback;
  return true;
}

}  // namespace trevum
