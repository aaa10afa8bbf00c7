#pragma once
// Program-wide simulation values and the numeric helpers every computation shares.
// All of it lives on the user-interface thread.
#include <cmath>
#include <complex>
#include <string>
#include <string_view>

#include "model/quickmath.h"
#include "platform/canvas.h"

namespace trevum {

constexpr int MAX_POINTS = 1000;

int getNumPoints();
void setNumPoints(int n);  // kept within 1 .. MAX_POINTS
int getPointStep();
void setPointStep(int s);  // at least 1
double getSpeedOfSound();
void setSpeedOfSound(double c);
bool getQuickMode();
void setQuickMode(bool q);

// The flag that setModified raises: the current project's once one is active.
void setModifiedTarget(bool* flag);
void setModified();

// Weight of the nonlinear models in the current solver pass.
extern double nonlinearBlend;

// One message of at most 99 characters left by a clamping operation.
void setPendingMessage(std::string_view text);
bool takePendingMessage(std::string& out);

inline double sqr(double x) { return x * x; }
// (a + jb)(c + jd)
inline std::complex<double> complexMultiply(double a, double b, double c, double d) {
  return {a * c - b * d, a * d + b * c};
}
// The second argument on ties; both test the first against the second.
inline double minOf(double a, double b) { return a >= b ? b : a; }
inline double maxOf(double a, double b) { return a > b ? a : b; }

// A colour whose red, green and blue are each 16·k, k from the random generator.
TColor randomCurveColor();
// The last n characters of text (all of it when shorter), at most
// RIGHT_CHARS_MAX of them.
constexpr int RIGHT_CHARS_MAX = 299;
std::string rightChars(std::string_view text, int n);
// Decade-based edit steps of a value.
void valueSteps(double v, double& small, double& large);

// Group delay in ms from a phase curve in degrees over the grid `freq`, at the
// indexes 0, pointStep, ... below numPoints. The phase difference across a
// point loses 360° above +100° and then gains 360° below -100°, so a raw
// difference from -100° to +260° is kept as it is.
void groupDelayFromPhase(const double* freq, const double* phase, double* out);

// p (radians) brought within ±π of the previous phase by whole turns, in one
// step whatever the distance; a difference that is no finite number leaves p.
double unwrapAgainst(double p, double previous);

// Directivity factors; angles in radians, frequency in Hz.
double pistonDirectivity(double f, double radius, double angle, double rearFactor);
double lineSourceDirectivity(double f, double width, double angle, double rearFactor);
// |2·J1(x)/x| of a rigid piston by a fitted polynomial, for 0.1 <= x < 10 (x = ka).
double pistonPolynomial(double x);

// Levels and phases as every curve shows them.
inline double levelDb(double magnitude) { return 20.0 * quickLog10(std::abs(magnitude) + 1e-32); }
inline double phaseDeg(double re, double im) { return quickAtan2(im, re + 1e-12) * 57.29577951307855; }
// |z| without the runtime's hypot where neither square can under- or
// overflow (within an ulp of it); anything else, NaN included, goes to it.
inline double magnitude(std::complex<double> z) {
  const double a = std::fabs(z.real()), b = std::fabs(z.imag());
  const double m = a > b ? a : b;
  if (m >= 0x1p-480 && m <= 0x1p480) return std::sqrt(a * a + b * b);
  return std::abs(z);
}

}  // namespace trevum
