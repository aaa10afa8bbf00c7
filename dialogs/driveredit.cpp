/*
 * Builds and runs the driver editor window: a bar of the component's driver setups with New, Clone
 * and Delete, a General page (description, diffraction baffle, unit count and wiring, voice coil
 * heating) and a parameters page (each unit's location, orientation, SPL, transfer function,
 * off-axis and impedance data). The constructor makes the widgets in tab order, restores the last
 * chosen pages, connects the handlers and then fills the controls. fillControls binds numeric
 * fields and check boxes by pointer to the current setup, its selected unit, or the unit it
 * borrows data from, so these bindings must be renewed whenever the setup, the unit or a source
 * changes. Handlers change the model first, then refill the affected parts, recompute, mark the
 * project modified and post update flags. Field edits come back through onValueChanged as a change
 * code.
 */
#include "dialogs/driveredit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <vector>

#include "acoustics/driver.h"
#include "acoustics/drivercomponent.h"
#include "acoustics/speaker.h"
#include "dialogs/boxsidecontrols.h"
#include "dialogs/core/pagefile.h"
#include "model/componentarray.h"
#include "model/data.h"
#include "model/driverset.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

using controls::button;

namespace {

// Shown in a file name box when its data is not valid or not loaded, whatever name is still
// stored.
const char* const NOT_IN_USE = "Not in use";
// Changes that reach the project only through its totals, and those that
// change what the network is solved with.
constexpr std::uint32_t UPDATE_UNIT = UPDATE_SCHEMATIC | UPDATE_SOLVE | UPDATE_TOTALS;  // 25
// Posted after loading SPL, transfer function or off-axis data and after off-axis model or baffle
// changes.
constexpr std::uint32_t UPDATE_RESPONSE = UPDATE_SCHEMATIC | UPDATE_GRAPHS | UPDATE_TOTALS;  // 19
// Posted by smoothing and piston shape changes, which change neither the solve nor the graphs
// directly.
constexpr std::uint32_t UPDATE_SMOOTHING = UPDATE_SCHEMATIC | UPDATE_TOTALS;  // 17
// Posted when only names change: on leaving or dropping down the setup list, and on closing.
constexpr std::uint32_t UPDATE_NAMES = UPDATE_SCHEMATIC | UPDATE_GRAPHS;  // 3

// The reader takes both kinds of file: the first entry shows both at once.
const char* const SPL_FILTER =
    "Measured data (*.txt *.frd)|*.txt;*.frd|Text file (*.txt)|*.txt|FRD (*.frd)|*.frd|All files (*.*)|*.*";
// Built like the SPL filter, with ZMA as the second extension.
const char* const IMP_FILTER =
    "Measured data (*.txt *.zma)|*.txt;*.zma|Text file (*.txt)|*.txt|ZMA (*.zma)|*.zma|All files (*.*)|*.*";
// Used for the extra transfer function, which is read from text files only.
const char* const TEXT_FILTER = "Text file (*.txt)|*.txt|All files (*.*)|*.*";
// The pattern is the files' own: a Praxis export is no text file by name.
const char* const PRAXIS_FILTER = "Praxis polar format (*.pxd)|*.pxd|All files (*.*)|*.*";

// Longest file name shown: its end, where the names differ.
constexpr int NAME_SHOWN = 70;

// The labels of the editor's fields stand in boxes 16 px high, 3 px below the field's top.
constexpr TFieldPlace labelled(TFieldPlace p) {
  p.labelTop = 3;
  p.labelHeight = 16;
  return p;
}

// The unit's and setup's fields, bound by fillControls: format, limits, steps, scale and place.
constexpr TFieldRecord LOCATION[] = {
    {.name = "dX", .caption = "dX", .unit = "mm", .hint = "Relative X location", .format = "%2.1f", .min = -10,
     .max = 10, .smallStep = 0.002, .largeStep = 0.01, .scale = 1000, .code = CHANGE_DRIVER_UNIT,
     .place = labelled({.x = 34, .y = 18, .width = 64, .height = 22, .captionX = 8, .captionWidth = 24,
                        .unitWidth = 30, .unitGap = 6})},
    {.name = "dY", .caption = "dY", .unit = "mm", .hint = "Relative Y location", .format = "%2.1f", .min = -10,
     .max = 10, .smallStep = 0.002, .largeStep = 0.01, .scale = 1000, .code = CHANGE_DRIVER_UNIT,
     .place = labelled({.x = 34, .y = 44, .width = 64, .height = 22, .captionX = 8, .captionWidth = 24,
                        .unitWidth = 30, .unitGap = 6})},
    {.name = "dZ", .caption = "dZ", .unit = "mm", .hint = "Relative Z location, positive away from the listener",
     .format = "%2.1f", .min = -10, .max = 10, .smallStep = 0.002, .largeStep = 0.01, .scale = 1000,
     .code = CHANGE_DRIVER_UNIT,
     .place = labelled({.x = 34, .y = 70, .width = 64, .height = 22, .captionX = 8, .captionWidth = 24,
                        .unitWidth = 30, .unitGap = 6})},
};
// No scale: the stored value is shown as is, in degrees within ±90, bound to the selected unit's
// phiX and phiY.
constexpr TFieldRecord ORIENTATION[] = {
    {.name = "phiX", .caption = "X", .unit = "deg", .hint = "Loudspeaker X orientation", .format = "%2.1f",
     .min = -90, .max = 90, .smallStep = 1, .largeStep = 10, .code = CHANGE_DRIVER_UNIT,
     .place = labelled({.x = 30, .y = 18, .width = 64, .height = 22, .captionX = 8, .captionWidth = 20,
                        .unitWidth = 30, .unitGap = 6})},
    {.name = "phiY", .caption = "Y", .unit = "deg", .hint = "Loudspeaker Y orientation", .format = "%2.1f",
     .min = -90, .max = 90, .smallStep = 1, .largeStep = 10, .code = CHANGE_DRIVER_UNIT,
     .place = labelled({.x = 30, .y = 44, .width = 64, .height = 22, .captionX = 8, .captionWidth = 20,
                        .unitWidth = 30, .unitGap = 6})},
};
// Bound to the setup, not to a unit. The field shows the stored value times its scale: a stored
// coefficient of 0.004 shows as 0.400 %/K. CHANGE_DRIVER_HEATING has onValueChanged run
// showHeatingRule again.
constexpr TFieldRecord HEATING[] = {
    {.name = "vcHeatIncrement", .caption = "Temp. increment", .unit = "K", .hint = "Fixed temperature increment",
     .format = "%1.0f", .min = 0, .max = 200, .smallStep = 1, .largeStep = 10, .code = CHANGE_DRIVER_HEATING,
     .place = labelled({.x = 120, .y = 44, .width = 60, .height = 22, .captionX = 8, .captionWidth = 110,
                        .unitWidth = 40, .unitGap = 6})},
    {.name = "vcHeatCoeff", .caption = "Temp. coeff", .unit = "%/K", .hint = "Temperature coefficient",
     .format = "%1.3f", .min = 0, .max = 0.02, .smallStep = 0.0001, .largeStep = 0.001, .scale = 100,
     .code = CHANGE_DRIVER_HEATING,
     .place = labelled({.x = 120, .y = 68, .width = 60, .height = 22, .captionX = 8, .captionWidth = 110,
                        .unitWidth = 40, .unitGap = 6})},
    {.name = "vcHeatKperW", .caption = "Heat coeff", .unit = "K/W", .hint = "Heating per watt", .format = "%1.3f",
     .min = 0, .max = 100, .smallStep = 0.1, .largeStep = 1, .code = CHANGE_DRIVER_HEATING,
     .place = labelled({.x = 120, .y = 92, .width = 60, .height = 22, .captionX = 8, .captionWidth = 110,
                        .unitWidth = 40, .unitGap = 6})},
};
// A decibel field: no format here, the window sets it.
constexpr TFieldRecord SC_SPL = {
    .name = "scSPL", .caption = "Scaling", .unit = "dB", .hint = "SPL scaling", .code = CHANGE_DRIVER_DATA,
    .place = labelled({.x = 58, .y = 31, .width = 56, .height = 22, .captionX = 4, .captionWidth = 50,
                       .unitWidth = 20})};
// The Ctrl step of the delay is the system's own: far below what the field shows.
constexpr TFieldRecord DELAY = {
    .name = "delay", .caption = "Delay", .unit = "us", .hint = "Additional delay", .format = "%2.1f", .min = -0.001,
    .max = 0.001, .smallStep = 1e-6, .largeStep = 1e-14, .scale = 1e6, .code = CHANGE_DRIVER_UNIT,
    .place = labelled({.x = 58, .y = 57, .width = 56, .height = 22, .captionX = 4, .captionWidth = 50,
                       .unitWidth = 20})};
// Its caption turns "Width" for a rectangle: the window makes it.
constexpr TFieldRecord RADIUS = {
    .name = "radius", .unit = "mm", .hint = "Piston radius or width", .format = "%2.1f", .min = 0, .max = 1,
    .smallStep = 0.002, .largeStep = 0.01, .scale = 1000, .code = CHANGE_DRIVER_UNIT,
    .place = {.x = 276, .y = 18, .width = 56, .height = 22, .labelHeight = 16, .unitWidth = 30}};
// Its caption and unit hide with it: the window makes them.
constexpr TFieldRecord HEIGHT = {
    .name = "height", .hint = "Piston height", .format = "%2.1f", .min = 0, .max = 1, .smallStep = 0.002,
    .largeStep = 0.01, .scale = 1000, .code = CHANGE_DRIVER_UNIT,
    .place = {.x = 276, .y = 43, .width = 56, .height = 22}};
// A decibel field as the SPL scaling.
constexpr TFieldRecord T_FUNC_OFFSET = {
    .name = "tFuncOffset", .caption = "Offset", .unit = "dB", .hint = "Transfer function offset",
    .code = CHANGE_DRIVER_UNIT,
    .place = labelled({.x = 58, .y = 3, .width = 56, .height = 22, .captionX = 4, .captionWidth = 50,
                       .unitWidth = 20})};
// A plain factor with no unit, held above zero by its minimum. CHANGE_DRIVER_DATA has
// onValueChanged select the driver again and refill the unit's controls.
constexpr TFieldRecord SC_IMP = {
    .name = "scImp", .caption = "Scaling", .hint = "Impedance scaling", .format = "%2.1f", .min = 0.0001, .max = 10,
    .smallStep = 0.1, .largeStep = 1, .code = CHANGE_DRIVER_DATA,
    .place = labelled({.x = 62, .y = 49, .width = 56, .height = 22, .captionX = 8, .captionWidth = 50})};

// The setup list, which tells when it drops down and when it is left.
class TSetupList : public QComboBox {
 public:
  explicit TSetupList(QWidget* parent) : QComboBox(parent) {}
  // Set by buildSetupBar to driverListDropDown, so typed names are committed and the list is
  // refilled before it opens.
  std::function<void()> droppingDown;
  // The hook runs before the base class opens the list, so the refilled names are the ones shown.
  void showPopup() override {
    if (droppingDown) droppingDown();
    QComboBox::showPopup();
  }
};

// Valid data shows its file name cut by rightChars to NAME_SHOWN characters; invalid data shows
// NOT_IN_USE.
QString shownName(const std::string& name, bool valid) {
  return valid ? QString::fromStdString(rightChars(name, NAME_SHOWN)) : QString(NOT_IN_USE);
}

// Read-only: a file name changes only through its Browse button.
QLineEdit* fileName(QWidget* parent, const char* name, QRect at) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setGeometry(at);
  return e;
}

// The description as the setup keeps it: lines joined by CR LF, as its file reader joins them.
std::string descriptionOf(const QString& field) {
  // Each '\n' becomes CR LF and any '\r' is dropped, so existing CR LF pairs are not doubled:
  // "a\r\nb" and "a\nb" both give "a\r\nb". The result is then cut to DTEXT_CHARS.
  std::string t = field.toStdString();
  std::string out;
  for (char ch : t) {
    if (ch == '\n') out += "\r\n";
    else if (ch != '\r') out += ch;
  }
  cutText(out, TDriver::DTEXT_CHARS);
  return out;
}

// The inverse of descriptionOf: dropping CR leaves bare '\n'. fillControls compares this text with
// the box, so an unchanged description is not set again.
QString fieldOf(const std::string& description) {
  QString t = QString::fromStdString(description);
  t.remove(QChar('\r'));
  return t;
}

}  // namespace

TDriverEdit::TDriverEdit(QWidget* owner, int top, int left, TDriverComponent* c)
    : TComponentDialog(owner, top, left, c, "Driver edit") {
  takeDriverEditSlot();
  resize(470, 550);
  // Made in the order of the tab chain.
  buildSetupBar();
  pages = controls::tabs(this, "pages", {4, 34, 462, 512},
                         {{"general", "General"}, {"driverParameters", "Driver parameters"}});
  buildGeneralPage(pages->widget(0));
  buildParametersPage(pages->widget(1));

  // The pages of the last window, when a page file holds them.
  if (const TGenSettings* s = c ? c->settings() : nullptr) {
    // Read only once both tab widgets exist: outer is the index of pages, inner that of dataPages.
    const TPageFile::TPages p = DRIVER_EDIT_PAGES.read(*s);
    pages->setCurrentIndex(p.outer);
    dataPages->setCurrentIndex(p.inner);
  }

  if (c) {
    // dType 0 to 2 selects N/A, Add or Sub; any larger value leaves no selection.
    baffleListAdd->setCurrentIndex(c->dType <= 2 ? c->dType : -1);
    const TComponentList* baffles = c->project && c->project->components ? &c->project->components->baffles : nullptr;
    const TDriver* d = setup();
    // Fills the baffle list and returns the baffles' numbers in list order; baffleNumbers maps a
    // list index to a baffleRef in fillControls and baffleChange. The filter accepts every baffle.
    baffleNumbers = boxside::fillLinkList(baffle, baffles, false, d ? d->baffleRef : -1,
                                          [](const TComponentBase*) { return true; });
  }

  // Connected before the first fill: activated and textEdited are emitted only by user actions,
  // and the description's textChanged is blocked while filling.
  connectControls();
  fillControls(FILL_ALL);
  finishBuild(false);
}

void TDriverEdit::buildSetupBar() {
  // Kept under its own type long enough to set the drop-down hook, then used as a plain combo box.
  auto* list = new TSetupList(this);
  driverList = list;
  driverList->setObjectName("driverList");
  driverList->setToolTip("A short nickname");
  driverList->setEditable(true);
  // A typed name renames the current setup; it never becomes an item of its own.
  driverList->setInsertPolicy(QComboBox::NoInsert);
  driverList->setGeometry(4, 4, 240, 24);
  // Commits and refills before the list opens, just as leaving the list does.
  list->droppingDown = [this] { driverListDropDown(); };
  newPreset = button(this, "newPreset", "New", nullptr, {250, 4, 64, 24});
  clonePreset = button(this, "clonePreset", "Clone", nullptr, {318, 4, 64, 24});
  deletePreset = button(this, "deletePreset", "Delete", nullptr, {386, 4, 64, 24});
}

void TDriverEdit::buildGeneralPage(QWidget* page) {
  controls::label(page, "User text", {6, 6, 100, 16});
  dText = new QPlainTextEdit(page);
  dText->setObjectName("dText");
  dText->setGeometry(6, 24, 444, 90);
  QGroupBox* diffraction = controls::groupBox(page, "diffractionGroup", "Diffraction", {6, 122, 210, 84});
  baffleListAdd = controls::comboBox(diffraction, "baffleListAdd", {"N/A", "Add", "Sub"}, {8, 20, 80, 24},
                                     "Add or subtract diffraction response");
  controls::label(diffraction, "Baffle", {8, 54, 44, 16});
  baffle = controls::comboBox(diffraction, "baffle", {}, {56, 50, 146, 24}, "Baffle of the diffraction");
  // The index is the unit count minus one, in fillControls and in nDriverUnitsChange.
  nDriverUnits = controls::comboBox(page, "nDriverUnits", {"1 driver unit", "2 driver units"}, {228, 128, 140, 24},
                                    "Number of driver units");
  // Shown only for two units; clicks set elConn to 0 for series and 1 for parallel.
  ecSeries = controls::radio(page, "ecSeries", "Series", {228, 156, 100, 20});
  ecParallel = controls::radio(page, "ecParallel", "Parallel", {228, 178, 100, 20});
  // Bound to the setup's invert flag on every fillControls call, whatever parts are asked for.
  invert = controls::checkBox(page, "invert", "invert", nullptr, {228, 204, 100, 20}, this, CHANGE_DRIVER_UNIT);
  QGroupBox* heating = controls::groupBox(page, "heatingGroup", "Voice coil heating", {6, 232, 444, 120});
  vcHeatEnable = controls::checkBox(heating, "vcHeatEnable", "Enable", nullptr, {8, 20, 100, 20}, this,
                                    CHANGE_DRIVER_HEATING);
  // Editors come back in the order of the records, so heat[0] to heat[2] match HEATING; the same
  // holds for LOCATION and ORIENTATION below.
  const std::vector<TEditNum*> heat = controls::fields({heating}, HEATING, this);
  vcHeatIncrement = heat[0];
  vcHeatCoeff = heat[1];
  vcHeatKperW = heat[2];
}

void TDriverEdit::buildParametersPage(QWidget* page) {
  // Lists "Unit 1" and "Unit 2"; its index is selectedUnit_, which picks the unit whose fields are
  // bound.
  nDriverNum = controls::comboBox(page, "nDriverNum", {}, {6, 6, 90, 24}, "Settings for unit number...");
  QGroupBox* location = controls::groupBox(page, "locationGroup", "Rel. location", {6, 34, 150, 100});
  const std::vector<TEditNum*> at = controls::fields({location}, LOCATION, this);
  dX = at[0];
  dY = at[1];
  dZ = at[2];
  QGroupBox* orientation = controls::groupBox(page, "orientationGroup", "Orientation", {162, 34, 150, 74});
  const std::vector<TEditNum*> turn = controls::fields({orientation}, ORIENTATION, this);
  phiX = turn[0];
  phiY = turn[1];
  buildSplGroup(page);
  buildImpedanceGroup(page);
}

void TDriverEdit::buildSplGroup(QWidget* page) {
  splGroup = controls::groupBox(page, "splGroup", "SPL data", {6, 138, 444, 254});
  splAs1 = controls::checkBox(splGroup, "splAs1", "As drv 1", nullptr, {8, 18, 100, 20}, this, CHANGE_DRIVER_DATA);
  dataPages = controls::tabs(splGroup, "dataPages", {6, 40, 432, 208},
                             {{"importedData", "Imported data"}, {"tFuncPage", "Extra transfer function"}});
  buildImportedPage(dataPages->widget(0));
  buildTransferPage(dataPages->widget(1));
}

void TDriverEdit::buildImportedPage(QWidget* page) {
  splFileName = fileName(page, "splFileName", {4, 4, 330, 22});
  splBrowse = button(page, "splBrowse", "Browse", "Browse for SPL data", {340, 3, 76, 24});
  scSPL = controls::field(page, SC_SPL, this);
  // SC_SPL leaves format, range and steps out: here they are -200 to 200 with steps of 0.1 and 2.
  scSPL->init20Log10("%2.1f", -200, 200, 0.1, 2);
  smoothLabel = controls::label(page, "Smooth", {150, 34, 50, 16}, "smoothLabel");
  splSmooth =
      controls::comboBox(page, "splSmooth", {"None", "1/24th octave", "1/12th octave", "1/6th octave", "1/3rd octave"},
                         {204, 30, 120, 24}, "Smoothing of the SPL data");
  delay = controls::field(page, DELAY, this);
  extOffAxis = controls::label(page, "Ext. off axis", {150, 60, 120, 16}, "extOffAxis");
  // Dark green marks that the SPL data carries its own off-axis data; fillControls shows it
  // instead of the off-axis controls.
  QPalette green = extOffAxis->palette();
  green.setColor(QPalette::WindowText, Qt::darkGreen);
  extOffAxis->setPalette(green);

  offAxisGroup = controls::groupBox(page, "offAxisGroup", "Off axis simulation", {4, 84, 418, 92});
  offAxisModel = controls::comboBox(offAxisGroup, "offAxisModel", {"Piston", "Imp. txt", "Imp. Praxis"},
                                    {6, 18, 100, 24}, "Off axis model");
  dShape = controls::comboBox(offAxisGroup, "dShape", {"Circular", "Rectangular"}, {112, 18, 104, 24}, "Piston shape");
  radiusLabel = controls::label(offAxisGroup, "Radius", {224, 22, 50, 16}, "radiusLabel");
  radius = controls::field(offAxisGroup, RADIUS, this);
  heightLabel = controls::label(offAxisGroup, "Height", {224, 46, 50, 16}, "heightLabel");
  height = controls::field(offAxisGroup, HEIGHT, this);
  heightUnit = controls::label(offAxisGroup, "mm", {336, 46, 30, 16}, "heightUnit");
  // Placed where the shape list stands: fillControls shows shape and size for the piston model and
  // the file name and Browse otherwise.
  offAxisFileName = fileName(offAxisGroup, "offAxisFileName", {112, 18, 220, 22});
  offAxisBrowse = button(offAxisGroup, "offAxisBrowse", "Browse", "Browse for off axis data", {336, 17, 76, 24});
  enPhaseLag = controls::checkBox(offAxisGroup, "enPhaseLag", "Phase lag simulation", nullptr, {6, 66, 180, 20}, this,
                                  CHANGE_DRIVER_UNIT);
}

void TDriverEdit::buildTransferPage(QWidget* page) {
  // The file's own name and Browse stay usable while unit 2 borrows unit 1's
  // data: an own file is how it stops borrowing.
  tFuncFileName = fileName(page, "tFuncFileName", {4, 4, 330, 22});
  tFuncBrowse = button(page, "tFuncBrowse", "Browse", "Browse for extra transfer function", {340, 3, 76, 24});
  // Holds offset and enable, so fillControls disables both with one call while unit 2 borrows unit
  // 1's SPL data.
  tFuncPanel = new QWidget(page);
  tFuncPanel->setObjectName("tFuncPanel");
  tFuncPanel->setGeometry(0, 28, 424, 40);
  tFuncOffset = controls::field(tFuncPanel, T_FUNC_OFFSET, this);
  tFuncOffset->init20Log10("%2.1f", -200, 200, 0.1, 2);
  tFuncEnable = controls::checkBox(tFuncPanel, "tFuncEnable", "Enable", nullptr, {150, 4, 100, 20}, this,
                                   CHANGE_DRIVER_UNIT);
}

void TDriverEdit::buildImpedanceGroup(QWidget* page) {
  impGroup = controls::groupBox(page, "impGroup", "Impedance data", {6, 396, 444, 80});
  impFileName = fileName(impGroup, "impFileName", {8, 20, 330, 22});
  impBrowse = button(impGroup, "impBrowse", "Browse", "Browse for impedance data", {344, 19, 76, 24});
  scImp = controls::field(impGroup, SC_IMP, this);
  impAs1 = controls::checkBox(impGroup, "impAs1", "As drv 1", nullptr, {130, 50, 100, 20}, this, CHANGE_DRIVER_DATA);
}

void TDriverEdit::connectControls() {
  // activated is emitted only when the user picks an item, so the setCurrentIndex calls in
  // fillControls never reach these handlers.
  connect(driverList, &QComboBox::activated, this, [this](int) { driverListChange(); });
  // Each keystroke renames the current setup; editingFinished then refreshes the list and curve
  // names.
  connect(driverList->lineEdit(), &QLineEdit::textEdited, this, [this] { driverListEdited(); });
  connect(driverList->lineEdit(), &QLineEdit::editingFinished, this, [this] { driverListExit(); });
  connect(newPreset, &QPushButton::clicked, this, [this] { newPresetClick(); });
  connect(clonePreset, &QPushButton::clicked, this, [this] { clonePresetClick(); });
  connect(deletePreset, &QPushButton::clicked, this, [this] { deletePresetClick(); });
  connect(nDriverUnits, &QComboBox::activated, this, [this](int) { nDriverUnitsChange(); });
  connect(nDriverNum, &QComboBox::activated, this, [this](int) { nDriverNumChange(); });
  connect(ecSeries, &QRadioButton::clicked, this, [this] { ecSeriesClick(); });
  connect(ecParallel, &QRadioButton::clicked, this, [this] { ecParallelClick(); });
  connect(splSmooth, &QComboBox::activated, this, [this](int) { splSmoothChange(); });
  connect(dShape, &QComboBox::activated, this, [this](int) { dShapeChange(); });
  connect(offAxisModel, &QComboBox::activated, this, [this](int) { offAxisModelChange(); });
  connect(splBrowse, &QPushButton::clicked, this, [this] { splBrowseClick(); });
  connect(impBrowse, &QPushButton::clicked, this, [this] { impBrowseClick(); });
  connect(tFuncBrowse, &QPushButton::clicked, this, [this] { tFuncBrowseClick(); });
  connect(offAxisBrowse, &QPushButton::clicked, this, [this] { offAxisBrowseClick(); });
  connect(baffleListAdd, &QComboBox::activated, this, [this](int) { baffleListAddChange(); });
  connect(baffle, &QComboBox::activated, this, [this](int) { baffleChange(); });
  // textChanged is emitted for program changes too, which is why fillControls sets the text under
  // a signal blocker.
  connect(dText, &QPlainTextEdit::textChanged, this, [this] { dTextChange(); });
  connect(vcHeatEnable, &QCheckBox::clicked, this, [this] { vcHeatEnableClick(); });
}

// The component is the TDriverComponent the constructor was given; this returns null once the
// window has let it go.
TDriverComponent* TDriverEdit::driver() const { return static_cast<TDriverComponent*>(component()); }

TDriver* TDriverEdit::setup() const {
  TDriverComponent* c = driver();
  return c ? c->currentDriver : nullptr;
}

TSpeaker* TDriverEdit::unit() const {
  TDriver* d = setup();
  // selectedUnit_ is clamped to 0 to MAX_UNITS - 1, so a stale index never reads past the speaker
  // array. Without a setup this returns null.
  return d ? d->speaker[std::size_t(std::clamp(selectedUnit_, 0, TDriver::MAX_UNITS - 1))].get() : nullptr;
}

// parts is a mask: FILL_SETUPS refills description and setup names, FILL_UNITS visibility by unit
// count and data, FILL_UNIT the bindings and choices of the selected unit.
void TDriverEdit::fillControls(unsigned parts) {
  TDriverComponent* c = driver();
  TDriver* d = setup();
  if (!c || !d) return;
  invert->setRef(&d->invert);

  if (parts & FILL_SETUPS) {
    const QString text = fieldOf(d->dText);
    // Skipped when unchanged, so the text and its cursor are not reset while the user types.
    if (dText->toPlainText() != text) {
      const QSignalBlocker quiet(dText);
      dText->setPlainText(text);
    }
    // Keeps clearing and refilling the editable list from emitting its signals.
    const QSignalBlocker quiet(driverList);
    driverList->clear();
    int current = -1, i = 0;
    // Items follow the chain from firstDriver, so item i is the i-th setup along next; current
    // stays -1 if the setup is not in the chain.
    for (TDriver* s = c->firstDriver; s; s = s->next, ++i) {
      driverList->addItem(QString::fromStdString(s->nickName));
      if (s == d) current = i;
    }
    driverList->setCurrentIndex(current);
  }

  // Out-of-range counts are shown as the nearest valid one: 0 shows as 1 unit, index 0.
  const int units = std::clamp(d->nDriverUnits, 1, TDriver::MAX_UNITS);
  nDriverUnits->setCurrentIndex(units - 1);

  if (parts & FILL_UNITS) {
    const bool two = units == 2;
    ecSeries->setVisible(two);
    ecParallel->setVisible(two);
    // Going back to one unit moves a selection of unit 2 to unit 1 before the unit list is
    // rebuilt.
    if (selectedUnit_ >= units) selectedUnit_ = units - 1;
    nDriverNum->clear();
    for (int k = 1; k <= units; ++k) nDriverNum->addItem(QString("Unit %1").arg(k));
    nDriverNum->setCurrentIndex(selectedUnit_);
    nDriverNum->setVisible(two);

    const TSpeaker& u = *unit();
    // The visibility below is decided by the SPL source's data: borrowed data with off-axis parts
    // hides the off-axis controls of unit 2 too.
    const bool extended = u.splSource && u.splSource->splData->hasOffAxis;
    offAxisGroup->setVisible(!extended);
    smoothLabel->setVisible(!extended);
    splSmooth->setVisible(!extended);
    enPhaseLag->setVisible(!extended);
    extOffAxis->setVisible(extended);
    const bool piston = u.offAxisModel == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{dShape, radius, radiusLabel, height, heightLabel, heightUnit})
      w->setVisible(piston);
    offAxisFileName->setVisible(!piston);
    offAxisBrowse->setVisible(!piston);
  }

  // Read back from the list; an empty list gives -1, which becomes unit 0.
  selectedUnit_ = std::max(nDriverNum->currentIndex(), 0);

  if (parts & (FILL_UNITS | FILL_UNIT)) {
    // Location, orientation and As drv 1 are bound to the unit itself, SPL-side fields to the unit
    // it takes SPL data from, and scImp to its impedance source, so a borrowing unit 2 shows unit
    // 1's values.
    TSpeaker& u = *unit();
    TSpeaker& spl = u.splSource ? *u.splSource : u;
    TSpeaker& imp = u.impSource ? *u.impSource : u;
    dX->setRef(&u.dX);
    dY->setRef(&u.dY);
    dZ->setRef(&u.dZ);
    phiX->setRef(&u.phiX);
    phiY->setRef(&u.phiY);
    scSPL->setRef(&spl.scSPL);
    delay->setRef(&spl.delay);
    radius->setRef(&spl.radius);
    height->setRef(&spl.height);
    enPhaseLag->setRef(&spl.enPhaseLag);
    tFuncOffset->setRef(&spl.tFuncOffset);
    tFuncEnable->setRef(&spl.tFuncEnable);
    scImp->setRef(&imp.scImp);
    splAs1->setRef(&u.splAs1);
    impAs1->setRef(&u.impAs1);
    // Models 0 to 2 select an item; any other value leaves no selection.
    offAxisModel->setCurrentIndex(u.offAxisModel <= 2 ? u.offAxisModel : -1);
    vcHeatIncrement->setRef(&d->vcHeatIncrement);
    vcHeatCoeff->setRef(&d->vcHeatCoeff);
    vcHeatKperW->setRef(&d->vcHeatKperW);
    vcHeatEnable->setRef(&c->vcHeatEnable);
    showHeatingRule();

    // -1 leaves no baffle selected when baffleRef is not among the listed numbers.
    int chosen = -1;
    for (std::size_t i = 0; i < baffleNumbers.size(); ++i)
      if (baffleNumbers[i] == d->baffleRef) chosen = int(i);
    baffle->setCurrentIndex(chosen);

    const TData& splData = *spl.splData;
    splSmooth->setCurrentIndex(splData.splSmoooth <= 4 ? splData.splSmoooth : -1);
    dShape->setCurrentIndex(splData.dShape <= 1 ? splData.dShape : -1);
    const bool rectangular = splData.dShape == 1;
    radiusLabel->setText(rectangular ? "Width" : "Radius");
    // Runs after the FILL_UNITS pass and overrides it: height shows only for a rectangular piston,
    // and the radius caption reads Width.
    const bool heightShown = rectangular && u.offAxisModel == 0;
    for (QWidget* w : {static_cast<QWidget*>(height), static_cast<QWidget*>(heightLabel), static_cast<QWidget*>(heightUnit)})
      w->setVisible(heightShown);

    ecSeries->setChecked(d->elConn == 0);
    ecParallel->setChecked(d->elConn == 1);

    // Only unit 2 (index 1) may borrow; each As drv 1 box is enabled only while that unit's own
    // data of that kind is valid.
    const bool second = selectedUnit_ == 1;
    splAs1->setVisible(second);
    impAs1->setVisible(second);
    splAs1->setEnabled(second && u.splData->valid);
    impAs1->setEnabled(second && u.impData->valid);
    const bool borrowsSpl = second && u.splAs1;
    // While unit 2 borrows SPL data these fields would edit unit 1's values, so they are disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{scSPL, delay, splSmooth, dShape, radius, height, tFuncPanel,
                                                       enPhaseLag, offAxisModel})
      w->setEnabled(!borrowsSpl);
    scImp->setEnabled(!(second && u.impAs1));
    fillDataNames(u);
  }
}

// SPL and transfer function names come from the SPL source and the impedance name from the
// impedance source; the off-axis name is always the unit's own and shows only once loaded.
void TDriverEdit::fillDataNames(const TSpeaker& u) {
  const TSpeaker& spl = u.splSource ? *u.splSource : u;
  const TSpeaker& imp = u.impSource ? *u.impSource : u;
  splFileName->setText(shownName(spl.splData->fName, spl.splData->valid));
  impFileName->setText(shownName(imp.impData->fName, imp.impData->valid));
  offAxisFileName->setText(shownName(u.offAxis->fName, u.offAxis->loaded));
  tFuncFileName->setText(shownName(spl.tFuncData->fName, spl.tFuncData->valid));
}

// A heat coefficient of 0.5 K/W disables the increment and shows "---"; 0.0005 K/W enables it
// again and setValue redraws the stored increment.
void TDriverEdit::showHeatingRule() {
  const TDriver* d = setup();
  if (!d) return;
  // Above 0.001 K/W the rise follows the power: the fixed increment is not used.
  if (d->vcHeatKperW >= 0.001) {
    vcHeatIncrement->setEnabled(false);
    vcHeatIncrement->setText("---");
  } else {
    vcHeatIncrement->setEnabled(true);
    vcHeatIncrement->setValue();
  }
}

// code is a mask of the change codes carried by the fields and check boxes.
void TDriverEdit::onValueChanged(std::uint32_t code) {
  TDriverComponent* c = driver();
  if (!c) return;
  // The optimizer's refresh only has the project solved again.
  if (code & CHANGE_REFRESH) {
    post(UPDATE_UNIT);
    return;
  }
  markModified();
  // The driver is selected again before its unit's controls are refilled and the response
  // recomputed.
  if (code & CHANGE_DRIVER_DATA) {
    c->selectDriver();
    fillControls(FILL_UNIT);
    recompute();
  }
  if (code & CHANGE_DRIVER_HEATING) showHeatingRule();
  post(UPDATE_UNIT);
}

// Typed but uncommitted numbers are written first; the setup then takes the list's text, cut to
// NICKNAME_CHARS, as its name, and the curve names follow it.
void TDriverEdit::FormDeactivate() {
  commitTyped({dX, dY, dZ, phiX, phiY, delay, scSPL, scImp, radius, height});
  TDriverComponent* c = driver();
  TDriver* d = setup();
  if (!c || !d) return;
  std::string name = driverList->currentText().toStdString();
  cutText(name, TDriver::NICKNAME_CHARS);
  d->nickName = name;
  c->updateCurveNames();
}

void TDriverEdit::closeEvent(QCloseEvent* e) {
  // Read before the base class runs, since it lets go of the component.
  const bool held = !isBuilding() && driver();
  // Commits what was typed, renames the curves, keeps the pages and lets go
  // of the component.
  TComponentDialog::closeEvent(e);
  if (held) post(UPDATE_NAMES);
}

void TDriverEdit::savePages(const TGenSettings& settings) {
  // A page file that cannot be written only costs the choice of pages.
  DRIVER_EDIT_PAGES.write(settings, {pages->currentIndex(), dataPages->currentIndex()});
}

// ---- setups ----

void TDriverEdit::makeCurrent(int index) {
  // Recounts the setups and clamps the index: with 3 setups, index 5 selects setup 2.
  // currentDriver is set before the driver sets store it and before the driver is selected again.
  TDriverComponent* c = driver();
  c->dCount = c->driverCount();
  c->dIndex = std::clamp(index, 0, c->dCount - 1);
  c->currentDriver = c->driverAt(c->dIndex);
  if (TGenFilter* p = c->project; p && p->driverSets) p->driverSets->storeCurrent();
  c->selectDriver();
}

void TDriverEdit::driverListChange() {
  TDriverComponent* c = driver();
  if (isBuilding() || !c) return;
  const int i = driverList->currentIndex();
  // Picking the setup that is already current changes nothing.
  if (i < 0 || c->driverAt(i) == c->currentDriver) return;
  makeCurrent(i);
  c->updateCurveNames();
  fillControls(FILL_ALL);
  recompute();
  markModified();
  post(UPDATE_MASK_EDIT);
}

// Renames as the user types; the list and curve names are refreshed when editing ends.
void TDriverEdit::driverListEdited() {
  TDriver* d = setup();
  if (isBuilding() || !d) return;
  std::string name = driverList->currentText().toStdString();
  // The project file keeps NICKNAME_CHARS bytes: a longer name would not come back.
  cutText(name, TDriver::NICKNAME_CHARS);
  d->nickName = name;
  markModified();
}

// The list shows every setup's name as typed, on dropping down as on leaving it.
void TDriverEdit::driverListDropDown() { driverListExit(); }

// Refills only the setup names and description, so unit bindings stay untouched.
void TDriverEdit::driverListExit() {
  TDriverComponent* c = driver();
  if (isBuilding() || !c) return;
  c->updateCurveNames();
  fillControls(FILL_SETUPS);
  post(UPDATE_NAMES);
}

void TDriverEdit::newPresetClick() {
  TDriverComponent* c = driver();
  // The project file keeps MAX_SETUPS setups: one more would be lost on reading.
  if (isBuilding() || !c || c->driverCount() >= TDriverComponent::MAX_SETUPS) return;
  TDriver* d = c->appendDriver();
  d->nickName = "New driver setup";
  // The new setup is last in the chain, so its index is the count minus one.
  makeCurrent(c->driverCount() - 1);
  c->updateCurveNames();
  fillControls(FILL_ALL);
  markModified();
  recompute();
  post(UPDATE_MASK_EDIT);
}

void TDriverEdit::clonePresetClick() {
  TDriverComponent* c = driver();
  TDriver* old = setup();
  if (isBuilding() || !c || !old || c->driverCount() >= TDriverComponent::MAX_SETUPS) return;
  // The copy goes through the setup's own block, in memory.
  auto out = TextFile::memoryWriter();
  old->save(*out);
  auto in = TextFile::memoryReader(out->contents());
  std::string first;
  // The first line save writes is read off here, so load starts after it.
  in->readLine(first);
  TDriver* copy = c->appendDriver();
  copy->load(*in);
  // The prefix can push a long name past NICKNAME_CHARS, so it is cut again.
  std::string name = "Clone - " + old->nickName;
  cutText(name, TDriver::NICKNAME_CHARS);
  copy->nickName = name;
  makeCurrent(c->driverCount() - 1);
  c->updateCurveNames();
  recompute();
  markModified();
  fillControls(FILL_ALL);
}

void TDriverEdit::deletePresetClick() {
  TDriverComponent* c = driver();
  TDriver* gone = setup();
  // The last remaining setup is never deleted.
  if (isBuilding() || !c || !gone || c->driverCount() <= 1) return;
  int index = 0;
  // Walking the next links by pointer-to-pointer unlinks the first setup and a later one the same
  // way. With A, B, C and B deleted, link ends at A->next, which becomes C, and A (index 0) is
  // made current; deleting A makes B the first setup and current.
  TDriver** link = &c->firstDriver;
  while (*link && *link != gone) {
    link = &(*link)->next;
    ++index;
  }
  // A setup not in the chain is left alone.
  if (!*link) return;
  *link = gone->next;
  gone->next = nullptr;
  makeCurrent(index == 0 ? 0 : index - 1);
  // The controls and the graphs may still point into the deleted setup's
  // units: they take the new setup's before those go.
  fillControls(FILL_ALL);
  // Only when the main window's curves come from this project are they assigned again, before the
  // old setup is freed.
  if (TGenFilter* p = c->project; p && mainForm() && mainForm()->curvesProject == p) p->assignCurves();
  delete gone;
  recompute();
  c->updateCurveNames();
  markModified();
  post(UPDATE_MASK_EDIT);
}

// ---- units and data ----

void TDriverEdit::nDriverUnitsChange() {
  TDriver* d = setup();
  if (isBuilding() || !d) return;
  // Index 0 means one unit and index 1 two units.
  const int i = nDriverUnits->currentIndex();
  if (i < 0) return;
  d->nDriverUnits = i + 1;
  fillControls(FILL_UNITS);
  markModified();
  recompute();
  post(UPDATE_UNIT);
}

void TDriverEdit::nDriverNumChange() {
  if (isBuilding() || !setup()) return;
  // Switching units changes only the bindings and what is shown; the model is not marked modified.
  selectedUnit_ = std::max(nDriverNum->currentIndex(), 0);
  // What the unit's data hides or shows differs from unit to unit.
  fillControls(FILL_UNITS);
}

// elConn 0 is series and 1 parallel, as fillControls checks the radio buttons.
void TDriverEdit::setConnection(std::uint8_t elConn) {
  TDriver* d = setup();
  if (isBuilding() || !d) return;
  d->elConn = elConn;
  recompute();
  markModified();
  post(UPDATE_UNIT);
}

void TDriverEdit::ecSeriesClick() { setConnection(0); }

void TDriverEdit::ecParallelClick() { setConnection(1); }

void TDriverEdit::splSmoothChange() {
  TSpeaker* u = unit();
  const int i = splSmooth->currentIndex();
  if (isBuilding() || !u || i < 0) return;
  // Written to the SPL source, so smoothing while unit 2 borrows changes unit 1's data.
  TSpeaker& spl = u->splSource ? *u->splSource : *u;
  spl.splData->splSmoooth = std::uint8_t(i);
  // Unit 2 may smooth unit 1's data too: both are smoothed again.
  setup()->relinkUnits();
  markModified();
  post(UPDATE_SMOOTHING);
}

// Stored in the SPL source's data; the refill afterwards switches the Width caption and the height
// field.
void TDriverEdit::dShapeChange() {
  TSpeaker* u = unit();
  const int i = dShape->currentIndex();
  if (isBuilding() || !u || i < 0) return;
  TSpeaker& spl = u->splSource ? *u->splSource : *u;
  spl.splData->dShape = std::uint8_t(i);
  markModified();
  post(UPDATE_SMOOTHING);
  fillControls(FILL_UNIT);
}

// The model belongs to the unit, not its SPL source; FILL_UNITS swaps the piston controls and the
// file controls.
void TDriverEdit::offAxisModelChange() {
  TSpeaker* u = unit();
  const int i = offAxisModel->currentIndex();
  if (isBuilding() || !u || i < 0) return;
  u->offAxisModel = std::uint8_t(i);
  fillControls(FILL_UNITS);
  recompute();
  markModified();
  post(UPDATE_RESPONSE);
}

// Returns nullopt when no file is chosen, or when the window has let go of its component while the
// dialog ran.
std::optional<std::string> TDriverEdit::browse(const char* filter, const std::string& start, const char* ext) {
  FileDialogCall call;
  call.kind = FileDialogCall::Open;
  call.filter = filter;
  call.defaultExt = ext;
  call.fileName = start;
  std::optional<std::string> path = chooseFile(call);
  // The dialog runs its own loop: the window may have let go meanwhile.
  if (!component()) return std::nullopt;
  return path;
}

void TDriverEdit::splBrowseClick() {
  if (isBuilding() || !unit()) return;
  // unit() is taken again after the dialog instead of being kept from before it.
  const std::optional<std::string> path = browse(SPL_FILTER, unit()->splData->fName);
  if (!path) return;
  TSpeaker& u = *unit();
  // Always loads into the unit's own data; a valid file ends borrowing. FILL_UNITS runs as well,
  // since new data may bring off-axis data that changes what is shown.
  u.splData->load(*path);
  if (u.splData->valid) u.splAs1 = false;
  driver()->selectDriver();
  fillControls(FILL_UNITS | FILL_UNIT);
  markModified();
  post(UPDATE_RESPONSE);
}

// Impedance changes reach the solve and totals, not the graph-only update the SPL files post.
void TDriverEdit::impBrowseClick() {
  if (isBuilding() || !unit()) return;
  const std::optional<std::string> path = browse(IMP_FILTER, unit()->impData->fName);
  if (!path) return;
  TSpeaker& u = *unit();
  u.impData->load(*path);
  if (u.impData->valid) u.impAs1 = false;
  driver()->selectDriver();
  fillControls(FILL_UNIT);
  recompute();
  markModified();
  post(UPDATE_SOLVE | UPDATE_TOTALS);
}

void TDriverEdit::tFuncBrowseClick() {
  if (isBuilding() || !unit()) return;
  const std::optional<std::string> path = browse(TEXT_FILTER, unit()->tFuncData->fName);
  if (!path) return;
  TSpeaker& u = *unit();
  u.tFuncData->load(*path);
  // A valid transfer function ends SPL borrowing and is switched on at once.
  if (u.tFuncData->valid) {
    u.splAs1 = false;
    u.tFuncEnable = true;
  }
  driver()->selectDriver();
  fillControls(FILL_UNIT);
  markModified();
  post(UPDATE_RESPONSE);
}

void TDriverEdit::offAxisBrowseClick() {
  if (isBuilding() || !unit()) return;
  // The text model browses measured text data with the txt extension; every other model browses
  // Praxis files with pxd.
  const bool text = unit()->offAxisModel == OFFAXIS_TEXT;
  const std::optional<std::string> path =
      browse(text ? SPL_FILTER : PRAXIS_FILTER, unit()->offAxis->fName, text ? "txt" : "pxd");
  if (!path) return;
  TSpeaker& u = *unit();
  std::string name = *path;
  // The name is cut to NAME_CHARS before it is stored, and load then reads the stored name.
  cutText(name, TOffAxis::NAME_CHARS);
  u.offAxis->fName = name;
  u.offAxis->load(text ? OFFAXIS_TEXT : OFFAXIS_POLAR);
  fillControls(FILL_UNIT);
  markModified();
  post(UPDATE_RESPONSE);
}

void TDriverEdit::baffleListAddChange() {
  TDriverComponent* c = driver();
  const int i = baffleListAdd->currentIndex();
  if (isBuilding() || !c || i < 0) return;
  // The list index is stored as the diffraction type: 0 N/A, 1 Add, 2 Sub.
  c->dType = std::uint8_t(i);
  // Kept with the project: a choice that is not marked would be lost on closing.
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TDriverEdit::baffleChange() {
  TDriver* d = setup();
  if (isBuilding() || !d) return;
  // A false result from chosenNumber leaves the rest undone.
  if (!boxside::chosenNumber(baffle, baffleNumbers, d->baffleRef)) return;
  recompute();
  markModified();
  post(UPDATE_RESPONSE);
}

void TDriverEdit::dTextChange() {
  TDriver* d = setup();
  if (isBuilding() || !d) return;
  // Converted to CR LF and cut on every change, so the stored description stays within
  // DTEXT_CHARS.
  d->dText = descriptionOf(dText->toPlainText());
  markModified();
  post(UPDATE_SCHEMATIC);
}

void TDriverEdit::vcHeatEnableClick() {
  TDriverComponent* c = driver();
  // The flag itself follows the box through its binding; this handler only warns, and only when
  // the box is being checked.
  if (isBuilding() || !c || !vcHeatEnable->isChecked()) return;
  const TGenSettings* s = c->settings();
  // No warning when the settings' power modeling exists and is enabled.
  if (s && s->power && s->power->enable) return;
  messageBox("Voice coil heating (thermal modeling) must be enabled also in Settings dialog\nOpen Settings dialog and see "
             "Nonlinear/thermal modeling tab",
             "Thermal modeling", MB_OK | MB_ICONWARNING);
}

}  // namespace trevum
