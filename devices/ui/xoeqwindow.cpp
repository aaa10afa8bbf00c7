#include "devices/ui/xoeqwindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>
#include <initializer_list>

#include "devices/xoeq.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "platform/imagewidget.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/responsechecklist.h"

namespace trevum {

namespace {

constexpr int IMAGE_W = 489, IMAGE_H = 233;
// Below the controls of each page.
constexpr int IMAGE_TOP = 98;

// A number field with its caption and unit; the unit label is handed back.
TEditNum* number(QWidget* parent, const char* name, const char* text, const char* unit, int x, int y,
                 QLabel** unitLabel = nullptr) {
  // The field follows its caption, which may have grown to fit its text.
  const int at = x + caption(parent, text, x, y, 30)->width() + 2;
  auto* e = new TEditNum(parent, name);
  e->setGeometry(at, y, 52, 22);
  QLabel* u = caption(parent, unit, at + 56, y, 28);
  if (unitLabel) *unitLabel = u;
  return e;
}

TImageWidget* image(QWidget* parent, const char* name) {
  auto* w = new TImageWidget(parent);
  w->setObjectName(name);
  w->setCursor(Qt::CrossCursor);
  w->setGeometry(4, IMAGE_TOP, IMAGE_W, IMAGE_H);
  return w;
}

QWidget* page(QTabWidget* tabs, const char* name, const char* caption) {
  auto* p = new QWidget;
  p->setObjectName(name);
  tabs->addTab(p, caption);
  return p;
}

// Our own drawing of a processor's front: no maker artwork.
QPixmap devicePicture(const char* device) {
  QPixmap pm(220, 90);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(QColor(0x40, 0x40, 0x48));
  p.drawRoundedRect(6, 20, 208, 46, 4, 4);
  p.setBrush(QColor(0xc0, 0xc0, 0xc0));
  for (int k = 0; k < 6; ++k) p.drawEllipse(QPointF(100 + 18 * k, 43), 6, 6);
  p.setBrush(QColor(0x40, 0xc0, 0x60));
  p.drawRect(16, 32, 60, 22);
  p.setPen(Qt::black);
  p.drawText(QRect(0, 68, 220, 20), Qt::AlignCenter, device);
  return pm;
}

}  // namespace

TXOEQWindow::TXOEQWindow(QWidget* owner, int top, int left, const TXOEQWindowKind& k, TXOEQBlock* b,
                         TXOEQSection* h, TXOEQSection* l, std::vector<TXOEQBand*> bs)
    : TDeviceWindow(owner, b),
      kind(k),
      block(b),
      hp(h),
      lp(l),
      bands(std::move(bs)) {
  buildForm();
  auto& d = block->data[0];

  gain->init("%1.1f", kind.gainMin, 15, 0.1, 1.0, TEditNum::modeAdd);
  gain->setRef(&d.gain);
  delay->init("%1.2f", 0, kind.delayMax, kind.delayStep, 0.001, TEditNum::modeAdd);
  delay->setScale(1000);
  delay->setRef(&d.delay);
  for (TEditNum* f : {hpFreq, lpFreq, eqFreq}) f->init("%1.0f", 20, 20000, kind.freqStep, 1.5, TEditNum::modeMultiply);
  hpFreq->setRef(&hp->current().freq);
  lpFreq->setRef(&lp->current().freq);
  eqGain->init("%1.1f", kind.eqGainMin, 15, 0.1, 1.0, TEditNum::modeAdd);
  eqQ->init("%1.2f", 0.1, kind.qMax, 1.1, 1.5, TEditNum::modeMultiply);
  const struct {
    TNotifyParent* control;
    unsigned code;
  } codes[] = {{hpFreq, 1},   {lpFreq, 2},     {eqGain, 4},    {eqFreq, 8},    {eqQ, 16},  {gain, 32},
               {optGain, 64}, {delay, 128},    {optDelay, 256}, {bypass, 512}, {invert, 512}, {opt, 1024},
               {eqOn, 2048}};
  for (const auto& c : codes) c.control->setNotifyParent(this, WM_VALUE_CHANGED, c.code, 0);
  optGain->setRef(&block->optGain);
  optDelay->setRef(&block->optDelay);
  bypass->setRef(&d.bypass);
  invert->setRef(&d.invert);
  opt->setRef(&block->optM);
  hpOpt->setRef(&hp->optFreq);
  lpOpt->setRef(&lp->optFreq);

  move(left, top);
  nickName->setText(QString::fromStdString(block->nickName));
  for (std::size_t i = 1; i <= bands.size(); ++i) eqN->addItem(QString::number(i));
  eqN->setCurrentIndex(0);
  hpType->setCurrentIndex(hp->current().xoType);
  lpType->setCurrentIndex(lp->current().xoType);
  TGenSettings* s = block->settings();
  totPlot = std::make_unique<TResponsePlot>(s, block->total.mag, block->total.phase);
  xoPlot = std::make_unique<TResponsePlot>(s, block->crossover.mag, block->crossover.phase);
  eqPlot = std::make_unique<TResponsePlot>(s, block->equaliser.mag, block->equaliser.phase);
  showBand();
  redrawPlots();
  optList->setEnabled(block->optM);
  fillResponseCheckList(optList, block);
  ready = true;
}

void TXOEQWindow::buildForm() {
  setObjectName(kind.objectName);
  setWindowTitle(kind.caption);
  setFixedSize(502, 384);
  makeFrame();
  settings->setGeometry(1, 0, 500, 361);
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setGeometry(0, 361, 502, 23);

  QWidget* p = pageGeneral = page(settings, "pageGeneral", "General");
  makeNickName(p, 4, 4, 140);
  bypass = checkBox(p, "bypass", "Bypass", 152, 4, 70);
  invert = checkBox(p, "invert", "Invert", 226, 4, 70);
  opt = checkBox(p, "opt", "Optimize", 300, 4, 84);
  opt->setToolTip("Include components in optimization run");
  gain = number(p, "gain", "Gain", "dB", 4, 34);
  optGain = checkBox(p, "optGain", "opt", 124, 34, 44);
  delay = number(p, "delay", "Delay", "ms", 180, 34);
  optDelay = checkBox(p, "optDelay", "opt", 304, 34, 44);
  makeOptList(p, 390, 4, 100, 88);
  totImage = image(p, "totImage");

  p = pageXover = page(settings, "pageXover", "X-over");
  const auto section = [&](const char* title, int x, const char* type, const char* freq, QLabel** unit,
                           const char* optName, QComboBox*& typeBox, TEditNum*& freqField, TICheckBox*& optBox) {
    auto* g = new QGroupBox(title, p);
    g->setGeometry(x, 4, 236, 88);
    typeBox = dropDown(g, type, 8, 22, 160);
    for (int i = 0; i < hp->device.xoTypeCount; ++i) typeBox->addItem(hp->device.xoTypes[i].name);
    freqField = number(g, freq, "Freq", "Hz", 8, 54, unit);
    freqField->setToolTip("Cutoff frequency");
    optBox = checkBox(g, optName, "opt", 130, 54, 44);
    optBox->setToolTip("Optimize cutoff frequency");
  };
  section("HP filter", 4, "hpType", "hpFreq", &hpFreqLabel, "hpOpt", hpType, hpFreq, hpOpt);
  section("LP filter", 250, "lpType", "lpFreq", &lpFreqLabel, "lpOpt", lpType, lpFreq, lpOpt);
  hpFreqLabel->setObjectName("hpFreqLabel");
  lpFreqLabel->setObjectName("lpFreqLabel");
  xoImage = image(p, "xoImage");

  p = pageEQ = page(settings, "pageEQ", "EQ");
  eqN = dropDown(p, "eqN", 4, 4, 50);
  eqOn = checkBox(p, "eqOn", "On", 62, 4, 44);
  eqGroup = new QGroupBox("EQ", p);
  eqGroup->setObjectName("eqGroup");
  eqGroup->setGeometry(4, 28, IMAGE_W, 68);
  QWidget* g = eqGroup;
  eqType = dropDown(g, "eqType", 6, 16, 120);
  for (const char* t : {"Low shelving", "Parametric", "High shelving"}) eqType->addItem(t);
  eqSlope = dropDown(g, "eqSlope", 132, 16, 110);
  for (const char* t : {"6dB/octave", "12dB/octave"}) eqSlope->addItem(t);
  eqGain = number(g, "eqGain", "Gain", "dB", 6, 42);
  eqGainOpt = checkBox(g, "eqGainOpt", "opt", 122, 42, 40);
  eqFreq = number(g, "eqFreq", "Freq", "Hz", 170, 42, &eqFreqLabel);
  eqFreqLabel->setObjectName("eqFreqLabel");
  eqFreqOpt = checkBox(g, "eqFreqOpt", "opt", 286, 42, 40);
  eqQLabel = caption(g, "Q", 334, 42, 30);
  eqQLabel->setObjectName("eqQLabel");
  eqQ = new TEditNum(g, "eqQ");
  eqQ->setGeometry(366, 42, 52, 22);
  eqQOpt = checkBox(g, "eqQOpt", "opt", 422, 42, 40);
  eqImage = image(p, "eqImage");

  // A picture of our own and a pointer to the maker's pages.
  p = pageAbout = page(settings, "pageAbout", "About");
  Image1 = new QLabel(p);
  Image1->setObjectName("Image1");
  Image1->setGeometry(4, 4, 230, 100);
  Image1->setPixmap(devicePicture(kind.device));
  Memo1 = new QPlainTextEdit(p);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setPlainText(kind.aboutText);
  Memo1->setGeometry(240, 4, 250, 100);
  settings->setCurrentWidget(pageGeneral);

  for (QComboBox* b : {hpType, lpType})
    connect(b, &QComboBox::currentIndexChanged, this, [this, b] { typeChange(b); });
  connect(eqType, &QComboBox::currentIndexChanged, this, [this] { eqTypeChange(); });
  connect(eqSlope, &QComboBox::currentIndexChanged, this, [this] { eqSlopeChange(); });
  connect(eqN, &QComboBox::currentIndexChanged, this, [this] { eqNChange(); });
  for (TImageWidget* w : {totImage, xoImage, eqImage}) {
    w->onMouseMove = [this](int shift, int x, int y) { imageMouseMove(shift, x, y); };
    w->onMouseDown = [this](int button, int shift, int x, int y) { imageMouseDown(button, shift, x, y); };
    w->onMouseUp = [this](int, int, int, int) { imageMouseUp(); };
  }
}

TXOEQBand& TXOEQWindow::band() {
  const int i = std::clamp(eqN->currentIndex(), 0, int(bands.size()) - 1);
  return *bands[std::size_t(i)];
}

void TXOEQWindow::showFrequency(TEditNum* field, QLabel* unit, double f) {
  if (kind.freqShowsUnit) {
    const bool kHz = f >= 999.9;
    field->format(f < 99.9 ? "%1.1f" : f < 999.9 ? "%1.0f" : f < 9999.9 ? "%1.2f" : "%1.1f");
    field->setScale(kHz ? 0.001 : 1);
    unit->setText(kHz ? "kHz" : "Hz");
  }
  field->setValue();
}

void TXOEQWindow::showBand() {
  TXOEQBand& b = band();
  auto& d = b.current();
  eqGroup->setEnabled(d.on);
  eqGain->setRef(&d.gain);
  eqFreq->setRef(&d.freq);
  showFrequency(eqFreq, eqFreqLabel, d.freq);
  eqQ->setRef(&d.Q);
  eqGainOpt->setRef(&b.optGain);
  eqFreqOpt->setRef(&b.optFreq);
  eqQOpt->setRef(&b.optQ);
  eqOn->setRef(&d.on);
  // The program's own selection is no change by the user.
  const bool wasReady = ready;
  ready = false;
  eqType->setCurrentIndex(d.eqType < 3 ? d.eqType : -1);
  eqSlope->setCurrentIndex(d.eqSlope < 2 ? d.eqSlope : -1);
  ready = wasReady;
  const bool parametric = d.eqType == 1;
  eqSlope->setVisible(!parametric);
  for (QWidget* w : {static_cast<QWidget*>(eqQLabel), static_cast<QWidget*>(eqQ), static_cast<QWidget*>(eqQOpt)})
    w->setVisible(parametric);
}

void TXOEQWindow::redrawPlots() {
  TGenSettings* s = block ? block->settings() : nullptr;
  if (!s) return;
  totPlot->show(*s, *totImage);
  xoPlot->show(*s, *xoImage);
  eqPlot->show(*s, *eqImage);
}

void TXOEQWindow::changed() {
  if (TGenSettings* s = block->settings()) block->compute(s->jOmega);
  redrawPlots();
  post(UPDATE_MASK_EDIT);
}

void TXOEQWindow::refreshControls() {
  for (TEditNum* e : {gain, delay, eqGain, eqQ}) e->setValue();
  showFrequency(hpFreq, hpFreqLabel, hp->current().freq);
  showFrequency(lpFreq, lpFreqLabel, lp->current().freq);
  showFrequency(eqFreq, eqFreqLabel, band().current().freq);
  for (TICheckBox* c : findChildren<TICheckBox*>()) c->set();
}

void TXOEQWindow::valueChanged(unsigned code) {
  if (!ready || !block) return;
  TXOEQBand& b = band();
  auto& d = b.current();
  setModified();
  if (code & 1) {
    hp->current().freq = kind.nearestFreq(hp->current().freq);
    showFrequency(hpFreq, hpFreqLabel, hp->current().freq);
  }
  if (code & 2) {
    lp->current().freq = kind.nearestFreq(lp->current().freq);
    showFrequency(lpFreq, lpFreqLabel, lp->current().freq);
  }
  if (code & 4) {
    d.gain = kind.snapGain(d.gain);
    eqGain->setValue();
  }
  if (code & 8) {
    d.freq = kind.nearestFreq(d.freq);
    showFrequency(eqFreq, eqFreqLabel, d.freq);
  }
  if (code & 16) {
    d.Q = kind.nearestQ(d.Q);
    eqQ->setValue();
  }
  if (code & 32) {
    block->data[0].gain = kind.snapGain(block->data[0].gain);
    gain->setValue();
  }
  // Also the code of bypass and invert: showing the values again is harmless.
  if (code == CHANGE_REFRESH) refreshControls();
  if (code & 1024) optList->setEnabled(block->optM);
  if (code & 2048) showBand();
  changed();
}

void TXOEQWindow::typeChange(QComboBox* box) {
  if (!block || box->currentIndex() < 0) return;
  (box == hpType ? hp : lp)->current().xoType = std::int8_t(box->currentIndex());
  if (!ready) return;
  setModified();
  changed();
}

void TXOEQWindow::eqTypeChange() {
  if (!ready || !block) return;
  band().current().eqType = std::uint8_t(std::max(0, eqType->currentIndex()));
  showBand();
  setModified();
  changed();
}

void TXOEQWindow::eqSlopeChange() {
  if (!ready || !block) return;
  band().current().eqSlope = std::uint8_t(std::max(0, eqSlope->currentIndex()));
  setModified();
  changed();
}

void TXOEQWindow::eqNChange() {
  if (ready && block) showBand();
}

std::pair<TResponsePlot*, TImageWidget*> TXOEQWindow::shownPlot() {
  // The plots read the block's records.
  if (!block) return {nullptr, nullptr};
  QWidget* shown = settings->currentWidget();
  if (shown == pageXover) return {xoPlot.get(), xoImage};
  if (shown == pageEQ) return {eqPlot.get(), eqImage};
  if (shown == pageGeneral) return {totPlot.get(), totImage};
  return {nullptr, nullptr};
}

void TXOEQWindow::imageMouseMove(int shift, int x, int y) {
  auto [plot, image] = shownPlot();
  if (plot) statusPanel0->setText(QString::fromStdString(plot->imageMouseMove(*image, shift, x, y)));
}

void TXOEQWindow::imageMouseDown(int button, int shift, int x, int y) {
  auto [plot, image] = shownPlot();
  if (plot) plot->imageMouseDown(*image, mainForm ? mainForm->handle() : nullptr, button, shift, x, y);
}

void TXOEQWindow::imageMouseUp() {
  auto [plot, image] = shownPlot();
  if (plot) plot->imageMouseUp(*image);
}

void TXOEQWindow::FormDeactivate() {
  if (!block) return;
  // A field whose text is unchanged commits nothing.
  for (TEditNum* e : {eqGain, eqFreq, eqQ, hpFreq, lpFreq, gain, delay}) e->DoExit();
}

void TXOEQWindow::forgetBlock() {
  block = nullptr;
  hp = lp = nullptr;
  bands.clear();
}

}  // namespace trevum
