/*
 * Builds the source rows the snapshot window offers. radiatorRows pairs each radiator entry with
 * the curves to show, borrowing from a linked component where the entry's own pointer is null.
 * snapshotSources turns one graph kind into ordered rows through SourceList, which puts each row
 * either on the project grid or on an axis of its own.
 */
#include "app/snapshots/sources.h"

#include <algorithm>

#include "model/componentarray.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "optimizer/tolanalysis.h"

namespace trevum {

std::vector<TRadiatorRow> radiatorRows(const TComponentArray& store, bool keepUnlinked, int limit) {
  std::vector<TRadiatorRow> rows;
  for (TComponentBase* c : store.radiators) {
    // The limit counts rows kept, not entries walked, so skipped unlinked radiation entries do not
    // use it up.
    if (int(rows.size()) >= limit) break;
    // Only radiation components look for a link; any other entry keeps linked null and shows its
    // own name and curves.
    TComponentBase* linked = c->traits().boxRole == TBoxRole::radiation ? c->linkedComponent() : nullptr;
    if (c->traits().boxRole == TBoxRole::radiation && !linked && !keepUnlinked) continue;
    auto either = [&](TCurve* TComponentBase::*curve) {
      // The entry's own curve wins, and the linked component fills in only a null pointer: a
      // radiation entry without group delay takes the linked source's group delay.
      return c->*curve ? c->*curve : linked ? linked->*curve : nullptr;
    };
    rows.push_back({c, linked ? &linked->nickName : &c->nickName, either(&TComponentBase::hCurveMag),
                    either(&TComponentBase::hCurvePhase), either(&TComponentBase::hCurveGDelay)});
  }
  return rows;
}

namespace {

const double* valuesOf(const TCurve* c) { return c ? c->values : nullptr; }

class SourceList {
 public:
  SourceList(std::vector<TSnapshotSource>& rows, const double* grid) : rows_(rows), grid_(grid) {}
  // A row on the project's grid.
  void add(const char* text, const double* values) {
    rows_.push_back({text, false, values, grid_, getNumPoints(), false, {}});
  }
  void component(const std::string& name, const double* values) {
    rows_.push_back({name, true, values, grid_, getNumPoints(), false, {}});
  }
  // A row on its own axis, stored under its own name.
  void own(const char* text, const double* values, const double* freq, int count, std::string name) {
    // Without an axis the values are dropped too, so the row carries nothing to store rather than
    // values with no frequencies.
    rows_.push_back({text, false, freq ? values : nullptr, freq, count, true, std::move(name)});
  }
  void tolerance(const TTolAnalysis* tol, bool spl) {
    // k picks the nominal, max and min curves in that order; without an engine all three rows
    // remain, holding no values.
    static const char* const ROWS[3] = {"Tol. analysis (nominal)", "Tol. analysis (max)", "Tol. analysis (min)"};
    for (int k = 0; k < 3; ++k) {
      if (!tol) {
        own(ROWS[k], nullptr, nullptr, 0, {});
        continue;
      }
      const std::string& name = tol->curve(spl, k).name;
      // Only SPL rows prefix the engine curve's name; impedance rows keep it bare.
      own(ROWS[k], tol->envelope(spl, k), tol->freqAxis.data(), tol->nPoints, spl ? "Tol. analysis " + name : name);
    }
  }
  void probe(const char* text, const TMeasurementCurves* p, TMeasurementCurves::ESnapshotCurve which,
             const char* name) {
    own(text, p ? p->snapshotCurve(which) : nullptr, p ? p->snapshotAxis() : nullptr, TMeasurementCurves::POINTS, name);
  }

 private:
  std::vector<TSnapshotSource>& rows_;
  const double* grid_;
};

}  // namespace

std::vector<TSnapshotSource> snapshotSources(int kind, TGenFilter* project, const TTolAnalysis* tol,
                                             const TMeasurementCurves* probe) {
  std::vector<TSnapshotSource> rows;
  // Without settings or components there is nothing to offer, so the list stays empty.
  if (!project || !project->settings || !project->components) return rows;
  TGenSettings& s = *project->settings;
  const TComponentArray& store = *project->components;
  SourceList list(rows, s.freq);
  auto radiators = [&](TCurve* TRadiatorRow::*curve) {
    for (const TRadiatorRow& r : radiatorRows(store, false, MAX_SOURCE_ROWS))
      list.component(*r.name, valuesOf(r.*curve));
  };
  auto owners = [&](const TComponentList& components, auto&& curveOf) {
    int n = 0;
    for (TComponentBase* c : components) {
      const TCurve* curve = curveOf(c);
      // n counts only components that have a curve and is checked before it grows, so at most
      // MAX_SOURCE_ROWS rows come out; the rest are skipped.
      if (!curve || n++ >= MAX_SOURCE_ROWS) continue;
      list.component(c->nickName, curve->values);
    }
  };
  using M = TMeasurementCurves;
  // Per kind, the project curve comes first, then the reference, components, tolerance and
  // measurement rows where the kind offers them.
  switch (kind) {
    case 0:
      list.add("Combined", project->hMag.data());
      list.add("Reference", s.ref.values);
      radiators(&TRadiatorRow::mag);
      list.tolerance(tol, true);
      list.probe("seqProbe SPL (mag)", probe, M::SNAP_SPL_DB, "seqProbe SPL");
      break;
    case 1:
      list.add("Combined", project->hPhase.data());
      radiators(&TRadiatorRow::phase);
      list.probe("seqProbe SPL (phase)", probe, M::SNAP_SPL_PHASE, "seqProbe SPL");
      break;
    case 2:
      list.add("Combined", project->zMag.data());
      owners(store.curveOwners, [](TComponentBase* c) { return c->zCurveMag; });
      list.tolerance(tol, false);
      list.probe("seqProbe Z (mag)", probe, M::SNAP_Z_MAG, "seqProbe Z");
      break;
    case 3:
      list.add("Combined", project->zPhase.data());
      owners(store.curveOwners, [](TComponentBase* c) { return c->zCurvePhase; });
      list.probe("seqProbe Z (phase)", probe, M::SNAP_Z_PHASE, "seqProbe Z");
      break;
    case 4:
      list.add("Node difference", project->tfMag.data());
      list.add("Reference", s.ref.values);
      owners(store.drivers, [](TComponentBase* c) { return c->gCurveMag; });
      list.probe("seqProbe Xfer (mag)", probe, M::SNAP_SPL_DB, "seqProbe Xfer");
      break;
    case 5:
      list.add("Combined", project->hGroupDelay.data());
      radiators(&TRadiatorRow::groupDelay);
      break;
    // Kinds 6 and 7 offer only per-component curves, with no project, tolerance or measurement
    // rows.
    case 6: owners(store.all, [](TComponentBase* c) { return c->graphCurve(TGraphCurve::coneExcursion, 0); }); break;
    case 7: owners(store.all, [](TComponentBase* c) { return c->graphCurve(TGraphCurve::airSpeed, 0); }); break;
    default: break;
  }
  return rows;
}

}  // namespace trevum
