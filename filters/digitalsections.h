#pragma once
// The digital sections of the transfer-function block: type 10, pole and
// zero pairs placed in the z-plane, and type 11, one biquad of seven kinds
// with its coefficients rounded to a fixed-point word length when asked.
// Both evaluate on the unit circle at a rate of their own or the project's
// and multiply the block gain into their response.
#include <memory>
#include <string>
#include <vector>

#include "filters/biquaddesign.h"
#include "filters/gsbase.h"
#include "model/comp.h"

namespace trevum {

class TComponentBase;

// Type 10 "Digital Pole-Zero".
struct PoleZeroDData {
  explicit PoleZeroDData(TComponentBase* owner);
  // The sixteen values only: the rate and its switch stay.
  void copyFrom(const PoleZeroDData& d);
  std::unique_ptr<TComp> pF[4];  // "P[1] F" .. pole angles as fractions of the rate
  std::unique_ptr<TComp> zF[4];  // "Z[1] F" ..
  std::unique_ptr<TComp> pR[4];  // "P[1] r" .. pole radii, below 1
  std::unique_ptr<TComp> zR[4];  // "Z[1] r" ..
  int numParams = 16;
  double fs = 44100;
  bool useGlobalFs = false;
};

class PoleZeroD : public GsRecords<GsParamSection, PoleZeroDData> {
 public:
  static constexpr int PAIRS = 8;  // 0 .. 3 poles, 4 .. 7 zeros

  explicit PoleZeroD(TGsComponent* owner) : GsRecords(owner) {}
  void save(TextFile& f) override;
  void load(std::string& line, TextFile& f) override;
  void compute() override;
  // The symbol shows the block's gain line only.
  void draw(TCanvas&, TPoint&) override {}
  void report() override;
  TComp* getOptParam(int i, bool all) override;

  // The rate in use: the project's with useGlobalFs, else the section's.
  double rate() const;
  // Parameter j of the rows: pair j/2's angle for even j, its radius for odd j; null outside 0 .. 15.
  TComp* paramAt(int j);

 protected:
  int paramCount() const override { return 16; }
  std::vector<TParamRow> rows(bool listMode) override;
  // The caption stays as it was.
  std::string gridCaption() override { return caption; }
};

// Type 11 "Digital Bi-Quad".
struct BiQuadDData {
  explicit BiQuadDData(TComponentBase* owner);
  // Everything but the sub-type.
  void copyFrom(const BiQuadDData& d);
  signed char biQuadType = BQ_LOWPASS;
  TComp fo, fp1, fp2, Q, Qp1, Qp2, K, S;
  int Nf = 1;
  double _fs = 44100;
  bool useGlobalFs = false;
  int nBits = -1;  // -1: no quantisation
  int Qval = 4;    // kept with the section; nothing computes with it
};

class BiQuadD : public GsRecords<GsParamSection, BiQuadDData> {
 public:
  explicit BiQuadD(TGsComponent* owner);
  void save(TextFile& f) override;
  void load(std::string& line, TextFile& f) override;
  void compute() override;
  void updateParamList() override;
  void draw(TCanvas& c, TPoint& pos) override;
  void report() override;
  std::string subTitle() const override;
  void restoreValues(int i) override;

  // Rounds a group of count values to the word length n, on one scale of a
  // power of two above the largest magnitude; n = -1 leaves them.
  static void quantize(double* values, int n, int count);
  // The rate in use: the project's with useGlobalFs, else the section's.
  double rate() const;

  // The last design: b[0] = a[0] = 1 unless b0 or a0 was 0.
  double a[3] = {1, 0, 0};
  double b[3] = {1, 0, 0};
  double g = 1;
  // The parameters of the rows after the gain row, chosen by
  // updateParamList (the section base's rows() names its grid rows).
  TComp* paramRows[4] = {};

  // The current record's parameters and sub-type as the designs take them.
  TBiquadParams params();

 protected:
  int paramCount() const override { return rowCount_; }
  std::vector<TParamRow> rows(bool listMode) override;
  std::string gridCaption() override;

 private:
  int rowCount_ = 1;
};

}  // namespace trevum
