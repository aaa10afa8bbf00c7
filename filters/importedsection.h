#pragma once
// Type 9 "Transfer function from .txt file": a response file read onto the
// grid at every computation, with a level offset, a delay and a level floor,
// used as it is, inverted (subtract mode), as magnitude only or as phase
// only. The FIR design takes the same record as its additional response.
#include <complex>
#include <cstdint>
#include <memory>
#include <string>

#include "filters/gsbase.h"
#include "model/data.h"

namespace trevum {

class TComponentBase;
class TGenFilter;

// On a match the value is taken only when finite.
bool readFiniteDouble(std::string& line, std::string_view key, double& v);

struct TResponseFileData {
  explicit TResponseFileData(TComponentBase* owner);
  // The settings and the file's name; the file is read again by its user.
  void copyFrom(const TResponseFileData& d);

  // normaliser·10^(offset/20)·e^(-j2πf·delay)·D at grid indexes 0, step, ...
  // below n, floored at 10^(minLevel/20), inverted in subtract mode (where
  // the delay stays a delay), then reduced to magnitude or phase.
  void shape(const double* freq, int n, int step, double normaliser, std::complex<double>* out) const;
  // The file's value at i; 1 while no file was read.
  std::complex<double> fileValue(int i) const;
  // 1/RMS of the file's magnitude over the first n indexes, 1 when that is 0.
  double normaliser(int n) const;
  // No file chosen: the name holds "*.txt".
  bool noFile() const { return tFunc->fName.find("*.txt") != std::string::npos; }

  // The keys from "offset" to "tFunc", the name relative to the project's folder.
  void save(TextFile& f, const TGenFilter* project) const;
  bool load(std::string& line, TextFile& f, const TGenFilter* project);
  // offset, min level, mode and magnitude/phase lines; `indent` before the last.
  void reportSettings(const TGsComponent& block, const std::string& indent) const;

  std::unique_ptr<TData> tFunc;  // kind 0: levels in dB
  double offset = 0;             // dB
  double minLevel = -200;        // dB
  bool subtract = false;
  double delay = 0;              // s
  std::int8_t magPhase = 0;      // 0 magnitude and phase, 1 magnitude only, 2 phase only
  bool normalize = false;
};

class TFuncImported : public GsRecords<GsBase, TResponseFileData> {
 public:
  explicit TFuncImported(TGsComponent* owner) : GsRecords(owner) {}
  void fillGrid(TStringGrid& grid, int& gridRow, bool listMode, TGridBox* boxes) override;
  void restoreValues(int i) override;
  void save(TextFile& f) override;
  void load(std::string& line, TextFile& f) override;
  void compute() override;
  void report() override;
};

}  // namespace trevum
