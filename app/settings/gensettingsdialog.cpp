/*
 * Builds and runs the general settings window, a tool window of tabbed pages whose numeric edits,
 * check boxes, combo boxes and check lists change the current project's settings and components in
 * place. Once the widgets exist, initControls gives each edit and check box a change code.
 * bindControls then points them at fields of the current range set, the settings and the project,
 * and refills every list from the component store. Edits and boxes report through WM_VALUE_CHANGED
 * to valueChanged, list ticks go through tickRow and combo choices through choose. Each of these
 * marks the project modified, and most post update bits to the main form.
 */
#include "app/settings/gensettingsdialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/graphs/graph.h"
#include "app/settings/importsetting.h"
#include "app/shell/mainform.h"
#include "filters/firsection.h"
#include "model/changecodes.h"
#include "model/componentarray.h"
#include "model/data.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/kindtraits.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "platform/textfile.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {

// Both filters are "description|pattern" pairs in one string, handed to chooseFile through
// FileDialogCall.
constexpr const char* PROJECT_FILTER = "Trevum 6.0 project file (*.qel)|*.qel|All files (*.*)|*.*";
constexpr const char* DATA_FILTER = "Imported data (*.txt)|*.txt|All files (*.*)|*.*";
// How many trailing characters of a file path the reference and PSD labels show.
constexpr int FILE_NAME_SHOWN = 60;

// Returns the same pointer after naming it, so a new widget or menu action can be named and stored
// in one expression.
template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

// Single selection gives each list one current row, which the overlay, probe and polar lists use
// to choose the record their side edits are bound to.
QListWidget* makeCheckList(QWidget* parent, const char* name) {
  auto* l = named(new QListWidget(parent), name);
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  return l;
}

// Widgets in consecutive columns of one grid row; null leaves a column empty.
void addRow(QGridLayout* g, std::initializer_list<QWidget*> widgets) {
  // QGridLayout reports one row even when empty, so the first addRow on a fresh grid lands on row
  // 1 and leaves row 0 for anything placed there explicitly, such as the range combo.
  const int row = g->rowCount();
  int col = 0;
  std::vector<TEditNum*> unnamed;
  for (QWidget* w : widgets) {
    // A null entry still advances the column, so later widgets keep their column positions.
    if (w) g->addWidget(w, row, col);
    ++col;
    // The unit label after a row's number boxes is what a refused value names.
    if (auto* e = qobject_cast<TEditNum*>(w)) {
      unnamed.push_back(e);
    } else if (auto* l = qobject_cast<QLabel*>(w); l && !unnamed.empty()) {
      // Every number box since the last label gets this label's text as its unit. In
      // {lbl("Display"), fLow, fHigh, lbl("Hz")}, both fLow and fHigh get "Hz". A row that ends
      // without a label leaves its boxes without a unit.
      for (TEditNum* e : unnamed) e->setUnit(l->text().toStdString());
      unnamed.clear();
    }
  }
}

// The label has no parent until a layout places it, and then it belongs to that layout's widget.
QLabel* lbl(const char* text) { return new QLabel(text); }

// A page of the settings, its controls on a grid.
QGridLayout* addPage(QTabWidget* pages, const char* caption) {
  // The page widget belongs to the tab widget after addTab, and the returned grid lays out the
  // page's group boxes.
  auto* w = new QWidget;
  auto* g = new QGridLayout(w);
  pages->addTab(w, caption);
  return g;
}

// The new grid is handed back through the reference so the caller can fill the box. The box itself
// has no parent until it is added to a page grid.
QGroupBox* group(const char* caption, QGridLayout*& grid) {
  auto* g = new QGroupBox(caption);
  grid = new QGridLayout(g);
  return g;
}

// Makes the list exactly n rows long, keeping the rows it has.
void setRowCount(QListWidget* list, int n) {
  while (list->count() > n) delete list->takeItem(list->count() - 1);
  // New rows are user-checkable and start unchecked. Existing rows keep their text and state, so
  // setRow can skip rows that have not changed.
  while (list->count() < n) {
    auto* item = new QListWidgetItem(list);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
  }
}

// One row's text and check mark, touched only where they differ (the lists
// are refilled at every rebind).
void setRow(QListWidget* list, int row, const std::string& text, bool checked) {
  // The row must already exist; every caller runs setRowCount on the list first.
  QListWidgetItem* item = list->item(row);
  const QString t = QString::fromStdString(text);
  if (item->text() != t) item->setText(t);
  const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
  if (item->checkState() != state) item->setCheckState(state);
}

// The selected row, none counting as 0, at most last.
int selectedRow(const QListWidget* list, int last) { return std::clamp(list->currentRow(), 0, last); }

void selectRow(QListWidget* list, int row) {
  // Blocking stops currentRowChanged, so moving the selection here does not call bindOverlay,
  // bindProbe or bindPolar.
  const QSignalBlocker block(list);
  list->setCurrentRow(row);
}

// An index outside the items clears the box instead of selecting a wrong item.
void selectItem(QComboBox* box, int index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1); }

// The item whose text is the number n, none when no item reads so.
void selectComboNumber(QComboBox* box, int n) { box->setCurrentIndex(box->findText(QString::number(n))); }

// "---" for a name that names no file, else its last characters.
QString shownFileName(const std::string& name) {
  // A name containing '*', such as a file-dialog pattern, is shown as "---".
  if (name.find('*') != std::string::npos) return "---";
  return QString::fromStdString(rightChars(name, FILE_NAME_SHOWN));
}

}  // namespace

// ---- construction -----------------------------------------------------------

TGenSettingsDialog::TGenSettingsDialog(QWidget* owner, TTrevumMainForm* mainForm)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), mainForm(mainForm) {
  // With WA_DeleteOnClose, closing the window deletes it, and the destructor then clears the main
  // form's pointer.
  setObjectName("GenSettingsDialog");
  setWindowTitle("Settings");
  setAttribute(Qt::WA_DeleteOnClose);
  // Opens the window 100 pixels right of and below the main form's position.
  if (mainForm) move(mainForm->pos() + QPoint(100, 100));
  buildForm();
  // From here on the main form reaches this window through genSettingsDialog until it closes or is
  // destroyed.
  if (mainForm) mainForm->genSettingsDialog = this;
  initControls();
  bindControls();
  selectRow(overlayShowList, 0);
  fillRangeSets();
}

TGenSettingsDialog::~TGenSettingsDialog() {
  // Clears the pointer only when it still names this window, so a window registered after this one
  // stays registered.
  if (mainForm && mainForm->genSettingsDialog == this) mainForm->genSettingsDialog = nullptr;
}

void TGenSettingsDialog::buildForm() {
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 4);
  auto* menu = new QMenuBar(this);
  // Each menu action is named so it can be found by object name like the page widgets.
  Import = named(menu->addAction("Import"), "Import");
  Saveasdefault = named(menu->addAction("Save as default"), "Saveasdefault");
  top->setMenuBar(menu);
  pages = named(new QTabWidget(this), "PageControl1");
  // Every tab shown whole: the window is as wide as its row of tabs.
  pages->setUsesScrollButtons(false);
  pages->setElideMode(Qt::ElideNone);
  top->addWidget(pages);
  connect(Import, &QAction::triggered, this, [this] { ImportClick(); });
  connect(Saveasdefault, &QAction::triggered, this, [this] { SaveasdefaultClick(); });
  // The build order fixes the tab order. Each builder creates the widgets that connectHandlers
  // later connects, so connectHandlers must run last.
  buildGeneralPage();
  buildSplPage();
  buildImpedancePage();
  buildPhasePage();
  buildTimeDomainPage();
  buildOffAxisPage();
  buildPolarPage();
  buildConePage();
  buildNonlinearPage();
  buildVoltagePage();
  connectHandlers();
}

// The page "General".
void TGenSettingsDialog::buildGeneralPage() {
  // group() replaces g with each new box's grid, so g always means the grid of the box currently
  // being filled.
  QGridLayout* g = nullptr;
  QGridLayout* general = addPage(pages, "General");
  QGroupBox* box = group("Range...", g);
  rangeSet = controls::comboBox(box, "rangeSet", {});
  fLow = new TEditNum(box, "fLow");
  fHigh = new TEditNum(box, "fHigh");
  fLowW = new TEditNum(box, "fLowW");
  fHighW = new TEditNum(box, "fHighW");
  nPoints = new TEditNum(box, "nPoints");
  fStep = controls::comboBox(box, "fStep", {"Log", "Lin", "Log-Lin"});
  vIn = new TEditNum(box, "vIn");
  // The range-set combo fills row 0 across four columns, and the addRow calls below start at row
  // 1.
  g->addWidget(rangeSet, 0, 0, 1, 4);
  addRow(g, {lbl("Display"), fLow, fHigh, lbl("Hz")});
  addRow(g, {lbl("Working"), fLowW, fHighW, lbl("Hz")});
  addRow(g, {lbl("#points"), nPoints, fStep});
  addRow(g, {lbl("Input voltage"), vIn, lbl("V")});
  // The Range box spans two rows of the page grid in column 0, beside the snap and schema boxes in
  // column 1.
  general->addWidget(box, 0, 0, 2, 1);
  box = group("Component snap", g);
  snapType = controls::comboBox(box, "snapType", {"No snap", "E24", "E12"});
  addRow(g, {snapType});
  general->addWidget(box, 0, 1);
  box = group("Schema", g);
  showGroupBorders = new TICheckBox(box, "showGroupBorders");
  showGroupBorders->setText("Show group borders");
  showNodeNum = new TICheckBox(box, "showNodeNum");
  showNodeNum->setText("Show node numbers");
  schemaPrecision = controls::comboBox(box, "schemaPrecision", {"2", "3", "4", "5"});
  schemaPrintScale = controls::comboBox(box, "schemaPrintScale", {"100%", "150%", "200%", "300%", "400%", "Fit"});
  g->addWidget(showGroupBorders, 0, 0, 1, 3);
  g->addWidget(showNodeNum, 1, 0, 1, 3);
  addRow(g, {lbl("Precision"), schemaPrecision, lbl("digits")});
  addRow(g, {lbl("Print scale"), schemaPrintScale});
  general->addWidget(box, 1, 1);
  box = group("Digital filters", g);
  fs = new TEditNum(box, "fs");
  addRow(g, {lbl("fs"), fs, lbl("Hz")});
  general->addWidget(box, 2, 0);
  box = group("Graphs", g);
  showLegends = new TICheckBox(box, "showLegends");
  showLegends->setText("Show legends");
  showCallouts = new TICheckBox(box, "showCallouts");
  showCallouts->setText("Show callout");
  addRow(g, {showLegends});
  addRow(g, {showCallouts});
  general->addWidget(box, 2, 1);
  box = group("Miscellaneous", g);
  tAmbient = new TEditNum(box, "tAmbient");
  addRow(g, {lbl("Temperature"), tAmbient, lbl("C")});
  general->addWidget(box, 3, 0);
}

// The page "SPL/Xfer".
void TGenSettingsDialog::buildSplPage() {
  QGridLayout* g = nullptr;
  QGridLayout* spl = addPage(pages, "SPL/Xfer");
  QGroupBox* box = group("SPL", g);
  splShowList = makeCheckList(box, "splShowList");
  splShowIndividual =
      controls::comboBox(box, "splShowIndividual", {"", "Ind. spkrs filtered", "Ind. spkrs unfiltered"});
  splCombineList = makeCheckList(box, "splCombineList");
  splShowPhase = new TICheckBox(box, "splShowPhase");
  splShowPhase->setText("Show phase");
  phiX = new TEditNum(box, "phiX");
  phiY = new TEditNum(box, "phiY");
  splLock = new TICheckBox(box, "splLock");
  splLock->setText("Lock");
  splLockValue = new TEditNum(box, "splLockValue");
  addRow(g, {lbl("Show"), lbl("Combine for total SPL")});
  addRow(g, {splShowList, splCombineList});
  addRow(g, {splShowIndividual, splShowPhase});
  // The angle and lock rows get their own zero-margin grid, so their four columns do not follow
  // the SPL box's two list columns.
  auto* angle = new QWidget(box);
  auto* ag = new QGridLayout(angle);
  ag->setContentsMargins(0, 0, 0, 0);
  addRow(ag, {lbl("Observation angle"), phiX, phiY, lbl("deg")});
  addRow(ag, {splLock, splLockValue, lbl("dB")});
  // The nested grid goes on the SPL box's next free row and spans both list columns.
  g->addWidget(angle, g->rowCount(), 0, 1, 2);
  spl->addWidget(box, 0, 0, 3, 1);
  box = group("Xfer (Transfer function)", g);
  xferShowList = makeCheckList(box, "xferShowList");
  tfNum1 = new TEditNum(box, "tfNum1");
  tfNum0 = new TEditNum(box, "tfNum0");
  tfDen1 = new TEditNum(box, "tfDen1");
  tfDen0 = new TEditNum(box, "tfDen0");
  tfErr = named(new QLabel(box), "tfErr");
  tfErr->setStyleSheet("color: red");
  xferShowPhase = new TICheckBox(box, "xferShowPhase");
  xferShowPhase->setText("Show phase");
  g->addWidget(xferShowList, 0, 0, 1, 4);
  addRow(g, {lbl("Node difference")});
  addRow(g, {tfNum1, lbl("-V"), tfNum0});
  addRow(g, {tfDen1, lbl("-V"), tfDen0});
  g->addWidget(tfErr, g->rowCount(), 0, 1, 4);
  addRow(g, {xferShowPhase});
  spl->addWidget(box, 0, 1);
  // These three edits sit directly on the page, outside any group box, in a grid of their own.
  auto* onTab = new QWidget;
  auto* tg = new QGridLayout(onTab);
  splRange = new TEditNum(onTab, "splRange");
  splHeadRoom = new TEditNum(onTab, "splHeadRoom");
  delComp = new TEditNum(onTab, "delComp");
  addRow(tg, {lbl("Range"), splRange, lbl("dB")});
  addRow(tg, {lbl("Headroom"), splHeadRoom, lbl("dB")});
  addRow(tg, {lbl("Del. comp"), delComp, lbl("ms")});
  spl->addWidget(onTab, 1, 1);
  box = group("Reference", g);
  refOffset = new TEditNum(box, "refOffset");
  refBrowse = named(new QPushButton("Browse", box), "refBrowse");
  refFileName = named(new QLabel(box), "refFileName");
  addRow(g, {lbl("Offset"), refOffset, lbl("dB"), refBrowse});
  // The file name gets a full row under the offset row, across all four columns.
  g->addWidget(refFileName, g->rowCount(), 0, 1, 4);
  spl->addWidget(box, 2, 1);
  box = group("Measurement distance", g);
  mDist = new TEditNum(box, "mDist");
  infDist = new TICheckBox(box, "infDist");
  infDist->setText("Infinite");
  excessPhase = new TICheckBox(box, "excessPhase");
  excessPhase->setText("Excess phase");
  addRow(g, {mDist, lbl("m"), infDist, excessPhase});
  spl->addWidget(box, 3, 0, 1, 2);
  connect(refBrowse, &QPushButton::clicked, this, [this] { refBrowseClick(); });
}

// The page "Impedance".
void TGenSettingsDialog::buildImpedancePage() {
  QGridLayout* g = nullptr;
  QGridLayout* imp = addPage(pages, "Impedance");
  QGroupBox* box = group("Impedance", g);
  impedanceShowList = makeCheckList(box, "impedanceShowList");
  impedanceCombineList = makeCheckList(box, "impedanceCombineList");
  minZ = new TEditNum(box, "minZ");
  maxZ = new TEditNum(box, "maxZ");
  impLogScale = new TICheckBox(box, "impLogScale");
  impLogScale->setText("Log scale");
  impShowPhase = new TICheckBox(box, "impShowPhase");
  impShowPhase->setText("Show phase");
  // nullptr keeps column 1 empty, so the second caption starts at column 2, where the combine list
  // starts.
  addRow(g, {lbl("Show"), nullptr, lbl("Combine for total impedance")});
  // The lists under their captions (an empty grid counts one row already).
  const int lists = g->rowCount();
  g->addWidget(impedanceShowList, lists, 0, 1, 2);
  g->addWidget(impedanceCombineList, lists, 2, 1, 2);
  addRow(g, {lbl("Min Z"), minZ, lbl("ohm"), impLogScale});
  addRow(g, {lbl("Max Z"), maxZ, lbl("ohm"), impShowPhase});
  imp->addWidget(box, 0, 0);
}

// The page "Phase/group delay".
void TGenSettingsDialog::buildPhasePage() {
  QGridLayout* g = nullptr;
  QGridLayout* phase = addPage(pages, "Phase/group delay");
  QGroupBox* box = group("Phase", g);
  phaseShowList = makeCheckList(box, "phaseShowList");
  addRow(g, {phaseShowList});
  phase->addWidget(box, 0, 0);
  box = group("Group delay", g);
  gDelayShowList = makeCheckList(box, "gDelayShowList");
  minGd = new TEditNum(box, "minGd");
  maxGd = new TEditNum(box, "maxGd");
  g->addWidget(gDelayShowList, 0, 0, 1, 3);
  addRow(g, {lbl("min"), minGd, lbl("ms")});
  addRow(g, {lbl("max"), maxGd, lbl("ms")});
  phase->addWidget(box, 0, 1);
  auto* onTab = new QWidget;
  auto* tg = new QGridLayout(onTab);
  exDelCompGD = new TEditNum(onTab, "exDelCompGD");
  addRow(tg, {lbl("Excess delay compensation"), exDelCompGD, lbl("ms")});
  phase->addWidget(onTab, 1, 0, 1, 2);
}

// The page "Time domain".
void TGenSettingsDialog::buildTimeDomainPage() {
  QGridLayout* g = nullptr;
  QGridLayout* td = addPage(pages, "Time domain");
  QGroupBox* box = group("Time domain", g);
  timedomainN = controls::comboBox(box, "timedomainN",
                                   {"128", "256", "512", "1024", "2048", "4096", "8192", "16384", "32768", "65536"});
  timedomainFs = controls::comboBox(
      box, "timedomainFs", {"8000", "11025", "16000", "22050", "32000", "44100", "48000", "64000", "88200", "96000"});
  timedomainND = new TEditNum(box, "timedomainND");
  timedomainType = controls::comboBox(box, "timedomainType", {"Impulse", "Step", "Energy-time", "Square"});
  timedomainF = new TEditNum(box, "timedomainF");
  timedomainFPre = named(new QLabel("Freq", box), "timedomainFPre");
  timedomainFPost = named(new QLabel("Hz", box), "timedomainFPost");
  exDelCompTD = new TEditNum(box, "exDelCompTD");
  timedomainEnable = new TICheckBox(box, "timedomainEnable");
  timedomainEnable->setText("Enable");
  addRow(g, {lbl("# points"), timedomainN, timedomainEnable});
  addRow(g, {lbl("fs"), timedomainFs, lbl("Hz")});
  addRow(g, {lbl("Disp. length"), timedomainND});
  addRow(g, {timedomainType});
  addRow(g, {timedomainFPre, timedomainF, timedomainFPost});
  addRow(g, {lbl("Excess del comp."), exDelCompTD, lbl("ms")});
  td->addWidget(box, 0, 0);
}

// The page "Off axis".
void TGenSettingsDialog::buildOffAxisPage() {
  QGridLayout* g = nullptr;
  QGridLayout* off = addPage(pages, "Off axis");
  QGroupBox* box = group("Overlay", g);
  overlayShowList = makeCheckList(box, "overlayShowList");
  ovPhiX = new TEditNum(box, "ovPhiX");
  ovPhiY = new TEditNum(box, "ovPhiY");
  enableOffAxisDiffract = new TICheckBox(box, "enableOffAxisDiffract");
  enableOffAxisDiffract->setText("Enable diff./near-boundary ");
  powerResponseWeight = new TEditNum(box, "powerResponseWeight");
  powerResponseOffset = new TEditNum(box, "powerResponseOffset");
  powerRespRMS = new TICheckBox(box, "powerRespRMS");
  powerRespRMS->setText("RMS sum");
  showOffAxisOverlay = new TICheckBox(box, "showOffAxisOverlay");
  showOffAxisOverlay->setText("Individual off axis rays");
  showPowerResponse = new TICheckBox(box, "showPowerResponse");
  showPowerResponse->setText("Weighted sum");
  // The overlay list spans six rows of column 0, and the angle edits and sub-boxes take columns 1
  // to 3 beside it.
  g->addWidget(overlayShowList, 0, 0, 6, 1);
  g->addWidget(lbl("X"), 0, 1);
  g->addWidget(ovPhiX, 0, 2);
  g->addWidget(lbl("Y"), 1, 1);
  g->addWidget(ovPhiY, 1, 2);
  g->addWidget(lbl("deg"), 1, 3);
  g->addWidget(enableOffAxisDiffract, 2, 1, 1, 3);
  auto* sum = new QGroupBox("Weighted sum", box);
  auto* sg = new QGridLayout(sum);
  addRow(sg, {lbl("Weight"), powerResponseWeight, lbl("dB")});
  addRow(sg, {lbl("Offset"), powerResponseOffset, lbl("dB")});
  addRow(sg, {powerRespRMS});
  g->addWidget(sum, 3, 1, 1, 3);
  auto* show = new QGroupBox("Show", box);
  auto* shg = new QGridLayout(show);
  addRow(shg, {showOffAxisOverlay});
  addRow(shg, {showPowerResponse});
  g->addWidget(show, 4, 1, 1, 3);
  off->addWidget(box, 0, 0);
}

// The page "Polar".
void TGenSettingsDialog::buildPolarPage() {
  QGridLayout* g = nullptr;
  QGridLayout* polar = addPage(pages, "Polar");
  QGroupBox* box = group("Polar plot", g);
  polarShowList = makeCheckList(box, "polarShowList");
  polarFreq = new TEditNum(box, "polarFreq");
  polarDir = controls::comboBox(box, "polarDir", {"Vertical", "Horizontal"});
  polarNormalize = new TICheckBox(box, "polarNormalize");
  polarNormalize->setText("Normalize");
  polarEnable = new TICheckBox(box, "polarEnable");
  polarEnable->setText("Enable");
  polar180 = new TICheckBox(box, "polar180");
  polar180->setText("+/-180 degrees");
  // The list is placed first across rows 0 to 4. The rows added below leave column 0, the list's
  // column, empty.
  g->addWidget(polarShowList, 0, 0, 5, 1);
  addRow(g, {nullptr, lbl("Freq"), polarFreq, lbl("Hz")});
  addRow(g, {nullptr, polarDir});
  addRow(g, {nullptr, polarNormalize});
  addRow(g, {nullptr, polarEnable});
  addRow(g, {nullptr, polar180});
  polar->addWidget(box, 0, 0);
  box = group("Polar map", g);
  polarMapNormalize = controls::comboBox(box, "polarMapNormalize", {"No normalization", "To 0 deg", "To strongest"});
  polarMapMargin = new TEditNum(box, "polarMapMargin");
  polarMapMarginPre = named(new QLabel("Margin", box), "polarMapMarginPre");
  polarMapMarginPost = named(new QLabel("dB", box), "polarMapMarginPost");
  polarMapColor = controls::comboBox(box, "polarMapColor", {"Color", "B/W greyscale", "B/W inverse greyscale"});
  addRow(g, {polarMapNormalize});
  addRow(g, {polarMapMarginPre, polarMapMargin, polarMapMarginPost});
  addRow(g, {polarMapColor});
  polar->addWidget(box, 0, 1);
  // Created without a parent; adding it to the page grid reparents it to the page.
  enablePolarDiffract = new TICheckBox(nullptr, "enablePolarDiffract");
  enablePolarDiffract->setText("Enable diff./near-boundary (NOTE!, CPU Hog!!)");
  polar->addWidget(enablePolarDiffract, 1, 0, 1, 2);
}

// The page "Cone excursion".
void TGenSettingsDialog::buildConePage() {
  QGridLayout* g = nullptr;
  QGridLayout* cone = addPage(pages, "Cone excursion");
  QGroupBox* box = group("Cone excursion", g);
  coneExShowList = makeCheckList(box, "coneExShowList");
  addRow(g, {coneExShowList});
  cone->addWidget(box, 0, 0);
}

// The page "Nonlinear/thermal modeling".
void TGenSettingsDialog::buildNonlinearPage() {
  QGridLayout* g = nullptr;
  QGridLayout* nl = addPage(pages, "Nonlinear/thermal modeling");
  QGroupBox* box = group("PSD (Power spectral density) (W/Hz)", g);
  powerBrowse = named(new QPushButton("Browse", box), "powerBrowse");
  powerFileName = named(new QLabel(box), "powerFileName");
  addRow(g, {powerBrowse, powerFileName});
  nl->addWidget(box, 0, 0);
  enableTermal = new TICheckBox(nullptr, "enableTermal");
  enableTermal->setText("Enable thermal modeling");
  nl->addWidget(enableTermal, 1, 0);
  box = group("Nonlinear modeling (Bl(x) , Cms(x) && port)", g);
  nonLinMod = controls::comboBox(box, "nonLinMod", {"Off", "On (PSD based)", "On (Swept)"});
  addRow(g, {nonLinMod});
  nl->addWidget(box, 2, 0);
  // The stretch on the empty row after the three placed rows keeps them at the top of the page.
  nl->setRowStretch(3, 1);
  connect(powerBrowse, &QPushButton::clicked, this, [this] { powerBrowseClick(); });
}

// The page "Voltage/Current".
void TGenSettingsDialog::buildVoltagePage() {
  QGridLayout* g = nullptr;
  QGridLayout* vc = addPage(pages, "Voltage/Current");
  QGroupBox* box = group("Voltage", g);
  voltageShowList = makeCheckList(box, "voltageShowList");
  voltageNode1 = new TEditNum(box, "voltageNode1");
  voltageNode2 = new TEditNum(box, "voltageNode2");
  g->addWidget(voltageShowList, 0, 0, 1, 3);
  addRow(g, {lbl("Node difference")});
  addRow(g, {voltageNode1, lbl("-V"), voltageNode2});
  vc->addWidget(box, 0, 0);
  box = group("Current", g);
  currentShowList = makeCheckList(box, "currentShowList");
  addRow(g, {currentShowList});
  vc->addWidget(box, 0, 1);
}

// The lists' and boxes' handlers: the user's changes only.
void TGenSettingsDialog::connectHandlers() {
  // itemChanged passes the item, and the connection turns it back into a row number. Refills run
  // under QSignalBlocker, so only the user's check toggles reach the handlers.
  auto onCheck = [this](QListWidget* list, void (TGenSettingsDialog::*handler)(int)) {
    connect(list, &QListWidget::itemChanged, this,
            [this, list, handler](QListWidgetItem* item) { (this->*handler)(list->row(item)); });
  };
  onCheck(impedanceShowList, &TGenSettingsDialog::impedanceShowListClick);
  onCheck(impedanceCombineList, &TGenSettingsDialog::impedanceCombineListClick);
  onCheck(splShowList, &TGenSettingsDialog::splShowListClick);
  onCheck(splCombineList, &TGenSettingsDialog::splCombineListClick);
  onCheck(phaseShowList, &TGenSettingsDialog::phaseShowListClick);
  onCheck(gDelayShowList, &TGenSettingsDialog::gDelayShowListClick);
  onCheck(xferShowList, &TGenSettingsDialog::xferShowListClick);
  onCheck(coneExShowList, &TGenSettingsDialog::coneExShowListClick);
  onCheck(currentShowList, &TGenSettingsDialog::currentShowListClick);
  onCheck(overlayShowList, &TGenSettingsDialog::overlayShowListClick);
  onCheck(voltageShowList, &TGenSettingsDialog::voltageShowListClick);
  onCheck(polarShowList, &TGenSettingsDialog::polarShowListClick);
  // Choosing a row binds the edits beside the list to it.
  connect(overlayShowList, &QListWidget::currentRowChanged, this, [this](int r) { bindOverlay(r); });
  connect(voltageShowList, &QListWidget::currentRowChanged, this, [this](int r) { bindProbe(r); });
  connect(polarShowList, &QListWidget::currentRowChanged, this, [this](int) { bindPolar(); });

  auto onChoose = [this](QComboBox* box, void (TGenSettingsDialog::*handler)(int)) {
    // activated is emitted only for a user's choice, not for setCurrentIndex, so selectItem and
    // selectComboNumber during binding never call these handlers.
    connect(box, &QComboBox::activated, this, [this, handler](int i) { (this->*handler)(i); });
  };
  onChoose(rangeSet, &TGenSettingsDialog::rangeSetChange);
  onChoose(fStep, &TGenSettingsDialog::fStepChange);
  onChoose(snapType, &TGenSettingsDialog::snapTypeChange);
  onChoose(polarDir, &TGenSettingsDialog::polarDirChange);
  onChoose(timedomainN, &TGenSettingsDialog::timedomainNChange);
  onChoose(timedomainFs, &TGenSettingsDialog::timedomainFsChange);
  onChoose(timedomainType, &TGenSettingsDialog::timedomainTypeChange);
  onChoose(splShowIndividual, &TGenSettingsDialog::splShowIndividualChange);
  onChoose(nonLinMod, &TGenSettingsDialog::nonLinModChange);
  onChoose(schemaPrecision, &TGenSettingsDialog::schemaPrecisionChange);
  onChoose(schemaPrintScale, &TGenSettingsDialog::schemaPrintScaleChange);
  onChoose(polarMapNormalize, &TGenSettingsDialog::polarMapNormalizeChange);
  onChoose(polarMapColor, &TGenSettingsDialog::polarMapColorChange);
}

void TGenSettingsDialog::initControls() {
  // Format, limits, steps, code and display scale of a numeric edit.
  auto num = [this](TEditNum* e, const char* fmt, double lo, double hi, double small, double large, std::uint32_t code,
                    double scale = 1) {
    // The last argument to init is always 0 here; the scale given to setScale defaults to 1.
    e->init(fmt, lo, hi, small, large, 0);
    e->setScale(scale);
    // The edit reports WM_VALUE_CHANGED with this code to the dialog, and valueChanged branches on
    // its bits. Several edits share one code, such as the four node edits of the transfer
    // function.
    e->setNotifyParent(this, WM_VALUE_CHANGED, code, 0);
  };
  num(fLow, "%2.0f", 1, 10000, 1, 20, CHANGE_SETTINGS_FLOW);
  num(fHigh, "%2.0f", 100, 50000, 20, 1000, CHANGE_SETTINGS_FHIGH);
  num(fLowW, "%2.2f", 0.01, 10000, 1, 20, CHANGE_SETTINGS_FLOW_GRID);
  num(fHighW, "%2.0f", 100, 50000, 20, 1000, CHANGE_SETTINGS_FHIGH_GRID);
  num(nPoints, "%2.0f", 50, 1000, 1, 20, CHANGE_SETTINGS_GRID);
  // The #points row ends in a combo box rather than a label, so addRow gave nPoints no unit; it is
  // set here instead.
  nPoints->setUnit("points");
  num(vIn, "%2.3f", 0.01, 1000, 1, 10, CHANGE_SETTINGS_INPUT);
  // The temperature shares the grid's code, so a change takes the grid path in valueChanged, which
  // also sets the speed of sound from the settings.
  num(tAmbient, "%2.1f", 10, 50, 0.1, 0.5, CHANGE_SETTINGS_GRID);
  num(fs, "%2.1f", 1, 800000, 100, 1000, CHANGE_SETTINGS_SAMPLE_RATE);
  num(splRange, "%2.0f", 1, 120, 1, 20, CHANGE_SETTINGS_DISPLAY);
  num(splHeadRoom, "%2.1f", 0, 10, 0.1, 1, CHANGE_SETTINGS_DISPLAY);
  num(splLockValue, "%2.0f", -100, 200, 1, 20, CHANGE_SETTINGS_DISPLAY);
  num(phiX, "%2.1f", -180, 180, 1, 10, CHANGE_SETTINGS_LISTENER);
  num(phiY, "%2.1f", -180, 180, 1, 10, CHANGE_SETTINGS_LISTENER);
  num(mDist, "%2.2f", 0.5, 10, 0.1, 0.5, CHANGE_SETTINGS_LISTENER);
  // delComp and the two excess-delay edits have limits from 0 to 0.1, a display scale of 1000, and
  // an "ms" label beside them.
  num(delComp, "%2.3f", 0, 0.1, 0.0001, 0.001, CHANGE_SETTINGS_TD_LENGTH, 1000);
  for (TEditNum* e : {tfNum1, tfNum0, tfDen1, tfDen0}) num(e, "%2.0f", 0, 100, 1, 1, CHANGE_SETTINGS_TF_ERROR);
  num(refOffset, "%2.1f", -200, 200, 0.1, 10, CHANGE_SETTINGS_REFERENCE);
  num(minZ, "%2.1f", 0.1, 10000, 1, 20, CHANGE_SETTINGS_Z_RANGE);
  num(maxZ, "%2.0f", 0, 1000000, 20, 1000, CHANGE_SETTINGS_Z_RANGE);
  // The group-delay limit ranges do not overlap, since minGd is at most −0.1 and maxGd at least
  // 0.1, while minZ and maxZ overlap and valueChanged keeps them apart.
  num(minGd, "%2.1f", -100, -0.1, 1, 10, CHANGE_SETTINGS_DISPLAY);
  num(maxGd, "%2.1f", 0.1, 1000, 1, 10, CHANGE_SETTINGS_DISPLAY);
  num(exDelCompGD, "%2.1f", 0, 0.1, 0.0001, 0.001, CHANGE_SETTINGS_TD_LENGTH, 1000);
  num(timedomainND, "%2.0f", 1, 8192, 10, 100, CHANGE_SETTINGS_TD_LENGTH);
  num(timedomainF, "%2.0f", 1, 200000, 100, 1000, CHANGE_SETTINGS_TD_FS);
  num(exDelCompTD, "%2.1f", 0, 0.1, 0.0001, 0.001, CHANGE_SETTINGS_TD_LENGTH, 1000);
  num(ovPhiX, "%2.1f", -180, 180, 1, 10, CHANGE_SETTINGS_OVERLAY);
  num(ovPhiY, "%2.1f", -180, 180, 1, 10, CHANGE_SETTINGS_OVERLAY);
  num(powerResponseWeight, "%2.1f", -90, 0, 1, 10, CHANGE_SETTINGS_OVERLAY);
  num(powerResponseOffset, "%2.1f", -90, 90, 1, 10, CHANGE_SETTINGS_OVERLAY);
  num(polarFreq, "%2.1f", 1, 50000, 10, 1000, CHANGE_SETTINGS_POLAR);
  // Squeezed beside the list, it still shows its largest frequency whole.
  polarFreq->setMinimumWidth(controls::widthShowing(polarFreq, "50000.0"));
  num(polarMapMargin, "%2.1f", 0, 10, 0.2, 1, CHANGE_SETTINGS_POLAR_MAP);
  num(voltageNode1, "%2.0f", -90, 90, 1, 10, CHANGE_SETTINGS_NODES);
  num(voltageNode2, "%2.0f", -90, 90, 1, 10, CHANGE_SETTINGS_NODES);

  // Check boxes have no format or limits, only the code they report with.
  auto code = [this](std::initializer_list<TICheckBox*> boxes, std::uint32_t c) {
    for (TICheckBox* b : boxes) b->setNotifyParent(this, WM_VALUE_CHANGED, c, 0);
  };
  code({showGroupBorders, showNodeNum}, CHANGE_SETTINGS_SCHEMATIC);
  code({showLegends, showCallouts}, CHANGE_SETTINGS_LEGENDS);
  code({splLock, splShowPhase, xferShowPhase, impShowPhase, impLogScale}, CHANGE_SETTINGS_DISPLAY);
  code({infDist, excessPhase}, CHANGE_SETTINGS_LISTENER);
  code({timedomainEnable}, CHANGE_SETTINGS_TD_ENABLE);
  code({showPowerResponse, showOffAxisOverlay, powerRespRMS, enableOffAxisDiffract}, CHANGE_SETTINGS_OVERLAY);
  code({polarEnable, polarNormalize, polar180, enablePolarDiffract}, CHANGE_SETTINGS_POLAR);
  code({enableTermal}, CHANGE_SETTINGS_THERMAL);
}

// ---- binding ----------------------------------------------------------------

TGenFilter* TGenSettingsDialog::project() const { return mainForm ? mainForm->currentProject : nullptr; }

// Null when there is no main form or no current project; every binder and handler returns early on
// null.
TGenSettings* TGenSettingsDialog::settings() const {
  TGenFilter* p = project();
  return p ? p->settings : nullptr;
}

void TGenSettingsDialog::updateTfErr() {
  TGenFilter* p = project();
  // The label is blank when the project reports valid transfer nodes, and also when there is no
  // project.
  tfErr->setText(p && p->transferNodesInvalid() ? "Invalid transferfunction" : "");
}

void TGenSettingsDialog::showMDist() {
  const TGenSettings* s = settings();
  // With infinite distance, or with no settings, the distance edit is disabled and the
  // excess-phase box hidden.
  const bool finite = s && !s->infDist;
  mDist->setEnabled(finite);
  excessPhase->setVisible(finite);
}

void TGenSettingsDialog::bindControls() {
  TGenFilter* p = project();
  TGenSettings* s = settings();
  // With no project, nothing is bound and no list is refilled.
  if (!p || !s) return;
  // The six range edits point into the current range set, so switching sets (rangeSetChange) has
  // to point them at the new set again.
  TGenSettings::RangeSettings& r = *s->currentRange;
  TComponentArray& store = *p->components;

  // 1. Grid spacing and the transfer function's nodes.
  selectItem(fStep, r.fStep);
  updateTfErr();

  // 2. Edits and boxes; the combo boxes.
  fLow->setRef(&r.fLow);
  fHigh->setRef(&r.fHigh);
  fLowW->setRef(&r.fLowW);
  fHighW->setRef(&r.fHighW);
  nPoints->setRef(&r.nPoint);
  vIn->setRef(&r.vIn);
  tAmbient->setRef(&s->tAmbient);
  fs->setRef(&s->_fs);
  // Remembers the rate this window last showed, so rateChanged can tell when the user lowered it.
  rateShown_ = s->_fs;
  showGroupBorders->setRef(&s->showGroupBorders);
  showNodeNum->setRef(&s->showNodeNum);
  showLegends->setRef(&s->showLegends);
  showCallouts->setRef(&s->showCallouts);
  splRange->setRef(&s->spl.range);
  splHeadRoom->setRef(&s->spl.headRoom);
  splLockValue->setRef(&s->spl.lockValue);
  splLock->setRef(&s->spl._lock);
  splShowPhase->setRef(&s->spl.showPhase);
  // The lock value can be edited only while lock is on; valueChanged applies the same rule after
  // each display change.
  splLockValue->setEnabled(s->spl._lock);
  phiX->setRef(&s->spl.phiX);
  phiY->setRef(&s->spl.phiY);
  mDist->setRef(&s->mDist);
  infDist->setRef(&s->infDist);
  excessPhase->setRef(&s->excessPhase);
  delComp->setRef(&p->delComp);
  xferShowPhase->setRef(&s->xfer.showPhase);
  tfNum1->setRef(&p->tfNum[1]);
  tfNum0->setRef(&p->tfNum[0]);
  tfDen1->setRef(&p->tfDen[1]);
  tfDen0->setRef(&p->tfDen[0]);
  refOffset->setRef(&s->ref.offset);
  minZ->setRef(&s->impedance.minZ);
  maxZ->setRef(&s->impedance.maxZ);
  impShowPhase->setRef(&s->impedance.showPhase);
  impLogScale->setRef(&s->impedance.useLogScale);
  minGd->setRef(&s->groupDelay.minGd);
  maxGd->setRef(&s->groupDelay.maxGd);
  exDelCompGD->setRef(&s->groupDelay.exDelCompGD);
  powerResponseOffset->setRef(&s->powerResponseOffset);
  showPowerResponse->setRef(&s->showPowerResponse);
  showOffAxisOverlay->setRef(&s->showOffAxisOverlay);
  powerRespRMS->setRef(&s->powerRespRMS);
  enableOffAxisDiffract->setRef(&s->enableOffAxisDiffract);
  polarMapMargin->setRef(&s->polar.mapMargin);
  enableTermal->setRef(&s->power->enable);
  selectItem(splShowIndividual, s->spl.showIndividual);
  selectItem(schemaPrintScale, s->schemaPrintScale);
  selectItem(nonLinMod, s->nonLinMod);
  // The precision is stored as digits 2 to 5 and the combo holds "2" to "5", so the index is the
  // digit count minus 2: 4 digits selects index 2.
  selectItem(schemaPrecision, s->schemaPrecision - 2);
  selectItem(snapType, s->snapType);
  selectItem(polarMapNormalize, s->polar.mapNormalize);
  selectItem(polarMapColor, s->polar.mapColor);

  // 3. Impedance lists.
  {
    // Blocked so that refilling the check states does not call the click handlers through
    // itemChanged.
    const QSignalBlocker a(impedanceShowList), b(impedanceCombineList);
    // Row 0 is "Combined", so impedanceRows[i] is shown on row i + 1.
    impedanceRows.assign(store.curveOwners.begin(), store.curveOwners.end());
    setRowCount(impedanceShowList, int(impedanceRows.size()) + 1);
    setRow(impedanceShowList, 0, "Combined", s->impedance.showTotal);
    impedanceCombineRows.clear();
    for (std::size_t i = 0; i < impedanceRows.size(); ++i) {
      TComponentBase* c = impedanceRows[i];
      setRow(impedanceShowList, int(i) + 1, c->nickName, c->showz);
      // Kinds marked notInImpedanceTotal are left out of the combine list, so its rows do not line
      // up with the show list. impedanceCombineRows keeps its own mapping.
      if (!kindTraits(c->type).notInImpedanceTotal) impedanceCombineRows.push_back(c);
    }
    setRowCount(impedanceCombineList, int(impedanceCombineRows.size()));
    for (std::size_t i = 0; i < impedanceCombineRows.size(); ++i)
      setRow(impedanceCombineList, int(i), impedanceCombineRows[i]->nickName, impedanceCombineRows[i]->combineZ);
  }

  // 4. SPL lists: one row per radiator that has one, its flags' owner kept.
  {
    const QSignalBlocker a(splShowList), b(splCombineList), c(phaseShowList), d(gDelayShowList);
    std::vector<std::string> texts;
    splRows.clear();
    for (TComponentBase* radiator : store.radiators) {
      std::string text;
      // splListRow fills the row text and returns the component whose flags the row edits; a null
      // result gives this radiator no row.
      if (TComponentBase* owner = radiator->splListRow(text)) {
        splRows.push_back(owner);
        texts.push_back(std::move(text));
      }
    }
    const int n = int(splRows.size());
    // The show list has "Combined" and "Reference" above the parts, so splRows[j] is row j + 2
    // there and row j in the combine, phase and group-delay lists. All four lists share splRows.
    setRowCount(splShowList, n + 2);
    setRow(splShowList, 0, "Combined", s->spl.showTotal);
    setRow(splShowList, 1, "Reference", s->spl.showReference);
    for (QListWidget* l : {splCombineList, phaseShowList, gDelayShowList}) setRowCount(l, n);
    for (int j = 0; j < n; ++j) {
      const TComponentBase* o = splRows[std::size_t(j)];
      const std::string& t = texts[std::size_t(j)];
      setRow(splShowList, j + 2, t, o->showh[0]);
      setRow(splCombineList, j, t, o->combineR);
      setRow(phaseShowList, j, t, o->showh[1]);
      setRow(gDelayShowList, j, t, o->showh[2]);
    }
  }

  // 5. Transfer-function list.
  {
    const QSignalBlocker a(xferShowList);
    xferRows.assign(store.drivers.begin(), store.drivers.end());
    // Two fixed rows, "Node difference" and "Reference", come before the drivers, so xferRows[i]
    // is row i + 2.
    setRowCount(xferShowList, int(xferRows.size()) + 2);
    setRow(xferShowList, 0, "Node difference", p->tfShow);
    setRow(xferShowList, 1, "Reference", s->xfer.showRef);
    for (std::size_t i = 0; i < xferRows.size(); ++i)
      setRow(xferShowList, int(i) + 2, xferRows[i]->nickName, xferRows[i]->showg[0]);
  }

  // 6. Cone excursion: the kinds that draw an excursion curve.
  {
    const QSignalBlocker a(coneExShowList);
    coneExRows.clear();
    coneExFlags.clear();
    for (TComponentBase* c : store.all)
      if (bool* flag = c->coneExcursionFlag()) {
        coneExRows.push_back(c);
        coneExFlags.push_back(flag);
      }
    setRowCount(coneExShowList, int(coneExRows.size()));
    for (std::size_t i = 0; i < coneExRows.size(); ++i)
      setRow(coneExShowList, int(i), coneExRows[i]->nickName, *coneExFlags[i]);
  }

  // 7. Overlays.
  {
    // The selection is read before the refill and set back after it, clamped to the fixed number
    // of overlays.
    const int row = selectedRow(overlayShowList, TGenSettings::N_OVERLAYS - 1);
    const QSignalBlocker a(overlayShowList);
    setRowCount(overlayShowList, TGenSettings::N_OVERLAYS);
    for (int i = 0; i < TGenSettings::N_OVERLAYS; ++i)
      setRow(overlayShowList, i, s->overlays[std::size_t(i)]->curve->name, s->overlays[std::size_t(i)]->show);
    overlayShowList->setCurrentRow(row);
    // The list's signals are still blocked, so the overlay edits are bound by a direct call.
    bindOverlay(row);
  }

  // 8. Voltage probes.
  {
    const int row = selectedRow(voltageShowList, TGenSettings::N_PROBES - 1);
    const QSignalBlocker a(voltageShowList);
    setRowCount(voltageShowList, TGenSettings::N_PROBES);
    for (int i = 0; i < TGenSettings::N_PROBES; ++i) {
      TGenSettings::VoltageSettings& v = *s->voltageProbes[std::size_t(i)];
      // Each probe's caption is refreshed before its curve name is shown in the list.
      v.updateCaption();
      setRow(voltageShowList, i, v.curve->name, v.show);
    }
    // Binds the node edits directly, because the blocker stops currentRowChanged from calling
    // bindProbe.
    bindProbe(row);
    voltageShowList->setCurrentRow(row);
  }

  // 9. Currents.
  {
    // There is no upper clamp here. The old row is restored only if it still exists: with three
    // sources and row 2 selected, removing one source leaves nothing selected.
    const int row = std::max(currentShowList->currentRow(), 0);
    const QSignalBlocker a(currentShowList);
    currentRows.assign(store.sources.begin(), store.sources.end());
    setRowCount(currentShowList, int(currentRows.size()));
    for (std::size_t i = 0; i < currentRows.size(); ++i)
      setRow(currentShowList, int(i), currentRows[i]->nickName, currentRows[i]->showi);
    if (row < currentShowList->count()) currentShowList->setCurrentRow(row);
  }

  // 10. - 12.
  showMDist();
  fillRangeSets();
  bindPolar();
  // The margin edit and its labels show only for mapNormalize 1, the combo's "To 0 deg" item.
  const bool margin = s->polar.mapNormalize == 1;
  for (QWidget* w : {static_cast<QWidget*>(polarMapMargin), static_cast<QWidget*>(polarMapMarginPre),
                     static_cast<QWidget*>(polarMapMarginPost)})
    w->setVisible(margin);
  bindTimedomain();
  refFileName->setText(shownFileName(s->ref.fileName));
  powerFileName->setText(shownFileName(s->power->fileName));
}

void TGenSettingsDialog::bindOverlay(int row) {
  TGenSettings* s = settings();
  // currentRowChanged passes −1 when a list loses its current row; that value, and any row outside
  // the overlays, is ignored.
  if (!s || row < 0 || row >= TGenSettings::N_OVERLAYS) return;
  TGenSettings::OverlaySettings& o = *s->overlays[std::size_t(row)];
  ovPhiX->setRef(&o.phiX);
  ovPhiY->setRef(&o.phiY);
  powerResponseWeight->setRef(&o.powerResponseWeight);
}

void TGenSettingsDialog::bindProbe(int row) {
  TGenSettings* s = settings();
  if (!s || row < 0 || row >= TGenSettings::N_PROBES) return;
  TGenSettings::VoltageSettings& v = *s->voltageProbes[std::size_t(row)];
  voltageNode1->setRef(&v.n1);
  voltageNode2->setRef(&v.n2);
}

void TGenSettingsDialog::bindTimedomain() {
  TGenSettings* s = settings();
  if (!s) return;
  TGenSettings::TimedomainSettings& t = s->timeDomain;
  // The count and rate combos are matched by item text, so a stored value missing from the list
  // shows a blank box.
  selectComboNumber(timedomainN, t.N_);
  selectComboNumber(timedomainFs, t.fs);
  selectItem(timedomainType, t.type);
  timedomainND->setRef(&t.ND);
  timedomainF->setRef(&t.f_);
  timedomainEnable->setRef(&t.enable);
  exDelCompTD->setRef(&t.exDelCompTD);
  // With time domain off, every control except the enable box is disabled, so the box can still
  // turn it back on.
  for (QWidget* w : std::initializer_list<QWidget*>{timedomainFs, timedomainF, timedomainN, timedomainType,
                                                   timedomainND, exDelCompTD})
    w->setEnabled(t.enable);
  // Type 3 is the combo's "Square" item; only then is the frequency edit with its labels visible.
  const bool square = t.type == 3;
  for (QWidget* w : std::initializer_list<QWidget*>{timedomainF, timedomainFPre, timedomainFPost})
    w->setVisible(square);
}

void TGenSettingsDialog::bindPolar() {
  TGenSettings* s = settings();
  if (!s) return;
  TGenSettings::PolarSettings& p = s->polar;
  selectItem(polarDir, p.direction);
  // The frequency edit is bound to the selected row's frequency, so the row is read and clamped
  // before the list is refilled.
  const int row = selectedRow(polarShowList, TGenSettings::N_POLAR - 1);
  {
    const QSignalBlocker a(polarShowList);
    setRowCount(polarShowList, TGenSettings::N_POLAR);
    // Each row shows its frequency with one decimal, so 1000 reads "1000.0", and it is ticked when
    // that frequency is enabled.
    for (int i = 0; i < TGenSettings::N_POLAR; ++i) setRow(polarShowList, i, cformat("%2.1f", p.freq[i]), p.enableF[i]);
    polarShowList->setCurrentRow(row);
  }
  polarFreq->setRef(&p.freq[row]);
  polarEnable->setRef(&p.enableAll);
  polar180->setRef(&p.polar180);
  polarNormalize->setRef(&p.normalize);
  enablePolarDiffract->setRef(&p.enablePolarDiffract);
  // Turning polar off disables the list, the frequency and the direction, but leaves the enable
  // box itself active.
  for (QWidget* w : std::initializer_list<QWidget*>{polarShowList, polarFreq, polarDir}) w->setEnabled(p.enableAll);
}

void TGenSettingsDialog::fillRangeSets() {
  TGenSettings* s = settings();
  if (!s) return;
  // clear() drops the selection, which the last line restores from numSetting; the blocker keeps
  // the rebuild from emitting selection signals.
  const QSignalBlocker block(rangeSet);
  rangeSet->clear();
  // Lists eight range sets, and item i describes rangeSets[i], shown numbered from 1.
  for (int i = 0; i < 8; ++i) {
    const TGenSettings::RangeSettings& r = s->rangeSets[i];
    // "%2.0f" rounds to whole hertz and pads a one-digit frequency.
    rangeSet->addItem(QString::fromStdString(cformat("%d %dpt %2.0f-%2.0fHz (%2.0f-%2.0fHz) %2.3fV", i + 1, r.nPoint,
                                                     r.fLow, r.fHigh, r.fLowW, r.fHighW, r.vIn)));
  }
  selectItem(rangeSet, s->numSetting);
}

// ---- the bound controls' reports --------------------------------------------

bool TGenSettingsDialog::event(QEvent* e) {
  // Messages posted to this widget, such as the edits' WM_VALUE_CHANGED, are handled by
  // dispatchMessageEvent; other events go on to QWidget.
  if (dispatchMessageEvent(e, this)) return true;
  return QWidget::event(e);
}

std::intptr_t TGenSettingsDialog::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  // wParam carries the change code the reporting edit or box was given in initControls; other
  // messages are ignored.
  if (msg == WM_VALUE_CHANGED) valueChanged(std::uint32_t(wParam));
  return 0;
}

void TGenSettingsDialog::markModified() {
  TGenFilter* p = project();
  if (!p) return;
  p->modified = true;
  // The main form refreshes how it shows the project's modified state.
  if (mainForm) mainForm->updateModified();
}

void TGenSettingsDialog::post(unsigned bits) {
  // Queues the update bits for the main form, unlike the sendMessage call in
  // impedanceShowListClick.
  if (mainForm) postMessage(mainForm->handle(), WM_VALUE_CHANGED, bits, 0);
}

// The code can hold several bits. Each branch applies its limits, refreshes controls and adds
// update bits, and the collected bits are posted once at the end, at least UPDATE_GRAPHS.
void TGenSettingsDialog::valueChanged(std::uint32_t code) {
  TGenSettings* s = settings();
  if (!s) return;
  markModified();
  TGenSettings::RangeSettings& r = *s->currentRange;
  // Rebuilds the frequency grid and has the main form reload data onto the new grid.
  auto newGrid = [&] {
    s->buildFrequencyGrid();
    if (mainForm) mainForm->reloadData();
  };
  unsigned bits = UPDATE_GRAPHS;
  if (code & CHANGE_SETTINGS_DISPLAY) splLockValue->setEnabled(s->spl._lock);
  // Keeps maxZ at least 1 above minZ: with minZ 50 and maxZ 40, 40 − 1 < 50, so maxZ becomes 51.
  // setValue then redisplays the corrected value.
  if ((code & CHANGE_SETTINGS_Z_RANGE) && s->impedance.maxZ - 1 < s->impedance.minZ) {
    s->impedance.maxZ = s->impedance.minZ + 1;
    maxZ->setValue();
  }
  if (code & CHANGE_SETTINGS_LISTENER) {
    // A full rebind also runs showMDist, so turning on infinite distance disables the distance
    // edit at once.
    bindControls();
    bits |= UPDATE_SCHEMATIC | UPDATE_GRAPHS | UPDATE_TOTALS;
  }
  if (code & CHANGE_SETTINGS_OVERLAY) {
    // Overlay captions follow the changed angles, and the rebind then shows the new names in the
    // list.
    for (auto& o : s->overlays) o->updateCaption();
    bindControls();
    bits |= UPDATE_GRAPHS | UPDATE_TOTALS;
  }
  if (code & CHANGE_SETTINGS_TF_ERROR) {
    updateTfErr();
    bits |= UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS;
  }
  if (code & CHANGE_SETTINGS_SCHEMATIC) bits |= UPDATE_SCHEMATIC | UPDATE_GRAPHS;
  if (code & CHANGE_SETTINGS_SAMPLE_RATE) {
    rateChanged();
    bits |= UPDATE_MASK_ALL;
  }
  if (code & CHANGE_SETTINGS_POLAR) {
    bindPolar();
    bits |= UPDATE_GRAPHS | UPDATE_TOTALS;
  }
  if (code & CHANGE_SETTINGS_FLOW) {
    // Keeps the display range at least 100 Hz wide: with fHigh 1000, typing 950 in fLow leaves
    // 900. The set's description in the range combo is refreshed too.
    r.fLow = std::min(r.fLow, r.fHigh - 100);
    fLow->setValue();
    fillRangeSets();
    bits |= UPDATE_SCHEMATIC | UPDATE_GRAPHS;
  }
  if (code & CHANGE_SETTINGS_FHIGH) {
    // The same 100 Hz gap, enforced from the other side: fHigh is raised to fLow + 100 if needed.
    r.fHigh = std::max(r.fLow + 100, r.fHigh);
    fHigh->setValue();
    fillRangeSets();
    bits |= UPDATE_SCHEMATIC | UPDATE_GRAPHS;
  }
  if (code & CHANGE_SETTINGS_FLOW_GRID) {
    // The working range follows the same 100 Hz rule and also rebuilds the grid, so everything is
    // updated.
    r.fLowW = std::min(r.fLowW, r.fHighW - 100);
    fLowW->setValue();
    fillRangeSets();
    newGrid();
    bits |= UPDATE_MASK_ALL;
  }
  if (code & CHANGE_SETTINGS_FHIGH_GRID) {
    r.fHighW = std::max(r.fLowW + 100, r.fHighW);
    fHighW->setValue();
    fillRangeSets();
    newGrid();
    bits |= UPDATE_MASK_ALL;
  }
  if (code & CHANGE_SETTINGS_TD_FS) bits |= UPDATE_GRAPHS | UPDATE_TOTALS;
  if (code & CHANGE_SETTINGS_TD_LENGTH) {
    // The display length may not exceed the point count: with N_ 1024 and ND 2000, ND becomes
    // 1024.
    if (s->timeDomain.N_ < s->timeDomain.ND) {
      s->timeDomain.ND = s->timeDomain.N_;
      timedomainND->setValue();
    }
    bits |= UPDATE_GRAPHS | UPDATE_TOTALS;
  }
  if (code & CHANGE_SETTINGS_TD_ENABLE) {
    bindTimedomain();
    bits |= UPDATE_GRAPHS | UPDATE_TOTALS;
  }
  // A new reference offset rebuilds the reference curve.
  if (code & CHANGE_SETTINGS_REFERENCE) s->ref.updateCurve();
  // Legend and callout changes go straight to the graph when one exists.
  if ((code & CHANGE_SETTINGS_LEGENDS) && mainForm && mainForm->graph) mainForm->graph->setSettings();
  if (code & CHANGE_SETTINGS_INPUT) {
    fillRangeSets();
    bits |= UPDATE_MASK_ALL;
  }
  if (code & CHANGE_SETTINGS_THERMAL) bits |= UPDATE_MASK_ALL;
  // A changed probe node changes the probe's caption, which the rebind shows in the list.
  if (code & CHANGE_SETTINGS_NODES) {
    bindControls();
    bits |= UPDATE_MASK_ALL;
  }
  if (code & CHANGE_SETTINGS_GRID) {
    newGrid();
    fillRangeSets();
    // The merge tool works on the grid it was made with: it is made anew.
    if (mainForm && mainForm->qovForm) {
      QWidget* qov = mainForm->qovForm;
      mainForm->qovForm = nullptr;
      qov->close();
      delete qov;
    }
    // The grid code also comes from the temperature edit, so the speed of sound is recomputed from
    // the settings here.
    setSpeedOfSound(s->speedOfSound());
    bits |= UPDATE_GRAPHS | UPDATE_COMPONENTS | UPDATE_SOLVE | UPDATE_TOTALS;
  }
  post(bits);
}

void TGenSettingsDialog::rateChanged() {
  TGenFilter* p = project();
  if (!p || !p->settings) return;
  const double rate = p->settings->_fs;
  // Only a lowered rate is checked: corners returned by limitFirCornersToProjectRate are reported
  // beside the fs edit with the limit for the new rate. Raising the rate only updates rateShown_.
  if (rate < rateShown_) {
    const std::vector<std::string> moved = limitFirCornersToProjectRate(*p);
    if (!moved.empty()) fs->tell(firCornerLoweredNote(moved, firCornerLimit(rate)));
  }
  rateShown_ = rate;
  // An open component dialog is told to refresh, since its values may depend on the rate.
  if (mainForm && mainForm->openComponentDialog)
    postMessage(mainForm->openComponentDialog, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
}

// ---- check lists ------------------------------------------------------------

bool TGenSettingsDialog::checked(QListWidget* list, int row) const {
  const QListWidgetItem* item = list->item(row);
  // A row that does not exist counts as unchecked.
  return item && item->checkState() == Qt::Checked;
}

void TGenSettingsDialog::tickRow(QListWidget* list, int row, int rows, const std::function<void(bool)>& set,
                                 unsigned bits, const std::vector<TComponentBase*>* table, int first) {
  TGenFilter* p = project();
  // rows is the list's length. table holds the components behind the rows from first on; rows
  // before first are fixed rows such as "Combined".
  if (!p || row < 0 || row >= rows) return;
  // A part taken out of the circuit since the lists were filled: they are refilled instead.
  if (table && row >= first && p->components->all.indexOf((*table)[std::size_t(row - first)]) < 0) {
    bindControls();
    return;
  }
  set(checked(list, row));
  markModified();
  post(bits);
}

void TGenSettingsDialog::impedanceShowListClick(int row) {
  // Component rows go through tickRow with row offset 1; row 0, the combined curve, is handled
  // below.
  if (row != 0) {
    tickRow(impedanceShowList, row, int(impedanceRows.size()) + 1,
            [&](bool on) { impedanceRows[std::size_t(row - 1)]->showz = on; }, UPDATE_GRAPHS, &impedanceRows, 1);
    return;
  }
  TGenSettings* s = settings();
  if (!s) return;
  s->impedance.showTotal = checked(impedanceShowList, 0);
  markModified();
  // Handled before the click returns.
  if (mainForm) sendMessage(mainForm->handle(), WM_VALUE_CHANGED, UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS, 0);
}

void TGenSettingsDialog::impedanceCombineListClick(int row) {
  tickRow(impedanceCombineList, row, int(impedanceCombineRows.size()),
          [&](bool on) { impedanceCombineRows[std::size_t(row)]->combineZ = on; },
          UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS, &impedanceCombineRows, 0);
}

void TGenSettingsDialog::splShowListClick(int row) {
  TGenSettings* s = settings();
  tickRow(splShowList, row, int(splRows.size()) + 2, [&](bool on) {
    // The fixed rows change totals and need a solve, so they post more bits than a part's row,
    // which only redraws graphs.
    if (row == 0) s->spl.showTotal = on;
    else if (row == 1) s->spl.showReference = on;
    else splRows[std::size_t(row - 2)]->showh[0] = on;
  }, row < 2 ? UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS : UPDATE_GRAPHS, &splRows, 2);
}

void TGenSettingsDialog::splCombineListClick(int row) {
  tickRow(splCombineList, row, int(splRows.size()), [&](bool on) { splRows[std::size_t(row)]->combineR = on; },
          UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS, &splRows, 0);
}

void TGenSettingsDialog::phaseShowListClick(int row) {
  tickRow(phaseShowList, row, int(splRows.size()), [&](bool on) { splRows[std::size_t(row)]->showh[1] = on; },
          UPDATE_GRAPHS, &splRows, 0);
}

void TGenSettingsDialog::gDelayShowListClick(int row) {
  tickRow(gDelayShowList, row, int(splRows.size()), [&](bool on) { splRows[std::size_t(row)]->showh[2] = on; },
          UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS, &splRows, 0);
}

void TGenSettingsDialog::xferShowListClick(int row) {
  TGenFilter* p = project();
  tickRow(xferShowList, row, int(xferRows.size()) + 2, [&](bool on) {
    // Row 0 writes the project's flag, row 1 the settings' reference flag, and later rows the
    // drivers' flags.
    if (row == 0) p->tfShow = on;
    else if (row == 1) p->settings->xfer.showRef = on;
    else xferRows[std::size_t(row - 2)]->showg[0] = on;
  }, UPDATE_GRAPHS, &xferRows, 2);
}

void TGenSettingsDialog::coneExShowListClick(int row) {
  // The write goes through the flag pointer stored at bind time, whatever kind of component owns
  // it.
  tickRow(coneExShowList, row, int(coneExFlags.size()), [&](bool on) { *coneExFlags[std::size_t(row)] = on; },
          UPDATE_GRAPHS, &coneExRows, 0);
}

void TGenSettingsDialog::currentShowListClick(int row) {
  tickRow(currentShowList, row, int(currentRows.size()), [&](bool on) { currentRows[std::size_t(row)]->showi = on; },
          UPDATE_GRAPHS, &currentRows, 0);
}

void TGenSettingsDialog::overlayShowListClick(int row) {
  TGenSettings* s = settings();
  tickRow(overlayShowList, row, TGenSettings::N_OVERLAYS, [&](bool on) { s->overlays[std::size_t(row)]->show = on; },
          UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS);
  // Ticking a row also makes it current and binds the angle and weight edits to that overlay,
  // without the signal blocked by selectRow.
  if (row < 0 || row >= TGenSettings::N_OVERLAYS) return;
  selectRow(overlayShowList, row);
  bindOverlay(row);
}

void TGenSettingsDialog::voltageShowListClick(int row) {
  TGenSettings* s = settings();
  tickRow(voltageShowList, row, TGenSettings::N_PROBES,
          [&](bool on) { s->voltageProbes[std::size_t(row)]->show = on; }, UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS);
  if (row < 0 || row >= TGenSettings::N_PROBES) return;
  // As with overlays, ticking a probe row selects it and binds the node edits to that probe.
  selectRow(voltageShowList, row);
  bindProbe(row);
}

void TGenSettingsDialog::polarShowListClick(int row) {
  TGenSettings* s = settings();
  // The row is clamped before use, so the write and the rebinding of the frequency edit always
  // name an existing frequency.
  row = std::clamp(row, 0, TGenSettings::N_POLAR - 1);
  tickRow(polarShowList, row, TGenSettings::N_POLAR, [&](bool on) {
    s->polar.enableF[row] = on;
    selectRow(polarShowList, row);
    polarFreq->setRef(&s->polar.freq[row]);
  }, UPDATE_GRAPHS | UPDATE_TOTALS);
}

// ---- combo boxes ------------------------------------------------------------

void TGenSettingsDialog::choose(int index, const std::function<void(TGenSettings&)>& set, unsigned bits) {
  TGenSettings* s = settings();
  // activated can pass −1; such an index is ignored. A bits value of 0 marks the project modified
  // without posting an update.
  if (!s || index < 0) return;
  set(*s);
  markModified();
  if (bits) post(bits);
}

void TGenSettingsDialog::rangeSetChange(int index) {
  // Indexes past the range sets are ignored.
  if (index >= TGenSettings::N_RANGE_SETS) return;
  choose(index, [&](TGenSettings& s) {
    s.numSetting = index;
    s.currentRange = &s.rangeSets[index];
    TGenSettings::RangeSettings& r = *s.currentRange;
    // Every range edit pointed into the old set, so each is pointed at the newly chosen set before
    // the grid is rebuilt on it.
    fLow->setRef(&r.fLow);
    fHigh->setRef(&r.fHigh);
    fLowW->setRef(&r.fLowW);
    fHighW->setRef(&r.fHighW);
    vIn->setRef(&r.vIn);
    nPoints->setRef(&r.nPoint);
    s.buildFrequencyGrid();
    if (mainForm) mainForm->reloadData();
  }, UPDATE_MASK_ALL);
}

void TGenSettingsDialog::fStepChange(int index) {
  // The step combo has three items, Log, Lin and Log-Lin, stored as 0 to 2; any other index is
  // ignored.
  if (index > 2) return;
  choose(index, [&](TGenSettings& s) {
    s.currentRange->fStep = std::uint8_t(index);
    s.buildFrequencyGrid();
    if (mainForm) mainForm->reloadData();
    // The step is not part of the range-set descriptions, but the list is refilled as after every
    // grid change.
    fillRangeSets();
  }, UPDATE_GRAPHS | UPDATE_COMPONENTS | UPDATE_SOLVE | UPDATE_TOTALS);
}

void TGenSettingsDialog::timedomainNChange(int index) {
  // The count comes from the item's text, so "4096" gives 4096, and validSampleCount must accept
  // it before anything changes.
  const int n = timedomainN->itemText(index).toInt();
  if (!TGenSettings::TimedomainSettings::validSampleCount(n)) return;
  choose(index, [&](TGenSettings& s) {
    s.timeDomain.N_ = n;
    // As in valueChanged, the display length is cut back to the new point count when it would
    // exceed it.
    if (s.timeDomain.ND > n) {
      s.timeDomain.ND = n;
      timedomainND->setValue();
    }
  }, UPDATE_GRAPHS | UPDATE_TOTALS);
}

void TGenSettingsDialog::timedomainFsChange(int index) {
  // The rate is likewise parsed from the chosen item's text.
  choose(index, [&](TGenSettings& s) { s.timeDomain.fs = timedomainFs->itemText(index).toInt(); },
         UPDATE_GRAPHS | UPDATE_TOTALS);
}

void TGenSettingsDialog::timedomainTypeChange(int index) {
  choose(index, [&](TGenSettings& s) { s.timeDomain.type = std::uint8_t(index); }, UPDATE_GRAPHS | UPDATE_TOTALS);
  // bindTimedomain shows or hides the frequency controls, which only the "Square" type uses.
  if (index >= 0) bindTimedomain();
}

void TGenSettingsDialog::splShowIndividualChange(int index) {
  choose(index, [&](TGenSettings& s) { s.spl.showIndividual = index; }, UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS);
}

void TGenSettingsDialog::nonLinModChange(int index) {
  choose(index, [&](TGenSettings& s) { s.nonLinMod = std::uint8_t(index); }, UPDATE_MASK_ALL);
}

void TGenSettingsDialog::schemaPrecisionChange(int index) {
  // The reverse of the binding offset: item "3" has index 1 and stores 3 digits.
  choose(index, [&](TGenSettings& s) { s.schemaPrecision = index + 2; }, UPDATE_SCHEMATIC);
}

void TGenSettingsDialog::snapTypeChange(int index) {
  // Snap type, print scale and the polar map colour post no update bits.
  choose(index, [&](TGenSettings& s) { s.snapType = std::uint8_t(index); }, 0);
}

void TGenSettingsDialog::schemaPrintScaleChange(int index) {
  choose(index, [&](TGenSettings& s) { s.schemaPrintScale = std::uint8_t(index); }, 0);
}

void TGenSettingsDialog::polarDirChange(int index) {
  choose(index, [&](TGenSettings& s) { s.polar.direction = std::uint8_t(index); }, UPDATE_GRAPHS | UPDATE_TOTALS);
}

void TGenSettingsDialog::polarMapNormalizeChange(int index) {
  choose(index, [&](TGenSettings& s) { s.polar.mapNormalize = std::uint8_t(index); }, 0);
  // Rebinding shows or hides the margin edit for the new normalization.
  if (index >= 0) bindControls();
}

void TGenSettingsDialog::polarMapColorChange(int index) {
  choose(index, [&](TGenSettings& s) { s.polar.mapColor = std::uint8_t(index); }, 0);
}

// ---- files ------------------------------------------------------------------

void TGenSettingsDialog::browseData(bool reference) {
  TGenSettings* s = settings();
  if (!s) return;
  // A reference into the stored name, so a chosen file is written straight back into the settings;
  // cancelling leaves it unchanged.
  std::string& name = reference ? s->ref.fileName : s->power->fileName;
  FileDialogCall call;
  call.kind = FileDialogCall::Open;
  call.filter = DATA_FILTER;
  call.defaultExt = "txt";
  call.fileName = name;
  const std::optional<std::string> path = chooseFile(call);
  if (!path) return;
  name = *path;
  TData* data = reference ? s->ref.data.get() : s->power->data.get();
  // Without a data object only the name is stored; the curve or the PSD weights are recomputed
  // either way.
  if (data) data->load(*path);
  if (reference) s->ref.updateCurve();
  else s->power->computeWeights();
  bindControls();
  markModified();
  // A new PSD file posts every update bit, and a new reference file posts graph, solve and totals.
  post(reference ? UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS : UPDATE_MASK_ALL);
}

void TGenSettingsDialog::refBrowseClick() { browseData(true); }

void TGenSettingsDialog::powerBrowseClick() { browseData(false); }

void TGenSettingsDialog::SaveasdefaultClick() {
  TGenSettings* s = settings();
  if (!s) return;
  const std::string path = s->programPath(DEFAULT_FILE);
  auto f = TextFile::openWrite(path);
  bool written = false;
  if (f) {
    s->save(*f);
    written = f->close();
  }
  // The warning appears when the file could not be opened or when closing it failed, and it names
  // the path.
  if (!written)
    messageBox("Could not write the default settings\n" + path, "Save as default", MB_OK | MB_ICONWARNING);
}

void TGenSettingsDialog::ImportClick() {
  TGenSettings* s = settings();
  if (!s) return;
  FileDialogCall call;
  call.kind = FileDialogCall::Open;
  call.filter = PROJECT_FILTER;
  call.defaultExt = "qel";
  call.fileName = "*.qel";
  call.initialDir = s->workingPath();
  const std::optional<std::string> path = chooseFile(call);
  if (!path) return;
  auto f = TextFile::openRead(*path);
  if (!f) return;

  std::uint8_t flags[TImportSetting::FLAG_COUNT];
  // All parts start ticked; the TImportSetting dialog lets the user untick them, and cancelling it
  // imports nothing.
  std::fill(std::begin(flags), std::end(flags), 1);
  {
    TImportSetting ask(this, flags);
    if (ask.run() != QDialog::Accepted) return;
  }

  // The first project block's settings: stop at its end or at a blank line.
  std::string line;
  bool found = false;
  // Reads until a line containing "GenSettings". An empty line, or one starting with '}', ends the
  // search first and nothing is imported.
  while (f->readLine(line)) {
    if (line.find("GenSettings") != std::string::npos) {
      found = true;
      break;
    }
    if (line.empty() || line[0] == '}') break;
  }
  if (!found) return;

  unsigned parts = 0;
  // Ticked part i sets bit i: ticks {1, 0, 1} give parts = 0b101 = 5.
  for (int i = 0; i < TImportSetting::ITEM_COUNT; ++i)
    if (flags[i]) parts |= 1u << i;
  // The set pointer and a copy of its values are taken before loading, so a changed set or changed
  // grid values can be detected afterwards.
  const TGenSettings::RangeSettings* oldSet = s->currentRange;
  const TGenSettings::RangeSettings old = *oldSet;
  // loadParts starts from the line that matched.
  s->loadParts(line, *f, parts);
  // Data files follow a changed grid, as at every grid change.
  const TGenSettings::RangeSettings& now = *s->currentRange;
  // The grid counts as changed when another set became current, or when the point count, working
  // range or step of the set differ.
  const bool newGrid = s->currentRange != oldSet || now.nPoint != old.nPoint || now.fLowW != old.fLowW ||
                       now.fHighW != old.fHighW || now.fStep != old.fStep;
  if (newGrid && mainForm) mainForm->reloadData();
  bindControls();
  markModified();
  post(newGrid ? UPDATE_GRAPHS | UPDATE_COMPONENTS | UPDATE_SOLVE | UPDATE_TOTALS
               : UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS);
}

// ---- closing ----------------------------------------------------------------

void TGenSettingsDialog::closeEvent(QCloseEvent* e) {
  // The next Settings command makes a new window; this one is freed.
  if (mainForm && mainForm->genSettingsDialog == this) mainForm->genSettingsDialog = nullptr;
  // Hidden at once, and accepting the event lets WA_DeleteOnClose delete the window.
  hide();
  e->accept();
}

}  // namespace trevum
