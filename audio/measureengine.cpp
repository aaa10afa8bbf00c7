#include "audio/measureengine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "model/constants.h"
#include "model/fft.h"

namespace trevum {

namespace {
constexpr double RAD_TO_DEG = 57.29577951307855;
}  // namespace

const double SMOOTH_OCTAVES[7] = {0, 1.0 / 48, 1.0 / 24, 1.0 / 12, 1.0 / 6, 1.0 / 4, 1.0 / 2};

int smoothingPoints(const double* freq, double octaves) { return int(octaves / (freq[1] / freq[0] - 1) + 0.5); }

double smoothedPhase(const double* ph, int k, int lo, int hi) {
  double sum = ph[k];
  int count = 1;
  int turns = 0;
  for (int j = k + 1; j <= hi; ++j, ++count) {
    const double d = ph[j] - ph[j - 1];
    if (d > 180) --turns;
    else if (d < -180) ++turns;
    sum += ph[j] + 360.0 * turns;
  }
  turns = 0;
  for (int j = k - 1; j >= lo; --j, ++count) {
    const double d = ph[j] - ph[j + 1];
    if (d > 180) --turns;
    else if (d < -180) ++turns;
    sum += ph[j] + 360.0 * turns;
  }
  // Point 0 lies outside every window but its own: divide by what was summed.
  const double mean = sum / count;
  return mean - 360.0 * std::floor((mean + 180.0) / 360.0);
}

TMeasureEngine::TMeasureEngine(TFFT& fft, ProjectLock& lock, std::string folder)
    : capture(2 * CAPTURE_FRAMES),
      envelope(CAPTURE_LIMIT),
      calibration(CAL_VALUES, cplx(1, 0)),
      fft_(fft),
      lock_(lock),
      folder_(std::move(folder)),
      fftIn_(SPECTRUM_SIZE),
      fftOut_(SPECTRUM_SIZE) {
  impulse[0].assign(CAPTURE_LIMIT, 0.0);
  impulse[1].assign(CAPTURE_LIMIT, 0.0);
  std::fill(std::begin(mic), std::end(mic), cplx(1, 0));
  merge.computeFactors(settings.freq);
  prepareSequence();
}

double TMeasureEngine::captureSample(int c, long frame) const {
  if (frame < 0 || frame >= CAPTURE_FRAMES) return 0;
  return capture[2 * frame + c];
}

cplx* TMeasureEngine::calibrationAt(int type, int rateIndex, int sequenceIndex, int channel) {
  type = std::clamp(type, 0, 1);
  rateIndex = std::clamp(rateIndex, 0, SAMPLE_RATE_COUNT - 1);
  sequenceIndex = std::clamp(sequenceIndex, 0, SEQUENCE_INDEX_COUNT - 1);
  channel = std::clamp(channel, 0, 1);
  return &calibration[(((type * SAMPLE_RATE_COUNT + rateIndex) * SEQUENCE_INDEX_COUNT + sequenceIndex) * 2 + channel) *
                      MEAS_POINTS];
}

bool TMeasureEngine::currentCalibrated() const {
  return calibrated[settings.impedanceMode][std::clamp(settings.sampleRateIndex, 0, SAMPLE_RATE_COUNT - 1)]
                   [std::clamp(settings.sequenceOrder - 12, 0, SEQUENCE_INDEX_COUNT - 1)];
}

void TMeasureEngine::prepareSequence() { sequence.prepare(settings.sequenceOrder); }

void TMeasureEngine::deconvolve(double& peak, double* data, int order, bool noScale) {
  if (order != sequence.order) sequence.prepare(order);
  sequence.deconvolve(peak, data, noScale);
}

void TMeasureEngine::delayStartWait() {
  setBusy(true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  setBusy(false);
}

// ---- commands ---------------------------------------------------------------

void TMeasureEngine::updateMergeFactors() {
  if (!settings.impedanceMode) {
    merge.lowerGain = std::pow(10.0, 0.05 * merge.lowerGainDb);
    merge.upperGain = std::pow(10.0, 0.05 * merge.upperGainDb);
  }
  merge.computeFactors(settings.freq);
}

void TMeasureEngine::onToolCommand(std::uint32_t code) {
  updateControls();
  if (code & CHANGE_SEQPROBE_WINDOW) computeSpectra();
  if (code & (CHANGE_SEQPROBE_MERGE | CHANGE_SEQPROBE_MERGE_APPLY)) updateMergeFactors();
  if (code & CHANGE_SEQPROBE_MERGE_APPLY) {
    if (settings.impedanceMode) computeImpedanceCurves(true);
    else computeSplCurves(true);
    merge.active = false;
    updateControls();
  }
  if (code & (CHANGE_SEQPROBE_VIEW | CHANGE_SEQPROBE_WINDOW | CHANGE_SEQPROBE_MERGE | CHANGE_SEQPROBE_MERGE_APPLY))
    redraw();
  if (code & CHANGE_SEQPROBE_RATE) sRateChange(0);
  if (code & CHANGE_SEQPROBE_CAPTURE_DONE) {
    captureRunning.store(false, std::memory_order_release);
    processCapture();
  }
}

// ---- capture processing ---------------------------------------------------

void TMeasureEngine::processCapture() {
  setBusy(true);
  const TMeasSettings& s = settings;
  const int L = s.sequenceLength, M = L - 1;
  const int margin = std::atomic_ref<std::int32_t>(settings.captureMargin).load(std::memory_order_relaxed);
  peakLevel[0] = peakLevel[1] = 1.0;
  double envMax = 1e-18;
  const int r = s.twoChannel && !s.impedanceMode ? 1 : 0;

  const int a = int(std::min<long>(long(L) + margin + 512, CAPTURE_LIMIT));
  double e = 0;
  for (int k = 0; k < a; ++k) {
    const double v = std::fabs(captureSample(r, 513L + k));
    e = 0.9 * e + 0.1 * v * v;
    envelope[k] = e;
    envMax = std::max(envMax, e);
  }
  int j = 0;
  while (j < a && envelope[j] < 0.02 * envMax) ++j;
  std::atomic_ref<std::int32_t>(settings.captureMargin).store(j + 512, std::memory_order_relaxed);
  const int start = std::max(j - 100, 0);

  const int span = std::min(L + 512, CAPTURE_LIMIT - start);
  for (int k = 0; k < span; ++k) {
    peakLevel[0] = std::max(peakLevel[0], std::fabs(captureSample(r, long(start) + k)));
    peakLevel[1] = std::max(peakLevel[1], std::fabs(captureSample(1 - r, long(start) + k)));
  }

  if (!measureMode) {
    analysisStart = start;
    drawLevelTrace();
  } else {
    analysisStart = start;
    const int channels = s.impedanceMode || s.twoChannel || soundcardCalCapture ? 2 : 1;
    std::fill(impulse[0].begin(), impulse[0].end(), 0.0);
    std::fill(impulse[1].begin(), impulse[1].end(), 0.0);
    for (int c = 0; c < channels; ++c) {
      double* h = impulse[c].data();
      for (int k = 0; k < L; ++k) h[k] = captureSample(c, long(start) + k) + captureSample(c, long(start) + k + M);
      double peak = 0;
      deconvolve(peak, h, s.sequenceOrder, true);
      double dc = 0;
      for (int k = L / 2; k < L; ++k) dc += h[k];
      dc /= L - L / 2;
      for (int k = 0; k < L; ++k) h[k] -= dc;
      if (L < SPECTRUM_SIZE) std::fill(h + L, h + SPECTRUM_SIZE, 0.0);
    }
    const double* hq = impulse[s.twoChannel ? 1 : 0].data();
    int p = 0;
    double largest = 0;
    for (int k = 0; k < 34768; ++k)
      if (std::fabs(hq[k]) > largest) {
        largest = std::fabs(hq[k]);
        p = k;
      }
    int i = std::max(p - 100, 0);
    while (i < CAPTURE_LIMIT - 1 && std::fabs(hq[i]) < 0.05 * largest) ++i;
    impulseStart = std::max(i - 30, 0);
  }
  drawLevelMeters();

  settings.hasResult = false;
  if (measureMode) {
    measurementDone = true;
    computeSpectra();
    settings.hasResult = true;
    if (!settingsPageShown()) curvesShown = true;
    updateControls();
    redraw();
  }
  setBusy(false);
  if (cyclicRunning) {
    preRollEnabled.store(false);
    openStream();
    preRollEnabled.store(true);
    captureRunning.store(true, std::memory_order_release);
  } else {
    enableControls(true);
  }
}

// ---- spectra ----------------------------------------------------------------

void TMeasureEngine::computeSpectra() {
  const TMeasSettings& s = settings;
  const int channels = s.impedanceMode || s.twoChannel || soundcardCalCapture ? 2 : 1;
  const double binHz = double(s.sampleRate) / SPECTRUM_SIZE;
  for (int c = 0; c < channels; ++c) {
    const int m = std::clamp(s.impedanceMode ? 10000 : s.windowLength, 1, SPECTRUM_SIZE);
    const int o = c == 0 && !s.impedanceMode ? std::max(s.windowStart, 0) : 0;
    for (int k = 0; k < SPECTRUM_SIZE; ++k) {
      const long at = long(impulseStart) + o + k;
      const double h = k < m && at < CAPTURE_LIMIT ? impulse[c][at] : 0.0;
      fftIn_[k] = k < m ? std::cos(k * 1.570796326795 / m) * h / s.sequenceLength : 0.0;
    }
    fft_.transform(fftIn_.data(), fftOut_.data(), SPECTRUM_SIZE, false);

    int i = 0, prev = 0, cur = 1;
    while (i < MEAS_POINTS && cur * binHz < 0.5 * s.sampleRate) {
      const double fCur = cur * binHz;
      if (fCur < s.freq[i]) {
        prev = cur++;
        continue;
      }
      const double fPrev = prev * binHz;
      const double t = (s.freq[i] - fPrev) / (fCur - fPrev);
      spectrum[c][i] = (1 - t) * fftOut_[prev] + t * fftOut_[cur];
      ++i;
    }
    for (; i < MEAS_POINTS; ++i) spectrum[c][i] = i > 0 ? spectrum[c][i - 1] : fftOut_[0];
  }

  const int type = s.impedanceMode ? 1 : 0, rate = s.sampleRateIndex, seqIndex = s.sequenceOrder - 12;
  if (soundcardCalCapture) {
    for (int c = 0; c < 2; ++c) std::copy(spectrum[c], spectrum[c] + MEAS_POINTS, calibrationAt(type, rate, seqIndex, c));
    calibrated[type][std::clamp(rate, 0, SAMPLE_RATE_COUNT - 1)][std::clamp(seqIndex, 0, SEQUENCE_INDEX_COUNT - 1)] =
        true;
    showCalibration(true);
    return;
  }
  const cplx* cal0 = calibrationAt(type, rate, seqIndex, 0);
  const cplx* cal1 = calibrationAt(type, rate, seqIndex, 1);
  const cplx* s0 = spectrum[0];
  const cplx* s1 = spectrum[1];
  for (int i = 0; i < MEAS_POINTS; ++i) {
    cplx& out = settings.response[i];
    if (s.impedanceMode) {
      // A vanishing denominator would make the ratio undefined.
      if (std::abs(s0[i]) == 0 || std::abs(cal0[i]) == 0 || std::abs(cal1[i]) == 0) {
        out = {s.seriesResistor * 1e6, 0};
        continue;
      }
      cplx c = (s1[i] / s0[i]) / (cal1[i] / cal0[i]);
      if (std::abs(c) >= 1) c = 1.0 / c;
      if (std::abs(c) > 0.999) c = 0.999;
      out = std::abs(1.0 - c) > 1e-6 ? s.seriesResistor * c / (1.0 - c) : cplx(s.seriesResistor * 1e6, 0);
      if (!std::isfinite(out.real()) || !std::isfinite(out.imag())) out = {s.seriesResistor * 1e6, 0};
    } else if (s.twoChannel) {
      if (std::abs(s0[i]) > 0 && std::abs(s1[i]) > 0) {
        switch (s.shownChannel) {
          case 0: out = s0[i] / cal0[i]; break;
          case 1: out = s1[i] / cal1[i]; break;
          case 2: out = (s0[i] / s1[i]) / (cal0[i] / cal1[i]); break;
          default: out = {1, 0}; break;
        }
      } else {
        out = {1, 0};
      }
    } else {
      out = std::abs(s0[i]) > 0 ? s0[i] / cal0[i] : cplx(1, 0);
    }
  }
}

void TMeasureEngine::showCalibration(bool offset) {
  const TMeasSettings& s = settings;
  axisTop = -1000;
  for (int c = 0; c < 2; ++c) {
    const cplx* cal = calibrationAt(s.impedanceMode, s.sampleRateIndex, s.sequenceOrder - 12, c);
    for (int i = 0; i < MEAS_POINTS; ++i) {
      calDb[c][i] = 20 * std::log10(std::abs(cal[i]) + 1e-32) - (offset ? 85 : 0);
      if (s.fLow <= s.freq[i] && s.freq[i] <= s.fHigh) axisTop = std::max(axisTop, calDb[c][i]);
    }
  }
  axisTop += 0.025 * s.levelRange;
}

// ---- display curves -----------------------------------------------------------

namespace {
// The two sources of the display curves: the current result and, while
// merging, the stored measurement of the upper part.
const TMeasSettings& upperSource(const TMeasSettings& current, const TMeasSettings* stored, const TMeasMerge& merge) {
  const int u = merge.upperSlot;
  return u >= 0 && u < SLOT_COUNT ? stored[u] : current;
}

// Writes the merged or added result; both parts are read before anything is written.
void applyMerge(TMeasSettings& s, const TMeasMerge& merge, const cplx (&v)[2][MEAS_POINTS]) {
  for (int i = 0; i < MEAS_POINTS; ++i) {
    if (merge.addMode) s.response[i] = v[0][i] + v[1][i];
    else s.response[i] = s.freq[i] > merge.transitionFreq ? v[1][i] : v[0][i];
  }
}
}  // namespace

void TMeasureEngine::computeSplCurves(bool apply) {
  if (settingsPageShown()) return;
  TMeasSettings& s = settings;
  const int graphs = merge.active ? 2 : 1;
  axisTop = -1000;
  const TMeasSettings* source[2] = {&s, &upperSource(s, storedSlots, merge)};
  cplx v[2][MEAS_POINTS];
  for (int g = 0; g < graphs; ++g)
    for (int i = 0; i < MEAS_POINTS; ++i) {
      v[g][i] = source[g]->response[i];
      if (merge.active) v[g][i] *= g == 0 ? merge.lowerFactor[i] : merge.upperFactor[i];
    }
  if (apply && graphs == 2) applyMerge(s, merge, v);
  else if (apply) std::copy(v[0], v[0] + MEAS_POINTS, s.response);

  const int w = s.smoothing > 0 && s.smoothing < 7 ? smoothingPoints(s.freq, SMOOTH_OCTAVES[s.smoothing]) : 0;
  for (int g = 0; g < graphs; ++g) {
    double* db = splDb[g];
    double* ph = splPhase[g];
    for (int i = 0; i < MEAS_POINTS; ++i) {
      cplx x = v[g][i];
      if (s.invert) x = -x;
      if (micLoaded && !s.micCorrectionOff) x /= mic[i];
      db[i] = std::abs(x) > 0 ? 20 * std::log10(std::abs(x) + 1e-32) : -100;
      db[i] += s.levelScale;
      ph[i] = std::fabs(x.real()) > 1e-10 ? std::atan2(x.imag(), x.real() + 1e-12) * RAD_TO_DEG : 0;
    }
    if (w > 0) {
      double oldDb[MEAS_POINTS], oldPh[MEAS_POINTS];
      std::copy(db, db + MEAS_POINTS, oldDb);
      std::copy(ph, ph + MEAS_POINTS, oldPh);
      for (int k = 0; k < MEAS_POINTS; ++k) {
        const int lo = std::max(k - w, 1), hi = std::min(k + w, MEAS_POINTS - 1);
        double sum = 0;
        for (int j = lo; j <= hi; ++j) sum += oldDb[j];
        db[k] = sum / (hi - lo + 1);
        ph[k] = smoothedPhase(oldPh, k, lo, hi);
      }
    }
    for (int i = 0; i < MEAS_POINTS; ++i)
      if (s.fLow <= s.freq[i] && s.freq[i] <= s.fHigh) axisTop = std::max(axisTop, db[i]);
  }
  if (merge.active && merge.addMode) {
    for (int i = 0; i < MEAS_POINTS; ++i) {
      cplx sum = 0;
      for (int g = 0; g < 2; ++g) sum += std::pow(10.0, splDb[g][i] / 20) * std::exp(cplx(0, splPhase[g][i] * PI / 180));
      sumDb[i] = 20 * std::log10(std::abs(sum) + 1e-32);
      sumPhase[i] = std::atan2(sum.imag(), sum.real() + 1e-12) * RAD_TO_DEG;
      if (s.fLow <= s.freq[i] && s.freq[i] <= s.fHigh) axisTop = std::max(axisTop, sumDb[i]);
    }
  }
  axisTop += 0.025 * s.levelRange + s.levelOffset;
}

void TMeasureEngine::computeImpedanceCurves(bool apply) {
  TMeasSettings& s = settings;
  const int graphs = merge.active ? 2 : 1;
  const TMeasSettings* source[2] = {&s, &upperSource(s, storedSlots, merge)};
  cplx v[2][MEAS_POINTS];
  for (int g = 0; g < graphs; ++g)
    for (int i = 0; i < MEAS_POINTS; ++i) {
      v[g][i] = source[g]->response[i];
      if (merge.active) v[g][i] *= std::abs(g == 0 ? merge.lowerFactor[i] : merge.upperFactor[i]);
    }
  if (apply && graphs == 2) applyMerge(s, merge, v);
  else if (apply) std::copy(v[0], v[0] + MEAS_POINTS, s.response);

  const int w = s.zSmooth ? smoothingPoints(s.freq, 0.5 / 24) : 0;
  for (int g = 0; g < graphs; ++g) {
    for (int i = 0; i < MEAS_POINTS; ++i) {
      zMag[g][i] = std::abs(v[g][i]);
      zPhase[g][i] = std::atan2(v[g][i].imag(), v[g][i].real() + 1e-32) * 180 / M_PI;
    }
    if (w > 0) {
      double oldMag[MEAS_POINTS], oldPh[MEAS_POINTS];
      std::copy(zMag[g], zMag[g] + MEAS_POINTS, oldMag);
      std::copy(zPhase[g], zPhase[g] + MEAS_POINTS, oldPh);
      for (int k = 0; k < MEAS_POINTS; ++k) {
        const int lo = std::max(k - w, 1), hi = std::min(k + w, MEAS_POINTS - 1);
        double m = 0, p = 0;
        for (int j = lo; j <= hi; ++j) {
          m += oldMag[j];
          p += oldPh[j];
        }
        zMag[g][k] = m / (hi - lo + 1);
        zPhase[g][k] = p / (hi - lo + 1);
      }
    }
  }
  if (merge.active && merge.addMode) {
    for (int i = 0; i < MEAS_POINTS; ++i) {
      cplx sum = 0;
      for (int g = 0; g < 2; ++g) sum += zMag[g][i] * std::exp(cplx(0, zPhase[g][i] * PI / 180));
      zSumMag[i] = std::abs(sum);
      zSumPhase[i] = std::atan2(sum.imag(), sum.real() + 1e-32) * 180 / M_PI;
    }
  }
}

// ---- stored measurements -----------------------------------------------------

void TMeasureEngine::storeSlot(int n) {
  if (!measurementDone || n < 1 || n > SLOT_COUNT) return;
  settings.storeTo(storedSlots[n - 1]);
}

void TMeasureEngine::recallSlot(int n) {
  if (n < 1 || n > SLOT_COUNT) return;
  settings.recallFrom(storedSlots[n - 1]);
  settings.hasResult = false;
  curvesShown = true;
  updateControls();
  redraw();
}

void TMeasureEngine::sRateChange(int index) {
  settings.setSampleRateIndex(index);
  measurementDone = false;
  rateChanged();
  if (micLoaded) {
    // The correction follows the new grid silently, from the same file.
    micAskFile = false;
    micDataImportClick();
    micAskFile = true;
  }
  showCalibration(false);
  redraw();
}

void TMeasureEngine::nMLSChange(int index) {
  settings.setSequenceIndex(index);
  prepareSequence();
  showCalibration(false);
  redraw();
}

void TMeasureEngine::ioAccessChange(std::int32_t host) {
  hostApi = host == HOST_JACK ? HOST_JACK : HOST_ALSA;
  inputChoice = outputChoice = 0;
  if (hostApi == HOST_ALSA) {
    inputChannel1 = 0;
    inputChannel2 = 1;
  }
  listDevices();
}

void TMeasureEngine::inDevChange(int choice) {
  inputChoice = choice;
  setCaptureMargin(INITIAL_CAPTURE_MARGIN);
}

}  // namespace trevum
