/*
 * Checks the measurement engine without a sound device. Each test sets engine fields directly,
 * such as impulses, responses, the capture buffer, merge settings or callback counters. It then
 * calls one processing step and reads the results: computeSpectra, computeSplCurves,
 * processCapture, exchangeBlock, slot store and recall, or a tool command. Two tests read a
 * captured low-pass signal and its expected curve from files under data/, relative to the working
 * directory.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "audio/measureengine.h"
#include "model/fft.h"
#include "platform/projectlock.h"

namespace trevum {
namespace {

class Measure : public ::testing::Test {
 protected:
  TFFT fft;
  ProjectLock lock;
  QTemporaryDir dir;
  // Members are initialised in declaration order, so fft, lock and dir already exist when this
  // initialiser builds the engine in the temporary directory; the path is given with a trailing
  // slash.
  std::unique_ptr<TMeasureEngine> tool =
      std::make_unique<TMeasureEngine>(fft, lock, dir.path().toStdString() + "/");

  // Impulse responses of the two channels: a delta of the weight at the analysis start.
  void setImpulses(double a, double b) {
    std::fill(tool->impulse[0].begin(), tool->impulse[0].end(), 0.0);
    std::fill(tool->impulse[1].begin(), tool->impulse[1].end(), 0.0);
    // The start equals the index of the two deltas, so the analysed response begins exactly at the
    // weighted sample.
    tool->impulseStart = 40;
    tool->impulse[0][40] = a;
    tool->impulse[1][40] = b;
  }
};

TEST_F(Measure, SettingsDefaultsGridAndSetters) {
  TMeasSettings& s = tool->settings;
  EXPECT_DOUBLE_EQ(s.freq[0], 5.0);
  EXPECT_NEAR(s.freq[999], 50000.0, 1e-9);
  // Neighbouring grid points keep a constant ratio of 10^(4/999); 999 such steps multiply 5 Hz by
  // 10^4, giving the 50000 Hz checked at freq[999].
  for (int i = 1; i < MEAS_POINTS; ++i) ASSERT_NEAR(s.freq[i] / s.freq[i - 1], std::pow(10.0, 4.0 / 999), 1e-12);
  EXPECT_EQ(s.sequenceLength, 8192);
  EXPECT_EQ(s.sampleRate, 44100);
  EXPECT_EQ(s.response[7], cplx(1.0001, 0));

  s.sampleRate = 12345;
  s.captureMargin = 700;
  // Index 0 keeps the custom rate of 12345 and raises the capture margin from 700 to 65536.
  s.setSampleRateIndex(0);
  EXPECT_EQ(s.sampleRate, 12345);
  EXPECT_EQ(s.sampleRateIndex, 0);
  EXPECT_EQ(s.captureMargin, 65536);
  s.setSampleRateIndex(7);
  EXPECT_EQ(s.sampleRate, 48000);

  s.setTwoChannel(true);
  s.shownChannel = 2;
  // Returning to one channel resets a shown channel of 2 to 0.
  s.setTwoChannel(false);
  EXPECT_EQ(s.shownChannel, 0);
}

TEST_F(Measure, SmoothingWidthsAndPhaseAverage) {
  const int widths[7] = {0, 2, 4, 9, 18, 27, 54};
  // Setting s in SMOOTH_OCTAVES must span widths[s] grid points; setting 0 is not checked by this
  // loop.
  for (int s = 1; s <= 6; ++s) EXPECT_EQ(smoothingPoints(tool->settings.freq, SMOOTH_OCTAVES[s]), widths[s]) << s;

  // 170° and -150° (210°) average to 190°, reported as -170°, walking either way.
  const double up[3] = {0, 170, -150};
  EXPECT_NEAR(smoothedPhase(up, 1, 1, 2), -170, 1e-9);
  const double down[2] = {-150, 170};
  EXPECT_NEAR(smoothedPhase(down, 1, 0, 1), -170, 1e-9);

  // Through the curves: a phase flipping around ±180 smooths to a steady one.
  TMeasSettings& s = tool->settings;
  // Neighbouring points alternate between +170° and -170°. A plain average of the angles would
  // give 0°, so a magnitude near 180° proves the average wraps. The first and last ten points are
  // excluded.
  for (int i = 0; i < MEAS_POINTS; ++i) s.response[i] = std::polar(1.0, (i % 2 ? 170.0 : -170.0) * M_PI / 180);
  s.smoothing = 1;
  tool->computeSplCurves(false);
  for (int i = 10; i < 990; ++i) ASSERT_NEAR(std::fabs(tool->splPhase[0][i]), 180, 4.01) << i;
}

TEST_F(Measure, ImpedanceTable) {
  TMeasSettings& s = tool->settings;
  s.impedanceMode = true;
  s.seriesResistor = 8;
  struct Case {
    const char* name;
    double ch1, ch2, z;
  } cases[] = {
      {"equal to the resistor", 1.0, 0.5, 8},
      {"swapped channels", 0.5, 1.0, 8},
      {"short", 1.0, 0.0, 0},
      {"open", 1.0, 1.0, 999 * 8},
      {"no source signal", 0.0, 1.0, 8e6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setImpulses(c.ch1 * 1e6, c.ch2 * 1e6);
    tool->computeSpectra();
    // A single delta has a flat spectrum, so sampling every 37th point checks the whole curve.
    for (int i = 0; i < MEAS_POINTS; i += 37) {
      ASSERT_NEAR(std::abs(s.response[i]), c.z, 1e-6 * (c.z + 1)) << i;
      ASSERT_TRUE(std::isfinite(s.response[i].real()));
    }
  }
}

TEST_F(Measure, CalibrationThenMeasurementReadsZeroDb) {
  TMeasSettings& s = tool->settings;
  std::fill(tool->impulse[0].begin(), tool->impulse[0].end(), 0.0);
  tool->impulseStart = 10;
  // A decaying cosine over 60 samples gives a spectrum that is not flat, so the calibration has to
  // cancel a real shape point by point.
  for (int k = 0; k < 60; ++k) tool->impulse[0][10 + k] = 1e5 * std::exp(-0.1 * k) * std::cos(0.3 * k);
  tool->impulse[1] = tool->impulse[0];
  EXPECT_FALSE(tool->currentCalibrated());
  tool->soundcardCalCapture = true;
  tool->computeSpectra();
  EXPECT_TRUE(tool->currentCalibrated());
  // The stored calibration is the first channel's spectrum level in dB at that point, lowered by
  // 85.
  EXPECT_NEAR(tool->calDb[0][500], 20 * std::log10(std::abs(tool->spectrum[0][500])) - 85, 1e-9);
  tool->soundcardCalCapture = false;
  tool->computeSpectra();
  tool->computeSplCurves(false);
  for (int i = 0; i < MEAS_POINTS; ++i) {
    // Measuring the same impulse that was calibrated must cancel to 0 dB and 0° at every point.
    ASSERT_NEAR(tool->splDb[0][i], 0, 1e-9) << i;
    ASSERT_NEAR(tool->splPhase[0][i], 0, 1e-9) << i;
  }
  // Another rate is not calibrated: the spectrum itself shows.
  s.setSampleRateIndex(7);
  EXPECT_FALSE(tool->currentCalibrated());
}

TEST_F(Measure, MergeKeepsLowerPartUpToTransitionAndReadsBothPartsFirst) {
  TMeasSettings& s = tool->settings;
  for (int i = 0; i < MEAS_POINTS; ++i) s.response[i] = {1.0 + i, 0};
  TMeasMerge& m = tool->merge;
  m.active = true;
  m.transitionFreq = s.freq[500];
  m.upperSlot = -1;  // the current result is both parts
  m.lowerGainDb = 20 * std::log10(2.0);
  m.upperGainDb = 20 * std::log10(3.0);
  tool->onToolCommand(CHANGE_SEQPROBE_MERGE_APPLY);
  EXPECT_FALSE(m.active);
  // The lower gain is a factor of 2 up to and including index 500, where the transition lies.
  // Above it the factor is 3. For example, point 500 reads 1002 and point 501 reads 1506.
  for (int i = 0; i < MEAS_POINTS; ++i) ASSERT_NEAR(s.response[i].real(), (i <= 500 ? 2.0 : 3.0) * (1 + i), 1e-9) << i;

  // From a stored slot, in add mode: the sum of both.
  tool->measurementDone = true;
  for (int i = 0; i < MEAS_POINTS; ++i) s.response[i] = {1, 0};
  tool->storeSlot(3);
  EXPECT_TRUE(tool->storedSlots[2].hasResult);
  for (int i = 0; i < MEAS_POINTS; ++i) s.response[i] = {0, 1};
  m = TMeasMerge();
  m.active = true;
  m.addMode = true;
  m.upperSlot = 2;
  tool->onToolCommand(CHANGE_SEQPROBE_MERGE_APPLY);
  // In add mode the stored (1,0) and the current (0,1) sum to (1,1) at every checked point.
  for (int i = 0; i < MEAS_POINTS; i += 99) ASSERT_NEAR(std::abs(s.response[i] - cplx(1, 1)), 0, 1e-12);
}

TEST_F(Measure, BaffleStepShelfOnlyWhenMerging) {
  TMeasMerge m;
  const double* f = tool->settings.freq;
  for (bool add : {false, true})
    for (double step : {0.0, 200.0}) {
      m.addMode = add;
      m.baffleStepFreq = step;
      m.computeFactors(f);
      // The lower part gets a shelf only with a baffle step frequency in merge mode. It halves the
      // level at 5 Hz, about -6 dB, and is near 1 at 50000 Hz.
      const bool shelf = step != 0 && !add;
      EXPECT_NEAR(std::abs(m.lowerFactor[0]), shelf ? 0.5 : 1.0, 1e-3) << add << step;
      EXPECT_NEAR(std::abs(m.lowerFactor[999]), 1.0, 1e-3);
    }
}

TEST_F(Measure, SlotsStoreOnlyAfterMeasurementAndRecallKeepsHasResult) {
  // Without a finished measurement, storing leaves the slot empty.
  tool->storeSlot(3);
  EXPECT_FALSE(tool->storedSlots[2].hasResult);
  tool->measurementDone = true;
  tool->settings.impedanceMode = true;
  std::snprintf(tool->settings.title, sizeof tool->settings.title, "woofer");
  tool->storeSlot(3);
  EXPECT_TRUE(tool->storedSlots[2].hasResult);
  tool->settings.impedanceMode = false;
  tool->settings.hasResult = true;
  tool->recallSlot(3);
  EXPECT_TRUE(tool->settings.impedanceMode);
  EXPECT_STREQ(tool->settings.title, "woofer");
  // Recalling restores the mode and title but clears hasResult, while the curves are shown.
  EXPECT_FALSE(tool->settings.hasResult);
  EXPECT_TRUE(tool->curvesShown);
}

TEST_F(Measure, CustomRateAndSequenceChanges) {
  TMeasSettings& s = tool->settings;
  tool->measurementDone = true;
  s.sampleRate = 12000;
  s.captureMargin = 900;
  tool->onToolCommand(CHANGE_SEQPROBE_RATE);
  EXPECT_EQ(s.sampleRateIndex, 0);
  EXPECT_EQ(s.sampleRate, 12000);
  // The custom rate switches to index 0, raises the margin to 65536 and discards the finished
  // measurement.
  EXPECT_EQ(s.captureMargin, 65536);
  EXPECT_FALSE(tool->measurementDone);
  // The calibration view without the offset: an uncalibrated table reads 0 dB.
  EXPECT_NEAR(tool->calDb[1][300], 0, 1e-12);

  tool->nMLSChange(4);
  // Sequence index 4 gives a length of 65536, which is 2 to the 16th, matching order 16.
  EXPECT_EQ(s.sequenceLength, 65536);
  EXPECT_EQ(tool->sequence.order, 16);
}

TEST_F(Measure, ExchangeBlocksPlayCaptureAndEnd) {
  TMeasSettings& s = tool->settings;
  const int n = 512;
  std::vector<std::int16_t> in(4 * n), out(2 * n, 7);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) in[4 * i + c] = std::int16_t(100 * c + i % 50);
  tool->inputChannelCount = 4;
  tool->inputChannel1 = 15;  // beyond the device: its last channel
  tool->inputChannel2 = 1;
  // The pre-roll lasts 0.2 × 44100 = 8820 frames. That is more than 17 blocks of 512 and fits
  // within 18.
  tool->preRollFrames = int(0.2 * s.sampleRate);
  tool->captureRunning = true;
  int blocks = 0, silent = -1;
  while (tool->captureRunning) {
    tool->exchangeBlock(in.data(), out.data(), n);
    // Notes the first block whose first output sample is nonzero. The buffer starts at 7, so zeros
    // before that index show the pre-roll writes silence.
    if (silent < 0 && out[0] != 0) silent = blocks;
    ++blocks;
    ASSERT_LT(blocks, 1000);
  }
  // 8820 frames of pre-roll take 18 blocks; 73728 frames are captured in
  // 144 more; the next block ends the capture.
  EXPECT_EQ(silent, 18);
  EXPECT_EQ(blocks, 18 + 144 + 1);
  EXPECT_EQ(tool->position, 145 * n);
  // Channel 15 does not exist on the 4-channel input, so channel 1 reads the last one. At frame 0
  // it holds 100*3 + 0 = 300.
  EXPECT_EQ(tool->captureSample(0, 0), 300);
  // Channel 2 reads input 1. Frame 73727 is at position 73727 % 512 of its block, so the capture
  // starts on a block boundary.
  EXPECT_EQ(tool->captureSample(1, 73727), 100 + 73727 % 512 % 50);
  // Frames outside the capture, before, after or far beyond it, read 0 instead of failing.
  EXPECT_EQ(tool->captureSample(0, 73728), 0);
  EXPECT_EQ(tool->captureSample(0, -1), 0);
  EXPECT_EQ(tool->captureSample(0, 1L << 40), 0);

  // The excitation is played from the first block after the pre-roll.
  tool->position = 0;
  tool->preRollFrames = 0;
  tool->captureRunning = true;
  tool->exchangeBlock(in.data(), out.data(), n);
  for (int i = 0; i < n; ++i) {
    // Each output frame carries the same excitation sample on both channels.
    ASSERT_EQ(out[2 * i], tool->sequence.excitation[i]);
    ASSERT_EQ(out[2 * i + 1], tool->sequence.excitation[i]);
  }
  // Past the period and its tail the output is silent.
  tool->position = s.sequenceLength + MLS_TAIL;
  tool->exchangeBlock(in.data(), out.data(), n);
  for (int i = 0; i < 2 * n; ++i) ASSERT_EQ(out[i], 0);
}

// ---- capture processing on built captures ----

struct LowpassReference {
  int onset = 0, start = 0, margin = 0, impulseStart = 0;
  std::vector<std::pair<double, double>> db;
};

// Reads four key/value pairs (onset, start, margin, impulse start), then frequency/dB pairs until
// a read fails.
LowpassReference readLowpassReference() {
  LowpassReference r;
  std::ifstream in("data/measure_capture_lowpass.txt");
  std::string key;
  in >> key >> r.onset >> key >> r.start >> key >> r.margin >> key >> r.impulseStart;
  double f, d;
  while (in >> f >> d) r.db.emplace_back(f, d);
  return r;
}

TEST_F(Measure, LowpassCaptureMatchesReference) {
  const LowpassReference ref = readLowpassReference();
  ASSERT_GT(ref.db.size(), 600u);
  std::ifstream in("data/measure_capture_lowpass.bin", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 20000u);
  for (std::size_t k = 0; k < bytes.size() / 2; ++k)
    tool->capture[2 * k] = std::int16_t(std::uint8_t(bytes[2 * k]) | std::uint8_t(bytes[2 * k + 1]) << 8);

  tool->measureMode = true;
  tool->processCapture();
  EXPECT_EQ(tool->settings.captureMargin, ref.margin);
  EXPECT_EQ(tool->analysisStart, ref.start);
  EXPECT_EQ(tool->impulseStart, ref.impulseStart);
  EXPECT_TRUE(tool->settings.hasResult);
  EXPECT_TRUE(tool->measurementDone);
  EXPECT_TRUE(tool->curvesShown);

  tool->computeSplCurves(false);
  std::size_t k = 0;
  // Compares up to the shorter of the grid and the reference: frequencies within 1e-4 Hz and
  // levels within 0.01 dB.
  for (int i = 0; i < MEAS_POINTS && k < ref.db.size(); ++i, ++k) {
    ASSERT_NEAR(tool->settings.freq[i], ref.db[k].first, 1e-4);
    ASSERT_NEAR(tool->splDb[0][i], ref.db[k].second, 0.01) << tool->settings.freq[i];
  }
}

TEST_F(Measure, SilentOrder16CaptureStaysInsideBuffers) {
  TMeasSettings& s = tool->settings;
  s.setSequenceIndex(4);
  tool->prepareSequence();
  for (bool two : {false, true}) {
    s.twoChannel = two;
    tool->measureMode = true;
    const int before = s.captureMargin;
    tool->processCapture();
    // No onset: the analysis uses the tail of the capture.
    EXPECT_EQ(s.captureMargin, std::min(65536 + before + 512, CAPTURE_LIMIT) + 512);
    // A silent capture yields a flat unit response at every point.
    for (int i = 0; i < MEAS_POINTS; ++i) ASSERT_EQ(s.response[i], cplx(1, 0));
  }
  // A level test leaves no result.
  tool->measureMode = false;
  // A level test (measureMode false) processes the capture but leaves no result.
  tool->processCapture();
  EXPECT_FALSE(s.hasResult);
}

}  // namespace
}  // namespace trevum
