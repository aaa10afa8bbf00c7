/*
 * Builds and drives the DriveRack crossover window: the shared general page plus an X-over page
 * with one group for each section. Each group holds a type list, a frequency field and its opt
 * box. The frequency fields point at the sections' current values. After an edit, the section
 * snaps its frequency, and the field's format and limits are redone from it. Type changes are
 * stored even during construction, so the lists and sections agree, but they count as edits only
 * once ready is set.
 */
#include "devices/ui/driverack260o.h"

#include <QComboBox>
#include <QGroupBox>
#include <QTabWidget>
#include <algorithm>
#include <string>

#include "devices/driverack.h"
#include "devices/driverackblocks.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "platform/imagewidget.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {

// The frequency field of a section: its format by value, its cell's limits
// and grid ratio, and the value shown.
void setFreqField(TEditNum& field, const TDriveRackXO& section) {
  const auto& f = section.current().freq;
  // Example: a section at 2500 Hz shows "2500", and one at 45 Hz shows "45.0".
  field.format(f.val >= 99.9 ? "%1.0f" : "%1.1f");
  field.limits(f.min, f.max);
  field.steps(f.step, 1.5, TEditNum::modeMultiply);
  // setValue comes last, so the value is shown in the format and limits just set.
  field.setValue();
}

// A typed frequency snapped to the section's steps, and shown with them.
void snapFreq(TDriveRackXO& section, TEditNum& field) {
  section.snapFreq();
  setFreqField(field, section);
}

}  // namespace

TDriveRack260o::TDriveRack260o(QWidget* owner, int top, int left, TDriveRackXOComponent* b)
    : TDriveRackWindow(owner, b, "DriveRack260o", "dbx Pro Drive Rack XO", "settingsOpt") {
  settingsOpt = generalPage;
  settingsRange = new QWidget;
  settingsRange->setObjectName("settingsRange");
  hpGroup = sectionGroup(settingsRange, "HP filter", "hp", 4, hpType, hpFreq, hpOpt);
  lpGroup = sectionGroup(settingsRange, "LP filter", "lp", 330, lpType, lpFreq, lpOpt);
  // Top 52 puts the plot below the groups, which run from y 2 to y 50. This image also becomes
  // partImage, which finishForm needs.
  xoImage = makePartImage(settingsRange, "xoImage", 52);
  settings->addTab(settingsRange, "X-over");
  finishForm("Drive Rack XO", settingsRange);
  move(left, top);

  bindGeneral();
  hpFreq->setRef(&b->hp->current().freq.val);
  lpFreq->setRef(&b->lp->current().freq.val);
  hpFreq->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_DEVICE_HP_FREQ, 0);
  lpFreq->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_DEVICE_LP_FREQ, 0);
  hpOpt->setRef(&b->hp->current().freq.opt);
  lpOpt->setRef(&b->lp->current().freq.opt);
  // When the index differs from the list's current one, this fires typeChange, which writes the
  // clamped index back to the section.
  hpType->setCurrentIndex(b->hp->current().xoType);
  lpType->setCurrentIndex(b->lp->current().xoType);
  initFreqFields();
  showGeneral(b->xo);
  ready = true;
}

QGroupBox* TDriveRack260o::sectionGroup(QWidget* page, const char* title, const char* prefix, int x, QComboBox*& type,
                                        TEditNum*& freq, TICheckBox*& opt) {
  auto* g = new QGroupBox(title, page);
  g->setObjectName(QString(prefix) + "Group");
  g->setGeometry(x, 2, 320, 48);
  const std::string p = prefix;
  // Names are built from the prefix: "hp" gives hpGroup, hpType, hpFreq and hpOpt.
  type = controls::comboBox(g, (p + "Type").c_str(), {}, {6, 20, 80, 22});
  for (const TDriveRackXOType& t : DRIVERACK_XO_TYPES) type->addItem(t.name);
  freq = controls::numberLine(g, (p + "Freq").c_str(), "Freq", "Hz", {92, 20}, 40, 60, 30).field;
  freq->setToolTip("Cutoff frequency");
  opt = controls::fittedCheckBox(g, (p + "Opt").c_str(), "opt", {232, 20, 44, 22});
  opt->setToolTip("Optimize cutoff frequency");
  QComboBox* box = type;
  // The handler tells the high-pass list from the low-pass list by the captured box pointer.
  connect(box, &QComboBox::currentIndexChanged, this, [this, box] { typeChange(box); });
  return g;
}

TDriveRackXOComponent* TDriveRack260o::xoBlock() const { return static_cast<TDriveRackXOComponent*>(block); }

void TDriveRack260o::initFreqFields() {
  setFreqField(*hpFreq, *xoBlock()->hp);
  setFreqField(*lpFreq, *xoBlock()->lp);
}

void TDriveRack260o::refreshFields() {
  TDriveRackWindow::refreshFields();
  // The base first re-shows every field. The frequency fields then take their formats and limits
  // from the sections again and are shown once more.
  initFreqFields();
}

void TDriveRack260o::valueChanged(unsigned code) {
  if (!ready || !block) return;
  setModified();
  // Each frequency is snapped only when its own bit is set, and both may be snapped in one
  // message.
  if (code & CHANGE_DEVICE_HP_FREQ) snapFreq(*xoBlock()->hp, *hpFreq);
  if (code & CHANGE_DEVICE_LP_FREQ) snapFreq(*xoBlock()->lp, *lpFreq);
  generalValueChanged(code);
  changed(UPDATE_MASK_EDIT);
}

void TDriveRack260o::typeChange(QComboBox* box) {
  if (!block) return;
  // Also while the window is built: the box shows what the section holds.
  TDriveRackXO& s = box == hpType ? *xoBlock()->hp : *xoBlock()->lp;
  // Clamped so that an empty list's -1, or an index past the table, stores a valid type.
  s.current().xoType = std::uint8_t(std::clamp(box->currentIndex(), 0, DRIVERACK_XO_TYPE_COUNT - 1));
  if (!ready) return;
  setModified();
  changed(UPDATE_MASK_EDIT);
}

}  // namespace trevum
