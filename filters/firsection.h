#pragma once
// Type 12 "Digital FIR": a linear-phase FIR of N taps designed by frequency
// sampling on a 131072-point grid: an ideal band (pass, low, high or stop)
// times an optional response file, an inverse FFT, N taps around time zero
// and one of five windows. Its response is the taps' spectrum, with or
// without the delay of half the length. No rows, no stored copies, no gain.
#include <complex>
#include <cstdint>
#include <string>

#include "filters/gsbase.h"
#include "filters/importedsection.h"
#include "model/globals.h"

namespace trevum {

class FIR : public GsBase {
 public:
  static constexpr int MAX_TAPS = 4097;
  static constexpr int DESIGN_SIZE = 131072;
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

}  // namespace trevum
