/*
 * Computes each near-field item's corrected complex response and the page's total. computeSum
 * refills sum from 1e-32, has each included item compute itself with the page as owner, and adds
 * each item's work into sum before writing the total's level and phase. During that compute,
 * baffle model 2 calls back into computeDiffraction to fill the page's diffFactor, and model 1
 * applies a baffle step instead. Adding or removing items rebuilds the shown curves.
 */
#include "audio/qovadd.h"

#include <cmath>

#include "audio/qovsettings.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"

namespace trevum {

// x is ka with k = 2πf/344. For f = 1000 and r = 0.1, x ≈ 1.83, which goes to the polynomial; x
// below 0.1 gives 1, and x from 10 up gives 1e-7.
double pistonSideFactor(double f, double r) {
  const double x = 6.28318530718 * f * r / 344.0;
  if (x < 0.1) return 1.0;
  if (x >= 10) return 1e-7;
  return pistonPolynomial(x);
}

// ---- one item ----------------------------------------------------------------

TAddData::TAddData(TQovSettings* settings, const std::string& name, HWND ownerWindow)
    : TDataK(settings, name, ownerWindow) {
  // With a null owner there is no diffraction, and with the default gain and radius the scale is
  // 0.1/0.1 = 1.
  TAddData::reset();
  TAddData::compute(nullptr, 0.1);
}

void TAddData::reset() {
  gain = 1;
  gainDb = 0;
  delay = 0;
  delayCm = 0;
  radius = 0.1;
  invert = false;
  include = true;
  stepFreq = 200;
  baffleModel = 0;
  x = 0.2;
  y = 0.44;
  z = 0.15;
  sideMount = false;
  for (auto& w : work) w = 0;
}

void TAddData::compute(TAdd* owner, double refRadius) {
  const int n = settings->points();
  const double* f = settings->freq();
  // Model 2 without an owner gets no baffle correction at all.
  const bool diffraction = baffleModel == 2 && owner;
  if (diffraction) owner->computeDiffraction(*this);
  // Products in plain arithmetic: the library's complex product and quotient
  // check for infinities at every point.
  auto times = [](std::complex<double> a, double re, double im) {
    return std::complex<double>(a.real() * re - a.imag() * im, a.real() * im + a.imag() * re);
  };
  // The level scales with the radius ratio: radius 0.2 against refRadius 0.1 doubles it, and
  // invert flips its sign.
  const double scale = gain * (invert ? -1.0 : 1.0) * radius / refRadius;
  for (int i = 0; i < n; ++i) {
    std::complex<double> w = data[i];
    if (baffleModel == 1 && stepFreq != 0) {
      // 0.5·(1 + 2jx)/(1 + jx) = 0.5·((1 + 2x²) + jx)/(1 + x²)
      const double x = (f[i] / stepFreq) * (f[i] / stepFreq);
      const double d = 0.5 / (1 + x * x);
      w = times(w, (1 + 2 * x * x) * d, x * d);
    }
    if (diffraction) w = times(w, owner->diffFactor[i].real(), owner->diffFactor[i].imag());
    // A delay of 1 ms at 1 kHz gives −2π, one whole turn.
    const double phi = -delay * f[i] * 2 * 3.14159265359;
    w = times(w, std::cos(phi), std::sin(phi)) * scale;
    work[i] = w;
    mag[i] = levelDb(std::sqrt(w.real() * w.real() + w.imag() * w.imag()));
    phase[i] = std::atan2(w.imag(), w.real()) * 180 / 3.14159265359;
  }
}

// ---- the list and the sum --------------------------------------------------------

TAdd::TAdd(TQovSettings* settings, HWND ownerWindow)
    : TQovPage(settings, ownerWindow, "Total, mag", "Total, phase") {
  for (auto& v : sum) v = 1e-32;
}

void TAdd::addItem(const std::string& name) {
  if (count() >= MAX_ITEMS) {
    messageBox(cformat("Only %d items allowed", MAX_ITEMS), "Add item", MB_OK | MB_ICONWARNING);
    return;
  }
  items.push_back(std::make_unique<TAddData>(settings, name, ownerWindow));
  selected = count() - 1;
  rebuildCurves();
}

void TAdd::removeItem(int index) {
  if (qovRemoveAt(items, index, selected)) rebuildCurves();
}

void TAdd::rebuildCurves() {
  std::vector<TCurve*> curves;
  for (const auto& item : items)
    if (item->include) curves.push_back(item->curve.get());
  showItemCurves(curves);
}

void TAdd::computeSum() {
  const int n = settings->points();
  // Starting at 1e-32 keeps the total's level finite when no item is included.
  for (int i = 0; i < n; ++i) sum[i] = 1e-32;
  for (const auto& item : items) {
    if (!item->include) continue;
    item->compute(this, refRadius);
    for (int i = 0; i < n; ++i) sum[i] += item->work[i];
  }
  for (int i = 0; i < n; ++i) {
    // Exact cancellation, such as two equal items with one inverted, would otherwise pass 0 to
    // levelDb.
    if (std::abs(sum[i]) < 1e-32) sum[i] = 1e-32;
    mag[i] = levelDb(std::abs(sum[i]));
    phase[i] = std::atan2(sum[i].imag(), sum[i].real()) * 57.29577951307855;
  }
}

// Writes the item's geometry into the settings' shared baffle, so each call replaces the previous
// item's geometry. Side mounting swaps width and depth, uses z as the offset, and views the baffle
// from 90°, where the direct sound is weighted by pistonSideFactor.
void TAdd::computeDiffraction(const TAddData& item) {
  TBaffleComponent& b = *settings->baffle;
  // A side-mounted radiator sits on the left side: that side is the baffle, seen from 90°.
  b.W = item.sideMount ? baffleDepth : baffleWidth;
  b.H = baffleHeight;
  b.D = item.sideMount ? baffleWidth : baffleDepth;
  b.xo = item.sideMount ? item.z : item.x;
  b.yo = item.y;
  const double angleH = item.sideMount ? 1.570796326795 : 0.0;
  settings->diffraction->compute(*settings->diffState, *settings->genSettings, edge, item.radius, 0, 0, 0, 10.0,
                                 angleH, 0, &b);
  const int n = settings->points();
  const double* f = settings->freq();
  for (int i = 0; i < n; ++i)
    diffFactor[i] = (item.sideMount ? pistonSideFactor(f[i], item.radius) : 1.0) + edge[i];
}

}  // namespace trevum
