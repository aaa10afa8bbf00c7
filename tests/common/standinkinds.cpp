#include "tests/common/standinkinds.h"

// Only the kinds' headers: their traits are constants there, so the model's
// tests stand in for the kinds without linking them.
#include "acoustics/abr.h"
#include "acoustics/baffle.h"
#include "acoustics/box.h"
#include "acoustics/boxload.h"
#include "acoustics/drivercomponent.h"
#include "acoustics/horn.h"
#include "acoustics/klippel.h"
#include "acoustics/port.h"
#include "acoustics/radiation.h"
#include "acoustics/tsdriver.h"
#include "devices/dcx2496.h"
#include "devices/driverackblocks.h"
#include "devices/xta.h"
#include "filters/biquadblock.h"
#include "filters/gscomponent.h"

namespace trevum::testing {

namespace {

// Each stood-in kind with the traits its own file registers.
struct StandIn {
  int code;
  const TKindTraits* traits;
};
constexpr StandIn STAND_INS[] = {
    {COMP_DRIVER, &DRIVER_KIND_TRAITS},
    {COMP_GS, &GS_KIND_TRAITS},
    {COMP_DCX2496, &DCX2496_KIND_TRAITS},
    {COMP_DRIVERACK_XO, &DRIVERACK_XO_KIND_TRAITS},
    {COMP_DRIVERACK_EQ, &DRIVERACK_EQ_KIND_TRAITS},
    {COMP_XTA_XO, &XTA_KIND_TRAITS},
    {COMP_TS_DRIVER, &TS_DRIVER_KIND_TRAITS},
    {COMP_BOX_LOAD, &BOX_LOAD_KIND_TRAITS},
    {COMP_RADIATION, &RADIATION_KIND_TRAITS},
    {COMP_BOX, &BOX_KIND_TRAITS},
    {COMP_PORT, &PORT_KIND_TRAITS},
    {COMP_ABR, &ABR_KIND_TRAITS},
    {COMP_HORN, &HORN_KIND_TRAITS},
    {COMP_KLIPPEL, &KLIPPEL_KIND_TRAITS},
    {COMP_BAFFLE, &BAFFLE_KIND_TRAITS},
    {COMP_DSP_BIQUAD, &BIQUAD_KIND_TRAITS},
};

}  // namespace

TKindTraits standInTraits(int code) {
  for (const StandIn& s : STAND_INS)
    if (s.code == code) return *s.traits;
  return {};
}

bool standInLinksTo(const TComponentBase* self, const TComponentBase* target) {
  if (!self || !target || self == target) return false;
  const TComponentBase* linked = self->linkedComponent();
  if (linked) return linked == target;
  if (self->refNum != target->num) return false;
  const int t = target->type;
  switch (self->type) {
    case COMP_BOX_LOAD: return t == COMP_TS_DRIVER;
    case COMP_PORT:
    case COMP_ABR: return t == COMP_BOX;
    case COMP_RADIATION: return t == COMP_TS_DRIVER || t == COMP_PORT || t == COMP_ABR || t == COMP_HORN;
    default: return false;
  }
}

void standInRegisterIn(TComponentBase* self, TComponentArray& store) {
  store.registerComponent(self);
  if (self->type == COMP_RADIATION && store.all.indexOf(self) >= 0) {
    TComponentBase* linked = self->linkedComponent();
    store.radiators.add(!linked || linked->type == COMP_TS_DRIVER ? self : linked);
  }
  if (self->next) self->next->registerIn(store);
}

TComponentBase* standInRadiate(TComponentBase* self, double phiX, double phiY, int index, int s) {
  switch (self->type) {
    case COMP_DRIVER:
      self->setOffAxisSwitch(s);
      self->computeOffAxis(phiX, phiY, index);
      self->setOffAxisSwitch(0);
      return self;
    case COMP_RADIATION: {
      TComponentBase* source = self->linkedComponent();
      if (!source) return nullptr;
      self->setOffAxisSwitch(s);
      self->computeOffAxis(phiX, phiY, index);
      self->setOffAxisSwitch(0);
      return source->type == COMP_TS_DRIVER ? self : source;
    }
    case COMP_KLIPPEL:
      self->computeOffAxis(phiX, phiY, index);
      return self;
    default:
      return nullptr;
  }
}

TCurve* standInGroupDelay(const TComponentBase* self) {
  if (self->type != COMP_RADIATION) return self->showh[2] ? self->hCurveGDelay : nullptr;
  const TComponentBase* source = self->linkedComponent();
  if (!source) return nullptr;
  const bool show = source->type == COMP_TS_DRIVER ? self->showh[2] : source->showh[2];
  return show ? source->hCurveGDelay : nullptr;
}

void registerStandInTraits() {
  for (const StandIn& s : STAND_INS) registerComponentKind(s.code, nullptr, *s.traits);
}

}  // namespace trevum::testing
