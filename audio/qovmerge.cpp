/*
 * Joins a lower and an upper response at transitionFreq. merge applies the selected lower item's
 * gain and delay into its work, level and phase. The total takes the lower below transitionFreq
 * and the upper's raw data from it up; a missing side leaves the other everywhere, and with
 * neither it stays 1e-32.
 */
#include "audio/qovmerge.h"

#include <cmath>

#include "audio/qovsettings.h"

namespace trevum {

TMergeData::TMergeData(TQovSettings* settings, const std::string& name, HWND ownerWindow)
    : TDataK(settings, name, ownerWindow) {
  TMergeData::reset();
  toDbDeg();
}

void TMergeData::reset() {
  gain = 1;
  gainDb = 0;
  delay = 0;
  for (auto& w : work) w = 0;
}

TMerge::TMerge(TQovSettings* settings, HWND ownerWindow) : TQovPage(settings, ownerWindow, "", "") {
  clearLists();
  for (auto& v : result) v = 1e-32;
}

void TMerge::clearLists() {
  for (auto& list : items) list.clear();
  selected = {-1, -1};
}

int TMerge::count(int list) const { return validList(list) ? static_cast<int>(items[list].size()) : 0; }

TMergeData* TMerge::currentItem(int list) const {
  return validList(list) ? qovItemAt(items[list], selected[list]) : nullptr;
}

void TMerge::addItem(int list, const std::string& name) {
  if (!validList(list)) return;
  items[list].push_back(std::make_unique<TMergeData>(settings, name, ownerWindow));
  selected[list] = count(list) - 1;
  rebuildCurves();
}

void TMerge::removeItem(int list, int index) {
  if (validList(list) && qovRemoveAt(items[list], index, selected[list])) rebuildCurves();
}

void TMerge::rebuildCurves() {
  std::vector<TCurve*> curves;
  for (int list : {LOWER, UPPER})
    if (TMergeData* item = currentItem(list)) curves.push_back(item->curve.get());
  showItemCurves(curves);
}

void TMerge::merge() {
  const int n = settings->points();
  const double* f = settings->freq();
  TMergeData* lower = currentItem(LOWER);
  TMergeData* upper = currentItem(UPPER);
  for (int i = 0; i < n; ++i) result[i] = 1e-32;
  if (lower) {
    for (int i = 0; i < n; ++i) {
      const double phi = -lower->delay * f[i] * 6.28318530718;
      const std::complex<double> w = lower->data[i] * lower->gain * std::complex<double>(std::cos(phi), std::sin(phi));
      lower->work[i] = w;
      lower->mag[i] = levelDb(std::abs(w));
      lower->phase[i] = phaseDeg(w.real(), w.imag());
      // With transitionFreq 500, a point at 499 Hz comes from the lower item and one at 500 Hz
      // from the upper.
      if (f[i] < transitionFreq || !upper) result[i] = w;
    }
  }
  if (upper) {
    for (int i = 0; i < n; ++i)
      if (f[i] >= transitionFreq || !lower) result[i] = upper->data[i];
  }
  for (int i = 0; i < n; ++i) {
    mag[i] = levelDb(std::abs(result[i]));
    phase[i] = std::atan2(result[i].imag(), result[i].real()) * 57.29577951307855;
  }
}

}  // namespace trevum
