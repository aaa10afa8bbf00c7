#pragma once
// Where the snapshot and export windows find the curves they offer: the rows
// of a radiator list as the graphs show them, the snapshot window's source
// rows by graph kind, and the measurement tool's curves.
#include <string>
#include <vector>

#include "widgets/measurementcurves.h"

namespace trevum {

class TComponentBase;
class TComponentArray;
class TGenFilter;
class TTolAnalysis;
class TCurve;

// One row of `radiators`: the component whose name the row shows and the
// curves the graphs show for it. A radiation component stands for the
// source it links to (its name, and the source's group delay), while its
// own curves hold the sound pressure.
struct TRadiatorRow {
  TComponentBase* component = nullptr;  // the list's entry
  const std::string* name = nullptr;
  TCurve* mag = nullptr;
  TCurve* phase = nullptr;
  TCurve* groupDelay = nullptr;
};
// The rows in list order; a radiation component without a link gives a row
// of its own only with keepUnlinked. At most `limit` rows.
std::vector<TRadiatorRow> radiatorRows(const TComponentArray& store, bool keepUnlinked, int limit);

// A row of the snapshot window's source list.
struct TSnapshotSource {
  std::string row;
  bool component = false;          // counts in the window's source table
  const double* values = nullptr;  // none: nothing to store
  const double* freq = nullptr;
  int count = 0;
  bool named = false;  // the item takes `name` and the file "---"
  std::string name;
};
// The rows of graph kind 0..7 for the project (none without one); the
// tolerance engine and the measurement window may be null.
std::vector<TSnapshotSource> snapshotSources(int kind, TGenFilter* project, const TTolAnalysis* tol,
                                             const TMeasurementCurves* probe);

// Components per list a window offers.
constexpr int MAX_SOURCE_ROWS = 100;

}  // namespace trevum
