/*
 * Presents a linked Thiele/Small driver's rear air load to the network. When linked, impedance
 * points at the driver's airLoad array; otherwise it points at an own array of ones. stamp adds
 * 1/Z between pins 1 and 2 at each grid index. Only drivers are accepted as link targets.
 */
#include "acoustics/boxload.h"

#include <cmath>

#include "acoustics/tsdriver.h"
#include "model/componentarray.h"
#include "model/grammar.h"
#include "model/solver.h"

namespace trevum {

TBoxLoadComponent::TBoxLoadComponent(int s, TGenFilter* p)
    : TAcousticTwoPin(COMP_BOX_LOAD, s, p, "TBoxLConfig"), impedance(ownImpedance.data()) {
  keepClearedLink = true;
  nAnchors = 1;
  showParam = false;
  ownImpedance.fill(1.0);
  nickName = cformat("Box load Z %d", num);
  setPicture({{{-6, 6}, {6, 6}, {-6, -6}, {6, -6}}});
}

TComponentBase* makeBoxLoadComponent(int, TGenFilter* project) {
  return new TBoxLoadComponent(COMPONENT_SCALE, project);
}

bool TBoxLoadComponent::isLinkTarget(const TComponentBase* c) const {
  return dynamic_cast<const TTSDriverComponent*>(c);
}

void TBoxLoadComponent::resolveLinks(bool chain) {
  // The base resolves only this component; chaining to the next one waits until the pointer below
  // is updated.
  TAcousticTwoPin::resolveLinks(false);
  auto* d = dynamic_cast<TTSDriverComponent*>(refComponent);
  // Re-pointed on every resolve, so a removed or retargeted link falls back to the own array.
  impedance = d ? d->airLoad.data() : ownImpedance.data();
  if (chain && next) next->resolveLinks(true);
}

void TBoxLoadComponent::dropLinkTo(const TComponentBase* target) {
  TAcousticTwoPin::dropLinkTo(target);
  // Losing the driver points back to the own array at once, so no stale driver array is read.
  if (!refComponent) impedance = ownImpedance.data();
}

TBoxLoadComponent::cplx TBoxLoadComponent::impedanceAt(int i) const {
  // An out-of-range index or a missing array gives 1 + 0j.
  return i >= 0 && i < MAX_POINTS && impedance ? impedance[i] : cplx(1.0);
}

void TBoxLoadComponent::stamp(TAdmittanceMatrix& m, int index, int) {
  if (index < 0 || index >= MAX_POINTS) return;
  const cplx y = complexDivide(1.0, impedanceAt(index));
  // If the division yields a non-finite part, 0 is stamped instead, adding nothing between the
  // pins at that point.
  m.addAdmittance(*this, 1, 2, std::isfinite(y.real()) && std::isfinite(y.imag()) ? y : cplx(0.0));
}

void TBoxLoadComponent::save(TextFile& f) {
  TBoxComponentBase::save(f);
  f.line("    refNum=%d", refNum);
  f.line("    showRef=%d", int(showRef));
  closeBlock(f);
}

void TBoxLoadComponent::load(TextFile& f) {
  TBoxComponentBase::load(f);
  std::string line;
  while (f.readLine(line)) {
    if (isBlockEnd(line, " }")) break;
    if (readInt(line, "refNum", refNum)) continue;
    readBool(line, "showRef", showRef);
  }
}

void registerBoxLoadKind() { registerComponentKind(COMP_BOX_LOAD, makeBoxLoadComponent, BOX_LOAD_KIND_TRAITS); }

}  // namespace trevum
