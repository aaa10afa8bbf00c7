#pragma once
// The window of an impedance from a data file: the file, its scale factor,
// and a plot of the scaled impedance's magnitude and phase over the grid.
#include <array>
#include <string>

#include "dialogs/componentdialog.h"
#include "model/globals.h"
#include "plot/magphaseplot.h"

class QPushButton;
class QStatusBar;

namespace trevum {

class TImageWidget;
class TPassiveComponent;

class TComplexZd : public TComponentDialog {
 public:
  // Characters of the file name the field shows, its end.
  static constexpr int SHOWN_NAME_CHARS = 70;

  TComplexZd(QWidget* owner, int top, int left, TPassiveComponent* impedance);

  // Every code alike: marked, plotted again, the solution redone.
  void onValueChanged(std::uint32_t code) override;
  void showFileName();
  void updatePlot();
  void impBrowseClick();

  TEditNum* scale = nullptr;
  QLineEdit* fileName = nullptr;
  QPushButton* impBrowse = nullptr;
  TImageWidget* Image = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel *statusPanel0 = nullptr, *statusPanel1 = nullptr;

  // The scaled impedance at each grid point: ohm and degrees.
  std::array<double, MAX_POINTS> magnitude{};
  std::array<double, MAX_POINTS> phaseDeg{};
  // Over the two arrays, "Ohm" on the magnitude axis.
  TMagPhasePlot plot{nullptr, magnitude.data(), phaseDeg.data(), "Ohm"};
  TCurves& magSet = plot.magSet;
  TCurves& phaseSet = plot.phaseSet;

 private:
  TPassiveComponent* part() const;
};

}  // namespace trevum
