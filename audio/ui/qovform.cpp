/*
 * Runs the QOV tool window: one plot over two pages, a near-field calculator that sums the items
 * of a TAdd and a far-field/near-field merger that joins the lower and upper lists of a TMerge,
 * both sharing one TQovSettings. Numeric edits are bound by pointer to fields of the settings, of
 * the add and merge objects or of the selected items. Each edit reports a change code through
 * WM_TOOL_NOTIFY, and onToolCommand turns that code into derived values, a baffle sketch and a new
 * plot. List actions change the model, refill the list under the filling_ guard and end in
 * listChanged, which rebinds the edits to the new selection and redraws. attachPage points the
 * plot at the page in view and runs after each page change.
 */
#include "audio/ui/qovform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "model/changecodes.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "widgets/editnum.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {

// The whole pixel nearest to v, halves going up.
int nearest(double v) { return int(std::floor(v + 0.5)); }

// Points the edit at no variable and blanks it; it stays enabled unless the caller disables it.
void unbind(TEditNum* e) {
  e->setRef(static_cast<double*>(nullptr));
  e->clear();
}

// Points the edit at *ref and enables it, the reverse of unbind.
void bindTo(TEditNum* e, double* ref) {
  e->setRef(ref);
  e->setEnabled(true);
}

void setTextColour(QWidget* w, bool red) {
  // Only the Text role changes; the rest of the palette stays as it was.
  QPalette p = w->palette();
  p.setColor(QPalette::Text, red ? Qt::red : Qt::black);
  w->setPalette(p);
}

// Clears a radio button even where it is the checked one of its group.
void clearRadio(QRadioButton* b) {
  // With auto-exclusion on, Qt will not uncheck the checked button of a group through
  // setChecked(false), so exclusion is turned off for the call and then restored.
  b->setAutoExclusive(false);
  b->setChecked(false);
  b->setAutoExclusive(true);
}

// The local files a drag carries, in order.
std::vector<std::string> localFiles(const QMimeData* mime) {
  std::vector<std::string> files;
  // Null data or data without URLs gives an empty list; non-local URLs and empty paths are
  // skipped.
  if (!mime || !mime->hasUrls()) return files;
  for (const QUrl& u : mime->urls())
    if (u.isLocalFile() && !u.toLocalFile().isEmpty()) files.push_back(u.toLocalFile().toStdString());
  return files;
}

// Strictly inside the list's rectangle, for a point in the window's coordinates.
bool strictlyInside(const QWidget* window, const QWidget* list, QPoint at) {
  const QPoint p = list->mapFrom(window, at);
  // Border pixels do not count; for a list 200 px wide, x from 1 to 198 is inside.
  return p.x() > 0 && p.y() > 0 && p.x() < list->width() - 1 && p.y() < list->height() - 1;
}

}  // namespace

void TQovForm::Row::setVisible(bool v) const {
  // Parts that were never made are null and are skipped.
  for (QWidget* w : {static_cast<QWidget*>(pre), static_cast<QWidget*>(edit), static_cast<QWidget*>(post)})
    if (w) w->setVisible(v);
}

// ---- construction ----------------------------------------------------------------

TQovForm::TQovForm(QWidget* owner, TMainFormBase* mainForm)
    : QWidget(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      mainForm(mainForm) {
  // The controls come first because the edit table below needs them. settings, add and merge must
  // exist before that table too, since some edits bind to their fields.
  buildForm();
  settings = std::make_unique<TQovSettings>(mainForm, HWND(this));
  plot = std::make_unique<TPlotXY>(WORLD_W, WORLD_H);
  plot->showLegend = false;
  plot->fLow = settings->fLow;
  plot->fHigh = settings->fHigh;
  plot->xUnit = "Hz";
  plot->freq = settings->freq();
  add = std::make_unique<TAdd>(settings.get(), HWND(this));
  merge = std::make_unique<TMerge>(settings.get(), HWND(this));
  // The plot's curve slots must point at the page's curves before any drawing.
  attachPage();

  // Format, limits, steps and display scale in the stored unit; the code each
  // reports; the variable bound now (items' edits are bound with their item).
  const struct {
    TEditNum* edit;
    const char* fmt;
    double min, max, small, large, scale;
    unsigned code;
    double* ref;
  } edits[] = {
      {fLow, "%2.0f", 1, 500, 2, 50, 1, CHANGE_QOV_PLOT, &settings->fLow},
      {fHigh, "%2.0f", 1000, 50000, 100, 1000, 1, CHANGE_QOV_PLOT, &settings->fHigh},
      {range, "%2.0f", 10, 90, 1, 10, 1, CHANGE_QOV_RANGE, &settings->range},
      {addGain, "%2.1f", -200, 200, 0.1, 1, 1, CHANGE_QOV_ADD_GAIN, nullptr},
      {addDelayus, "%2.1f", -1, 1, 1e-6, 1e-4, 1e6, CHANGE_QOV_ADD_GAIN, nullptr},
      {addDelaycm, "%2.1f", -1000, 1000, 0.1, 10, 1, CHANGE_QOV_ADD_CM, nullptr},
      {addRadius, "%2.1f", 1e-5, 1, 1e-4, 0.01, 1000, CHANGE_QOV_ADD_CM, nullptr},
      {addRefRadius, "%2.1f", 1e-5, 1, 1e-4, 0.01, 1000, CHANGE_QOV_PLOT, &add->refRadius},
      {mergeStep, "%2.0f", 20, 50000, 10, 100, 1, CHANGE_QOV_MERGE, nullptr},
      {mergeBaffleWidth, "%2.0f", 0.05, 5, 0.05, 0.1, 1000, CHANGE_QOV_BAFFLE, &add->baffleWidth},
      {mergeBaffleHeight, "%2.0f", 0.05, 5, 0.05, 0.1, 1000, CHANGE_QOV_BAFFLE, &add->baffleHeight},
      {mergeBaffleDepth, "%2.0f", 0.05, 5, 0.05, 0.1, 1000, CHANGE_QOV_BAFFLE, &add->baffleDepth},
      {mergex, "%2.0f", 0, 5, 0.05, 0.1, 1000, CHANGE_QOV_BAFFLE, nullptr},
      {mergey, "%2.0f", 0, 5, 0.05, 0.1, 1000, CHANGE_QOV_BAFFLE, nullptr},
      {mergez, "%2.0f", 0, 5, 0.05, 0.1, 1000, CHANGE_QOV_BAFFLE, nullptr},
      {mergeGainLower, "%2.1f", -200, 200, 0.1, 1, 1, CHANGE_QOV_MERGE, nullptr},
      {mergeDelayLower, "%2.1f", -1000, 1000, 1e-6, 1e-5, 1e6, CHANGE_QOV_MERGE, nullptr},
      {mergeFreq, "%2.0f", 1, 50000, 10, 100, 1, CHANGE_QOV_MERGE, &merge->transitionFreq},
  };
  // For example, addDelayus stores seconds with a scale of 1e6, so a stored 1e-4 shows as 100 next
  // to its "us" label. addRadius stores metres with a scale of 1000, so 0.01 shows as 10 mm.
  for (const auto& e : edits) {
    e.edit->init(e.fmt, e.min, e.max, e.small, e.large, 0);
    e.edit->setScale(e.scale);
    // The code becomes the message's wParam, which handleMessage hands to onToolCommand as the
    // change mask.
    e.edit->setNotifyParent(this, WM_TOOL_NOTIFY, e.code, 0);
    // Edits with no reference stay unbound here; bindControls binds them to the selected item or
    // disables them.
    if (e.ref) e.edit->setRef(e.ref);
  }

  openDialog.kind = FileDialogCall::Open;
  openDialog.defaultExt = "txt";
  openDialog.filter = FILTER;
  // Binds the item edits to the current selections, or disables them when nothing is selected.
  bindControls(true);
  setAcceptDrops(true);
  show();
}

TQovForm::~TQovForm() {
  // The edits are bound to what goes first: none may write or report while
  // the window goes (a focus that leaves an edit commits it).
  for (TEditNum* e : findChildren<TEditNum*>()) {
    e->setRef(static_cast<double*>(nullptr));
    e->setNotifyParent(nullptr, 0, 0, 0);
  }
}

void TQovForm::buildForm() {
  setObjectName("QovForm");
  setWindowTitle("QOV tool");
  // The fixed size can still grow below, when the baffle radio buttons need more width than the
  // page has.
  setFixedSize(768, 740);
  setMouseTracking(true);

  auto check = [](QWidget* parent, const char* name, const char* text, int x, int y, int w) {
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, 22);
    return b;
  };
  auto listBox = [](QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    l->setGeometry(x, y, w, h);
    l->setToolTip("Right click to paste graph");
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    return l;
  };
  // customContextMenuRequested gives the point in the list's viewport coordinates, so the menu
  // pops up at the point mapped from the viewport.
  auto popupPaste = [this](QListWidget* list, const char* menuName, QAction*& action, auto handler) {
    auto* menu = new QMenu(this);
    menu->setObjectName(menuName);
    action = menu->addAction("Paste");
    connect(action, &QAction::triggered, this, handler);
    connect(list, &QWidget::customContextMenuRequested, this,
            [list, menu](const QPoint& p) { menu->popup(list->viewport()->mapToGlobal(p)); });
    return menu;
  };

  Image = new TImageWidget(this);
  Image->setObjectName("Image");
  Image->setGeometry(6, 6, 756, 388);
  Image->setToolTip("Right click to copy to clipboard or save result as text file");
  Image->onMouseMove = [this](int shift, int x, int y) { Cursor(shift, x, y); };
  Image->onMouseDown = [this](int button, int shift, int x, int y) { ImageMouseDown(button, shift, x, y); };

  // The range and display row under the plot.
  fLow = controls::editNum(this, "fLow", nullptr, {10, 400, 50, 22});
  controls::label(this, "Hz", {62, 402, 20, 18});
  fHigh = controls::editNum(this, "fHigh", nullptr, {90, 400, 56, 22});
  controls::label(this, "Hz", {148, 402, 20, 18});
  controls::label(this, "Range", {190, 402, 40, 18});
  range = controls::editNum(this, "range", nullptr, {232, 400, 40, 22});
  controls::label(this, "dB", {274, 402, 20, 18});
  showResOnly = check(this, "showResOnly", "Show result only", 320, 400, 140);
  showResOnly->setToolTip("Hide graph for data 1 and data 2, show only result");
  hidePhase = check(this, "hidePhase", "Hide phase", 470, 400, 110);
  connect(showResOnly, &QCheckBox::clicked, this, [this] { showResOnlyClick(); });
  connect(hidePhase, &QCheckBox::clicked, this, [this] { hidePhaseClick(); });

  PageCntrl = new QTabWidget(this);
  PageCntrl->setObjectName("PageCntrl");
  PageCntrl->setGeometry(6, 428, 756, 288);
  addTabSheet = new QWidget;
  addTabSheet->setObjectName("addTabSheet");
  mergeTabSheet = new QWidget;
  mergeTabSheet->setObjectName("mergeTabSheet");
  PageCntrl->addTab(addTabSheet, "Nearfield calculator");
  PageCntrl->addTab(mergeTabSheet, "Farfield/Nearfield merger");

  // ---- near-field calculator ----
  addGroup = new QGroupBox(addTabSheet);
  addGroup->setObjectName("addGroup");
  addGroup->setGeometry(4, 4, 216, 250);
  fileList = listBox(addGroup, "fileList", 8, 18, 200, 190);
  addListPopupMenu = popupPaste(fileList, "addListPopupMenu", addPopupPaste, &TQovForm::addListPopupClick);
  addFileBtn = controls::button(addGroup, "addFileBtn", "Add", nullptr, {8, 216, 75, 25});
  removeFileBtn = controls::button(addGroup, "removeFileBtn", "Remove", nullptr, {92, 216, 75, 25});
  connect(addFileBtn, &QPushButton::clicked, this, [this] { addFileBtnClick(); });
  connect(removeFileBtn, &QPushButton::clicked, this, [this] { removeFileBtnClick(); });
  connect(fileList, &QListWidget::currentRowChanged, this, [this] { fileListClick(); });
  // A check mark changed (a click on it, or the space bar): its row is the clicked one.
  connect(fileList, &QListWidget::itemChanged, this, [this](QListWidgetItem* row) {
    // Ignores the itemChanged signals that fillAddList's rebuild raises for each row.
    if (filling_) return;
    // The row is selected under the guard so that currentRowChanged does not run fileListClick as
    // well; fileListClick then runs once and reads the new check state.
    filling_ = true;
    fileList->setCurrentRow(fileList->row(row));
    filling_ = false;
    fileListClick();
  });

  // A numeric edit with its caption before and its unit after.
  auto row = [&](QWidget* parent, const char* pre, const char* name, const char* post, int x, int y, int preWidth,
                 int editWidth = 56) {
    Row r;
    r.pre = controls::fittedLabel(parent, pre, {x, y + 2, preWidth, 18});
    // A caption wider in this font than the form's moves its edit and unit right.
    const int editX = *pre ? controls::afterCaption(r.pre, x + preWidth + 2) : x + preWidth + 2;
    r.edit = controls::editNum(parent, name, nullptr, {editX, y, editWidth, 22});
    r.post = controls::label(parent, post, {editX + editWidth + 4, y + 2, 24, 18});
    return r;
  };
  addGain = row(addTabSheet, "Scale", "addGain", "dB", 226, 10, 58, 50).edit;
  addDelayus = row(addTabSheet, "Delay", "addDelayus", "us", 226, 38, 58, 50).edit;
  // With no caption, the edit sits straight after the caption width, under the Delay row, and
  // shows the same delay in centimetres.
  addDelaycm = row(addTabSheet, "", "addDelaycm", "cm", 226, 66, 58, 50).edit;
  addRadius = row(addTabSheet, "Radius", "addRadius", "mm", 226, 94, 58, 50).edit;
  addRefRadius = row(addTabSheet, "Ref radius", "addRefRadius", "mm", 226, 122, 58, 50).edit;
  addInvert = check(addTabSheet, "addInvert", "Invert", 286, 152, 80);
  connect(addInvert, &QCheckBox::clicked, this, [this] { addInvertClick(); });

  baffleRadioGroup = new QGroupBox("Baffle step model", addTabSheet);
  baffleRadioGroup->setObjectName("baffleRadioGroup");
  baffleRadioGroup->setGeometry(370, 4, 374, 46);
  // Side by side, each as wide as its text, two pixels apart; the group, and
  // the page and window with it, grow to hold them.
  int nextX = 6;
  auto radio = [&](const char* name, const char* text, int x, int w) {
    auto* b = new QRadioButton(text, baffleRadioGroup);
    b->setObjectName(name);
    // For example, if "No baffle step" needs 120 px, it spans 6 to 125, so nextX is 128. The next
    // button asks for x 116 but is placed at max(116, 128) = 128.
    x = std::max(x, nextX);
    b->setGeometry(x, 20, std::max(w, b->sizeHint().width()), 22);
    nextX = b->geometry().right() + 3;
    return b;
  };
  mergeNoStepBtn = radio("mergeNoStepBtn", "No baffle step", 6, 110);
  mergeBaffleStepBtn = radio("mergeBaffleStepBtn", "Simple baffle step", 116, 128);
  mergeBaffleDiffractionBtn = radio("mergeBaffleDiffractionBtn", "Diffraction model", 244, 128);
  // The group grows to the last button's right edge, but never shrinks.
  baffleRadioGroup->resize(std::max(baffleRadioGroup->width(), nextX), baffleRadioGroup->height());
  // The page is the page control less its 2 px frame either side.
  const int over = baffleRadioGroup->geometry().right() + 1 - (PageCntrl->width() - 4);
  // As built, the group's right edge is 743, and 744 - (756 - 4) = -8, so nothing grows. If the
  // group grew to 390 px wide, the over would be 8, and both the page control and the window would
  // widen by 8.
  if (over > 0) {
    PageCntrl->resize(PageCntrl->width() + over, PageCntrl->height());
    setFixedSize(width() + over, height());
  }
  connect(mergeNoStepBtn, &QRadioButton::clicked, this, [this] { mergeNoStepBtnClick(); });
  connect(mergeBaffleStepBtn, &QRadioButton::clicked, this, [this] { mergeBaffleStepBtnClick(); });
  connect(mergeBaffleDiffractionBtn, &QRadioButton::clicked, this, [this] { mergeBaffleDiffractionBtnClick(); });

  mergeBaffleGroup = new QGroupBox(addTabSheet);
  mergeBaffleGroup->setObjectName("mergeBaffleGroup");
  mergeBaffleGroup->setGeometry(370, 54, 374, 200);
  // The step row shares its place with the width row (y 14); bindControls shows one or the other.
  stepRow_ = row(mergeBaffleGroup, "Baffle step", "mergeStep", "Hz", 8, 14, 70, 50);
  mergeStepPre = stepRow_.pre;
  mergeStep = stepRow_.edit;
  mergeStepPost = stepRow_.post;
  mergeStepPre->setObjectName("mergeStepPre");
  mergeStepPost->setObjectName("mergeStepPost");
  widthRow_ = row(mergeBaffleGroup, "Width", "mergeBaffleWidth", "mm", 8, 14, 40, 50);
  heightRow_ = row(mergeBaffleGroup, "Height", "mergeBaffleHeight", "mm", 8, 42, 40, 50);
  depthRow_ = row(mergeBaffleGroup, "Depth", "mergeBaffleDepth", "mm", 8, 70, 40, 50);
  xRow_ = row(mergeBaffleGroup, "x", "mergex", "mm", 8, 104, 20, 50);
  yRow_ = row(mergeBaffleGroup, "y", "mergey", "mm", 8, 132, 20, 50);
  // The z row sits where the x row does (y 104); the side-mount setting decides which of the two
  // shows.
  zRow_ = row(mergeBaffleGroup, "z", "mergez", "mm", 8, 104, 20, 50);
  mergeBaffleWidth = widthRow_.edit;
  mergeBaffleHeight = heightRow_.edit;
  mergeBaffleDepth = depthRow_.edit;
  mergex = xRow_.edit;
  mergey = yRow_.edit;
  mergez = zRow_.edit;
  mergeSideMount = check(mergeBaffleGroup, "mergeSideMount", "Side mounted", 8, 166, 120);
  connect(mergeSideMount, &QCheckBox::clicked, this, [this] { mergeSideMountClick(); });
  mergeBaffleImage = new TImageWidget(mergeBaffleGroup);
  mergeBaffleImage->setObjectName("mergeBaffleImage");
  mergeBaffleImage->setCursor(Qt::ArrowCursor);
  mergeBaffleImage->setGeometry(240, 14, 113, 137);

  // ---- far-field/near-field merger ----
  auto mergeGroup = [&](const char* title, const char* name, int x) {
    auto* g = new QGroupBox(title, mergeTabSheet);
    g->setObjectName(name);
    g->setGeometry(x, 4, 280, 250);
    return g;
  };
  lowerGroup = mergeGroup("Lower part", "lowerGroup", 4);
  upperGroup = mergeGroup("Upper part", "upperGroup", 290);
  mergeListLower = listBox(lowerGroup, "mergeListLower", 8, 20, 264, 188);
  mergeListUpper = listBox(upperGroup, "mergeListUpper", 8, 20, 264, 188);
  // The paste actions of the merge lists are kept only by their menus.
  QAction* pasteLower = nullptr;
  QAction* pasteUpper = nullptr;
  mergeListLowerPopupMenu =
      popupPaste(mergeListLower, "mergeListLowerPopupMenu", pasteLower, &TQovForm::mergeListLowerPopupPaste);
  mergeListUpperPopupMenu =
      popupPaste(mergeListUpper, "mergeListUpperPopupMenu", pasteUpper, &TQovForm::mergeListUpperPaste);
  mergeAddLower = controls::button(lowerGroup, "mergeAddLower", "Add", nullptr, {8, 216, 75, 25});
  mergeRemoveLower = controls::button(lowerGroup, "mergeRemoveLower", "Remove", nullptr, {92, 216, 75, 25});
  mergeAddUpper = controls::button(upperGroup, "mergeAddUpper", "Add", nullptr, {8, 216, 75, 25});
  mergeRemoveUpper = controls::button(upperGroup, "mergeRemoveUpper", "Remove", nullptr, {92, 216, 75, 25});
  connect(mergeAddLower, &QPushButton::clicked, this, [this] { mergeLowerAddFileBtnClick(); });
  connect(mergeRemoveLower, &QPushButton::clicked, this, [this] { mergeLowerRemoveFileBtnClick(); });
  connect(mergeAddUpper, &QPushButton::clicked, this, [this] { mergeUpperAddFileBtnClick(); });
  connect(mergeRemoveUpper, &QPushButton::clicked, this, [this] { mergeUpperRemoveFileBtnClick(); });
  connect(mergeListLower, &QListWidget::currentRowChanged, this, [this] { mergeListLowerClick(); });
  connect(mergeListUpper, &QListWidget::currentRowChanged, this, [this] { mergeListUpperClick(); });
  mergeGainLower = row(mergeTabSheet, "Scale", "mergeGainLower", "dB", 580, 20, 40).edit;
  mergeDelayLower = row(mergeTabSheet, "Delay", "mergeDelayLower", "us", 580, 50, 40).edit;
  mergeFreq = row(mergeTabSheet, "Freq", "mergeFreq", "Hz", 580, 80, 40).edit;
  connect(PageCntrl, &QTabWidget::currentChanged, this, [this] { PageCntrlChange(); });

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setGeometry(0, 720, 768, 20);
  StatusBar->setSizeGripEnabled(false);
  statusPanel = new QLabel(StatusBar);
  statusPanel->setMinimumWidth(50);
  StatusBar->addWidget(statusPanel, 1);

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName("PopupMenu");
  PopupCopy = PopupMenu->addAction("Copy graph to clipboard ");
  PopupCopy->setObjectName("PopupCopy");
  PopupSave = PopupMenu->addAction("Save result to text file");
  PopupSave->setObjectName("PopupSave");
  connect(PopupCopy, &QAction::triggered, this, [this] { PopupCopyClick(); });
  connect(PopupSave, &QAction::triggered, this, [this] { PopupSaveClick(); });
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");
  Copygraphtoclipboard = MainMenu->addAction("Copy graph to clipboard");
  Copygraphtoclipboard->setObjectName("Copygraphtoclipboard");
  Savetotxtfile = MainMenu->addAction("Save result to text file");
  Savetotxtfile->setObjectName("Savetotxtfile");
  // The menu bar and its two actions stay hidden; the same copy and save commands run from the
  // plot's right-click menu.
  for (QAction* a : {Copygraphtoclipboard, Savetotxtfile}) a->setVisible(false);
  connect(Copygraphtoclipboard, &QAction::triggered, this, [this] { PopupCopyClick(); });
  connect(Savetotxtfile, &QAction::triggered, this, [this] { PopupSaveClick(); });
  MainMenu->hide();
}

// ---- binding and commands ----------------------------------------------------------

void TQovForm::bindControls(bool f) {
  // Both pages are bound to their own selections, so an edit of the page out
  // of view never points at an item that is gone.
  if (TAddData* item = add->currentItem()) {
    bindTo(addGain, &item->gainDb);
    bindTo(addDelayus, &item->delay);
    bindTo(addDelaycm, &item->delayCm);
    bindTo(addRadius, &item->radius);
    addInvert->setEnabled(true);
    addInvert->setChecked(item->invert);
    bindTo(mergeStep, &item->stepFreq);
    bindTo(mergex, &item->x);
    bindTo(mergey, &item->y);
    for (QWidget* w : {static_cast<QWidget*>(baffleRadioGroup), static_cast<QWidget*>(mergeNoStepBtn),
                       static_cast<QWidget*>(mergeBaffleStepBtn), static_cast<QWidget*>(mergeBaffleDiffractionBtn)})
      w->setEnabled(true);
    // With f true, the radio buttons and the side-mount box are reset to match the item. With f
    // false, the button the user just clicked is left as it stands.
    if (f) {
      for (QRadioButton* b : {mergeNoStepBtn, mergeBaffleStepBtn, mergeBaffleDiffractionBtn}) clearRadio(b);
      mergeSideMount->hide();
    }
    // z is bound only while its row shows.
    unbind(mergez);
    // Model 0 hides the baffle group. Model 1 shows only the step-frequency row. Every other value
    // shows the diffraction geometry rows.
    switch (item->baffleModel) {
      case 0:
        if (f) mergeNoStepBtn->setChecked(true);
        mergeBaffleGroup->hide();
        break;
      case 1:
        mergeSideMount->hide();
        if (f) mergeBaffleStepBtn->setChecked(true);
        mergeBaffleGroup->show();
        stepRow_.setVisible(true);
        for (const Row* r : {&widthRow_, &heightRow_, &depthRow_, &xRow_, &yRow_, &zRow_}) r->setVisible(false);
        break;
      default:
        if (f) mergeBaffleDiffractionBtn->setChecked(true);
        mergeSideMount->show();
        mergeBaffleGroup->show();
        stepRow_.setVisible(false);
        for (const Row* r : {&widthRow_, &heightRow_, &depthRow_, &xRow_, &yRow_}) r->setVisible(true);
        // Front-mounted shows x and y. Side-mounted puts z in x's place and unbinds x, so only the
        // shown row of the pair is bound.
        if (!item->sideMount) {
          if (f) mergeSideMount->setChecked(false);
          zRow_.setVisible(false);
        } else {
          if (f) mergeSideMount->setChecked(true);
          bindTo(mergez, &item->z);
          unbind(mergex);
          xRow_.setVisible(false);
          zRow_.setVisible(true);
        }
        break;
    }
  } else {
    // With no item selected, every item edit is detached and disabled, and the radio buttons are
    // cleared.
    for (TEditNum* e : {addGain, addDelayus, addDelaycm, addRadius, mergeStep, mergex, mergey, mergez}) {
      unbind(e);
      e->setEnabled(false);
    }
    addInvert->setChecked(false);
    addInvert->setEnabled(false);
    mergeBaffleGroup->hide();
    baffleRadioGroup->setEnabled(false);
    for (QRadioButton* b : {mergeNoStepBtn, mergeBaffleStepBtn, mergeBaffleDiffractionBtn}) {
      b->setEnabled(false);
      clearRadio(b);
    }
  }
  // Only the lower list's selection has edits; the upper list has none bound here.
  if (TMergeData* lower = merge->currentItem(TMerge::LOWER)) {
    bindTo(mergeDelayLower, &lower->delay);
    bindTo(mergeGainLower, &lower->gainDb);
  } else {
    for (TEditNum* e : {mergeDelayLower, mergeGainLower}) {
      unbind(e);
      e->setEnabled(false);
    }
  }
}

void TQovForm::onToolCommand(unsigned code) {
  // Only a plot-range change copies the frequency limits into the plot.
  if (code & CHANGE_QOV_PLOT) {
    plot->fLow = settings->fLow;
    plot->fHigh = settings->fHigh;
  }
  if (TAddData* item = add->currentItem()) {
    // A dB value becomes a linear factor; for example, 20 dB gives 10^(0.05 * 20) = 10.
    if (code & CHANGE_QOV_ADD_GAIN) item->gain = std::pow(10.0, 0.05 * item->gainDb);
    // Delays convert at 344 m/s: 34.4 cm gives 0.344 / 344 = 0.001 s. Every code other than ADD_CM
    // goes the other way, so 0.001 s gives 34.4 cm. The seconds value therefore leads unless the
    // cm edit reported the change.
    if (code & CHANGE_QOV_ADD_CM) {
      item->delay = item->delayCm * 0.01 / 344;
      addDelayus->setValue();
    } else {
      item->delayCm = item->delay * 100 * 344;
      addDelaycm->setValue();
    }
    markPositions();
  }
  if (code & CHANGE_QOV_MERGE)
    if (TMergeData* lower = merge->currentItem(TMerge::LOWER)) lower->gain = std::pow(10.0, 0.05 * lower->gainDb);
  // Only a baffle change redraws the sketch; every code ends in a recompute and redraw of the
  // plot.
  if (code & CHANGE_QOV_BAFFLE) drawBaffle();
  redraw();
}

std::intptr_t TQovForm::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  // Every other message is ignored, and 0 is always returned.
  if (msg == WM_TOOL_NOTIFY) onToolCommand(unsigned(wParam));
  return 0;
}

bool TQovForm::event(QEvent* e) {
  // Posted tool messages that dispatchMessageEvent takes end here; everything else goes to Qt's
  // own handling.
  if (dispatchMessageEvent(e, this)) return true;
  return QWidget::event(e);
}

// ---- drawing ---------------------------------------------------------------------

void TQovForm::redraw() {
  // The page's result is computed first, so the autoscale below sees the current curves.
  if (settings->page == 0)
    add->computeSum();
  else
    merge->merge();
  TCurves& set = *plot->curves[0];
  set.autoRange(0, settings->points() - 1);
  // The top sits 1 dB above the peak, and the bottom is the top less the range; for example, a 3.2
  // dB peak with a 50 dB range gives 4.2 down to -45.8.
  set.yMax += 1;
  set.yMin = set.yMax - settings->range;
  paintPlot();
}

void TQovForm::paintPlot() {
  plot->drawToImage(Image->canvas());
  Image->refresh();
}

void TQovForm::attachPage() {
  // Slot 0 takes the page's magnitude curves and slot 1 its phase curves. The phase's first curve
  // shows unless hidePhase is set.
  TQovPage& page = settings->page == 0 ? static_cast<TQovPage&>(*add) : static_cast<TQovPage&>(*merge);
  plot->curves[0] = page.magCurves.get();
  plot->curves[1] = page.phaseCurves.get();
  if (TCurve* phase = page.phaseCurves->curves[0]) phase->visible = !settings->hidePhase;
}

void TQovForm::drawBaffle() {
  mergeBaffleImage->hide();
  TAddData* item = add->currentItem();
  // The sketch exists only for the diffraction model (2) with a selected item; in every other case
  // it stays hidden.
  if (!item || item->baffleModel != 2) return;
  mergeBaffleImage->show();
  TImageCanvas& c = mergeBaffleImage->canvas();
  const int W = c.deviceSize().cx, H = c.deviceSize().cy;
  c.pen = TPen{clBlack, psSolid, 1};
  c.brush = TBrush{clWhite, bsSolid};
  c.rectangle(0, 0, W, H);
  // A side-mounted radiator is drawn on the depth, with z as its position; a front-mounted one
  // uses the width and x.
  const double b = item->sideMount ? add->baffleDepth : add->baffleWidth;
  const double d = item->sideMount ? item->z : item->x;
  const double h = add->baffleHeight;
  // The scale is in pixels per metre, taken from the larger of the two baffle sides. For example,
  // with b = 0.3, h = 0.5 on a 113 x 137 canvas, s = 0.95 * 137 / 0.5 ≈ 260, so the baffle is
  // drawn about 78 by 130 px about the centre.
  const double s = 0.95 * (b > h ? W / b : H / h);
  const double m = s / 2;
  const int cx = W / 2, cy = H / 2;
  c.rectangle(nearest(cx - b * m), nearest(cy - h * m), nearest(cx + b * m) + 1, nearest(cy + h * m) + 1);
  if (item->sideMount) {
    // The edge towards the front.
    const int x = nearest(cx + b * m) - 2;
    c.moveTo(x, nearest(cy - h * m));
    c.lineTo(x, nearest(cy + h * m) + 1);
  }
  // x counts from the baffle's left edge, since d - b/2 is measured from the centre. y counts from
  // the bottom: y = 0 gives cy + s*h/2, the lower edge.
  const int px = nearest(cx + (d - b / 2) * s), py = nearest(cy + s * (h / 2 - item->y));
  // The radius is at least 2 px, so even a tiny radiator shows both rings; the second ring sits 2
  // px inside the first.
  const int r = std::max(2, nearest(s * item->radius));
  c.ellipse(px - r, py - r, px + r + 1, py + r + 1);
  c.ellipse(px - r + 2, py - r + 2, px + r - 1, py + r - 1);
  mergeBaffleImage->refresh();
}

// ---- lists ------------------------------------------------------------------------

void TQovForm::fillAddList() {
  // filling_ keeps fileListClick and the itemChanged handler from acting while the rows are
  // rebuilt; the model's selection is then restored.
  filling_ = true;
  fileList->clear();
  for (const auto& item : add->items) {
    auto* row = new QListWidgetItem(QString::fromStdString(item->name), fileList);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(item->include ? Qt::Checked : Qt::Unchecked);
  }
  fileList->setCurrentRow(add->selected);
  filling_ = false;
}

void TQovForm::fillMergeList(int list) {
  QListWidget* box = mergeListOf(list);
  // The same guard stops mergeListClick from writing a half-built list's row back to the model.
  filling_ = true;
  box->clear();
  for (const auto& item : merge->items[list]) box->addItem(QString::fromStdString(item->name));
  box->setCurrentRow(merge->selected[list]);
  filling_ = false;
}

void TQovForm::markPositions() {
  TAddData* item = add->currentItem();
  if (!item) return;
  // Red: the radiator does not fit on its baffle.
  setTextColour(mergex, item->x < item->radius || item->x > add->baffleWidth - item->radius);
  setTextColour(mergey, item->y < item->radius || item->y > add->baffleHeight - item->radius);
  // All three marks are set whichever rows are shown, each against its own baffle dimension.
  setTextColour(mergez, item->z < item->radius || item->z > add->baffleDepth - item->radius);
}

void TQovForm::listChanged() {
  bindControls(true);
  // The sketch and the marks are the newly selected item's, never the last one's.
  markPositions();
  drawBaffle();
  redraw();
}

void TQovForm::fileListClick() {
  if (filling_) return;
  // With an empty list the row is -1; it is stored as is, and currentItem decides what that
  // selects.
  const int row = fileList->currentRow();
  add->selected = row;
  if (TAddData* item = add->currentItem())
    if (QListWidgetItem* r = fileList->item(row)) item->include = r->checkState() == Qt::Checked;
  add->rebuildCurves();
  listChanged();
}

void TQovForm::addFileBtnClick() {
  FileDialogCall call = openDialog;
  call.fileName = "*.txt";
  if (std::optional<std::string> path = chooseFile(call)) {
    add->addItem(*path);
    fillAddList();
  }
  // listChanged runs even when the dialog is cancelled.
  listChanged();
}

void TQovForm::removeFileBtnClick() {
  // The current row goes to removeItem as it stands, even -1 when nothing is selected.
  add->removeItem(fileList->currentRow());
  fillAddList();
  listChanged();
}

void TQovForm::addListPopupClick() {
  add->addItem("");
  fillAddList();
  listChanged();
}

void TQovForm::mergeAddFile(int list) {
  FileDialogCall call = openDialog;
  call.fileName = "*.txt";
  if (std::optional<std::string> path = chooseFile(call)) {
    merge->addItem(list, *path);
    fillMergeList(list);
  }
  listChanged();
}

void TQovForm::mergeRemoveFile(int list) {
  merge->removeItem(list, mergeListOf(list)->currentRow());
  fillMergeList(list);
  listChanged();
}

void TQovForm::mergeListClick(int list) {
  if (filling_) return;
  // Only the clicked list's selection changes, then the merger's item curves are rebuilt.
  merge->selected[list] = mergeListOf(list)->currentRow();
  merge->rebuildCurves();
  listChanged();
}

void TQovForm::mergePaste(int list) {
  merge->addItem(list, "");
  fillMergeList(list);
  listChanged();
}

void TQovForm::PageCntrlChange() {
  // Tab index 1 is the merger; every other index selects the calculator.
  settings->page = PageCntrl->currentIndex() == 1 ? 1 : 0;
  // The page's own item curves under "Show result only" as it now stands.
  if (settings->page == 0)
    add->rebuildCurves();
  else
    merge->rebuildCurves();
  // The plot is attached to the new page before listChanged redraws, so the redraw shows that
  // page's curves.
  attachPage();
  listChanged();
}

// ---- item and display handlers --------------------------------------------------------

void TQovForm::addInvertClick() {
  if (TAddData* item = add->currentItem()) item->invert = addInvert->isChecked();
  redraw();
}

void TQovForm::baffleModelClick(int model) {
  if (TAddData* item = add->currentItem()) {
    item->baffleModel = std::uint8_t(model);
    // bindControls(false) leaves the side-mount box alone, so it is set here from the item when
    // the diffraction model is chosen.
    if (model == 2) mergeSideMount->setChecked(item->sideMount);
    bindControls(false);
    redraw();
  }
  // Runs even without an item, so a sketch left from before is hidden.
  drawBaffle();
}

void TQovForm::mergeSideMountClick() {
  if (TAddData* item = add->currentItem()) {
    // The sketch is redrawn first; the rebind then swaps x and z, and the plot is recomputed.
    item->sideMount = mergeSideMount->isChecked();
    drawBaffle();
    bindControls(false);
    redraw();
  }
}

void TQovForm::showResOnlyClick() {
  settings->showResOnly = showResOnly->isChecked();
  // Only the page in view rebuilds its item curves; the other page rebuilds when its tab is
  // opened.
  if (settings->page == 0)
    add->rebuildCurves();
  else
    merge->rebuildCurves();
  redraw();
}

void TQovForm::hidePhaseClick() {
  settings->hidePhase = hidePhase->isChecked();
  // Reattaching applies the new phase visibility to the page's phase curve.
  attachPage();
  redraw();
}

// ---- the plot's mouse, copy and save ------------------------------------------------------

void TQovForm::ImageMouseDown(int button, int shift, int x, int y) {
  // Only the right button does anything, popping the copy/save menu at the click point.
  if (button == kButtonRight) PopupMenu->popup(Image->mapToGlobal(QPoint(x, y)));
}

void TQovForm::Cursor(int shift, int x, int y) {
  // The read-out starts empty, so the panel shows only what the plot writes for this position.
  std::string text;
  plot->mouseMove(shift, x, y, &Image->canvas(), &text);
  statusPanel->setText(QString::fromStdString(text));
}

void TQovForm::NoCursor() { statusPanel->clear(); }

void TQovForm::mouseMoveEvent(QMouseEvent* e) {
  // A move over the form outside the plot image clears the read-out.
  NoCursor();
  QWidget::mouseMoveEvent(e);
}

void TQovForm::SizeChanged() { redraw(); }

void TQovForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The first resize comes before the plot is made.
  if (plot) SizeChanged();
}

void TQovForm::PopupCopyClick() {
  // The clipboard copy is drawn at the plot's full world size, not at the image's size.
  TImageCanvas bitmap(WORLD_W, WORLD_H);
  plot->drawToBitmap(bitmap);
  if (QClipboard* clip = QGuiApplication::clipboard()) clip->setImage(bitmap.image());
  // The plot's last pass was the bitmap's: the image's read-out needs its own.
  paintPlot();
  const TQovPage& page = settings->page == 0 ? static_cast<const TQovPage&>(*add) : *merge;
  const std::complex<double>* result = settings->page == 0 ? add->sum : merge->result;
  const int n = settings->points();
  for (int i = 0; i < n; ++i) {
    // The result and its magnitude and phase for every point are also kept in the settings' clip
    // arrays.
    settings->clipData[i] = result[i];
    settings->clipMag[i] = page.mag[i];
    settings->clipPhase[i] = page.phase[i];
  }
}

void TQovForm::PopupSaveClick() {
  FileDialogCall call = openDialog;
  call.kind = FileDialogCall::Save;
  call.defaultExt = "txt";
  call.fileName.clear();
  std::optional<std::string> path = chooseFile(call);
  if (!path) return;
  auto failed = [] {
    messageBox("Could not open file.\nCheck if path and filename is correct.", "Data export", MB_OK | MB_ICONWARNING);
  };
  std::unique_ptr<TextFile> f = TextFile::openWrite(*path);
  if (!f) {
    failed();
    return;
  }
  const TQovPage& page = settings->page == 0 ? static_cast<const TQovPage&>(*add) : *merge;
  const double* freq = settings->freq();
  f->print("%7s \t%8s \t%8s\n", "Freq", "Mag", "Phase");
  // Only points from fLow to fHigh, both ends included, are written, under one header line.
  for (int i = 0; i < settings->points(); ++i)
    if (settings->fLow <= freq[i] && freq[i] <= settings->fHigh)
      f->print("%8.2f \t%8.1f \t%8.1f\n", freq[i], page.mag[i], page.phase[i]);
  // A file that could not be written whole is no export: the old one stays.
  if (!f->close()) failed();
}

// ---- the window -------------------------------------------------------------------

void TQovForm::FormClose() { hide(); }

void TQovForm::closeEvent(QCloseEvent* e) {
  // A close only hides the window; it is not destroyed.
  FormClose();
  e->accept();
}

void TQovForm::dragEnterEvent(QDragEnterEvent* e) {
  // Only a drag that carries local files is accepted.
  if (!localFiles(e->mimeData()).empty())
    e->acceptProposedAction();
  else
    e->ignore();
}

void TQovForm::dropEvent(QDropEvent* e) {
  const std::vector<std::string> files = localFiles(e->mimeData());
  if (files.empty()) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  // The drop point is in the form's coordinates, which onDropFiles maps onto each list.
  onDropFiles(e->position().toPoint(), files);
}

void TQovForm::onDropFiles(QPoint at, const std::vector<std::string>& files) {
  // On the calculator page only the file list takes drops. On the merger page the first list that
  // holds the point takes every file.
  if (settings->page == 0) {
    if (strictlyInside(this, fileList, at)) {
      for (const std::string& f : files) add->addItem(f);
      fillAddList();
    }
  } else {
    for (int list : {TMerge::LOWER, TMerge::UPPER})
      if (strictlyInside(this, mergeListOf(list), at)) {
        for (const std::string& f : files) merge->addItem(list, f);
        fillMergeList(list);
        break;
      }
  }
  // listChanged runs even when the drop landed outside every list and nothing was added.
  listChanged();
}

}  // namespace trevum
