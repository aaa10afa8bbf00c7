#pragma once
// The measurement tool's settings record, its 1000-point grid and the record
// that merges or adds a lower and an upper part.
#include <array>
#include <complex>
#include <cstdint>

namespace trevum {

constexpr int MEAS_POINTS = 1000;
constexpr int SAMPLE_RATE_COUNT = 11;
constexpr int SEQUENCE_INDEX_COUNT = 5;
constexpr int SLOT_COUNT = 8;
constexpr int INITIAL_CAPTURE_MARGIN = 65536;
// Index 0 is the custom rate.
extern const std::int32_t SAMPLE_RATES[SAMPLE_RATE_COUNT];
constexpr std::array<std::int32_t, 7> BUFFER_SIZES = {64, 128, 256, 512, 1024, 2048, 4096};

using cplx = std::complex<double>;

struct TMeasSettings {
  TMeasSettings() { setDefaults(); }

  bool twoChannel;
  std::int32_t sequenceOrder;
  std::int32_t sequenceLength;
  std::int32_t doubleLength;
  std::int32_t framesPerBuffer;
  std::int32_t sampleRate;
  std::int32_t sampleRateIndex;
  // Read by the audio thread while a capture runs (through std::atomic_ref).
  alignas(4) std::int32_t captureMargin;
  double fLow;
  double fHigh;
  bool cyclic;
  std::int32_t windowStart;
  std::int32_t windowLength;
  bool invert;
  std::int8_t smoothing;
  std::int8_t shownChannel;
  bool impedanceMode;
  double seriesResistor;
  bool micCorrectionOff;
  bool delayStart;
  bool hidePhase;
  double levelOffset;
  double levelScale;
  double levelRange;
  double minZ;
  double maxZ;
  bool zSmooth;
  double freq[MEAS_POINTS];
  cplx response[MEAS_POINTS];
  char title[200];
  bool hasResult;

  void setDefaults();
  void setSampleRateIndex(int index);
  void setSequenceIndex(int index);
  void setTwoChannel(bool on);
  void storeTo(TMeasSettings& slot) const;
  void recallFrom(const TMeasSettings& slot);
};

struct TMeasMerge {
  TMeasMerge() { reset(); }

  bool active;
  double transitionFreq;
  double baffleStepFreq;
  bool addMode;
  double lowerDelay;
  double lowerGainDb;
  double lowerGain;
  std::int32_t upperSlot;
  double upperDelay;
  double upperGainDb;
  double upperGain;
  cplx lowerFactor[MEAS_POINTS];
  cplx upperFactor[MEAS_POINTS];

  void reset();
  void computeFactors(const double* freq);
};

}  // namespace trevum
