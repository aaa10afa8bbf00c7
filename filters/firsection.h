#pragma once
// Type 12 "Digital FIR": a linear-phase FIR of N taps designed by frequency
// sampling on a 131072-point grid: an ideal band (pass, low, high or stop)
// times an optional response file, an inverse FFT, N taps around time zero
// and one of five windows. Its response is the taps' spectrum, with or
// without the delay of half the length. No rows, no stored copies, no gain.
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "filters/gsbase.h"
#include "filters/importedsection.h"
#include "model/globals.h"

namespace trevum {

class TGenFilter;

class FIR : public GsBase {
 public:
  static constexpr int MAX_TAPS = 4097;
  static constexpr int DESIGN_SIZE = 131072;
  // The corners' range in Hz; the upper corner's lowest value.
  static constexpr double FC_MAX = 200000, FC_LP_MIN = 1;
  enum EWindow { WIN_BARTLETT, WIN_HAMMING, WIN_BLACKMAN, WIN_BH67, WIN_BH92, WINDOW_COUNT };

  explicit FIR(TGsComponent* owner);
  void fillGrid(TStringGrid&, int&, bool, TGridBox*) override {}
  void save(TextFile& f) override;
  void load(std::string& line, TextFile& f) override;
  void compute() override;
  void updateParamList() override {}
  void draw(TCanvas& c, TPoint& pos) override;
  void report() override;

  // The rate of the design: the project's under useGlobalFs.
  double sampleRate() const;
  // The window's name ("Hamming", ...).
  std::string windowName() const;
  // The highest upper corner the rate in use takes: half the rate, the last
  // bin of the design (a corner there is still a high-pass up to it).
  double cornerLimit() const;
  // After the rate in use was lowered: a corner above the limit brought down
  // to it, which leaves the design at that rate as it was. True when it moved.
  bool limitCorner();

  int N = 513;         // taps, 1 .. MAX_TAPS
  double fcHp = 500;   // lower edge, Hz; 0 = none
  double fcLp = 1000;  // upper edge, Hz
  double _fs = 48000;
  bool useGlobalFs = false;
  double taps[MAX_TAPS] = {};  // h[-M] .. h[M] at 0 .. 2M, M = N/2
  bool nonCausal = true;
  std::int8_t firWinType = WIN_HAMMING;
  TResponseFileData added;  // the additional transfer function
  std::complex<double> target[MAX_POINTS] = {};

 private:
  // Steps of the design: the target on the whole grid, the ideal spectrum
  // with the target applied, the taps from its inverse transform, the window.
  void fillTarget(int n);
  void idealSpectrum(std::complex<double>* x, double fs, int n) const;
  void tapsFrom(const std::complex<double>* impulse);
  void applyWindow();
  void design(double fs, int n);
};

// The highest upper corner a rate takes (FIR::cornerLimit).
double firCornerLimit(double rate);
// After the project's rate was lowered: the corners of the FIR blocks that use
// it brought within its limit; the nicknames of the blocks whose corner moved.
std::vector<std::string> limitFirCornersToProjectRate(TGenFilter& project);
// What the user is told of corners brought down to `corner`: of the blocks
// named, or of the block whose window shows it when none is.
std::string firCornerLoweredNote(const std::vector<std::string>& blocks, double corner);

}  // namespace trevum
