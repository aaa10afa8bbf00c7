/*
 * Turns a project's curves into export text and runs the Export data window. exportRows lists the
 * selectable curves of each quantity type in a fixed order. writeExport takes the row at the
 * chosen sub-item and writes its points within the working or display range, in plain or Matlab
 * form; for SPL sub-item 1 it adds each shown off-axis overlay. TExpItem edits the main window's
 * TExportItem in place and fills its list from exportRows, so both use the same row order.
 */
#include "app/snapshots/exportdata.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/shell/mainform.h"
#include "model/componentarray.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "platform/dialogs.h"
#include "platform/exportfile.h"
#include "platform/textfile.h"

namespace trevum {

namespace {

// Every column is written in the unit its header and the quantity's name
// say: group delay and time in milliseconds, as the curves hold them.
struct Quantity {
  // A printf format for one line: the frequency or time, then one or two values.
  const char* row;
  const char* header[4];
};

// Shared by sound pressure, transfer function and the off-axis overlay lines.
const char* const SPL_ROW = "%2.2f  %2.2f  %2.2f";
const char* const SPL_HEADER[3] = {"CurveFormat='Mag_dB + PhaseDeg';", "SourceDesc='H(f) + Excess phase';",
                                   "%[Hz]    dB-[V/V]    [deg];"};

// Indexed by export type, in the order of TExpItem::QUANTITIES.
const Quantity QUANTITY[8] = {
    {SPL_ROW, {SPL_HEADER[0], SPL_HEADER[1], SPL_HEADER[2], "TraFct=["}},
    {"%2.2f  %2.3f  %2.2f",
     {"CurveFormat='Mag_Ohm + PhaseDeg';", "SourceDesc='Z(f)';", "%[Hz]    Ohm-[V/V]    [deg];", "ZFct=["}},
    {SPL_ROW, {SPL_HEADER[0], SPL_HEADER[1], SPL_HEADER[2], "TraFct=["}},
    {"%2.2f  %1.4e", {"CurveFormat='Gd_ms';", "SourceDesc='Gd(f)';", "%[Hz]    [ms];", "GDFct=["}},
    {"%1.10e  %1.10e", {"CurveFormat='Td';", "SourceDesc='Timedomain resp.';", "%[ms]    [1];", "TDFct=["}},
    {"%2.2f  %1.4e", {"CurveFormat='Volt';", "SourceDesc='V(f)';", "%[Hz]    V    ;", "Voltage=["}},
    {"%2.2f  %1.4e", {"CurveFormat='Ampere';", "SourceDesc='A(f)';", "%[Hz]    A    ;", "Ampere=["}},
    {"%2.2f  %1.4e", {"CurveFormat='mm';", "SourceDesc='mm(f)';", "%[Hz]    mm    ;", "mm=["}},
};

// Type 4 has no rows: its data come from the settings' time-domain result.
constexpr int TIME_DOMAIN = 4;

// A missing curve gives null, which writeExport treats as nothing to write.
const double* valuesOf(const TCurve* c) { return c ? c->values : nullptr; }

// The grid points inside the display range, its ends included: a point
// printed as the range's end (a grid made up to it) counts as inside.
void displayRows(const TGenSettings& S, int N, int& start, int& end) {
  // The 1e-9 slack admits a point computed just past fHigh. With points 10, 20, 40, 80 and a range
  // of 20 to 40, start is 1 and end is 3.
  const double low = S.currentRange->fLow * (1 - 1e-9), high = S.currentRange->fHigh * (1 + 1e-9);
  start = N;
  end = 0;
  for (int i = 0; i < N; ++i)
    if (S.freq[i] >= low && S.freq[i] <= high) {
      start = std::min(start, i);
      end = i + 1;
    }
  // When no point is inside, start stays at N, above end at 0; both become 0, so nothing is
  // written.
  if (start >= end) start = end = 0;
}

}  // namespace

// No settings or no component store gives no rows; only rows tied to a component reach TExpItem's
// sourceTable.
std::vector<TExportRow> exportRows(int type, TGenFilter& p) {
  std::vector<TExportRow> rows;
  if (!p.settings || !p.components) return rows;
  TGenSettings& s = *p.settings;
  const TComponentArray& store = *p.components;
  // Each entry gets a row named by its nickname. columns fills in its curves and may reject it,
  // and rows past MAX_SOURCE_ROWS are skipped.
  auto components = [&](const TComponentList& list, auto&& columns) {
    int n = 0;
    for (TComponentBase* c : list) {
      TExportRow row{c->nickName, nullptr, nullptr, c};
      if (!columns(c, row) || n >= MAX_SOURCE_ROWS) continue;
      ++n;
      rows.push_back(std::move(row));
    }
  };
  switch (type) {
    case 0:
      // Both rows hold the combined curve; writeExport adds the off-axis overlays only for
      // sub-item 1.
      rows.push_back({"Combined", p.hMag.data(), p.hPhase.data()});
      rows.push_back({"Combined with off axis", p.hMag.data(), p.hPhase.data()});
      for (const TRadiatorRow& r : radiatorRows(store, true, MAX_SOURCE_ROWS))
        rows.push_back({*r.name, valuesOf(r.mag), valuesOf(r.phase), r.component});
      break;
    case 1:
      rows.push_back({"Combined", p.zMag.data(), p.zPhase.data()});
      // Every curve owner gets a row even without curves; such a row writes no data lines.
      components(store.curveOwners, [](TComponentBase* c, TExportRow& r) {
        r.second = valuesOf(c->zCurveMag), r.third = valuesOf(c->zCurvePhase);
        return true;
      });
      break;
    case 2:
      rows.push_back({"Node difference", p.tfMag.data(), p.tfPhase.data()});
      components(store.drivers, [](TComponentBase* c, TExportRow& r) {
        r.second = valuesOf(c->gCurveMag), r.third = valuesOf(c->gCurvePhase);
        return true;
      });
      break;
    case 3:
      rows.push_back({"Combined", p.hGroupDelay.data()});
      for (const TRadiatorRow& r : radiatorRows(store, false, MAX_SOURCE_ROWS))
        rows.push_back({*r.name, valuesOf(r.groupDelay), nullptr, r.component});
      break;
    case 5:
      // These rows have no component, so they never enter sourceTable.
      for (auto& probe : s.voltageProbes)
        if (probe->show && probe->valid) rows.push_back({probe->curve->name, probe->values});
      break;
    case 6:
      components(store.sources, [](TComponentBase* c, TExportRow& r) {
        r.second = valuesOf(c->cCurve);
        return true;
      });
      break;
    case 7:
      // Components without a cone-excursion curve get no row and no place in the list.
      components(store.all, [](TComponentBase* c, TExportRow& r) {
        r.second = valuesOf(c->graphCurve(TGraphCurve::coneExcursion, 0));
        return r.second != nullptr;
      });
      break;
    // Type 4 and unknown types give no rows.
    default: break;
  }
  return rows;
}

void writeExport(TextFile& f, const TExportItem& e, TGenFilter& p) {
  // Types above 7 have no QUANTITY entry.
  if (!p.settings || e.type > 7) return;
  const TGenSettings& S = *p.settings;
  const Quantity& q = QUANTITY[e.type];
  const int N = getNumPoints();
  // The working range writes every grid point, and the display range narrows start and end.
  int start = 0, end = N;
  if (e.workingRange == 0) displayRows(S, N, start, end);
  const double* x = S.freq;
  const double* second = nullptr;
  const double* third = nullptr;
  if (e.type == TIME_DOMAIN) {
    const auto& td = S.timeDomain;
    start = 0;
    // The working range writes td.N_ points and the display range td.ND, either clamped to the
    // shorter of values and timeAxis so indexing stays in bounds.
    end = e.workingRange ? td.N_ : td.ND;
    end = std::clamp(end, 0, int(std::min(td.values.size(), td.timeAxis.size())));
    x = td.timeAxis.data();
    second = td.values.data();
  } else {
    const std::vector<TExportRow> rows = exportRows(e.type, p);
    // A sub-item outside the rows leaves second null: Matlab form then writes only the headers and
    // the closing bracket.
    if (e.subItem >= 0 && e.subItem < int(rows.size())) {
      second = rows[std::size_t(e.subItem)].second;
      third = rows[std::size_t(e.subItem)].third;
    }
  }
  const bool matlab = e.format == 1;
  if (matlab)
    for (const char* h : q.header) f.line("%s", h);
  if (second)
    for (int i = start; i < end; ++i) {
      if (third)
        f.line(q.row, x[i], second[i], third[i]);
      else
        f.line(q.row, x[i], second[i]);
    }
  if (matlab) f.line("];");
  // Off-axis blocks follow only for SPL sub-item 1, "Combined with off axis".
  if (e.type != 0 || e.subItem != 1) return;
  for (const auto& o : S.overlays) {
    // Hidden overlays and those with both angles 0 are skipped.
    if (!o->show || (o->phiX == 0 && o->phiY == 0)) continue;
    if (matlab) {
      f.line("%s", SPL_HEADER[0]);
      f.line("SourceDesc='H(f) + Excess phase,  Off axis %2.1f,%2.1f ';", o->phiX, o->phiY);
      f.line("%s", SPL_HEADER[2]);
      f.line("TraFct=[");
    } else {
      // For example, "## EXTENDED DATA ## OFF AXIS 30.0,0.0".
      f.line("## EXTENDED DATA ## OFF AXIS %2.1f,%2.1f", o->phiX, o->phiY);
    }
    // Overlays use the main curve's start and end, so the display range narrows them too.
    for (int i = start; i < end; ++i) f.line(SPL_ROW, S.freq[i], o->magnitude[i], o->phase[i]);
    if (matlab) f.line("];");
  }
}

// ---- the window ---------------------------------------------------------------

const char* const TExpItem::QUANTITIES[8] = {"Sound pressure level [dB,deg]",
                                             "Impedance [ohm]",
                                             "Transfer function [dB,deg]",
                                             "Groupdelay [ms]",
                                             "Time domain response",
                                             "Voltage [V]",
                                             "Current [A]",
                                             "Cone excursion [mm]"};

// Builds the controls, connects each one to its handler, then resets the sub-item and fills every
// control from the main window's choices.
TExpItem::TExpItem(QWidget* owner, TTrevumMainForm* mainForm) : QDialog(owner, Qt::Tool), mainForm(mainForm) {
  setObjectName("ExpItem");
  setWindowTitle("Export data");
  auto* l = new QVBoxLayout(this);
  exportItem = new QComboBox(this);
  exportItem->setObjectName("exportItem");
  for (const char* t : QUANTITIES) exportItem->addItem(t);
  exportSubItem = new QComboBox(this);
  exportSubItem->setObjectName("exportSubItem");
  rangeGroup = new QGroupBox("Data range", this);
  rangeGroup->setObjectName("rangeGroup");
  auto* rl = new QVBoxLayout(rangeGroup);
  rangeWorking = new QRadioButton("Working range", rangeGroup);
  rangeWorking->setObjectName("rangeWorking");
  rangeDisplay = new QRadioButton("Display range", rangeGroup);
  rangeDisplay->setObjectName("rangeDisplay");
  rl->addWidget(rangeWorking);
  rl->addWidget(rangeDisplay);
  exportFormat = new QComboBox(this);
  exportFormat->setObjectName("exportFormat");
  exportFormat->addItems({"Simple", "Matlab"});
  auto button = [this](const char* name, const char* text, const char* color) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setStyleSheet(QString("font-weight: bold; color: %1;").arg(color));
    return b;
  };
  ExportBtn = button("ExportBtn", "Export...", "navy");
  OKBtn = button("OKBtn", "OK", "green");
  for (QWidget* w :
       std::initializer_list<QWidget*>{exportItem, exportSubItem, rangeGroup, exportFormat, ExportBtn, OKBtn})
    l->addWidget(w);

  connect(exportItem, &QComboBox::currentIndexChanged, this, [this](int) { exportItemChange(); });
  connect(exportSubItem, &QComboBox::currentIndexChanged, this, [this](int) { exportSubItemChange(); });
  connect(exportFormat, &QComboBox::currentIndexChanged, this, [this](int) { exportFormatChange(); });
  connect(rangeWorking, &QRadioButton::clicked, this, [this] { rangeWorkingClick(); });
  connect(rangeDisplay, &QRadioButton::clicked, this, [this] { rangeDisplayClick(); });
  connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });

  // Reset on each opening, because the rows are rebuilt from the current project and an old index
  // may point at another row.
  choices().subItem = 0;
  fillSubItems();
}

// The window keeps no copy of the choices, so they outlast it.
TExportItem& TExpItem::choices() const { return *mainForm->exportItem; }

void TExpItem::fillSubItems() {
  TExportItem& e = choices();
  // The setters below raise index-changed signals, and filling_ stops the handlers from writing
  // them back; exportItemChange would otherwise reset the sub-item and refill again.
  filling_ = true;
  exportItem->setCurrentIndex(std::min<int>(e.type, 7));
  exportFormat->setCurrentIndex(e.format == 1 ? 1 : 0);
  (e.workingRange == 1 ? rangeWorking : rangeDisplay)->setChecked(true);
  sourceTable.clear();
  exportSubItem->clear();
  // Time domain has no sub-items, so the list is hidden for type 4.
  exportSubItem->setVisible(e.type != TIME_DOMAIN);
  if (mainForm->currentProject)
    for (const TExportRow& r : exportRows(e.type, *mainForm->currentProject)) {
      exportSubItem->addItem(QString::fromStdString(r.text));
      // sourceTable holds only component rows, so its index can differ from the list's index when
      // Combined or probe rows come first.
      if (r.component) sourceTable.push_back(r.component);
    }
  sourceCount = int(sourceTable.size());
  // A stored sub-item past the end selects nothing, and writeExport then writes no data lines.
  exportSubItem->setCurrentIndex(e.subItem < exportSubItem->count() ? e.subItem : -1);
  filling_ = false;
}

void TExpItem::exportItemChange() {
  if (filling_) return;
  // An empty selection reports -1, and max turns that into type 0.
  choices().type = std::uint8_t(std::max(0, exportItem->currentIndex()));
  choices().subItem = 0;
  fillSubItems();
}

void TExpItem::exportSubItemChange() {
  if (!filling_) choices().subItem = exportSubItem->currentIndex();
}

void TExpItem::exportFormatChange() {
  if (!filling_) choices().format = std::uint8_t(std::max(0, exportFormat->currentIndex()));
}

// No filling_ guard is needed here: setChecked does not emit clicked.
void TExpItem::rangeWorkingClick() { choices().workingRange = 1; }
void TExpItem::rangeDisplayClick() { choices().workingRange = 0; }

void TExpItem::ExportBtnClick() {
  FileDialogCall call;
  call.kind = FileDialogCall::Save;
  call.defaultExt = "txt";
  call.filter = "Trevum 6.0 export data (*.txt)|*.txt|All files (*.*)|*.*";
  const std::optional<std::string> path = chooseFile(call);
  // A cancelled dialog or no open project writes nothing.
  if (!path || !mainForm->currentProject) return;
  writeExportFile(*path, [&](TextFile& f) { writeExport(f, choices(), *mainForm->currentProject); });
}

void TTrevumMainForm::showExportDialog() {
  // exec runs the window modally, and it is destroyed when this call returns.
  TExpItem window(this, this);
  window.exec();
}

}  // namespace trevum
