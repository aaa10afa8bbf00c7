#pragma once
// The analog sections of the transfer-function block: low- and high-pass of
// order 1 to 8, peak/notch, first-order shelving boosts, the second-order
// HP/LP equaliser and the first-order allpass. Each multiplies the block
// gain into its response.
#include <memory>
#include <string>
#include <vector>

#include "filters/gsbase.h"
#include "model/comp.h"

namespace trevum {

class TComponentBase;

// Types 0 "LP filter" and 1 "HP filter": second-order parts (fc[k], Q[k])
// for k < N/2 and, for odd N, fc[N/2] as a first-order part.
struct LpHpData {
  explicit LpHpData(TComponentBase* owner);
  void copyFrom(const LpHpData& d);
  std::unique_ptr<TComp> fc[4];  // "fc[1]" .. "fc[4]"
  std::unique_ptr<TComp> Q[4];   // "Q[1]" .. "Q[4]"
  int N = 3;
  double fcMult = 1000;  // Hz; fc can be shown as ratios to it
  bool useFcMult = false;
};

class LpHp : public GsRecords<GsBase, LpHpData> {
 public:
  static constexpr int MAX_ORDER = 8;

  explicit LpHp(TGsComponent* owner) : GsRecords(owner) {}
  void fillGrid(TStringGrid& grid, int& gridRow, bool listMode, TGridBox* boxes) override;
  bool gridKeyDown(int gridRow, int key, bool listMode) override;
  bool valuePopup(int gridRow, bool listMode, TParamPopup& r) override;
  bool boundsPopup(int gridRow, HWND notify, TParamPopup& r) override;
  void save(TextFile& f) override;
  void load(std::string& line, TextFile& f) override;
  void compute() override;
  void draw(TCanvas& c, TPoint& pos) override;
  void report() override;
  int getNumParams() const override { return order() + 1; }
  TComp* getOptParam(int i, bool all) override;
  double* jointFcMultiplier() override { return optFcMult && current().useFcMult ? &current().fcMult : nullptr; }

  // N within 1 .. MAX_ORDER.
  int order() const;

  bool highPass = true;
  // The optimizer moves every fc jointly with fcMult; not part of the records.
  bool optFcMult = false;

 private:
  // Parameter p of the rows: fc[p/2] for even p, Q[p/2] for odd p; null past the order.
  TComp* paramOf(int p);
};

// Type 2: a second-order peak (K >= 1) or notch (K < 1) at fo.
struct PeakNotchData {
  explicit PeakNotchData(TComponentBase* owner);
  void copyFrom(const PeakNotchData& d);
  TComp fo, K, Q;
};

class PeakNotch : public GsRecords<GsParamSection, PeakNotchData> {
 public:
  explicit PeakNotch(TGsComponent* owner) : GsRecords(owner) {}
  void save(TextFile& f) override;
  void load(std::string& line, TextFile& f) override;
  void compute() override;
  void report() override;

 protected:
  int paramCount() const override { return 3; }
  std::vector<TParamRow> rows(bool listMode) override;
  std::string gridCaption() override;
};

// Types 3 "1st order Treble boost" and 4 "1st order Bass boost".
struct BoostData {
  explicit BoostData(TComponentBase* owner);
  void copyFrom(const BoostData& d);
  TComp f, K;
};

class Boost : public GsRecords<GsParamSection, BoostData> {
 public:
  explicit Boost(TGsComponent* owner) : GsRecords(owner) {}
  void save(TextFile& f) override;
  void load(std::string& line, TextFile& f) override;
  void compute() override;
  void report() override;
  bool treble = true;

 protected:
  int paramCount() const override { return 2; }
  std::vector<TParamRow> rows(bool listMode) override;
  std::string gridCaption() override;
};

// Type 5: a second-order high-pass (fo, Qo) turned into one at (fp, Qp).
struct HpLpEQData {
  explicit HpLpEQData(TComponentBase* owner);
  void copyFrom(const HpLpEQData& d);
  TComp fo, Qo, fp, Qp;
};

class HpLpEQ : public GsRecords<GsParamSection, HpLpEQData> {
 public:
  explicit HpLpEQ(TGsComponent* owner) : GsRecords(owner) {}
  void save(TextFile& f) override;
  void load(std::string& line, TextFile& f) override;
  void compute() override;
  void report() override;

 protected:
  int paramCount() const override { return 4; }
  std::vector<TParamRow> rows(bool listMode) override;
  std::string gridCaption() override { return "HP/LP eq."; }
};

// Type 6: magnitude 1, phase -2·atan(f/fc).
struct Allpass1Data {
  explicit Allpass1Data(TComponentBase* owner);
  void copyFrom(const Allpass1Data& d);
  TComp f;
};

class Allpass1 : public GsRecords<GsParamSection, Allpass1Data> {
 public:
  explicit Allpass1(TGsComponent* owner) : GsRecords(owner) {}
  void save(TextFile& f) override;
  void load(std::string& line, TextFile& f) override;
  void compute() override;
  void report() override;
  // f at every position above 0.
  TComp* getOptParam(int i, bool all) override;

 protected:
  int paramCount() const override { return 1; }
  std::vector<TParamRow> rows(bool listMode) override;
  std::string gridCaption() override { return "Allpass 1"; }
};

}  // namespace trevum
