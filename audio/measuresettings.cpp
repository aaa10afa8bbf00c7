/*
 * Sets the defaults of the settings record and keeps its derived fields consistent:
 * setSampleRateIndex and setSequenceIndex update the rate, capture margin and sequence lengths
 * together, and both ignore an index out of range. storeTo and recallFrom move only the
 * per-measurement display fields and the response between the settings and a slot. The merge
 * record resets its gains and delays, and computeFactors turns them into per-point complex factors
 * on the frequency grid.
 */
#include "audio/measuresettings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace trevum {

// Entry 0 stays 0; the custom rate is kept in sampleRate itself.
const std::int32_t SAMPLE_RATES[SAMPLE_RATE_COUNT] = {0, 8000, 11025, 16000, 22050, 32000,
                                                      44100, 48000, 64000, 88200, 96000};

void TMeasSettings::setDefaults() {
  twoChannel = false;
  sequenceOrder = 13;
  sequenceLength = 8192;
  doubleLength = 16384;
  framesPerBuffer = 512;
  sampleRate = 44100;
  sampleRateIndex = 6;
  captureMargin = INITIAL_CAPTURE_MARGIN;
  fLow = 20;
  fHigh = 20000;
  cyclic = false;
  windowStart = 0;
  windowLength = 8192;
  invert = false;
  smoothing = 0;
  shownChannel = 0;
  impedanceMode = false;
  seriesResistor = 12.0;
  micCorrectionOff = true;
  delayStart = false;
  hidePhase = false;
  levelOffset = 0;
  levelScale = 0;
  levelRange = 40;
  minZ = 1.0;
  maxZ = 100.0;
  zSmooth = false;
  for (int i = 0; i < MEAS_POINTS; ++i) {
    // A logarithmic grid from 5 Hz (i = 0) to 50 kHz (i = 999), each point about 0.93% above the
    // one before.
    freq[i] = 5.0 * std::pow(10.0, 4.0 * i / 999.0);
    response[i] = {1.0001, 0};
  }
  std::memset(title, 0, sizeof title);
  hasResult = false;
  setSampleRateIndex(6);
  setSequenceIndex(1);
}

void TMeasSettings::setSampleRateIndex(int index) {
  if (index < 0 || index >= SAMPLE_RATE_COUNT) return;
  if (index > 0) sampleRate = SAMPLE_RATES[index];
  sampleRateIndex = index;
  // Written through atomic_ref because the audio thread reads the margin while a capture runs; any
  // new rate restarts it from INITIAL_CAPTURE_MARGIN.
  std::atomic_ref<std::int32_t>(captureMargin).store(INITIAL_CAPTURE_MARGIN, std::memory_order_relaxed);
}

void TMeasSettings::setSequenceIndex(int index) {
  if (index < 0 || index >= SEQUENCE_INDEX_COUNT) return;
  sequenceOrder = 12 + index;
  // Indices 0 to 4 give orders 12 to 16, so sequenceLength runs from 4096 to 65536.
  sequenceLength = 1 << sequenceOrder;
  doubleLength = 2 * sequenceLength;
}

void TMeasSettings::setTwoChannel(bool on) {
  twoChannel = on;
  if (!on) shownChannel = 0;
}

void TMeasSettings::storeTo(TMeasSettings& slot) const {
  slot.hasResult = true;
  slot.invert = invert;
  slot.shownChannel = shownChannel;
  slot.impedanceMode = impedanceMode;
  slot.levelOffset = levelOffset;
  std::copy(std::begin(response), std::end(response), slot.response);
  std::memcpy(slot.title, title, sizeof title);
}

void TMeasSettings::recallFrom(const TMeasSettings& slot) {
  invert = slot.invert;
  shownChannel = slot.shownChannel;
  impedanceMode = slot.impedanceMode;
  levelOffset = slot.levelOffset;
  std::copy(std::begin(slot.response), std::end(slot.response), response);
  std::memcpy(title, slot.title, sizeof title);
}

void TMeasMerge::reset() {
  active = false;
  transitionFreq = 500;
  baffleStepFreq = 0;
  addMode = false;
  lowerDelay = 0;
  lowerGainDb = 0;
  lowerGain = 1;
  upperSlot = -1;
  upperDelay = 0;
  upperGainDb = 0;
  upperGain = 1;
  std::fill(std::begin(lowerFactor), std::end(lowerFactor), cplx(1, 0));
  std::fill(std::begin(upperFactor), std::end(upperFactor), cplx(1, 0));
}

void TMeasMerge::computeFactors(const double* freq) {
  constexpr double pi = 3.14159265359;
  for (int i = 0; i < MEAS_POINTS; ++i) {
    const double f = freq[i];
    lowerFactor[i] = lowerGain * std::exp(cplx(0, -2 * pi * f * lowerDelay));
    // The baffle-step shelf goes from 0.5 at low frequency towards 1 at high frequency. At f equal
    // to baffleStepFreq, x = 1 gives 0.75 + 0.25j, magnitude about 0.79. In add mode it is
    // skipped.
    if (baffleStepFreq != 0 && !addMode) {
      const double x = (f / baffleStepFreq) * (f / baffleStepFreq);
      lowerFactor[i] *= 0.5 * cplx(1, 2 * x) / cplx(1, x);
    }
    upperFactor[i] = upperGain * std::exp(cplx(0, -2 * pi * f * upperDelay));
  }
}

}  // namespace trevum
