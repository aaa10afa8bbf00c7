/*
 * Models the enclosure's air as a two-pin acoustic element. Four parameters (volume, filling and
 * the two loss quality factors) give a compliance, and from it an impedance per grid point.
 * compute is also where every component linked to this box is retuned. After the solve,
 * takeSolution keeps the pressure level across the pins. The file block adds the sum-volume lock
 * and the pressure pen after the shared parameter block.
 */
#include "acoustics/box.h"

#include <cmath>
#include <vector>

#include "model/componentarray.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/solver.h"

namespace trevum {

namespace {

// Every parameter built here shows on the schematic; only those asked for appear in the group
// grid. Below, that is the volume alone, which is also the only one the optimizer may move.
TComp param(TComponentBase* o, const char* name, double val, double lo, double hi, const char* fmt,
            const char* fmtSmall, const char* unit, double scale, bool opt, bool inGroups) {
  TComp c(o, 5, name, val, lo, hi, fmt, fmtSmall, unit, scale);
  c.opt = opt;
  c.showOnSchematic = true;
  c.showInGrid = inGroups;
  return c;
}

}  // namespace

TBoxComponent::TCData::TCData(TComponentBase* o)
    : V(param(o, "V", 0.001, 1e-7, 100, "%1.4f", "%1.5f", "l", 1000, true, true)),
      fill(param(o, "fill", 0, 0, 100, "%1.0f", "%1.0f", "%", 100, false, false)),
      Qb(param(o, "Qb", 100, 0.01, 1000, "%1.2f", "%1.2f", "", 1, false, false)),
      Ql(param(o, "Ql", 100, 0.01, 1000, "%1.2f", "%1.2f", "", 1, false, false)) {}

TBoxComponent::TBoxComponent(int s, TGenFilter* p) : TAcousticTwoPin(COMP_BOX, s, p, "TBoxConfig"), data(this) {
  halfLength = 2;
  linking = false;
  for (TComp* c : {&data.V, &data.fill, &data.Qb, &data.Ql}) addParam(c);
  // Seeds the store slot with the constructed values, so a restore before any store gives the
  // defaults back.
  stored = {data.V.val, data.fill.val, data.Qb.val, data.Ql.val};
  nickName = cformat("Box %d", num);
  pressureCurve = makeCurve(pressure.data(), 2);
  setPicture({{{-8, 8}, {8, -8}}});
  updateCurveNames();
}

TComponentBase* makeBoxComponent(int, TGenFilter* project) { return new TBoxComponent(COMPONENT_SCALE, project); }

void TBoxComponent::storeValues(int i) {
  // Only slot 1 is kept; store and restore ignore any other slot number.
  if (i == 1) stored = {data.V.val, data.fill.val, data.Qb.val, data.Ql.val};
}

void TBoxComponent::restoreValues(int i) {
  if (i != 1) return;
  data.V.val = stored[0];
  data.fill.val = stored[1];
  data.Qb.val = stored[2];
  data.Ql.val = stored[3];
}

void TBoxComponent::updateCurveNames() { pressureCurve->name = nickName; }

// Filling raises the compliance linearly: at fill 1 it is 1.2 times that of the empty volume. V =
// 0.001 with no fill gives 0.001/142000 ≈ 7.04e-9.
double TBoxComponent::compliance() const { return (1 + 0.2 * data.fill.val) * data.V.val / 142000; }

void TBoxComponent::compute(const cplx* jOmega) {
  const double C = compliance();
  // Gathered first: a port's retuning resolves its link and rebuilds the lists.
  std::vector<TAcousticTwoPin*> dependants;
  if (project && project->components)
    for (TComponentBase* c : project->components->all)
      if (c != this && c->linkedComponent() == this)
        if (auto* d = dynamic_cast<TAcousticTwoPin*>(c)) dependants.push_back(d);
  for (TAcousticTwoPin* d : dependants) d->followBox();
  // Without a frequency grid, only the linked components are retuned.
  if (!jOmega) return;
  const double qb = data.Qb.val, ql = data.Ql.val;
  // Only every getPointStep()-th point is written; the points between keep what they held.
  for (int i = 0; i < getNumPoints(); i += getPointStep()) {
    const double w = jOmega[i].imag();
    // Leakage is a conductance ωC/Ql beside the susceptance ωC; absorption is then added in series
    // as the resistance 1/(ωC·Qb). With Ql and Qb at 100, each loss term is about a hundredth of
    // the reactance 1/(ωC).
    const cplx y(w * C / ql, w * C);
    putImpedance(i, complexDivide(1.0, y) + 1.0 / (w * C * qb), impedance.data());
  }
}

void TBoxComponent::takeSolution(const cplx* s, int i) {
  // A missing solution or an index outside the arrays leaves the stored levels unchanged.
  if (!s || i < 0 || i >= MAX_POINTS) return;
  pressure[std::size_t(i)] = levelDb(magnitude(pinValue(s, 1) - pinValue(s, 2)));
}

void TBoxComponent::save(TextFile& f) {
  TBoxComponentBase::save(f);
  f.line("    lockSumVolume=%d", int(lockSumVolume));
  writePen(f, "    pressure", pressureCurve->pen);
  closeBlock(f);
}

void TBoxComponent::load(TextFile& f) {
  TBoxComponentBase::load(f);
  // Runs right after the base block has read the parameters, before the box's own lines are read.
  clampParams();
  std::string line;
  // Reads the box's own lines up to the block's closing line; a line that is not the lock flag is
  // offered to the pen reader.
  while (f.readLine(line)) {
    if (isBlockEnd(line, " }")) break;
    if (readBool(line, "lockSumVolume", lockSumVolume)) continue;
    readPen(line, "pressure", pressureCurve->pen);
  }
  // Loading may have changed the nickname, so the curve takes it again.
  updateCurveNames();
}

void registerBoxKind() { registerComponentKind(COMP_BOX, makeBoxComponent, BOX_KIND_TRAITS); }

}  // namespace trevum
