/*
 * Builds the baffle's window from one table of field records: each record names its length, unit,
 * range, steps, display scale, the baffle field it edits and its line in one of five group boxes.
 * controls::fields makes the numeric edits from that table, and the loop that follows stores them
 * into the window's named members. The two checkboxes are bound directly to the baffle's switches.
 * Every edit and switch reports CHANGE_BAFFLE_EDIT, and onValueChanged turns that code into a
 * modified mark and an edit update.
 */
#include "dialogs/baffleconfig.h"

#include <QGroupBox>
#include <vector>

#include "acoustics/baffle.h"
#include "model/mainformbase.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {

// The fields' groups, in the order the window hands them to the loop.
enum Group : int { DIMENSIONS, ORIGIN, NEAR, OBSERVATION, PLACE };

// Line n of a group.
constexpr TFieldPlace line(Group group, int n) {
  return {.parent = group, .x = 50, .y = 18 + 24 * n, .width = 70, .captionX = 6};
}

// A length on the baffle, kept in metres and shown in millimetres.
TFieldRecord millimetres(const char* name, const char* caption, const char* hint, double min, double* value,
                         TFieldPlace at) {
  // The value is kept in metres and shown multiplied by 1000, so a width of 0.25 is shown as 250.0
  // mm. The minimum of 0.001 used for W, H and D keeps each dimension at no less than 1 mm.
  return {.name = name,
          .caption = caption,
          .unit = "mm",
          .hint = hint,
          .format = "%2.1f",
          .min = min,
          .max = 5,
          .smallStep = 0.01,
          .largeStep = 0.1,
          .scale = 1000,
          .value = value,
          .code = CHANGE_BAFFLE_EDIT,
          .place = at};
}

// A place in the room, in metres.
TFieldRecord metres(const char* name, const char* caption, const char* hint, double* value, TFieldPlace at) {
  // The value is stored and shown in metres (no scale), within 0 to 5, in steps of 0.1 or 0.5.
  return {.name = name,
          .caption = caption,
          .unit = "m",
          .hint = hint,
          .format = "%2.2f",
          .min = 0,
          .max = 5,
          .smallStep = 0.1,
          .largeStep = 0.5,
          .value = value,
          .code = CHANGE_BAFFLE_EDIT,
          .place = at};
}

}  // namespace

TBaffleConfig::TBaffleConfig(QWidget* owner, int top, int left, TBaffleComponent* b)
    : TBoxSideWindow(owner, top, left, b, "Baffle configuration"), baffle(b) {
  renamesCurves = false;
  takeDriverEditSlot();
  resize(400, 290);
  QGroupBox* diffraction = controls::groupBox(this, "diffractionGroup", "Diffraction analysis", {4, 30, 190, 256});
  QGroupBox* near = controls::groupBox(this, "nearBoundaryGroup", "Near boundaries", {200, 30, 196, 256});
  QGroupBox* dims = controls::groupBox(diffraction, "dimensionGroup", "Baffle dimension", {4, 40, 182, 100});
  dims->setToolTip("Baffle dimensions");
  QGroupBox* origin = controls::groupBox(diffraction, "originGroup", "Location of origin ", {4, 144, 182, 100});
  origin->setToolTip("Reference location of driver units");
  QGroupBox* observation = controls::groupBox(near, "observationGroup", "Observation point", {4, 92, 188, 70});
  QGroupBox* place = controls::groupBox(near, "locationGroup", "Baffle location", {4, 164, 188, 88});
  place->setToolTip("Location of lower left corner of baffle");
  enableDiffract = controls::checkBox(diffraction, "enableDiffract", "Enable simulation",
                                      "Enable diffraction simulation", {6, 18, 160, 20});
  enableNearBoundary = controls::checkBox(near, "enableNearBoundary", "Enable simulation",
                                          "Enable near boundary simulation", {6, 18, 160, 20});

  const char* const xHint = "dX = 0 corresponds to this X location on baffle";
  const char* const yHint = "dY = 0 corresponds to this Y location on baffle";
  // The records' order must match both the group order in the fields call and the order of the
  // edits array below, because the edit made for record i is stored through edits[i]. The cutoff
  // is stored in Hz and shown times 0.001, so 2000 is shown as 2.0 kHz.
  const TFieldRecord records[] = {
      millimetres("baffleW", "W", "Baffle width", 0.001, &b->W, line(DIMENSIONS, 0)),
      millimetres("baffleH", "H", "Baffle height", 0.001, &b->H, line(DIMENSIONS, 1)),
      millimetres("baffleD", "D", "Baffle depth", 0.001, &b->D, line(DIMENSIONS, 2)),
      millimetres("baffleX", "X", xHint, 0, &b->xo, line(ORIGIN, 0)),
      millimetres("baffleY", "Y", yHint, 0, &b->yo, line(ORIGIN, 1)),
      millimetres("baffleZ", "Z", nullptr, 0, &originZ_, line(ORIGIN, 2)),
      {.name = "nearBoundaryFc",
       .caption = "Fc",
       .unit = "kHz",
       .hint = "Lowpass filter cutoff",
       .format = "%2.1f",
       .min = 100,
       .max = 10000,
       .smallStep = 100,
       .largeStep = 1000,
       .scale = 0.001,
       .value = &b->nearBoundaryFc,
       .code = CHANGE_BAFFLE_EDIT,
       .place = line(NEAR, 1)},
      {.name = "reflCoeff",
       .caption = "refl",
       .unit = "",
       .format = "%2.2f",
       .min = 0.5,
       .max = 1.0,
       .smallStep = 0.05,
       .largeStep = 0.1,
       .value = &b->reflCoeff,
       .code = CHANGE_BAFFLE_EDIT,
       .place = line(NEAR, 2)},
      {.name = "baffleObsPhiX",
       .caption = "angle",
       .unit = "deg",
       .hint = "Horizontal angle of observation point",
       .format = "%2.0f",
       .min = -45,
       .max = 90,
       .smallStep = 1,
       .largeStep = 5,
       .value = &b->obsPhiX,
       .code = CHANGE_BAFFLE_EDIT,
       .place = line(OBSERVATION, 0)},
      metres("baffleObsY", "Y", "Observation Y point", &b->obsY, line(OBSERVATION, 1)),
      metres("bafflePosX", "X", "Baffle pos X", &b->posX, line(PLACE, 0)),
      metres("bafflePosY", "Y", "Baffle pos Y", &b->posY, line(PLACE, 1)),
      metres("bafflePosZ", "Z", "Baffle pos Z", &b->posZ, line(PLACE, 2)),
  };
  // The group list is indexed by each record's place.parent, so it must stay in the Group enum's
  // order.
  const std::vector<TEditNum*> made = controls::fields({dims, origin, near, observation, place}, records, this);
  TEditNum** edits[] = {&baffleW,   &baffleH,       &baffleD,    &baffleX,    &baffleY,    &baffleZ,   &nearBoundaryFc,
                        &reflCoeff, &baffleObsPhiX, &baffleObsY, &bafflePosX, &bafflePosY, &bafflePosZ};
  for (std::size_t i = 0; i < made.size(); ++i) *edits[i] = made[i];
  // The baffle stores no origin Z and the models use none.
  baffleZ->setEnabled(false);
  controls::bind(enableDiffract, b->enableDiffract, CHANGE_BAFFLE_EDIT);
  controls::bind(enableNearBoundary, b->enableNearBoundary, CHANGE_BAFFLE_EDIT);
  makeNickName({4, 4, 392, 21}, "Nickname");
  finishBuild(false);
}

// Codes that lack the CHANGE_BAFFLE_EDIT bit are ignored, so only this window's own controls mark
// the component modified.
void TBaffleConfig::onValueChanged(std::uint32_t code) {
  if (!(code & CHANGE_BAFFLE_EDIT)) return;
  markModified();
  post(UPDATE_MASK_EDIT);
}

}  // namespace trevum
