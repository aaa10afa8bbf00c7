/*
 * Builds the two result curves over the page's mag and phase arrays in slot 0 of their curve sets;
 * showItemCurves fills the remaining level slots with item curves.
 */
#include "audio/qovpage.h"

#include "audio/qovsettings.h"

namespace trevum {

TQovPage::TQovPage(TQovSettings* settings, HWND ownerWindow, const std::string& magName,
                   const std::string& phaseName)
    : settings(settings), ownerWindow(ownerWindow) {
  const int n = settings->points();
  magCurve_ = std::make_unique<TCurve>(n);
  // The curves point into mag and phase, so results written there show without copying.
  magCurve_->values = mag;
  magCurve_->name = magName;
  magCurve_->pen = TPen{clBlue, psSolid, 3};
  magCurve_->layer = 6;
  phaseCurve_ = std::make_unique<TCurve>(n);
  phaseCurve_->values = phase;
  phaseCurve_->name = phaseName;
  phaseCurve_->pen = TPen{clRed, psDot, 1};
  magCurves = std::make_unique<TCurves>();
  magCurves->unit = "dB";
  magCurves->curves[0] = magCurve_.get();
  phaseCurves = std::make_unique<TCurves>();
  phaseCurves->unit = "deg";
  phaseCurves->yMin = -180;
  phaseCurves->yMax = 180;
  phaseCurves->curves[0] = phaseCurve_.get();
}

TQovPage::~TQovPage() = default;

void TQovPage::showItemCurves(const std::vector<TCurve*>& curves) {
  for (int k = 1; k < 20; ++k) magCurves->curves[k] = nullptr;
  if (settings->showResOnly) return;
  int k = 1;
  for (TCurve* c : curves)
    if (k < 20) magCurves->curves[k++] = c;
}

}  // namespace trevum
