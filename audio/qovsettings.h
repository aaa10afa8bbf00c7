#pragma once
// The data-merge tool's settings: its own frequency grid (apart from any
// project), the plot's range and the tool's internal clipboard.
#include <complex>
#include <cstdint>
#include <memory>

#include "acoustics/baffle.h"
#include "acoustics/diffraction.h"
#include "model/globals.h"
#include "model/gensettings.h"
#include "platform/messages.h"

namespace trevum {

class TMainFormBase;

class TQovSettings {
 public:
  // mainForm: where the tool's grid reaches the FFT plans; form: the tool window.
  TQovSettings(TMainFormBase* mainForm, HWND form);
  ~TQovSettings();
  TQovSettings(const TQovSettings&) = delete;
  TQovSettings& operator=(const TQovSettings&) = delete;

  void setDefaults();
  // N: the point count of the tool's own grid; every loop and curve of the tool runs over it.
  int points() const { return genSettings->currentRange->nPoint; }
  const double* freq() const { return genSettings->freq; }

  double fLow = 20;
  double fHigh = 20000;
  std::unique_ptr<TGenSettings> genSettings;
  double range = 50;
  std::complex<double> clipData[MAX_POINTS];
  double clipMag[MAX_POINTS];
  double clipPhase[MAX_POINTS];
  bool showResOnly = false;
  bool hidePhase = false;
  std::uint8_t page = 0;  // 0 near-field calculator, 1 far-field/near-field merger
  HWND form;
  // The near-field sum's diffraction model: its cache, and a baffle without a
  // project that only carries the geometry the model reads.
  std::unique_ptr<TDiffraction::TState> diffState;
  std::unique_ptr<TBaffleComponent> baffle;
  std::unique_ptr<TDiffraction> diffraction;
};

}  // namespace trevum
