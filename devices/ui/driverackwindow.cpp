#include "devices/ui/driverackwindow.h"

#include <QCloseEvent>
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

#include "app/shell/editnum.h"
#include "app/shell/icheckbox.h"
#include "app/shell/responsechecklist.h"
#include "devices/driverack.h"
#include "devices/driverackblocks.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "platform/imagewidget.h"

namespace trevum {

QComboBox* TDriveRackWindow::dropDown(QWidget* parent, const char* name, std::initializer_list<const char*> items,
                                      int x, int y, int w) {
  auto* b = new QComboBox(parent);
  b->setObjectName(name);
  for (const char* i : items) b->addItem(i);
  b->setGeometry(x, y, w, 22);
  return b;
}

TEditNum* TDriveRackWindow::number(QWidget* parent, const char* name, const char* label, const char* unit, int x,
                                   int y) {
  auto* l = new QLabel(label, parent);
  l->setGeometry(x, y + 2, 40, 18);
  auto* e = new TEditNum(parent, name);
  e->setGeometry(x + 42, y, 60, 22);
  auto* u = new QLabel(unit, parent);
  u->setGeometry(x + 106, y + 2, 30, 18);
  return e;
}

TICheckBox* TDriveRackWindow::check(QWidget* parent, const char* name, const char* text, int x, int y, int w) {
  auto* b = new TICheckBox(parent, name);
  b->setText(text);
  b->setGeometry(x, y, w, 22);
  return b;
}

TDriveRackWindow::TDriveRackWindow(QWidget* owner, TDriveRackBlock* b, const char* name, const char* caption,
                                   const char* generalName)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), block(b), mainForm(b->mainForm()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(name);
  setWindowTitle(caption);
  // One window holds a block at a time.
  if (TChannelWindow* other = block->openWindow) other->blockGone();
  block->openWindow = this;

  settings = new QTabWidget(this);
  settings->setObjectName("settings");
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  statusPanel0 = new QLabel(StatusBar);
  statusPanel0->setMinimumWidth(150);
  statusPanel1 = new QLabel(StatusBar);
  statusPanel1->setMinimumWidth(50);
  StatusBar->addWidget(statusPanel0);
  StatusBar->addWidget(statusPanel1);

  generalPage = new QWidget;
  generalPage->setObjectName(generalName);
  QWidget* p = generalPage;
  model = new QComboBox(p);
  model->setObjectName("model");
  for (const char* m : DRIVERACK_MODEL_NAMES) model->addItem(m);
  model->setGeometry(4, 4, 150, 22);
  nickName = new QLineEdit(p);
  nickName->setObjectName("nickName");
  nickName->setGeometry(160, 4, 150, 22);
  bypass = check(p, "bypass", "Bypass", 318, 4, 70);
  invert = check(p, "invert", "Invert", 390, 4);
  gain = number(p, "gain", "Gain", "dB", 460, 4);
  optGain = check(p, "optGain", "opt", 600, 4, 44);
  delay = number(p, "delay", "Delay", "ms", 650, 4);
  optDelay = check(p, "optDelay", "opt", 790, 4, 44);
  opt = check(p, "opt", "Optimize", 840, 4, 80);
  opt->setToolTip("Include components in optimization run");
  optList = new QListWidget(p);
  optList->setObjectName("optList");
  optList->setToolTip("Optimize component with respect to...");
  optList->setGeometry(840, 30, 140, 60);
  optList->hide();
  totImage = new TImageWidget(p);
  totImage->setObjectName("totImage");
  totImage->setCursor(Qt::CrossCursor);
  totImage->setGeometry(4, 32, WORLD_W, WORLD_H);
  settings->addTab(generalPage, "General");
}

TDriveRackWindow::~TDriveRackWindow() { FormClose(); }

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
  const int pagesHeight = pageHeight + settings->tabBar()->sizeHint().height() + 4;
  settings->setGeometry(4, 4, WORLD_W + 14, pagesHeight);
  StatusBar->setGeometry(0, pagesHeight + 8, WORLD_W + 22, 30);
  setFixedSize(WORLD_W + 22, pagesHeight + 38);

  connect(model, &QComboBox::currentIndexChanged, this, [this] { modelChange(); });
  connect(nickName, &QLineEdit::textEdited, this, [this] { nickNameChange(); });
  connect(optList, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) { optListClick(optList->row(i)); });
  for (TImageWidget* w : {totImage, partImage}) {
    w->onMouseMove = [this](int shift, int x, int y) { imageMouseMove(shift, x, y); };
    w->onMouseDown = [this](int button, int shift, int x, int y) { imageMouseDown(button, shift, x, y); };
  }
}

void TDriveRackWindow::bindGeneral() {
  TDriveRackChannel& d = block->channel();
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
  } codes[] = {{gain, 32}, {optGain, 64}, {delay, 128}, {optDelay, 256}, {bypass, 512}, {invert, 512}, {opt, 1024}};
  for (const auto& c : codes) c.control->setNotifyParent(this, WM_VALUE_CHANGED, c.code, 0);
}

void TDriveRackWindow::makePlot(std::unique_ptr<TPlotXY>& plot, PlotCurves& c, double* mag, double* phase) {
  plot = std::make_unique<TPlotXY>(WORLD_W, WORLD_H);
  plot->showLegend = false;
  plot->xUnit = "Hz";
  if (TGenSettings* s = block->settings()) plot->freq = s->freq;
  c.mag.values = mag;
  c.mag.name = "Mag";
  c.mag.pen = TPen{clRed, psSolid, 3};
  c.phase.values = phase;
  c.phase.name = "Phase";
  c.phase.pen = TPen{clBlue, psDot, 1};
  c.magSet.layer = 2;
  c.magSet.unit = "dB";
  c.magSet.add(&c.mag);
  c.phaseSet.layer = 1;
  c.phaseSet.unit = "deg";
  c.phaseSet.add(&c.phase);
  plot->curves[0] = &c.magSet;
  plot->curves[1] = &c.phaseSet;
}

void TDriveRackWindow::showGeneral(TDspResponse& part) {
  nickName->setText(QString::fromStdString(block->nickName));
  makePlot(totPlot, totCurves_, block->total.mag, block->total.phase);
  makePlot(partPlot, partCurves_, part.mag, part.phase);
  redrawPlots();
  optList->setEnabled(block->optM);
  fillResponseCheckList(optList, block);
  quietly([&] { model->setCurrentIndex(block->channel().model); });
}

void TDriveRackWindow::redrawPlots() {
  TGenSettings* s = block ? block->settings() : nullptr;
  if (!s || !totPlot || !partPlot) return;
  // The grid indexes of the shown range: from the last point below fLow to
  // the last one below fHigh.
  const int n = std::clamp(getNumPoints(), 0, MAX_POINTS);
  int from = 0, to = n;
  for (int i = 0; i < n; ++i) {
    if (s->freq[i] < s->currentRange->fLow) from = i;
    if (s->freq[i] < s->currentRange->fHigh) to = i;
  }
  const struct {
    TPlotXY* plot;
    PlotCurves* c;
    TImageWidget* image;
  } plots[] = {{totPlot.get(), &totCurves_, totImage}, {partPlot.get(), &partCurves_, partImage}};
  for (const auto& p : plots) {
    p.plot->freq = s->freq;
    p.plot->fLow = s->currentRange->fLow;
    p.plot->fHigh = s->currentRange->fHigh;
    p.c->magSet.autoRange(from, to);
    p.c->magSet.yMax += s->spl.headRoom;
    p.c->magSet.yMin = p.c->magSet.yMax - s->spl.range;
    p.c->phaseSet.yMin = -180;
    p.c->phaseSet.yMax = 180;
    p.plot->drawToImage(p.image->canvas());
    p.image->refresh();
  }
}

void TDriveRackWindow::post(unsigned bits) {
  if (QObject* h = mainForm ? mainForm->handle() : nullptr) postMessage(h, WM_VALUE_CHANGED, bits, 0);
}

void TDriveRackWindow::changed(unsigned bits) {
  if (!block) return;
  if (TGenSettings* s = block->settings()) block->compute(s->jOmega);
  redrawPlots();
  post(bits);
}

void TDriveRackWindow::generalValueChanged(unsigned code) {
  switch (code) {
    case 32:
      block->snapGain();
      gain->setValue();
      break;
    case 1024: optList->setEnabled(block->optM); break;
    case CHANGE_REFRESH:
      // Also the code of bypass and invert: showing the values again is harmless.
      refreshFields();
      break;
    default: break;
  }
}

void TDriveRackWindow::refreshFields() {
  for (TEditNum* e : findChildren<TEditNum*>()) e->setValue();
  for (TICheckBox* c : findChildren<TICheckBox*>()) c->set();
}

void TDriveRackWindow::modelChange() {
  if (!ready || !block) return;
  block->channel().model = std::uint8_t(std::max(0, model->currentIndex()));
  block->applyModel();
  // The model's set-up snaps the block gain too.
  gain->setValue();
  showModel();
  setModified();
  changed(UPDATE_MASK_EDIT);
}

void TDriveRackWindow::nickNameChange() {
  if (!ready || !block) return;
  block->nickName = nickName->text().toStdString();
  block->updateCurveNames();
  setModified();
  post(UPDATE_SCHEMATIC | UPDATE_GRAPHS);
}

void TDriveRackWindow::optListClick(int item) {
  if (!ready || !block) return;
  setModified();
  readResponseCheckList(item, optList, block);
  post(UPDATE_SCHEMATIC);
}

void TDriveRackWindow::imageMouseMove(int shift, int x, int y) {
  if (!block || !totPlot) return;
  const bool general = settings->currentWidget() == generalPage;
  TImageWidget* image = general ? totImage : partImage;
  std::string text;
  (general ? totPlot : partPlot)->mouseMove(shift, x, y, &image->canvas(), &text);
  image->refresh();
  statusPanel0->setText(QString::fromStdString(text));
}

void TDriveRackWindow::imageMouseDown(int button, int shift, int x, int y) {
  if (!block || !totPlot) return;
  const bool general = settings->currentWidget() == generalPage;
  TImageWidget* image = general ? totImage : partImage;
  (general ? totPlot : partPlot)->mouseDown(image, HWND(this), button, shift, x, y, &image->canvas(), image);
  image->refresh();
}

void TDriveRackWindow::FormDeactivate() {
  if (!block) return;
  // A field whose text is unchanged commits nothing.
  for (TEditNum* e : findChildren<TEditNum*>()) e->DoExit();
}

void TDriveRackWindow::letGo() {
  // A focus that leaves an edit while the window goes must write nothing.
  for (TEditNum* e : findChildren<TEditNum*>()) {
    e->setRef(static_cast<double*>(nullptr));
    e->setNotifyParent(nullptr, 0, 0, 0);
  }
  for (TICheckBox* c : findChildren<TICheckBox*>()) {
    c->ref = nullptr;
    c->setNotifyParent(nullptr, 0, 0, 0);
  }
  ready = false;
  if (block && block->openWindow == this) block->openWindow = nullptr;
  block = nullptr;
}

void TDriveRackWindow::FormClose() {
  if (closed_) return;
  closed_ = true;
  letGo();
  if (mainForm && mainForm->openComponentDialog == this) mainForm->openComponentDialog = nullptr;
}

void TDriveRackWindow::blockGone() {
  // Called from the block's destructor: nothing of it may be read.
  block = nullptr;
  letGo();
  close();
}

std::intptr_t TDriveRackWindow::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  if (msg == WM_VALUE_CHANGED && !closed_ && block) valueChanged(static_cast<unsigned>(wParam));
  return 0;
}

bool TDriveRackWindow::event(QEvent* e) {
  if (dispatchMessageEvent(e, this)) return true;
  if (e->type() == QEvent::WindowDeactivate) FormDeactivate();
  return QWidget::event(e);
}

void TDriveRackWindow::closeEvent(QCloseEvent* e) {
  FormDeactivate();
  FormClose();
  QWidget::closeEvent(e);
}

}  // namespace trevum
