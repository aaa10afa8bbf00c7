/*
 * Builds and runs the shared window of a channel block with two crossover sections and a row of EQ
 * bands. The constructor builds four tabs, gives each number field its range from the kind and a
 * pointer into the block, and gives every field and switch a change code. Edits come back through
 * valueChanged, which snaps the touched values with the kind's functions; then changed recomputes
 * the block, redraws all three plots and posts to the main window. showBand rebinds the EQ
 * controls to whichever band eqN shows. Before ready is set, handlers treat no event as the
 * user's.
 */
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
#include "widgets/placecontrols.h"
#include "widgets/responsechecklist.h"

namespace trevum {

namespace {

// Exactly half of the plot's 978 × 466 world in each direction.
constexpr int IMAGE_W = 489, IMAGE_H = 233;
// Below the controls of each page.
constexpr int IMAGE_TOP = 98;

// A number field with its caption and unit; the unit label is handed back.
TImageWidget* image(QWidget* parent, const char* name) {
  // Builds one plot image with a cross cursor, at the left of its page just below that page's
  // controls.
  auto* w = new TImageWidget(parent);
  w->setObjectName(name);
  w->setCursor(Qt::CrossCursor);
  w->setGeometry(4, IMAGE_TOP, IMAGE_W, IMAGE_H);
  return w;
}

// Tabs appear in the order of these calls: General, X-over, EQ, About.
QWidget* page(QTabWidget* tabs, const char* name, const char* caption) {
  auto* p = new QWidget;
  p->setObjectName(name);
  tabs->addTab(p, caption);
  return p;
}

// Our own drawing of a processor's front: no maker artwork.
QPixmap devicePicture(const char* device) {
  // Draws a 220 × 90 panel with six grey circles and a green rectangle, and writes the device's
  // name beneath it.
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

// buildForm must run first, because every init and setRef below needs the controls to exist.
TXOEQWindow::TXOEQWindow(QWidget* owner, int top, int left, const TXOEQWindowKind& k, TXOEQBlock* b,
                         TXOEQSection* h, TXOEQSection* l, std::vector<TXOEQBand*> bs)
    : TDeviceWindow(owner, b),
      kind(k),
      block(b),
      hp(h),
      lp(l),
      bands(std::move(bs)) {
  buildForm();
  // The block's own channel values, which the gain, delay, bypass and invert controls are bound
  // to.
  auto& d = block->data[0];

  // Block gain runs from the kind's floor to 15 dB, in 0.1 dB and 1 dB steps; for XTA the range is
  // -40 to 15.
  gain->init("%1.1f", kind.gainMin, 15, 0.1, 1.0, TEditNum::modeAdd);
  gain->setRef(&d.gain);
  // Delay is held in seconds and shown in ms through the scale of 1000. The large step of 0.001 s
  // is therefore 1 ms, and XTA's small step of 0.000002 s shows as 0.002 ms.
  delay->init("%1.2f", 0, kind.delayMax, kind.delayStep, 0.001, TEditNum::modeAdd);
  delay->setScale(1000);
  delay->setRef(&d.delay);
  // Frequencies run from 20 Hz to 20 kHz and step by multiplying: by the kind's small ratio or by
  // 1.5.
  for (TEditNum* f : {hpFreq, lpFreq, eqFreq}) f->init("%1.0f", 20, 20000, kind.freqStep, 1.5, TEditNum::modeMultiply);
  // eqFreq gets its pointer in showBand, because that pointer follows the band eqN shows.
  hpFreq->setRef(&hp->current().freq);
  lpFreq->setRef(&lp->current().freq);
  eqGain->init("%1.1f", kind.eqGainMin, 15, 0.1, 1.0, TEditNum::modeAdd);
  eqQ->init("%1.2f", 0.1, kind.qMax, 1.1, 1.5, TEditNum::modeMultiply);
  // Each control posts WM_VALUE_CHANGED with its code to this window. bypass and invert share
  // CHANGE_DEVICE_SWITCH, which valueChanged answers with a full refresh.
  const struct {
    TNotifyParent* control;
    unsigned code;
  } codes[] = {{hpFreq, CHANGE_DEVICE_HP_FREQ},   {lpFreq, CHANGE_DEVICE_LP_FREQ}, {eqGain, CHANGE_DEVICE_EQ_GAIN},
               {eqFreq, CHANGE_DEVICE_EQ_FREQ},   {eqQ, CHANGE_DEVICE_EQ_Q},       {gain, CHANGE_DEVICE_GAIN},
               {optGain, CHANGE_DEVICE_OPT_GAIN}, {delay, CHANGE_DEVICE_DELAY},    {optDelay, CHANGE_DEVICE_OPT_DELAY},
               {bypass, CHANGE_DEVICE_SWITCH},    {invert, CHANGE_DEVICE_SWITCH},  {opt, CHANGE_DEVICE_OPT},
               {eqOn, CHANGE_DEVICE_EQ_ON}};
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
  // Items read 1 to N, so combo index i is bands[i].
  for (std::size_t i = 1; i <= bands.size(); ++i) eqN->addItem(QString::number(i));
  eqN->setCurrentIndex(0);
  // The type boxes are already connected here, so typeChange runs and writes the same xoType back.
  // It then stops at the ready check, so nothing is marked modified.
  hpType->setCurrentIndex(hp->current().xoType);
  lpType->setCurrentIndex(lp->current().xoType);
  TGenSettings* s = block->settings();
  // One plot each for the block's total, crossover and equaliser records.
  totPlot = std::make_unique<TResponsePlot>(s, block->total.mag, block->total.phase);
  xoPlot = std::make_unique<TResponsePlot>(s, block->crossover.mag, block->crossover.phase);
  eqPlot = std::make_unique<TResponsePlot>(s, block->equaliser.mag, block->equaliser.phase);
  showBand();
  redrawPlots();
  optList->setEnabled(block->optM);
  fillResponseCheckList(optList, block);
  // Set last, so that none of the filling above counts as a user's change.
  ready = true;
}

// The 361-pixel tab area plus the 23-pixel status bar below it fill the fixed height of 384.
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
  bypass = controls::fittedCheckBox(p, "bypass", "Bypass", {152, 4, 70, 22});
  invert = controls::fittedCheckBox(p, "invert", "Invert", {226, 4, 70, 22});
  opt = controls::fittedCheckBox(p, "opt", "Optimize", {300, 4, 84, 22});
  opt->setToolTip("Include components in optimization run");
  gain = controls::numberLine(p, "gain", "Gain", "dB", {4, 34}, 30, 52, 28).field;
  optGain = controls::fittedCheckBox(p, "optGain", "opt", {124, 34, 44, 22});
  delay = controls::numberLine(p, "delay", "Delay", "ms", {180, 34}, 30, 52, 28).field;
  optDelay = controls::fittedCheckBox(p, "optDelay", "opt", {304, 34, 44, 22});
  makeOptList(p, 390, 4, 100, 88);
  totImage = image(p, "totImage");

  p = pageXover = page(settings, "pageXover", "X-over");
  // Builds one section's group of a type box, a frequency line and an opt box. The type names come
  // from hp's device for both the HP and the LP box.
  const auto section = [&](const char* title, int x, const char* type, const char* freq, QLabel** unit,
                           const char* optName, QComboBox*& typeBox, TEditNum*& freqField, TICheckBox*& optBox) {
    auto* g = new QGroupBox(title, p);
    g->setGeometry(x, 4, 236, 88);
    typeBox = controls::comboBox(g, type, {}, {8, 22, 160, 22});
    for (int i = 0; i < hp->device.xoTypeCount; ++i) typeBox->addItem(hp->device.xoTypes[i].name);
    const controls::TNumberLine line = controls::numberLine(g, freq, "Freq", "Hz", {8, 54}, 30, 52, 28);
    freqField = line.field;
    *unit = line.unit;
    freqField->setToolTip("Cutoff frequency");
    optBox = controls::fittedCheckBox(g, optName, "opt", {130, 54, 44, 22});
    optBox->setToolTip("Optimize cutoff frequency");
  };
  section("HP filter", 4, "hpType", "hpFreq", &hpFreqLabel, "hpOpt", hpType, hpFreq, hpOpt);
  section("LP filter", 250, "lpType", "lpFreq", &lpFreqLabel, "lpOpt", lpType, lpFreq, lpOpt);
  hpFreqLabel->setObjectName("hpFreqLabel");
  lpFreqLabel->setObjectName("lpFreqLabel");
  xoImage = image(p, "xoImage");

  p = pageEQ = page(settings, "pageEQ", "EQ");
  eqN = controls::comboBox(p, "eqN", {}, {4, 4, 50, 22});
  eqOn = controls::fittedCheckBox(p, "eqOn", "On", {62, 4, 44, 22});
  // showBand enables this group only while the shown band is on.
  eqGroup = new QGroupBox("EQ", p);
  eqGroup->setObjectName("eqGroup");
  eqGroup->setGeometry(4, 28, IMAGE_W, 68);
  QWidget* g = eqGroup;
  eqType = controls::comboBox(g, "eqType", {}, {6, 16, 120, 22});
  // The item order gives eqType 0 = low shelf, 1 = parametric and 2 = high shelf, the same order
  // stage() and partLines read.
  for (const char* t : {"Low shelving", "Parametric", "High shelving"}) eqType->addItem(t);
  eqSlope = controls::comboBox(g, "eqSlope", {}, {132, 16, 110, 22});
  // Index 1 is the 12 dB slope, the one that makes stage() use the shelf factor 1.0.
  for (const char* t : {"6dB/octave", "12dB/octave"}) eqSlope->addItem(t);
  eqGain = controls::numberLine(g, "eqGain", "Gain", "dB", {6, 42}, 30, 52, 28).field;
  eqGainOpt = controls::fittedCheckBox(g, "eqGainOpt", "opt", {122, 42, 40, 22});
  const controls::TNumberLine eqFreqLine = controls::numberLine(g, "eqFreq", "Freq", "Hz", {170, 42}, 30, 52, 28);
  eqFreq = eqFreqLine.field;
  eqFreqLabel = eqFreqLine.unit;
  eqFreqLabel->setObjectName("eqFreqLabel");
  eqFreqOpt = controls::fittedCheckBox(g, "eqFreqOpt", "opt", {286, 42, 40, 22});
  eqQLabel = controls::fittedLabel(g, "Q", {334, 44, 30, 18});
  eqQLabel->setObjectName("eqQLabel");
  // Built by hand with a separate label, so that showBand can hide the label, field and opt box
  // together for shelves.
  eqQ = new TEditNum(g, "eqQ");
  eqQ->setGeometry(366, 42, 52, 22);
  eqQOpt = controls::fittedCheckBox(g, "eqQOpt", "opt", {422, 42, 40, 22});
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
  // All three images report to the window, and the window passes each event to the plot of the
  // page in view.
  for (TImageWidget* w : {totImage, xoImage, eqImage}) {
    w->onMouseMove = [this](int shift, int x, int y) { imageMouseMove(shift, x, y); };
    w->onMouseDown = [this](int button, int shift, int x, int y) { imageMouseDown(button, shift, x, y); };
    w->onMouseUp = [this](int, int, int, int) { imageMouseUp(); };
  }
}

// An index of -1 (nothing selected) is clamped to band 1, as is anything past the last band.
TXOEQBand& TXOEQWindow::band() {
  const int i = std::clamp(eqN->currentIndex(), 0, int(bands.size()) - 1);
  return *bands[std::size_t(i)];
}

// With freqShowsUnit, 85 Hz shows "%1.1f" in Hz and 440 shows "%1.0f" in Hz. 2500 is scaled by
// 0.001 to "2.50" kHz, and 12000 to "12.0" kHz.
void TXOEQWindow::showFrequency(TEditNum* field, QLabel* unit, double f) {
  if (kind.freqShowsUnit) {
    const bool kHz = f >= 999.9;
    field->format(f < 99.9 ? "%1.1f" : f < 999.9 ? "%1.0f" : f < 9999.9 ? "%1.2f" : "%1.1f");
    field->setScale(kHz ? 0.001 : 1);
    unit->setText(kHz ? "kHz" : "Hz");
  }
  field->setValue();
}

// Points every band control at the chosen band's data and opt flags, so later edits reach that
// band directly.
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
  // A type or slope outside the box's items leaves the box blank (index -1) instead of showing a
  // wrong item.
  eqType->setCurrentIndex(d.eqType < 3 ? d.eqType : -1);
  eqSlope->setCurrentIndex(d.eqSlope < 2 ? d.eqSlope : -1);
  ready = wasReady;
  // Only a parametric band has a Q, and only shelves have a slope.
  const bool parametric = d.eqType == 1;
  eqSlope->setVisible(!parametric);
  for (QWidget* w : {static_cast<QWidget*>(eqQLabel), static_cast<QWidget*>(eqQ), static_cast<QWidget*>(eqQOpt)})
    w->setVisible(parametric);
}

// Draws nothing once the block is gone or has no settings.
void TXOEQWindow::redrawPlots() {
  TGenSettings* s = block ? block->settings() : nullptr;
  if (!s) return;
  totPlot->show(*s, *totImage);
  xoPlot->show(*s, *xoImage);
  eqPlot->show(*s, *eqImage);
}

// Recomputes over the settings' frequency grid, redraws, then has the main window refresh with
// UPDATE_MASK_EDIT.
void TXOEQWindow::changed() {
  if (TGenSettings* s = block->settings()) block->compute(s->jOmega);
  redrawPlots();
  post(UPDATE_MASK_EDIT);
}

// findChildren finds every TICheckBox, including the band and section opt boxes.
void TXOEQWindow::refreshControls() {
  for (TEditNum* e : {gain, delay, eqGain, eqQ}) e->setValue();
  showFrequency(hpFreq, hpFreqLabel, hp->current().freq);
  showFrequency(lpFreq, lpFreqLabel, lp->current().freq);
  showFrequency(eqFreq, eqFreqLabel, band().current().freq);
  for (TICheckBox* c : findChildren<TICheckBox*>()) c->set();
}

// code is a bit set, and one call can carry several bits (for example CHANGE_DEVICE_SNAP_ALL).
// setModified runs before any bit is tested, so every accepted call marks the project modified.
void TXOEQWindow::valueChanged(unsigned code) {
  if (!ready || !block) return;
  TXOEQBand& b = band();
  auto& d = b.current();
  setModified();
  if (code & CHANGE_DEVICE_HP_FREQ) {
    // The typed value is replaced by the nearest value on the device's grid, and the field then
    // shows that snapped value.
    hp->current().freq = kind.nearestFreq(hp->current().freq);
    showFrequency(hpFreq, hpFreqLabel, hp->current().freq);
  }
  if (code & CHANGE_DEVICE_LP_FREQ) {
    lp->current().freq = kind.nearestFreq(lp->current().freq);
    showFrequency(lpFreq, lpFreqLabel, lp->current().freq);
  }
  if (code & CHANGE_DEVICE_EQ_GAIN) {
    d.gain = kind.snapGain(d.gain);
    eqGain->setValue();
  }
  if (code & CHANGE_DEVICE_EQ_FREQ) {
    d.freq = kind.nearestFreq(d.freq);
    showFrequency(eqFreq, eqFreqLabel, d.freq);
  }
  if (code & CHANGE_DEVICE_EQ_Q) {
    d.Q = kind.nearestQ(d.Q);
    eqQ->setValue();
  }
  if (code & CHANGE_DEVICE_GAIN) {
    block->data[0].gain = kind.snapGain(block->data[0].gain);
    gain->setValue();
  }
  // The refresh comes after the snaps, so it shows the snapped values.
  if (code & (CHANGE_REFRESH | CHANGE_DEVICE_SWITCH)) refreshControls();
  if (code & CHANGE_DEVICE_OPT) optList->setEnabled(block->optM);
  // The on switch changes whether the band group is enabled.
  if (code & CHANGE_DEVICE_EQ_ON) showBand();
  changed();
}

// xoType is written even when ready is down; only the modified mark and the recompute wait for
// ready. An index of -1 (cleared box) writes nothing.
void TXOEQWindow::typeChange(QComboBox* box) {
  if (!block || box->currentIndex() < 0) return;
  (box == hpType ? hp : lp)->current().xoType = std::int8_t(box->currentIndex());
  if (!ready) return;
  setModified();
  changed();
}

void TXOEQWindow::eqTypeChange() {
  if (!ready || !block) return;
  // A blank box is stored as type 0. showBand follows because the type decides whether slope or Q
  // is shown.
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
  // Only rebinds the controls; the block has not changed, so nothing is recomputed.
  if (ready && block) showBand();
}

// Any page other than these three gives no plot, and mouse events there do nothing.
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
  // The plot's cursor read-out goes to the first status panel.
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

// DoExit commits any typed but unconfirmed text in each field when the window loses focus.
void TXOEQWindow::FormDeactivate() {
  if (!block) return;
  // A field whose text is unchanged commits nothing.
  for (TEditNum* e : {eqGain, eqFreq, eqQ, hpFreq, lpFreq, gain, delay}) e->DoExit();
}

// The section and band pointers are cleared as well as block, and the handlers check block before
// touching any of them.
void TXOEQWindow::forgetBlock() {
  block = nullptr;
  hp = lp = nullptr;
  bands.clear();
}

}  // namespace trevum
