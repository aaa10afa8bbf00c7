#pragma once
// The passive filter wizard's drawing: a Butterworth ladder high-pass, low-
// pass or both interleaved into one band-pass ladder, placed on the schematic
// grid from an insert cell so that the netlist joins its pins, and on
// request wrapped into a group of the HP/LP wizard type. The schematic's own
// selection, frame and netlist refresh stay with the caller.
#include <vector>

#include "platform/canvas.h"

namespace trevum {

class TComponentBase;
class TComponentGroup;
class TGenFilter;

// The wizard type of a group that holds such a ladder.
constexpr int PASSIVE_HPLP_WIZARD_TYPE = 13;

struct TPassiveLadder {
  int nHP = 0;  // orders 0 to 4 (others are taken as the nearest)
  int nLP = 0;
  double fcHP = 500;  // Hz
  double fcLP = 5000;
  double z = 8;  // nominal load, ohm
  bool group = false;
};

struct TPassiveLadderResult {
  enum Outcome {
    placed,   // parts made and added to the project
    empty,    // both orders 0: nothing to make
    refused,  // no room under the store's limit, or a part value not a finite positive number: warned once, nothing made
  };
  Outcome outcome = empty;
  // The new elements, grounds and wires in creation order (the group's
  // members when grouped).
  std::vector<TComponentBase*> parts;
  TComponentGroup* group = nullptr;
  // What the schematic selects afterwards: the parts, or the group alone.
  std::vector<TComponentBase*> selection;
};

// How many components the design adds to the project (the group included).
int passiveLadderComponentCount(const TPassiveLadder& d);

// Makes, names, numbers, values and places the parts with the insert cell
// as the series row's left end, appends them (or their group) to the
// project, rebuilds its lists and raises its modified flag. The project is
// not recomputed; its network is left for the caller's netlist rebuild.
TPassiveLadderResult placePassiveLadder(TGenFilter* project, TPoint cell, const TPassiveLadder& d);

}  // namespace trevum
