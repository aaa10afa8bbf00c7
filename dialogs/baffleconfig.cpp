#include "dialogs/baffleconfig.h"

#include <QGroupBox>
#include <QLabel>

#include "acoustics/baffle.h"
#include "dialogs/boxsidecontrols.h"
#include "model/mainformbase.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum {

namespace {

struct Field {
  TEditNum** edit;
  const char* name;
  const char* label;
  const char* unit;
  const char* hint;
  double* value;
  const char* format;
  double scale, min, max, small, large;
};

}  // namespace

TBaffleConfig::TBaffleConfig(QWidget* owner, int top, int left, TBaffleComponent* b)
    : TBoxSideWindow(owner, top, left, b, "Baffle configuration"), baffle(b) {
  renamesCurves = false;
  takeDriverEditSlot();
  resize(400, 290);
  QGroupBox* diffraction = boxside::group(this, "diffractionGroup", "Diffraction analysis", {4, 30, 190, 256});
  QGroupBox* near = boxside::group(this, "nearBoundaryGroup", "Near boundaries", {200, 30, 196, 256});
  QGroupBox* dims = boxside::group(diffraction, "dimensionGroup", "Baffle dimension", {4, 40, 182, 100});
  dims->setToolTip("Baffle dimensions");
  QGroupBox* origin = boxside::group(diffraction, "originGroup", "Location of origin ", {4, 144, 182, 100});
  origin->setToolTip("Reference location of driver units");
  QGroupBox* observation = boxside::group(near, "observationGroup", "Observation point", {4, 92, 188, 70});
  QGroupBox* place = boxside::group(near, "locationGroup", "Baffle location", {4, 164, 188, 88});
  place->setToolTip("Location of lower left corner of baffle");
  enableDiffract = boxside::checkBox(diffraction, "enableDiffract", "Enable simulation", "Enable diffraction simulation",
                            {6, 18, 160, 20});
  enableNearBoundary = boxside::checkBox(near, "enableNearBoundary", "Enable simulation", "Enable near boundary simulation",
                                {6, 18, 160, 20});

  const Field fields[] = {
      {&baffleW, "baffleW", "W", "mm", "Baffle width", &b->W, "%2.1f", 1000, 0.001, 5, 0.01, 0.1},
      {&baffleH, "baffleH", "H", "mm", "Baffle height", &b->H, "%2.1f", 1000, 0.001, 5, 0.01, 0.1},
      {&baffleD, "baffleD", "D", "mm", "Baffle depth", &b->D, "%2.1f", 1000, 0.001, 5, 0.01, 0.1},
      {&baffleX, "baffleX", "X", "mm", "dX = 0 corresponds to this X location on baffle", &b->xo, "%2.1f", 1000, 0, 5,
       0.01, 0.1},
      {&baffleY, "baffleY", "Y", "mm", "dY = 0 corresponds to this Y location on baffle", &b->yo, "%2.1f", 1000, 0, 5,
       0.01, 0.1},
      {&baffleZ, "baffleZ", "Z", "mm", nullptr, &originZ_, "%2.1f", 1000, 0, 5, 0.01, 0.1},
      {&nearBoundaryFc, "nearBoundaryFc", "Fc", "kHz", "Lowpass filter cutoff", &b->nearBoundaryFc, "%2.1f", 0.001, 100,
       10000, 100, 1000},
      {&reflCoeff, "reflCoeff", "refl", "", nullptr, &b->reflCoeff, "%2.2f", 1, 0.5, 1.0, 0.05, 0.1},
      {&baffleObsPhiX, "baffleObsPhiX", "angle", "deg", "Horizontal angle of observation point", &b->obsPhiX, "%2.0f", 1,
       -45, 90, 1, 5},
      {&baffleObsY, "baffleObsY", "Y", "m", "Observation Y point", &b->obsY, "%2.2f", 1, 0, 5, 0.1, 0.5},
      {&bafflePosX, "bafflePosX", "X", "m", "Baffle pos X", &b->posX, "%2.2f", 1, 0, 5, 0.1, 0.5},
      {&bafflePosY, "bafflePosY", "Y", "m", "Baffle pos Y", &b->posY, "%2.2f", 1, 0, 5, 0.1, 0.5},
      {&bafflePosZ, "bafflePosZ", "Z", "m", "Baffle pos Z", &b->posZ, "%2.2f", 1, 0, 5, 0.1, 0.5},
  };
  // Where each field sits: its group and its line in it.
  QWidget* parents[] = {dims, dims, dims, origin, origin, origin, near, near, observation, observation, place, place, place};
  const int lines[] = {0, 1, 2, 0, 1, 2, 1, 2, 0, 1, 0, 1, 2};
  int i = 0;
  for (const Field& f : fields) {
    QWidget* parent = parents[i];
    const int y = 18 + 24 * lines[i];
    boxside::label(parent, f.label, 6, y + 4);
    TEditNum* e = boxside::editNum(parent, f.name, f.hint, {50, y, 70, 21});
    e->init(f.format, f.min, f.max, f.small, f.large, 0);
    e->setScale(f.scale);
    if (*f.unit) boxside::label(parent, f.unit, 124, y + 4);
    boxside::bind(e, *f.value, CODE);
    *f.edit = e;
    ++i;
  }
  // The baffle stores no origin Z and the models use none.
  baffleZ->setEnabled(false);
  boxside::bind(enableDiffract, b->enableDiffract, CODE);
  boxside::bind(enableNearBoundary, b->enableNearBoundary, CODE);
  makeNickName({4, 4, 392, 21}, "Nickname");
  finishBuild(false);
}

void TBaffleConfig::onValueChanged(std::uint32_t code) {
  if (code != CODE) return;
  markModified();
  post(UPDATE_MASK_EDIT);
}

}  // namespace trevum
