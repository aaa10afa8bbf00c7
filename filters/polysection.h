#pragma once
// Types 7 "B(s)/A(s) Matlab analog directform" and 8 "B(z)/A(z) Matlab
// digital directform": numerator and denominator coefficients typed as text,
// highest power first in s, or z^0 first in z^-1. The response replaces the
// block's; the block gain does not apply.
#include <string>

#include "filters/gsbase.h"

namespace trevum {

class TComponentBase;

struct BAMatlabData {
  static constexpr int MAX_COEFFS = 100;
  static constexpr std::size_t MAX_TEXT = 999;

  explicit BAMatlabData(TComponentBase*) {}
  // The values and texts; the numbers are parsed again from the texts.
  void copyFrom(const BAMatlabData& d);
  double _fo = 1.0;     // frequency scale of the analog type
  double _fs = 44100;   // sample rate of the digital type, Hz
  bool useGlobalFs = false;
  std::string aCoeffsS;  // denominator as typed
  std::string bCoeffsS;  // numerator as typed
  double bValues[MAX_COEFFS] = {};
  double aValues[MAX_COEFFS] = {};
  int nB = 0;
  int nA = 0;
};

class BAMatlab : public GsRecords<GsBase, BAMatlabData> {
 public:
  explicit BAMatlab(TGsComponent* owner) : GsRecords(owner) {}
  void restoreValues(int i) override;
  void save(TextFile& f) override;
  void load(std::string& line, TextFile& f) override;
  void compute() override;
  void report() override;

  // bValues/nB and aValues/nA from the two texts.
  void parseCoefficients();
  // The rate the digital type runs at: the project's under useGlobalFs.
  double sampleRate() const;
};

}  // namespace trevum
