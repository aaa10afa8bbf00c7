/*
 * Builds and runs what the DriveRack block windows share: the General page, the About page, both
 * response plots, and the redraw-and-notify path after an edit. The General page holds the model,
 * nickname, switches, gain, delay and total-response plot. A subclass constructor calls this
 * constructor, adds its own page through makePartImage, then calls finishForm, bindGeneral, its
 * own bindings and showGeneral, and sets ready last. Each edit ends in changed(), which recomputes
 * the block, redraws both plots and posts the update bits to the main window.
 */
#include "devices/ui/driverackwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <string>

#include "devices/driverack.h"
#include "devices/driverackblocks.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "platform/imagewidget.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"
#include "widgets/responsechecklist.h"

namespace trevum {

TDriveRackWindow::TDriveRackWindow(QWidget* owner, TDriveRackBlock* b, const char* name, const char* caption,
                                   const char* generalName)
    : TDeviceWindow(owner, b), block(b) {
  setObjectName(name);
  setWindowTitle(caption);

  makeFrame();

  generalPage = new QWidget;
  generalPage->setObjectName(generalName);
  QWidget* p = generalPage;
  model = new QComboBox(p);
  model->setObjectName("model");
  for (const char* m : DRIVERACK_MODEL_NAMES) model->addItem(m);
  model->setGeometry(4, 4, 150, 22);
  makeNickName(p, 160, 4, 150);
  bypass = controls::fittedCheckBox(p, "bypass", "Bypass", {318, 4, 70, 22});
  invert = controls::fittedCheckBox(p, "invert", "Invert", {390, 4, 60, 22});
  gain = controls::numberLine(p, "gain", "Gain", "dB", {460, 4}, 40, 60, 30).field;
  optGain = controls::fittedCheckBox(p, "optGain", "opt", {600, 4, 44, 22});
  delay = controls::numberLine(p, "delay", "Delay", "ms", {650, 4}, 40, 60, 30).field;
  optDelay = controls::fittedCheckBox(p, "optDelay", "opt", {790, 4, 44, 22});
  opt = controls::fittedCheckBox(p, "opt", "Optimize", {840, 4, 80, 22});
  opt->setToolTip("Include components in optimization run");
  makeOptList(p, 840, 30, 140, 60);
  totImage = new TImageWidget(p);
  totImage->setObjectName("totImage");
  totImage->setCursor(Qt::CrossCursor);
  // The mouse handlers pick between totImage and partImage by the current page.
  totImage->setGeometry(4, 32, WORLD_W, WORLD_H);
  settings->addTab(generalPage, "General");
}

TImageWidget* TDriveRackWindow::makePartImage(QWidget* page, const char* imageName, int top) {
  partImage = new TImageWidget(page);
  partImage->setObjectName(imageName);
  partImage->setCursor(Qt::CrossCursor);
  partImage->setGeometry(4, top, WORLD_W, WORLD_H);
  return partImage;
}

void TDriveRackWindow::finishForm(const char* picture, QWidget* first) {
  auto* about = new QWidget;
  about->setObjectName("TabSheet1");
  Image1 = new QLabel(about);
  Image1->setObjectName("Image1");
  Image1->setGeometry(4, 4, 400, 200);
  Image1->setFrameShape(QFrame::Box);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setText(picture);
  Memo1 = new QPlainTextEdit(about);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setPlainText("dbx Pro");
  Memo1->setGeometry(410, 4, 300, 200);
  settings->addTab(about, "About");
  settings->setCurrentWidget(first);
  // Pages tall enough for the lower of the two plots, whole; the status bar below.
  const int pageHeight = std::max(totImage->geometry().bottom(), partImage->geometry().bottom()) + 4;
  // Example: if the lower plot ends at y 300 and the tab bar is 25 tall, the pages are 304 high
  // and the tab widget is 333. The status bar then starts at 341, and the window is 371 tall.
  const int pagesHeight = pageHeight + settings->tabBar()->sizeHint().height() + 4;
  settings->setGeometry(4, 4, WORLD_W + 14, pagesHeight);
  StatusBar->setGeometry(0, pagesHeight + 8, WORLD_W + 22, 30);
  setFixedSize(WORLD_W + 22, pagesHeight + 38);

  // Connected only after the model names are added, so filling the list never calls modelChange.
  connect(model, &QComboBox::currentIndexChanged, this, [this] { modelChange(); });
  for (TImageWidget* w : {totImage, partImage}) {
    w->onMouseMove = [this](int shift, int x, int y) { imageMouseMove(shift, x, y); };
    w->onMouseDown = [this](int button, int shift, int x, int y) { imageMouseDown(button, shift, x, y); };
  }
}

void TDriveRackWindow::bindGeneral() {
  TDriveRackChannel& d = block->channel();
  // Gain runs from -12 to 12 dB in 0.5 dB steps. Delay is held in seconds (0 to 0.1) and shown
  // times 1000: 0.00125 s shows as "1.25" ms.
  gain->init("%1.1f", -12, 12, 0.5, 2, TEditNum::modeAdd);
  gain->setRef(&d.gain);
  delay->init("%1.2f", 0, 0.1, 1e-5, 0.001, TEditNum::modeAdd);
  delay->setScale(1000);
  delay->setRef(&d.delay);
  optGain->setRef(&block->optGain);
  optDelay->setRef(&block->optDelay);
  bypass->setRef(&d.bypass);
  invert->setRef(&d.invert);
  opt->setRef(&block->optM);
  const struct {
    TNotifyParent* control;
    unsigned code;
  } codes[] = {{gain, CHANGE_DEVICE_GAIN},     {optGain, CHANGE_DEVICE_OPT_GAIN},
               {delay, CHANGE_DEVICE_DELAY},   {optDelay, CHANGE_DEVICE_OPT_DELAY},
               {bypass, CHANGE_DEVICE_SWITCH}, {invert, CHANGE_DEVICE_SWITCH},
               {opt, CHANGE_DEVICE_OPT}};
  // bypass and invert share CHANGE_DEVICE_SWITCH, and that code makes generalValueChanged refresh
  // every field.
  for (const auto& c : codes) c.control->setNotifyParent(this, WM_VALUE_CHANGED, c.code, 0);
}

void TDriveRackWindow::showGeneral(TDspResponse& part) {
  nickName->setText(QString::fromStdString(block->nickName));
  TGenSettings* s = block->settings();
  // The plots are made again on each call: one from the block's total response, and one from the
  // given part's magnitude and phase.
  totPlot = std::make_unique<TResponsePlot>(s, block->total.mag, block->total.phase);
  partPlot = std::make_unique<TResponsePlot>(s, part.mag, part.phase);
  totPlot->showLegend = partPlot->showLegend = false;
  redrawPlots();
  optList->setEnabled(block->optM);
  fillResponseCheckList(optList, block);
  // ready is still clear here, so even a signal from this change leaves the block alone.
  quietly([&] { model->setCurrentIndex(block->channel().model); });
}

void TDriveRackWindow::redrawPlots() {
  TGenSettings* s = block ? block->settings() : nullptr;
  // Does nothing until showGeneral has made both plots, or while the block has no settings.
  if (!s || !totPlot || !partPlot) return;
  totPlot->show(*s, *totImage);
  partPlot->show(*s, *partImage);
}

void TDriveRackWindow::changed(unsigned bits) {
  if (!block) return;
  // Recomputing needs the settings' jOmega. Without settings, the old response is redrawn and the
  // bits are still posted.
  if (TGenSettings* s = block->settings()) block->compute(s->jOmega);
  redrawPlots();
  post(bits);
}

void TDriveRackWindow::generalValueChanged(unsigned code) {
  if (code & CHANGE_DEVICE_GAIN) {
    block->snapGain();
    gain->setValue();
  }
  if (code & CHANGE_DEVICE_OPT) optList->setEnabled(block->optM);
  // refreshFields is virtual, so subclasses re-apply their own field formats and limits as part of
  // this refresh.
  if (code & (CHANGE_REFRESH | CHANGE_DEVICE_SWITCH)) refreshFields();
}

void TDriveRackWindow::refreshFields() {
  // Fields and check boxes are found by type among all children, so every page is covered.
  for (TEditNum* e : findChildren<TEditNum*>()) e->setValue();
  for (TICheckBox* c : findChildren<TICheckBox*>()) c->set();
}

void TDriveRackWindow::modelChange() {
  if (!ready || !block) return;
  // An empty list's -1 is stored as model 0.
  block->channel().model = std::uint8_t(std::max(0, model->currentIndex()));
  block->applyModel();
  // The model's set-up snaps the block gain too.
  gain->setValue();
  // The subclass rebuilds what depends on the model: the EQ page, or the crossover frequency
  // fields.
  showModel();
  setModified();
  changed(UPDATE_MASK_EDIT);
}

void TDriveRackWindow::imageMouseMove(int shift, int x, int y) {
  if (!block || !totPlot) return;
  // The General page reads the total plot. Any other page reads the part plot.
  const bool general = settings->currentWidget() == generalPage;
  TResponsePlot& plot = general ? *totPlot : *partPlot;
  statusPanel0->setText(QString::fromStdString(plot.imageMouseMove(general ? *totImage : *partImage, shift, x, y)));
}

void TDriveRackWindow::imageMouseDown(int button, int shift, int x, int y) {
  // Both plots are made together in showGeneral, so checking totPlot alone is enough here.
  if (!block || !totPlot) return;
  const bool general = settings->currentWidget() == generalPage;
  (general ? totPlot : partPlot)->imageMouseDown(general ? *totImage : *partImage, this, button, shift, x, y);
}

void TDriveRackWindow::FormDeactivate() {
  if (!block) return;
  // A field whose text is unchanged commits nothing.
  for (TEditNum* e : findChildren<TEditNum*>()) e->DoExit();
}

}  // namespace trevum
