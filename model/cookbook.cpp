/*
 * Builds digital biquad coefficient sets (b0, b1, b2, then a0, a1, a2, left unnormalized) and
 * evaluates a cascade's frequency response at the grid points. Each point's z⁻¹ comes from its jω
 * and the sampling rate. Numerators and denominators are multiplied across stages and divided
 * once. unitDelays fills a z⁻¹ table that evaluateStagesAt reuses, while evaluateStages computes
 * z⁻¹ afresh.
 */
#include "model/cookbook.h"

#include <algorithm>
#include <cmath>

#include "model/globals.h"

namespace trevum {

// With single set, sine and cosine are rounded by toSingle, so every coefficient built from them
// carries single-precision error.
TStageTrig stageTrig(double w0, bool single) {
  TStageTrig t{std::sin(w0), std::cos(w0)};
  if (single) {
    t.s = toSingle(t.s);
    t.c = toSingle(t.c);
  }
  return t;
}

// At z⁻¹ = −1 the numerator b0 − b1 + b2 = (1−c)/2 − (1−c) + (1−c)/2 = 0, a zero at half the
// sampling rate.
TBiquad cookbookLowPass(double c, double alpha) {
  return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha};
}

TBiquad cookbookHighPass(double c, double alpha) {
  return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha};
}

TBiquad cookbookPeaking(double c, double alpha, double A) {
  return {1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A};
}

TBiquad cookbookLowShelf(double s, double c, double A, double beta) {
  return {A * ((A + 1) - (A - 1) * c + beta * s), 2 * A * ((A - 1) - (A + 1) * c),
          A * ((A + 1) - (A - 1) * c - beta * s), (A + 1) + (A - 1) * c + beta * s,
          -2 * ((A - 1) + (A + 1) * c),           (A + 1) + (A - 1) * c - beta * s};
}

TBiquad cookbookHighShelf(double s, double c, double A, double beta) {
  return {A * ((A + 1) + (A - 1) * c + beta * s), -2 * A * ((A - 1) + (A + 1) * c),
          A * ((A + 1) + (A - 1) * c - beta * s), (A + 1) - (A - 1) * c + beta * s,
          2 * ((A - 1) - (A + 1) * c),            (A + 1) - (A - 1) * c - beta * s};
}

TBiquad cookbookAllpass(double c, double alpha) {
  return {1 - alpha, -2 * c, 1 + alpha, 1 + alpha, -2 * c, 1 - alpha};
}

// A negative radicand is clamped to 0, giving β = 0; with S = 1 the radicand is 2, so β = √(2A).
double shelfBeta(double A, double S) {
  return std::sqrt(A) * std::sqrt(std::max(0.0, (A + 1 / A) * (1 / S - 1) + 2));
}

// At z⁻¹ = 1 the low pass gives 2/2 = 1; at z⁻¹ = −1 its numerator is 0.
TBiquad firstOrderLowPass(double g) { return {1, 1, 0, 1 + g, 1 - g, 0}; }
TBiquad firstOrderHighPass(double g) { return {g, -g, 0, 1 + g, 1 - g, 0}; }
TBiquad firstOrderAllpass(double g) { return {1 - g, 1 + g, 0, 1 + g, 1 - g, 0}; }

namespace {

std::complex<double> unitDelay(std::complex<double> jOmega, double fs) {
  // ω = π·fs gives phi = π and z⁻¹ = −1.
  const double phi = jOmega.imag() / fs;
  return {std::cos(phi), -std::sin(phi)};
}

// x·y without the runtime's checks for infinite parts, which cost more than
// the product; the stages' values are finite.
std::complex<double> times(std::complex<double> x, std::complex<double> y) {
  return {x.real() * y.real() - x.imag() * y.imag(), x.real() * y.imag() + x.imag() * y.real()};
}

// The stages' numerators and denominators multiplied apart and divided once.
std::complex<double> product(std::span<const TBiquad> stages, std::complex<double> zInv) {
  const std::complex<double> z2 = times(zInv, zInv);
  std::complex<double> num(1.0, 0.0), den(1.0, 0.0);
  for (const TBiquad& b : stages) {
    num = times(num, b.b0 + b.b1 * zInv + b.b2 * z2);
    den = times(den, b.a0 + b.a1 * zInv + b.a2 * z2);
  }
  // a0 stays inside den, so leaving stages unnormalized does not change the ratio.
  return complexDivide(num, den);
}

// The indexes every evaluation visits: 0 below numPoints in steps of pointStep.
template <class F>
void visitPoints(F f) {
  // The count is capped at MAX_POINTS and the step held at least 1, so a zero step cannot loop
  // forever.
  const int n = std::min(getNumPoints(), MAX_POINTS), h = std::max(1, getPointStep());
  for (int i = 0; i < n; i += h) f(i);
}

}  // namespace

void evaluateStages(std::complex<double>* response, const std::complex<double>* jOmega, double fs,
                    std::span<const TBiquad> stages) {
  // An empty cascade gives 1 at every visited point.
  visitPoints([&](int i) { response[i] = stages.empty() ? 1.0 : product(stages, unitDelay(jOmega[i], fs)); });
}

void unitDelays(std::complex<double>* zInv, const std::complex<double>* jOmega, double fs) {
  visitPoints([&](int i) { zInv[i] = unitDelay(jOmega[i], fs); });
}

void evaluateStagesAt(std::complex<double>* response, const std::complex<double>* zInv,
                      std::span<const TBiquad> stages) {
  // zInv must already hold entries for the same visited indexes, as unitDelays fills them.
  visitPoints([&](int i) { response[i] = stages.empty() ? 1.0 : product(stages, zInv[i]); });
}

}  // namespace trevum
