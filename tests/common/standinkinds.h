#pragma once
// The kinds the model's tests stand in for without building them (drivers,
// box-side kinds, filter and device blocks): their own traits, registered
// without a factory so the factory still refuses to make them.
#include "model/componentarray.h"

namespace trevum::testing {

// The traits the kind of `code` registers, for a stand-in; a default record
// for codes the model builds itself.
TKindTraits standInTraits(int code);
// Registers standInTraits for every such code (no factory).
void registerStandInTraits();

// The link rule of the box-side kinds for their stand-ins: self links to
// target, or names its number while unresolved and may point at its kind
// (box load: Thiele/Small driver; port and passive radiator: box;
// radiation: Thiele/Small driver, port, passive radiator, horn).
bool standInLinksTo(const TComponentBase* self, const TComponentBase* target);

// Registers self in the store as its kind does (a radiation component fed
// by a port, passive radiator or horn stands in the radiator columns for
// that source), then the rest of the chain.
void standInRegisterIn(TComponentBase* self, TComponentArray& store);

// The totals' off-axis call as the radiating kinds answer it: a measured
// driver and a radiation component compute with the off-axis switch set; a
// radiation component's response is its own for a Thiele/Small source, its
// source's otherwise, and nothing without a source.
TComponentBase* standInRadiate(TComponentBase* self, double phiX, double phiY, int index, int s);
// The group-delay curve shown for a radiator (a radiation component shows
// its source's, by the flag of the one that owns the response).
TCurve* standInGroupDelay(const TComponentBase* self);

}  // namespace trevum::testing
