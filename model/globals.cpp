/*
 * Holds the program-wide simulation state (point count, grid stride, speed of sound, quick mode,
 * modified flag, one pending message) behind accessors, some of which clamp their input. It also
 * holds the numeric helpers the computations share: edit steps, phase unwrapping, group delay and
 * driver directivity. Group delay reads the point count and stride set here, and piston
 * directivity reads the speed of sound.
 */
#include "model/globals.h"

#include <algorithm>
#include <cmath>

#include "model/grammar.h"
#include "platform/random.h"

namespace trevum {
namespace {
int numPoints = MAX_POINTS;
int pointStep = 1;
double speedOfSound = 344.0;
bool quickMode = false;
bool dummyModified = false;
// Points at a dummy until a project registers its flag, so setModified always has something to
// write. Passing null to setModifiedTarget points it back at the dummy.
bool* modifiedTarget = &dummyModified;
bool pendingPresent = false;
std::string pendingText;
}  // namespace

double nonlinearBlend = 1.0;

int getNumPoints() { return numPoints; }
void setNumPoints(int n) { numPoints = std::clamp(n, 1, MAX_POINTS); }
int getPointStep() { return pointStep; }
void setPointStep(int s) { pointStep = std::max(1, s); }
double getSpeedOfSound() { return speedOfSound; }
void setSpeedOfSound(double c) { speedOfSound = c; }
bool getQuickMode() { return quickMode; }
void setQuickMode(bool q) { quickMode = q; }

void setModifiedTarget(bool* flag) { modifiedTarget = flag ? flag : &dummyModified; }
void setModified() { *modifiedTarget = true; }

void setPendingMessage(std::string_view text) {
  // The text is cut to 99 bytes at a whole UTF-8 character. A new message replaces one that has
  // not been taken yet.
  pendingText.assign(text.substr(0, 100));
  cutText(pendingText, 99);
  pendingPresent = true;
}

bool takePendingMessage(std::string& out) {
  if (!pendingPresent) return false;
  out = pendingText;
  pendingPresent = false;
  return true;
}

TColor randomCurveColor() {
  // Each channel is 16·(0..15), so it ranges from 0 to 240.
  int b = 16 * (random15() % 16);
  int g = 16 * (random15() % 16);
  int r = 16 * (random15() % 16);
  return rgb(r, g, b);
}

std::string rightChars(std::string_view text, int n) {
  // The result has room for RIGHT_CHARS_MAX characters, whatever n asks for.
  if (n > RIGHT_CHARS_MAX) n = RIGHT_CHARS_MAX;
  if (n <= 0) return std::string();
  if (std::size_t(n) >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - n));
}

void valueSteps(double v, double& small, double& large) {
  double a = std::fabs(v);
  double d = 1e-32;
  // For v = 250, log10 ≈ 2.40, which truncates to 2, so d = 100, small = 1 and large = 10. For v =
  // 0.5, the truncated log is 0, so d = 1, which the next line scales to 0.1.
  if (a > 1e-32) d = std::pow(10.0, std::trunc(std::log10(a + 1e-32) + 0.0001));
  if (a < 1) d *= 0.1;
  small = d * 0.01;
  large = d * 0.1;
}

double unwrapAgainst(double p, double previous) {
  const double d = p - previous;
  if (!std::isfinite(d)) return p;
  // For previous = 0 and p = 7: d = 7, ceil((7 − π)/2π) = 1, so p becomes 7 − 2π ≈ 0.717.
  if (d > 3.14159265359) p -= std::ceil((d - 3.14159265359) / 6.28318530718) * 6.28318530718;
  else if (d < -3.14159265359) p += std::ceil((-3.14159265359 - d) / 6.28318530718) * 6.28318530718;
  return p;
}

void groupDelayFromPhase(const double* f, const double* phase, double* out) {
  const int s = pointStep;
  const int n = numPoints;
  // Needs three visited grid points (0, s, 2s); with fewer, out is left alone.
  if (n <= 2 * s) return;
  for (int i = s; i < n - s; i += s) {
    double d = phase[i + s] - phase[i - s];
    if (d > 100) d -= 360;
    if (d < -100) d += 360;
    // −1000/360 turns degrees per Hz into milliseconds.
    out[i] = -2.7777777777777777 * d / (f[i + s] - f[i - s]);
  }
  out[0] = out[s];
  // The last index the stride visits has no right neighbour: it takes the
  // value of the one before it. When numPoints is a multiple of the stride this
  // is numPoints - s; otherwise it lies between that and numPoints - 1.
  const int last = ((n - 1) / s) * s;
  out[last] = out[last - s];
}

static double rearAttenuation(double g, double f, double rearFactor) {
  // The front half-space up to 90° is not attenuated. Beyond it, attenuation grows with the excess
  // angle, the frequency and rearFactor, capped so that the factor stays at 0.01 or more.
  if (g <= 1.570796326795) return 1.0;
  return 1.0 - minOf(0.99, (g - 1.570796326795) * f * rearFactor * 0.001);
}

double pistonDirectivity(double f, double radius, double angle, double rearFactor) {
  double g = std::fabs(angle);
  // Angles past π are folded onto their mirror angle.
  if (g > 3.14159265359) g = 6.28318530718 - g;
  double h = rearAttenuation(g, f, rearFactor);
  // x = k·a·sin θ with k = 2πf over the global speed of sound. Below 0.1 the piston counts as
  // omnidirectional; from 10 on it takes a fixed floor.
  double x = 6.28318530718 * f * std::sin(g) * radius / speedOfSound;
  if (x < 0.1) return h;
  if (x >= 10) return 0.0001 * h;
  return h * pistonPolynomial(x);
}

double pistonPolynomial(double x) {
  static const double c[9] = {-0.0009372764250588446, 0.5145569695737198, -0.04323232845879938,
                              -0.01114776570548265,  -0.03088107103632868, 0.01294351468631708,
                              -0.00194825958778522,  0.0001297416684277242, -3.243294897905338e-06};
  // Evaluates c0/x + c1 + c2·x + … + c8·x⁷.
  double p = c[0] / x;
  double xp = 1.0;
  for (int k = 1; k < 9; ++k) {
    p += c[k] * xp;
    xp *= x;
  }
  return std::fabs(2.0 * p);
}

double lineSourceDirectivity(double f, double width, double angle, double rearFactor) {
  double g = std::fabs(angle);
  double h = rearAttenuation(g, f, rearFactor);
  double x = std::sin(g) * 6.28318530718 * f * width / 344.0;
  // A zero argument returns h alone, the limit of sin x / x.
  if (x == 0) return h;
  return h * std::sin(x) / x;
}

}  // namespace trevum
