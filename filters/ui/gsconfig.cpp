#include "filters/ui/gsconfig.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "app/shell/editnum.h"
#include "app/shell/icheckbox.h"
#include "app/shell/mainform.h"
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

namespace trevum {

namespace {

enum : int { TYPE_LP = 0, TYPE_HP = 1, TYPE_BA_ANALOG = 7, TYPE_BA_DIGITAL = 8, TYPE_IMPORTED = 9,
             TYPE_POLEZERO = 10, TYPE_BIQUAD = 11, TYPE_FIR = 12 };

QLabel* label(QWidget* parent, const char* text, int x, int y, const char* name = nullptr) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(name);
  l->move(x, y);
  return l;
}

QComboBox* list(QWidget* parent, const char* name, const QStringList& items, QRect at) {
  auto* l = new QComboBox(parent);
  l->setObjectName(name);
  l->addItems(items);
  l->setGeometry(at);
  return l;
}

// The first-order structure: the sub-types with an order switch, at order 1.
bool firstOrder(const BiQuadDData& d) {
  return (d.biQuadType == 0 || d.biQuadType == 1 || d.biQuadType == 6) && d.Nf == 1;
}

constexpr int NBITS[] = {-1, 16, 20, 24, 32};

QGroupBox* group(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* g = new QGroupBox(parent);
  g->setObjectName(name);
  g->setGeometry(x, y, w, h);
  return g;
}

TICheckBox* checkBox(QWidget* parent, const char* name, const char* text, const char* hint, QRect at) {
  auto* b = new TICheckBox(parent, name);
  b->setText(text);
  if (hint) b->setToolTip(hint);
  b->setGeometry(at);
  return b;
}

TEditNum* editNum(QWidget* parent, const char* name, const char* hint, QRect at) {
  auto* e = new TEditNum(parent, name);
  e->setToolTip(hint);
  e->setGeometry(at);
  return e;
}

}  // namespace

TGsConfig::TGsConfig(QWidget* owner, int top, int left, TGsComponent* b) : QWidget(owner, Qt::Tool), block(b) {
  setObjectName("GsConfig");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Analog/digital transfer function");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  resize(405, 327);
  move(left, top);
  ready = false;

  nickName = new QLineEdit(this);
  nickName->setObjectName("nickName");
  nickName->setMaxLength(50);
  nickName->setToolTip("Short nickname");
  nickName->setGeometry(4, 4, 120, 21);
  gsType = new QComboBox(this);
  gsType->setObjectName("gsType");
  gsType->setToolTip("Select filter type");
  gsType->setGeometry(128, 4, 140, 21);
  bypass = checkBox(this, "bypass", "Bypass", nullptr, {272, 4, 64, 21});
  wizardBtn = new QPushButton("Wizard", this);
  wizardBtn->setObjectName("wizardBtn");
  wizardBtn->setGeometry(340, 4, 60, 21);

  QWidget* body = new QWidget(this);
  body->setGeometry(0, 30, 405, 297);
  groupC = group(body, "groupC", 0, -4, 192, 160);
  componentList = new QTableWidget(GRID_ROWS, 3, groupC);
  componentList->setObjectName("componentList");
  componentList->setToolTip("Double left click to modify value, right click for more advanced settings");
  componentList->horizontalHeader()->hide();
  componentList->verticalHeader()->hide();
  componentList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  componentList->setGeometry(4, 8, 164, 148);
  for (int c = 0; c < 3; ++c) componentList->setColumnWidth(c, savedWidths[c]);
  for (int r = 0; r < GRID_ROWS; ++r) componentList->setRowHeight(r, 18);
  componentList->installEventFilter(this);
  connect(componentList, &QTableWidget::cellDoubleClicked, this, &TGsConfig::componentListDblClick);
  connect(componentList, &QTableWidget::cellClicked, this, [this](int, int) {
    componentList->setCurrentCell(componentList->currentRow(), 1);
    componentList->scrollToItem(componentList->item(componentList->currentRow(), 0));
  });
  for (int i = 0; i < GRID_BOXES; ++i) {
    auto* cb = new TICheckBox(groupC, QString("optCb%1").arg(i));
    cb->setToolTip("Check to enable optimization");
    cb->setGeometry(172, 8 + 18 * i, 16, 18);
    boxes[i] = cb;
  }

  groupA = group(body, "groupA", 0, 136, 192, 150);
  opt = checkBox(groupA, "opt", "Optimize", "Include components in optimization run", {4, 8, 80, 20});
  nLpHpLabel = label(groupA, "N", 4, 32, "nLpHpLabel");
  nLpHp = new QComboBox(groupA);
  nLpHp->setObjectName("nLpHp");
  nLpHp->setToolTip("Filter order");
  for (int i = 1; i <= LpHp::MAX_ORDER; ++i) nLpHp->addItem(QString::number(i));
  nLpHp->setGeometry(20, 30, 44, 21);
  useFcMult = checkBox(groupA, "useFcMult", "Use fc multiplier", nullptr, {4, 56, 130, 20});
  fcMult = editNum(groupA, "fcMult", "Frequency multiplier", {4, 80, 70, 21});
  fcMultUnit = label(groupA, "Hz", 78, 82, "fcMultUnit");
  optFcMult = checkBox(groupA, "optFcMult", "Optimize", "Check to optimize all cutoff frequencies jointly ",
                       {100, 80, 80, 20});

  groupB = group(body, "groupB", 192, 72, 200, 60);
  foPre = label(groupB, "fo", 4, 10, "foPre");
  fo = editNum(groupB, "fo", "Sample rate", {24, 8, 80, 21});
  foUnit = label(groupB, "Hz", 108, 10, "foUnit");
  useGlobalFs =
      checkBox(groupB, "useGlobalFs", "Global fs", "Use global fs (set in General settings)", {4, 34, 100, 20});

  groupF = group(body, "groupF", 0, 104, 405, 190);
  biQuadType = list(groupF, "biQuadType",
                    {"LP", "HP", "Parametric EQ", "Lo shelving EQ", "Hi shelving EQ", "Pole-shifter", "Allpass"},
                    {4, 8, 110, 21});
  biQuadNLabel = label(groupF, "N", 120, 10, "biQuadNLabel");
  biQuadN = list(groupF, "biQuadN", {"1", "2"}, {134, 8, 40, 21});
  biQuadNbitsLabel = label(groupF, "Nbits", 180, 10, "biQuadNbitsLabel");
  biQuadNbits = list(groupF, "biQuadNbits", {"Inf", "16", "20", "24", "32"}, {214, 8, 50, 21});
  biQuadNbits->setToolTip("Number of bits when quantizing filter coefficients (inf = no quantization)");
  biQuadNbits->setStyleSheet("QComboBox { color: red; font-weight: bold; }");
  biQuadQvalLabel = label(groupF, "Qval", 270, 10, "biQuadQvalLabel");
  biQuadQval = list(groupF, "biQuadQval", {"1", "2", "4", "8", "16", "32"}, {300, 8, 50, 21});
  biQuadQvalLabel->hide();
  biQuadQval->hide();
  biQuadCoeff = new QPlainTextEdit(groupF);
  biQuadCoeff->setObjectName("biQuadCoeff");
  biQuadCoeff->setReadOnly(true);
  biQuadCoeff->setGeometry(196, 34, 200, 150);
  biQuadImage1 = label(groupF, "", 4, 34, "biQuadImage1");
  biQuadImage2 = label(groupF, "", 4, 34, "biQuadImage2");

  groupE = group(body, "groupE", 4, 144, 397, 150);
  targetFileName = new QLineEdit(groupE);
  targetFileName->setObjectName("targetFileName");
  targetFileName->setReadOnly(true);
  targetFileName->setToolTip("Target file name");
  targetFileName->setGeometry(4, 8, 300, 21);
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
  tFuncAddSub = list(groupE, "tFuncAddSub", {"Add", "Subtract"}, {180, 34, 100, 21});
  tFuncAddSub->setToolTip("Add or subtract transfer function");
  tFuncMagPhase = list(groupE, "tFuncMagPhase", {"Mag-Phase", "Mag only", "Phase only"}, {180, 60, 100, 21});
  tFuncMagPhase->setToolTip("Apply magnitude, phase or both");
  tfNormalize = checkBox(groupE, "tfNormalize", "Normalize", nullptr, {180, 86, 100, 21});
  tFuncOffset->init("%1.2f", -200, 200, 0.2, 5, 0);
  tFuncMinLevel->init("%1.2f", -200, 200, 0.2, 5, 0);
  tFuncDelay->init("%1.2f", -0.01, 0.01, 2e-7, 5e-6, 0);
  tFuncDelay->setScale(1e6);
  for (TNotifyParent* c : std::initializer_list<TNotifyParent*>{tFuncOffset, tFuncMinLevel, tFuncDelay, tfNormalize})
    c->setNotifyParent(this, WM_VALUE_CHANGED, 1, 0);
  connect(targetBrowse, &QPushButton::clicked, this, &TGsConfig::targetBrowseClick);
  connect(tFuncAddSub, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::tFuncAddSubChange);
  connect(tFuncMagPhase, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::tFuncMagPhaseChange);

  groupG = group(body, "groupG", 8, 4, 180, 130);
  firWin = new QComboBox(groupG);
  firWin->setObjectName("firWin");
  firWin->setToolTip("Window type for filter");
  for (int i = 0; i < FIR::WINDOW_COUNT; ++i)
    firWin->addItem(QString::fromStdString(gsTypeName(GS_TYPE_COUNT + 1 + i)));
  firWin->setGeometry(4, 8, 120, 21);
  label(groupG, "fcHp", 4, 36);
  firFcHP = editNum(groupG, "firFcHP", "", {40, 34, 70, 21});
  label(groupG, "fcLp", 4, 60);
  firFcLP = editNum(groupG, "firFcLP", "", {40, 58, 70, 21});
  label(groupG, "N", 116, 36);
  firN = editNum(groupG, "firN", "Filter order (odd orders only)", {130, 34, 46, 21});
  firNonCausal = checkBox(groupG, "firNonCausal", "Noncausal filter", "Don't add real time delay (half filter order)",
                          {4, 82, 170, 20});
  firFcHP->init("%1.1f", 0, 200000, 10, 1000, 0);
  firFcLP->init("%1.1f", 1, 200000, 10, 1000, 0);
  firN->init("%1.0f", 33, 4097, 1, 200, 0);
  for (TNotifyParent* c : std::initializer_list<TNotifyParent*>{firFcHP, firFcLP, firN, firNonCausal})
    c->setNotifyParent(this, WM_VALUE_CHANGED, 1, 0);
  connect(firWin, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::firWinChange);

  groupD = group(body, "groupD", 4, 136, 397, 150);
  bCoeffs = new QPlainTextEdit(groupD);
  bCoeffs->setObjectName("bCoeffs");
  bCoeffs->setToolTip("B(s) or B(z) numerator coefficients");
  bCoeffs->setGeometry(4, 8, 389, 64);
  aCoeffs = new QPlainTextEdit(groupD);
  aCoeffs->setObjectName("aCoeffs");
  aCoeffs->setToolTip("A(s) or A(z) denominator coefficients");
  aCoeffs->setGeometry(4, 78, 389, 64);
  bCoeffs->installEventFilter(this);
  aCoeffs->installEventFilter(this);

  firExportBtn = new QPushButton("Export", groupG);
  firExportBtn->setObjectName("firExportBtn");
  firExportBtn->setToolTip("Export filter coefficients");
  firExportBtn->setGeometry(4, 100, 70, 24);
  connect(firExportBtn, &QPushButton::clicked, this, &TGsConfig::firExportBtnClick);

  // Construction as the window's data wants it: the multiplier first.
  LpHp& lp = block->lpHp();
  fcMultCopy = lp.current().fcMult;
  fcMult->init("%1.1f", 1, 100000, 10, 100, 0);
  fcMult->setNotifyParent(this, WM_VALUE_CHANGED, 2, 0);
  fcMult->setRef(&fcMultCopy);
  useFcMult->setNotifyParent(this, WM_VALUE_CHANGED, 2, 0);
  useFcMult->setRef(&lp.current().useFcMult);
  optFcMult->setNotifyParent(this, WM_VALUE_CHANGED, 2, 0);
  optFcMult->setRef(&lp.optFcMult);
  opt->setNotifyParent(this, WM_VALUE_CHANGED, 16, 0);
  opt->setRef(&block->optM);
  nLpHp->setCurrentIndex(lp.order() - 1);

  fo->init("%1.2f", 1, 800000, 1, 100, 0);
  fo->setNotifyParent(this, WM_VALUE_CHANGED, 1, 0);
  useGlobalFs->setNotifyParent(this, WM_VALUE_CHANGED, 1, 0);
  useGlobalFs->setRef(&static_cast<BAMatlab&>(block->sectionAt(TGsComponent::SEC_BAMATLAB)).current().useGlobalFs);
  bypass->setNotifyParent(this, WM_VALUE_CHANGED, 1, 0);
  bypass->setRef(&block->current().bypass);

  for (TICheckBox* cb : boxes) {
    cb->setNotifyParent(this, WM_VALUE_CHANGED, 17, 0);
    cb->hide();
  }
  fillGrid();

  for (int i = 1; i <= GS_TYPE_COUNT; ++i) gsType->addItem(QString::fromStdString(gsTypeName(i)));
  gsType->setCurrentIndex(block->current().gsType);
  nickName->setText(QString::fromStdString(block->nickName));

  showSection(false);
  keepNotify = true;
  block->notifyWnd = this;
  fcMult->setEnabled(false);
  optFcMult->setEnabled(false);
  if (block->lpHp().current().useFcMult) enableMultiplier();

  connect(nickName, &QLineEdit::textEdited, this, &TGsConfig::nickNameChange);
  connect(gsType, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::gsTypeChange);
  connect(nLpHp, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::nLpHpChange);
  connect(biQuadType, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::biQuadTypeChange);
  connect(biQuadN, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::biQuadNChange);
  connect(biQuadNbits, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::biQuadNbitsChange);
  connect(biQuadQval, QOverload<int>::of(&QComboBox::activated), this, &TGsConfig::biQuadQvalChange);
  connect(wizardBtn, &QPushButton::clicked, this, [this] {
    TWindowRequest r;
    r.name = "THpLpWizard";
    r.component = block;
    r.mainForm = mainForm();
    r.owner = this;
    r.modal = true;
    openComponentWindow(r);
  });
  ready = true;
}

TGsConfig::~TGsConfig() {
  if (block->notifyWnd == this) block->notifyWnd = nullptr;
  if (TMainFormBase* mf = mainForm(); mf && mf->openComponentDialog == this) mf->openComponentDialog = nullptr;
}

TMainFormBase* TGsConfig::mainForm() const { return block->mainForm(); }

void TGsConfig::markModified() {
  if (block->project) block->project->modified = true;
}

void TGsConfig::post(std::uint32_t bits) {
  if (TMainFormBase* mf = mainForm()) postMessage(mf->handle(), WM_VALUE_CHANGED, bits, 0);
}

void TGsConfig::recompute() { block->computeResponse(); }

void TGsConfig::takeMultiplier() {
  fcMultCopy = block->lpHp().current().fcMult;
  fcMult->setValue();
}

void TGsConfig::enableMultiplier() {
  fcMult->setEnabled(true);
  optFcMult->setEnabled(true);
}

void TGsConfig::fillGrid() {
  TStringGrid grid;
  int row = 1;
  for (TGridBox& b : gridBoxes) b = TGridBox{};
  block->fillGrid(grid, row, false, gridBoxes.data());
  for (int r = 0; r < GRID_ROWS; ++r)
    for (int c = 0; c < 3; ++c) {
      const std::string& text = r < 16 ? grid.cell(c, r) : std::string();
      componentList->setItem(r, c, new QTableWidgetItem(QString::fromStdString(text)));
    }
  for (int i = 0; i < GRID_BOXES; ++i) {
    boxes[i]->setRef(gridBoxes[i].ref);
    boxes[i]->setVisible(gridBoxes[i].visible);
  }
  componentList->setCurrentCell(std::max(componentList->currentRow(), 0), 1);
  takeMultiplier();
  if (block->current().gsType != TYPE_BIQUAD) return;
  BiQuadD& bq = block->biQuadD();
  char line[80];
  QString text;
  std::snprintf(line, sizeof line, std::fabs(bq.g) >= 0.001 ? "g  = %2.8f" : "g  = %1.5e", bq.g);
  text += line;
  const bool first = firstOrder(bq.current());
  biQuadImage1->setVisible(first);
  biQuadImage2->setVisible(!first);
  const int n = first ? 1 : 2;
  for (int d = 1; d <= n; ++d) {
    std::snprintf(line, sizeof line, "\nb%d = %2.10f", d, bq.b[d]);
    text += line;
  }
  for (int d = 1; d <= n; ++d) {
    std::snprintf(line, sizeof line, "\na%d = %2.10f", d, bq.a[d]);
    text += line;
  }
  biQuadCoeff->setPlainText(text);
}

bool TGsConfig::rateOf(double*& rate, bool*& useGlobal, bool& analogue) {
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

void TGsConfig::showSection(bool recomputeBlock) {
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
    useGlobalFs->setVisible(!analogue);
    foPre->setText(analogue ? "fo" : "fs");
    groupB->move(type == TYPE_POLEZERO ? QPoint(183, 72) : type == TYPE_BA_ANALOG || type == TYPE_BA_DIGITAL
                                                               ? QPoint(0, 0)
                                                               : QPoint(192, 72));
    groupB->show();
  }
  if (type == TYPE_FIR) {
    auto& fir = static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR));
    firFcLP->setRef(&fir.fcLp);
    firFcHP->setRef(&fir.fcHp);
    firN->setRef(&fir.N);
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
  if (TResponseFileData* r = responseFile()) {
    tFuncOffset->setRef(&r->offset);
    tFuncMinLevel->setRef(&r->minLevel);
    tFuncDelay->setRef(&r->delay);
    tfNormalize->setRef(&r->normalize);
    tFuncAddSub->setCurrentIndex(r->subtract ? 1 : 0);
    tFuncMagPhase->setCurrentIndex(std::clamp<int>(r->magPhase, 0, 2));
    const std::string& name = r->tFunc->fName;
    targetFileName->setText(name.find('*') != std::string::npos ? "---" : QString::fromStdString(name));
    groupE->show();
  }
  if (type == TYPE_BIQUAD) {
    BiQuadDData& d = block->biQuadD().current();
    groupC->show();
    groupF->show();
    groupA->show();
    showLpHpControls(false);
    componentList->setColumnCount(3);
    for (int c = 0; c < 3; ++c) componentList->setColumnWidth(c, savedWidths[c]);
    componentList->setFixedHeight(d.biQuadType == 5 ? 85 : 70);
    groupC->resize(groupC->width(), componentList->height() + 10);
    biQuadType->setCurrentIndex(d.biQuadType);
    const bool withOrder = d.biQuadType == 0 || d.biQuadType == 1 || d.biQuadType == 6;
    if (withOrder) biQuadN->setCurrentIndex(d.Nf - 1);
    biQuadN->setVisible(withOrder);
    biQuadNLabel->setVisible(withOrder);
    int bits = 0;
    for (int i = 1; i < 5; ++i)
      if (d.nBits == NBITS[i]) bits = i;
    biQuadNbits->setCurrentIndex(bits);
    // A file's Qval of 0 or below has no logarithm: the first item.
    const int q = d.Qval > 0 ? static_cast<int>(std::log2(double(d.Qval)) + 0.1) : 0;
    biQuadQval->setCurrentIndex(std::clamp(q, 0, 5));
  } else if (type <= 6 || type == TYPE_POLEZERO) {
    groupA->show();
    groupC->show();
    const bool lphp = type == TYPE_LP || type == TYPE_HP;
    showLpHpControls(lphp);
    wizardBtn->setVisible(lphp);
    if (lphp) {
      nLpHp->setCurrentIndex(block->lpHp().order() - 1);
      fcMult->setRef(&fcMultCopy);
      useFcMult->setRef(&block->lpHp().current().useFcMult);
    }
    if (type == TYPE_POLEZERO) {
      componentList->setColumnCount(2);
      componentList->setFixedHeight(273);
      componentList->setColumnWidth(0, 40);
      componentList->setColumnWidth(1, componentList->width() - 40 - 5);
      groupC->resize(groupC->width(), 285);
    } else {
      componentList->setColumnCount(3);
      componentList->setFixedHeight(148);
      for (int c = 0; c < 3; ++c) componentList->setColumnWidth(c, savedWidths[c]);
      groupC->resize(groupC->width(), 160);
    }
  }
  opt->set();
  showRate();
  if (recomputeBlock) {
    recompute();
    post(UPDATE_MASK_EDIT);
  }
}

void TGsConfig::showRate() {
  double* rate = nullptr;
  bool* useGlobal = nullptr;
  bool analogue = false;
  if (!rateOf(rate, useGlobal, analogue)) return;
  // The project's rate stands in the field while the global rate is used.
  if (!analogue && *useGlobal) {
    char text[40];
    std::snprintf(text, sizeof text, "%2.2f", block->project ? block->project->settings->_fs : 0.0);
    fo->setText(text);
    fo->setEnabled(false);
  } else {
    fo->setValue();
    fo->setEnabled(true);
  }
}

std::intptr_t TGsConfig::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  if (msg == WM_VALUE_CHANGED) valueChanged(static_cast<std::uint32_t>(wParam));
  return 0;
}

bool TGsConfig::event(QEvent* e) {
  if (dispatchMessageEvent(e, this)) return true;
  if (e->type() == QEvent::WindowActivate) FormActivate();
  if (e->type() == QEvent::WindowDeactivate) FormDeactivate();
  return QWidget::event(e);
}

void TGsConfig::valueChanged(std::uint32_t c) {
  if (!ready) return;
  markModified();
  if ((c & 1) && c != CHANGE_ALL) {
    firN->setValue();
    showRate();
    recompute();
    fillGrid();
    post(UPDATE_MASK_EDIT);
  }
  if (c & 2) {
    LpHpData& d = block->lpHp().current();
    // The copy is the section's multiplier after every refill, so only an
    // edit of the field rescales the cut-off frequencies.
    if (d.useFcMult && d.fcMult != 0) {
      const double ratio = fcMultCopy / d.fcMult;
      for (auto& f : d.fc) f->val *= ratio;
      enableMultiplier();
    }
    d.fcMult = fcMultCopy;
    recompute();
    post(UPDATE_MASK_EDIT);
    fillGrid();
  }
  if ((c & 8) && c != CHANGE_ALL) showSection(true);
  if (c & 16) {
    showSection(false);
    post(UPDATE_SCHEMATIC);
  }
  if (c & CHANGE_REFRESH) fillGrid();
}

void TGsConfig::nickNameChange() {
  if (!ready) return;
  block->nickName = nickName->text().toStdString();
  block->updateCurveNames();
  markModified();
  post(UPDATE_SCHEMATIC | UPDATE_GRAPHS);
}

void TGsConfig::gsTypeChange() {
  if (!ready) return;
  block->current().gsType = static_cast<signed char>(gsType->currentIndex());
  block->selectSection();
  showSection(false);
  fillGrid();
  markModified();
  showSection(true);
}

void TGsConfig::nLpHpChange() {
  if (!ready) return;
  block->lpHp().current().N = nLpHp->currentIndex() + 1;
  recompute();
  fillGrid();
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TGsConfig::biQuadChanged() {
  recompute();
  fillGrid();
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TGsConfig::biQuadTypeChange() {
  if (!ready) return;
  block->biQuadD().current().biQuadType = static_cast<signed char>(biQuadType->currentIndex());
  block->biQuadD().updateParamList();
  recompute();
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
  if (!ready || biQuadNbits->currentIndex() < 0) return;
  block->biQuadD().current().nBits = NBITS[std::clamp(biQuadNbits->currentIndex(), 0, 4)];
  biQuadChanged();
}

void TGsConfig::biQuadQvalChange() {
  if (!ready || biQuadQval->currentIndex() < 0) return;
  block->biQuadD().current().Qval = biQuadQval->currentText().toInt();
  biQuadChanged();
}

namespace {

// Little-endian on any machine, so a file is the same wherever it was written.
bool writeFloats(const std::string& path, const double* values, int n) {
  std::string bytes;
  bytes.reserve(std::size_t(n) * 4);
  for (int i = 0; i < n; ++i) {
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(values[i]));
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((bits >> (8 * k)) & 0xff));
  }
  QSaveFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

bool writeLines(const std::string& path, const double* values, int n) {
  auto f = TextFile::openWrite(path);
  if (!f) return false;
  for (int i = 0; i < n; ++i) f->line("%1.5e", values[i]);
  return f->close();
}

}  // namespace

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
    if (std::optional<std::string> name = chooseFile(call)) r->tFunc->fName = *name;
  }
  markModified();
  recompute();
  showSection(true);
}

void TGsConfig::tFuncAddSubChange() {
  if (TResponseFileData* r = responseFile()) r->subtract = tFuncAddSub->currentIndex() != 0;
  markModified();
  recompute();
  post(UPDATE_MASK_EDIT);
}

void TGsConfig::tFuncMagPhaseChange() {
  if (TResponseFileData* r = responseFile()) r->magPhase = static_cast<std::int8_t>(tFuncMagPhase->currentIndex());
  markModified();
  recompute();
  post(UPDATE_MASK_EDIT);
}

void TGsConfig::firWinChange() {
  auto& fir = static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR));
  fir.firWinType = static_cast<std::int8_t>(firWin->currentIndex());
  recompute();
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TGsConfig::coeffsExit(QPlainTextEdit* memo, std::string& text) {
  text = memo->toPlainText().left(int(BAMatlabData::MAX_TEXT)).toStdString();
  markModified();
  recompute();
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
  const int n = std::clamp(fir.N, 0, FIR::MAX_TAPS);
  const bool ok = name->find(".bin") != std::string::npos ? writeFloats(*name, fir.taps, n)
                                                           : writeLines(*name, fir.taps, n);
  if (!ok) messageBox("Cannot write " + *name, "Export filter coefficients", MB_OK | MB_ICONWARNING);
}

void TGsConfig::componentListDblClick(int row, int col) {
  if (col != 1) return;
  keepNotify = false;
  const QRect cell = componentList->visualItemRect(componentList->item(row, col));
  const QPoint at = componentList->viewport()->mapToGlobal(cell.topLeft());
  if (!block->gridDblClick(row, at.x(), at.y(), this, false)) keepNotify = true;
}

bool TGsConfig::componentListKeyDown(int key) {
  if (componentList->currentColumn() != 1) return false;
  if (key != TGsComponent::VK_LEFT && key != TGsComponent::VK_RIGHT) return false;
  if (!block->gridKeyDown(componentList->currentRow(), key, false)) return false;
  markModified();
  fillGrid();
  if (TGenFilter* p = block->project) {
    p->solveNetwork(0);
    p->computeTotals();
  }
  if (auto* mf = dynamic_cast<TTrevumMainForm*>(mainForm())) {
    mf->updateGraphs();
    mf->updateSchematic();
  }
  return true;
}

bool TGsConfig::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusOut && (watched == bCoeffs || watched == aCoeffs)) {
    watched == bCoeffs ? bCoeffsExit() : aCoeffsExit();
    return false;
  }
  if (watched == componentList && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    const int vk = key == Qt::Key_Left ? TGsComponent::VK_LEFT : key == Qt::Key_Right ? TGsComponent::VK_RIGHT : 0;
    if (vk && componentListKeyDown(vk)) return true;
  }
  return QWidget::eventFilter(watched, e);
}

void TGsConfig::FormActivate() { keepNotify = true; }

void TGsConfig::FormDeactivate() {
  if (fcMult->hasFocus()) fcMult->DoExit();
  if (keepNotify) block->notifyWnd = nullptr;
}

void TGsConfig::closeEvent(QCloseEvent* e) {
  if (TMainFormBase* mf = mainForm(); mf && mf->openComponentDialog == this) mf->openComponentDialog = nullptr;
  QWidget::closeEvent(e);
}

void registerFilterWindows() {
  registerComponentWindow("TGsConfig", [](const TWindowRequest& r) {
    auto* block = dynamic_cast<TGsComponent*>(r.component);
    if (!block) return false;
    QPoint at(r.at.x, r.at.y);
    if (auto* w = qobject_cast<QWidget*>(r.control)) at = w->mapToGlobal(at);
    auto* owner = qobject_cast<QWidget*>(r.owner);
    if (!owner && r.mainForm) owner = qobject_cast<QWidget*>(r.mainForm->handle());
    auto* w = new TGsConfig(owner, at.y(), at.x(), block);
    w->show();
    if (r.mainForm) r.mainForm->openComponentDialog = w;
    return true;
  });
}

}  // namespace trevum
