/*
 * The Snapshots tool window shows the snapshot store that the main form owns, on eight plot pages,
 * one per group. It also has an item box for the selected item of the active page's group, a Snap
 * sheet that copies a curve of the current project into a group, and a Settings sheet of numeric
 * edits bound to the store's range fields. Buttons, menus, list clicks and focus-outs change the
 * store; then listItems and showItem refresh the item box, and redraw draws only the active page.
 * The window only borrows the store, so the offset edit, which points into one item, must be
 * unbound before that item can be destroyed (Remove, Open). The ready flag keeps redraw idle until
 * the constructor has made the plots.
 */
#include "app/snapshots/snapshots.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/graphs/graph.h"
#include "app/shell/mainform.h"
#include "app/snapshots/snapshot.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "platform/dialogs.h"
#include "platform/imagewidget.h"
#include "platform/msgbox.h"
#include "plot/plotxy.h"
#include "widgets/editnum.h"

namespace trevum {

namespace {

// One graph page: the object name of its tab sheet, its tab caption and the object name of its
// image widget.
struct PageDef {
  const char* sheet;
  const char* caption;
  const char* image;
};
// Indexed by page, and page i draws group i (plots[i] points at groups[i]->curves), so the order
// must follow the store's group kinds.
const PageDef PAGE_DEFS[TSnapshots::PAGES] = {
    {"SPLmag", "SPL mag", "SPLmag_Image"},        {"SPLphase", "SPL phase", "SPLphase_Image"},
    {"Zmag", "Impedance mag", "Zmag_Image"},      {"Zphase", "Impedance phase", "Zphase_Image"},
    {"Xfer", "Xfer func", "Xfer_Image"},          {"GroupDelay", "Group delay", "GroupDelay_Image"},
    {"ConeEx", "Cone excursion", "ConeEx_Image"}, {"AirSpeed", "Air speed", "AirSpeed_Image"}};

// The entries of the snapItem list; the chosen index becomes the store's selectedGroup, so they
// follow the page order.
const char* const SNAP_ITEMS[TSnapshots::PAGES] = {"SPL mag",         "SPL phase",         "Impedance mag",
                                                   "Impedance phase", "Transfer function", "Groupdelay",
                                                   "Cone excursion",  "Air speed"};

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The name and extension of a path, without drive and folders.
std::string baseName(const std::string& path) {
  // Cuts after the last '/', '\' or ':'; for example "C:\data\a.frd" gives "a.frd", and a path
  // with none of these is returned whole.
  const std::size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A text as an edit hands it to a field of the item.
std::string editText(const QString& text, std::size_t maxBytes) {
  std::string t = text.toStdString();
  // Cut by cutText to the field's byte limit, so an edit's text never outgrows the item field.
  cutText(t, maxBytes);
  return t;
}

// The memo's text with its line breaks as a file reads them back (CR LF), so
// a text saved, read and saved again stays the same bytes.
std::string memoText(const QPlainTextEdit& memo) {
  // Qt gives the text with "\n" breaks; they become CR LF before cutting, so the limit counts the
  // bytes the file will hold.
  std::string t = memo.toPlainText().replace("\n", "\r\n").toStdString();
  cutText(t, TSnapshots::DESCRIPTION_CHARS);
  // When the cut falls between a CR and its LF, the lone CR is dropped; for example "abcd\r\n" cut
  // to 5 bytes leaves "abcd\r" and then "abcd".
  if (!t.empty() && t.back() == '\r') t.pop_back();
  return t;
}

}  // namespace

TSnapshots::TSnapshots(TTrevumMainForm* mainForm) : QMainWindow(mainForm, Qt::Tool), mainForm(mainForm) {
  setObjectName("Snapshots");
  setWindowTitle("Snapshots");
  // A tool window owned by the main form; with WA_QuitOnClose off, closing it never ends the
  // application.
  setAttribute(Qt::WA_QuitOnClose, false);
  move(mainForm->x() + 100, mainForm->y() + 100);
  // Cleared until the plots exist, because building the form and filling the lists can reach
  // redraw, which dereferences plots.
  ready = false;
  buildForm();
  // A selectedGroup out of range falls back to the first kind.
  snapItem->setCurrentIndex(store().selectedGroup < PAGES ? store().selectedGroup : 0);

  struct EditDef {
    TEditNum* edit;
    const char* fmt;
    double min, max, small, large;
    std::uint32_t code;
    double* ref;
  };
  TSnapshot& s = store();
  // Each edit's limits match the ones keepRanges applies to the store on load. The offset edit
  // gets no field here: showItem binds it to the selected item's offset.
  const EditDef edits[] = {{offset, "%2.1f", -200, 200, 0.1, 1, CHANGE_SNAPSHOTS_OFFSET, nullptr},
                           {splRange, "%2.0f", 1, 100, 1, 20, CHANGE_SNAPSHOTS_RANGE, &s.splRange},
                           {splHeadRoom, "%2.1f", 0, 5, 0.1, 1, CHANGE_SNAPSHOTS_RANGE, &s.headRoom},
                           {minZ, "%2.0f", 0, 10000, 1, 20, CHANGE_SNAPSHOTS_Z, &s.minZ},
                           {maxZ, "%2.0f", 1, 1000000, 20, 1000, CHANGE_SNAPSHOTS_Z, &s.maxZ},
                           {minGd, "%2.1f", -100, -0.1, 1, 10, CHANGE_SNAPSHOTS_RANGE, &s.minGd},
                           {maxGd, "%2.1f", 0.1, 1000, 1, 10, CHANGE_SNAPSHOTS_RANGE, &s.maxGd},
                           {fLow, "%2.0f", 5, 2000, 1, 20, CHANGE_SNAPSHOTS_FLOW, &s.fLow},
                           {fHigh, "%2.0f", 100, 50000, 20, 1000, CHANGE_SNAPSHOTS_FHIGH, &s.fHigh}};
  for (const EditDef& d : edits) {
    d.edit->init(d.fmt, d.min, d.max, d.small, d.large, TEditNum::modeAdd);
    // Every change posts WM_VALUE_CHANGED with the edit's code; handleMessage passes it to
    // valueChanged, which keeps the pairs of limits in order and redraws.
    d.edit->setNotifyParent(this, WM_VALUE_CHANGED, d.code, 0);
  }
  bindStoreEdits();

  // The order matters: showItem reads the row that listItems has just selected.
  fillSourceList();
  listItems();
  showItem();

  for (int i = 0; i < PAGES; ++i) {
    // All plots share the store's fixed frequency axis, and their first curve set is the group's
    // own, which assignCurves refills before each draw.
    plots[i] = std::make_unique<TPlotXY>(WORLD_WIDTH, WORLD_HEIGHT);
    plots[i]->xUnit = "Hz";
    plots[i]->freq = s.freq.data();
    plots[i]->curves[0] = &s.groups[std::size_t(i)]->curves;
  }
  ready = true;
  // The first draw, now that every page has its plot.
  redraw();
}

TSnapshots::~TSnapshots() {
  // Stops any later redraw, and leaves the offset edit pointing at no item.
  ready = false;
  if (offset) offset->setRef(static_cast<double*>(nullptr));
  // The main form's pointer is cleared only while it still names this window.
  if (mainForm && mainForm->snapshots == this) mainForm->snapshots = nullptr;
}

void TSnapshots::buildForm() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu("File");
  file->setObjectName("File1");
  auto action = [this](QAction* a, const char* name, void (TSnapshots::*slot)()) {
    a->setObjectName(name);
    // Each menu action calls its handler through a member pointer.
    connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
  };
  action(file->addAction("Open"), "Open1", &TSnapshots::Open1Click);
  action(file->addAction("Save As"), "SaveAs1", &TSnapshots::SaveAs1Click);
  action(bar->addAction("Print"), "menuPrint", &TSnapshots::menuPrintClick);
  action(bar->addAction("Copy"), "menuCopy", &TSnapshots::menuCopyClick);
  statusPanel0 = addStatusPanels(statusBar());

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  auto* left = new QVBoxLayout;
  row->addLayout(left);
  setCentralWidget(central);

  auto label = [](const char* text, QWidget* parent) { return new QLabel(text, parent); };
  auto lineEdit = [this](const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // The event filter lets eventFilter write the text back to the selected item when the edit
    // loses focus.
    e->setMaxLength(TEXT_CHARS);
    e->installEventFilter(this);
    return e;
  };
  auto numEdit = [](const char* name, QWidget* parent) {
    auto* e = new TEditNum(parent, name);
    e->setFixedWidth(56);
    return e;
  };

  itemGroup = new QGroupBox(central);
  itemGroup->setObjectName("itemGroup");
  itemGroup->setFixedWidth(220);
  auto* ig = new QGridLayout(itemGroup);
  listBox = new QListWidget(itemGroup);
  listBox->setObjectName("listBox");
  connect(listBox, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { listBoxClick(listBox->row(it)); });
  // A tick on the check box may come without a click on the row.
  connect(listBox, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) { listBoxClick(listBox->row(it)); });
  ig->addWidget(listBox, 0, 0, 1, 4);
  nickName = lineEdit("nickName", itemGroup);
  nickName->setToolTip("Legend for selected item");
  ig->addWidget(nickName, 1, 0, 1, 4);
  offsetPre = label("Offset", itemGroup);
  offsetPre->setObjectName("offsetPre");
  offset = numEdit("offset", itemGroup);
  offsetPost = label("dB", itemGroup);
  offsetPost->setObjectName("offsetPost");
  RemoveBtn = new QPushButton("Remove", itemGroup);
  RemoveBtn->setObjectName("RemoveBtn");
  connect(RemoveBtn, &QPushButton::clicked, this, [this] { RemoveBtnClick(); });
  ig->addWidget(offsetPre, 2, 0);
  ig->addWidget(offset, 2, 1);
  ig->addWidget(offsetPost, 2, 2);
  ig->addWidget(RemoveBtn, 2, 3);
  ig->addWidget(label("Author", itemGroup), 3, 0, 1, 4);
  author = lineEdit("author", itemGroup);
  ig->addWidget(author, 4, 0, 1, 4);
  ig->addWidget(label("Description", itemGroup), 5, 0, 1, 4);
  description = new QPlainTextEdit(itemGroup);
  description->setObjectName("description");
  description->setFixedHeight(60);
  description->installEventFilter(this);
  ig->addWidget(description, 6, 0, 1, 4);
  fileName = lineEdit("fileName", itemGroup);
  // The file name only shows the stored path's last part; it is read-only but still filtered, and
  // its focus-out goes through nickNameExit.
  fileName->setMaxLength(32767);
  fileName->setReadOnly(true);
  fileName->setFrame(false);
  ig->addWidget(fileName, 7, 0, 1, 4);
  left->addWidget(itemGroup, 1);

  auto* tools = new QTabWidget(central);
  tools->setObjectName("PageControl1");
  tools->setFixedWidth(220);
  auto* snapSheet = new QWidget;
  snapSheet->setObjectName("SnapSheet");
  auto* sl = new QVBoxLayout(snapSheet);
  snapItem = new QComboBox(snapSheet);
  snapItem->setObjectName("snapItem");
  for (const char* t : SNAP_ITEMS) snapItem->addItem(t);
  snapSubItem = new QComboBox(snapSheet);
  snapSubItem->setObjectName("snapSubItem");
  SnapBtn = new QPushButton("Snap", snapSheet);
  SnapBtn->setObjectName("SnapBtn");
  sl->addWidget(snapItem);
  sl->addWidget(snapSubItem);
  sl->addWidget(SnapBtn);
  sl->addStretch();
  connect(SnapBtn, &QPushButton::clicked, this, [this] { SnapBtnClick(); });
  tools->addTab(snapSheet, "Snap!");

  auto* setSheet = new QWidget;
  setSheet->setObjectName("SettingsSheet");
  auto* gl = new QGridLayout(setSheet);
  // Adds one settings row: a caption, one or two numeric edits and a unit. With bn null the second
  // edit is neither made nor assigned.
  auto pair = [&](int r, const char* pre, TEditNum*& a, const char* an, TEditNum*& b, const char* bn,
                  const char* post) {
    gl->addWidget(label(pre, setSheet), r, 0);
    a = numEdit(an, setSheet);
    gl->addWidget(a, r, 1);
    if (bn) {
      b = numEdit(bn, setSheet);
      gl->addWidget(b, r, 2);
    }
    gl->addWidget(label(post, setSheet), r, 3);
  };
  // A dummy target for rows with a single edit; pair never writes it.
  TEditNum* none = nullptr;
  pair(0, "Freq", fLow, "fLow", fHigh, "fHigh", "Hz");
  pair(1, "Mag", splRange, "splRange", none, nullptr, "dB");
  pair(2, "headroom", splHeadRoom, "splHeadRoom", none, nullptr, "dB");
  pair(3, "Z", minZ, "minZ", maxZ, "maxZ", "ohm");
  pair(4, "Grpdelay", minGd, "minGd", maxGd, "maxGd", "ms");
  gl->setRowStretch(5, 1);
  tools->addTab(setSheet, "Settings");
  // As wide as its pages' captions and fields need in the fonts in use.
  tools->setFixedWidth(std::max(220, tools->minimumSizeHint().width()));
  left->addWidget(tools);
  // Connected after the list is filled, so building the form runs no handler.
  connect(snapItem, &QComboBox::activated, this, [this](int) { snapItemChange(); });

  GraphPage = new QTabWidget(central);
  GraphPage->setObjectName("GraphPage");
  for (int i = 0; i < PAGES; ++i) {
    auto* sheet = new QWidget;
    sheet->setObjectName(PAGE_DEFS[i].sheet);
    auto* l = new QVBoxLayout(sheet);
    l->setContentsMargins(2, 2, 2, 2);
    auto* image = new TImageWidget(sheet);
    image->setObjectName(PAGE_DEFS[i].image);
    image->setCursor(Qt::CrossCursor);
    image->setMinimumSize(200, 150);
    image->onMouseMove = [this](int shift, int x, int y) { Cursor(shift, x, y); };
    // Down and up carry the page index, so a press on a page that is not shown is ignored.
    image->onMouseDown = [this, i](int button, int shift, int x, int y) { MouseDown(i, button, shift, x, y); };
    image->onMouseUp = [this, i](int, int, int, int) { MouseUp(i); };
    // A new size is a new, white picture: the page shown draws itself again.
    image->onResize = [this, i] {
      if (i == activePage()) redraw();
    };
    l->addWidget(image);
    // Only the first page's sheet is watched: a mouse move over it, outside its image, clears the
    // cursor text in the status bar.
    if (i == 0) {
      sheet->setMouseTracking(true);
      sheet->installEventFilter(this);
    }
    images[i] = image;
    GraphPage->addTab(sheet, PAGE_DEFS[i].caption);
  }
  connect(GraphPage, &QTabWidget::currentChanged, this, [this](int) { GraphPageChange(); });
  row->addWidget(GraphPage, 1);
  // The starting size; the graph tabs take the width that the two fixed 220-pixel columns leave.
  resize(1000, 640);
}

// The store belongs to the main form and outlives this window.
TSnapshot& TSnapshots::store() const { return *mainForm->snapshot; }
// Clamped, so a missing tab widget during build, or index -1, gives page 0.
int TSnapshots::activePage() const { return std::clamp(GraphPage ? GraphPage->currentIndex() : 0, 0, PAGES - 1); }
TSnapshotGroup& TSnapshots::activeGroup() const { return *store().groups[std::size_t(activePage())]; }

// Points each settings edit at its store field. Called at construction and again after Open has
// loaded new values into those fields.
void TSnapshots::bindStoreEdits() {
  TSnapshot& s = store();
  const std::pair<TEditNum*, double*> bound[] = {{splRange, &s.splRange}, {splHeadRoom, &s.headRoom}, {minZ, &s.minZ},
                                                 {maxZ, &s.maxZ},         {minGd, &s.minGd},          {maxGd, &s.maxGd},
                                                 {fLow, &s.fLow},         {fHigh, &s.fHigh}};
  for (auto [edit, ref] : bound) edit->setRef(ref);
}

// ---- the source list and Snap -------------------------------------------------

std::vector<TSnapshotSource> TSnapshots::sources() const {
  // The sequence probe counts as a source only when it is a measurement curve set; otherwise null
  // is passed.
  const auto* probe = dynamic_cast<const TMeasurementCurves*>(mainForm->seqProbe);
  return snapshotSources(store().selectedGroup, mainForm->currentProject, mainForm->tolAnalysis, probe);
}

void TSnapshots::fillSourceList() {
  mainForm->callLog.note("TSnapshots::fillSourceList");
  snapSubItem->clear();
  sourceTable.fill(nullptr);
  sourceCount = 0;
  for (const TSnapshotSource& s : sources()) {
    snapSubItem->addItem(qs(s.row));
    // Every row is listed, but sourceCount counts only component rows, up to MAX_SOURCE_ROWS.
    if (s.component && sourceCount < MAX_SOURCE_ROWS) ++sourceCount;
  }
  TSnapshot& st = store();
  // The remembered row stays below the count of component rows.
  if (st.selectedSource > sourceCount - 1) st.selectedSource = sourceCount - 1;
  if (st.selectedSource < 0 && sourceCount > 0) st.selectedSource = 0;
  // A remembered row past the list's end shows no choice rather than a wrong one.
  snapSubItem->setCurrentIndex(st.selectedSource < snapSubItem->count() ? st.selectedSource : -1);
}

void TSnapshots::SnapBtnClick() {
  const int r = snapSubItem->currentIndex();
  if (r < 0) {
    // The hint depends on whether the kind has any curve at all.
    messageBox(snapSubItem->count() > 0
                   ? "Choose the curve to snap in the list above the Snap button."
                   : "The current project has no curve of this kind to snap: choose another kind in the list above.",
               "Snapshot", MB_OK | MB_ICONINFORMATION);
    return;
  }
  TSnapshot& st = store();
  st.selectedGroup = std::uint8_t(std::clamp(snapItem->currentIndex(), 0, PAGES - 1));
  st.selectedSource = r;
  // Asked again at click time, since the project may have changed since the list was filled; r is
  // checked against the fresh rows.
  const std::vector<TSnapshotSource> rows = sources();
  TSnapshotGroup& g = *st.groups[st.selectedGroup];
  if (r < int(rows.size())) {
    const TSnapshotSource& s = rows[std::size_t(r)];
    // take resamples the source into a new last item of the group. It stores nothing when the
    // group holds 99 items or the frequencies are not finite, positive and rising; the page is
    // shown anyway.
    if (s.values && st.take(s.values, s.freq, s.count, st.selectedGroup)) {
      TSnapshotItem& item = *g.items[std::size_t(g.count - 1)];
      // Named sources get their own legend and the marker "---" instead of a project file name.
      if (s.named) {
        item.nickName = editText(qs(s.name), TEXT_CHARS);
        item.fileName = "---";
      }
      // The new item takes the author and description currently in the item box edits.
      item.description = memoText(*description);
      item.author = editText(author->text(), TEXT_CHARS);
      // Copies the resampled data plus the offset into the drawn values and sets the curve name.
      item.updateDisplay();
    }
  }
  GraphPage->setCurrentIndex(st.selectedGroup);
  // The newest item becomes the selection; in an empty group this is -1, which showItem clamps.
  g.selected = g.count - 1;
  listItems();
  showItem();
  redraw();
}

void TSnapshots::snapItemChange() {
  store().selectedGroup = std::uint8_t(std::clamp(snapItem->currentIndex(), 0, PAGES - 1));
  fillSourceList();
}

// ---- the item box -------------------------------------------------------------

void TSnapshots::listItems() {
  // Without the blocker, each setCheckState below would fire itemChanged and run listBoxClick
  // while the rows are rebuilt.
  const QSignalBlocker block(listBox);
  listBox->clear();
  const TSnapshotGroup& g = activeGroup();
  for (int i = 0; i < g.count; ++i) {
    const TSnapshotItem& item = *g.items[std::size_t(i)];
    auto* row = new QListWidgetItem(qs(item.nickName), listBox);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(item.show ? Qt::Checked : Qt::Unchecked);
  }
  if (g.selected >= 0 && g.selected < g.count) listBox->setCurrentRow(g.selected);
}

void TSnapshots::showItem() {
  // The offset edit is shown only on the SPL magnitude and transfer pages, whose y range follows
  // the curves.
  const bool offsetShown = activePage() == 0 || activePage() == 4;
  for (QWidget* w : std::initializer_list<QWidget*>{offsetPre, offset, offsetPost}) w->setVisible(offsetShown);
  TSnapshotGroup& g = activeGroup();
  // No current row (-1) selects the first item; an empty group gives 0.
  g.selected = std::clamp(listBox->currentRow(), 0, std::max(0, g.count - 1));
  if (g.count == 0) {
    // The edit must not keep pointing at an item that may go.
    offset->setRef(static_cast<double*>(nullptr));
    itemGroup->setVisible(false);
    return;
  }
  itemGroup->setVisible(true);
  TSnapshotItem& item = *g.items[std::size_t(g.selected)];
  nickName->setText(qs(item.nickName));
  author->setText(qs(item.author));
  // Items hold CR LF breaks, but the edit expects "\n".
  description->setPlainText(qs(item.description).replace("\r\n", "\n"));
  fileName->setText(qs(baseName(item.fileName)));
  // From here the offset edit writes straight into the item; the next redraw adds it through
  // updateDisplay.
  offset->setRef(&item.offset);
}

bool TSnapshots::takeSelectedRow() {
  TSnapshotGroup& g = activeGroup();
  const int row = listBox->currentRow();
  // False when the list has no current row or the row is past the group's items, so the exit
  // handlers write nothing.
  if (row < 0 || row >= g.count) return false;
  g.selected = row;
  return true;
}

void TSnapshots::listBoxClick(int row) {
  TSnapshotGroup& g = activeGroup();
  if (row < 0 || row >= g.count) return;
  listBox->setCurrentRow(row);
  g.selected = row;
  // Read on every call, so a click on the row and a tick on its box both end here with the same
  // result.
  g.items[std::size_t(row)]->show = listBox->item(row)->checkState() == Qt::Checked;
  showItem();
  redraw();
}

void TSnapshots::RemoveBtnClick() {
  TSnapshotGroup& g = activeGroup();
  g.selected = listBox->currentRow();
  // remove destroys the selected item, so the edit must stop pointing at its offset first.
  offset->setRef(static_cast<double*>(nullptr));
  // An index of -1 (no current row) leaves the group untouched.
  g.remove(g.selected);
  // Removing the last row moves the selection up by one; an emptied group gives -1.
  if (g.selected > g.count - 1) g.selected = g.count - 1;
  listItems();
  if (g.selected >= 0) listBox->setCurrentRow(g.selected);
  showItem();
  redraw();
}

void TSnapshots::authorExit() {
  if (takeSelectedRow())
    activeGroup().items[std::size_t(activeGroup().selected)]->author = editText(author->text(), TEXT_CHARS);
}

void TSnapshots::descriptionExit() {
  if (!takeSelectedRow()) return;
  activeGroup().items[std::size_t(activeGroup().selected)]->description = memoText(*description);
}

void TSnapshots::nickNameExit() {
  if (!takeSelectedRow()) return;
  activeGroup().items[std::size_t(activeGroup().selected)]->nickName = editText(nickName->text(), TEXT_CHARS);
  // The legend and the list row both show the nickname, so both are refreshed.
  listItems();
  redraw();
}

void TSnapshots::GraphPageChange() {
  // Each page keeps its group's own selection, so the list and item box are rebuilt for the page
  // now shown.
  listItems();
  showItem();
  redraw();
}

// ---- drawing ------------------------------------------------------------------

void TSnapshots::refresh() {
  mainForm->callLog.note("TSnapshots::refresh");
  redraw();
}

void TSnapshots::redraw() {
  // Only the active page is drawn; the others are drawn when they become active, through
  // GraphPageChange.
  if (!ready) return;
  const int page = activePage();
  TPlotXY& p = *plots[std::size_t(page)];
  p.fLow = store().fLow;
  p.fHigh = store().fHigh;
  // Refills the group's curve set from its shown items and sets its y range by kind before
  // drawing.
  store().groups[std::size_t(page)]->assignCurves();
  p.drawToImage(images[std::size_t(page)]->canvas());
  images[std::size_t(page)]->refresh();
}

void TSnapshots::valueChanged(std::uint32_t code) {
  TSnapshot& s = store();
  // The codes are tested as bits. With minZ raised to 50 and maxZ at 40, maxZ becomes 51.
  if ((code & CHANGE_SNAPSHOTS_Z) && s.maxZ - 1 < s.minZ) {
    s.maxZ = s.minZ + 1;
    maxZ->setValue();
  }
  if (code & CHANGE_SNAPSHOTS_FLOW) {
    // The low limit stays at least 100 Hz below the high one: 19950 with fHigh 20000 becomes
    // 19900.
    s.fLow = std::min(s.fLow, s.fHigh - 100);
    // setValue shows the corrected value in the edit.
    fLow->setValue();
  }
  if (code & CHANGE_SNAPSHOTS_FHIGH) {
    // Likewise the high limit stays at least 100 Hz above the low one.
    s.fHigh = std::max(s.fLow + 100, s.fHigh);
    fHigh->setValue();
  }
  redraw();
}

// ---- mouse --------------------------------------------------------------------

void TSnapshots::Cursor(int shift, int x, int y) {
  const int page = activePage();
  // The current status text goes in, and the plot's mouseMove may replace it with the cursor's
  // reading.
  std::string text = statusPanel0->text().toStdString();
  plots[std::size_t(page)]->mouseMove(shift, x, y, &images[std::size_t(page)]->canvas(), &text);
  statusPanel0->setText(qs(text));
}

void TSnapshots::MouseDown(int page, int button, int shift, int x, int y) {
  if (page != activePage()) return;
  TImageWidget* image = images[std::size_t(page)];
  plots[std::size_t(page)]->mouseDown(mainForm, mainForm->handle(), button, shift, x, y, &image->canvas(), image);
  image->refresh();
}

void TSnapshots::MouseUp(int page) {
  if (page == activePage()) plots[std::size_t(page)]->mouseUp();
}

void TSnapshots::NoCursor() { statusPanel0->setText(QString()); }

// ---- print, copy, files ---------------------------------------------------------

QImage TSnapshots::activeBitmap(int width, int height) {
  const int page = activePage();
  // Refills the curves first, so the bitmap shows the items as they are now, at any size and apart
  // from the screen image.
  store().groups[std::size_t(page)]->assignCurves();
  TImageCanvas bitmap(width, height);
  plots[std::size_t(page)]->drawToBitmap(bitmap);
  return bitmap.image();
}

void TSnapshots::menuCopyClick() {
  const QImage bitmap = activeBitmap(COPY_WIDTH, COPY_HEIGHT);
  if (QClipboard* clip = QGuiApplication::clipboard()) clip->setImage(bitmap);
}

void TSnapshots::menuPrintClick() {
  std::optional<PrintSetup> setup = choosePrinter();
  if (!setup) return;
  printPlotBitmap(*setup, activeBitmap(WORLD_WIDTH, WORLD_HEIGHT), 0.7);
}

FileDialogCall TSnapshots::fileDialog(int kind) const {
  FileDialogCall call;
  call.kind = FileDialogCall::EKind(kind);
  call.defaultExt = "snp";
  // Pairs of description and pattern separated by '|'.
  call.filter = "Trevum 6.0 snapshot file (*.snp)|*.snp|All files (*.*)|*.*";
  const TGenSettings* s = mainForm->currentSettings();
  // The settings' working path when there are settings, the bare pattern when there are none.
  call.fileName = s ? s->workingPath("*.snp") : "*.snp";
  return call;
}

void TSnapshots::Open1Click() {
  const std::optional<std::string> path = chooseFile(fileDialog(FileDialogCall::Open));
  if (!path) return;
  auto f = TextFile::openRead(*path);
  if (!f) return;
  std::string line;
  // The same first-line test readSnapshotFile makes; load then reads the rest of the block.
  if (!f->readLine(line) || line.find("SnapShot") == std::string::npos) {
    messageBox("Not valid Trevum 6 snapshot file", "Open snapshot file", MB_OK | MB_ICONWARNING);
    return;
  }
  // Every item is about to go: nothing may keep pointing at one.
  offset->setRef(static_cast<double*>(nullptr));
  // load empties every group before reading, so what it has read stays even when the file ends
  // early.
  store().load(*f);
  snapItem->setCurrentIndex(store().selectedGroup);
  bindStoreEdits();
  fillSourceList();
  listItems();
  showItem();
  redraw();
}

void TSnapshots::SaveAs1Click() {
  const std::optional<std::string> path = chooseFile(fileDialog(FileDialogCall::Save));
  // No ".bak" copy is made; on failure writeSnapshotFile shows its own warning, since no failed
  // string is passed.
  if (path) writeSnapshotFile(store(), *path, false);
}

// ---- events -------------------------------------------------------------------

bool TSnapshots::event(QEvent* e) {
  // Posted message events are tried first; anything else goes to Qt's usual handling.
  if (dispatchMessageEvent(e, this)) return true;
  return QMainWindow::event(e);
}

std::intptr_t TSnapshots::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  // wParam carries the change code that the edit was given in the constructor.
  if (msg == WM_VALUE_CHANGED) valueChanged(std::uint32_t(wParam));
  return 0;
}

bool TSnapshots::eventFilter(QObject* watched, QEvent* e) {
  // Leaving an edit writes its text to the selected item; there is no separate confirm step.
  if (e->type() == QEvent::FocusOut) {
    if (watched == author)
      authorExit();
    else if (watched == description)
      descriptionExit();
    else if (watched == nickName || watched == fileName)
      nickNameExit();
  } else if (e->type() == QEvent::MouseMove && GraphPage && watched == GraphPage->widget(0)) {
    NoCursor();
  }
  // Every event is passed on; the filter only watches.
  return QMainWindow::eventFilter(watched, e);
}

}  // namespace trevum
