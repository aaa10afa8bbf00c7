#include "devices/ui/driverack260i.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <tuple>

#include "app/shell/editnum.h"
#include "app/shell/icheckbox.h"
#include "devices/driverack.h"
#include "devices/driverackblocks.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "platform/imagewidget.h"

namespace trevum {

namespace {

// Posted by the optimizer after each step: show the bound values again.
constexpr unsigned CHANGE_REFRESH = 0x200;

constexpr const char* SLOPES[] = {"3dB/octave", "4.5dB/octave", "6dB/octave", "9dB/octave", "12dB/octave"};

QComboBox* dropDown(QWidget* parent, const char* name, std::initializer_list<const char*> items, int x, int y,
                    int w) {
  auto* b = new QComboBox(parent);
  b->setObjectName(name);
  for (const char* i : items) b->addItem(i);
  b->setGeometry(x, y, w, 22);
  return b;
}

TEditNum* number(QWidget* parent, const char* name, const char* label, const char* unit, int x, int y) {
  auto* l = new QLabel(label, parent);
  l->setGeometry(x, y + 2, 40, 18);
  auto* e = new TEditNum(parent, name);
  e->setGeometry(x + 42, y, 60, 22);
  auto* u = new QLabel(unit, parent);
  u->setGeometry(x + 106, y + 2, 30, 18);
  return e;
}

TICheckBox* check(QWidget* parent, const char* name, const char* text, int x, int y, int w = 60) {
  auto* b = new TICheckBox(parent, name);
  b->setText(text);
  b->setGeometry(x, y, w, 22);
  return b;
}

}  // namespace

TDriveRack260i::TDriveRack260i(QWidget* owner, int top, int left, TDriveRackEQComponent* b)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), block(b), mainForm(b->mainForm()) {
  setAttribute(Qt::WA_DeleteOnClose);
  buildForm();
  move(left, top);
  auto& d = block->data[0];
  TDriveRackEQ& first = *block->peq[0];

  gain->init("%1.1f", -12, 12, 0.5, 2, TEditNum::modeAdd);
  gain->setRef(&d.gain);
  delay->init("%1.2f", 0, 0.1, 1e-5, 0.001, TEditNum::modeAdd);
  delay->setScale(1000);
  delay->setRef(&d.delay);
  // Gain limits stay those of "PEQ1" as the window opens.
  const auto& g = first.current().gain;
  eqGain->init("%1.1f", g.min, g.max, g.step, 5 * g.step, TEditNum::modeAdd);
  const struct {
    TNotifyParent* control;
    unsigned code;
  } codes[] = {{eqGain, 4}, {eqFreq, 8},  {eqQ, 16},    {gain, 32},    {optGain, 64},
               {delay, 128}, {optDelay, 256}, {bypass, 512}, {invert, 512}, {opt, 1024}};
  for (const auto& c : codes) c.control->setNotifyParent(this, WM_VALUE_CHANGED, c.code, 0);
  optGain->setRef(&block->optGain);
  optDelay->setRef(&block->optDelay);
  bypass->setRef(&d.bypass);
  invert->setRef(&d.invert);
  opt->setRef(&block->optM);

  nickName->setText(QString::fromStdString(block->nickName));
  eqN->addItem("1");
  eqSlope->setCurrentIndex(std::min<int>(first.current().eqSlope, DRIVERACK_SLOPE_COUNT - 1));
  makePlot(totPlot, totCurves_, block->total.mag, block->total.phase);
  makePlot(eqPlot, eqCurves_, block->eq.mag, block->eq.phase);
  redrawPlots();
  optList->setEnabled(block->optM);
  model->setCurrentIndex(d.model);
  eqMode480->setCurrentIndex(d.eqMode480);
  eqMode260->setCurrentIndex(d.eqMode260);
  eqMode240Lo->setCurrentIndex(d.eqMode240Lo);
  eqMode240Hi->setCurrentIndex(d.eqMode240Hi);
  d.eqType = 0;
  fillEqPage();
  ready = true;
  bindBand();
}

TDriveRack260i::~TDriveRack260i() {
  // A focus that leaves an edit while the window goes must write nothing.
  for (TEditNum* e : findChildren<TEditNum*>()) {
    e->setRef(static_cast<double*>(nullptr));
    e->setNotifyParent(nullptr, 0, 0, 0);
  }
  for (TICheckBox* c : findChildren<TICheckBox*>()) {
    c->ref = nullptr;
    c->setNotifyParent(nullptr, 0, 0, 0);
  }
  FormClose();
}

void TDriveRack260i::buildForm() {
  setObjectName("DriveRack260i");
  setWindowTitle("dbx Pro Drive Rack EQ");
  setFixedSize(1000, 566);

  settings = new QTabWidget(this);
  settings->setObjectName("settings");
  settings->setGeometry(4, 4, 992, 526);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setGeometry(0, 534, 1000, 30);
  statusPanel0 = new QLabel(StatusBar);
  statusPanel0->setMinimumWidth(150);
  statusPanel1 = new QLabel(StatusBar);
  statusPanel1->setMinimumWidth(50);
  StatusBar->addWidget(statusPanel0);
  StatusBar->addWidget(statusPanel1);

  // "General"
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName("TabSheet2");
  QWidget* p = TabSheet2;
  model = new QComboBox(p);
  model->setObjectName("model");
  for (const char* m : DRIVERACK_MODEL_NAMES) model->addItem(m);
  model->setGeometry(4, 4, 150, 22);
  nickName = new QLineEdit(p);
  nickName->setObjectName("nickName");
  nickName->setGeometry(160, 4, 150, 22);
  bypass = check(p, "bypass", "Bypass", 320, 4);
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
  eqType = dropDown(p, "eqType", {}, 0, 0, 10);
  eqType->hide();
  eqPrePost = dropDown(p, "eqPrePost", {}, 0, 0, 10);
  eqPrePost->hide();
  totImage = new TImageWidget(p);
  totImage->setObjectName("totImage");
  totImage->setCursor(Qt::CrossCursor);
  totImage->setGeometry(4, 32, WORLD_W, WORLD_H);
  settings->addTab(TabSheet2, "General");

  // "EQ"
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName("TabSheet3");
  PanelPEQ = new QWidget(TabSheet3);
  PanelPEQ->setObjectName("PanelPEQ");
  PanelPEQ->setGeometry(0, 0, 990, 30);
  p = PanelPEQ;
  eqN = dropDown(p, "eqN", {}, 4, 4, 44);
  eqMode480 = dropDown(p, "eqMode480", {"Constant Q", "Adaptive Q", "Constant Q + shelf", "Adaptive Q + shelf"}, 52,
                       4, 150);
  eqMode260 = dropDown(p, "eqMode260", {"Bell", "High shelf", "Low shelf", "High/Low shelf"}, 52, 4, 150);
  eqMode240Lo = dropDown(p, "eqMode240Lo", {"Low bell", "Low shelf"}, 52, 4, 74);
  eqMode240Hi = dropDown(p, "eqMode240Hi", {"High bell", "High shelf"}, 128, 4, 74);
  eqGroup = new QGroupBox(p);
  eqGroup->setObjectName("eqGroup");
  eqGroup->setGeometry(210, 0, 780, 30);
  QWidget* g = eqGroup;
  eqSlope = dropDown(g, "eqSlope", {SLOPES[0], SLOPES[1], SLOPES[2], SLOPES[3], SLOPES[4]}, 4, 4, 100);
  eqGain = number(g, "eqGain", "Gain", "dB", 110, 4);
  eqGainOpt = check(g, "eqGainOpt", "opt", 246, 4, 44);
  eqFreq = number(g, "eqFreq", "Freq", "Hz", 300, 4);
  eqFreqOpt = check(g, "eqFreqOpt", "opt", 436, 4, 44);
  eqQpre = new QLabel("Q", g);
  eqQpre->setObjectName("eqQpre");
  eqQpre->setGeometry(490, 6, 40, 18);
  eqQ = new TEditNum(g, "eqQ");
  eqQ->setGeometry(532, 4, 60, 22);
  eqQOpt = check(g, "eqQOpt", "opt", 600, 4, 44);
  eqImage = new TImageWidget(TabSheet3);
  eqImage->setObjectName("eqImage");
  eqImage->setCursor(Qt::CrossCursor);
  eqImage->setGeometry(4, 32, WORLD_W, WORLD_H);
  PanelGEQ = new QWidget(TabSheet3);
  PanelGEQ->setObjectName("PanelGEQ");
  PanelGEQ->hide();
  settings->addTab(TabSheet3, "EQ");

  // "About": a picture of our own, no device artwork.
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  Image1 = new QLabel(TabSheet1);
  Image1->setObjectName("Image1");
  Image1->setGeometry(4, 4, 400, 200);
  Image1->setFrameShape(QFrame::Box);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setText("Drive Rack EQ");
  Memo1 = new QPlainTextEdit(TabSheet1);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setPlainText("dbx Pro");
  Memo1->setGeometry(410, 4, 300, 200);
  settings->addTab(TabSheet1, "About");
  settings->setCurrentWidget(TabSheet2);

  connect(model, &QComboBox::currentIndexChanged, this, [this] { modelChange(); });
  for (QComboBox* m : {eqMode480, eqMode260, eqMode240Lo, eqMode240Hi})
    connect(m, &QComboBox::currentIndexChanged, this, [this, m] { eqModeChange(m); });
  connect(eqSlope, &QComboBox::currentIndexChanged, this, [this] { eqSlopeChange(); });
  connect(eqN, &QComboBox::currentIndexChanged, this, [this] { eqNChange(); });
  connect(nickName, &QLineEdit::textEdited, this, [this] { nickNameChange(); });
  connect(optList, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) { optListClick(optList->row(i)); });
  for (TImageWidget* w : {totImage, eqImage}) {
    w->onMouseMove = [this](int shift, int x, int y) { imageMouseMove(shift, x, y); };
    w->onMouseDown = [this](int button, int shift, int x, int y) { imageMouseDown(button, shift, x, y); };
  }
}

void TDriveRack260i::makePlot(std::unique_ptr<TPlotXY>& plot, PlotCurves& c, double* mag, double* phase) {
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

void TDriveRack260i::redrawPlots() {
  TGenSettings* s = block ? block->settings() : nullptr;
  if (!s) return;
  // The grid indexes of the shown range: from the last point below fLow to
  // the last one below fHigh.
  const int n = std::clamp(getNumPoints(), 0, MAX_POINTS);
  int from = 0, to = n;
  for (int i = 0; i < n; ++i) {
    if (s->freq[i] < s->currentRange->fLow) from = i;
    if (s->freq[i] < s->currentRange->fHigh) to = i;
  }
  for (auto [plot, c, image] : {std::tuple{totPlot.get(), &totCurves_, totImage}, {eqPlot.get(), &eqCurves_, eqImage}}) {
    plot->freq = s->freq;
    plot->fLow = s->currentRange->fLow;
    plot->fHigh = s->currentRange->fHigh;
    c->magSet.autoRange(from, to);
    c->magSet.yMax += s->spl.headRoom;
    c->magSet.yMin = c->magSet.yMax - s->spl.range;
    c->phaseSet.yMin = -180;
    c->phaseSet.yMax = 180;
    drawPlot(*plot, *image);
  }
}

void TDriveRack260i::drawPlot(TPlotXY& plot, TImageWidget& image) {
  plot.drawToImage(image.canvas());
  image.refresh();
}

TDriveRackEQ& TDriveRack260i::selectedBand() {
  const int i = std::clamp(eqN->currentIndex(), 0, TDriveRackEQComponent::PEQ_COUNT - 1);
  return *block->peq[i];
}

void TDriveRack260i::setFreqField(const TDriveRackEQ& band) {
  const auto& f = band.current().freq;
  eqFreq->format(f.val >= 99.9 ? "%1.0f" : "%1.1f");
  eqFreq->limits(f.min, f.max);
  eqFreq->steps(f.step, 1.5, TEditNum::modeMultiply);
}

void TDriveRack260i::fillEqPage() {
  // The program's own fill is no selection by the user.
  const bool wasReady = ready;
  ready = false;
  eqN->clear();
  for (int k = 1; k <= std::clamp(block->bandsInUse, 0, int(TDriveRackEQComponent::PEQ_COUNT)); ++k)
    eqN->addItem(QString::number(k));
  eqN->setCurrentIndex(0);
  ready = wasReady;
  setFreqField(*block->peq[0]);
  for (QWidget* w : {static_cast<QWidget*>(eqMode480), static_cast<QWidget*>(eqMode240Lo),
                     static_cast<QWidget*>(eqMode240Hi), static_cast<QWidget*>(eqMode260),
                     static_cast<QWidget*>(eqType)})
    w->hide();
  const int m = block->data[0].model;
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
  if (!ready) return;
  PanelPEQ->show();
  TDriveRackEQ& band = selectedBand();
  auto& d = band.current();
  eqGain->setRef(&d.gain.val);
  setFreqField(band);
  eqFreq->setRef(&d.freq.val);
  const double q = &band.family() == &DRIVERACK_FAMILY_B ? Q_STEP_B : Q_STEP_A;
  eqQ->init("%1.2f", d.Q.min, d.Q.max, q, 5 * q, TEditNum::modeMultiply);
  eqQ->setRef(&d.Q.val);
  eqGainOpt->setRef(&d.gain.opt);
  eqFreqOpt->setRef(&d.freq.opt);
  eqQOpt->setRef(&d.Q.opt);
  const bool bell = d.eqType == 1;
  eqSlope->setVisible(!bell);
  for (QWidget* w : {static_cast<QWidget*>(eqQpre), static_cast<QWidget*>(eqQ), static_cast<QWidget*>(eqQOpt)})
    w->setVisible(bell);
  const bool wasReady = ready;
  ready = false;
  eqSlope->setCurrentIndex(std::min<int>(d.eqSlope, DRIVERACK_SLOPE_COUNT - 1));
  ready = wasReady;
}

void TDriveRack260i::post(unsigned bits) {
  if (QObject* h = mainForm ? mainForm->handle() : nullptr) postMessage(h, WM_VALUE_CHANGED, bits, 0);
}

void TDriveRack260i::changed(unsigned bits) {
  if (TGenSettings* s = block->settings()) block->compute(s->jOmega);
  redrawPlots();
  post(bits);
}

void TDriveRack260i::valueChanged(unsigned code) {
  if (!ready || !block) return;
  TDriveRackEQ& band = selectedBand();
  setModified();
  switch (code) {
    case 4:
      band.snapGain();
      eqGain->setValue();
      break;
    case 8:
      band.snapFreq();
      setFreqField(band);
      eqFreq->setValue();
      break;
    case 16:
      band.snapQ();
      eqQ->setValue();
      break;
    case 32:
      block->snapGain();
      gain->setValue();
      break;
    case 1024:
      optList->setEnabled(block->optM);
      break;
    case CHANGE_REFRESH:
      // Also the code of bypass and invert: showing the values again is harmless.
      for (TEditNum* e : findChildren<TEditNum*>()) e->setValue();
      for (TICheckBox* c : findChildren<TICheckBox*>()) c->set();
      break;
    default:
      break;
  }
  changed(UPDATE_MASK_EDIT);
}

void TDriveRack260i::modelChange() {
  if (!ready) return;
  block->data[0].model = std::uint8_t(std::max(0, model->currentIndex()));
  block->applyModel();
  fillEqPage();
  setModified();
  changed(UPDATE_MASK_EDIT);
}

void TDriveRack260i::eqModeChange(QComboBox* box) {
  if (!ready) return;
  auto& d = block->data[0];
  const auto v = std::uint8_t(std::max(0, box->currentIndex()));
  if (box == eqMode480) d.eqMode480 = v;
  if (box == eqMode260) d.eqMode260 = v;
  if (box == eqMode240Lo) d.eqMode240Lo = v;
  if (box == eqMode240Hi) d.eqMode240Hi = v;
  block->applyModel();
  fillEqPage();
  setModified();
  changed(UPDATE_MASK_EDIT);
}

void TDriveRack260i::eqSlopeChange() {
  if (!ready) return;
  selectedBand().current().eqSlope = std::uint8_t(std::max(0, eqSlope->currentIndex()));
  setModified();
  changed(UPDATE_MASK_EDIT);
}

void TDriveRack260i::eqNChange() {
  if (ready) bindBand();
}

void TDriveRack260i::nickNameChange() {
  if (!ready) return;
  block->nickName = nickName->text().toStdString();
  block->updateCurveNames();
  setModified();
  post(UPDATE_SCHEMATIC | UPDATE_GRAPHS);
}

void TDriveRack260i::optListClick(int) {
  if (!ready) return;
  setModified();
  post(UPDATE_SCHEMATIC);
}

void TDriveRack260i::imageMouseMove(int shift, int x, int y) {
  const bool general = settings->currentWidget() == TabSheet2;
  std::string text;
  (general ? totPlot : eqPlot)->mouseMove(shift, x, y, &(general ? totImage : eqImage)->canvas(), &text);
  (general ? totImage : eqImage)->refresh();
  statusPanel0->setText(QString::fromStdString(text));
}

void TDriveRack260i::imageMouseDown(int button, int shift, int x, int y) {
  const bool general = settings->currentWidget() == TabSheet2;
  TImageWidget* image = general ? totImage : eqImage;
  (general ? totPlot : eqPlot)->mouseDown(image, HWND(this), button, shift, x, y, &image->canvas(), image);
  image->refresh();
}

void TDriveRack260i::FormDeactivate() {
  // A field whose text is unchanged commits nothing.
  for (TEditNum* e : {eqGain, eqFreq, eqQ, gain, delay}) e->DoExit();
}

void TDriveRack260i::FormClose() {
  if (closed_) return;
  closed_ = true;
  if (mainForm && mainForm->openComponentDialog == this) mainForm->openComponentDialog = nullptr;
}

std::intptr_t TDriveRack260i::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  if (msg == WM_VALUE_CHANGED && !closed_) valueChanged(static_cast<unsigned>(wParam));
  return 0;
}

bool TDriveRack260i::event(QEvent* e) {
  if (dispatchMessageEvent(e, this)) return true;
  if (e->type() == QEvent::WindowDeactivate) FormDeactivate();
  return QWidget::event(e);
}

void TDriveRack260i::closeEvent(QCloseEvent* e) {
  FormDeactivate();
  FormClose();
  QWidget::closeEvent(e);
}

}  // namespace trevum
