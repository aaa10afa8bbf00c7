/*
 * Implements the optimizer window: it builds a tabbed form, binds its number fields and check
 * boxes directly to fields of the current preset, and fills its lists from the current project. It
 * also redraws one plot holding level, impedance and phase sets. A field edit posts
 * WM_VALUE_CHANGED with a change code; handleMessage hands it to valueChanged, which repairs the
 * ranges or refills lists as the code says, then recomputes the engine's targets and refreshes the
 * plot. While filling_ is set, the list and slider handlers ignore the changes that filling itself
 * makes. Presets form a singly linked list held by the shell, and the static watching pointer
 * routes the shell's project events to one window.
 */
#include "optimizer/ui/netopt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "acoustics/box.h"
#include "acoustics/tsdriver.h"
#include "devices/dcx2496.h"
#include "devices/driverackblocks.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/passive.h"
#include "optimizer/netoptsettings.h"
#include "platform/dialogs.h"
#include "platform/imagewidget.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "platform/textfile.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"
#include "widgets/shell.h"

namespace trevum {

// These offsets are shared by every window and are added to the legend box of each plot the
// constructor makes.
double TNetOpt::legendOffsetX = 0;
double TNetOpt::legendOffsetY = 0;
// The window that the shell's optimizerWatcher forwards project events to, or null.
TNetOpt* TNetOpt::watching = nullptr;

namespace {

// fillControls flags.
constexpr int FILL_MODE = 1;
// FILL_MODE redoes the mode-dependent controls, and FILL_BINDINGS rebinds the fields to the preset
// and rebuilds the lists.
constexpr int FILL_BINDINGS = 2;

// Colours are kept with red in the low byte, as showText reads them.
constexpr TColor LIME = 0x00ff00;
constexpr TColor START_GREEN = 0x008000;
const char* const START_TEXT = "Start ";
// The order matches the alignment combo's indices, which the code clamps to 0..4.
const char* const ALIGNMENTS[] = {"Butterworth", "Linkwitz", "Flat delay", "2nd order variable Q", "Variable slope"};

// Any int binding is dropped before the double is bound, so the field follows one value only.
void bindDouble(TEditNum* e, double* v) {
  e->setRef(static_cast<int*>(nullptr));
  e->setRef(v);
}

// Any double binding is dropped before the int is bound, the counterpart of bindDouble.
void bindInt(TEditNum* e, int* v) {
  e->setRef(static_cast<double*>(nullptr));
  e->setRef(v);
}

void showText(QPushButton* b, const char* text, TColor color) {
  b->setText(text);
  // Red is taken from the low byte and blue from the third: START_GREEN (0x008000) becomes
  // rgb(0,128,0).
  const int r = int(color & 0xff), g = int((color >> 8) & 0xff), bl = int((color >> 16) & 0xff);
  b->setStyleSheet(QString("color: rgb(%1,%2,%3); font-weight: bold; font-style: italic").arg(r).arg(g).arg(bl));
}

// A name containing '*' is shown as "---" instead of the stored text.
QString fileText(const std::string& name) {
  return name.find('*') != std::string::npos ? QStringLiteral("---") : QString::fromStdString(name);
}

// A radiator as the driver list names it: a radiation component after the
// part it is linked to.
std::string radiatorName(const TComponentBase* c) {
  // Without a linked part the radiator's own nickname is used. With one, the linked part's name
  // comes first, joined by a comma unless the radiator has no name of its own.
  const TComponentBase* linked = c->linkedComponent();
  if (!linked) return c->nickName;
  return c->nickName.empty() ? linked->nickName : linked->nickName + "," + c->nickName;
}

// The index of the last grid point below f (0 when none).
int indexBelow(const TGenSettings& s, double f) {
  // The grid length comes from the global point count, not from s. For example, with frequencies
  // 20, 40 and 80 and f = 50, the result is 1.
  int idx = 0;
  const int n = getNumPoints();
  for (int i = 0; i < n; ++i)
    if (s.freq[i] < f) idx = i;
  return idx;
}

// A combo box that reports when its list opens.
class TPresetCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> onDropDown;
  // The callback runs before the list opens, so the entries are rebuilt from the presets first.
  void showPopup() override {
    if (onDropDown) onDropDown();
    QComboBox::showPopup();
  }
};

QListWidget* checkList(QWidget* parent, const char* name) {
  auto* l = new QListWidget(parent);
  l->setObjectName(name);
  return l;
}

void addChecked(QListWidget* l, const QString& text, bool on) {
  auto* item = new QListWidgetItem(text, l);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// A row outside the list counts as unchecked.
bool checkedAt(const QListWidget* l, int row) {
  return row >= 0 && row < l->count() && l->item(row)->checkState() == Qt::Checked;
}

QSlider* trackBar(QWidget* parent, const char* name, Qt::Orientation o) {
  auto* s = new QSlider(o, parent);
  s->setObjectName(name);
  // The slider runs from 1 to 100; each handler maps these positions to its own setting.
  s->setRange(1, 100);
  return s;
}

void position(QSlider* s, int value) {
  // Showing a value is no edit: the preset is never written by it.
  const QSignalBlocker block(s);
  s->setValue(value);
}

}  // namespace

// ---- building ---------------------------------------------------------------

TNetOpt::TNetOpt(QWidget* owner, TShell* shell)
    : TOptimizerWindow(owner, Qt::Tool | Qt::WindowStaysOnTopHint), run(shell), shell_(shell) {
  // The engine gets its preset and curve set before the form is built. The refresh callbacks are
  // hooked before updateFromProject, which fires them.
  setObjectName("NetOpt");
  setWindowTitle("Optimizer");
  setAttribute(Qt::WA_DeleteOnClose);
  engine().preset = preset();
  engine().plotCurves = &levelSet;
  opt.refresh = [this] { refresh(); };
  opt.updateSchematic = [this] {
    if (shell_) shell_->updateSchematic();
  };
  opt.showLevel = [this](double) { level->setValue(); };
  buildForm();
  if (owner) move(owner->geometry().topLeft() + QPoint(100, 100));

  // The legend offsets saved in the statics are applied to the new plot's legend box.
  plot = std::make_unique<TPlotXYOpt>(TPlotXYOpt::WORLD_WIDTH, TPlotXYOpt::WORLD_HEIGHT, this);
  plot->legendBox->left += legendOffsetX;
  plot->legendBox->right += legendOffsetX;
  plot->legendBox->top += legendOffsetY;
  plot->legendBox->bottom += legendOffsetY;
  levelSet.unit = "dB";
  impedanceSet.unit = "ohm";
  phaseSet.unit = "deg";
  plot->curves = {&levelSet, &impedanceSet, &phaseSet};
  auto curve = [](TCurve& c, double* values, const char* name, TColor color, int width, int layer) {
    c.values = values;
    c.name = name;
    c.pen = {color, psSolid, width};
    c.layer = layer;
  };
  // The target and exclude curves show the same values and differ only in pen, layer and the index
  // span that refresh gives each.
  curve(targetCurve, engine().shiftedTarget.data(), "Target", clGray, 5, 1);
  curve(excludeCurve, engine().shiftedTarget.data(), "Target, exclude", clRed, 5, 2);
  curve(summedCurve, engine().simLevel.data(), "Summed", clBlack, 3, 6);
  // The impedance target draws minZLine, which refresh fills with the preset's Zmin.
  curve(impedanceTargetCurve, minZLine.data(), "Impedance target", clSilver, 5, 1);
  curve(phaseTargetCurve, engine().phaseTarget.data(), "Phase target", LIME, 5, 1);
  curve(phaseCurve, engine().simPhase.data(), "Phase", clBlue, 1, 6);
  levelSet.curves[0] = &targetCurve;
  levelSet.curves[1] = &excludeCurve;
  levelSet.curves[2] = &summedCurve;

  // The fields get their formats and change codes here, before updateFromProject binds them to the
  // preset's values.
  bindControls();
  selectedXoPoint = 0;
  engine().phaseTarget.fill(0);
  timer.setInterval(TIMER_MS);
  QObject::connect(&timer, &QTimer::timeout, this, [this] { timerTimer(); });
  if (shell_) {
    // The watcher lambda reaches this window only through the static, not by capturing it.
    watching = this;
    shell_->optimizerWatcher = [](TGenFilter* p, TMainFormBase::TProjectEvent e) {
      if (watching) watching->projectEvent(p, e);
    };
  }
  // Fills everything from the current project and reloads the preset list, then computes and shows
  // the targets.
  updateFromProject(true);
  showTargets();
}

TNetOpt::~TNetOpt() {
  timer.stop();
  unhook();
}

// Null without a shell; most methods return early in that case.
TNetOptSettings* TNetOpt::preset() const { return shell_ ? shell_->netOptSettings : nullptr; }

// The tab pages need the settings widget, and connectHandlers comes last because it connects
// widgets made by every builder.
void TNetOpt::buildForm() {
  resize(CLIENT_WIDTH, CLIENT_HEIGHT);
  auto* outer = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  outer->addLayout(left, 1);
  buildPresetBar(left);

  auto* middle = new QHBoxLayout;
  left->addLayout(middle);
  settings = new QTabWidget(this);
  settings->setObjectName("settings");
  middle->addWidget(settings, 1);
  buildOptimizePage();
  buildRangePage();
  buildTargetPage();
  buildOtherPage();
  buildRunControls(left, middle);

  // The passive parts' main switches, right of the visible width until expanded.
  optList = checkList(this, "optList");
  optList->setToolTip("Check to enable optimization (main switch for component)");
  optList->setFixedWidth(150);
  outer->addWidget(optList);
  optList->hide();
  connectHandlers();
}

// The preset list and its buttons.
void TNetOpt::buildPresetBar(QVBoxLayout* left) {
  auto* bar = new QHBoxLayout;
  auto* combo = new TPresetCombo(this);
  combo->setObjectName("presetList");
  // Typed text is never added as a new item; presetListKeyUp writes it into the current preset's
  // nickname instead.
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->lineEdit()->setMaxLength(int(TNetOptSettings::NICKNAME_MAX));
  combo->setToolTip("Nickname for current optimizer setting");
  combo->onDropDown = [this] { presetListDropDown(); };
  // The filter lets eventFilter see key releases and focus changes of the edit line.
  combo->lineEdit()->installEventFilter(this);
  presetList = combo;
  bar->addWidget(presetList, 1);
  newPreset = controls::button(this, "newPreset", "New", nullptr, {});
  clonePreset = controls::button(this, "clonePreset", "Clone", nullptr, {});
  deletePreset = controls::button(this, "deletePreset", "Delete", nullptr, {});
  for (QPushButton* b : {newPreset, clonePreset, deletePreset}) bar->addWidget(b);
  left->addLayout(bar);
}

void TNetOpt::buildOptimizePage() {
  auto* optimize = new QWidget;
  auto* ol = new QVBoxLayout(optimize);
  auto radio = [&](const char* name, const char* text) {
    auto* r = new QRadioButton(text, optimize);
    r->setObjectName(name);
    ol->addWidget(r);
    return r;
  };
  optDriverOutput = radio("optDriverOutput", "Driver output");
  optTransferFunction = radio("optTransferFunction", "Transfer function");
  optImpedance = radio("optImpedance", "Impedance");
  driverList = checkList(optimize, "driverList");
  ol->addWidget(driverList);
  settings->addTab(optimize, "Optimize");
}

void TNetOpt::buildRangePage() {
  auto* range = new QTabWidget;
  range->setObjectName("rangePages");
  auto* include = new QWidget;
  auto* il = new QFormLayout(include);
  fLowerInclude = controls::editNumRow(include, il, "fLowerInclude", "Lower [Hz]");
  fUpperInclude = controls::editNumRow(include, il, "fUpperInclude", "Upper [Hz]");
  range->addTab(include, "Include");
  auto* exclude = new QWidget;
  auto* el = new QFormLayout(exclude);
  fLowerExclude = controls::editNumRow(exclude, el, "fLowerExclude", "Lower [Hz]");
  fUpperExclude = controls::editNumRow(exclude, el, "fUpperExclude", "Upper [Hz]");
  range->addTab(exclude, "Exclude");
  settings->addTab(range, "Range");
}

// The impedance group and the level pages in one place.
void TNetOpt::buildTargetPage() {
  auto* target = new QWidget;
  auto* tl = new QVBoxLayout(target);
  buildImpedanceTarget(target);
  tl->addWidget(targetZPage);

  targetSPLPage = new QTabWidget(target);
  targetSPLPage->setObjectName("targetSPLPage");
  // alignmentPage returns the created controls through its reference parameters, filling the hp
  // and lp members.
  targetSPLPage->addTab(alignmentPage("hp", hpFc, hpQN, hpAlign, hpEnable, hpQNPre, hpQNPost), "HP");
  targetSPLPage->addTab(alignmentPage("lp", lpFc, lpQN, lpAlign, lpEnable, lpQNPre, lpQNPost), "LP");
  buildEqTarget();
  buildImportedTarget();
  buildSlopeAndZMinTargets();
  buildXoTarget();
  buildLevelAndBoxTargets();
  buildPhaseTarget();
  tl->addWidget(targetSPLPage);
  settings->addTab(target, "Target");
}

void TNetOpt::buildImpedanceTarget(QWidget* target) {
  targetZPage = controls::groupBox(target, "targetZPage", "Impedance target");
  auto* zl = new QFormLayout(targetZPage);
  targetZFileName = new QLineEdit(targetZPage);
  targetZFileName->setObjectName("targetZFileName");
  targetZFileName->setReadOnly(true);
  targetZBrowse = controls::button(targetZPage, "targetZBrowse", "Browse", nullptr, {});
  zl->addRow(targetZFileName, targetZBrowse);
  auto* zChecks = new QHBoxLayout;
  targetZEnable = controls::checkBoxIn(targetZPage, zChecks, "targetZEnable", "Enable");
  targetZOptPhase = controls::checkBoxIn(targetZPage, zChecks, "targetZOptPhase", "Opt phase");
  zl->addRow(zChecks);
  targetZOffset = controls::editNumRow(targetZPage, zl, "targetZOffset", "Offset [ohm]");
  targetZOptPhasePrecedence = trackBar(targetZPage, "targetZOptPhasePrecedence", Qt::Horizontal);
  targetZOptPhasePrecedenceLabel = new QLabel("Precedence", targetZPage);
  zl->addRow(targetZOptPhasePrecedenceLabel, targetZOptPhasePrecedence);
}

QWidget* TNetOpt::alignmentPage(const char* prefix, TEditNum*& fc, TEditNum*& qn, QComboBox*& align,
                                TICheckBox*& enable, QLabel*& pre, QLabel*& post) {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  const std::string p = prefix;
  // Object names are the prefix plus a suffix, for example "hpFc" and "lpQN".
  fc = new TEditNum(page, QString::fromStdString(p + "Fc"));
  qn = new TEditNum(page, QString::fromStdString(p + "QN"));
  align = new QComboBox(page);
  align->setObjectName(QString::fromStdString(p + "Align"));
  for (const char* a : ALIGNMENTS) align->addItem(a);
  enable = new TICheckBox(page, QString::fromStdString(p + "Enable"));
  enable->setText("Enable");
  // fillControls changes this label to "Q", "slope" or "order" to suit the alignment, and shows
  // the "dB/oct" label only for the variable slope.
  pre = new QLabel("order", page);
  pre->setObjectName(QString::fromStdString(p + "QNPre"));
  post = new QLabel("dB/oct", page);
  post->setObjectName(QString::fromStdString(p + "QNPost"));
  grid->addWidget(new QLabel("fc [Hz]", page), 0, 0);
  grid->addWidget(fc, 0, 1);
  grid->addWidget(pre, 1, 0);
  grid->addWidget(qn, 1, 1);
  grid->addWidget(post, 1, 2);
  grid->addWidget(align, 2, 0, 1, 3);
  grid->addWidget(enable, 3, 0, 1, 3);
  return page;
}

void TNetOpt::buildEqTarget() {
  auto* eq = new QWidget;
  auto* eql = new QVBoxLayout(eq);
  auto* eqTop = new QHBoxLayout;
  // The choice here selects which of the preset's EQs the panel below is bound to.
  pnN = controls::comboBox(eq, "pnN", {"1", "2"});
  eqTop->addWidget(pnN);
  pnOn = controls::checkBoxIn(eq, eqTop, "pnOn", "On");
  eql->addLayout(eqTop);
  pnPanel = new QWidget(eq);
  pnPanel->setObjectName("pnPanel");
  auto* pl = new QFormLayout(pnPanel);
  pnType = controls::comboBox(pnPanel, "pnType", {"Low shelving", "Parametric", "High shelving"});
  pl->addRow(pnType);
  pnF = controls::editNumRow(pnPanel, pl, "pnF", "f [Hz]");
  pndB = controls::editNumRow(pnPanel, pl, "pndB", "dB");
  pnQpre = new QLabel("Q", pnPanel);
  pnQpre->setObjectName("pnQpre");
  pnQ = new TEditNum(pnPanel, "pnQ");
  pnQpost = new QLabel("", pnPanel);
  pnQpost->setObjectName("pnQpost");
  auto* qRow = new QHBoxLayout;
  qRow->addWidget(pnQ);
  qRow->addWidget(pnQpost);
  pl->addRow(pnQpre, qRow);
  eql->addWidget(pnPanel);
  targetSPLPage->addTab(eq, "EQ");
}

void TNetOpt::buildImportedTarget() {
  auto* imported = new QWidget;
  auto* iml = new QVBoxLayout(imported);
  targetFileName = new QLineEdit(imported);
  targetFileName->setObjectName("targetFileName");
  targetFileName->setReadOnly(true);
  iml->addWidget(targetFileName);
  targetBrowse = controls::button(imported, "targetBrowse", "Browse", nullptr, {});
  iml->addWidget(targetBrowse);
  targetEnable = controls::checkBoxIn(imported, iml, "targetEnable", "Enable");
  targetSPLPage->addTab(imported, "Imported");
}

void TNetOpt::buildSlopeAndZMinTargets() {
  auto* slopePage = new QWidget;
  auto* sl = new QFormLayout(slopePage);
  slope = controls::editNumRow(slopePage, sl, "slope", "dB/octave");
  targetSPLPage->addTab(slopePage, "Slope");

  auto* zMinPage = new QWidget;
  auto* zml = new QFormLayout(zMinPage);
  zMin = controls::editNumRow(zMinPage, zml, "zMin", "Zmin [ohm]");
  zMinFLower = controls::editNumRow(zMinPage, zml, "zMinFLower", "Lower [Hz]");
  zMinFUpper = controls::editNumRow(zMinPage, zml, "zMinFUpper", "Upper [Hz]");
  targetSPLPage->addTab(zMinPage, "Zmin");
}

void TNetOpt::buildXoTarget() {
  auto* xo = new QWidget;
  auto* xol = new QVBoxLayout(xo);
  xoPointList = checkList(xo, "xoPointList");
  xol->addWidget(xoPointList);
  auto* freq = new QGroupBox("Freq", xo);
  auto* fl = new QFormLayout(freq);
  xoFreq = controls::editNumRow(freq, fl, "xoFreq", "Hz");
  xoFreqTol = controls::editNumRow(freq, fl, "xoFreqTol", "+/- %");
  xol->addWidget(freq);
  auto* gap = new QGroupBox("Gap", xo);
  auto* gl = new QFormLayout(gap);
  xoGap = controls::editNumRow(gap, gl, "xoGap", "dB");
  xoGapTol = controls::editNumRow(gap, gl, "xoGapTol", "+/- dB");
  auto* useRow = new QHBoxLayout;
  xoGapUse = controls::checkBoxIn(gap, useRow, "xoGapUse", "use");
  gl->addRow(useRow);
  xol->addWidget(gap);
  targetSPLPage->addTab(xo, "XO points");
}

void TNetOpt::buildLevelAndBoxTargets() {
  auto* levelPage = new QWidget;
  auto* lvl = new QFormLayout(levelPage);
  level = controls::editNumRow(levelPage, lvl, "level", "Level [dB]");
  auto* lvChecks = new QVBoxLayout;
  levelLock = controls::checkBoxIn(levelPage, lvChecks, "levelLock", "Lock level");
  negInterference = controls::checkBoxIn(levelPage, lvChecks, "negInterference", "Punish negative interference");
  lvl->addRow(lvChecks);
  targetSPLPage->addTab(levelPage, "Level+other");

  auto* boxPage = new QWidget;
  auto* bl = new QVBoxLayout(boxPage);
  boxTotalVolumeList = checkList(boxPage, "boxTotalVolumeList");
  bl->addWidget(boxTotalVolumeList);
  auto* bf = new QFormLayout;
  boxTotalVolume = controls::editNumRow(boxPage, bf, "boxTotalVolume", "Total [litres]");
  bl->addLayout(bf);
  boxLockTotalVolume = controls::checkBoxIn(boxPage, bl, "boxLockTotalVolume", "Lock total volume");
  targetSPLPage->addTab(boxPage, "Box vol");
}

void TNetOpt::buildPhaseTarget() {
  auto* phase = new QWidget;
  auto* phl = new QFormLayout(phase);
  auto* phChecks = new QHBoxLayout;
  phEnable = controls::checkBoxIn(phase, phChecks, "phEnable", "Enable");
  phEnableImported = controls::checkBoxIn(phase, phChecks, "phEnableImported", "Enable imported");
  phl->addRow(phChecks);
  phTargetFileName = new QLineEdit(phase);
  phTargetFileName->setObjectName("phTargetFileName");
  phTargetFileName->setReadOnly(true);
  phTargetBrowse = controls::button(phase, "phTargetBrowse", "Browse", nullptr, {});
  phl->addRow(phTargetFileName, phTargetBrowse);
  phFLower = controls::editNumRow(phase, phl, "phFLower", "Lower [Hz]");
  phFUpper = controls::editNumRow(phase, phl, "phFUpper", "Upper [Hz]");
  phDelay = controls::editNumRow(phase, phl, "phDelay", "Delay [us]");
  phPrecedence = trackBar(phase, "phPrecedence", Qt::Horizontal);
  phl->addRow("Precedence", phPrecedence);
  targetSPLPage->addTab(phase, "Phase");
}

void TNetOpt::buildOtherPage() {
  auto* other = new QWidget;
  auto* otl = new QVBoxLayout(other);
  liveUpdate = controls::checkBoxIn(other, otl, "liveUpdate", "Live update");
  fastIteration = controls::checkBoxIn(other, otl, "fastIteration", "Fast iteration");
  otl->addStretch();
  settings->addTab(other, "Other");
}

// The step size beside the pages; under them the alarm list, the error, the
// run buttons, the plot and the status panels.
void TNetOpt::buildRunControls(QVBoxLayout* left, QHBoxLayout* middle) {
  auto* side = new QVBoxLayout;
  middle->addLayout(side);
  stepGroup = controls::groupBox(this, "stepGroup");
  auto* sgl = new QVBoxLayout(stepGroup);
  stepSize = trackBar(stepGroup, "stepSize", Qt::Vertical);
  sgl->addWidget(stepSize);
  stepSizeAuto = controls::checkBoxIn(stepGroup, sgl, "stepSizeAuto", "Auto");
  // The Auto box stays hidden, so it is only ever shown by code elsewhere.
  stepSizeAuto->hide();
  side->addWidget(stepGroup);

  alarm = new QListWidget(this);
  alarm->setObjectName("alarm");
  left->addWidget(alarm);
  auto* run = new QHBoxLayout;
  run->addWidget(new QLabel("Error", this));
  error = new QLineEdit(this);
  error->setObjectName("error");
  error->setReadOnly(true);
  error->setToolTip(
      "Mean deviation from the target in dB. A run with \"Fast iteration\" reckons it at every fifth "
      "frequency point only, so the figure moves at Start and at Stop although no value has moved");
  run->addWidget(error);
  run->addWidget(new QLabel("dB", this));
  startStop = controls::button(this, "startStop", START_TEXT, nullptr, {});
  showText(startStop, START_TEXT, START_GREEN);
  undo = controls::button(this, "undo", "Undo", nullptr, {});
  showText(undo, "Undo", clRed);
  // Disabled until updateFromProject learns whether an undo is available.
  undo->setEnabled(false);
  expBtn = controls::button(this, "expBtn", ">>>", nullptr, {});
  run->addWidget(startStop);
  run->addWidget(undo);
  run->addWidget(expBtn);
  left->addLayout(run);

  Image = new TImageWidget(this);
  Image->setObjectName("Image");
  Image->setCursor(Qt::CrossCursor);
  Image->setMinimumHeight(200);
  left->addWidget(Image, 2);

  auto* status = new QHBoxLayout;
  for (int i = 0; i < 2; ++i) {
    statusPanels[i] = new QLabel(this);
    statusPanels[i]->setObjectName(QString("StatusBar%1").arg(i));
    statusPanels[i]->setFixedWidth(i == 0 ? 150 : 50);
    status->addWidget(statusPanels[i]);
  }
  status->addStretch();
  left->addLayout(status);
}

void TNetOpt::connectHandlers() {
  // The list handlers ignore item changes while filling_ is set, which covers changes made while
  // filling.
  connect(presetList, &QComboBox::activated, this, [this](int i) { presetListChange(i); });
  connect(newPreset, &QPushButton::clicked, this, [this] { newPresetClick(); });
  connect(clonePreset, &QPushButton::clicked, this, [this] { clonePresetClick(); });
  connect(deletePreset, &QPushButton::clicked, this, [this] { deletePresetClick(); });
  connect(optDriverOutput, &QRadioButton::clicked, this, [this] { modeClick(TNetOptSettings::TO_DRIVER_OUTPUT); });
  connect(optTransferFunction, &QRadioButton::clicked, this,
          [this] { modeClick(TNetOptSettings::TO_TRANSFER_FUNCTION); });
  connect(optImpedance, &QRadioButton::clicked, this, [this] { modeClick(TNetOptSettings::TO_IMPEDANCE); });
  connect(driverList, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
    if (!filling_) driverListClick(driverList->row(it));
  });
  connect(hpAlign, &QComboBox::activated, this, [this](int i) { alignChange(false, i); });
  connect(lpAlign, &QComboBox::activated, this, [this](int i) { alignChange(true, i); });
  // Both lock boxes refill the whole form, which also enables or disables the level field.
  for (TICheckBox* c : {levelLock, boxLockTotalVolume})
    connect(c, &QAbstractButton::clicked, this, [this] { levelLockClick(); });
  connect(pnN, &QComboBox::activated, this, [this](int) { pnNChange(); });
  connect(pnType, &QComboBox::activated, this, [this](int i) { pnTypeChange(i); });
  connect(xoPointList, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
    if (!filling_) xoPointListClick(xoPointList->row(it));
  });
  connect(xoPointList, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!filling_ && row >= 0) xoPointListClick(row);
  });
  connect(boxTotalVolumeList, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
    if (!filling_) boxTotalVolumeListClick(boxTotalVolumeList->row(it));
  });
  connect(targetBrowse, &QPushButton::clicked, this, [this] { targetBrowseClick(); });
  // Both Browse buttons edit the one targetFileName that the level and impedance targets share.
  connect(targetZBrowse, &QPushButton::clicked, this, [this] { targetBrowseClick(); });
  connect(phTargetBrowse, &QPushButton::clicked, this, [this] { phTargetBrowseClick(); });
  for (TICheckBox* c : {targetEnable, targetZEnable, targetZOptPhase, phEnable, phEnableImported})
    connect(c, &QAbstractButton::clicked, this, [this] { targetEnableClick(); });
  connect(stepSize, &QSlider::valueChanged, this, [this](int v) { stepSizeChange(v); });
  connect(stepSizeAuto, &QAbstractButton::clicked, this, [this] { stepSizeAutoClick(); });
  connect(phPrecedence, &QSlider::valueChanged, this, [this](int v) { phPrecedenceChange(v); });
  connect(targetZOptPhasePrecedence, &QSlider::valueChanged, this,
          [this](int v) { targetZOptPhasePrecedenceChange(v); });
  connect(fastIteration, &QAbstractButton::clicked, this, [this] { fastIterationClick(); });
  connect(optList, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
    if (!filling_) optListClick(optList->row(it));
  });
  connect(expBtn, &QPushButton::clicked, this, [this] { expBtnClick(); });
  connect(startStop, &QPushButton::clicked, this, [this] { startStopClick(); });
  connect(undo, &QPushButton::clicked, this, [this] { undoClick(); });
  Image->onMouseDown = [this](int b, int s, int x, int y) { ImageMouseDown(b, s, x, y); };
  Image->onMouseMove = [this](int s, int x, int y) { ImageMouseMove(s, x, y); };
  // The parts list shown or hidden resizes the plot: its curves are drawn again.
  Image->onResize = [this] {
    if (!plot) return;
    plot->drawToImage(Image->canvas());
    Image->refresh();
  };
}

// Every field posts WM_VALUE_CHANGED with a change code, and valueChanged uses the code to pick
// what must be redone.
void TNetOpt::bindControls() {
  auto notify = [this](TEditNum* e, unsigned code) { e->setNotifyParent(this, WM_VALUE_CHANGED, code, 0); };
  for (TEditNum* e : {hpFc, lpFc}) {
    e->init("%2.1f", 1, 50000, 1, 10, 0);
    notify(e, CHANGE_NETOPT_TARGET);
  }
  for (TEditNum* e : {hpQN, lpQN}) notify(e, CHANGE_NETOPT_TARGET);
  slope->init("%2.2f", -2, 2, 0.02, 0.2, 0);
  level->init("%2.2f", -200, 200, 0.2, 5, 0);
  targetZOffset->init("%2.2f", 0, 1000, 0.1, 1, 0);
  for (TEditNum* e : {slope, level, targetZOffset}) notify(e, CHANGE_NETOPT_TARGET);
  // Lower bound fields send LOWER_BOUND and upper bound fields send UPPER_BOUND, so rangeBounds
  // knows which end of a range to move.
  for (TEditNum* e : {fLowerInclude, fLowerExclude, fUpperInclude, fUpperExclude}) e->init("%2.1f", 1, 50000, 1, 10, 0);
  notify(fLowerInclude, CHANGE_NETOPT_LOWER_BOUND);
  notify(fLowerExclude, CHANGE_NETOPT_LOWER_BOUND);
  notify(fUpperInclude, CHANGE_NETOPT_UPPER_BOUND);
  notify(fUpperExclude, CHANGE_NETOPT_UPPER_BOUND);
  pnF->init("%2.1f", 1, 50000, 1, 10, 0);
  notify(pnF, CHANGE_NETOPT_TARGET);
  pndB->init("%2.1f", -20, 20, 0.1, 1, 0);
  notify(pndB, CHANGE_NETOPT_EQ_LEVEL);
  notify(pnQ, CHANGE_NETOPT_EQ_LEVEL);
  xoFreq->init("%2.1f", 10, 50000, 1, 10, 0);
  xoFreqTol->init("%2.0f", 0.01, 0.2, 0.01, 0.05, 0);
  // The stored value is a fraction shown times 100: a tolerance of 0.05 appears as 5.
  xoFreqTol->setScale(100);
  xoGap->init("%2.1f", 0, 10, 0.2, 1, 0);
  xoGapTol->init("%2.1f", 0.1, 3, 0.1, 0.5, 0);
  for (TEditNum* e : {xoFreq, xoFreqTol, xoGap, xoGapTol}) notify(e, CHANGE_NETOPT_XO_POINT);
  zMin->init("%2.1f", 0, 1000, 0.2, 1, 0);
  notify(zMin, CHANGE_NETOPT_TARGET);
  for (TEditNum* e : {zMinFLower, zMinFUpper, phFLower, phFUpper}) e->init("%2.1f", 1, 50000, 0.2, 1, 0);
  notify(zMinFLower, CHANGE_NETOPT_LOWER_BOUND);
  notify(phFLower, CHANGE_NETOPT_LOWER_BOUND);
  notify(zMinFUpper, CHANGE_NETOPT_UPPER_BOUND);
  notify(phFUpper, CHANGE_NETOPT_UPPER_BOUND);
  boxTotalVolume->init("%2.2f", 0, 10, 0.001, 0.01, 0);
  // The field shows its stored value times 1000.
  boxTotalVolume->setScale(1000);
  notify(boxTotalVolume, CHANGE_NETOPT_UPPER_BOUND);
  phDelay->init("%2.1f", -0.01, 0.01, 0.000001, 1e-14, 0);
  // The stored value is shown times 1e6, so the limits of plus or minus 0.01 appear as plus or
  // minus 10000 on the microsecond label.
  phDelay->setScale(1e6);
  notify(phDelay, CHANGE_NETOPT_TARGET);

  auto notifyCheck = [this](TICheckBox* c, unsigned code) { c->setNotifyParent(this, WM_VALUE_CHANGED, code, 0); };
  for (TICheckBox* c : {hpEnable, lpEnable, targetEnable, targetZEnable, targetZOptPhase, levelLock, boxLockTotalVolume})
    notifyCheck(c, CHANGE_NETOPT_TARGET);
  notifyCheck(xoGapUse, CHANGE_NETOPT_XO_POINT);
  // These switches send EQ_SWITCH, which makes valueChanged rebind the EQ fields and enable or
  // disable their panel.
  for (TICheckBox* c : {pnOn, phEnable, phEnableImported}) notifyCheck(c, CHANGE_NETOPT_EQ_SWITCH);
}

// ---- filling ----------------------------------------------------------------

void TNetOpt::updateFromProject(bool reloadPresets) {
  // The engine is given the preset even when the method then returns for lack of a preset or
  // project.
  engine().preset = preset();
  TGenFilter* p = shell_ ? shell_->currentProject : nullptr;
  if (!preset() || !p) return;
  plot->freq = p->settings->freq;
  plot->owner = this;
  fillControls(FILL_MODE | FILL_BINDINGS);
  if (reloadPresets) {
    fillPresetList();
    shell_->updateSchematic();
  }
  {
    // The blocker keeps itemChanged from firing while the parts' switches are rebuilt.
    const QSignalBlocker block(optList);
    optList->clear();
    for (TComponentBase* c : p->components->rlc) {
      auto* part = dynamic_cast<TPassiveComponent*>(c);
      if (!part) continue;
      std::string name, unit;
      double mult = 1;
      part->displayUnit(name, mult, unit);
      // Only the display name is used here; each row shows a passive part and its optM switch.
      addChecked(optList, QString::fromStdString(name), part->optM);
    }
  }
  showFileNames();
  undo->setEnabled(run.undoAvailable());
}

// Both target fields show the one targetFileName, and the phase field shows its own file.
void TNetOpt::showFileNames() {
  const TNetOptSettings& o = *preset();
  targetFileName->setText(fileText(o.targetFileName));
  targetZFileName->setText(fileText(o.targetFileName));
  phTargetFileName->setText(fileText(o.phase.fileName));
}

void TNetOpt::fillPresetList() {
  const QSignalBlocker block(presetList);
  presetList->clear();
  // current stays at 0 when the preset is not found in the list, so the first entry is shown.
  int current = 0, n = 0;
  for (TNetOptSettings* s = shell_->netOptSettingsFirst; s; s = s->next, ++n) {
    presetList->addItem(QString::fromStdString(s->nickName));
    if (s == preset()) current = n;
  }
  presetList->setCurrentIndex(current);
}

bool TNetOpt::loadTarget(TData& data, const std::string& name) {
  data.fName = name;
  data.load("");
  // True only when the data reports itself valid after loading.
  return data.valid != 0;
}

void TNetOpt::fillControls(int flags) {
  TNetOptSettings* o = preset();
  TGenFilter* p = shell_ ? shell_->currentProject : nullptr;
  if (!o || !p) return;
  // filling_ stays set until all controls are bound and is cleared before computeTargets and
  // refresh run.
  filling_ = true;
  // The target files are loaded again on every fill, so a changed file name takes effect here.
  loadTarget(engine().targetData, o->targetFileName);
  loadTarget(engine().phaseData, o->phase.fileName);

  if (flags & FILL_BINDINGS) {
    liveUpdate->setRef(&o->liveUpdate);
    fastIteration->setRef(&o->fast);
    stepSizeAuto->setRef(&o->stepSizeAuto);
    bindDouble(fLowerInclude, &o->incl.fl);
    bindDouble(fUpperInclude, &o->incl.fu);
    bindDouble(fLowerExclude, &o->excl.fl);
    bindDouble(fUpperExclude, &o->excl.fu);
    bindDouble(hpFc, &o->hp.fc);
    bindDouble(lpFc, &o->lp.fc);
    targetEnable->setRef(&o->targetEnable);
    targetZEnable->setRef(&o->targetEnable);
    bindDouble(targetZOffset, &o->targetZOffset);
    targetZOptPhase->setRef(&o->targetZOptPhase);
    bindDouble(slope, &o->slope);
    bindDouble(level, &o->level_);
    levelLock->setRef(&o->levelLock);
    hpEnable->setRef(&o->hp.enable);
    lpEnable->setRef(&o->lp.enable);
    boxLockTotalVolume->setRef(&o->box.lockTotalVolume);
    bindDouble(boxTotalVolume, &o->boxTotalVolume);
    // The slider position is 101 minus a thousand times the step size: 0.03 gives position 71, and
    // stepSizeChange maps 71 back to 0.03.
    position(stepSize, 101 - int(std::lround(1000 * o->stepSize)));
    {
      const QSignalBlocker block(pnN);
      // Rebinding starts the EQ fields at the first EQ.
      pnN->setCurrentIndex(0);
    }
    fillEqControls();
    fillBoxList();
  }

  if (flags & FILL_MODE) {
    const int mode = o->netOptTo;
    if (mode == TNetOptSettings::TO_DRIVER_OUTPUT) {
      const QSignalBlocker block(driverList);
      driverList->clear();
      const TComponentList& radiators = p->components->radiators;
      // Row j stands for radiator j; the list is capped at MAX_RADIATORS, as driverListClick's
      // bound check is.
      for (int j = 0; j < std::min(radiators.count, MAX_RADIATORS); ++j)
        addChecked(driverList, QString::fromStdString(radiatorName(radiators[j])), p->radiator[j]);
      driverList->show();
    } else {
      driverList->hide();
    }
    levelSet.unit = mode == TNetOptSettings::TO_IMPEDANCE ? "ohm" : "dB";
    optDriverOutput->setChecked(mode == TNetOptSettings::TO_DRIVER_OUTPUT);
    optTransferFunction->setChecked(mode == TNetOptSettings::TO_TRANSFER_FUNCTION);
    optImpedance->setChecked(mode == TNetOptSettings::TO_IMPEDANCE);
    targetSPLPage->setVisible(mode != TNetOptSettings::TO_IMPEDANCE);
    targetZPage->setVisible(mode == TNetOptSettings::TO_IMPEDANCE);
  }

  // The alignment fields follow their alignment.
  auto alignment = [](TNetOptSettings::TAlignment& a, bool highPass, TEditNum* fc, TEditNum* qn, QComboBox* combo,
                      QLabel* pre, QLabel* post) {
    // The frequency field keeps its current steps while its format and limits are set again.
    fc->init("%2.1f", 1, 50000, fc->smallStep, fc->largeStep, 0);
    {
      const QSignalBlocker block(combo);
      // The index is clamped to the five alignments the combo holds.
      combo->setCurrentIndex(std::clamp(int(a.align), 0, 4));
    }
    if (a.align == TNetOptSettings::VARIABLE_Q) {
      qn->init("%2.1f", 0.1, 10, 0.1, 1, 0);
      bindDouble(qn, &a.Q);
      pre->setText("Q");
    } else if (a.align == TNetOptSettings::VARIABLE_SLOPE) {
      // A high pass takes a slope from 0 to 100 and a low pass from -100 to 0.
      qn->init("%2.1f", highPass ? 0 : -100, highPass ? 100 : 0, 0.5, 2, 0);
      bindDouble(qn, &a.slope);
      pre->setText("slope");
    } else {
      qn->init("%2.0f", 0, TNetOptSettings::MAX_ORDER, 1, 1, 0);
      bindInt(qn, &a.order);
      pre->setText("order");
    }
    post->setVisible(a.align == TNetOptSettings::VARIABLE_SLOPE);
  };
  alignment(o->hp, true, hpFc, hpQN, hpAlign, hpQNPre, hpQNPost);
  alignment(o->lp, false, lpFc, lpQN, lpAlign, lpQNPre, lpQNPost);

  // The list is rebuilt only with bindings; fillControls(0) rebinds the fields to the selected
  // point and leaves the list alone.
  if (flags & FILL_BINDINGS) fillXoPointList();

  // The selected index is clamped so that the binding always lands on an existing point.
  const int k = std::clamp(selectedXoPoint, 0, TNetOptSettings::XO_POINTS - 1);
  TNetOptSettings::TXoPoint& x = o->xoPoint[k];
  double small = 1, large = 10;
  valueSteps(x.f_, small, large);
  xoFreq->steps(small, large, 0);
  bindDouble(xoFreq, &x.f_);
  bindDouble(xoFreqTol, &x.fTol);
  bindDouble(xoGap, &x.gap_);
  bindDouble(xoGapTol, &x.gapTol);
  xoGapUse->setRef(&x.gapInUse);
  bindDouble(zMin, &o->zMin.val);
  bindDouble(zMinFLower, &o->zMin.fl);
  bindDouble(zMinFUpper, &o->zMin.fu);
  negInterference->setRef(&o->negInterference);
  bindDouble(phFLower, &o->phase.fl);
  bindDouble(phFUpper, &o->phase.fu);
  bindDouble(phDelay, &o->phase.delay);
  phEnable->setRef(&o->phase.enable_);
  phEnableImported->setRef(&o->phase.enableImported);
  // A precedence from 0 to 0.99 is shown at positions 1 to 100: 0.5 gives 51, and the handler maps
  // 51 back to 0.5.
  position(phPrecedence, int(std::lround(100 * o->phase.precedence)) + 1);
  position(targetZOptPhasePrecedence, int(std::lround(100 * o->targetZOptPhasePrecedence)) + 1);
  level->setEnabled(o->levelLock);
  stepGroup->setTitle(QString::fromStdString(cformat("Step %2.1f%%", 100 * o->stepSize)));
  filling_ = false;
  engine().computeTargets();
  refresh();
}

void TNetOpt::fillXoPointList() {
  const TNetOptSettings& o = *preset();
  // fillControls calls this while filling, so the earlier state is restored rather than cleared.
  const bool was = filling_;
  filling_ = true;
  const QSignalBlocker block(xoPointList);
  xoPointList->clear();
  for (const TNetOptSettings::TXoPoint& x : o.xoPoint) {
    // For example, 1000 Hz with fTol 0.05, a gap of 3 and a gapTol of 0.5 gives
    // "1000.0Hz+/-5%,3.0+/-0.5dB".
    const std::string text = x.gapInUse
                                 ? cformat("%2.1fHz+/-%1.0f%%,%2.1f+/-%2.1fdB", x.f_, 100 * x.fTol, x.gap_, x.gapTol)
                                 : cformat("%2.1fHz+/-%1.0f%%", x.f_, 100 * x.fTol);
    addChecked(xoPointList, QString::fromStdString(text), x.inUse);
  }
  // The blocker is still active, so selecting the row does not call xoPointListClick.
  xoPointList->setCurrentRow(std::clamp(selectedXoPoint, 0, TNetOptSettings::XO_POINTS - 1));
  filling_ = was;
}

void TNetOpt::fillEqControls() {
  TNetOptSettings& o = *preset();
  // The EQ under edit is the one pnN selects, clamped to the EQs in use.
  TNetOptSettings::TEq& e = o.peq[std::clamp(pnN->currentIndex(), 0, TNetOptSettings::PEQ_USED - 1)];
  pnOn->setRef(&e.on);
  bindDouble(pnF, &e.f);
  bindDouble(pndB, &e.dB);
  {
    const QSignalBlocker block(pnType);
    pnType->setCurrentIndex(std::clamp(e.peqType, 0, 2));
  }
  // A parametric EQ takes a Q from 0.1 to 20; the shelving types take a slope from 0 to 12 dB/oct
  // in the same field.
  if (e.peqType == TNetOptSettings::PARAMETRIC) {
    pnQ->init("%2.1f", 0.1, 20, 0.1, 1, 0);
    bindDouble(pnQ, &e.Q);
    pnQpre->setText("Q");
    pnQpost->setText("");
  } else {
    pnQ->init("%2.1f", 0, 12, 1, 3, 0);
    bindDouble(pnQ, &e.slope);
    pnQpre->setText("slope");
    pnQpost->setText("dB/oct");
  }
  pnPanel->setEnabled(e.on);
}

void TNetOpt::fillBoxList() {
  TGenFilter* p = shell_->currentProject;
  // opt.boxes is rebuilt in list order, so row i of the list is opt.boxes[i], at most 1000 of
  // them.
  opt.boxes.clear();
  const bool was = filling_;
  filling_ = true;
  const QSignalBlocker block(boxTotalVolumeList);
  boxTotalVolumeList->clear();
  double total = 0;
  for (TComponentBase* c : p->components->all) {
    auto* box = dynamic_cast<TBoxComponent*>(c);
    if (!box || opt.boxes.size() >= 1000) continue;
    opt.boxes.push_back(box);
    addChecked(boxTotalVolumeList, QString::fromStdString(box->nickName), box->lockSumVolume);
    // The total adds the first parameter of each locked box, and it overwrites the preset's total.
    if (box->lockSumVolume && box->paramCount > 0) total += box->params[0]->val;
  }
  preset()->boxTotalVolume = total;
  boxTotalVolume->setValue();
  filling_ = was;
}

void TNetOpt::rangeBounds(unsigned code) {
  TNetOptSettings& o = *preset();
  struct Range {
    double& fl;
    double& fu;
    TEditNum* lower;
    TEditNum* upper;
  };
  // All four ranges are checked on every call, not only the one edited.
  Range ranges[] = {{o.incl.fl, o.incl.fu, fLowerInclude, fUpperInclude},
                    {o.excl.fl, o.excl.fu, fLowerExclude, fUpperExclude},
                    {o.zMin.fl, o.zMin.fu, zMinFLower, zMinFUpper},
                    {o.phase.fl, o.phase.fu, phFLower, phFUpper}};
  for (Range& r : ranges) {
    // A lower bound must stay at least 1 below its upper: with an upper of 1000, a lower of 1500
    // becomes 999. An upper bound is pushed likewise to the lower plus 1.
    if ((code & CHANGE_NETOPT_LOWER_BOUND) && r.fl > r.fu - 1) {
      r.fl = r.fu - 1;
      r.lower->setValue();
    }
    if ((code & CHANGE_NETOPT_UPPER_BOUND) && r.fu < r.fl + 1) {
      r.fu = r.fl + 1;
      r.upper->setValue();
    }
  }
}

void TNetOpt::setSteps() {
  for (TEditNum* e : {hpFc, lpFc, fLowerInclude, fUpperInclude, fLowerExclude, fUpperExclude, pnF, xoFreq}) {
    double small = 1, large = 10;
    // The step sizes scale with the bound value, or with the field's own value when it is unbound.
    valueSteps(e->ref ? *e->ref : e->value, small, large);
    e->steps(small, large, 0);
  }
}

void TNetOpt::valueChanged(unsigned code) {
  if (!preset() || !shell_ || !shell_->currentProject) return;
  // The code may hold several bits, and each selected repair runs before the targets are shown
  // again.
  if (code & (CHANGE_NETOPT_LOWER_BOUND | CHANGE_NETOPT_UPPER_BOUND)) rangeBounds(code);
  if (code & CHANGE_NETOPT_XO_POINT) fillXoPointList();
  if (code & CHANGE_NETOPT_EQ_SWITCH) fillEqControls();
  showTargets();
}

void TNetOpt::showTargets() {
  if (!preset() || !shell_ || !shell_->currentProject) return;
  setSteps();
  const bool zPhase = preset()->targetZOptPhase;
  targetZOptPhasePrecedence->setVisible(zPhase);
  targetZOptPhasePrecedenceLabel->setVisible(zPhase);
  engine().computeTargets();
  refresh();
}

// The coarser point step of 5 is used only while running == 1 with fast iteration on.
void TNetOpt::setPointStepForRun() { setPointStep(running == 1 && preset()->fast ? 5 : 1); }

void TNetOpt::showDesignError() {
  engine().simulate(0);
  // The design's own error, also before the first step (a step then shows its best trial).
  opt.error = cformat("%f", engine().errorValue());
  error->setText(QString::fromStdString(opt.error));
}

void TNetOpt::refresh() {
  TNetOptSettings* o = preset();
  TGenFilter* p = shell_ ? shell_->currentProject : nullptr;
  if (!o || !p || !plot) return;
  engine().preset = o;
  setPointStepForRun();
  // The radiator slots from FIRST_RADIATOR_SLOT up are cleared, leaving the target, exclude and
  // summed curves in place.
  for (int i = TNetOptEngine::FIRST_RADIATOR_SLOT; i < TCurves::MAX_CURVES; ++i) levelSet.curves[std::size_t(i)] = nullptr;
  impedanceSet.clear();
  showDesignError();
  level->setValue();

  const TGenSettings& s = *p->settings;
  const bool impedance = o->netOptTo == TNetOptSettings::TO_IMPEDANCE;
  // Outside impedance mode, the impedance set is drawn only when a Zmin above 1e-12 is set.
  if (!impedance && o->zMin.val > 1e-12) {
    minZLine.fill(o->zMin.val);
    impedanceSet.curves[0] = p->zMagCurve.get();
    impedanceSet.curves[1] = &impedanceTargetCurve;
    impedanceSet.yMin = s.impedance.minZ;
    impedanceSet.yMax = s.impedance.maxZ;
  }
  // A curve's first and last index are the last grid points below its lower and upper frequency.
  auto span = [&s](TCurve& c, double fl, double fu) {
    c.firstIndex = indexBelow(s, fl);
    c.lastIndex = indexBelow(s, fu);
  };
  span(targetCurve, o->incl.fl, o->incl.fu);
  span(excludeCurve, o->excl.fl, o->excl.fu);
  span(impedanceTargetCurve, o->zMin.fl, o->zMin.fu);
  span(phaseCurve, o->phase.fl, o->phase.fu);
  span(phaseTargetCurve, o->phase.fl, o->phase.fu);

  plot->fLow = s.currentRange->fLow;
  plot->fHigh = s.currentRange->fHigh;
  levelSet.autoRange(indexBelow(s, s.currentRange->fLow), indexBelow(s, s.currentRange->fHigh));
  // In impedance mode the level set shows ohms from 0 upward; otherwise it spans head room above
  // the autorange top down by the settings' range.
  if (impedance) {
    levelSet.yMin = 0;
  } else {
    levelSet.yMax += s.spl.headRoom;
    levelSet.yMin = levelSet.yMax - s.spl.range;
  }

  phaseSet.clear();
  if (o->netOptTo == TNetOptSettings::TO_DRIVER_OUTPUT) {
    // In driver output mode with phase off, phaseCurve points at the project's phase but is not in
    // the set, so nothing is drawn.
    phaseCurve.values = p->hPhase.data();
    if (o->phase.enable_) {
      phaseCurve.values = engine().simPhase.data();
      phaseSet.curves[0] = &phaseTargetCurve;
      phaseSet.curves[1] = &phaseCurve;
      phaseSet.yMin = -180;
      phaseSet.yMax = 180;
    }
  } else if (impedance && o->targetZOptPhase && o->targetEnable) {
    phaseCurve.values = engine().simPhase.data();
    phaseSet.curves[0] = &phaseTargetCurve;
    phaseSet.curves[1] = &phaseCurve;
    phaseSet.yMin = -180;
    phaseSet.yMax = 180;
  }

  plot->drawToImage(Image->canvas());
  Image->refresh();
  if (o->liveUpdate) shell_->updateGraphs();
  // After drawing, the project's impedance curve is set to span the whole grid.
  if (p->zMagCurve) {
    p->zMagCurve->firstIndex = 0;
    p->zMagCurve->lastIndex = getNumPoints();
  }
}

// ---- presets ----------------------------------------------------------------

void TNetOpt::setPreset(TNetOptSettings* s) {
  // The shell and the engine are given the same preset, so they always agree.
  shell_->netOptSettings = s;
  engine().preset = s;
}

void TNetOpt::presetListChange(int index) {
  TNetOptSettings* s = shell_->netOptSettingsFirst;
  // An index past the end of the list leaves everything as it was.
  for (int i = 0; s && i < index; ++i) s = s->next;
  if (!s) return;
  if (s != preset()) setPreset(s);
  targetEnable->setRef(&s->targetEnable);
  // A target file that loads switches its target on; a file that fails leaves the switch as it
  // was.
  if (loadTarget(engine().targetData, s->targetFileName)) targetEnable->set();
  updateFromProject(false);
}

void TNetOpt::presetListDropDown() { updateFromProject(true); }

void TNetOpt::presetListKeyUp(int key) {
  // Left and right only move the cursor, and up and down reload the list. Any other key renames
  // the current preset to the typed text, cut to NICKNAME_MAX.
  if (key == Qt::Key_Left || key == Qt::Key_Right) return;
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    updateFromProject(true);
    return;
  }
  std::string name = presetList->currentText().toStdString();
  cutText(name, TNetOptSettings::NICKNAME_MAX);
  preset()->nickName = name;
}

void TNetOpt::newPresetClick() {
  auto* s = new TNetOptSettings(shell_);
  // The new preset is appended at the tail through a pointer to the link that is still null.
  TNetOptSettings** at = &shell_->netOptSettingsFirst;
  while (*at) at = &(*at)->next;
  *at = s;
  ++shell_->netOptSettingsCount;
  setPreset(s);
  updateFromProject(true);
}

void TNetOpt::deletePresetClick() {
  TNetOptSettings* first = shell_->netOptSettingsFirst;
  TNetOptSettings* cur = preset();
  // The last remaining preset is never deleted, and nothing happens without a current one.
  if (!first || !first->next || !cur) return;
  if (cur == first) {
    shell_->netOptSettingsFirst = first->next;
    setPreset(first->next);
  } else {
    TNetOptSettings* before = first;
    while (before->next && before->next != cur) before = before->next;
    // A preset not found in the list is left alone.
    if (before->next != cur) return;
    before->next = cur->next;
    // The preset before the deleted one becomes current.
    setPreset(before);
  }
  // The controls are bound to the preset going away: bind them anew first.
  updateFromProject(true);
  delete cur;
  --shell_->netOptSettingsCount;
}

void TNetOpt::clonePresetClick() {
  TNetOptSettings* source = preset();
  if (!source) return;
  // The copy is made by saving to memory and loading back. The first line is read off before load
  // takes the rest.
  auto out = TextFile::memoryWriter();
  source->save(*out);
  auto* s = new TNetOptSettings(shell_);
  auto in = TextFile::memoryReader(out->contents());
  std::string line;
  if (in->readLine(line)) s->load(*in);
  TNetOptSettings** at = &shell_->netOptSettingsFirst;
  while (*at) at = &(*at)->next;
  *at = s;
  ++shell_->netOptSettingsCount;
  setPreset(s);
  // The nickname gets the "Clone - " prefix and is cut to NICKNAME_MAX after the load.
  s->nickName = "Clone - " + source->nickName;
  cutText(s->nickName, TNetOptSettings::NICKNAME_MAX);
  updateFromProject(true);
}

// ---- handlers ---------------------------------------------------------------

void TNetOpt::modeClick(int mode) {
  preset()->netOptTo = std::int8_t(mode);
  // Only the mode-dependent controls are refilled, and the bindings stay as they are.
  fillControls(FILL_MODE);
  shell_->updateSchematic();
}

void TNetOpt::driverListClick(int row) {
  TGenFilter* p = shell_->currentProject;
  // Rows past the radiators shown in the list are ignored.
  if (!p || row < 0 || row >= std::min(p->components->radiators.count, MAX_RADIATORS)) return;
  p->radiator[row] = checkedAt(driverList, row);
  refresh();
}

void TNetOpt::alignChange(bool lowPass, int item) {
  TNetOptSettings::TAlignment& a = lowPass ? preset()->lp : preset()->hp;
  a.align = std::int8_t(std::clamp(item, 0, 4));
  // A full refill rebinds the Q field to the value that the new alignment uses.
  fillControls(FILL_MODE | FILL_BINDINGS);
}

void TNetOpt::levelLockClick() { fillControls(FILL_MODE | FILL_BINDINGS); }

void TNetOpt::pnNChange() { fillEqControls(); }

void TNetOpt::pnTypeChange(int item) {
  TNetOptSettings& o = *preset();
  o.peq[std::clamp(pnN->currentIndex(), 0, TNetOptSettings::PEQ_USED - 1)].peqType = std::clamp(item, 0, 2);
  fillEqControls();
  engine().computeTargets();
  refresh();
}

void TNetOpt::xoPointListClick(int row) {
  // Both a check change and a row change lead here. The point becomes selected and takes the row's
  // check state, then fillControls(0) rebinds the fields to it.
  if (row < 0 || row >= TNetOptSettings::XO_POINTS) return;
  selectedXoPoint = row;
  preset()->xoPoint[row].inUse = checkedAt(xoPointList, row);
  fillControls(0);
}

void TNetOpt::boxTotalVolumeListClick(int row) {
  if (row < 0 || row >= int(opt.boxes.size())) return;
  opt.boxes[std::size_t(row)]->lockSumVolume = checkedAt(boxTotalVolumeList, row);
  double total = 0;
  // The total is recomputed over every locked box, the same way fillBoxList builds it.
  for (const TBoxComponent* b : opt.boxes)
    if (b->lockSumVolume && b->paramCount > 0) total += b->params[0]->val;
  preset()->boxTotalVolume = total;
  boxTotalVolume->setValue();
}

bool TNetOpt::browse(std::string& name, TData& data, bool& enable) {
  FileDialogCall call;
  call.kind = FileDialogCall::Open;
  call.filter = "Text files (*.txt)|*.TXT|All files (*.*)|*.*";
  call.defaultExt = "txt";
  call.fileName = name;
  const std::optional<std::string> path = chooseFile(call);
  if (!path) return false;
  // The chosen path is cut to FILE_NAME_MAX. The result is true once a file was chosen, even if it
  // does not load.
  name = path->substr(0, TNetOptSettings::FILE_NAME_MAX);
  // A file that does not load leaves its switch as it was.
  if (loadTarget(data, name)) enable = true;
  return true;
}

void TNetOpt::targetBrowseClick() {
  TNetOptSettings& o = *preset();
  if (!browse(o.targetFileName, engine().targetData, o.targetEnable)) return;
  targetEnable->set();
  targetZEnable->set();
  updateFromProject(false);
}

void TNetOpt::phTargetBrowseClick() {
  TNetOptSettings& o = *preset();
  if (!browse(o.phase.fileName, engine().phaseData, o.phase.enableImported)) return;
  phEnableImported->set();
  updateFromProject(false);
}

void TNetOpt::targetEnableClick() {
  // Both boxes are bound to the one targetEnable flag, so both are set.
  targetEnable->set();
  targetZEnable->set();
}

void TNetOpt::stepSizeChange(int position) {
  if (filling_) return;
  // Positions 1 to 100 give step sizes from 0.1 down to 0.001; for example, position 71 gives
  // 0.03.
  preset()->stepSize = (101 - position) * 0.001;
  stepGroup->setTitle(QString::fromStdString(cformat("Step %2.1f%%", 100 * preset()->stepSize)));
}

// Moving the slider to 30 sets the step size to 0.071 through stepSizeChange, unless the form is
// filling.
void TNetOpt::stepSizeAutoClick() { stepSize->setValue(30); }

void TNetOpt::phPrecedenceChange(int position) {
  if (!filling_) preset()->phase.precedence = (position - 1) * 0.01;
}

void TNetOpt::targetZOptPhasePrecedenceChange(int position) {
  if (!filling_) preset()->targetZOptPhasePrecedence = (position - 1) * 0.01;
}

// Fast iteration uses every fifth point and otherwise every point.
void TNetOpt::fastIterationClick() { setPointStep(preset()->fast ? 5 : 1); }

void TNetOpt::optListClick(int row) {
  TGenFilter* p = shell_->currentProject;
  if (!p || row < 0 || row >= p->components->rlc.count) return;
  p->components->rlc[row]->optM = checkedAt(optList, row);
  // The shell learns of the changed switch through a posted UPDATE_SCHEMATIC message.
  postMessage(shell_->handle(), WM_VALUE_CHANGED, UPDATE_SCHEMATIC, 0);
}

void TNetOpt::expBtnClick() {
  if (optList->isVisible()) {
    optList->hide();
    // The window grows or shrinks by the list's width plus 10, so the other controls keep their
    // size.
    resize(width() - optList->width() - 10, height());
    expBtn->setText(">>>");
  } else {
    optList->show();
    resize(width() + optList->width() + 10, height());
    expBtn->setText("<<<");
  }
}

void TNetOpt::ImageMouseDown(int button, int shift, int x, int y) {
  plot->mouseDown(this, this, button, shift, x, y, &Image->canvas(), Image);
  Image->refresh();
}

void TNetOpt::ImageMouseMove(int shift, int x, int y) {
  std::string text;
  plot->mouseMove(shift, x, y, &Image->canvas(), &text);
  statusPanels[0]->setText(QString::fromStdString(text));
  // The plot is drawn again only while the left button is held.
  if (shift & ssLeft) {
    plot->drawToImage(Image->canvas());
    Image->refresh();
  }
}

// ---- messages ---------------------------------------------------------------

bool TNetOpt::event(QEvent* e) {
  // Posted messages are dispatched first. Leaving the window clears the cursor readout.
  if (dispatchMessageEvent(e, this)) return true;
  if (e->type() == QEvent::Leave && statusPanels[0]) statusPanels[0]->clear();
  return TOptimizerWindow::event(e);
}

bool TNetOpt::eventFilter(QObject* watched, QEvent* e) {
  if (presetList && watched == presetList->lineEdit()) {
    if (e->type() == QEvent::KeyRelease) presetListKeyUp(static_cast<QKeyEvent*>(e)->key());
    // Losing focus reloads the preset list as opening it does; gaining focus puts the cursor at
    // the end of the text.
    if (e->type() == QEvent::FocusOut) presetListDropDown();
    if (e->type() == QEvent::FocusIn) presetList->lineEdit()->end(false);
  }
  return TOptimizerWindow::eventFilter(watched, e);
}

std::intptr_t TNetOpt::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  if (msg == WM_VALUE_CHANGED) valueChanged(unsigned(wParam));
  // Self-notify messages with the STEP bit start one optimizer step.
  if (msg == WM_SELF_NOTIFY && (wParam & CHANGE_NETOPT_STEP)) step();
  return 0;
}

}  // namespace trevum
