/*
 * Schematic editor window of the current project: an Edit tab with the component palette, a
 * Simulate tab with print, copy and eight store/recall areas, and a scrolled image of fixed size
 * below. All drawing goes into image_, an off-screen canvas that the image widget copies on paint.
 * draw repaints either fully through the project or, while parts are dragged or a new part is
 * previewed, quickly, by restoring damaged pixels from a second canvas that holds every part not
 * being moved. followProject runs at the start of draw, computeExtent and updateEditMode and
 * resets picks, drag state and placement whenever the current project changes. A 40 ms timer keeps
 * the page list in place and redraws when the scroll position changes.
 */
#include "app/schematic/schematic.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/graphs/graph.h"
#include "app/shell/mainform.h"
#include "app/shell/windowsettings.h"
#include "model/componentarray.h"
#include "model/driverset.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "model/group.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "widgets/placecontrols.h"
#include "widgets/wizardsite.h"

namespace trevum {

namespace {

// Pixels per grid cell: cell coordinates times SCALE give image pixels.
constexpr int SCALE = COMPONENT_SCALE;
// Store/recall areas are numbered 1 to STORE_SETS, and the button arrays are indexed by that
// number.
constexpr int STORE_SETS = 8;

// Parts numbered from here on are left out of the report.
constexpr int REPORT_NUMBERS = 1000;

constexpr const char* PALETTE_TABS[] = {"Passive", "Analog/digital", "Box/cabinet", "Other"};
constexpr int PALETTE_PAGES = int(std::size(PALETTE_TABS));

// Codes of the kinds whose traits pass `keep`, in the order `before` gives.
template <class Keep, class Before>
std::vector<int> kindsInOrder(Keep keep, Before before) {
  std::vector<int> codes;
  for (int code : componentCodes())
    if (keep(kindTraits(code))) codes.push_back(code);
  // stable_sort keeps the registry's order among kinds that compare equal.
  std::stable_sort(codes.begin(), codes.end(),
                   [&](int a, int b) { return before(kindTraits(a), kindTraits(b)); });
  return codes;
}

TRect unite(const TRect& a, const TRect& b) {
  // An empty rectangle (zero or negative width or height) counts as nothing, so uniting with it
  // gives the other.
  if (a.right <= a.left || a.bottom <= a.top) return b;
  if (b.right <= b.left || b.bottom <= b.top) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// A grid rectangle as the pixels a quick redraw restores around it.
TRect damagedPixels(const TRect& g) {
  // Cells to pixels with 100 pixels added on the top-left and 200 on the bottom-right, clipped at
  // 0: with a SCALE of s, cells 2 to 5 give pixels max(0, 2s-100) to 5s+200.
  return {std::max(0, g.left * SCALE - 100), std::max(0, g.top * SCALE - 100), g.right * SCALE + 200,
          g.bottom * SCALE + 200};
}

// Draws a group's active members (nested groups' members first), then c.
void drawWithMembers(TComponentBase* c, TCanvas& cv, bool editMode) {
  // Members are drawn before the group itself, so the group's own drawing lies on top of them.
  if (TComponentGroup* g = asGroup(c); g && g->activeSetting)
    for (TComponentBase* m = g->activeSetting->members; m; m = m->next) drawWithMembers(m, cv, editMode);
  c->draw(cv, editMode);
}

void addWithMembers(TComponentBase* c, std::unordered_set<TComponentBase*>& set) {
  // Collects the part and every nested active member, so none of them is drawn into the drag
  // background.
  set.insert(c);
  if (TComponentGroup* g = asGroup(c); g && g->activeSetting)
    for (TComponentBase* m = g->activeSetting->members; m; m = m->next) addWithMembers(m, set);
}

}  // namespace

// ---- the image ----------------------------------------------------------------

TSchematicImage::TSchematicImage(TSchematic* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setObjectName("Image");
  setFixedSize(TSchematic::IMAGE_WIDTH, TSchematic::IMAGE_HEIGHT);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSchematicImage::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QRect r = e->rect();
  // Only the damaged rectangle is copied from the canvas; the widget is opaque, so Qt paints no
  // background under it.
  p.drawImage(r, owner_->canvas().image(), r);
}

void TSchematicImage::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  owner_->ImageMouseDown(e->button(), e->modifiers(), at.x(), at.y());
}

void TSchematicImage::mouseMoveEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  owner_->ImageMouseMove(e->buttons(), at.x(), at.y());
}

void TSchematicImage::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  owner_->ImageMouseUp(e->button(), e->modifiers(), at.x(), at.y());
}

// ---- construction -------------------------------------------------------------

TSchematic::TSchematic(TTrevumMainForm* owner) : QWidget(owner, Qt::Window), mainForm(owner) {
  // The canvas is made first, because draw(true) below paints into it.
  image_ = std::make_unique<TImageCanvas>(IMAGE_WIDTH, IMAGE_HEIGHT);
  // Context menus open at an image position converted to screen coordinates.
  execMenu = [this](QMenu* menu, TPoint at) { menu->exec(Image->mapToGlobal(QPoint(at.x, at.y))); };
  buildForm();
  makeGridBitmap();
  draw(true);
  placePreview = nullptr;
  placeType = 0;
  image_->font.name = "Arial";
  selection.clear();
  selRect = {};
  dragAnchor = {};
  copyText.clear();
  moving = false;
  for (QToolButton* b : paletteButtons)
    if (b) b->setVisible(b->property("shown").toBool());
  Timer->start();
}

TSchematic::~TSchematic() {
  // The placement preview is owned by this window and deleted with it.
  delete placePreview;
  placePreview = nullptr;
}

void TSchematic::buildForm() {
  setObjectName("Schematic");
  setWindowTitle("Schema");
  // No close button, only the title and min/max buttons (see closeEvent).
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
  resize(1105, 764);
  move(0, 260);
  setMaximumSize(1936, 1200);
  setMinimumSize(160, 200);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  PageControl->setFixedHeight(84);
  auto* editTab = new QWidget;
  editTab->setObjectName("TabSheet1");
  auto* simulateTab = new QWidget;
  simulateTab->setObjectName("TabSheet2");
  PageControl->addTab(editTab, "Edit");
  PageControl->addTab(simulateTab, "Simulate");
  layout->addWidget(PageControl);

  auto* editLayout = new QVBoxLayout(editTab);
  editLayout->setContentsMargins(2, 2, 2, 2);
  PageControl1 = new QTabWidget(editTab);
  PageControl1->setObjectName("PageControl1");
  editLayout->addWidget(PageControl1);
  buildPalette();

  auto* simLayout = new QHBoxLayout(simulateTab);
  simLayout->setContentsMargins(4, 2, 4, 2);
  PrintBtn = controls::button(simulateTab, "PrintBtn", "Print", "Print schema", {});
  CopyBtn = controls::button(simulateTab, "CopyBtn", "Copy", "Copy schema to clipboard (bitmap format)", {});
  simLayout->addWidget(PrintBtn);
  simLayout->addWidget(CopyBtn);
  auto* group = new QGroupBox(simulateTab);
  recallGroup = group;
  group->setObjectName("recallGroup");
  group->setToolTip("Store/recall areas, saved with the project file");
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(1);
  for (int n = 1; n <= STORE_SETS; ++n) {
    auto* s = new QPushButton(QString("S%1").arg(n), group);
    s->setObjectName(QString("s%1Btn").arg(n));
    s->setStyleSheet("color: red; font-weight: bold");
    s->setFixedWidth(30);
    auto* r = new QPushButton(QString("R%1").arg(n), group);
    r->setObjectName(QString("r%1Btn").arg(n));
    r->setStyleSheet("color: blue; font-weight: bold");
    r->setFixedWidth(30);
    // Recall buttons stay disabled until draw finds the area used.
    r->setEnabled(false);
    grid->addWidget(s, 0, n - 1);
    grid->addWidget(r, 1, n - 1);
    storeButtons[n] = s;
    recallButtons[n] = r;
    connect(s, &QPushButton::clicked, this, [this, n] { storeVariant(n, true); });
    connect(r, &QPushButton::clicked, this, [this, n] { recallVariant(n); });
    // A right press empties the area.
    r->installEventFilter(this);
  }
  currentSetLabel = new QLabel(group);
  currentSetLabel->setObjectName("currentSet");
  QFont bold = currentSetLabel->font();
  bold.setBold(true);
  currentSetLabel->setFont(bold);
  // The set label spans both rows, after the last area column.
  grid->addWidget(currentSetLabel, 0, STORE_SETS, 2, 1);
  simLayout->addWidget(group);
  simLayout->addStretch();
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyBtnClick(); });

  auto* corner = new QWidget(PageControl);
  auto* cornerLayout = new QHBoxLayout(corner);
  cornerLayout->setContentsMargins(0, 0, 0, 0);
  showMainForm = controls::button(corner, "showMainForm", "Main form", "Bring main form to front", {});
  showGraph = controls::button(corner, "showGraph", "Graph", "Bring graph to front", {});
  cornerLayout->addWidget(showMainForm);
  cornerLayout->addWidget(showGraph);
  PageControl->setCornerWidget(corner, Qt::TopRightCorner);
  connect(showMainForm, &QPushButton::clicked, this, [this] { showMainFormClick(); });
  connect(showGraph, &QPushButton::clicked, this, [this] { showGraphClick(); });
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int) { PageControlChange(); });

  ScrollBox = new QScrollArea(this);
  ScrollBox->setObjectName("ScrollBox");
  Image = new TSchematicImage(this, nullptr);
  ScrollBox->setWidget(Image);
  ScrollBox->horizontalScrollBar()->setSingleStep(SCALE);
  ScrollBox->verticalScrollBar()->setSingleStep(SCALE);
  layout->addWidget(ScrollBox, 1);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  statusPanel = new QLabel(StatusBar);
  statusPanel->setFixedWidth(50);
  StatusBar->addWidget(statusPanel);
  dragCapPanel = new QLabel(StatusBar);
  dragCapPanel->setObjectName("dragCapPanel");
  StatusBar->addWidget(dragCapPanel, 1);
  StatusBar->installEventFilter(this);
  layout->addWidget(StatusBar);

  pageList = new QComboBox(this);
  pageList->setObjectName("pageList");
  pageList->setToolTip("Set schematic page");
  // The list shows pages from 1, while the project keeps the page from 0.
  for (int i = 1; i <= PAGES; ++i) pageList->addItem(QString::number(i));
  pageList->setFixedWidth(48);
  // activated fires only on the user's choice, not on setCurrentIndex; the open component popup is
  // closed before the page changes.
  connect(pageList, &QComboBox::activated, this, [this](int i) {
    pageListClick();
    pageListChange(i);
  });

  imageMenu = new QMenu(this);
  imageMenu->setObjectName("imageMenu");
  auto item = [this](const char* name, const char* caption) {
    QAction* a = imageMenu->addAction(caption);
    a->setObjectName(name);
    a->setEnabled(false);
    return a;
  };
  imageMenuRotate = item("imageMenuRotate", "Rotate");
  imageMenuCopy = item("imageMenuCopy", "Copy");
  imageMenuCut = item("imageMenuCut", "Cut");
  imageMenuPaste = item("imageMenuPaste", "Paste");
  imageMenuDelete = item("imageMenuDelete", "Delete");
  imageMenuGroup = item("imageMenuGroup", "Group");
  imageMenuUngroup = item("imageMenuUngroup", "Ungroup");
  QAction* insert1 = imageMenu->addMenu("Insert")->addAction("Passive HP/LP filter");
  connect(imageMenuRotate, &QAction::triggered, this, [this] { imageMenuRotateClick(); });
  connect(imageMenuDelete, &QAction::triggered, this, [this] { imageMenuDeleteClick(); });
  connect(imageMenuCopy, &QAction::triggered, this, [this] { imageMenuCopyClick(); });
  connect(imageMenuCut, &QAction::triggered, this, [this] { imageMenuCutClick(); });
  connect(imageMenuPaste, &QAction::triggered, this, [this] { imageMenuPasteClick(); });
  connect(imageMenuGroup, &QAction::triggered, this, [this] { imageMenuGroupClick(); });
  connect(imageMenuUngroup, &QAction::triggered, this, [this] { imageMenuUngroupClick(); });
  imageMenu2 = new QMenu(this);
  imageMenu2->setObjectName("imageMenu2");
  QAction* insert2 = imageMenu2->addMenu("Insert")->addAction("Passive HP/LP filter");
  // The Insert item of both menus runs the same wizard.
  for (QAction* a : {insert1, insert2}) connect(a, &QAction::triggered, this, [this] { imageMenuInsertPassiveHPLPClick(); });

  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  // A 40 ms period: the page-list placement and scroll check run about 25 times a second.
  Timer->setInterval(40);
  connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
}

void TSchematic::buildPalette() {
  QWidget* tabs[PALETTE_PAGES];
  QHBoxLayout* rows[PALETTE_PAGES];
  for (int t = 0; t < PALETTE_PAGES; ++t) {
    tabs[t] = new QWidget;
    rows[t] = new QHBoxLayout(tabs[t]);
    rows[t]->setContentsMargins(2, 1, 2, 1);
    rows[t]->setSpacing(2);
    PageControl1->addTab(tabs[t], PALETTE_TABS[t]);
  }
  // Each kind's button, as its traits place it.
  const std::vector<int> codes = kindsInOrder(
      [](const TKindTraits& t) { return t.palette.page >= 0 && t.palette.page < PALETTE_PAGES; },
      [](const TKindTraits& a, const TKindTraits& b) {
        return std::pair(a.palette.page, a.palette.order) < std::pair(b.palette.page, b.palette.order);
      });
  // Only kinds whose palette page is one of the tabs are here, sorted by page, then by order
  // within the page; each becomes a button on its page's row.
  for (int code : codes) {
    const TPaletteEntry& b = kindTraits(code).palette;
    auto* button = new QToolButton(tabs[b.page]);
    button->setObjectName(b.name);
    button->setText(b.caption);
    button->setToolTip(b.hint);
    button->setMinimumWidth(34);
    // The form keeps a few of them hidden until the window shows them.
    button->setProperty("shown", b.shown);
    button->setVisible(false);
    rows[b.page]->addWidget(button);
    // paletteButtons is indexed by kind code, and the clicked button passes its code to
    // startPlacing.
    paletteButtons[code] = button;
    connect(button, &QToolButton::clicked, this, [this, code] { startPlacing(code); });
  }
  for (QHBoxLayout* r : rows) r->addStretch();
}

void TSchematic::makeGridBitmap() {
  gridBitmap = QImage(GRID_TILE, GRID_TILE, QImage::Format_RGB32);
  gridBitmap.fill(Qt::white);
  // One grey dot every SCALE pixels; paintBackground repeats the tile over the area.
  for (int y = 0; y < GRID_TILE; y += SCALE)
    for (int x = 0; x < GRID_TILE; x += SCALE) gridBitmap.setPixel(x, y, qRgb(192, 192, 192));
}

// ---- small helpers ------------------------------------------------------------

TGenFilter* TSchematic::project() const { return mainForm ? mainForm->currentProject : nullptr; }

bool TSchematic::editMode() const {
  TGenFilter* p = project();
  return p && p->editMode;
}

void TSchematic::note(const char* call) const {
  if (mainForm) mainForm->callLog.note(call);
}

void TSchematic::setCaption() {
  TGenFilter* p = project();
  char text[40];
  // Page shown from 1; with no project the title reads page 1.
  std::snprintf(text, sizeof text, "Schema, page %d", (p ? p->page : 0) + 1);
  setWindowTitle(text);
}

void TSchematic::clearMultiSelection() {
  for (TComponentBase* c : selection) c->clearSelection();
  selection.clear();
}

bool TSchematic::anySelected() const {
  TGenFilter* p = project();
  if (!p) return false;
  // Looks at every part of the project, not just the multi-selection.
  for (TComponentBase* c : p->components->all)
    if (c->anySelected()) return true;
  return false;
}

void TSchematic::repaintImage() {
  note("TSchematic::repaintImage");
  Image->repaint();
}

// ---- drawing ------------------------------------------------------------------

void TSchematic::paintBackground(const TRect& r) {
  TImageCanvas& cv = *image_;
  // Grid dots only in edit mode and not during a move; otherwise the area is only filled.
  if (editMode() && !moving) {
    // Tiles start on whole tiles, so the dots stay on the grid at any scroll position.
    QPainter painter(&cv.image());
    // Rounded down to a tile boundary: with a tile of 40, a left of 130 starts at 120.
    const int x0 = r.left - r.left % GRID_TILE, y0 = r.top - r.top % GRID_TILE;
    for (int y = y0; y < r.bottom; y += GRID_TILE)
      for (int x = x0; x < r.right; x += GRID_TILE) painter.drawImage(x, y, gridBitmap);
  } else {
    cv.fillRect(r);
  }
}

void TSchematic::restoreFromBackground(const TRect& r) {
  // Clipped to the image; with no drag background yet, nothing is copied.
  const QRect q = QRect(r.left, r.top, r.width(), r.height()) & QRect(0, 0, IMAGE_WIDTH, IMAGE_HEIGHT);
  if (q.isEmpty() || !dragBackground) return;
  QPainter painter(&image_->image());
  // Source mode replaces pixels instead of blending them, so dragged parts drawn there before
  // disappear.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(q.topLeft(), dragBackground->image(), q);
}

void TSchematic::drawDraggedItems() {
  TGenFilter* p = project();
  // With a multi-selection its parts are drawn with their group members; without one, each part
  // that reports anySelected.
  if (!selection.empty()) {
    for (TComponentBase* c : selection) drawWithMembers(c, *image_, p->editMode);
  } else {
    for (TComponentBase* c : p->components->all)
      if (c->anySelected()) c->draw(*image_, p->editMode);
  }
}

bool TSchematic::draw(bool withGrid) {
  note("TSchematic::draw");
  TGenFilter* p = project();
  if (!p) return false;
  followProject();
  // The area buttons are refreshed from the project on every draw, with tool tips from the area
  // names.
  for (int n = 1; n <= STORE_SETS; ++n) {
    const QString name = QString::fromStdString(p->setNames[n]);
    storeButtons[n]->setToolTip(name);
    recallButtons[n]->setToolTip(name);
    // None while the optimizer steps the project.
    recallButtons[n]->setEnabled(p->setUsed[n] && !mainForm->optimizerRunning());
  }
  {
    const QSignalBlocker block(pageList);
    // Signals are blocked so setting the index does not run pageListChange; the page is clamped
    // into the list.
    pageList->setCurrentIndex(std::clamp(p->page, 0, PAGES - 1));
  }
  const int sx = ScrollBox->horizontalScrollBar()->value(), sy = ScrollBox->verticalScrollBar()->value();
  // Only the part of the image scrolled into view is painted.
  const TRect visible{sx, sy, sx + ScrollBox->width(), sy + ScrollBox->height()};
  TImageCanvas& cv = *image_;
  cv.bkMode = TRANSPARENT;

  const bool dragging = !selection.empty() || pinDragging || placePreview;
  if (dragging) {
    // While dragging, a redraw happens only when the mouse enters a new cell; otherwise draw
    // answers false and paints nothing.
    if (mouseCell == lastDrawnCell) return false;
    lastDrawnCell = mouseCell;
  }
  // A valid drag background means the canvas already holds the unmoved parts, so it is not
  // cleared.
  if (!dragBackgroundValid) {
    if (withGrid)
      paintBackground(visible);
    else
      cv.fillRect(visible);
  }

  // Quick path: picked parts or a pin being moved, or a placement preview; everything else redraws
  // the whole project.
  const bool quick = ((!selection.empty() || pinDragging) && moving) || placePreview;
  if (quick) {
    TRect damage;
    if (placePreview) {
      // An inverted rectangle that extendRectWithText grows to cover the part and its text.
      TRect g{10000, 10000, 0, 0};
      placePreview->extendRectWithText(g);
      damage = damagedPixels(g);
    } else if (!selection.empty()) {
      // selRect is already in pixels, so the margins are added without SCALE.
      damage = {std::max(0, selRect.left - 100), std::max(0, selRect.top - 100), selRect.right + 200,
                selRect.bottom + 200};
    } else {
      TRect g{10000, 10000, 0, 0};
      for (TComponentBase* c : p->components->all)
        if (c->anySelected()) c->extendRectWithText(g);
      damage = damagedPixels(g);
    }
    // First quick frame: every unmoved part is drawn once into the background canvas, and all of
    // it is copied to the image.
    if (!dragBackgroundValid) {
      dragBackgroundValid = true;
      // A second page of 9 MB, made by the first drag only.
      if (!dragBackground) dragBackground = std::make_unique<TImageCanvas>(IMAGE_WIDTH, IMAGE_HEIGHT);
      TImageCanvas& bg = *dragBackground;
      bg.image().fill(Qt::white);
      bg.bkMode = TRANSPARENT;
      std::unordered_set<TComponentBase*> moved;
      for (TComponentBase* c : p->components->all)
        if (c->anySelected()) addWithMembers(c, moved);
      for (TComponentBase* c : p->components->all)
        if (!moved.count(c)) c->draw(bg, p->editMode);
      restoreFromBackground({0, 0, IMAGE_WIDTH, IMAGE_HEIGHT});
    } else {
      // Later frames restore only the union of this frame's and the last frame's damage, which
      // erases the dragged parts at their old place and clears their new one.
      restoreFromBackground(unite(damage, lastDamage_));
    }
    drawDraggedItems();
    // Kept so the next frame also restores where the parts were drawn this time.
    lastDamage_ = damage;
  } else {
    // A full redraw drops the background, so the next drag rebuilds it from the current state.
    dragBackgroundValid = false;
    lastDamage_ = {};
    p->drawSchematic(cv, withGrid);
  }

  if (p->editMode) {
    // Edit mode shows the multi-selection frame; simulate mode shows the groups' box icons
    // instead.
    cv.drawFocusRect(selRect);
  } else {
    for (TComponentBase* c : p->components->topLevel)
      if (TComponentGroup* g = asGroup(c)) g->drawBoxIcon(cv);
  }
  Image->update();
  return true;
}

void TSchematic::computeExtent() {
  note("TSchematic::computeExtent");
  followProject();
  if (selection.empty()) {
    selRect = {};
    return;
  }
  TRect g{10000, 10000, 0, 0};
  for (TComponentBase* c : selection) c->extendRect(g, false);
  // Cells to pixels with one cell of margin on each side: cells 3 to 7 give pixels 2*SCALE to
  // 8*SCALE.
  selRect = {g.left * SCALE - SCALE, g.top * SCALE - SCALE, g.right * SCALE + SCALE, g.bottom * SCALE + SCALE};
}

// ---- pages, modes, timer --------------------------------------------------------

void TSchematic::pageListChange(int index) {
  TGenFilter* p = project();
  // An index outside the page list is ignored.
  if (!p || index < 0 || index >= PAGES) return;
  p->page = index;
  // Picks and the drag background belong to the page, so both are dropped before the extent and
  // the redraw.
  clearMultiSelection();
  dragBackgroundValid = false;
  computeExtent();
  draw(true);
  setCaption();
}

void TSchematic::pageListClick() {
  if (mainForm) mainForm->closeComponentDialog();
}

void TSchematic::StatusBarClick() {
  if (mainForm) mainForm->closeComponentDialog();
}

void TSchematic::mousePressEvent(QMouseEvent* e) {
  if (mainForm) mainForm->closeComponentDialog();
  QWidget::mousePressEvent(e);
}

bool TSchematic::eventFilter(QObject* watched, QEvent* e) {
  // A press anywhere on the status bar closes the open component popup; the event still goes on.
  if (watched == StatusBar && e->type() == QEvent::MouseButtonPress) StatusBarClick();
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
    for (int n = 1; n <= STORE_SETS; ++n) {
      // Only an enabled button (an area holding a copy) takes the press.
      if (watched != recallButtons[n] || !recallButtons[n]->isEnabled()) continue;
      // deleteVariant empties area n, and the press is consumed.
      deleteVariant(n);
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

bool TSchematic::event(QEvent* e) {
  if (dispatchMessageEvent(e, this)) return true;
  return QWidget::event(e);
}

// The user cannot close the window: it has no close button, and a close the
// window system asks for (a key or menu of the desktop) is refused. The
// program's own closing at exit goes through.
void TSchematic::closeEvent(QCloseEvent* e) {
  if (e->spontaneous())
    e->ignore();
  else
    e->accept();
}

void TSchematic::PageControlChange() {
  TGenFilter* p = project();
  if (!p) return;
  mainForm->closeComponentDialog();
  // Tab 0 is Edit and tab 1 Simulate; updateEditMode then sets up the chosen mode.
  p->editMode = PageControl->currentIndex() == 0;
  updateEditMode();
}

void TSchematic::followProject() {
  TGenFilter* p = project();
  if (p == shownProject_) return;
  // The placement, the picks and the drag background belong to the project
  // shown before; a closed project's parts are gone, so its picks are only forgotten.
  selection.clear();
  rubberBand = moving = pinDragging = false;
  dragBackgroundValid = false;
  if (placePreview) {
    bool open = false;
    // The preview's project counts as open only while it is still in the main window's project
    // list.
    for (TGenFilter* q = mainForm->projects; q && !open; q = q->next) open = q == placePreview->project;
    // A preview of a project already freed must not reach into it.
    if (!open) placePreview->project = nullptr;
  }
  endPlacing();
  // Recorded last, so the reset happens once per project change.
  shownProject_ = p;
}

void TSchematic::endPlacing() {
  placeType = 0;
  delete placePreview;
  placePreview = nullptr;
}

void TSchematic::updateEditMode() {
  note("TSchematic::updateEditMode");
  TGenFilter* p = project();
  if (!p) return;
  followProject();
  {
    const QSignalBlocker block(PageControl);
    // Blocked so that matching the tab to the mode does not run PageControlChange again.
    PageControl->setCurrentIndex(p->editMode ? 0 : 1);
  }
  // Edit mode hides the graph, clears the report, and closes and deletes the optimizer and
  // emulator windows.
  if (p->editMode) {
    if (mainForm->graph) mainForm->graph->hide();
    mainForm->RichEdit1->clear();
    if (mainForm->netOpt) {
      mainForm->netOpt->close();
      delete mainForm->netOpt;
      mainForm->netOpt = nullptr;
    }
    if (mainForm->emulatorDialog) {
      mainForm->emulatorDialog->close();
      delete mainForm->emulatorDialog;
      mainForm->emulatorDialog = nullptr;
    }
  } else {
    // Simulate mode: placement ends and picks are cleared, the project is computed, then the
    // graphs, report and open tool windows are refreshed from it.
    endPlacing();
    p->components->clearSelection();
    p->computeAll();
    mainForm->updateGraphs();
    updateReport();
    if (mainForm->graph) mainForm->graph->show();
    if (mainForm->netOpt) mainForm->netOpt->updateFromProject(false);
    if (mainForm->emulatorDialog) mainForm->emulatorDialog->updateControls();
  }
  selection.clear();
  computeExtent();
  draw(true);
  setCaption();
}

void TSchematic::setScroll(int x, int y) {
  ScrollBox->horizontalScrollBar()->setValue(x);
  ScrollBox->verticalScrollBar()->setValue(y);
}

void TSchematic::TimerTimer() {
  pageList->raise();
  // Kept 16 pixels inside the scroll area's bottom-right corner on every tick, above the image.
  pageList->move(ScrollBox->geometry().right() - pageList->width() - 16,
                 ScrollBox->geometry().bottom() - pageList->height() - 16);
  TGenFilter* p = project();
  if (!p) return;
  // The scroll position is stored in the project on every tick; a change since the last seen
  // position redraws, since draw paints only the visible area.
  p->scrollX = ScrollBox->horizontalScrollBar()->value();
  p->scrollY = ScrollBox->verticalScrollBar()->value();
  if (p->scrollX != scrollSeen.x || p->scrollY != scrollSeen.y) {
    scrollSeen = {p->scrollX, p->scrollY};
    draw(true);
  }
}

void TSchematic::showMainFormClick() {
  if (!mainForm) return;
  mainForm->show();
  mainForm->raise();
  mainForm->activateWindow();
}

void TSchematic::showGraphClick() {
  if (!mainForm || !mainForm->graph) return;
  mainForm->graph->show();
  mainForm->graph->raise();
  mainForm->graph->activateWindow();
}

void TSchematic::rebuildNetlist() {
  TGenFilter* p = project();
  if (!p) return;
  // The network is rebuilt from the parts, then the main window shows the modified state.
  p->rebuildNetwork();
  mainForm->updateModified();
}

// ---- report -------------------------------------------------------------------

void TSchematic::updateReport() {
  note("TSchematic::updateReport");
  TGenFilter* p = project();
  if (!p) return;
  {
    const QSignalBlocker block(pageList);
    pageList->setCurrentIndex(std::clamp(p->page, 0, PAGES - 1));
  }
  mainForm->RichEdit1->clear();
  // Kinds in their report order; a heading once before the first part of the kinds that share it.
  const std::vector<int> codes = kindsInOrder([](const TKindTraits& t) { return t.reportOrder > 0; },
                                              [](const TKindTraits& a, const TKindTraits& b) {
                                                return a.reportOrder < b.reportOrder;
                                              });
  // written carries over from one kind to the next, so kinds in a row with the same heading share
  // one heading, and a kind with no parts writes none.
  const char* written = nullptr;
  std::vector<TComponentBase*> kind;
  for (int code : codes) {
    kind.clear();
    // Parts numbered below 0 or from REPORT_NUMBERS on are left out.
    for (TComponentBase* c : p->components->all)
      if (c->type == code && c->num >= 0 && c->num < REPORT_NUMBERS) kind.push_back(c);
    // By number; parts of one number in list order.
    std::stable_sort(kind.begin(), kind.end(), [](auto* a, auto* b) { return a->num < b->num; });
    const char* heading = kindTraits(code).reportHeading;
    for (TComponentBase* c : kind) {
      if (heading && (!written || std::strcmp(heading, written) != 0)) mainForm->reportLine(heading);
      written = heading;
      c->report();
    }
  }
}

// ---- Copy, print, position block ----------------------------------------------

TSize TSchematic::fitSize() const {
  TGenFilter* p = project();
  int right = 1, bottom = 1;
  if (p) {
    for (TComponentBase* c : p->components->all) {
      // Only parts on the shown page count.
      if (c->page != p->page) continue;
      TRect g{10000, 10000, 0, 0};
      c->extendRect(g, false);
      // Both the part's cell extent and its pixel bounds in cells count; the size is at least one
      // cell.
      right = std::max({right, g.right, c->bounds.right / SCALE});
      bottom = std::max({bottom, g.bottom, c->bounds.bottom / SCALE});
    }
  }
  // A part far out (coordinates are clamped at a million cells) must not ask
  // for a bitmap of gigabytes: the image's own size is the most there is.
  return {std::min(right, IMAGE_WIDTH / SCALE) * SCALE, std::min(bottom, IMAGE_HEIGHT / SCALE) * SCALE};
}

TSize TSchematic::printSize(int printScale) const {
  switch (printScale) {
    // Print scales 1 to 4 are fixed sizes, 5 fits the parts, and any other value gives 1600 x
    // 1200.
    case 1: return {1200, 900};
    case 2: return {800, 600};
    case 3: return {528, 396};
    case 4: return {400, 300};
    case 5: return fitSize();
    default: return {1600, 1200};
  }
}

void TSchematic::drawPage(TImageCanvas& cv) {
  TGenFilter* p = project();
  const TSize s = cv.deviceSize();
  cv.pen = TPen{clWhite, psSolid, 1};
  cv.brush = TBrush{clWhite, bsSolid};
  // The whole canvas is painted white first, so areas without parts stay blank.
  cv.rectangle(0, 0, s.cx, s.cy);
  cv.pen = TPen{clBlack, psSolid, 1};
  cv.bkMode = TRANSPARENT;
  if (!p) return;
  // Then the project's schematic with its grid, and the box icon of each top-level group.
  p->drawSchematic(cv, true);
  for (TComponentBase* c : p->components->topLevel)
    if (TComponentGroup* g = asGroup(c)) g->drawBoxIcon(cv);
}

void TSchematic::CopyBtnClick() {
  if (mainForm) mainForm->closeComponentDialog();
  const TSize s = fitSize();
  // Sized by fitSize, so the clipboard image ends at the last part, at most the full image.
  TImageCanvas bitmap(s.cx, s.cy, clWhite);
  drawPage(bitmap);
  QGuiApplication::clipboard()->setImage(bitmap.image());
}

void TSchematic::PrintBtnClick() {
  const std::optional<PrintSetup> setup = choosePrinter();
  if (!setup) return;
  TPrinterCanvas page(*setup);
  // A printer that fails to start shows the failure and prints nothing; a failing endDoc shows it
  // too.
  if (!page.ok()) return showPrintFailed(*setup);
  printTo(page);
  if (!page.endDoc()) showPrintFailed(*setup);
}

void TSchematic::printTo(TCanvas& page) {
  TGenFilter* p = project();
  if (!p) return;
  page.bkMode = TRANSPARENT;
  page.setMapMode(MM_ANISOTROPIC);
  const TSize physical = page.deviceSize();
  const TSize logical = printSize(p->settings->schemaPrintScale);
  const int w = logical.cx, h = logical.cy;

  // The page is drawn into a bitmap of the logical size first and then stretched onto the printer.
  printBitmap = std::make_unique<TImageCanvas>(w, h);
  drawPage(*printBitmap);

  // The schematic fills 90 % of the page with a 5 % margin, in proportion.
  const double s = std::min(physical.cx / double(w), physical.cy / double(h));
  // One scale for both axes keeps the proportions: a 4800 x 3600 page at 1600 x 1200 gives s = 3,
  // a viewport of 4320 x 3240 at (240, 180).
  page.setWindowExt(w, h);
  page.setViewportExt(static_cast<int>(w * s * 0.9), static_cast<int>(h * s * 0.9));
  page.setViewportOrg(static_cast<int>(w * s * 0.05), static_cast<int>(h * s * 0.05));
  page.pen = TPen{clWhite, psSolid, 1};
  page.rectangle(0, 0, w, h);
  page.stretchImage({0, 0, w, h}, printBitmap->image());
}

void TSchematic::imageMenuInsertPassiveHPLPClick() {
  TWizardSite site;
  site.project = project();
  site.cell = insertCell;
  site.clearSelection = [this] { clearMultiSelection(); };
  site.select = [this](TComponentBase* c) {
    // Picked as the multi-selection picks parts: the first selection flag is set and the part
    // added to selection.
    c->selected[0] = true;
    selection.push_back(c);
  };
  site.computeExtent = [this] { computeExtent(); };
  site.rebuildNetlist = [this] { rebuildNetlist(); };
  // Without a project nothing runs, and when the wizard window answers false no redraw follows.
  if (!site.project || !runWizardWindow("TPassiveHPLPWizard", this, site, *mainForm)) return;
  forceQuickRedraw();
  draw(true);
}

void TSchematic::writeSettings(TextFile& f) {
  // The file's release number is copied into release before the window settings are written with
  // it.
  for (int i = 0; i < 4; ++i) release[i] = FILE_RELEASE.v[i];
  writeWindowSettings(f, "SchematicSettings", release, *this);
}

}  // namespace trevum
