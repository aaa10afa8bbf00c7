/*
 * Passive filter wizard: showModal inserts a fixed series inductor and shunt capacitor at the
 * site's insert cell and selects each through the site's callbacks. It then rebuilds the component
 * list, recomputes the extent, marks the project modified and rebuilds the netlist. Each callback
 * is optional; with no project nothing is inserted.
 */
#include "app/schematic/componentwindows.h"

#include <algorithm>

#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/genfilter.h"

namespace trevum {

namespace {

// The farthest cell a part is put at (the drawing's last full cell).
constexpr int MAX_CELL_X = 264;
constexpr int MAX_CELL_Y = 198;

struct TWizardPart {
  const char* kind;  // the kind's registered name
  TPoint offset;     // from the insert cell
  int rot;
};

constexpr TWizardPart LOW_PASS[] = {{"inductor", {0, 0}, 0}, {"capacitor", {6, 4}, 1}};

}  // namespace

TPassiveHPLPWizard::TPassiveHPLPWizard(QWidget*, TWizardSite site) : site_(std::move(site)) {}

bool TPassiveHPLPWizard::showModal() {
  TGenFilter* p = site_.project;
  if (!p) return false;
  if (site_.clearSelection) site_.clearSelection();
  bool made = false;
  for (const TWizardPart& part : LOW_PASS) {
    TComponentBase* c = createComponent(kindCodeNamed(part.kind), p);
    // A kind that cannot be made ends the loop; parts already made stay.
    if (!c) break;
    // Clamped to the last full cell: an insert cell x of 262 puts the capacitor at 264, not 268.
    c->pt[0] = {std::min(site_.cell.x + part.offset.x, MAX_CELL_X), std::min(site_.cell.y + part.offset.y, MAX_CELL_Y)};
    for (int i = 0; i < part.rot; ++i) c->rotate();
    c->createFont();
    p->components->append(c);
    if (site_.select) site_.select(c);
    made = true;
  }
  if (!made) return false;
  p->components->rebuild();
  if (site_.computeExtent) site_.computeExtent();
  p->modified = true;
  if (site_.rebuildNetlist) site_.rebuildNetlist();
  return true;
}

}  // namespace trevum
