#pragma once
// The DriveRack output-channel blocks: a crossover output (code 44) with a
// high-pass and a low-pass section, and an output equaliser (code 45) with
// parametric and graphic bands. Both are two-pin blocks whose transfer per
// grid point becomes their output's equation in the solver; what they share
// (gain, delay, polarity, bypass, the cut above 24 kHz, the value lines and
// the block's common keys) lives in TDriveRackBlock.
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/driverack.h"
#include "model/active.h"
#include "model/globals.h"

namespace trevum {

// A transfer with its level and phase per grid point.
struct TDspResponse {
  std::complex<double> H[MAX_POINTS]{};
  double mag[MAX_POINTS]{};
  double phase[MAX_POINTS]{};
};

// The values both channel records begin with.
struct TDriveRackChannel {
  bool bypass = false;  // never saved: a block read from a file passes its filters
  bool invert = false;
  double gain = 0;   // dB
  double delay = 0;  // seconds
  std::uint8_t model = 0;
};

class TDriveRackBlock : public TActiveComponent {
 public:
  ~TDriveRackBlock() override;

  void layout() override;
  void draw(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void report() override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  // Fills `total` and the sections' part (Algorithms of the blocks).
  void compute(const std::complex<double>* jOmega) override;

  // V(out) = H·V(in): the output row is the block's equation.
  TStampPass stampPass() const override { return TStampPass::block; }
  void stamp(TAdmittanceMatrix& m, int index, int row) override;

  // The sections or bands take the block's model, their ranges, and all
  // values are put on the grids.
  virtual void applyModel() = 0;
  virtual void snapToDevice() = 0;
  // Block gain: ±20 dB in 0.5 dB steps; the probe moves it by ±x unsnapped.
  void snapGain();
  void stepGain(bool up, double x);

  // The current record's shared part.
  TDriveRackChannel& channel() { return *channel_; }
  const TDriveRackChannel& channel() const { return *channel_; }
  // The lines the symbol shows below its name, and whether each is bold.
  struct TValueLine {
    std::string text;
    bool bold = false;
  };
  std::vector<TValueLine> valueLines() const;

  TDspResponse total;
  bool optGain = false;
  bool optDelay = false;

 protected:
  // `current` is the kind's current record.
  TDriveRackBlock(int type, int scale, TGenFilter* project, const char* window, TDriveRackChannel* current);
  // Multiplies the part's transfer by the sections' responses.
  virtual void computeParts(const std::complex<double>* jOmega, std::complex<double>* H) = 0;
  // The sections' lines of the report (with their leading blanks) and of the symbol.
  virtual void partLines(std::vector<std::string>& report, std::vector<TValueLine>& symbol) const = 0;
  // The kind's keys between the model and "invert", and its sub-blocks.
  virtual void saveKind(TextFile& f) const {}
  virtual void saveParts(TextFile& f) const = 0;
  virtual bool loadKind(std::string& line) { return false; }
  virtual void loadParts(std::string& line, TextFile& f) = 0;

  TDspResponse part_;

 private:
  const char* window_;
  TDriveRackChannel* channel_;
};

// Code 44: one crossover output.
class TDriveRackXOComponent : public TDriveRackBlock {
 public:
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
  TCData data[2];

 protected:
  void computeParts(const std::complex<double>* jOmega, std::complex<double>* H) override;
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

  TDspResponse& eq = part_;
  std::unique_ptr<TDriveRackEQ> peq[PEQ_COUNT];
  std::unique_ptr<TDriveRackEQ> geq[GEQ_COUNT];
  int bandsInUse = 4;
  TCData data[2];

 protected:
  void computeParts(const std::complex<double>* jOmega, std::complex<double>* H) override;
  void partLines(std::vector<std::string>& report, std::vector<TValueLine>& symbol) const override;
  void saveKind(TextFile& f) const override;
  void saveParts(TextFile& f) const override;
  bool loadKind(std::string& line) override;
  void loadParts(std::string& line, TextFile& f) override;
};

// Factory entries for the codes 44 and 45.
TComponentBase* makeDriveRackXOComponent(int code, TGenFilter* project);
TComponentBase* makeDriveRackEQComponent(int code, TGenFilter* project);
// Registers both kinds with their traits.
void registerDriveRackKinds();

}  // namespace trevum
