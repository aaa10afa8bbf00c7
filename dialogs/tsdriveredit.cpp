/*
 * Builds and drives the loudspeaker-unit window: a file menu, a configuration page, and a
 * parameters page whose inner tabs hold the parameter grid, the nonlinear model and other
 * settings. fillControls binds most controls by pointer to fields of the current unit or of the
 * component, so an edit writes the model directly. onValueChanged then reacts per change-code bit,
 * marking the unit or the project modified, recomputing and posting view updates. The current unit
 * is ts->current, chosen by dIndex from the list ts->units. Handlers recheck unit() after a file
 * dialog, because the component may be gone by then.
 */
#include "dialogs/tsdriveredit.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "acoustics/tsdriver.h"
#include "acoustics/tsspeaker.h"
#include "acoustics/unsavedunits.h"
#include "dialogs/blcmsedit.h"
#include "dialogs/boxsidecontrols.h"
#include "dialogs/core/computemissing.h"
#include "dialogs/core/pagefile.h"
#include "dialogs/paramgrid.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/stringgrid.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {

using S = TTSSpeaker;

// Which rows offer an optimise box and a fixed box.
constexpr std::array<bool, TTSDriverEdit::ROWS> OPT_ROWS = {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0,
                                                            1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1};
// Each table has one entry per grid row, ROWS in all; refreshGrid reads both by row index.
constexpr std::array<bool, TTSDriverEdit::ROWS> FIXED_ROWS = {1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1,
                                                              1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1};

// The parameters with tolerance settings, in the group's order.
constexpr std::array<int, 4> TOLERANCE_PARAMS = {S::RE, S::MMD, S::CMS, S::BL};
// Kept parallel to TOLERANCE_PARAMS: entry k names the parameter at the same k, and it also forms
// the object names of that row's controls.
constexpr std::array<const char*, 4> TOLERANCE_NAMES = {"Re", "Mmd", "Cms", "Bl"};

// A field of the nonlinear model's and the other page's groups: 70 by 20, its
// caption at captionX, its unit 6 px right of it.
constexpr TFieldPlace groupPlace(int x, int y, int captionX) {
  return {.x = x, .y = y, .width = 70, .height = 20, .captionX = captionX, .unitGap = 6};
}
// Metres per second: acDelay in seconds times this gives metres, and the millimetre field's scale
// of 1000 shows the result; a delay of 100 us shows as 34.0 mm.
constexpr double SOUND_SPEED_FOR_MM = 340;

// Each filter is a list of description and pattern pairs separated by '|'.
constexpr const char* TEXT_FILTER = "Text files (*.txt)|*.TXT|All files (*.*)|*.*";
constexpr const char* LEGACY_FILTER = "Trevum 5.25 and older .unt file (*.unt)|*.UNT";
constexpr const char* NOTE = "Note!. Parameters in this pane are stored separately";

// Both outer pages open with the same red note.
QLabel* redNote(QWidget* page) {
  QLabel* l = controls::label(page, NOTE, {4, 2, 320, 16});
  l->setStyleSheet("color: red");
  return l;
}

}  // namespace

TTSDriverEdit::TTSDriverEdit(QWidget* owner, int top, int left, TTSDriverComponent* c)
    : TBoxSideWindow(owner, top, left, c, "Loudspeaker unit"), ts(c) {
  renamesCurves = true;
  resize(344, 676);
  buildMenu();
  TComponentDialog::makeNickName(this, {4, 26, 180, 21}, UPDATE_SCHEMATIC | UPDATE_GRAPHS);
  showParam = controls::checkBox(this, "showParam", "Show parameters", nullptr, {192, 26, 140, 20}, this,
                                 CHANGE_TSDRIVER_SHOW_PARAM);
  // outerPages must exist before the saved page indices are applied below.
  outerPages = controls::tabs(this, "outerPages", {4, 52, 336, 620},
                              {{"configPage", "Configuration"}, {"paramPage", "Parameters"}});
  // Both pages are built before any control is bound; fillControls then binds them before
  // finishBuild is called.
  buildConfigurationPage(outerPages->widget(0));
  buildParametersPage(outerPages->widget(1));

  // Without a component or its settings, the default choice of pages is used.
  const TPageFile::TPages pages =
      c && c->settings() ? TS_DRIVER_EDIT_PAGES.read(*c->settings()) : TS_DRIVER_EDIT_PAGES.defaults();
  outerPages->setCurrentIndex(pages.outer);
  innerPages->setCurrentIndex(pages.inner);

  if (c) fillControls(false);
  finishBuild(false);
}

// driver() is null once component() is null, and unit() is null then too, so handlers test these
// before touching ts.
TTSDriverComponent* TTSDriverEdit::driver() const { return component() ? ts : nullptr; }

TTSSpeaker* TTSDriverEdit::unit() const { return driver() ? ts->current : nullptr; }

void TTSDriverEdit::buildMenu() {
  menu = new QMenuBar(this);
  menu->setObjectName("menu");
  menu->setNativeMenuBar(false);
  menu->setGeometry(0, 0, 344, 22);
  QMenu* file = menu->addMenu("File");
  // Each action calls its handler through a pointer to member, so this one helper wires all nine
  // menu items.
  auto item = [this](QMenu* m, const char* name, const char* text, void (TTSDriverEdit::*handler)()) {
    QAction* a = m->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
  };
  fileNew = item(file, "fileNew", "New", &TTSDriverEdit::fileNewClick);
  fileDelete = item(file, "fileDelete", "Delete", &TTSDriverEdit::fileDeleteClick);
  fileOpen = item(file, "fileOpen", "Open...", &TTSDriverEdit::fileOpenClick);
  fileSave = item(file, "fileSave", "Save...", &TTSDriverEdit::fileSaveClick);
  fileSaveAs = item(file, "fileSaveAs", "Save As...", &TTSDriverEdit::fileSaveAsClick);
  QMenu* import = file->addMenu("Import");
  importPraxis = item(import, "importPraxis", "Praxis", &TTSDriverEdit::importPraxisClick);
  importKlippel = item(import, "importKlippel", "Klippel", &TTSDriverEdit::importKlippelClick);
  importCLIO = item(import, "importCLIO", "CLIO", &TTSDriverEdit::importCLIOClick);
  Trevum525 = item(import, "Trevum525", "Trevum 5.25 and older .unt file", &TTSDriverEdit::Trevum525Click);
}

void TTSDriverEdit::buildConfigurationPage(QWidget* page) {
  redNote(page);
  controls::label(page, "# units", 4, 28);
  nUnits = controls::comboBox(page, "nUnits", {"1", "2", "3", "4"}, {80, 24, 60, 21}, "Number of identical units");
  controls::label(page, "Config", 4, 54);
  // The items are left empty here; fillConfigList fills them later, because they depend on the
  // unit count.
  config = controls::comboBox(page, "config", {}, {80, 50, 100, 21}, "Electrical connection of the units");
  optM = controls::checkBox(page, "optM", "Optimize", nullptr, {4, 78, 100, 20}, this, CHANGE_TSDRIVER_OPTIMIZE);
  TComponentDialog::makeOptList(page, {4, 100, 200, 96}, true);

  QGroupBox* ind = controls::groupBox(page, "indSimGroup", "Inductance simulation", {4, 202, 220, 86});
  indSim = new QButtonGroup(this);
  const char* items[] = {"Off", "Load impedance only", "SPL and load impedance"};
  for (int i = 0; i < 3; ++i) {
    const std::string name = "indSim" + std::to_string(i);
    // Button ids 0..2 equal the stored indSim value, so indSimClick stores the id directly and
    // fillControls can find the button with button(ts->indSim).
    indSim->addButton(controls::radio(ind, name.c_str(), items[i], {8, 20 + 20 * i, 200, 20}), i);
  }
  connect(indSim, &QButtonGroup::idClicked, this, [this](int i) { indSimClick(i); });

  // Rows 24 px apart: the 22 px fields keep a pixel between them.
  QGroupBox* tol = controls::groupBox(page, "toleranceGroup", "Tolerance analysis", {4, 294, 320, 138});
  controls::label(tol, "+%", 90, 18);
  controls::label(tol, "-%", 160, 18);
  for (std::size_t k = 0; k < TOLERANCE_PARAMS.size(); ++k) {
    const int y = 36 + 24 * int(k);
    const std::string name = TOLERANCE_NAMES[k];
    const std::string box = "tol" + name, up = "tolUp" + name, down = "tolDown" + name;
    tolEnable[k] = controls::checkBox(tol, box.c_str(), TOLERANCE_NAMES[k], nullptr, {8, y, 70, 20}, this,
                                      CHANGE_TSDRIVER_TOLERANCE);
    // Per cent; Cms may grow further than the others.
    const bool cms = TOLERANCE_PARAMS[k] == S::CMS;
    // The limits are stored as fractions and shown times 100. The + limit goes up to 0.5 (50 %),
    // or 1.0 for Cms. The - limit goes down to -0.5, or -0.8 for Cms.
    const TFieldRecord limits[] = {
        {.name = up.c_str(), .format = "%+2.1f", .min = 0, .max = cms ? 1.0 : 0.5, .smallStep = 0.001,
         .largeStep = 0.01, .scale = 100, .code = CHANGE_TSDRIVER_TOLERANCE,
         .place = {.x = 84, .y = y, .width = 60, .height = 20}},
        {.name = down.c_str(), .format = "%+2.1f", .min = cms ? -0.8 : -0.5, .max = 0, .smallStep = 0.001,
         .largeStep = 0.01, .scale = 100, .code = CHANGE_TSDRIVER_TOLERANCE,
         .place = {.x = 154, .y = y, .width = 60, .height = 20}},
    };
    // made follows the order of limits: index 0 is the + field and index 1 the - field.
    const std::vector<TEditNum*> made = controls::fields({tol}, limits, this);
    tolUp[k] = made[0];
    tolDown[k] = made[1];
  }
  // QComboBox::activated fires only on a user's choice, so setCurrentIndex during a refill does
  // not re-enter these handlers.
  connect(nUnits, &QComboBox::activated, this, [this](int) { nUnitsChange(); });
  connect(config, &QComboBox::activated, this, [this](int) { configChange(); });
}

void TTSDriverEdit::buildParametersPage(QWidget* page) {
  redNote(page);
  controls::label(page, "Manufacturer", 4, 26);
  manufacturer = new QLineEdit(page);
  manufacturer->setObjectName("manufacturer");
  manufacturer->setGeometry(90, 22, 236, controls::grownHeight(manufacturer, 21));
  controls::label(page, "Model", 4, 50);
  model = new QLineEdit(page);
  model->setObjectName("model");
  model->setGeometry(90, 46, 236, controls::grownHeight(model, 21));
  controls::label(page, "Filename", 4, 74);
  driverList = controls::comboBox(page, "driverList", {}, {90, 70, 236, 21});
  controls::label(page, "Creep model", 4, 98);
  creepModel = controls::comboBox(page, "creepModel", {"Off", "Default", "LOG", "3PC", "4PC"}, {90, 94, 100, 21});
  connect(manufacturer, &QLineEdit::textEdited, this, [this] { manufacturerChange(); });
  connect(model, &QLineEdit::textEdited, this, [this] { modelChange(); });
  connect(driverList, &QComboBox::activated, this, [this](int) { driverListChange(); });
  connect(creepModel, &QComboBox::activated, this, [this](int) { creepModelChange(); });

  // innerPages exists only after this call, and the constructor needs it before setting its saved
  // index.
  innerPages = controls::tabs(page, "innerPages", {0, 120, 330, 470},
                              {{"tsPage", "T/S param"}, {"nonLinPage", "Nonlinear model"}, {"otherPage", "Other"}});
  buildInnerPages();
}

void TTSDriverEdit::buildInnerPages() {
  QWidget* tsPage = innerPages->widget(0);
  QWidget* nonLinPage = innerPages->widget(1);
  QWidget* otherPage = innerPages->widget(2);

  // "T/S param": the grid with a fixed box and an optimise box left of each row.
  dualVc = controls::checkBox(tsPage, "dualVc", "Dual voice coils", nullptr, {4, 4, 130, 20}, this,
                              CHANGE_TSDRIVER_DUAL_VC);
  autoCompute = controls::checkBox(tsPage, "autoCompute", "Autocompute", nullptr, {140, 4, 110, 20}, this,
                                   CHANGE_TSDRIVER_AUTO_COMPUTE);
  computeMissing =
      controls::button(tsPage, "computeMissing", "Compute", "Compute missing parameters", {252, 2, 70, 24});
  connect(computeMissing, &QPushButton::clicked, this, [this] { computeMissingClick(); });
  constexpr int gridTop = 30, fixedX = 4;
  // There is one fixed box per grid row, placed on the grid's row pitch and hidden until
  // refreshGrid shows the rows that FIXED_ROWS allows.
  for (int i = 0; i < ROWS; ++i) {
    const std::string name = "fixedCb" + std::to_string(i);
    auto* b = controls::checkBox(
        tsPage, name.c_str(), "", "Check to keep the value fixed",
        {fixedX, gridTop + 1 + i * TParamGrid::ROW_HEIGHT, TParamGrid::BOX_WIDTH, TParamGrid::ROW_HEIGHT}, this,
        CHANGE_TSDRIVER_FIXED_BOX);
    b->hide();
    fixedCb[std::size_t(i)] = b;
  }
  // The grid is made without a parent and then placed on the T/S page, to the right of the fixed
  // boxes: BOX_WIDTH plus 2 px from their left edge.
  makeGrid({0, 0}, ROWS, ROWS);
  grid->setParent(tsPage);
  grid->move(fixedX + TParamGrid::BOX_WIDTH + 2, gridTop);
  grid->show();
  // An arrow step edits the unit, not the project.
  grid->actions.stepped = [this](int row) {
    markUnit();
    noteTyped(row);
    // With autocompute on, the unit first derives the dependent parameters from the stepped row,
    // and only then recomputes.
    if (TTSSpeaker* u = unit(); u && u->autoCompute) {
      ts->paramChanged(row);
      // The step recomputed before the dependent values moved.
      recompute();
    }
  };
  modifiedLabel =
      controls::label(tsPage, "Modified", {4, gridTop + ROWS * TParamGrid::ROW_HEIGHT + 8, 80, 18}, "modifiedLabel");
  modifiedLabel->setStyleSheet("color: red; font-weight: bold");

  // "Nonlinear model"
  QGroupBox* heat = controls::groupBox(nonLinPage, "vcHeatGroup", "Voice coil heating", {4, 4, 316, 118});
  vcHeatEnable = controls::checkBox(heat, "vcHeatEnable", "Enable", nullptr, {8, 18, 100, 20}, this,
                                    CHANGE_TSDRIVER_HEAT_SWITCH);
  connect(vcHeatEnable, &QAbstractButton::clicked, this, [this] { vcHeatEnableClick(); });
  // Temp. coeff is stored per kelvin and shown as a percentage: a stored 0.004 shows as 0.400 %/K.
  const TFieldRecord heating[] = {
      {.name = "vcHeatIncrement", .caption = "Temp. increment", .unit = "K", .format = "%1.0f", .min = 0, .max = 200,
       .smallStep = 1, .largeStep = 10, .code = CHANGE_TSDRIVER_HEATING, .place = groupPlace(120, 42, 8)},
      {.name = "vcHeatCoeff", .caption = "Temp. coeff", .unit = "%/K", .format = "%1.3f", .min = 0, .max = 0.02,
       .smallStep = 0.0001, .largeStep = 0.001, .scale = 100, .code = CHANGE_TSDRIVER_HEATING,
       .place = groupPlace(120, 66, 8)},
      {.name = "vcHeatKperW", .caption = "Heat coeff", .unit = "K/W", .format = "%1.3f", .min = 0, .max = 100,
       .smallStep = 0.1, .largeStep = 1, .code = CHANGE_TSDRIVER_HEATING, .place = groupPlace(120, 90, 8)},
  };
  const std::vector<TEditNum*> heatFields = controls::fields({heat}, heating, this);
  vcHeatIncrement = heatFields[0];
  vcHeatCoeff = heatFields[1];
  vcHeatKperW = heatFields[2];
  QGroupBox* nonLin = controls::groupBox(nonLinPage, "blCmsGroup", "Bl(x) && Cms(x) non linearity", {4, 128, 316, 80});
  enableBlCmsNonLin = controls::checkBox(nonLin, "enableBlCmsNonLin", "Enable", nullptr, {8, 20, 100, 20}, this,
                                         CHANGE_TSDRIVER_OPT_NONLIN);
  connect(enableBlCmsNonLin, &QAbstractButton::clicked, this, [this] { enableBlCmsNonLinClick(); });
  editBlCmsBtn = controls::button(nonLin, "editBlCmsBtn", "Edit Bl(x) && Cms(x)", nullptr, {8, 46, 150, 24});
  connect(editBlCmsBtn, &QPushButton::clicked, this, [this] { editBlCmsBtnClick(); });

  // "Other"
  QGroupBox* hf = controls::groupBox(otherPage, "hfGroup", "Mid/high frequency model", {4, 4, 316, 130});
  hfEnable = controls::checkBox(hf, "hfEnable", "Enable", nullptr, {8, 18, 100, 20}, this, CHANGE_TSDRIVER_HF_DELAY);
  // hfDelay, like acDelay below, stores seconds and shows microseconds (scale 1e6): a small step
  // of 1e-6 s is 1 us, and the +/-0.01 s limits show as +/-10000 us.
  const TFieldRecord hfModel[] = {
      {.name = "hfFreq", .caption = "Freq", .unit = "Hz", .format = "%1.1f", .min = 100, .max = 2000, .smallStep = 1,
       .largeStep = 10, .code = CHANGE_TSDRIVER_HF_DELAY, .place = groupPlace(60, 42, 8)},
      {.name = "hfDelay", .caption = "Delay", .unit = "us", .format = "%1.1f", .min = -0.01, .max = 0.01,
       .smallStep = 1e-6, .largeStep = 1e-4, .scale = 1e6, .code = CHANGE_TSDRIVER_HF_DELAY,
       .place = groupPlace(60, 66, 8)},
  };
  const std::vector<TEditNum*> hfFields = controls::fields({hf}, hfModel, this);
  hfFreq = hfFields[0];
  hfDelay = hfFields[1];
  hfBrowse = controls::button(hf, "hfBrowse", "Browse", nullptr, {200, 42, 80, 24});
  connect(hfBrowse, &QPushButton::clicked, this, [this] { hfBrowseClick(); });
  hfFileName = new QLineEdit(hf);
  hfFileName->setObjectName("hfFileName");
  hfFileName->setReadOnly(true);
  hfFileName->setGeometry(8, 96, 300, controls::grownHeight(hfFileName, 21));
  QGroupBox* ac = controls::groupBox(otherPage, "acDelayGroup", "Acoustic center delay", {4, 140, 316, 60});
  acDelay = controls::field(ac,
                            {.name = "acDelay", .caption = "Delay", .unit = "us", .format = "%1.1f", .min = -0.01,
                             .max = 0.01, .smallStep = 1e-6, .largeStep = 1e-4, .scale = 1e6,
                             .code = CHANGE_TSDRIVER_HF_DELAY, .place = groupPlace(60, 24, 8)},
                            this);
  // Shows the acoustic delay as a distance: bound to nothing, notifies nobody.
  acDelayMm = controls::field(ac,
                              {.name = "acDelayMm", .unit = "mm", .format = "%1.1f", .scale = 1000,
                               .place = groupPlace(170, 24, 0)},
                              nullptr);
  acDelayMm->setEnabled(false);
}

// Returns false for any row outside 0..ROWS-1, so callers may pass any row.
bool TTSDriverEdit::optBoxShown(int row) const { return row >= 0 && row < ROWS && OPT_ROWS[std::size_t(row)]; }

// ---- filling ----

void TTSDriverEdit::refreshGrid() {
  TTSSpeaker* u = unit();
  if (!u || !grid) return;
  TStringGrid g;
  std::array<TGridBox, ROWS> boxes{};
  for (int i = 0; i < ROWS; ++i) {
    std::string name, value, unitText;
    // A row for which paramTexts reports false keeps empty cells and a default, unbound box.
    if (!ts->paramTexts(i, name, value, unitText)) continue;
    g.setCell(0, i, name);
    g.setCell(1, i, value);
    g.setCell(2, i, unitText);
    TComp& p = u->param(i);
    // Each row's optimise box is bound to that parameter's opt flag; rows that OPT_ROWS excludes
    // stay bound but are hidden.
    boxes[std::size_t(i)].bind(p.opt);
    if (!OPT_ROWS[std::size_t(i)]) boxes[std::size_t(i)].hide();
  }
  grid->fill(g, boxes.data());
  for (int i = 0; i < ROWS; ++i) {
    TICheckBox* b = fixedCb[std::size_t(i)];
    // The fixed boxes are re-pointed on every refresh, so switching units moves them onto the new
    // unit's flags.
    b->setRef(&u->param(i).fixed);
    b->setVisible(FIXED_ROWS[std::size_t(i)]);
  }
}

void TTSDriverEdit::showModified() {
  const TTSSpeaker* u = unit();
  modifiedLabel->setVisible(u && u->modified);
}

void TTSDriverEdit::applyHeatingRule() {
  const TTSSpeaker* u = unit();
  if (!u) return;
  // While the heat coefficient is at least 0.001 K/W, the increment field is disabled and shows
  // '---'. Below that value it is enabled again, and setValue writes its bound value over the
  // dashes.
  if (u->vcHeatKperW >= 0.001) {
    vcHeatIncrement->setEnabled(false);
    vcHeatIncrement->setText("---");
  } else {
    vcHeatIncrement->setEnabled(true);
    vcHeatIncrement->setValue();
  }
}

void TTSDriverEdit::showMillimetres() {
  if (const TTSSpeaker* u = unit()) acDelayMm->setValue(u->acDelay * SOUND_SPEED_FOR_MM);
}

void TTSDriverEdit::fillUnitList() {
  const QSignalBlocker quiet(driverList);
  driverList->clear();
  // k numbers the items from 1 in list order, so item k-1 is the k-th unit, and dIndex selects by
  // that position.
  int k = 1;
  for (const TTSSpeaker* u = ts->units; u; u = u->next, ++k) {
    // Counted in characters, so a name is never cut inside one.
    QString name = QString::fromStdString(u->fileName);
    if (name.size() > LISTED_NAME_CHARS) name = name.right(LISTED_NAME_CHARS);
    // '%2d ' pads the number to two columns, so unit 3 is listed as ' 3 ' followed by its name.
    driverList->addItem(QString::fromStdString(cformat("%2d ", k)) + name);
  }
  driverList->setCurrentIndex(ts->dIndex);
}

void TTSDriverEdit::fillConfigList() {
  const QSignalBlocker quiet(config);
  config->clear();
  // The count is clamped to 1..MAX_UNITS before it chooses the items. One unit gets no wiring
  // choice, two or three get Series and Parallel, and four add 2-2 at index 2.
  const int n = std::clamp(ts->nUnits, 1, TTSDriverComponent::MAX_UNITS);
  if (n >= 2) config->addItems({"Series", "Parallel"});
  if (n == 4) config->addItem("2-2");
  config->setEnabled(n >= 2);
  // A stored config beyond the offered items, or any single unit, shows no selection (-1);
  // ts->config itself is left unchanged.
  config->setCurrentIndex(n >= 2 && ts->config < config->count() ? ts->config : -1);
  const QSignalBlocker quietUnits(nUnits);
  nUnits->setCurrentIndex(n - 1);
}

void TTSDriverEdit::fillControls(bool recomputing) {
  TTSSpeaker* u = unit();
  if (!u) return;
  // Runs after each unit switch, add, delete, load or wiring change, and re-points the bound
  // controls at the current unit and component.
  refreshGrid();
  fillOptList();

  dualVc->setRef(&u->dualVc);
  optM->setRef(&ts->optM);
  showParam->setRef(&ts->showParam);
  for (std::size_t k = 0; k < TOLERANCE_PARAMS.size(); ++k) {
    TComp& p = u->param(TOLERANCE_PARAMS[k]);
    tolEnable[k]->setRef(&p.tolEnable);
    tolUp[k]->setRef(&p.tolUp);
    tolDown[k]->setRef(&p.tolDown);
  }
  vcHeatIncrement->setRef(&u->vcHeatIncrement);
  vcHeatCoeff->setRef(&u->vcHeatCoeff);
  vcHeatKperW->setRef(&u->vcHeatKperW);
  vcHeatEnable->setRef(&ts->vcHeatEnable);
  hfEnable->setRef(&u->hf.enable);
  hfFreq->setRef(&u->hf.freq);
  hfDelay->setRef(&u->hf.delay);
  autoCompute->setRef(&u->autoCompute);
  // A unit without a nonlinear model leaves this box bound to nothing.
  enableBlCmsNonLin->setRef(u->nonLin ? &u->nonLin->enable : nullptr);
  acDelay->setRef(&u->acDelay);
  showMillimetres();
  applyHeatingRule();

  computeMissing->setEnabled(!u->autoCompute);
  fillUnitList();
  if (QAbstractButton* b = indSim->button(ts->indSim)) b->setChecked(true);
  // Showing the texts is no edit: only a user's typing reports.
  manufacturer->setText(QString::fromStdString(u->manufacturer));
  model->setText(QString::fromStdString(u->model));
  nickName->setText(QString::fromStdString(ts->nickName));
  showModified();
  fillConfigList();
  {
    const QSignalBlocker quiet(creepModel);
    creepModel->setCurrentIndex(u->creepModel >= 0 && u->creepModel < creepModel->count() ? u->creepModel : -1);
  }
  // Any file name that contains '*' is shown as '---' instead of the name.
  hfFileName->setText(u->hf.fName.find('*') != std::string::npos ? "---" : QString::fromStdString(u->hf.fName));

  // Handlers that changed the unit or its wiring pass true; a plain refill only redraws.
  if (recomputing) {
    recompute();
    post(UPDATE_MASK_EDIT);
  }
}

// ---- changes ----

void TTSDriverEdit::markUnit() {
  // This flag belongs to the unit, apart from the project's markModified, and it drives the red
  // Modified label.
  if (TTSSpeaker* u = unit()) u->modified = true;
  showModified();
}

std::intptr_t TTSDriverEdit::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  auto code = static_cast<std::uint32_t>(wParam);
  // A popup edit arrives as its own bit, with the row in lParam. That bit is handled here and
  // stripped, and any other bits go on to the base handler; a message carrying only the popup bit
  // stops here.
  if (msg == WM_VALUE_CHANGED && code != CHANGE_ALL && (code & CHANGE_POPUP_VALUE)) {
    if (takesChanges() && unit()) popupEdited(static_cast<int>(lParam));
    code &= ~CHANGE_POPUP_VALUE;
    if (!code) return 0;
  }
  return TBoxSideWindow::handleMessage(msg, code, lParam);
}

void TTSDriverEdit::beforeGridPopup(int row) {
  const TTSSpeaker* u = unit();
  // Records the row and its value before the popup, so that popupEdited can tell a changed value
  // from one left as it was. A row outside the parameter count records -1.
  popupRow_ = u && row >= 0 && row < S::N_PARAMS ? row : -1;
  popupValue_ = popupRow_ >= 0 ? u->value(row) : 0;
}

void TTSDriverEdit::noteTyped(int row) {
  TTSSpeaker* u = unit();
  // typedRows marks the rows the user set by hand as bits, and only while autocompute is off: row
  // 5 sets bit 1 << 5 = 32.
  if (u && !u->autoCompute && row >= 0 && row < S::N_PARAMS) u->typedRows |= std::uint32_t(1) << row;
}

void TTSDriverEdit::popupEdited(int row) {
  if (optList) optList->setEnabled(ts->optM);
  markUnit();
  // A popup of the bounds alone leaves the value as it was: nothing typed.
  if (row != popupRow_ || popupRow_ < 0 || unit()->value(row) != popupValue_) noteTyped(row);
  if (unit()->autoCompute) ts->paramChanged(row);
  recompute();
  post(UPDATE_MASK_EDIT);
  refreshGrid();
}

void TTSDriverEdit::onValueChanged(std::uint32_t code) {
  // Nothing reacts while the window is being built or when there is no unit.
  if (isBuilding() || !unit()) return;
  TTSSpeaker& u = *unit();
  if (code == CHANGE_ALL) {
    // A fill, not an edit.
    fillControls(false);
    return;
  }
  // The bits are tested one after another, so a single message can carry several changes, and
  // their blocks run in this order.
  if (code & CHANGE_TSDRIVER_GRID) {
    refreshGrid();
    recompute();
    markModified();
    post(UPDATE_MASK_EDIT);
  }
  if (code & CHANGE_TSDRIVER_DUAL_VC) {
    // The unit's pins change with its coils.
    ts->layout();
    // Without a project there is no network to rebuild, but recompute still runs.
    if (ts->project) ts->project->rebuildNetwork();
    recompute();
    post(UPDATE_MASK_EDIT);
    markUnit();
    refreshGrid();
  }
  if (code & CHANGE_TSDRIVER_OPTIMIZE) {
    if (optList) optList->setEnabled(ts->optM);
    markModified();
    recompute();
    post(UPDATE_MASK_EDIT);
    refreshGrid();
  }
  if (code & CHANGE_TSDRIVER_SHOW_PARAM) {
    fillControls(false);
    markModified();
    post(UPDATE_SCHEMATIC);
  }
  // Heating values belong to the unit and mark it as modified.
  if (code & CHANGE_TSDRIVER_HEATING) {
    applyHeatingRule();
    markUnit();
    recompute();
    post(UPDATE_MASK_EDIT);
  }
  // The heat switch is bound to the component rather than the unit, so it marks only the project.
  if (code & CHANGE_TSDRIVER_HEAT_SWITCH) {
    markModified();
    recompute();
    post(UPDATE_MASK_EDIT);
  }
  if (code & CHANGE_TSDRIVER_HF_DELAY) {
    markUnit();
    recompute();
    showMillimetres();
    // The delays change the totals, graphs and schematic, and the millimetre field follows
    // acDelay.
    post(UPDATE_TOTALS | UPDATE_GRAPHS | UPDATE_SCHEMATIC);
  }
  if (code & CHANGE_TSDRIVER_AUTO_COMPUTE) {
    markUnit();
    computeMissing->setEnabled(!u.autoCompute);
  }
  if (code & CHANGE_TSDRIVER_OPT_NONLIN) {
    markUnit();
    recompute();
    post(UPDATE_MASK_ALL);
  }
  if (code & CHANGE_TSDRIVER_FIXED_BOX) markUnit();
  if (code & CHANGE_TSDRIVER_TOLERANCE) markUnit();
  // A fixed box or a refresh request redraws the grid, so the boxes' bindings and visibility match
  // it.
  if (code & (CHANGE_REFRESH | CHANGE_TSDRIVER_FIXED_BOX)) refreshGrid();
  showModified();
}

// ---- the unit list and the file menu ----

FileDialogCall TTSDriverEdit::unitFileCall(FileDialogCall::EKind kind, const std::string& name) const {
  // Without a component, the file call gets no settings.
  return trevum::unitFileCall(kind, name, ts ? ts->settings() : nullptr);
}

void TTSDriverEdit::driverListChange() {
  if (isBuilding() || !unit()) return;
  // dIndex is a position in the list, since fillUnitList adds the units in list order.
  ts->dIndex = driverList->currentIndex();
  ts->selectSpeaker();
  markModified();
  fillControls(true);
}

void TTSDriverEdit::fileNewClick() {
  if (isBuilding() || !driver()) return;
  // A null path adds a unit without reading a file; fillControls(true) then shows and recomputes
  // whichever unit is current.
  ts->addSpeaker(nullptr);
  markModified();
  fillControls(true);
}

void TTSDriverEdit::fileDeleteClick() {
  if (isBuilding() || !driver()) return;
  ts->deleteSpeaker();
  markModified();
  fillControls(true);
}

void TTSDriverEdit::fileOpenClick() {
  if (isBuilding() || !unit()) return;
  const std::optional<std::string> path = chooseFile(unitFileCall(FileDialogCall::Open, unit()->fileName));
  // The dialog may have outlived the component.
  if (!path || !unit()) return;
  ts->addSpeaker(&*path);
  ts->selectSpeaker();
  const TTSSpeaker* u = unit();
  if (u && !u->loaded) {
    // Nothing was read: no unit of defaults passes for the file's.
    const std::string why = u->damage.empty() ? std::string("It is missing or cannot be read.") : "It is " + u->damage + ".";
    ts->deleteSpeaker();
    messageBox("Could not open the unit file\n" + *path + "\n" + why, "Open TS parameters", MB_OK | MB_ICONWARNING);
  } else if (u && !u->damage.empty()) {
    messageBox("The unit file was not read whole:\n" + u->fileName + "\n" + u->damage +
                   "\nThe unit holds the values that were read; the rest are default values.",
               "Open TS parameters", MB_OK | MB_ICONWARNING);
  }
  markModified();
  fillControls(true);
}

void TTSDriverEdit::saveUnit(const std::string& path) {
  // A shipped file is refused before anything is written: nothing changed.
  if (!writeUnitFile(*unit(), path) && isProgramsFile(path, mainForm())) return;
  markModified();
  fillControls(false);
}

void TTSDriverEdit::fileSaveClick() {
  if (isBuilding() || !unit()) return;
  std::string path = unit()->fileName;
  // A unit never saved, or one of the program's own, is saved under a name the user chooses.
  if (!hasOwnUnitFile(path)) {
    const std::optional<std::string> chosen = chooseFile(unitFileCall(FileDialogCall::Save, path));
    if (!chosen || !unit()) return;
    path = *chosen;
    // The unit keeps the chosen name, cut to PATH_CHARS, only when it lies outside the program's
    // own files; the save itself uses the full path.
    if (!isProgramsFile(path, mainForm())) unit()->fileName = path.substr(0, S::PATH_CHARS);
  }
  saveUnit(path);
}

void TTSDriverEdit::fileSaveAsClick() {
  if (isBuilding() || !unit()) return;
  const std::optional<std::string> chosen = chooseFile(unitFileCall(FileDialogCall::Save, unit()->fileName));
  if (!chosen || !unit()) return;
  if (!isProgramsFile(*chosen, mainForm())) unit()->fileName = chosen->substr(0, S::PATH_CHARS);
  saveUnit(*chosen);
}

void TTSDriverEdit::importClick(TTSImport::ESource source) {
  if (!unit()) return;
  FileDialogCall call;
  call.kind = FileDialogCall::Open;
  // The legacy format gets its own filter and extension, and every other source reads a text file.
  const bool legacy = source == TTSImport::LEGACY;
  call.filter = legacy ? LEGACY_FILTER : TEXT_FILTER;
  call.defaultExt = legacy ? "unt" : "txt";
  call.fileName = legacy ? "*.unt" : "*.txt";
  const std::optional<std::string> path = chooseFile(call);
  if (!path || !unit()) return;
  // The controls are refilled only when the import succeeds, and nothing is recomputed here.
  if (importTSFile(source, *path, *ts)) fillControls(false);
}

// ---- other handlers ----

void TTSDriverEdit::manufacturerChange() {
  if (isBuilding() || !unit()) return;
  std::string text = manufacturer->text().toStdString();
  // The name is cut to TEXT_CHARS before it is stored; the field shows the longer text until the
  // next refill.
  cutText(text, S::TEXT_CHARS);
  unit()->manufacturer = text;
  markUnit();
  post(UPDATE_SCHEMATIC);
}

void TTSDriverEdit::modelChange() {
  if (isBuilding() || !unit()) return;
  std::string text = model->text().toStdString();
  cutText(text, S::TEXT_CHARS);
  unit()->model = text;
  markUnit();
  post(UPDATE_SCHEMATIC);
}

void TTSDriverEdit::nUnitsChange() {
  if (isBuilding() || !driver()) return;
  // Combo index 0..3 maps to 1..4 units.
  ts->nUnits = nUnits->currentIndex() + 1;
  // Config 2 (2-2) is offered only for four units, so a smaller count falls back to 0 (Series).
  if (ts->nUnits < 4 && ts->config == 2) ts->config = 0;
  markModified();
  fillControls(true);
}

void TTSDriverEdit::configChange() {
  // An index of -1 means nothing is selected, which is how fillConfigList leaves a single unit.
  if (isBuilding() || !driver() || config->currentIndex() < 0) return;
  ts->config = static_cast<unsigned char>(config->currentIndex());
  recompute();
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TTSDriverEdit::indSimClick(int index) {
  // Ids outside 0..2 are ignored.
  if (isBuilding() || !driver() || index < 0 || index > 2) return;
  ts->indSim = static_cast<unsigned char>(index);
  fillControls(false);
  recompute();
  markModified();
  post(UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS);
}

void TTSDriverEdit::creepModelChange() {
  if (isBuilding() || !unit()) return;
  unit()->creepModel = creepModel->currentIndex();
  markUnit();
  fillControls(true);
}

void TTSDriverEdit::hfBrowseClick() {
  if (!unit()) return;
  FileDialogCall call;
  call.kind = FileDialogCall::Open;
  call.filter = TEXT_FILTER;
  call.defaultExt = "txt";
  call.fileName = unit()->hf.fName;
  const std::optional<std::string> path = chooseFile(call);
  if (!path || !unit()) return;
  TTSSpeaker& u = *unit();
  u.hf.fName = path->substr(0, S::PATH_CHARS);
  // When HF data exists, it is pointed at the new file and reloaded; otherwise only the name
  // changes.
  if (u.hf.data) {
    u.hf.data->fName = u.hf.fName;
    u.hf.data->load(std::string());
  }
  markUnit();
  fillControls(false);
  recompute();
  post(UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS);
}

void TTSDriverEdit::computeMissingClick() {
  if (!unit()) return;
  // After computeMissing, the grid is refreshed and the network is solved at once, rather than
  // through a posted update.
  trevum::computeMissing(*ts);
  markUnit();
  refreshGrid();
  solveNow();
}

void TTSDriverEdit::vcHeatEnableClick() {
  const TGenSettings* s = driver() ? ts->settings() : nullptr;
  // Warns only when the box has just been checked and the power settings do not enable thermal
  // modeling; missing settings count as not enabled.
  if (!vcHeatEnable->isChecked() || (s && s->power && s->power->enable)) return;
  messageBox(
      "Voice coil heating (thermal modeling) must be enabled also in Settings dialog\nOpen Settings dialog and see "
      "Nonlinear/thermal modeling tab",
      "Thermal modeling", MB_OK | MB_ICONWARNING);
}

void TTSDriverEdit::enableBlCmsNonLinClick() { warnIfNonLinOff(enableBlCmsNonLin->isChecked()); }

void TTSDriverEdit::editBlCmsBtnClick() {
  TTSSpeaker* u = unit();
  if (!u || !u->nonLin) return;
  // The nominal Cms and Bl are copied from the unit's current values before the editor opens, so
  // the editor starts from them.
  u->nonLin->cmsNominal = u->value(S::CMS);
  u->nonLin->blNominal = u->value(S::BL);
  runModal(new TBlCmsEdit(this, y(), x(), this));
  showModified();
}

bool TTSDriverEdit::closedByUser(const QCloseEvent& e) const {
  // The program closes its open component window after letting go of it
  // (another window opens, a project closes, the program ends, which asks
  // itself); the edits then stay marked. Its title bar, or a window still
  // held or modal, is the user's close.
  const TMainFormBase* mf = mainForm();
  return e.spontaneous() || isModal() || (mf && mf->openComponentDialog.data() == static_cast<const QObject*>(this));
}

void TTSDriverEdit::closeEvent(QCloseEvent* e) {
  // A negative answer from askToSaveUnits keeps the window open. A window still building, one
  // without a component, or one closed by the program closes without asking.
  if (driver() && !isBuilding() && closedByUser(*e) &&
      !askToSaveUnits(unsavedUnits(*ts), EUnitsClosing::window)) {
    e->ignore();
    // Units saved before the answer that went back show their new state.
    fillControls(false);
    return;
  }
  TBoxSideWindow::closeEvent(e);
}

void TTSDriverEdit::savePages(const TGenSettings& settings) {
  // A page file that cannot be written only costs the choice of pages.
  TS_DRIVER_EDIT_PAGES.write(settings, {outerPages->currentIndex(), innerPages->currentIndex()});
}

}  // namespace trevum
