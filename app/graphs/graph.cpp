/*
 * Implements the graphs window: one tab per plot plus a polar-map tab, with each plot sheet
 * holding a Clone box and an image widget. Before drawing, mouse moves and presses, and bitmap
 * export, bind loads the main form's record for that plot into the plot object, so curves, x range
 * and frequency grid come from the current project. A Clone box posts CHANGE_GRAPH_CLONE, which
 * opens or closes a separate TSGraph showing the same plot. redraw refreshes the visible page and
 * every open clone. ready keeps the handlers idle until construction sets it and once destruction
 * clears it.
 */
#include "app/graphs/graph.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/graphs/polarmap.h"
#include "app/graphs/sgraph.h"
#include "app/shell/mainform.h"
#include "app/shell/windowsettings.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "platform/dialogs.h"
#include "platform/imagewidget.h"
#include "platform/printer.h"
#include "platform/textfile.h"
#include "plot/plotpolar.h"
#include "plot/plotxy.h"
#include "widgets/icheckbox.h"

namespace trevum {

namespace {

// Fixed description of one plot tab: the object names of its widgets, the tab caption, the x unit,
// and the layer and unit the constructor writes into the main form's left and right curve sets. A
// layer of -1 leaves that set untouched.
struct PageDef {
  const char* sheet;
  const char* caption;
  const char* image;
  const char* cloneBox;
  const char* xUnit;
  int leftLayer;  // -1: no set made here
  const char* leftUnit;
  int rightLayer;
  const char* rightUnit;
};

// Read as PAGES[i] for plot i, so the order of the entries is the plot numbering that plots,
// images, cloneBoxes and CAPTIONS share.
const PageDef PAGES[TGraph::NUM_PLOTS] = {
    {"SPL", "SPL mag", "SPL_Image", "cloneSPLgraphC", "Hz", 2, "dB", 1, "deg"},
    {"Phase", "SPL phase", "Phase_Image", "clonePhaseGraphC", "Hz", 2, "deg", -1, ""},
    {"Impedance", "Impedance", "Impedance_Image", "cloneImpedanceGraphC", "Hz", 2, "Ohm", 1, "deg"},
    {"Voltage", "Voltage", "Voltage_Image", "cloneVoltagegraphC", "Hz", 2, "Veff", -1, ""},
    {"Current", "Current", "Current_Image", "cloneCurrentgraphC", "Hz", 2, "A", -1, ""},
    {"Xfer", "Xfer func", "Xfer_Image", "cloneXferGraphC", "Hz", 2, "dB", 1, "deg"},
    {"GroupDelay", "Group delay", "GroupDelay_Image", "cloneGroupDelayGraphC", "Hz", 2, "ms", -1, ""},
    {"ConeEx", "Cone excursion", "ConeEx_Image", "cloneConeExGraphC", "Hz", 2, "mm p-p", -1, ""},
    {"AirSpeed", "Air speed", "AirSpeed_Image", "cloneAirSpeedGraphC", "Hz", 2, "m/s", -1, ""},
    {"Impulse", "Time domain", "Impulse_Image", "cloneImpulseStepGraphC", "ms", -1, "", -1, ""},
    {"Equalizer", "Equalizer", "Equalizer_Image", "cloneEqualizerGraphC", "Hz", -1, "", -1, ""},
    {"OffAxisOverlay", "Off axis, overlay", "OffAxisOverlay_Image", "cloneOffAxisOverlayGraphC", "Hz", 2, "dB", -1,
     ""},
    {"OffAxisSurface", "Off axis, surface", "OffAxisSurface_Image", "cloneOffAxisSurfaceGraphC", "Hz", -1, "", -1,
     ""},
    {"Polar", "Polar plot", "Polar_Image", "clonePolarPlotGraphC", "", -1, "", -1, ""},
    {"Zth", "Throat Z", "Zth_Image", "cloneThroatZGraphC", "Hz", 2, "", -1, ""},
    {"Pressure", "In-box pressure", "Pressure_Image", "clonePressureGraphC", "Hz", 2, "dB Pa", -1, ""},
};

// Tabs shown exactly while their plot's left set holds a first curve.
constexpr int CURVE_TABS[] = {PLOT_THROAT_IMPEDANCE, PLOT_CONE_EXCURSION, PLOT_AIR_SPEED, PLOT_BOX_PRESSURE};
// Tab indices of the Equalizer and Off axis, surface entries in PAGES. buildForm hides both tabs,
// and redraw hides the surface tab again on every call.
constexpr int EQUALIZER = 10, OFF_AXIS_SURFACE = 12;

// Where the clone box and the image sit on a sheet.
constexpr int IMAGE_LEFT = 4, IMAGE_TOP = 22;

}  // namespace

// The two single-blank entries belong to the equalizer and off-axis surface pages, whose tabs are
// kept hidden.
const char* const TGraph::CAPTIONS[NUM_PLOTS] = {"Sound pressure level",
                                                 "Phase",
                                                 "Impedance",
                                                 "Voltage",
                                                 "Current",
                                                 "Transfer function",
                                                 "Group delay",
                                                 "Cone excursion",
                                                 "Air speed",
                                                 "Impulse/step (time domain response)",
                                                 " ",
                                                 "Off axis response (overlay)",
                                                 " ",
                                                 "Polar plot",
                                                 "Horn throat impedance",
                                                 "In-box pressure"};

TGraph::TGraph(TTrevumMainForm* mainForm) : QMainWindow(mainForm, Qt::Window), mainForm(mainForm) {
  setObjectName("Graph");
  setWindowTitle("Graphs");
  // It refuses to close, so the program ends with the main window alone.
  setAttribute(Qt::WA_QuitOnClose, false);
  setMinimumSize(400, 300);
  setMaximumSize(1000, 800);
  // The polar page gets a polar plot and every other page an XY plot, all sized to the world space
  // of WORLD_WIDTH by WORLD_HEIGHT.
  for (int i = 0; i < NUM_PLOTS; ++i) {
    if (i == PLOT_POLAR) plots[i] = std::make_unique<TPlotPolar>(WORLD_WIDTH, WORLD_HEIGHT);
    else plots[i] = std::make_unique<TPlotXY>(WORLD_WIDTH, WORLD_HEIGHT);
  }
  // Set before the form is built and the first pages are drawn. redraw at the end of construction,
  // and SizeChanged or TabChanged if their events arrive meanwhile, would otherwise return at
  // once.
  ready = true;
  buildForm();
  for (int i = 0; i < NUM_PLOTS; ++i) {
    cloneFlags[i] = false;
    // Each Clone box keeps its tick in cloneFlags[i] and posts WM_VALUE_CHANGED with
    // CHANGE_GRAPH_CLONE and i as lParam. handleMessage passes these to cloneChanged.
    cloneBoxes[i]->setRef(&cloneFlags[i]);
    cloneBoxes[i]->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_GRAPH_CLONE, i);
    clones[i] = nullptr;
    plots[i]->xUnit = PAGES[i].xUnit;
  }
  // The time-domain page uses a linear x axis in ms; the frequency pages keep their logarithmic
  // axis.
  plots[PLOT_TIME_DOMAIN]->logX = false;
  setSettings();
  for (int i = 0; i < NUM_PLOTS; ++i) {
    const PageDef& d = PAGES[i];
    if (d.leftLayer >= 0) {
      mainForm->leftSets[i].layer = d.leftLayer;
      mainForm->leftSets[i].unit = d.leftUnit;
    }
    if (d.rightLayer >= 0) {
      mainForm->rightSets[i].layer = d.rightLayer;
      mainForm->rightSets[i].unit = d.rightUnit;
    }
  }
  // Each image is drawn once, so every plot is bound to its canvas at its first size. After that,
  // bindTo redraws only when the canvas or the device size differs.
  for (int i = 0; i < NUM_PLOTS; ++i) drawInto(i, *images[i]);
  redraw();
  // redraw above has already run, so these tabs end construction visible. A later redraw can hide
  // PLOT_BOX_PRESSURE again, because it is also one of the CURVE_TABS.
  for (int page : {int(PLOT_POLAR), POLAR_MAP_PAGE, int(PLOT_VOLTAGE), int(PLOT_CURRENT), int(PLOT_BOX_PRESSURE)})
    GraphPage->setTabVisible(page, true);
  // The menu and status bar heights are added so the tab area itself starts at about 600 by 400.
  resize(600, 400 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
}

TGraph::~TGraph() {
  // Cleared first, so cloneChanged or a redraw reached while the clones go does nothing.
  ready = false;
  // The separate windows show our plots: they go first.
  for (int i = 0; i < NUM_PLOTS; ++i) {
    TSGraph* w = clones[i];
    // The slot and the flag are cleared before the delete, so nothing reached during the clone's
    // destruction finds its pointer.
    clones[i] = nullptr;
    cloneFlags[i] = false;
    delete w;
  }
}

void TGraph::buildForm() {
  QMenuBar* bar = menuBar();
  // Adds one top-level action to the menu bar. The pointer-to-member lets each entry call a
  // different TGraph method through the same lambda shape.
  auto add = [&](const char* name, const char* text, const char* hint, void (TGraph::*slot)()) {
    QAction* a = bar->addAction(text);
    a->setObjectName(name);
    if (hint) a->setToolTip(hint), a->setStatusTip(hint);
    connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
  };
  add("menuPrint", "Print", nullptr, &TGraph::menuPrintClick);
  add("menuCopy", "Copy", nullptr, &TGraph::menuCopyClick);
  add("exportData", "Export", nullptr, &TGraph::exportDataClick);
  add("showMainform", "Main form", "Bring main form to front", &TGraph::showMainformClick);
  add("showSchema", "Schema", "Bring schema to front", &TGraph::showSchemaClick);

  // The panel returned here is the one that showPanel writes and statusText reads.
  statusPanel0 = addStatusPanels(statusBar());

  GraphPage = new QTabWidget(this);
  GraphPage->setObjectName("GraphPage");
  GraphPage->setMouseTracking(true);
  // The tab widget and each sheet are filtered. Mouse moves over them clear the readout, and a
  // resize of the shown sheet runs SizeChanged.
  GraphPage->installEventFilter(this);
  setCentralWidget(GraphPage);
  for (int i = 0; i < NUM_PLOTS; ++i) {
    const PageDef& d = PAGES[i];
    auto* sheet = new QWidget;
    sheet->setObjectName(d.sheet);
    sheet->setMouseTracking(true);
    sheet->installEventFilter(this);
    auto* box = new TICheckBox(sheet, d.cloneBox);
    box->setText("Clone");
    box->move(IMAGE_LEFT, 2);
    auto* image = new TImageWidget(sheet);
    image->setObjectName(d.image);
    image->move(IMAGE_LEFT, IMAGE_TOP);
    image->resize(560, 300);
    image->onMouseMove = [this](int shift, int x, int y) { Cursor(shift, x, y); };
    // Press and release carry the page they were made on. mouseDown and mouseUp drop them unless
    // that page is still the active one.
    image->onMouseDown = [this, i](int button, int shift, int x, int y) { mouseDown(i, button, shift, x, y); };
    image->onMouseUp = [this, i](int, int, int, int) { mouseUp(i); };
    sheets[i] = sheet;
    cloneBoxes[i] = box;
    images[i] = image;
    GraphPage->addTab(sheet, d.caption);
  }
  auto* mapSheet = new QWidget;
  mapSheet->setObjectName("PolarMap");
  PolarMapPage = new TPolarMapPage(mainForm, mapSheet);
  PolarMapPage->setObjectName("PolarMapPage");
  PolarMapPage->showStatus = [this](const std::string& s) { showPanel(s); };
  // The map page has no fixed geometry of its own: a layout makes it fill the tab.
  auto* mapLayout = new QVBoxLayout(mapSheet);
  mapLayout->setContentsMargins(0, 0, 0, 0);
  mapLayout->addWidget(PolarMapPage);
  GraphPage->addTab(mapSheet, "Polar map");
  // The equalizer and off-axis surface tabs start hidden.
  GraphPage->setTabVisible(EQUALIZER, false);
  GraphPage->setTabVisible(OFF_AXIS_SURFACE, false);
  // Connected only after every tab exists, so adding the tabs calls no TabChanged.
  connect(GraphPage, &QTabWidget::currentChanged, this, [this](int page) { TabChanged(page); });
}

bool TGraph::event(QEvent* e) {
  if (dispatchMessageEvent(e, this)) return true;
  return QMainWindow::event(e);
}

std::intptr_t TGraph::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  // wParam is tested as a flag set. lParam is the plot index given to setNotifyParent.
  if (msg == WM_VALUE_CHANGED && (wParam & CHANGE_GRAPH_CLONE)) cloneChanged(lParam);
  return 0;
}

bool TGraph::eventFilter(QObject* watched, QEvent* e) {
  // A move over the tab widget or a bare sheet clears the readout. Moves over an image update it
  // through Cursor.
  if (e->type() == QEvent::MouseMove) NoCursor();
  // Only the shown page is laid out when the window changes size; the others
  // keep their old size until they are shown.
  if (e->type() == QEvent::Resize && watched == GraphPage->currentWidget()) SizeChanged();
  return QMainWindow::eventFilter(watched, e);
}

void TGraph::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  SizeChanged();
}

// True lets a close proceed: a close by the user is refused, and any other close is allowed.
bool TGraph::FormCloseQuery(bool byUser) const { return !byUser; }

void TGraph::closeEvent(QCloseEvent* e) {
  // Only the window system's close (the user's) is spontaneous; the program's
  // end closes every window and must not be cancelled here.
  if (!FormCloseQuery(e->spontaneous())) e->ignore();
}

// ---- the plots --------------------------------------------------------------

TPlotXYBase& TGraph::bind(int i) {
  // Copies the main form's record for plot i into the plot object: text and legend boxes, left and
  // right curve sets, x range and log y. Because every caller binds first, a replaced project's
  // curves are not shown.
  TPlotXYBase& p = *plots[i];
  const TMainFormBase::TPlotRecord& r = mainForm->plots[i];
  p.setBoxes(r.legendBox, r.textBox, r.text);
  p.curves[0] = r.left;
  p.curves[1] = r.right;
  p.fLow = r.xMin;
  p.fHigh = r.xMax;
  p.logY = r.logarithmic;
  // The polar and time-domain curves run over their own axes, never over the grid.
  const bool ownAxis = i == PLOT_POLAR || i == PLOT_TIME_DOMAIN;
  const TGenSettings* s = mainForm->currentSettings();
  // The record's own x array wins. Otherwise the frequency plots use the settings' grid, while the
  // polar and time-domain plots, or a missing settings object, get none. With no x values both
  // curve sets are cleared, so nothing is drawn against a missing axis.
  p.freq = r.xValues ? r.xValues : (ownAxis || !s) ? nullptr : s->freq;
  if (!p.freq) p.curves = {};
  return p;
}

TPlotXYBase& TGraph::bindTo(int i, TImageWidget& image) {
  TPlotXYBase& p = bind(i);
  TImageCanvas& c = image.canvas();
  const TSize s = c.deviceSize();
  // A full redraw happens only when the plot last drew on another canvas or at another device
  // size, for example after a resize. Mouse handling then works in the image's current
  // coordinates.
  if (p.canvas != &c || p.deviceWidth != s.cx || p.deviceHeight != s.cy) drawInto(i, image);
  return p;
}

// What an empty plot of these pages needs before it shows anything.
const char* TGraph::emptyPlotHint(int i) {
  switch (i) {
    case PLOT_VOLTAGE: return "No voltage to show: tick a probe on the \"Voltage/Current\" page of Settings.";
    case PLOT_CURRENT: return "No current to show: tick a source on the \"Voltage/Current\" page of Settings.";
    case PLOT_POLAR: return "No polar curve to show: tick \"Enable\" and a frequency on the \"Polar\" page of Settings.";
    default: return nullptr;
  }
}

void TGraph::drawInto(int i, TImageWidget& image) {
  TPlotXYBase& p = bind(i);
  p.drawToImage(image.canvas());
  // The hint is drawn only when the left set has no first curve, centred horizontally at 45% of
  // the plot's height.
  if (const char* hint = emptyPlotHint(i); hint && !(p.curves[0] && p.curves[0]->curves[0])) {
    TCanvas& c = image.canvas();
    c.textAlign = TA_CENTER | TA_TOP;
    c.textOut(int(p.worldWidth / 2), int(p.worldHeight * 0.45), hint);
  }
  image.refresh();
}

int TGraph::activePage() const { return GraphPage->currentIndex(); }
void TGraph::setActivePage(int page) { GraphPage->setCurrentIndex(page); }

std::string TGraph::statusText() const { return statusPanel0->text().toStdString(); }

void TGraph::showPanel(const std::string& text) {
  panel_ = text;
  statusPanel0->setText(QString::fromStdString(text));
}

void TGraph::setSettings() {
  const TGenSettings* s = mainForm->currentSettings();
  mainForm->callLog.note("TGraph::setSettings");
  // Without settings, each plot keeps its previous legend and call-out flags.
  if (!s) return;
  for (auto& p : plots) {
    p->showLegend = s->showLegends;
    p->showTextBox = s->showCallouts;
  }
}

void TGraph::redraw() {
  mainForm->callLog.note("TGraph::redraw");
  if (!ready) return;
  for (int i : CURVE_TABS) {
    const TCurves* set = mainForm->plots[i].left;
    GraphPage->setTabVisible(i, set && set->curves[0]);
  }
  GraphPage->setTabVisible(OFF_AXIS_SURFACE, false);
  const int page = activePage();
  // Only the visible page is drawn here; TabChanged draws the others when they are selected. Open
  // clones are separate windows, so each is redrawn.
  if (page == POLAR_MAP_PAGE) PolarMapPage->drawActive();
  else if (page >= 0 && page < NUM_PLOTS) drawInto(page, *images[page]);
  for (int i = 0; i < NUM_PLOTS; ++i)
    if (clones[i]) clones[i]->draw();
}

void TGraph::repaintActive() {
  const int page = activePage();
  if (page >= 0 && page < NUM_PLOTS) images[page]->repaint();
}

void TGraph::TabChanged(int page) {
  if (!ready) return;
  if (page >= 0 && page < NUM_PLOTS) drawInto(page, *images[page]);
  else if (page == POLAR_MAP_PAGE) PolarMapPage->drawActive();
}

void TGraph::SizeChanged() {
  if (!ready) return;
  // Every page has the size of the shown one: the hidden ones are resized
  // only when they are shown.
  const QWidget* shown = GraphPage->currentWidget();
  // With no current tab, the first sheet's size is used.
  const QSize sheet = (shown ? shown : sheets[0])->size();
  // Subtracts the image's left and top offsets plus an 8-pixel margin. A 600 by 350 sheet gives
  // 588 by 320, and max keeps each side at least 1.
  const int w = std::max(1, sheet.width() - IMAGE_LEFT - 8), h = std::max(1, sheet.height() - IMAGE_TOP - 8);
  const int page = activePage();
  for (int i = 0; i < NUM_PLOTS; ++i) {
    images[i]->resize(w, h);
    if (i == page) {
      drawInto(i, *images[i]);
    } else {
      // Hidden pages only have their canvas prepared at the new size instead of a full draw;
      // TabChanged draws them when they are shown.
      plots[i]->prepareImage(images[i]->canvas());
      images[i]->refresh();
    }
  }
}

// ---- mouse ------------------------------------------------------------------

void TGraph::Cursor(int shift, int x, int y) {
  const int page = activePage();
  if (page < 0 || page >= NUM_PLOTS) return;
  // The current panel text is passed to the plot's mouseMove, which may rewrite it, and the result
  // becomes the new panel text.
  std::string text = panel_;
  bindTo(page, *images[page]).mouseMove(shift, x, y, &images[page]->canvas(), &text);
  showPanel(text);
}

void TGraph::NoCursor() { showPanel(""); }

void TGraph::mouseDown(int page, int button, int shift, int x, int y) {
  if (page != activePage() || page < 0 || page >= NUM_PLOTS) return;
  bindTo(page, *images[page]).mouseDown(mainForm, mainForm->handle(), button, shift, x, y, &images[page]->canvas(), images[page]);
  // After a right press the readout is refreshed at the same point, except on the polar page.
  if (button == kButtonRight && page != PLOT_POLAR) Cursor(shift, x, y);
  images[page]->refresh();
}

void TGraph::mouseUp(int page) {
  if (page != activePage() || page < 0 || page >= NUM_PLOTS) return;
  plots[page]->mouseUp();
}

// ---- separate windows ---------------------------------------------------------

void TGraph::cloneChanged(std::intptr_t plot) {
  if (!ready || plot < 0 || plot >= NUM_PLOTS) return;
  const int i = int(plot);
  // When ticked, it opens at most one TSGraph per plot, placed 30 pixels right of and below this
  // window; a tick while one is open does nothing. When unticked, it closes that window and
  // forgets it.
  if (cloneFlags[i]) {
    if (clones[i]) return;
    auto* w = new TSGraph(mainForm, i, this);
    w->move(x() + 30, y() + 30);
    clones[i] = w;
    w->show();
    w->draw();
  } else if (TSGraph* w = clones[i]) {
    w->close();
    clones[i] = nullptr;
  }
}

// ---- print, copy and the other commands --------------------------------------

QImage TGraph::activeBitmap(int width, int height) {
  const int page = activePage();
  // The polar map draws into its own image, so the requested size applies only to plot pages. Any
  // other index returns the undrawn canvas of that size.
  if (page == POLAR_MAP_PAGE) {
    QImage map;
    PolarMapPage->drawActiveInto(map);
    return map;
  }
  TImageCanvas bitmap(width, height);
  if (page >= 0 && page < NUM_PLOTS) bind(page).drawToBitmap(bitmap);
  return bitmap.image();
}

void TGraph::menuPrintClick() {
  std::optional<PrintSetup> setup = choosePrinter();
  if (!setup) return;
  printPlotBitmap(*setup, activeBitmap(WORLD_WIDTH, WORLD_HEIGHT), activePage() == POLAR_MAP_PAGE ? 0.8 : 0.7);
}

void TGraph::menuCopyClick() {
  QImage bitmap = activeBitmap(COPY_WIDTH, COPY_HEIGHT);
  // A null image is not put on the clipboard.
  if (bitmap.isNull()) return;
  if (QClipboard* clip = QGuiApplication::clipboard()) clip->setImage(bitmap);
}

void TGraph::exportDataClick() {
  if (mainForm->currentProject) mainForm->currentProject->showExportDialog();
}

void TGraph::showMainformClick() {
  mainForm->raise();
  mainForm->activateWindow();
}

void TGraph::showSchemaClick() {
  if (!mainForm->schematic) return;
  mainForm->schematic->raise();
  mainForm->schematic->activateWindow();
}

void TGraph::writeSettings(TextFile& f) {
  // The four values of FILE_RELEASE are copied into release before writeWindowSettings stores them
  // with the window's settings under "GraphSettings".
  std::copy(FILE_RELEASE.v, FILE_RELEASE.v + 4, release);
  writeWindowSettings(f, "GraphSettings", release, *this);
}

}  // namespace trevum
