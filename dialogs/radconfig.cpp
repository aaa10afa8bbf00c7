/*
 * Builds and runs the radiation component's window on top of TBoxSideWindow. The constructor
 * places the invert and diffraction controls, a reference list of the other radiation sources,
 * per-unit location and orientation fields, the extra transfer function's name, offset, enable and
 * browse controls, and the baffle lists, binding each to the component. The location and
 * orientation fields point into the component's per-unit arrays. showUnits fills the unit list
 * from the referenced source and bindUnit rebinds the five fields to the chosen unit, so both run
 * again whenever the reference changes. onValueChanged only marks the window modified and posts an
 * update whose mask depends on the change code's bits.
 */
#include "dialogs/radconfig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <tuple>

#include "acoustics/baffle.h"
#include "acoustics/radiation.h"
#include "acoustics/radiationsource.h"
#include "acoustics/tsdriver.h"
#include "dialogs/boxsidecontrols.h"
#include "model/componentarray.h"
#include "model/data.h"
#include "model/genfilter.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "platform/dialogs.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {
// Position, orientation and transfer-function edits change only the totals.
constexpr std::uint32_t UPDATE_RADIATED = UPDATE_SCHEMATIC | UPDATE_GRAPHS | UPDATE_TOTALS;
// Shown in place of a file name whenever there is no valid transfer data.
const char* const NOT_IN_USE = "Not in use";
}  // namespace

TRadConfig::TRadConfig(QWidget* owner, int top, int left, TRadiationComponent* r)
    : TBoxSideWindow(owner, top, left, r, "Radiation configuration"), radiation(r) {
  renamesCurves = false;
  resize(420, 300);
  invert = controls::checkBox(this, "invert", "Invert", "Invert contribution", {4, 96, 120, 20});
  diffractionBox = controls::groupBox(this, "diffractionBox", "Diffraction", {4, 120, 200, 100});
  diffractOnly = controls::checkBox(diffractionBox, "diffractOnly", "Only diffracted wave",
                                    "Only diffracted wave (no direct wave)", {6, 44, 180, 20});
  controls::bind(diffractOnly, r->diffractOnly, CHANGE_RAD_EDIT);
  controls::bind(invert, r->invert, CHANGE_RAD_EDIT);

  controls::label(this, "Ref to...", 4, 54);
  refNum = controls::comboBox(this, "refNum", {}, {60, 50, 140, 21}, "Reference to...");
  const TComponentList* all = r->project && r->project->components ? &r->project->components->all : nullptr;
  // Any radiation source except this component itself can be referred to.
  numbers = boxside::fillLinkList(refNum, all, false, r->refNum, [r](const TComponentBase* c) {
    return c != r && dynamic_cast<const TRadiationSource*>(c) != nullptr;
  });

  locationBox = controls::groupBox(this, "locationBox", "Rel. location", {210, 4, 206, 150});
  locationBox->setToolTip("Location of loudspeaker unit");
  unitNum = controls::comboBox(locationBox, "unitNum", {}, {6, 18, 60, 21}, "Settings for unit number...");
  orientationBox = controls::groupBox(locationBox, "orientationBox", "Orientation", {110, 40, 92, 100});
  orientationBox->setToolTip("Orientation of loudspeaker unit");
  showUnits();

  // Bound to the chosen unit by bindUnit.
  auto place = [](const char* name, const char* hint, int y) {
    // Parent 0 is locationBox, the first widget passed to controls::fields; the `turn` fields use
    // parent 1, orientationBox.
    return TFieldRecord{.name = name,
                        .caption = name,
                        .unit = "mm",
                        .hint = hint,
                        .format = "%2.1f",
                        .min = -10,
                        .max = 10,
                        .smallStep = 0.002,
                        .largeStep = 0.01,
                        .scale = 1000,
                        .code = CHANGE_RAD_PLACE,
                        .place = {.parent = 0, .x = 28, .y = y, .width = 56, .captionX = 6}};
  };
  auto turn = [](const char* name, const char* caption, const char* hint, int y) {
    return TFieldRecord{.name = name,
                        .caption = caption,
                        .unit = "deg",
                        .hint = hint,
                        .format = "%2.1f",
                        .min = -180,
                        .max = 180,
                        .smallStep = 1,
                        .largeStep = 10,
                        .code = CHANGE_RAD_PLACE,
                        .place = {.parent = 1, .x = 18, .y = y, .width = 44, .captionX = 6, .unitGap = 2}};
  };
  const TFieldRecord unitFields[] = {
      place("dX", "Relative X location", 44),
      place("dY", "Relative Y location", 70),
      place("dZ", "Relative Z location", 96),
      turn("phiX", "X", "Loudspeaker X orientation", 20),
      turn("phiY", "Y", "Loudspeaker Y orientation", 46),
  };
  // Fields come back in array order, so made[0] to made[4] are dX, dY, dZ, phiX and phiY.
  const std::vector<TEditNum*> made = controls::fields({locationBox, orientationBox}, unitFields, this);
  std::tie(dX, dY, dZ, phiX, phiY) = std::tie(made[0], made[1], made[2], made[3], made[4]);
  // Unit 0 matches the first item that showUnits selected.
  bindUnit(0);

  GroupBox1 = controls::groupBox(this, "GroupBox1", "Extra transfer function", {4, 226, 412, 70});
  // The name stands clear of its caption, a word's space at least.
  const QLabel* caption = controls::label(GroupBox1, "Filename", 6, 20);
  // For example, a caption at x 6 that is 50 px wide puts the name at 64. A shorter caption still
  // starts it at 60, and the label's width shrinks to 400 - nameX.
  const int nameX = std::max(60, caption->x() + caption->sizeHint().width() + 8);
  tFuncFilename = controls::label(GroupBox1, nullptr, {nameX, 16, 400 - nameX, 21}, "tFuncFilename");
  tFuncFilename->setToolTip("Transfer function  file name");
  // Shown in dB: its format comes from init20Log10, its value after that.
  tFuncOffset = controls::field(GroupBox1,
                                {.name = "tFuncOffset",
                                 .caption = "Offset",
                                 .unit = "dB",
                                 .code = CHANGE_RAD_PLACE,
                                 .place = {.x = 60, .y = 42, .width = 56, .captionX = 6}},
                                this);
  tFuncOffset->init20Log10("%2.1f", -200, 200, 0.1, 2);
  tFuncEnable =
      controls::checkBox(GroupBox1, "tFuncEnable", "Enable", "Enable extra transfer function", {150, 42, 80, 20});
  tFuncBrowse =
      controls::button(GroupBox1, "tFuncBrowse", "Browse", "Browse for extra transfer function", {240, 40, 80, 24});
  tFuncOffset->setRef(&r->tFuncOffset);
  controls::bind(tFuncEnable, r->tFuncEnable, CHANGE_RAD_PLACE);

  makeNickName({4, 4, 200, 21}, "Nickname");
  showRef = controls::checkBox(this, "showRef", "Show reference", "Show reference", {4, 28, 140, 20});
  controls::bind(showRef, r->showRef, CHANGE_RAD_EDIT);
  baffleListAdd = controls::comboBox(diffractionBox, "baffleListAdd", {"N/A", "Add", "Sub"}, {6, 18, 80, 21},
                                     "Add or subtract diffraction response");
  // dType 0, 1 and 2 select N/A, Add and Sub; any larger value shows no selection, and
  // baffleListAddChange ignores index -1.
  baffleListAdd->setCurrentIndex(r->dType <= 2 ? r->dType : -1);
  controls::label(diffractionBox, "Baffle", 6, 72);
  baffle = controls::comboBox(diffractionBox, "baffle", {}, {50, 68, 140, 21}, "Reference to...");
  const TComponentList* baffles = r->project && r->project->components ? &r->project->components->baffles : nullptr;
  // Every baffle in the project is offered.
  baffleNumbers = boxside::fillLinkList(baffle, baffles, false, r->baffleRef, [](const TComponentBase*) { return true; });
  const TData* t = r->tFuncData.get();
  // A long path is shortened by rightChars to 80 here; tFuncBrowseClick shows the full name.
  tFuncFilename->setText(t && t->valid ? QString::fromStdString(rightChars(t->fName, 80)) : NOT_IN_USE);

  connect(refNum, &QComboBox::activated, this, [this](int) { refNumChange(); });
  connect(unitNum, &QComboBox::activated, this, [this](int) { unitNumChange(); });
  connect(baffleListAdd, &QComboBox::activated, this, [this](int) { baffleListAddChange(); });
  connect(baffle, &QComboBox::activated, this, [this](int) { baffleChange(); });
  connect(tFuncBrowse, &QPushButton::clicked, this, [this] { tFuncBrowseClick(); });
  finishBuild(false);
}

void TRadConfig::showUnits() {
  TRadiationComponent& r = *radiation;
  const TRadiationSource* s = r.source();
  // Orientation is offered only when there is a source and the referenced component is a TS
  // driver.
  const bool loudspeaker = s && dynamic_cast<const TTSDriverComponent*>(r.refComponent) != nullptr;
  orientationBox->setVisible(loudspeaker);
  locationBox->setTitle(loudspeaker ? "Rel. location, orientation" : "Rel. location");
  unitNum->clear();
  if (s) {
    // The count is clamped from 1 to MAX_UNITS, so a source always yields at least one item and
    // never more items than the arrays hold. Without a source the list stays empty, with index -1.
    const int n = std::clamp(s->radiatingUnits(), 1, TRadiationComponent::MAX_UNITS);
    for (int i = 1; i <= n; ++i) unitNum->addItem(QString::number(i));
  }
  unitNum->setCurrentIndex(unitNum->count() > 0 ? 0 : -1);
}

void TRadConfig::bindUnit(int u) {
  // Any index is clamped into the arrays, so -1 binds unit 0 and an index past the end binds the
  // last unit.
  const std::size_t k = std::size_t(std::clamp(u, 0, TRadiationComponent::MAX_UNITS - 1));
  TRadiationComponent& r = *radiation;
  dX->setRef(&r.dX[k]);
  dY->setRef(&r.dY[k]);
  dZ->setRef(&r.dZ[k]);
  phiX->setRef(&r.phiX[k]);
  phiY->setRef(&r.phiY[k]);
}

void TRadConfig::onValueChanged(std::uint32_t code) {
  markModified();
  // Both bits can be set at once, and each then posts its own mask.
  if (code & CHANGE_RAD_EDIT) post(UPDATE_MASK_EDIT);
  if (code & CHANGE_RAD_PLACE) post(UPDATE_RADIATED);
}

void TRadConfig::refNumChange() {
  if (isBuilding() || !component()) return;
  TRadiationComponent& r = *radiation;
  if (!boxside::chosenNumber(refNum, numbers, r.refNum)) return;
  // Links are resolved after refNum is stored, so source() and refComponent below refer to the new
  // reference.
  r.resolveLinks(false);
  if (r.source()) {
    if (auto* b = dynamic_cast<TBoxComponentBase*>(r.refComponent)) b->updateCurveNames();
    // A loudspeaker unit keeps its radiated response here, under its name.
    r.updateCurveNames();
  }
  // The new source's units and, for a loudspeaker, its orientation, at once.
  showUnits();
  bindUnit(0);
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TRadConfig::unitNumChange() {
  if (!component()) return;
  // An empty list gives index -1, which is treated as unit 0.
  bindUnit(std::max(unitNum->currentIndex(), 0));
}

void TRadConfig::baffleListAddChange() {
  if (isBuilding() || !component()) return;
  const int i = baffleListAdd->currentIndex();
  // Index -1 means nothing is chosen; dType stays as it was.
  if (i < 0) return;
  radiation->dType = static_cast<unsigned char>(i);
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TRadConfig::baffleChange() {
  if (isBuilding() || !component()) return;
  if (!boxside::chosenNumber(baffle, baffleNumbers, radiation->baffleRef)) return;
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TRadConfig::tFuncBrowseClick() {
  if (!component()) return;
  TRadiationComponent& r = *radiation;
  // Without a transfer data object, browsing does nothing.
  if (!r.tFuncData) return;
  FileDialogCall call;
  call.kind = FileDialogCall::Open;
  call.fileName = r.tFuncData->fName;
  const std::optional<std::string> path = chooseFile(call);
  if (!path) return;
  // Only a load that leaves the data valid turns the function on. After a failed load, the enable
  // flag stays as it was and the name shows NOT_IN_USE.
  r.tFuncData->load(*path);
  if (r.tFuncData->valid) {
    r.tFuncEnable = true;
    tFuncEnable->set();
  }
  tFuncFilename->setText(r.tFuncData->valid ? QString::fromStdString(r.tFuncData->fName) : NOT_IN_USE);
  markModified();
  // The update is posted after any chosen file, whether its load succeeded or not.
  post(UPDATE_RADIATED);
}

}  // namespace trevum
