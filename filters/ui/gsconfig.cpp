/*
 * Runs the configuration window of the general section block. One window holds a control group for
 * every section kind; showSection hides them all, then shows the groups the current gsType uses
 * and points their fields at that section's data. Edits come back either as WM_VALUE_CHANGED bits
 * to valueChanged or through combo and button slots. Each writes into the section, recomputes the
 * block, refills the grid and posts an update to the main window. The FIR kind keeps a
 * user-changed order odd, pulls its low-pass corner down when its rate drops, and can export its
 * taps as text or 32-bit floats.
 */
#include "filters/ui/gsconfig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "filters/analogsections.h"
#include "filters/digitalsections.h"
#include "filters/firsection.h"
#include "filters/gscomponent.h"
#include "filters/importedsection.h"
#include "filters/polysection.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/windowregistry.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/responsechecklist.h"

namespace trevum {

using namespace controls;

namespace {

// These gsType values are also gsType's combo indexes; types 2 to 6 share the LP and HP layout
// with the grid and the target list.
enum : int { TYPE_LP = 0, TYPE_HP = 1, TYPE_BA_ANALOG = 7, TYPE_BA_DIGITAL = 8, TYPE_IMPORTED = 9,
             TYPE_POLEZERO = 10, TYPE_BIQUAD = 11, TYPE_FIR = 12 };

// The first-order structure: the sub-types with an order switch, at order 1.
bool firstOrder(const BiQuadDData& d) {
  // Sub-types 0, 1 and 6 (LP, HP and Allpass in the biquad list) are the only ones with an order
  // switch.
  return (d.biQuadType == 0 || d.biQuadType == 1 || d.biQuadType == 6) && d.Nf == 1;
}

// Bit counts by Nbits combo index; index 0, "Inf", holds -1.
constexpr int NBITS[] = {-1, 16, 20, 24, 32};

// The lowest order the FIR order field allows.
constexpr int FIR_MIN_ORDER = 33;
// Row height of the pole-zero grid, which shows its 17 rows without scrolling.
constexpr int POLEZERO_PITCH = 17;

// The design is symmetric about its centre tap only for an odd order.
int oddOrder(int n) { return n % 2 == 0 ? std::min(n + 1, FIR::MAX_TAPS) : n; }

}  // namespace

TGsConfig::TGsConfig(QWidget* owner, int top, int left, TGsComponent* b)
    : TBlockWindow(owner, top, left, b, {405, 327}), block(b) {
  setObjectName("GsConfig");
  makeNickName({4, 4, 120, 21});
  gsType = new QComboBox(this);
  gsType->setObjectName("gsType");
  gsType->setToolTip("Select filter type");
  gsType->setGeometry(128, 4, 140, 21);
  bypass = fittedCheckBox(this, "bypass", "Bypass", {272, 4, 64, 21});
  wizardBtn = new QPushButton("Wizard", this);
  wizardBtn->setObjectName("wizardBtn");
  wizardBtn->setGeometry(340, 4, 60, 21);

  // All groups share this body below the top row and overlap in it; showSection shows only those
  // of the current kind.
  QWidget* body = new QWidget(this);
  body->setGeometry(0, 30, 405, 297);
  makeGrid(body, 160);

  groupA = groupBox(body, "groupA", nullptr, {0, 136, 192, 150});
  opt = checkBox(groupA, "opt", "Optimize", "Include components in optimization run", {4, 8, 80, 20});
  optList = new QListWidget(groupA);
  optList->setObjectName("optList");
  optList->setToolTip("Optimize component with respect to...");
  optList->setGeometry(96, 8, 92, 46);
  connect(optList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // fillOptList sets the flag while it refills, so the items it checks are not taken as clicks.
    if (!fillingOptList_) optListClick(optList->row(item));
  });
  nLpHpLabel = label(groupA, "N", 4, 32, "nLpHpLabel");
  nLpHp = new QComboBox(groupA);
  nLpHp->setObjectName("nLpHp");
  nLpHp->setToolTip("Filter order");
  // The combo index is the order minus 1.
  for (int i = 1; i <= LpHp::MAX_ORDER; ++i) nLpHp->addItem(QString::number(i));
  nLpHp->setGeometry(20, 30, 44, 21);
  useFcMult = checkBox(groupA, "useFcMult", "Use fc multiplier", nullptr, {4, 56, 130, 20});
  fcMult = editNum(groupA, "fcMult", "Frequency multiplier", {4, 80, 70, 21});
  fcMultUnit = label(groupA, "Hz", 78, 82, "fcMultUnit");
  optFcMult = checkBox(groupA, "optFcMult", "Optimize", "Check to optimize all cutoff frequencies jointly ",
                       {100, 80, 80, 20});

  makeRateGroup(body, 800000);
  makeBiquadGroup(body, {0, 104, 405, 190}, 7);
  biQuadNbitsLabel = label(groupF, "Nbits", 196, 10, "biQuadNbitsLabel");
  biQuadNbits = comboBox(groupF, "biQuadNbits", {"Inf", "16", "20", "24", "32"}, {230, 8, 50, 21});
  biQuadNbits->setToolTip("Number of bits when quantizing filter coefficients (inf = no quantization)");
  biQuadNbits->setStyleSheet("QComboBox { color: red; font-weight: bold; }");
  biQuadQvalLabel = label(groupF, "Qval", 290, 10, "biQuadQvalLabel");
  // The items are powers of two, so an item's index is the log2 of its value.
  biQuadQval = comboBox(groupF, "biQuadQval", {"1", "2", "4", "8", "16", "32"}, {320, 8, 50, 21});
  biQuadQvalLabel->hide();
  biQuadQval->hide();
  makeCoefficientList(groupF, {196, 34, 200, 150}, {4, 34});

  groupE = groupBox(body, "groupE", nullptr, {4, 144, 397, 150});
  targetFileName = new QLineEdit(groupE);
  targetFileName->setObjectName("targetFileName");
  targetFileName->setReadOnly(true);
  targetFileName->setToolTip("Target file name");
  targetFileName->setGeometry(4, 8, 300, grownHeight(targetFileName, 21));
  targetBrowse = new QPushButton("Browse", groupE);
  targetBrowse->setObjectName("targetBrowse");
  targetBrowse->setGeometry(310, 8, 80, 21);
  label(groupE, "Offset", 4, 36);
  tFuncOffset = editNum(groupE, "tFuncOffset", "", {70, 34, 70, 21});
  label(groupE, "dB", 144, 36);
  label(groupE, "Min level", 4, 62);
  tFuncMinLevel = editNum(groupE, "tFuncMinLevel", "", {70, 60, 70, 21});
  label(groupE, "dB", 144, 62);
  label(groupE, "Delay", 4, 88);
  tFuncDelay = editNum(groupE, "tFuncDelay", "", {70, 86, 70, 21});
  label(groupE, "us", 144, 88);
  tFuncAddSub = comboBox(groupE, "tFuncAddSub", {"Add", "Subtract"}, {180, 34, 100, 21});
  tFuncAddSub->setToolTip("Add or subtract transfer function");
  tFuncMagPhase = comboBox(groupE, "tFuncMagPhase", {"Mag-Phase", "Mag only", "Phase only"}, {180, 60, 100, 21});
  tFuncMagPhase->setToolTip("Apply magnitude, phase or both");
  tfNormalize = checkBox(groupE, "tfNormalize", "Normalize", nullptr, {180, 86, 100, 21});
  tFuncOffset->init("%1.2f", -200, 200, 0.2, 5, 0);
  tFuncMinLevel->init("%1.2f", -200, 200, 0.2, 5, 0);
  // The delay is in seconds from -0.01 to 0.01 and is shown times 10^6 in microseconds; the small
  // step of 2e-7 s is 0.2 µs.
  tFuncDelay->init("%1.2f", -0.01, 0.01, 2e-7, 5e-6, 0);
  tFuncDelay->setScale(1e6);
  // These four report CHANGE_BLOCK_VALUE; the two combos of this group have their own slots.
  for (TNotifyParent* c : std::initializer_list<TNotifyParent*>{tFuncOffset, tFuncMinLevel, tFuncDelay, tfNormalize})
    c->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_BLOCK_VALUE, 0);
  connect(targetBrowse, &QPushButton::clicked, this, &TGsConfig::targetBrowseClick);
  connect(tFuncAddSub, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::tFuncAddSubChange);
  connect(tFuncMagPhase, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::tFuncMagPhaseChange);

  groupG = groupBox(body, "groupG", nullptr, {8, 4, 180, 130});
  firWin = new QComboBox(groupG);
  firWin->setObjectName("firWin");
  firWin->setToolTip("Window type for filter");
  for (int i = 0; i < FIR::WINDOW_COUNT; ++i)
    firWin->addItem(QString::fromStdString(gsTypeName(GS_TYPE_COUNT + 1 + i)));
  firWin->setGeometry(4, 8, 120, 21);
  label(groupG, "fcHp", 4, 36);
  firFcHP = editNum(groupG, "firFcHP", "", {40, 34, 70, 21});
  label(groupG, "Hz", 114, 36);
  label(groupG, "fcLp", 4, 60);
  firFcLP = editNum(groupG, "firFcLP", "", {40, 58, 70, 21});
  label(groupG, "Hz", 114, 60);
  label(groupG, "N", 4, 84);
  firN = editNum(groupG, "firN", "Filter order (odd orders only: an even order becomes the next odd one)",
                 {40, 82, 70, 21});
  firNonCausal = checkBox(groupG, "firNonCausal", "Noncausal filter", "Don't add real time delay (half filter order)",
                          {4, 106, 170, 20});
  firFcHP->init("%1.1f", 0, FIR::FC_MAX, 10, 1000, 0);
  firFcLP->init("%1.1f", FIR::FC_LP_MIN, FIR::FC_MAX, 10, 1000, 0);
  // Steps of 2 and 200 keep an odd order odd.
  firN->init("%1.0f", FIR_MIN_ORDER, FIR::MAX_TAPS, 2, 200, 0);
  for (TNotifyParent* c : std::initializer_list<TNotifyParent*>{firFcHP, firFcLP, firN, firNonCausal})
    c->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_BLOCK_VALUE, 0);
  connect(firWin, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::firWinChange);

  groupD = groupBox(body, "groupD", nullptr, {4, 136, 397, 150});
  bCoeffs = new QPlainTextEdit(groupD);
  bCoeffs->setObjectName("bCoeffs");
  bCoeffs->setToolTip("B(s) or B(z) numerator coefficients");
  bCoeffs->setGeometry(4, 8, 389, 64);
  aCoeffs = new QPlainTextEdit(groupD);
  aCoeffs->setObjectName("aCoeffs");
  aCoeffs->setToolTip("A(s) or A(z) denominator coefficients");
  aCoeffs->setGeometry(4, 78, 389, 64);
  // eventFilter commits a coefficient text when its edit loses focus.
  bCoeffs->installEventFilter(this);
  aCoeffs->installEventFilter(this);

  firExportBtn = new QPushButton("Export", groupG);
  firExportBtn->setObjectName("firExportBtn");
  firExportBtn->setToolTip("Export filter coefficients");
  firExportBtn->setGeometry(114, 80, 60, 24);
  connect(firExportBtn, &QPushButton::clicked, this, &TGsConfig::firExportBtnClick);

  // Construction as the window's data wants it: the multiplier first.
  LpHp& lp = block->lpHp();
  // The field edits a copy, so when CHANGE_BLOCK_POPUP arrives the section still holds the old
  // multiplier to divide by.
  fcMultCopy = lp.current().fcMult;
  fcMult->init("%1.1f", 1, 100000, 10, 100, 0);
  // The multiplier, its switch and its optimise box report CHANGE_BLOCK_POPUP, while the Optimize
  // box reports CHANGE_BLOCK_OPT.
  fcMult->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_BLOCK_POPUP, 0);
  fcMult->setRef(&fcMultCopy);
  useFcMult->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_BLOCK_POPUP, 0);
  useFcMult->setRef(&lp.current().useFcMult);
  optFcMult->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_BLOCK_POPUP, 0);
  optFcMult->setRef(&lp.optFcMult);
  opt->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_BLOCK_OPT, 0);
  opt->setRef(&block->optM);
  nLpHp->setCurrentIndex(lp.order() - 1);

  // Only a first binding; showSection rebinds the switch to the shown kind's flag.
  useGlobalFs->setRef(&static_cast<BAMatlab&>(block->sectionAt(TGsComponent::SEC_BAMATLAB)).current().useGlobalFs);
  bypass->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_BLOCK_VALUE, 0);
  bypass->setRef(&block->current().bypass);

  // The grid is filled before showSection lays it out.
  fillGrid();

  // The names run from 1 to GS_TYPE_COUNT, so the combo index equals gsType.
  for (int i = 1; i <= GS_TYPE_COUNT; ++i) gsType->addItem(QString::fromStdString(gsTypeName(i)));
  gsType->setCurrentIndex(block->current().gsType);

  // No recompute on opening. From here on the block reports its changes to this window.
  showSection(false);
  keepNotify = true;
  block->notifyWnd = this;
  // Both stay locked unless the section uses the multiplier.
  fcMult->setEnabled(false);
  optFcMult->setEnabled(false);
  if (block->lpHp().current().useFcMult) enableMultiplier();

  connect(gsType, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::gsTypeChange);
  connect(nLpHp, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::nLpHpChange);
  connect(biQuadType, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::biQuadTypeChange);
  connect(biQuadN, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::biQuadNChange);
  connect(biQuadNbits, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::biQuadNbitsChange);
  connect(biQuadQval, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::biQuadQvalChange);
  // The wizard opens modal and owned by this window, so it closes along with it.
  connect(wizardBtn, &QPushButton::clicked, this, [this] {
    TWindowRequest r;
    r.name = "THpLpWizard";
    r.component = block;
    r.mainForm = mainForm();
    r.owner = this;
    r.modal = true;
    openComponentWindow(r);
  });
  // Set last, so no handler acts on a half-built window.
  ready = true;
}

void TGsConfig::takeMultiplier() {
  // Called by every fillGrid, so the copy always starts from the section's value.
  fcMultCopy = block->lpHp().current().fcMult;
  fcMult->setValue();
}

void TGsConfig::enableMultiplier() {
  fcMult->setEnabled(true);
  optFcMult->setEnabled(true);
}

void TGsConfig::fitPoleZeroColumns() {
  // The names whole ("  P[1] F", with the optimiser's mark), the values in the rest.
  const int names = std::max(40, static_cast<const QAbstractItemView*>(componentList)->sizeHintForColumn(0));
  componentList->setColumnWidth(0, names);
  componentList->setColumnWidth(1, componentList->width() - 2 * componentList->frameWidth() - names);
}

void TGsConfig::fillGrid() {
  fillGridRows();
  // Only after showSection has set up the two-column layout.
  if (block->current().gsType == TYPE_POLEZERO && componentList->columnCount() == 2) fitPoleZeroColumns();
  takeMultiplier();
  // Only the biquad lists coefficients, taken from its current design.
  if (block->current().gsType != TYPE_BIQUAD) return;
  const BiQuadD& bq = block->biQuadD();
  showCoefficients(bq.g, bq.b, bq.a, firstOrder(block->biQuadD().current()));
}

void TGsConfig::fillOptList() {
  fillingOptList_ = true;
  fillResponseCheckList(optList, block);
  fillingOptList_ = false;
  // The targets can be picked only while the block is set for optimisation.
  optList->setEnabled(block->optM);
}

void TGsConfig::optListClick(int index) {
  if (!ready) return;
  markModified();
  readResponseCheckList(index, optList, block);
  post(UPDATE_SCHEMATIC);
}

bool TGsConfig::rateOf(double*& rate, bool*& useGlobal, bool& analogue) {
  // Points rate and useGlobal at the current kind's data and returns true, or returns false for
  // kinds without a rate (LP, HP, 2 to 6, imported). Type 8 gets &_fs; type 7 gets &_fo, sets
  // analogue, and shares the same useGlobalFs, which showRate then ignores.
  analogue = false;
  switch (block->current().gsType) {
    case TYPE_BA_ANALOG:
    case TYPE_BA_DIGITAL: {
      auto& d = static_cast<BAMatlab&>(block->sectionAt(TGsComponent::SEC_BAMATLAB)).current();
      analogue = block->current().gsType == TYPE_BA_ANALOG;
      rate = analogue ? &d._fo : &d._fs;
      useGlobal = &d.useGlobalFs;
      return true;
    }
    case TYPE_POLEZERO:
      rate = &block->poleZeroD().current().fs;
      useGlobal = &block->poleZeroD().current().useGlobalFs;
      return true;
    case TYPE_BIQUAD:
      rate = &block->biQuadD().current()._fs;
      useGlobal = &block->biQuadD().current().useGlobalFs;
      return true;
    case TYPE_FIR: {
      auto& fir = static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR));
      rate = &fir._fs;
      useGlobal = &fir.useGlobalFs;
      return true;
    }
    default:
      return false;
  }
}

void TGsConfig::showLpHpControls(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{useFcMult, optFcMult, fcMult, fcMultUnit, nLpHp, nLpHpLabel})
    w->setVisible(on);
}

void TGsConfig::showSection(bool recompute) {
  // The groups overlap in the body, so all of them are hidden first.
  for (QWidget* w : std::initializer_list<QWidget*>{groupA, groupB, groupC, groupD, groupE, groupF, groupG, wizardBtn})
    w->hide();
  const int type = block->current().gsType;
  double* rate = nullptr;
  bool* useGlobal = nullptr;
  bool analogue = false;
  const bool hasRate = rateOf(rate, useGlobal, analogue);
  if (hasRate) {
    fo->setRef(rate);
    useGlobalFs->setRef(useGlobal);
    // An analog rate has no global switch.
    useGlobalFs->setVisible(!analogue);
    foPre->setText(analogue ? "fo" : "fs");
    // Right of the grid's group, which is 192 wide.
    groupB->move(type == TYPE_BA_ANALOG || type == TYPE_BA_DIGITAL ? QPoint(0, 0) : QPoint(192, 72));
    groupB->show();
  }
  if (type == TYPE_FIR) {
    auto& fir = static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR));
    firFcLP->setRef(&fir.fcLp);
    firFcHP->setRef(&fir.fcHp);
    firN->setRef(&fir.N);
    // The order and rate shown now are the baseline that takeFirOrder and limitFirCorner compare
    // against.
    firOrderShown_ = fir.N;
    firRateShown_ = fir.sampleRate();
    firNonCausal->setRef(&fir.nonCausal);
    firWin->setCurrentIndex(fir.firWinType);
    groupG->show();
  }
  if (type == TYPE_BA_ANALOG || type == TYPE_BA_DIGITAL) {
    auto& d = static_cast<BAMatlab&>(block->sectionAt(TGsComponent::SEC_BAMATLAB)).current();
    bCoeffs->setPlainText(QString::fromStdString(d.bCoeffsS));
    aCoeffs->setPlainText(QString::fromStdString(d.aCoeffsS));
    groupD->show();
  }
  // Only the imported and FIR kinds read a response file.
  if (TResponseFileData* r = responseFile()) {
    tFuncOffset->setRef(&r->offset);
    tFuncMinLevel->setRef(&r->minLevel);
    tFuncDelay->setRef(&r->delay);
    tfNormalize->setRef(&r->normalize);
    tFuncAddSub->setCurrentIndex(r->subtract ? 1 : 0);
    // A stored value outside 0 to 2 shows as the nearest item.
    tFuncMagPhase->setCurrentIndex(std::clamp<int>(r->magPhase, 0, 2));
    const std::string& name = r->tFunc->fName;
    // A name containing '*' shows as "---".
    targetFileName->setText(name.find('*') != std::string::npos ? "---" : QString::fromStdString(name));
    groupE->show();
  }
  if (type == TYPE_BIQUAD) {
    BiQuadDData& d = block->biQuadD().current();
    groupC->show();
    groupF->show();
    // Beside the short grid, clear of the structure picture.
    groupA->setGeometry(192, -4, 213, 76);
    optList->setGeometry(96, 8, 112, 62);
    groupA->show();
    showLpHpControls(false);
    // 85 pixels for the pole-shifter (sub-type 5) and 70 for the others.
    showThreeColumns(d.biQuadType == 5 ? 85 : 70);
    biQuadType->setCurrentIndex(d.biQuadType);
    const bool withOrder = d.biQuadType == 0 || d.biQuadType == 1 || d.biQuadType == 6;
    if (withOrder) biQuadN->setCurrentIndex(d.Nf - 1);
    biQuadN->setVisible(withOrder);
    biQuadNLabel->setVisible(withOrder);
    // Picks the item whose bit count equals nBits, or item 0 ("Inf") when none does; 24 bits gives
    // item 3.
    int bits = 0;
    for (int i = 1; i < 5; ++i)
      if (d.nBits == NBITS[i]) bits = i;
    biQuadNbits->setCurrentIndex(bits);
    // A file's Qval of 0 or below has no logarithm: the first item.
    const int q = d.Qval > 0 ? static_cast<int>(std::log2(double(d.Qval)) + 0.1) : 0;
    // Qval 8 gives log2 = 3 and item 3. The added 0.1 keeps truncation from dropping a step, and
    // Qval 64 is clamped to item 5.
    biQuadQval->setCurrentIndex(std::clamp(q, 0, 5));
    fillOptList();
  } else if (type <= 6 || type == TYPE_POLEZERO) {
    // The targets right of the order and multiplier, below the grid.
    // Under the grid's frame, which reaches to 153.
    groupA->setGeometry(0, 154, 405, 143);
    optList->setGeometry(200, 24, 196, 100);
    groupA->show();
    groupC->show();
    // LP and HP also get the order, the multiplier and the wizard.
    const bool lphp = type == TYPE_LP || type == TYPE_HP;
    showLpHpControls(lphp);
    wizardBtn->setVisible(lphp);
    if (lphp) {
      nLpHp->setCurrentIndex(block->lpHp().order() - 1);
      fcMult->setRef(&fcMultCopy);
      useFcMult->setRef(&block->lpHp().current().useFcMult);
    }
    fillOptList();
    if (type == TYPE_POLEZERO) {
      // All 17 rows at once, their boxes beside them; the targets right of
      // the grid under the rate.
      setRowPitch(POLEZERO_PITCH);
      componentList->setColumnCount(2);
      // 17 rows of 17 pixels plus 2 for the frame makes 291 pixels.
      componentList->setFixedHeight(GRID_ROWS * POLEZERO_PITCH + 2);
      fitPoleZeroColumns();
      // The group ends 3 pixels below the table.
      groupC->resize(groupC->width(), componentList->geometry().bottom() + 3);
      groupA->setGeometry(192, 108, 213, 110);
      optList->setGeometry(96, 8, 112, 96);
    } else {
      showThreeColumns(148);
    }
  }
  opt->set();
  showRate();
  // Only when asked: a recompute, then an update of the mask editor.
  if (recompute) {
    recomputeBlock();
    post(UPDATE_MASK_EDIT);
  }
}

void TGsConfig::showRate() {
  double* rate = nullptr;
  bool* useGlobal = nullptr;
  bool analogue = false;
  // A kind with no rate shows nothing. A digital rate is locked while the global switch is on, an
  // analog one never; the FIR corner then follows the rate.
  if (!rateOf(rate, useGlobal, analogue)) return;
  TBlockWindow::showRate(fo, !analogue && *useGlobal);
  limitFirCorner();
}

void TGsConfig::limitFirCorner() {
  if (block->current().gsType != TYPE_FIR) return;
  auto& fir = static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR));
  // Only a rate lowered while the window shows it moves the corner: one that
  // a file holds above half its rate stays, as the design reads it alike.
  const double rate = fir.sampleRate();
  if (rate < firRateShown_ && fir.limitCorner()) {
    firFcLP->setValue();
    // Tells the user that the corner was lowered, and to what.
    firFcLP->tell(firCornerLoweredNote({}, fir.fcLp));
  }
  // Becomes the new baseline, so the same rate does not lower the corner a second time.
  firRateShown_ = rate;
  // The corner field cannot go above the current rate's limit.
  firFcLP->limits(FIR::FC_LP_MIN, fir.cornerLimit());
}

bool TGsConfig::event(QEvent* e) {
  // Activation sets keepNotify, and deactivation may drop the block's link to this window; the
  // base then handles the same event.
  if (e->type() == QEvent::WindowActivate) FormActivate();
  if (e->type() == QEvent::WindowDeactivate && !detached()) FormDeactivate();
  return TBlockWindow::event(e);
}

void TGsConfig::valueChanged(std::uint32_t c) {
  if (!ready) return;
  markModified();
  // A value of exactly CHANGE_ALL is left out of this branch and of the show branch.
  if ((c & CHANGE_BLOCK_VALUE) && c != CHANGE_ALL) {
    // The order is made odd before the field shows it: a typed 100 differs from the 99 shown and
    // becomes 101, at most MAX_TAPS.
    takeFirOrder();
    firN->setValue();
    showRate();
    recomputeBlock();
    fillGrid();
    post(UPDATE_MASK_EDIT);
  }
  if (c & CHANGE_BLOCK_POPUP) {
    LpHpData& d = block->lpHp().current();
    // The copy is the section's multiplier after every refill, so only an
    // edit of the field rescales the cut-off frequencies.
    if (d.useFcMult && d.fcMult != 0) {
      // Changing the multiplier from 1 to 10 gives a ratio of 10, so a 100 Hz cut-off becomes 1000
      // Hz. A zero multiplier is skipped so that it is never divided by.
      const double ratio = fcMultCopy / d.fcMult;
      for (auto& f : d.fc) f->val *= ratio;
      enableMultiplier();
    }
    // Stored whether or not the frequencies were rescaled.
    d.fcMult = fcMultCopy;
    recomputeBlock();
    post(UPDATE_MASK_EDIT);
    fillGrid();
  }
  if ((c & CHANGE_BLOCK_SHOW) && c != CHANGE_ALL) showSection(true);
  if (c & CHANGE_BLOCK_OPT) {
    // The opt switch changes which controls are enabled, so the layout is rebuilt without a
    // recompute.
    showSection(false);
    post(UPDATE_SCHEMATIC);
  }
  if (c & CHANGE_REFRESH) {
    // The project's rate may have changed under the global switch, and the
    // corner with it.
    showRate();
    if (block->current().gsType == TYPE_FIR) firFcLP->setValue();
    fillGrid();
  }
}

void TGsConfig::takeFirOrder() {
  if (block->current().gsType != TYPE_FIR) return;
  // Only an order the user gave: one an older file holds stays as it is.
  auto& fir = static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR));
  if (fir.N != firOrderShown_) fir.N = oddOrder(fir.N);
  firOrderShown_ = fir.N;
}

void TGsConfig::gsTypeChange() {
  if (!ready) return;
  block->current().gsType = static_cast<signed char>(gsType->currentIndex());
  // The section is switched before showSection binds the controls to it; the first showSection
  // lays out, and the second recomputes and posts.
  block->selectSection();
  showSection(false);
  markModified();
  showSection(true);
  // After the recompute: the biquad's coefficients are those of its design.
  fillGrid();
}

void TGsConfig::nLpHpChange() {
  if (!ready) return;
  block->lpHp().current().N = nLpHp->currentIndex() + 1;
  recomputeBlock();
  fillGrid();
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TGsConfig::biQuadChanged() {
  // The shared tail of the biquad's Nbits, Qval and order changes.
  recomputeBlock();
  fillGrid();
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TGsConfig::biQuadTypeChange() {
  if (!ready) return;
  block->biQuadD().current().biQuadType = static_cast<signed char>(biQuadType->currentIndex());
  // The parameter list follows the sub-type before the recompute; showSection then updates the
  // order switch and the grid height.
  block->biQuadD().updateParamList();
  recomputeBlock();
  showSection(false);
  fillGrid();
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TGsConfig::biQuadNChange() {
  if (!ready) return;
  block->biQuadD().current().Nf = biQuadN->currentIndex() + 1;
  block->biQuadD().updateParamList();
  biQuadChanged();
}

void TGsConfig::biQuadNbitsChange() {
  // currentIndex is -1 for an empty combo.
  if (!ready || biQuadNbits->currentIndex() < 0) return;
  block->biQuadD().current().nBits = NBITS[std::clamp(biQuadNbits->currentIndex(), 0, 4)];
  biQuadChanged();
}

void TGsConfig::biQuadQvalChange() {
  if (!ready || biQuadQval->currentIndex() < 0) return;
  // The item's text is the value itself: "16" gives 16.
  block->biQuadD().current().Qval = biQuadQval->currentText().toInt();
  biQuadChanged();
}

namespace {

// Little-endian on any machine, so a file is the same wherever it was written.
bool writeFloats(const std::string& path, const double* values, int n) {
  // Each value is narrowed to a float and written as 4 bytes, lowest byte first: 1.0f (bits
  // 0x3F800000) becomes 00 00 80 3F.
  std::string bytes;
  bytes.reserve(std::size_t(n) * 4);
  for (int i = 0; i < n; ++i) {
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(values[i]));
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((bits >> (8 * k)) & 0xff));
  }
  return TextFile::saveBytes(path, bytes);
}

bool writeLines(const std::string& path, const double* values, int n) {
  // Writes one value per line in exponent form; the result says whether the file opened and
  // closed.
  auto f = TextFile::openWrite(path);
  if (!f) return false;
  for (int i = 0; i < n; ++i) f->line("%1.5e", values[i]);
  return f->close();
}

}  // namespace

// The response file data of the imported and FIR kinds, or null for the other kinds.
TResponseFileData* TGsConfig::responseFile() {
  switch (block->current().gsType) {
    case TYPE_IMPORTED:
      return &static_cast<TFuncImported&>(block->sectionAt(TGsComponent::SEC_TFUNC_IMPORTED)).current();
    case TYPE_FIR:
      return &static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR)).added;
    default:
      return nullptr;
  }
}

void TGsConfig::targetBrowseClick() {
  if (TResponseFileData* r = responseFile()) {
    FileDialogCall call;
    call.fileName = r->tFunc->fName;
    if (block->project) call.initialDir = block->project->settings->workingPath();
    // A cancelled dialog keeps the old name; the block is still recomputed and the section shown
    // again with that name.
    if (std::optional<std::string> name = chooseFile(call)) r->tFunc->fName = *name;
  }
  markModified();
  recomputeBlock();
  showSection(true);
}

void TGsConfig::tFuncAddSubChange() {
  // Item 0 adds, and any other item subtracts.
  if (TResponseFileData* r = responseFile()) r->subtract = tFuncAddSub->currentIndex() != 0;
  markModified();
  recomputeBlock();
  post(UPDATE_MASK_EDIT);
}

void TGsConfig::tFuncMagPhaseChange() {
  if (TResponseFileData* r = responseFile()) r->magPhase = static_cast<std::int8_t>(tFuncMagPhase->currentIndex());
  markModified();
  recomputeBlock();
  post(UPDATE_MASK_EDIT);
}

void TGsConfig::firWinChange() {
  auto& fir = static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR));
  fir.firWinType = static_cast<std::int8_t>(firWin->currentIndex());
  recomputeBlock();
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TGsConfig::coeffsExit(QPlainTextEdit* memo, std::string& text) {
  // The text is cut to MAX_TEXT characters before it is stored.
  text = memo->toPlainText().left(int(BAMatlabData::MAX_TEXT)).toStdString();
  markModified();
  recomputeBlock();
  post(UPDATE_MASK_EDIT);
}

void TGsConfig::bCoeffsExit() {
  coeffsExit(bCoeffs, static_cast<BAMatlab&>(block->sectionAt(TGsComponent::SEC_BAMATLAB)).current().bCoeffsS);
}

void TGsConfig::aCoeffsExit() {
  coeffsExit(aCoeffs, static_cast<BAMatlab&>(block->sectionAt(TGsComponent::SEC_BAMATLAB)).current().aCoeffsS);
}

void TGsConfig::firExportBtnClick() {
  FileDialogCall call;
  call.kind = FileDialogCall::Save;
  call.filter = "Text file (*.txt)|*.txt|32 bit float file (*.bin)|*.bin|All files (*.*)|*.*";
  call.defaultExt = "txt";
  call.fileName = "*.txt";
  if (block->project) call.initialDir = block->project->settings->workingPath();
  const std::optional<std::string> name = chooseFile(call);
  if (!name) return;
  const auto& fir = static_cast<const FIR&>(block->sectionAt(TGsComponent::SEC_FIR));
  // The tap count is clamped to 0..MAX_TAPS. ".bin" anywhere in the name picks the binary format;
  // anything else gets text.
  const int n = std::clamp(fir.N, 0, FIR::MAX_TAPS);
  const bool ok = name->find(".bin") != std::string::npos ? writeFloats(*name, fir.taps, n)
                                                           : writeLines(*name, fir.taps, n);
  if (!ok) messageBox("Cannot write " + *name, "Export filter coefficients", MB_OK | MB_ICONWARNING);
}

// The current section describes the popup, which reports to this window.
bool TGsConfig::boundsPopup(int row, TParamPopup& r) { return block->section->boundsPopup(row, this, r); }

bool TGsConfig::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusOut && (watched == bCoeffs || watched == aCoeffs)) {
    watched == bCoeffs ? bCoeffsExit() : aCoeffsExit();
    // Returns false, so the edit still gets its own focus-out.
    return false;
  }
  return TBlockWindow::eventFilter(watched, e);
}

// Activation arms keepNotify again.
void TGsConfig::FormActivate() { keepNotify = true; }

void TGsConfig::FormDeactivate() {
  if (fcMult->hasFocus()) fcMult->DoExit();
  // With keepNotify set, the block stops reporting here. A grid popup clears the flag, so the
  // block keeps reporting to this window while the popup is active.
  if (keepNotify) block->notifyWnd = nullptr;
}

}  // namespace trevum
