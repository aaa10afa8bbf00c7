#pragma once
// One output channel of the DCX2496: its grids (a table of frequencies, a
// table of Q values, 0.1 dB gain steps), the optimizer's probes, the
// crossover section and equaliser band at 96 kHz, and the channel block
// (code 43) with a high-pass and a low-pass section and nine bands.
#include <cstdint>
#include <memory>

#include "devices/xoeq.h"
#include "model/optimizerparts.h"

namespace trevum {

constexpr double DCX_SAMPLE_RATE = 96000;
// Above this frequency the block passes 1e-6.
constexpr double DCX_TOP_FREQUENCY = 48000;

// Zero-terminated grids, in the device's order.
extern const std::int32_t DCX_FREQ_TABLE[312];
extern const double DCX_Q_TABLE[42];

constexpr int DCX_XO_TYPE_COUNT = 11;
extern const TDspXOType DCX_XO_TYPES[DCX_XO_TYPE_COUNT];
extern const TXOEQDevice DCX_DEVICE;

// The table entry nearest to f (clamped to 20 .. 20000; the first on a tie).
double dcxNearestFreq(double f);
// The table entry nearest to q (clamped to 0.1 .. 10).
double dcxNearestQ(double q);
// g on the 0.1 dB grid within ±15 dB, halves away from zero.
double dcxSnapGain(double g);
// The optimizer's probes: a relative step x up or down within the device's
// limits, unsnapped.
double dcxStepFreq(double f, bool up, double x);
double dcxStepQ(double q, bool up, double x);
double dcxStepGain(double g, bool up, double x);

class TBehringerDCX2496XO : public TXOEQSection {
 public:
  TBehringerDCX2496XO(TActiveComponent* owner, const char* name) : TXOEQSection(DCX_DEVICE, owner, name) {}
  // The frequency onto the table.
  void snap();
};

class TBehringerDCX2496EQ : public TXOEQBand {
 public:
  TBehringerDCX2496EQ(TActiveComponent* owner, const char* name) : TXOEQBand(DCX_DEVICE, owner, name) {}
  // Frequency, Q and gain onto the grids, whatever the kind or on flag.
  void snap();
};

// Code 43.
class TBehringerDCX2496Component : public TXOEQBlock {
 public:
  static constexpr int BAND_COUNT = 9;

  TBehringerDCX2496Component(int scale, TGenFilter* project);
  ~TBehringerDCX2496Component() override;

  // The sections and bands onto the grids; the block's gain and delay stay.
  void snapToDevice();
  bool snapAfterRun() override {
    snapToDevice();
    return true;
  }
  void showTo(TOptimizerParts& parts) override { parts.dcx2496(*this); }

  std::unique_ptr<TBehringerDCX2496EQ> bands[BAND_COUNT];
  std::unique_ptr<TBehringerDCX2496XO> lp;
  std::unique_ptr<TBehringerDCX2496XO> hp;

 protected:
  std::string freqText(double f) const override;
};

TComponentBase* makeDCX2496Component(int code, TGenFilter* project);

// The DCX2496 block's facts, registered with its factory.
inline constexpr TKindTraits DCX2496_KIND_TRAITS = [] {
  TKindTraits t = channelBlockTraits();
  t.name = "dcx2496";
  t.palette = {1, 7, "DCX2496Btn", "DCX", "Behringer DCX2496"};
  t.reportOrder = 9;
  return t;
}();

void registerDCX2496Kind();

}  // namespace trevum
