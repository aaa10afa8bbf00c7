/*
 * Builds and drives the DriveRack equaliser window. The general page comes from TDriveRackWindow.
 * The EQ page holds a band selector, the mode lists for each model, and one row of fields bound to
 * the selected parametric band. bindBand points the gain, frequency, Q and opt controls at the
 * band that eqN picks. fillEqPage rebuilds the selector and shows the mode lists for the block's
 * model. Edits return through valueChanged, which snaps the band's values and recomputes the
 * plots. ready stays clear until the constructor ends, so handlers fired during set-up do nothing.
 */
#include "devices/ui/driverack260i.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <algorithm>
#include <utility>

#include "devices/driverack.h"
#include "devices/driverackblocks.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "platform/imagewidget.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

TDriveRack260i::TDriveRack260i(QWidget* owner, int top, int left, TDriveRackEQComponent* b)
    : TDriveRackWindow(owner, b, "DriveRack260i", "dbx Pro Drive Rack EQ", "TabSheet2") {
  TabSheet2 = generalPage;
  eqType = controls::comboBox(TabSheet2, "eqType", {}, {0, 0, 10, 22});
  eqType->hide();
  eqPrePost = controls::comboBox(TabSheet2, "eqPrePost", {}, {0, 0, 10, 22});
  eqPrePost->hide();
  // The EQ page must exist before finishForm, because finishForm sizes the window from partImage
  // (made here through makePartImage) and wires both plots' mouse handlers.
  buildEqPage();
  finishForm("Drive Rack EQ", TabSheet2);
  move(left, top);

  bindGeneral();
  TDriveRackEQ& first = *b->peq[0];
  // Gain limits stay those of "PEQ1" as the window opens.
  const auto& g = first.current().gain;
  // bindBand only re-points eqGain and never calls init on it again, so the limits set from band 1
  // apply whichever band is selected.
  eqGain->init("%1.1f", g.min, g.max, g.step, 5 * g.step, TEditNum::modeAdd);
  // Each band field notifies with its own bit, so valueChanged snaps only the value that was
  // edited.
  for (auto [control, code] : {std::pair<TNotifyParent*, unsigned>{eqGain, CHANGE_DEVICE_EQ_GAIN},
                               {eqFreq, CHANGE_DEVICE_EQ_FREQ},
                               {eqQ, CHANGE_DEVICE_EQ_Q}})
    control->setNotifyParent(this, WM_VALUE_CHANGED, code, 0);

  eqN->addItem("1");
  eqSlope->setCurrentIndex(std::min<int>(first.current().eqSlope, DRIVERACK_SLOPE_COUNT - 1));
  showGeneral(b->eq);
  auto& d = b->data[0];
  eqMode480->setCurrentIndex(d.eqMode480);
  eqMode260->setCurrentIndex(d.eqMode260);
  eqMode240Lo->setCurrentIndex(d.eqMode240Lo);
  eqMode240Hi->setCurrentIndex(d.eqMode240Hi);
  d.eqType = 0;
  fillEqPage();
  // fillEqPage's call to bindBand just above returned early. ready is set only now, and bindBand
  // then binds band 1 for real.
  ready = true;
  bindBand();
}

void TDriveRack260i::buildEqPage() {
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName("TabSheet3");
  PanelPEQ = new QWidget(TabSheet3);
  PanelPEQ->setObjectName("PanelPEQ");
  PanelPEQ->setGeometry(0, 0, 990, 30);
  QWidget* p = PanelPEQ;
  eqN = controls::comboBox(p, "eqN", {}, {4, 4, 44, 22});
  eqMode480 = controls::comboBox(
      p, "eqMode480", {"Constant Q", "Adaptive Q", "Constant Q + shelf", "Adaptive Q + shelf"}, {52, 4, 150, 22});
  eqMode260 =
      controls::comboBox(p, "eqMode260", {"Bell", "High shelf", "Low shelf", "High/Low shelf"}, {52, 4, 150, 22});
  eqMode240Lo = controls::comboBox(p, "eqMode240Lo", {"Low bell", "Low shelf"}, {52, 4, 74, 22});
  eqMode240Hi = controls::comboBox(p, "eqMode240Hi", {"High bell", "High shelf"}, {128, 4, 74, 22});
  eqGroup = new QGroupBox(p);
  eqGroup->setObjectName("eqGroup");
  eqGroup->setGeometry(210, 0, 780, 30);
  QWidget* g = eqGroup;
  eqSlope = controls::comboBox(g, "eqSlope", {"3dB/octave", "4.5dB/octave", "6dB/octave", "9dB/octave", "12dB/octave"},
                               {4, 4, 100, 22});
  eqGain = controls::numberLine(g, "eqGain", "Gain", "dB", {110, 4}, 40, 60, 30).field;
  eqGainOpt = controls::fittedCheckBox(g, "eqGainOpt", "opt", {246, 4, 44, 22});
  eqFreq = controls::numberLine(g, "eqFreq", "Freq", "Hz", {300, 4}, 40, 60, 30).field;
  eqFreqOpt = controls::fittedCheckBox(g, "eqFreqOpt", "opt", {436, 4, 44, 22});
  eqQpre = new QLabel("Q", g);
  eqQpre->setObjectName("eqQpre");
  eqQpre->setGeometry(490, 6, 40, 18);
  eqQ = new TEditNum(g, "eqQ");
  eqQ->setGeometry(532, 4, 60, 22);
  eqQOpt = controls::fittedCheckBox(g, "eqQOpt", "opt", {600, 4, 44, 22});
  eqImage = makePartImage(TabSheet3, "eqImage");
  PanelGEQ = new QWidget(TabSheet3);
  PanelGEQ->setObjectName("PanelGEQ");
  PanelGEQ->hide();
  settings->addTab(TabSheet3, "EQ");

  // One handler serves all four mode lists and tells them apart by the box pointer captured here.
  for (QComboBox* m : {eqMode480, eqMode260, eqMode240Lo, eqMode240Hi})
    connect(m, &QComboBox::currentIndexChanged, this, [this, m] { eqModeChange(m); });
  connect(eqSlope, &QComboBox::currentIndexChanged, this, [this] { eqSlopeChange(); });
  connect(eqN, &QComboBox::currentIndexChanged, this, [this] { eqNChange(); });
}

TDriveRackEQComponent* TDriveRack260i::eqBlock() const { return static_cast<TDriveRackEQComponent*>(block); }

TDriveRackEQ& TDriveRack260i::selectedBand() {
  // An empty selector reports -1, and clamping maps that to band 1, so peq is never indexed
  // outside 0..PEQ_COUNT-1.
  const int i = std::clamp(eqN->currentIndex(), 0, TDriveRackEQComponent::PEQ_COUNT - 1);
  return *eqBlock()->peq[i];
}

void TDriveRack260i::setFreqField(const TDriveRackEQ& band) {
  const auto& f = band.current().freq;
  // Example: a band at 125 Hz shows "125", and one at 80 Hz shows "80.0".
  eqFreq->format(f.val >= 99.9 ? "%1.0f" : "%1.1f");
  eqFreq->limits(f.min, f.max);
  eqFreq->steps(f.step, 1.5, TEditNum::modeMultiply);
}

void TDriveRack260i::fillEqPage() {
  TDriveRackEQComponent* b = eqBlock();
  quietly([&] {
    eqN->clear();
    // bandsInUse is clamped to 0..PEQ_COUNT. A count of 0 leaves eqN empty, and selectedBand then
    // falls back to band 1.
    for (int k = 1; k <= std::clamp(b->bandsInUse, 0, int(TDriveRackEQComponent::PEQ_COUNT)); ++k)
      eqN->addItem(QString::number(k));
    eqN->setCurrentIndex(0);
  });
  setFreqField(*b->peq[0]);
  for (QWidget* w : std::initializer_list<QWidget*>{eqMode480, eqMode240Lo, eqMode240Hi, eqMode260, eqType}) w->hide();
  // Example: models up to 2 show eqMode480, models 3 and 4 show both 240 lists, and any higher
  // model shows eqMode260.
  const int m = b->data[0].model;
  if (m <= 2) {
    eqMode480->show();
  } else if (m <= 4) {
    eqMode240Lo->show();
    eqMode240Hi->show();
  } else {
    eqMode260->show();
  }
  bindBand();
}

void TDriveRack260i::bindBand() {
  // Skipped during construction, because the constructor calls it again once ready is set.
  if (!ready) return;
  PanelPEQ->show();
  TDriveRackEQ& band = selectedBand();
  auto& d = band.current();
  eqGain->setRef(&d.gain.val);
  setFreqField(band);
  eqFreq->setRef(&d.freq.val);
  // The Q ratio is chosen by the family's identity: only DRIVERACK_FAMILY_B uses Q_STEP_B, and any
  // other family uses Q_STEP_A.
  const double q = &band.family() == &DRIVERACK_FAMILY_B ? Q_STEP_B : Q_STEP_A;
  eqQ->init("%1.2f", d.Q.min, d.Q.max, q, 5 * q, TEditNum::modeMultiply);
  eqQ->setRef(&d.Q.val);
  eqGainOpt->setRef(&d.gain.opt);
  eqFreqOpt->setRef(&d.freq.opt);
  eqQOpt->setRef(&d.Q.opt);
  // eqType 1 shows the Q label, field and opt box and hides the slope list. Any other type shows
  // the slope list instead.
  const bool bell = d.eqType == 1;
  eqSlope->setVisible(!bell);
  for (QWidget* w : std::initializer_list<QWidget*>{eqQpre, eqQ, eqQOpt}) w->setVisible(bell);
  // A stored slope beyond the list selects the last slope.
  quietly([&] { eqSlope->setCurrentIndex(std::min<int>(d.eqSlope, DRIVERACK_SLOPE_COUNT - 1)); });
}

void TDriveRack260i::refreshFields() {
  // The frequency field's format and limits come from the band before the base rewrites every
  // field's shown value.
  setFreqField(selectedBand());
  TDriveRackWindow::refreshFields();
}

void TDriveRack260i::valueChanged(unsigned code) {
  if (!ready || !block) return;
  // The band is looked up on each message, so an edit applies to the band that eqN shows at that
  // moment.
  TDriveRackEQ& band = selectedBand();
  setModified();
  if (code & CHANGE_DEVICE_EQ_GAIN) {
    band.snapGain();
    eqGain->setValue();
  }
  if (code & CHANGE_DEVICE_EQ_FREQ) {
    // The format is redone after the snap, so a value crossing 99.9 Hz changes its decimals before
    // it is redrawn.
    band.snapFreq();
    setFreqField(band);
    eqFreq->setValue();
  }
  if (code & CHANGE_DEVICE_EQ_Q) {
    band.snapQ();
    eqQ->setValue();
  }
  // The base then handles the general bits: gain, opt, switches and refresh.
  generalValueChanged(code);
  changed(UPDATE_MASK_EDIT);
}

void TDriveRack260i::eqModeChange(QComboBox* box) {
  if (!ready || !block) return;
  auto& d = eqBlock()->data[0];
  // An empty list's -1 is stored as 0.
  const auto v = std::uint8_t(std::max(0, box->currentIndex()));
  if (box == eqMode480) d.eqMode480 = v;
  if (box == eqMode260) d.eqMode260 = v;
  if (box == eqMode240Lo) d.eqMode240Lo = v;
  if (box == eqMode240Hi) d.eqMode240Hi = v;
  block->applyModel();
  // After applyModel, the selector is refilled, reset to band 1 and rebound, so the page shows
  // what the block now holds.
  fillEqPage();
  setModified();
  changed(UPDATE_MASK_EDIT);
}

void TDriveRack260i::eqSlopeChange() {
  if (!ready || !block) return;
  selectedBand().current().eqSlope = std::uint8_t(std::max(0, eqSlope->currentIndex()));
  setModified();
  changed(UPDATE_MASK_EDIT);
}

void TDriveRack260i::eqNChange() {
  // Picking a band only rebinds the fields. The block is unchanged, so nothing is marked modified
  // and nothing is recomputed.
  if (ready && block) bindBand();
}

}  // namespace trevum
