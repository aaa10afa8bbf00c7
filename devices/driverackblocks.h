#pragma once
// The DriveRack output-channel blocks: a crossover output (code 44) with a
// high-pass and a low-pass section, and an output equaliser (code 45) with
// parametric and graphic bands. Both are two-pin blocks whose transfer per
// grid point becomes their output's equation in the solver; what they share
// beyond every channel block (TDspChannelBlock) lives in TDriveRackBlock:
// the model, the grids' snaps and the block gain's probe.
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/driverack.h"
#include "devices/dspchannel.h"
#include "model/optimizerparts.h"

namespace trevum {

// The values both channel records hold.
struct TDriveRackChannel : TDspChannel {
  std::uint8_t model = 0;
};

// Bypass is never saved: a block read from a file passes its filters.
class TDriveRackBlock : public TDspChannelBlock {
 public:
  void load(TextFile& f) override;

  // The sections or bands take the block's model, their ranges, and all
  // values are put on the grids.
  virtual void applyModel() = 0;
  virtual void snapToDevice() = 0;
  bool snapAfterRun() override {
    snapToDevice();
    return true;
  }
  // Block gain: ±20 dB in 0.5 dB steps; the probe moves it by ±x unsnapped.
  void snapGain();
  void stepGain(bool up, double x);

  TDriveRackChannel& channel() { return static_cast<TDriveRackChannel&>(TDspChannelBlock::channel()); }
  const TDriveRackChannel& channel() const {
    return static_cast<const TDriveRackChannel&>(TDspChannelBlock::channel());
  }

 protected:
  TDriveRackBlock(int type, int scale, TGenFilter* project, const char* window);
  // The model, before the kind's own keys.
  void saveKind(TextFile& f) const override;
  bool loadKind(std::string& line) override;

  TDspResponse part_;
};

// Code 44: one crossover output.
class TDriveRackXOComponent : public TDriveRackBlock {
 public:
  void showTo(TOptimizerParts& parts) override { parts.driveRackXO(*this); }
  struct TCData : TDriveRackChannel {
    TCData() { gain = 1.0; }
  };

  TDriveRackXOComponent(int scale, TGenFilter* project);
  ~TDriveRackXOComponent() override;

  void storeValues(int i) override;
  void restoreValues(int i) override;
  void applyModel() override;
  void snapToDevice() override;

  TDspResponse& xo = part_;
  std::unique_ptr<TDriveRackXO> lp;
  std::unique_ptr<TDriveRackXO> hp;
  TRecordPair<TCData> data;

 protected:
  void computeParts(const std::complex<double>* jOmega) override;
  void partLines(std::vector<std::string>& report, std::vector<TValueLine>& symbol) const override;
  void saveParts(TextFile& f) const override;
  void loadParts(std::string& line, TextFile& f) override;
};

// Graphic-band centres by model: 31 for models 0..4, 28 for 5, 15 for 6.
struct TGeqCentres {
  const double* centres;
  int count;
};
TGeqCentres driveRackGeqCentres(int model);

// Code 45: one output equaliser.
class TDriveRackEQComponent : public TDriveRackBlock {
 public:
  void showTo(TOptimizerParts& parts) override { parts.driveRackEQ(*this); }
  struct TCData : TDriveRackChannel {
    std::uint8_t eqMode480 = 0;    // 0 "Constant Q" .. 3 "Adaptive Q + shelf"
    std::uint8_t eqMode240Lo = 0;  // 0 "Low bell", 1 "Low shelf"
    std::uint8_t eqMode240Hi = 0;  // 0 "High bell", 1 "High shelf"
    std::uint8_t eqMode260 = 0;    // 0 "Bell", 1 "High shelf", 2 "Low shelf", 3 "High/Low shelf"
    std::uint8_t eqPrePost = 0;
    std::uint8_t eqType = 0;
  };
  static constexpr int PEQ_COUNT = 9;
  static constexpr int GEQ_COUNT = 31;

  TDriveRackEQComponent(int scale, TGenFilter* project);
  ~TDriveRackEQComponent() override;

  void storeValues(int i) override;
  void restoreValues(int i) override;
  // The set-up: band kinds by model and mode, graphic centres, then snapToDevice.
  void applyModel() override;
  void snapToDevice() override;
  // In graphic-equaliser mode (a block type other than 0) the graphic bands
  // of the model's centre table are the ones in use, gain only.
  bool graphicMode() const { return data[0].eqType != 0; }
  int graphicBandsInUse() const;

  TDspResponse& eq = part_;
  std::unique_ptr<TDriveRackEQ> peq[PEQ_COUNT];
  std::unique_ptr<TDriveRackEQ> geq[GEQ_COUNT];
  int bandsInUse = 4;
  TRecordPair<TCData> data;

 protected:
  void computeParts(const std::complex<double>* jOmega) override;
  void partLines(std::vector<std::string>& report, std::vector<TValueLine>& symbol) const override;
  void saveKind(TextFile& f) const override;
  void saveParts(TextFile& f) const override;
  bool loadKind(std::string& line) override;
  void loadParts(std::string& line, TextFile& f) override;
};

// Factory entries for the codes 44 and 45.
TComponentBase* makeDriveRackXOComponent(int code, TGenFilter* project);
TComponentBase* makeDriveRackEQComponent(int code, TGenFilter* project);

// The crossover output's and the output equaliser's facts, registered with their factories.
inline constexpr TKindTraits DRIVERACK_XO_KIND_TRAITS = [] {
  TKindTraits t = channelBlockTraits();
  t.name = "driverackxo";
  t.palette = {1, 9, "DriverRack260oBtn", "DR XO", "dbx Pro DriveRack Crossover"};
  t.reportOrder = 10;
  return t;
}();
inline constexpr TKindTraits DRIVERACK_EQ_KIND_TRAITS = [] {
  TKindTraits t = channelBlockTraits();
  t.name = "driverackeq";
  t.palette = {1, 8, "DriverRack260iBtn", "DR EQ", "dbx Pro DriveRack Equalizer"};
  t.reportOrder = 11;
  return t;
}();

// Registers both kinds with their traits.
void registerDriveRackKinds();

}  // namespace trevum
