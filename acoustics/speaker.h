#pragma once
// One loudspeaker unit described by measured data: its sound pressure (with
// optional off-axis sections), impedance and extra transfer function, its
// position, direction, scaling, delay and directivity model, and the
// per-point arrays through which the measured-driver component computes its
// output. The second unit of a setup may borrow the first unit's data.
#include <complex>
#include <cstdint>
#include <memory>
#include <string>

#include "acoustics/diffraction.h"
#include "acoustics/offaxis.h"
#include "model/data.h"

namespace trevum {

class TComponentBase;
class TCurve;
class TDriver;
class TGenFilter;
class TMainFormBase;
class TextFile;

class TSpeaker {
 public:
  using cplx = std::complex<double>;
  // Longest file name a unit keeps.
  static constexpr std::size_t NAME_CHARS = 299;

  explicit TSpeaker(TDriver* owner);
  ~TSpeaker();
  TSpeaker(const TSpeaker&) = delete;
  TSpeaker& operator=(const TSpeaker&) = delete;

  std::unique_ptr<TData> splData;  // kind 0; keeps dShape and splSmoooth
  TSpeaker* splSource;
  std::unique_ptr<TData> impData;  // kind 1, ohms
  TSpeaker* impSource;
  TDriver* owner;
  std::unique_ptr<TData> tFuncData;  // kind 0
  bool tFuncEnable = false;
  double tFuncOffset = 1;
  double* unitMag = nullptr;    // dB
  double* unitPhase = nullptr;  // degrees
  cplx* smoothedSpl = nullptr;
  cplx* unitOutput = nullptr;
  cplx* diffractionTerm = nullptr;
  cplx* unitInput = nullptr;
  std::unique_ptr<TCurve> hCurveMag;
  std::unique_ptr<TDiffraction::TState> diffractionState;
  std::uint8_t offAxisModel = 0;  // 0 piston, 1 imported text, 2 imported polar export
  std::unique_ptr<TOffAxis> offAxis;
  double dX = 0, dY = 0, dZ = 0;  // m; dZ positive away from the listener
  double phiX = 0, phiY = 0;      // degrees
  double radius = 0.01;           // m; width of a rectangular piston
  double height = 0.01;           // m
  double scSPL = 1;
  double scImp = 1;
  double delay = 0;  // s
  bool splAs1 = true;
  bool impAs1 = true;
  bool enPhaseLag = true;

  // The unit's sub-block of a "Driver" block.
  void save(TextFile& f) const;
  // Reads up to the sub-block's closing line, then loads the data files
  // that were valid when saved and the off-axis file.
  void load(TextFile& f);
  // smoothedSpl from the SPL source's data and its smoothing choice.
  void smoothSpl();
  // Half width of the smoothing window for a choice on a grid whose first
  // two frequencies are f0 and f1, at most what nPoints can hold.
  static int smoothingHalfWidth(int choice, double f0, double f1, int nPoints);
  // The imported off-axis factor at f (Hz) and two angles (radians): this
  // unit's own data, or the first unit's when this one borrows it or has none.
  cplx offAxisAt(double f, double aH, double aV) const;

  // The component the unit belongs to, its project and main window; null in a bare setup.
  TComponentBase* component() const;
  TGenFilter* project() const;
  TMainFormBase* mainForm() const;

 private:
  // Arrays made here when no pool lends them.
  std::unique_ptr<double[]> ownReal_;
  std::unique_ptr<cplx[]> ownComplex_;
};

}  // namespace trevum
