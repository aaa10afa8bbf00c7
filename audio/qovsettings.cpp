#include "audio/qovsettings.h"

#include <algorithm>

namespace trevum {

TQovSettings::TQovSettings(TMainFormBase* mainForm, HWND form) : form(form) {
  // Building a grid sets the program-wide point count and speed of sound; the
  // tool's grid is its own, so the current project keeps both.
  const int points = getNumPoints();
  const double c = getSpeedOfSound();
  genSettings = std::make_unique<TGenSettings>(mainForm);
  setNumPoints(points);
  setSpeedOfSound(c);
  diffraction = std::make_unique<TDiffraction>();
  diffState = std::make_unique<TDiffraction::TState>();
  baffle = std::make_unique<TBaffleComponent>(1, nullptr);
  setDefaults();
}

TQovSettings::~TQovSettings() = default;

void TQovSettings::setDefaults() {
  fLow = 20;
  fHigh = 20000;
  range = 50;
  std::fill(std::begin(clipData), std::end(clipData), std::complex<double>(1.0, 0.0));
  std::fill(std::begin(clipMag), std::end(clipMag), 0.0);
  std::fill(std::begin(clipPhase), std::end(clipPhase), 0.0);
  showResOnly = false;
  hidePhase = false;
  page = 0;
}

}  // namespace trevum
