#pragma once
// What the output-channel blocks of every device model share: a two-pin
// block whose transfer per grid point becomes its output's equation in the
// solver, with gain, delay, polarity and bypass, a cut above the device's
// band, the value lines of its report and symbol, the miniature of its
// level, and the block's common keys in the project file. A kind adds its
// sections' records, lines and sub-blocks through the hooks below.
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "model/active.h"
#include "model/globals.h"
#include "model/kindtraits.h"

namespace trevum {

class TSymbolPlot;

// A transfer with its level and phase per grid point.
struct TDspResponse {
  std::complex<double> H[MAX_POINTS]{};
  double mag[MAX_POINTS]{};
  double phase[MAX_POINTS]{};
};

// H[i] *= r[i] for i below n, without the library's checks for infinite
// parts (which cost more than the product).
void multiplyInto(std::complex<double>* H, const std::complex<double>* r, int n);

// The values every channel record begins with.
struct TDspChannel {
  bool bypass = false;
  bool invert = false;
  double gain = 0;   // dB
  double delay = 0;  // seconds
};

// What sets one kind of channel block apart from another.
struct TDspChannelKind {
  const char* window;   // opened by a click
  double topFrequency;  // above it, every record passes 1e-6
  bool bypassSaved;     // the block's file holds "bypass"; else a block read is never bypassed
  bool bypassShown;     // the report and the symbol show "Bypassed"
};

// A window that edits a channel block. The block tells it as the block is
// destroyed, when the block's own parts are already gone: the window lets go
// of the block (unbinds its controls, closes) and reads nothing of it.
class TChannelWindow {
 public:
  virtual void blockGone() = 0;

 protected:
  ~TChannelWindow() = default;
};

class TDspChannelBlock : public TActiveComponent {
 public:
  ~TDspChannelBlock() override;

  void layout() override;
  void draw(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void report() override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  // Gain and delay, the kind's parts, the cut, the polarity, and (unless in
  // quick mode) levels and phases of every record.
  void compute(const std::complex<double>* jOmega) override;

  // V(out) = H·V(in): the output row is the block's equation.
  TStampPass stampPass() const override { return TStampPass::block; }
  void stamp(TAdmittanceMatrix& m, int index, int row) override;

  // The current record's shared part.
  TDspChannel& channel() { return *channel_; }
  const TDspChannel& channel() const { return *channel_; }
  // The lines the symbol shows below its name, and whether each is bold.
  struct TValueLine {
    std::string text;
    bool bold = false;
  };
  std::vector<TValueLine> valueLines() const;

  TDspResponse total;
  // The miniature of the total's level inside the box in simulate mode.
  std::unique_ptr<TSymbolPlot> plot;
  bool optGain = false;
  bool optDelay = false;
  // The window editing this block; a window that closes first clears it.
  TChannelWindow* openWindow = nullptr;

 protected:
  // `parts`: the records besides the total, each of which multiplies into it.
  TDspChannelBlock(int type, int scale, TGenFilter* project, const TDspChannelKind& kind,
                   std::vector<TDspResponse*> parts);
  // The kind's current record, told by the kind's constructor once its records are made.
  void bindChannel(TDspChannel* current) { channel_ = current; }
  // Multiplies the parts' transfers (set to 1 before) by their sections' responses.
  virtual void computeParts(const std::complex<double>* jOmega) = 0;
  // The sections' lines of the report (with their leading blanks) and of the symbol.
  virtual void partLines(std::vector<std::string>& report, std::vector<TValueLine>& symbol) const = 0;
  // The kind's keys between "optDelay" and "invert", and its sub-blocks.
  virtual void saveKind(TextFile& f) const {}
  virtual void saveParts(TextFile& f) const = 0;
  virtual bool loadKind(std::string& line) { return false; }
  virtual void loadParts(std::string& line, TextFile& f) = 0;

 private:
  TDspChannelKind kind_;
  TDspChannel* channel_ = nullptr;
  std::vector<TDspResponse*> parts_;
};

// In no list of a kind; computed once per grid; its output is an equation row;
// reported among the digital filters.
constexpr TKindTraits channelBlockTraits() {
  TKindTraits t;
  t.computeCount = 1;
  t.equationOutput = true;
  t.reportHeading = "Digital filters:";
  return t;
}

}  // namespace trevum
