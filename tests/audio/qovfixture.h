#pragma once
// What the data-merge tool's tests share: the tool's settings on a plain main
// window, response files in a private folder, and readings of a response.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <fstream>
#include <string>

#include "audio/qovsettings.h"
#include "model/mainformbase.h"

namespace trevum::testing {

struct QovTool : ::testing::Test {
  TMainFormBase form;
  TQovSettings settings{&form, nullptr};
  QTemporaryDir dir;

  int n() const { return settings.points(); }
  double g(int i) const { return settings.freq()[i]; }
  // A file of the given text in the private folder; its path.
  std::string file(const std::string& name, const std::string& text) {
    std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

inline double db(std::complex<double> v) { return 20 * std::log10(std::abs(v)); }
inline double deg(std::complex<double> v) { return std::arg(v) * 180 / 3.14159265358979; }
// The difference of two angles in degrees, within ±180.
inline double angleDiff(double a, double b) { return std::remainder(a - b, 360.0); }

}  // namespace trevum::testing
