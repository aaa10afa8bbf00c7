#pragma once
// The DriveRack output channels' sections and bands: value cells that know
// the device's ranges, the two grid families of the models, the snapping of
// frequency, Q and gain onto them, the optimizer's probes, and the digital
// stages each crossover section and equaliser band computes at 48 kHz.
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/dspsection.h"
#include "model/recordpair.h"
#include "model/cookbook.h"
#include "platform/textfile.h"

namespace trevum {

class TActiveComponent;

constexpr int DRIVERACK_MODEL_COUNT = 7;
// "480 Drive Rack" .. "221i Drive Rack", by model.
extern const char* const DRIVERACK_MODEL_NAMES[DRIVERACK_MODEL_COUNT];
constexpr double DRIVERACK_SAMPLE_RATE = 48000;
// Above this frequency a channel block passes 1e-6.
constexpr double DRIVERACK_TOP_FREQUENCY = 24000;

// Zero-terminated Q grids of the two families.
extern const double DRIVERACK_Q_TABLE_A[19];
extern const double DRIVERACK_Q_TABLE_B[41];

// One grid family: models 0..4 are A, 5 and 6 are B.
struct TDriveRackFamily {
  double freqMin, freqMax, freqStep;
  double qMin, qMax;
  const double* qTable;
  // Rows of (frequency above, anchor); the first row always applies.
  struct Anchor {
    double above, anchor;
  };
  const Anchor* anchors;
  int anchorCount;
};
extern const TDriveRackFamily DRIVERACK_FAMILY_A;
extern const TDriveRackFamily DRIVERACK_FAMILY_B;
// The family of a model; null for a number outside 0..6.
const TDriveRackFamily* driveRackFamily(int model);

// The frequency rule on its own: f clamped, put on the anchor series of the
// family, clamped again.
double driveRackSnapFreq(double f, const TDriveRackFamily& family);
// True when f is a value the rule gives for some input (within 1e-9 relative):
// the frequencies that need no snapping.
bool driveRackFreqOnGrid(double f, const TDriveRackFamily& family);
// The magnitude to the nearest multiple of step (halves away from zero),
// after clamping to ±limit; the sign kept.
double driveRackSnapGain(double g, double limit, double step);

// One value with the device's range.
struct TDriveRackC {
  double val = 0;
  double min = 0;
  double max = 0;
  bool opt = false;
  double probe = 0;  // scale of the optimizer's probe (Q and gain)
  double step = 0;   // grid ratio (frequency, Q) or increment (gain, dB)
};

// Base of the crossover sections and equaliser bands.
class TDriveRack {
 public:
  struct TCData {
    TActiveComponent* owner = nullptr;
    TDriveRackC freq{1000};
    TDriveRackC gain{0};
    TDriveRackC Q{1.0};
    std::uint8_t xoType = 0;
    std::uint8_t eqSlope = 2;
    std::uint8_t eqType = 0;
    std::uint8_t model = 0;
    // What a stored copy keeps: values, types and slope; the owner, opt
    // flags, ranges and model stay.
    void copyFrom(const TCData& from);
  };

  explicit TDriveRack(TActiveComponent* owner);

  // Ranges, steps, probes and Q grid of data[0]'s model; a model outside
  // 0..6 changes nothing.
  void setRanges();
  void snapFreq();
  void snapQ();
  void snapGain();
  // snapFreq, except that a frequency the rule already gives for some input
  // stays: the rule does not give all of its own results back, and a stored
  // value must not wander at every load or model change.
  void settleFreq();
  // The optimizer's probes: within the range, never snapped.
  void stepFreq(bool up, double x);
  void stepQ(bool up, double x);
  void stepGain(bool up, double x);
  // Values, types and slope between data[0] and data[i]; opt flags, ranges
  // and model stay. restoreValues re-applies the ranges.
  void storeValues(int i);
  void restoreValues(int i);
  // The family whose ranges data[0] holds.
  const TDriveRackFamily& family() const { return *family_; }

  TCData& current() { return data.current(); }
  const TCData& current() const { return data.current(); }

  const double* qTable = nullptr;
  TRecordPair<TCData> data;

 private:
  const TDriveRackFamily* family_;
};

// Crossover types by xoType.
using TDriveRackXOType = TDspXOType;
constexpr int DRIVERACK_XO_TYPE_COUNT = 13;
extern const TDriveRackXOType DRIVERACK_XO_TYPES[DRIVERACK_XO_TYPE_COUNT];
// Shelf slopes S by eqSlope.
constexpr int DRIVERACK_SLOPE_COUNT = 5;
extern const double DRIVERACK_SHELF_SLOPES[DRIVERACK_SLOPE_COUNT];

// A high-pass or low-pass crossover section ("HPFilter", "LPFilter").
class TDriveRackXO : public TDriveRack {
 public:
  TDriveRackXO(TActiveComponent* owner, const char* name);

  // Fills `response` from data[0] at the grid's visited indexes.
  void computeResponse(const std::complex<double>* jOmega);
  // The digital stages of data[0] in evaluation order; none for "Off".
  std::vector<TBiquad> stages() const;
  // Frequency (settleFreq).
  void snap() { settleFreq(); }
  void save(TextFile& f) const;
  // Reads the sub-block when `line` holds the name; `line` then holds the
  // line it stopped at.
  void load(std::string& line, TextFile& f);

  bool lowPass = false;
  std::string name;
  std::vector<std::complex<double>> response;
  TActiveComponent* owner;
};

// One equaliser band: a shelf or a parametric bell.
class TDriveRackEQ : public TDriveRack {
 public:
  TDriveRackEQ(TActiveComponent* owner, const char* name);

  void computeResponse(const std::complex<double>* jOmega);
  // Exactly 0 dB, or a kind outside 0..2: no stage.
  bool flat() const;
  // The band's stage (a passing one when flat).
  TBiquad stage() const;
  // Frequency (settleFreq), Q and gain.
  void snap();
  void save(TextFile& f) const;
  void load(std::string& line, TextFile& f);

  std::vector<std::complex<double>> response;
  std::string name;
  TActiveComponent* owner;
};

}  // namespace trevum
