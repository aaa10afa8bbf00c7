#pragma once
// What the box, port, passive radiator and box load share: two pins on the
// horizontal axis, an acoustic impedance the solver stamps as one admittance
// between them, a link by number to one component of a target kind, the link
// line, the click that opens the kind's window and the report lines.
#include <array>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "acoustics/boxcomponentbase.h"
#include "model/globals.h"

namespace trevum {

class TAcousticTwoPin : public TBoxComponentBase {
 public:
  using cplx = std::complex<double>;

  // `window` is the configuration window a click opens.
  TAcousticTwoPin(int type, int scale, TGenFilter* project, const char* window);
  ~TAcousticTwoPin() override;

  void resolveLinks(bool chain) override;
  void collectLinks(TLinkPairs& links) override;
  void renumberLinks(TLinkPairs& links) override;
  bool linksTo(const TComponentBase* c) const override;
  void dropLinkTo(const TComponentBase* target) override;
  void drawLink(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override { return leftClick(control, x, y); }
  void report() override;

  TStampPass stampPass() const override { return TStampPass::admittance; }
  void stamp(TAdmittanceMatrix& m, int index, int row) override;
  const cplx* plainAdmittance() const override { return admittance.data(); }

  // A box this component links to was recomputed: its derived values follow.
  virtual void followBox() {}

  bool showRef = false;
  // 1/Z of the kind's impedance per grid point, what the solver enters.
  std::array<cplx, MAX_POINTS> admittance{};

 protected:
  // Whether `c` is of the kind this one links to.
  virtual bool isLinkTarget(const TComponentBase* c) const { return false; }
  // The lines between the name and the parameter lines.
  virtual void reportKindLines() {}
  // Stores z at grid index i in `to` and its reciprocal in `admittance`.
  void putImpedance(int i, cplx z, cplx* to);
  // The node value of a pin in a solution vector (0 on ground).
  cplx pinValue(const cplx* solution, int pin) const;
  // After reading a block: every parameter back within its bounds (a
  // non-finite value takes its lower bound).
  void clampParams();
  // The symbol drawn horizontally (rot 0) and vertically (rot 1): a frame of
  // the symbol's size with the kind's strokes, in pixels from the origin.
  void setPicture(std::vector<std::vector<TPointD>> strokes);
  // A curve over `values` with the global point count and step, layer 3.
  TCurve* makeCurve(double* values, int width);
  // The magnitude, phase and group-delay curves a linked radiation component
  // fills (port, passive radiator), over the third to fifth real arrays, and
  // the kind's own curve beside them.
  TCurve* makeRadiatedCurves(double* own);
  // Names them "%s, mag", "%s, phase", the name and the name.
  void nameRadiatedCurves();
  // Pens of those four curves under the given keys.
  void writeRadiatedPens(TextFile& f, const char* const keys[4]);
  bool readRadiatedPens(std::string& line, const char* const keys[4]);
  // The lines that close a kind's block.
  static void closeBlock(TextFile& f);
  // Links to another component at all (a box links to nothing).
  bool linking = true;
  // A cleared link pair leaves refNum alone (box load) or unlinks.
  bool keepClearedLink = false;
  // Resolving rebuilds the project's lists (port, passive radiator).
  bool rebuildOnResolve = false;

 private:
  const char* window_;
  std::vector<std::unique_ptr<TCurve>> curves_;
  TCurve* own_ = nullptr;
};

class TBoxComponent;

// A port or passive radiator: linked to a box, one to four units.
class TBoxMounted : public TAcousticTwoPin {
 public:
  static constexpr int MAX_UNITS = 4;
  using TAcousticTwoPin::TAcousticTwoPin;
  // The linked box, null when none.
  TBoxComponent* box() const;
  // n kept within 1 .. MAX_UNITS.
  static int unitsWithin(int n);

 protected:
  bool isLinkTarget(const TComponentBase* c) const override;
  // Writes "showRef", "combineR" and "showh".
  void writeShowKeys(TextFile& f) const;
  // Tries the keys both kinds share on a line of their block: the link,
  // the unit count, the show flags and the pens.
  bool readMountKeys(std::string& line, int& nUnits, const char* const pens[4]);
};

// The facts the box, port and passive radiator register.
constexpr TKindTraits enclosureTraits() {
  TKindTraits t;
  t.hiddenInWizardGroup = true;
  t.computeCount = 1;
  t.takesSolution = true;
  t.radiating = t.radiatingFamily = true;
  return t;
}
// The last grid index the stride visits, and whether i is it.
int lastVisitedGridIndex();
bool lastVisitedIndex(int i);
// Every value kept within [lo, hi]; a non-finite one takes lo.
double withinBounds(double v, double lo, double hi);

}  // namespace trevum
