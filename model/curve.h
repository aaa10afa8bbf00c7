#pragma once
// A plotted series over an owner's array of grid values (never a copy), and a
// plot's set of up to 100 such series with its own y range and unit.
#include <array>
#include <string>

#include "platform/canvas.h"

namespace trevum {

class TCurve {
 public:
  explicit TCurve(int nPoints = -1, int step = -1);

  double* values = nullptr;  // not owned
  double validMin = -1e100;
  double validMax = 1e100;
  TPen pen;
  TPen outPen{clSilver, psDot, 1};
  int layer = 0;
  bool visible = true;
  std::string name = "---";  // at most 199 characters
  int firstIndex = 0;
  int lastIndex = 1000;
  int nPoints;  // -1: the current numPoints
  int step;     // -1: the current pointStep
  bool shift = false;

  int count() const;
  int stride() const;
  void range(double& min, double& max, int from, int to) const;
  // x: grid positions as fractions 0..1 across the plot, or angles in degrees
  // for a polar plot.
  void draw(TCanvas& c, int x0, int y0, int w, int h, const double* x, double yMin, double yMax, bool logarithmic,
            bool polar) const;
};

class TCurves {
 public:
  static constexpr int MAX_CURVES = 100;
  std::array<TCurve*, MAX_CURVES> curves{};  // not owned
  int layer = 0;
  bool polar = false;
  double yMin = 0;
  double yMax = 1;
  std::string unit;

  void autoRange(int from, int to);
  // Puts the curve in the first empty slot; false when the set is full.
  bool add(TCurve* c);
  void clear() { curves.fill(nullptr); }
};

}  // namespace trevum
