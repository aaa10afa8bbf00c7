#pragma once
// The crossover sections and equaliser bands of the devices that run their
// filters in double precision (DCX2496 at 96 kHz, XTA at 48 kHz), and the
// channel block built from a low-pass and a high-pass section and a row of
// bands. A device is told apart by its description (TXOEQDevice): sample
// rate, crossover types, Bessel corrections and how a band reaches w0 and α.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/dspchannel.h"
#include "devices/dspsection.h"
#include "model/recordpair.h"

namespace trevum {

// Grid helpers of both devices.
// The entry of a table ending in 0 nearest to v; only a strictly smaller
// distance replaces `first` (distance 100000 to start), so the entry met
// first wins a tie.
double nearestEntry(const double* table, double v, double first);
// g clamped to lo .. hi, its magnitude to the nearest 0.1 (halves away from
// zero), the sign kept; 0 never negative.
double snapTenth(double g, double lo, double hi);
// v times c (up) or divided by c (down), within lo .. hi.
double stepRatio(double v, bool up, double c, double lo, double hi);
// v plus or minus d, within lo .. hi.
double stepLinear(double v, bool up, double d, double lo, double hi);

// Per-stage Bessel corrections (a, b, c) of one crossover type; null rows
// for a type without.
struct TBesselRows {
  const double (*lowPass)[3];
  const double (*highPass)[3];
};

struct TXOEQDevice {
  double sampleRate;
  const TDspXOType* xoTypes;
  const TBesselRows* bessel;  // by xoType
  int xoTypeCount;
  bool shelfShift;  // a low shelf's w0 is raised by √2, a high shelf's lowered
  double alphaQ;    // α = sin w0 / (alphaQ·Q)
};

// One high-pass or low-pass crossover section ("HPFilter", "LPFilter").
class TXOEQSection {
 public:
  struct TCData {
    std::int8_t xoType = 0;
    double freq = 1000;  // Hz
  };

  TXOEQSection(const TXOEQDevice& device, TActiveComponent* owner, const char* name);

  // Stored copy 1 from the current values, or back.
  void storeValues(int i) { data.store(i); }
  void restoreValues(int i) { data.restore(i); }
  // The stages of the current values in evaluation order; none for type 0.
  std::vector<TBiquad> stages() const;
  // Fills `response` at the grid's visited indexes.
  void computeResponse(const std::complex<double>* jOmega);
  // The same on unit delays made by unitDelays at the device's rate.
  void computeResponseAt(const std::complex<double>* zInv);
  void save(TextFile& f) const;
  // Reads the sub-block when `line` holds the name; `line` then holds the
  // line it stopped at. Values are taken as read, except that a frequency
  // that is not finite and above 0 is not taken, and a type outside the
  // device's list reads as 0.
  void load(std::string& line, TextFile& f);

  TCData& current() { return data.current(); }
  const TCData& current() const { return data.current(); }

  const TXOEQDevice& device;
  bool optFreq = false;
  bool lowPass = false;
  TRecordPair<TCData> data;
  std::string name;
  std::vector<std::complex<double>> response;
  TActiveComponent* owner;
};

// One equaliser band: low shelf (0), parametric (1) or high shelf (2).
class TXOEQBand {
 public:
  struct TCData {
    std::uint8_t eqType = 1;
    std::uint8_t eqSlope = 0;  // 0: 6 dB/octave, 1: 12 dB/octave
    double freq = 1000;        // Hz
    double gain = 0;           // dB
    double Q = 1.0;
    bool on = false;
  };

  TXOEQBand(const TXOEQDevice& device, TActiveComponent* owner, const char* name);

  void storeValues(int i) { data.store(i); }
  void restoreValues(int i) { data.restore(i); }
  // The band's stage from the current values, whether on or not.
  TBiquad stage() const;
  // 1 at every visited index when off.
  void computeResponse(const std::complex<double>* jOmega);
  void computeResponseAt(const std::complex<double>* zInv);
  void save(TextFile& f) const;
  // As the section's; a Q that is not finite and above 0 is not taken, a
  // kind outside 0..2 reads as parametric, a slope other than 0 or 1 as 0.
  void load(std::string& line, TextFile& f);

  TCData& current() { return data.current(); }
  const TCData& current() const { return data.current(); }

  const TXOEQDevice& device;
  bool optFreq = false;
  bool optGain = false;
  bool optQ = false;
  std::vector<std::complex<double>> response;
  std::string name;
  TRecordPair<TCData> data;
  TActiveComponent* owner;
};

// A channel of gain, delay, polarity and bypass, a low-pass and a high-pass
// section (their product the crossover record) and bands (their product the
// equaliser record).
class TXOEQBlock : public TDspChannelBlock {
 public:
  struct TCData : TDspChannel {};

  void storeValues(int i) override;
  void restoreValues(int i) override;

  TDspResponse crossover;
  TDspResponse equaliser;
  TRecordPair<TCData> data;

 protected:
  // `tightLowPassFc`: the report writes the low-pass frequency "  fc=" (the
  // high-pass one "  fc = ").
  TXOEQBlock(int type, int scale, TGenFilter* project, const TDspChannelKind& kind, const TXOEQDevice& device,
             bool tightLowPassFc);
  // Makes the kind's sections "LPFilter" and "HPFilter" and its bands "EQ1",
  // "EQ2" .., which the kind owns.
  template <class XO, class EQ, std::size_t N>
  void makeParts(std::unique_ptr<XO>& lp, std::unique_ptr<XO>& hp, std::unique_ptr<EQ> (&bands)[N]) {
    lp = std::make_unique<XO>(this, "LPFilter");
    lp->lowPass = true;
    hp = std::make_unique<XO>(this, "HPFilter");
    lp_ = lp.get();
    hp_ = hp.get();
    for (std::size_t k = 0; k < N; ++k) {
      bands[k] = std::make_unique<EQ>(this, ("EQ" + std::to_string(k + 1)).c_str());
      bands_.push_back(bands[k].get());
    }
  }
  // A frequency in the report and symbol lines.
  virtual std::string freqText(double f) const = 0;

  void computeParts(const std::complex<double>* jOmega) override;
  void partLines(std::vector<std::string>& report, std::vector<TValueLine>& symbol) const override;
  void saveParts(TextFile& f) const override;
  void loadParts(std::string& line, TextFile& f) override;

 private:
  const TXOEQDevice& device_;
  bool tightLowPassFc_;
  TXOEQSection* lp_ = nullptr;
  TXOEQSection* hp_ = nullptr;
  std::vector<TXOEQBand*> bands_;
  std::vector<std::complex<double>> zInv_;
};

}  // namespace trevum
