#include "tests/common/standinkinds.h"

namespace trevum::testing {

namespace {

constexpr int STAND_IN_CODES[] = {COMP_DRIVER,  COMP_GS,       COMP_DCX2496, COMP_DRIVERACK_XO, COMP_DRIVERACK_EQ,
                                  COMP_XTA_XO,  COMP_TS_DRIVER, COMP_BOX_LOAD, COMP_RADIATION,   COMP_BOX,
                                  COMP_PORT,    COMP_ABR,      COMP_HORN,    COMP_KLIPPEL,      COMP_BAFFLE,
                                  COMP_DSP_BIQUAD};

}  // namespace

TKindTraits standInTraits(int code) {
  TKindTraits t;
  switch (code) {
    case COMP_DRIVER:
      t.lists = LIST_MEASURED_DRIVERS | LIST_RADIATORS | LIST_DRIVERS | LIST_CURVE_OWNERS;
      t.computeCount = 1;
      t.passive = true;
      t.notInImpedanceTotal = true;
      t.inDriverSets = true;
      t.excludedFromGroups = true;
      t.maxPerProject = MAX_DRIVERS_PER_KIND;
      t.limitText = "Max number of Driver components reached";
      break;
    case COMP_GS:
      t.lists = LIST_BLOCKS | LIST_GS_BLOCKS;
      t.computeCount = 1;
      t.equationOutput = true;
      break;
    case COMP_DCX2496:
    case COMP_DRIVERACK_XO:
    case COMP_DRIVERACK_EQ:
    case COMP_XTA_XO:
      t.computeCount = 1;
      t.equationOutput = true;
      break;
    case COMP_TS_DRIVER:
      t.boxRole = TBoxRole::unit;
      t.lists = LIST_CURVE_OWNERS | LIST_DRIVERS;
      t.computeCount = 2;
      t.takesSolution = true;
      t.passive = true;
      t.radiating = t.radiatingFamily = true;
      t.inDriverSets = true;
      t.excludedFromGroups = true;
      t.maxPerProject = MAX_DRIVERS_PER_KIND;
      t.limitText = "Max number of TSDriver components reached";
      break;
    case COMP_BOX_LOAD:
      t.boxRole = TBoxRole::boxLoad;
      t.radiatingFamily = t.hiddenInWizardGroup = true;
      break;
    case COMP_RADIATION:
      t.boxRole = TBoxRole::radiation;
      t.takesSolution = true;
      t.radiating = t.radiatingFamily = t.hiddenInWizardGroup = true;
      break;
    case COMP_BOX:
    case COMP_PORT:
    case COMP_ABR:
      if (code == COMP_BOX) t.lists = LIST_BOXES;
      t.boxRole = code == COMP_BOX ? TBoxRole::box : code == COMP_PORT ? TBoxRole::port : TBoxRole::abr;
      t.hiddenInWizardGroup = true;
      [[fallthrough]];
    case COMP_HORN:
      t.computeCount = 1;
      t.takesSolution = true;
      t.radiating = t.radiatingFamily = true;
      break;
    case COMP_KLIPPEL:
      t.lists = LIST_RADIATORS | LIST_CURVE_OWNERS | LIST_DRIVERS;
      t.computeCount = 1;
      t.takesSolution = true;
      t.radiating = true;
      break;
    case COMP_BAFFLE:
      t.lists = LIST_BAFFLES;
      t.excludedFromGroups = true;
      break;
    case COMP_DSP_BIQUAD:
      t.lists = LIST_BLOCKS | LIST_BIQUADS;
      t.computeCount = 1;
      t.equationOutput = true;
      break;
    default:
      break;
  }
  return t;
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
  for (int code : STAND_IN_CODES) registerComponentKind(code, nullptr, standInTraits(code));
}

}  // namespace trevum::testing
