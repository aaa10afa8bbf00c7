#include "audio/emulatoroutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trevum {

TEmulatorOutputCh::TEmulatorOutputCh() : samples(std::make_unique<double[]>(TEmulatorOutput::SIZE)) {}

void TEmulatorOutputCh::clear(int n) {
  n = std::clamp(n, 0, TEmulatorOutput::SIZE);
  std::fill(samples.get(), samples.get() + n, 0.0);
}

// The views are read and written through their bytes, so the doubles'
// storage can carry any of them.
template <class T>
T TEmulatorOutputCh::viewAt(int i) const {
  T v{};
  if (i < 0 || i >= TEmulatorOutput::SIZE) return v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(samples.get()) + sizeof(T) * i, sizeof(T));
  return v;
}

template <class T>
void TEmulatorOutputCh::store(int i, T v) {
  // Sample i lands at or before double i, which has been read already.
  std::memcpy(reinterpret_cast<unsigned char*>(samples.get()) + sizeof(T) * i, &v, sizeof(T));
}

std::int16_t TEmulatorOutputCh::int16At(int i) const { return viewAt<std::int16_t>(i); }
std::int32_t TEmulatorOutputCh::int24At(int i) const { return viewAt<std::int32_t>(i); }
std::int32_t TEmulatorOutputCh::int32At(int i) const { return viewAt<std::int32_t>(i); }
float TEmulatorOutputCh::floatAt(int i) const { return viewAt<float>(i); }

void TEmulatorOutputCh::finish(int n, int sampleFormat, bool mute, TRandom15& dither) {
  n = std::clamp(n, 0, TEmulatorOutput::SIZE);
  double* s = samples.get();
  double peak = 0;
  for (int i = 0; i < n; ++i) {
    double x = s[i];
    if (x > 32766) x = 32766;
    if (!(x >= -32766)) x = -32766;  // NaN too
    if (x > peak) peak = x;
    s[i] = x;
  }
  peakDb.store(peak > 1 ? 20 * std::log10(std::fabs(peak * 3.051850947599719e-5) + 1e-32) : -100.0,
               std::memory_order_relaxed);
  if (mute) std::fill(s, s + n, 0.0);

  switch (sampleFormat) {
    case 0:
      // Rectangular dither of one step before truncation.
      for (int i = 0; i < n; ++i)
        store(i, static_cast<std::int16_t>(std::trunc(s[i] + dither.next() / 32767.0)));
      break;
    case 1:
      for (int i = 0; i < n; ++i) {
        const auto v = static_cast<std::int32_t>(std::trunc(s[i] * 256));
        store(i, static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & 0xffffff00u));
      }
      break;
    case 2:
      for (int i = 0; i < n; ++i) store(i, static_cast<std::int32_t>(std::trunc(s[i] * 65536)));
      break;
    case 3:
      for (int i = 0; i < n; ++i) store(i, static_cast<float>(s[i] / 32768));
      break;
    default:
      break;
  }
}

void addBlock(double* samples, const double* block, int n) {
  n = std::clamp(n, 0, TEmulatorOutput::SIZE);
  for (int i = 0; i < n; ++i) samples[i] += block[i];
}

}  // namespace trevum
