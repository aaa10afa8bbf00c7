#include "model/emulatorservices.h"

#include <cmath>

#include "model/gensettings.h"
#include "model/mainformbase.h"

namespace trevum {

TEmulatorInOut::TEmulatorInOut()
    : ownL(std::make_unique<double[]>(MAX_BLOCK)), ownR(std::make_unique<double[]>(MAX_BLOCK)) {
  inL = ownL.get();
  inR = ownR.get();
}

int TEmulatorInOut::blockSize() const {
  if (waveAccess == 0) return mmeio.bufSize;
  if (waveAccess == 2) return paasio.bufSize;
  return padsio.bufSize;
}

TEmulatorServices::TEmulatorServices(TMainFormBase* mainForm)
    : mainForm(mainForm), io(std::make_unique<TEmulatorInOut>()) {
  updateFrequencyTables();
}

TEmulatorServices::~TEmulatorServices() = default;

namespace {
// Powers of z = e^(−j·w) by repeated multiplication; the grid's last point is
// taken as half the sample rate.
void fillPowers(std::complex<double> (*table)[MAX_POINTS], const double* w, int count, int lastPoint) {
  for (int i = 0; i < count; ++i) {
    table[0][i] = {1.0, 0.0};
    std::complex<double> z = i == lastPoint ? std::complex<double>(-1.0, 0.0)
                                            : std::complex<double>(std::cos(-w[i]), std::sin(-w[i]));
    for (int k = 1; k <= TEmulatorServices::MAX_POWER; ++k) table[k][i] = table[k - 1][i] * z;
  }
}
}  // namespace

void TEmulatorServices::updateFrequencyTables() {
  const TGenSettings* s = mainForm ? mainForm->currentSettings() : nullptr;
  const int fs = io->sampleRate();
  if (!s || fs <= 0) return;
  const double* f = s->freq;
  const int n = getNumPoints();

  const int limitDS = fs / 32;
  nPointsDS = 0;
  for (int i = 0; i < n; ++i)
    if (f[i] < limitDS) ++nPointsDS;
  nPoints = n;

  for (int i = 0; i < n; ++i) omega[i] = 6.28318530718 * f[i] / fs;
  // omegaDS follows the points in grid order; with an ascending grid they are
  // exactly the points below fs/32.
  for (int i = 0; i < nPointsDS; ++i) omegaDS[i] = 16.0 * 6.28318530718 * f[i] / fs;

  fillPowers(zPow, omega, n, n - 1);
  fillPowers(zPowDS, omegaDS, nPointsDS, n - 1);

  for (int i = 0; i < n; ++i) designOmega[i] = omega[i];
  for (int k = 0; k <= MAX_POWER; ++k)
    for (int i = 0; i < n; ++i) designZPow[k][i] = zPow[k][i];
}

}  // namespace trevum
