#pragma once
// One output channel of the XTA processors: the 1/36-octave frequency grid,
// the Q table, 0.1 dB gain steps, the optimizer's probes, the frequency
// text, the crossover section and equaliser band at 48 kHz, and the channel
// block (code 46) with a high-pass and a low-pass section and eight bands.
// Nothing here snaps a block: its window does.
#include <memory>
#include <string>

#include "devices/xoeq.h"
#include "model/optimizerparts.h"

namespace trevum {

constexpr double XTA_SAMPLE_RATE = 48000;
constexpr double XTA_TOP_FREQUENCY = 24000;
// The reach of the grid: 1000·2^(−204/36) .. 22000.
constexpr double XTA_FREQ_MIN = 19.68626640460736;
constexpr double XTA_FREQ_MAX = 22000;

extern const double XTA_Q_TABLE[97];
constexpr int XTA_XO_TYPE_COUNT = 8;
extern const TDspXOType XTA_XO_TYPES[XTA_XO_TYPE_COUNT];
extern const TXOEQDevice XTA_DEVICE;

// The grid value nearest to f, walking from 1000 Hz by 2^(±1/36).
double xtaNearestFreq(double f);
// The table entry nearest to q (clamped to 0.4 .. 128).
double xtaNearestQ(double q);
// g on the 0.1 dB grid within −40 .. 15 dB.
double xtaSnapGain(double g);
// The optimizer's probes, unsnapped; the frequency's floor is 19.6 Hz.
double xtaStepFreq(double f, bool up, double x);
double xtaStepQ(double q, bool up, double x);
double xtaStepGain(double g, bool up, double x);
// "50.0Hz", "100Hz", "2.50kHz", "12.5kHz".
std::string xtaFrequencyText(double f);

class TXTAXO : public TXOEQSection {
 public:
  TXTAXO(TActiveComponent* owner, const char* name) : TXOEQSection(XTA_DEVICE, owner, name) {}
};

class TXTAEQ : public TXOEQBand {
 public:
  TXTAEQ(TActiveComponent* owner, const char* name) : TXOEQBand(XTA_DEVICE, owner, name) {}
};

// Code 46.
class TXTAXOComponent : public TXOEQBlock {
 public:
  void showTo(TOptimizerParts& parts) override { parts.xta(*this); }
  static constexpr int BAND_COUNT = 8;

  TXTAXOComponent(int scale, TGenFilter* project);
  ~TXTAXOComponent() override;

  std::unique_ptr<TXTAEQ> bands[BAND_COUNT];
  std::unique_ptr<TXTAXO> lp;
  std::unique_ptr<TXTAXO> hp;

 protected:
  std::string freqText(double f) const override { return xtaFrequencyText(f); }
};

TComponentBase* makeXTAXOComponent(int code, TGenFilter* project);

// The XTA block's facts, registered with its factory.
inline constexpr TKindTraits XTA_KIND_TRAITS = [] {
  TKindTraits t = channelBlockTraits();
  t.name = "xta";
  t.palette = {1, 10, "XTAXOBtn", "XTA", "XTA DP224 & DP226 Loudspeaker management"};
  t.reportOrder = 12;
  return t;
}();

void registerXTAKind();

}  // namespace trevum
