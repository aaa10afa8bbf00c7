#include "audio/emulatorpaths.h"

#include <algorithm>

namespace trevum {

TEmulatorIir::TEmulatorIir(const TDPoZeFilt& f)
    : poles_(f.poleChain),
      zeros_(f.zeroChain),
      scale_(f.scale),
      lineL_(std::make_unique<double[]>(TDPoZeFilt::LINE_SIZE)),
      lineR_(std::make_unique<double[]>(TDPoZeFilt::LINE_SIZE)) {
  clearChain(poles_);
  clearChain(zeros_);
}

void TEmulatorIir::run(const double* inL, const double* inR, double* outL, double* outR, int n, double g,
                       int margin, bool left, bool right) {
  if (n <= 0) return;
  runDenominatorChain(poles_, inL, outL, inR, outR, n);
  runNumeratorChain(zeros_, outL, outR, n, scale_ * g);
  const long long d = std::max(0LL, static_cast<long long>(n) - margin - 4);
  if (d >= TDPoZeFilt::LINE_SIZE) {
    // A delay the line cannot hold: silence rather than a wrong alignment.
    std::fill(outL, outL + n, 0.0);
    std::fill(outR, outR + n, 0.0);
    return;
  }
  if (left) runDelayRing(lineL_.get(), outL, n, static_cast<int>(d), pos_);
  if (right) runDelayRing(lineR_.get(), outR, n, static_cast<int>(d), pos_);
  pos_ = static_cast<int>((pos_ + static_cast<long long>(n)) % TDPoZeFilt::LINE_SIZE);
}

}  // namespace trevum
