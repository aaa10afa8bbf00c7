#include "dialogs/radconfig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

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

namespace trevum {

namespace {
// Position, orientation and transfer-function edits change only the totals.
constexpr std::uint32_t UPDATE_RADIATED = UPDATE_SCHEMATIC | UPDATE_GRAPHS | UPDATE_TOTALS;
const char* const NOT_IN_USE = "Not in use";
}  // namespace

TRadConfig::TRadConfig(QWidget* owner, int top, int left, TRadiationComponent* r)
    : TBoxSideWindow(owner, top, left, r, "Radiation configuration"), radiation(r) {
  renamesCurves = false;
  resize(420, 300);
  invert = boxside::checkBox(this, "invert", "Invert", "Invert contribution", {4, 96, 120, 20});
  diffractionBox = boxside::group(this, "diffractionBox", "Diffraction", {4, 120, 200, 100});
  diffractOnly = boxside::checkBox(diffractionBox, "diffractOnly", "Only diffracted wave", "Only diffracted wave (no direct wave)",
                          {6, 44, 180, 20});
  boxside::bind(diffractOnly, r->diffractOnly, 1);
  boxside::bind(invert, r->invert, 1);

  boxside::label(this, "Ref to...", 4, 54);
  refNum = boxside::list(this, "refNum", "Reference to...", {}, {60, 50, 140, 21});
  const TComponentList* all = r->project && r->project->components ? &r->project->components->all : nullptr;
  numbers = boxside::fillLinkList(refNum, all, false, r->refNum, [r](const TComponentBase* c) {
    return c != r && dynamic_cast<const TRadiationSource*>(c) != nullptr;
  });

  locationBox = boxside::group(this, "locationBox", "Rel. location", {210, 4, 206, 150});
  locationBox->setToolTip("Location of loudspeaker unit");
  unitNum = boxside::list(locationBox, "unitNum", "Settings for unit number...", {}, {6, 18, 60, 21});
  orientationBox = boxside::group(locationBox, "orientationBox", "Orientation", {110, 40, 92, 100});
  orientationBox->setToolTip("Orientation of loudspeaker unit");
  orientationBox->hide();
  if (const TRadiationSource* s = r->source()) {
    const bool loudspeaker = dynamic_cast<const TTSDriverComponent*>(r->refComponent) != nullptr;
    if (loudspeaker) {
      orientationBox->show();
      locationBox->setTitle("Rel. location, orientation");
    }
    const int n = std::clamp(s->radiatingUnits(), 1, TRadiationComponent::MAX_UNITS);
    for (int i = 1; i <= n; ++i) unitNum->addItem(QString::number(i));
  }
  unitNum->setCurrentIndex(unitNum->count() > 0 ? 0 : -1);

  const char* names[3] = {"dX", "dY", "dZ"};
  const char* hints[3] = {"Relative X location", "Relative Y location", "Relative Z location"};
  TEditNum** fields[3] = {&dX, &dY, &dZ};
  for (int i = 0; i < 3; ++i) {
    boxside::label(locationBox, names[i], 6, 48 + 26 * i);
    TEditNum* e = boxside::editNum(locationBox, names[i], hints[i], {28, 44 + 26 * i, 56, 21});
    e->init("%2.1f", -10, 10, 0.002, 0.01, 0);
    e->setScale(1000);
    e->setNotifyParent(this, WM_VALUE_CHANGED, 2, 0);
    boxside::label(locationBox, "mm", 88, 48 + 26 * i);
    *fields[i] = e;
  }
  const char* angles[2] = {"phiX", "phiY"};
  const char* angleLabels[2] = {"X", "Y"};
  const char* angleHints[2] = {"Loudspeaker X orientation", "Loudspeaker Y orientation"};
  TEditNum** turns[2] = {&phiX, &phiY};
  for (int i = 0; i < 2; ++i) {
    boxside::label(orientationBox, angleLabels[i], 6, 24 + 26 * i);
    TEditNum* e = boxside::editNum(orientationBox, angles[i], angleHints[i], {18, 20 + 26 * i, 44, 21});
    e->init("%2.1f", -180, 180, 1, 10, 0);
    e->setNotifyParent(this, WM_VALUE_CHANGED, 2, 0);
    boxside::label(orientationBox, "deg", 64, 24 + 26 * i);
    *turns[i] = e;
  }
  bindUnit(0);

  GroupBox1 = boxside::group(this, "GroupBox1", "Extra transfer function", {4, 226, 412, 70});
  boxside::label(GroupBox1, "Filename", 6, 20);
  tFuncFilename = new QLabel(GroupBox1);
  tFuncFilename->setObjectName("tFuncFilename");
  tFuncFilename->setToolTip("Transfer function  file name");
  tFuncFilename->setGeometry(60, 16, 340, 21);
  boxside::label(GroupBox1, "Offset", 6, 46);
  tFuncOffset = boxside::editNum(GroupBox1, "tFuncOffset", nullptr, {60, 42, 56, 21});
  tFuncOffset->init20Log10("%2.1f", -200, 200, 0.1, 2);
  boxside::label(GroupBox1, "dB", 120, 46);
  tFuncEnable = boxside::checkBox(GroupBox1, "tFuncEnable", "Enable", "Enable extra transfer function", {150, 42, 80, 20});
  tFuncBrowse = new QPushButton("Browse", GroupBox1);
  tFuncBrowse->setObjectName("tFuncBrowse");
  tFuncBrowse->setToolTip("Browse for extra transfer function");
  tFuncBrowse->setGeometry(240, 40, 80, 24);
  boxside::bind(tFuncOffset, r->tFuncOffset, 2);
  boxside::bind(tFuncEnable, r->tFuncEnable, 2);

  makeNickName({4, 4, 200, 21}, "Nickname");
  showRef = boxside::checkBox(this, "showRef", "Show reference", "Show reference", {4, 28, 140, 20});
  boxside::bind(showRef, r->showRef, 1);
  baffleListAdd = boxside::list(diffractionBox, "baffleListAdd", "Add or subtract diffraction response", {"N/A", "Add", "Sub"},
                       {6, 18, 80, 21});
  baffleListAdd->setCurrentIndex(r->dType <= 2 ? r->dType : -1);
  boxside::label(diffractionBox, "Baffle", 6, 72);
  baffle = boxside::list(diffractionBox, "baffle", "Reference to...", {}, {50, 68, 140, 21});
  const TComponentList* baffles = r->project && r->project->components ? &r->project->components->baffles : nullptr;
  baffleNumbers = boxside::fillLinkList(baffle, baffles, false, r->baffleRef, [](const TComponentBase*) { return true; });
  const TData* t = r->tFuncData.get();
  tFuncFilename->setText(t && t->valid ? QString::fromStdString(rightChars(t->fName, 80)) : NOT_IN_USE);

  connect(refNum, &QComboBox::activated, this, [this](int) { refNumChange(); });
  connect(unitNum, &QComboBox::activated, this, [this](int) { unitNumChange(); });
  connect(baffleListAdd, &QComboBox::activated, this, [this](int) { baffleListAddChange(); });
  connect(baffle, &QComboBox::activated, this, [this](int) { baffleChange(); });
  connect(tFuncBrowse, &QPushButton::clicked, this, [this] { tFuncBrowseClick(); });
  finishBuild(false);
}

void TRadConfig::bindUnit(int u) {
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
  if (code & 1) post(UPDATE_MASK_EDIT);
  if (code & 2) post(UPDATE_RADIATED);
}

void TRadConfig::refNumChange() {
  if (isBuilding() || !component()) return;
  TRadiationComponent& r = *radiation;
  if (!boxside::chosenNumber(refNum, numbers, r.refNum)) return;
  r.resolveLinks(false);
  if (r.source()) {
    if (auto* b = dynamic_cast<TBoxComponentBase*>(r.refComponent)) b->updateCurveNames();
    // A loudspeaker unit keeps its radiated response here, under its name.
    r.updateCurveNames();
  }
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TRadConfig::unitNumChange() {
  if (!component()) return;
  bindUnit(std::max(unitNum->currentIndex(), 0));
}

void TRadConfig::baffleListAddChange() {
  if (isBuilding() || !component()) return;
  const int i = baffleListAdd->currentIndex();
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
  if (!r.tFuncData) return;
  FileDialogCall call;
  call.kind = FileDialogCall::Open;
  call.fileName = r.tFuncData->fName;
  const std::optional<std::string> path = chooseFile(call);
  if (!path) return;
  r.tFuncData->load(*path);
  if (r.tFuncData->valid) {
    r.tFuncEnable = true;
    tFuncEnable->set();
  }
  tFuncFilename->setText(r.tFuncData->valid ? QString::fromStdString(r.tFuncData->fName) : NOT_IN_USE);
  markModified();
  post(UPDATE_RADIATED);
}

}  // namespace trevum
