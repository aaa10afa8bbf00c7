/*
 * Holds the emulator's audio I/O front and the frequency-grid tables the filters work on.
 * TEmulatorInOut forwards start, stop, reads and device lists to its streams object when one is
 * present, and turns the logical-to-physical channel map into a compact channel numbering.
 * TEmulatorServices derives radian frequencies and powers of z^-1 from the settings' grid, both at
 * the full rate and at a rate divided by 16. It also caches windowed low-pass FIR kernel spectra
 * for the design threads behind a mutex.
 */
#include "model/emulatorservices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/constants.h"
#include "model/fft.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"

namespace trevum {

TEmulatorInOut::TEmulatorInOut()
    : ownL(std::make_unique<double[]>(MAX_BLOCK)), ownR(std::make_unique<double[]>(MAX_BLOCK)) {
  // The input pointers start on storage of MAX_BLOCK samples that the object owns.
  inL = ownL.get();
  inR = ownR.get();
}

int TEmulatorInOut::blockSize() const {
  // waveAccess 0 and 2 pick their back ends; any other value reads the padsio block size.
  if (waveAccess == 0) return mmeio.bufSize;
  if (waveAccess == 2) return paasio.bufSize;
  return padsio.bufSize;
}

const char* const speakerPositions[SPEAKER_POSITIONS] = {
    "Not mapped",     " 1 Front L",    " 2 Front R",    " 3 Center",       " 4 Low Freq",
    " 5 Back L",      " 6 Back R",     " 7 Front L of C", " 8 Front R of C", " 9 Back C",
    "10 Side L",      "11 Side R",     "12 Top C",      "13 Top Front L",  "14 Top Front C",
    "15 Top Front R", "16 Top Back L", "17 Top Back C", "18 Top Back R"};

// First gathers the used physical positions as bits, skipping -1 and out-of-range entries. Then it
// numbers those positions in ascending order, and each logical channel gets the number of its
// position, or -1. Example: outPhyCh {2, 0, 2, -1, …} uses positions 0 and 2, so channel 1 gets 0,
// channels 0 and 2 get 1, and the result is 2.
int channelLayout(const int* outPhyCh, int* chIndex) {
  std::uint32_t mask = 0;
  for (int k = 0; k < TEmulatorInOut::LOGICAL_CHANNELS; ++k) {
    chIndex[k] = -1;
    if (outPhyCh[k] >= 0 && outPhyCh[k] < SPEAKER_POSITIONS - 1) mask |= 1u << outPhyCh[k];
  }
  int n = 0;
  for (int j = 1; j < SPEAKER_POSITIONS; ++j) {
    if (!(mask & (1u << (j - 1)))) continue;
    for (int k = 0; k < TEmulatorInOut::LOGICAL_CHANNELS; ++k)
      if (outPhyCh[k] + 1 == j) chIndex[k] = n;
    ++n;
  }
  return n;
}

void TEmulatorInOut::start() {
  if (streams) streams->start();
}

void TEmulatorInOut::stop() {
  if (streams) streams->stop();
}

bool TEmulatorInOut::isRunning() const { return streams && streams->isRunning(); }

bool TEmulatorInOut::openWaveFile() { return streams && streams->openWaveFile(); }

void TEmulatorInOut::readInputBlock() {
  if (streams) streams->readInputBlock(blockSize());
}

void TEmulatorInOut::fillOutputDevices(TChoiceList& box) {
  // The list is emptied first, so without streams it stays empty.
  box = {};
  if (streams) streams->fillOutputDevices(box);
}

void TEmulatorInOut::fillInputDevices(TChoiceList& box) {
  box = {};
  if (streams) streams->fillInputDevices(box);
}

namespace {
// The map the channel lists edit: the wave interface's or DirectSound's.
template <class IO>
auto* editedMap(IO& io) {
  // Templated so that a const object yields a const map. Any waveAccess other than 0 or 1 gives
  // null, and the channel-list calls then do nothing.
  return io.waveAccess == 0 ? io.mmeio.outPhyCh : io.waveAccess == 1 ? io.padsio.outPhyCh : nullptr;
}
}  // namespace

void TEmulatorInOut::fillChannelMap(TChoiceList& box, int k) const {
  const int* map = editedMap(*this);
  if (!map || k < 0 || k >= LOGICAL_CHANNELS) return;
  box.items.assign(speakerPositions, speakerPositions + SPEAKER_POSITIONS);
  // List item j stands for stored value j − 1, so -1 and any out-of-range value show "Not mapped".
  box.selected = map[k] >= -1 && map[k] < SPEAKER_POSITIONS - 1 ? map[k] + 1 : 0;
}

void TEmulatorInOut::setChannelMap(int k, int item) {
  int* map = editedMap(*this);
  if (map && k >= 0 && k < LOGICAL_CHANNELS && item >= 0 && item < SPEAKER_POSITIONS) map[k] = item - 1;
}

TEmulatorServices::TEmulatorServices(TMainFormBase* mainForm)
    : mainForm(mainForm), io(std::make_unique<TEmulatorInOut>()) {
  // Without settings or a positive sample rate, the update returns early and the tables keep their
  // earlier contents.
  updateFrequencyTables();
}

TEmulatorServices::~TEmulatorServices() = default;

namespace {
// Powers of z = e^(−j·w) by repeated multiplication; the grid's last point is
// taken as half the sample rate.
void fillPowers(std::complex<double> (*table)[MAX_POINTS], const double* w, int count, int lastPoint) {
  for (int i = 0; i < count; ++i) {
    table[0][i] = {1.0, 0.0};
    // The last point is set to exactly -1 rather than computed through cos and sin.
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

  // Points below fs/32 lie under half of the fs/16 rate. Example: at fs = 48000 the limit is 1500
  // Hz, and a point at 1000 Hz gets omega ≈ 0.131 and omegaDS ≈ 2.09.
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

std::shared_ptr<const std::vector<std::complex<double>>> TEmulatorServices::firKernel(int L, int M, TFFT& fft) {
  // An L without an FFT plan, or an M outside 1..L−1, yields null.
  if (TFFT::planIndex(L) < 0 || M < 1 || M >= L) return nullptr;
  std::lock_guard<std::mutex> hold(kernelLock_);
  auto kept = std::find_if(kernels_.begin(), kernels_.end(), [&](const TKernel& k) { return k.L == L && k.M == M; });
  if (kept != kernels_.end()) {
    // Moving the hit to the back keeps the most recently used kernel last, so eviction at the
    // front drops the least recently used one.
    std::rotate(kept, kept + 1, kernels_.end());
    return kernels_.back().spectrum;
  }
  // Band-limited (0.45·fs) under a Hann window split at M.
  std::vector<std::complex<double>> h(static_cast<std::size_t>(L));
  for (int n = 0; n < L; ++n) {
    // The half-sample offset centres the sinc between samples M and M+1, so x is never zero. The
    // window rises from 0 at n = 0 to 1 at n = M and falls back to 0 at n = L. Example: with M =
    // 4, n = 2 is weighted 0.5.
    const double x = (n - M - 0.5) * 0.9 * PI;
    double v = 0.9 * std::sin(x) / x;
    if (n <= M)
      v *= (1 - std::cos(n * PI / M)) / 2;
    else
      v *= (1 + std::cos((n - M) * PI / (L - M))) / 2;
    h[static_cast<std::size_t>(n)] = {v, 0.0};
  }
  auto spectrum = std::make_shared<std::vector<std::complex<double>>>(static_cast<std::size_t>(L));
  // A failed transform returns null and caches nothing.
  if (!fft.transformDirect(h.data(), spectrum->data(), L, false)) return nullptr;
  if (kernels_.size() == KEPT_KERNELS) kernels_.erase(kernels_.begin());
  kernels_.push_back({L, M, spectrum});
  // The shared pointer keeps the spectrum alive for callers even after it is evicted from the
  // cache.
  return spectrum;
}

}  // namespace trevum
