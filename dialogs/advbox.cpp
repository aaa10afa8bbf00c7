#include "dialogs/advbox.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <initializer_list>
#include <string>
#include <utility>

#include "acoustics/abr.h"
#include "acoustics/box.h"
#include "acoustics/port.h"
#include "acoustics/radiation.h"
#include "dialogs/boxsidewindow.h"
#include "dialogs/groupsettings.h"
#include "dialogs/paramgrid.h"
#include "model/boxiconpicture.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/group.h"
#include "model/mainformbase.h"
#include "model/windowregistry.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"
#include "widgets/responsechecklist.h"

namespace trevum {

using controls::button;

namespace {

// Sizes of the page's group boxes: a grid under the caption, the extra
// controls under the grid.
constexpr int GROUP_WIDTH = 192;
constexpr int GRID_TOP = 18;
constexpr int BOX_GROUP_HEIGHT = GRID_TOP + 4 * TParamGrid::ROW_HEIGHT + 8;
constexpr int PORT_GROUP_HEIGHT = 180;
constexpr int ABR_GROUP_HEIGHT = 216;
constexpr int MARGIN = 4;

// Which groups of the box page and which radiation buttons a type shows.
struct TypeLayout {
  const char* caption = nullptr;
  bool port = false, rearBox = false, rearPort = false, abr = false;
  bool driverRad = false, portRad = false, abrRad = false, rearPortRad = false;
  // Captions in place of "Box", "Port" and "Port radiation" (null: kept).
  const char* boxCaption = nullptr;
  const char* portCaption = nullptr;
  const char* portRadCaption = nullptr;
};

// Captions and visible parts of the box-system types 7 to 12.
const TypeLayout LAYOUTS[6] = {
    {.caption = "Closed box", .driverRad = true},
    {.caption = "Bass reflex box", .port = true, .driverRad = true, .portRad = true},
    {.caption = "Passive radiator (ABR) box", .abr = true, .driverRad = true, .abrRad = true},
    {.caption = "Bandpassbox type I", .port = true, .rearBox = true, .portRad = true, .boxCaption = "Front box"},
    {.caption = "Bandpassbox type III",
     .port = true,
     .rearBox = true,
     .rearPort = true,
     .portRad = true,
     .rearPortRad = true,
     .boxCaption = "Front box",
     .portCaption = "Front port",
     .portRadCaption = "Front port radiation"},
    {.caption = "Bandpassbox type II",
     .port = true,
     .rearBox = true,
     .rearPort = true,
     .portRad = true,
     .boxCaption = "Front box",
     .portCaption = "Front port"},
};
// Any other type shows the box group and "Driver radiation" alone.
const TypeLayout OTHER_LAYOUT = {.caption = "AdvBox", .driverRad = true};

const TypeLayout& layoutOf(int wizardType) {
  return wizardType >= 7 && wizardType <= 12 ? LAYOUTS[wizardType - 7] : OTHER_LAYOUT;
}

void computeMember(TComponentBase* c) {
  if (!c) return;
  if (TGenSettings* s = c->settings()) c->compute(s->jOmega);
}

}  // namespace

TAdvBox::TAdvBox(QWidget* owner, int top, int left, TComponentGroup* g)
    : TComponentDialog(owner, top, left, g, "AdvBox") {
  advBoxPopupSource = FROM_BOX;
  resize(420, 448);

  groupList = setUpSettingsList(new QComboBox(this), {MARGIN, MARGIN, 200, 22});
  groupList->lineEdit()->installEventFilter(this);
  dText = makeDescription(this, {MARGIN, 30, 200, 46});
  cloneGroup = button(this, "cloneGroup", "Clone", "Clone current setting", {210, MARGIN, 70, 22});
  deleteGroup = button(this, "deleteGroup", "Delete", "Delete current setting", {210, 28, 70, 22});
  wizardBtn = button(this, "wizardBtn", "Wizard...", "Open wizard", {210, 52, 70, 22});
  // Sends nothing: its click handler posts.
  useAdvWizard = controls::fittedCheckBox(this, "useAdvWizard", "Advanced", {290, MARGIN, 80, 20});
  opt = controls::checkBox(this, "opt", "Optimize", "Include component in optimization run", {290, 26, 80, 20});
  makeOptList(this, {290, 50, 10, 10}, false);
  // The system's picture, as its icon in the schematic shows it.
  boxPicture = new QLabel(this);
  boxPicture->setObjectName("boxPicture");
  const QImage& picture = boxIconPicture(g ? g->wizardType : 0);
  if (!picture.isNull())
    boxPicture->setPixmap(QPixmap::fromImage(picture.scaledToHeight(74, Qt::SmoothTransformation)));
  boxPicture->setAlignment(Qt::AlignCenter);
  boxPicture->setGeometry(376, 2, 40, 76);

  pages = new QTabWidget(this);
  pages->setObjectName("pages");
  pages->setGeometry(MARGIN, 80, 412, 364);
  boxPage = new QWidget;
  boxPage->setObjectName("boxPage");
  radiationPage = new QWidget;
  radiationPage->setObjectName("radiationPage");
  pages->addTab(boxPage, "Box");
  pages->addTab(radiationPage, "Radiation");

  box1 = makeBoxGroup("box1", "Box", box1_list, FROM_BOX, &Members::box);
  box2 = makeBoxGroup("box2", "Rear box", box2_list, FROM_BOX, &Members::rearBox);
  makePortGroup("port1", "Port", FROM_PORT, &Members::port,
                {port1, port1_list, port1_nUnits, port1_loss, port1_ecm, port1_enableNonLin});
  makePortGroup("port2", "Rear port", FROM_REAR_PORT, &Members::rearPort,
                {port2, port2_list, port2_nUnits, port2_loss, port2_ecm, port2_enableNonLin});
  abr1 = makeAbrGroup();

  driverRadBtn = button(radiationPage, "driverRadBtn", "Driver radiation", "Open wizard", {});
  portRadBtn = button(radiationPage, "portRadBtn", "Port radiation", "Open wizard", {});
  abrRadBtn = button(radiationPage, "abrRadBtn", "ABR radiation", "Open wizard", {});
  port2RadBtn = button(radiationPage, "port2RadBtn", "Rear port radiation", "Open wizard", {});
  layoutByType();

  fillSettings();
  useAdvWizard->setRef(&g->useAdvWizard);
  controls::bind(opt, g->optM, CHANGE_ADVBOX_OPT);

  connect(groupList, &QComboBox::activated, this, [this](int i) { groupListChange(i); });
  connect(groupList->lineEdit(), &QLineEdit::textEdited, this, [this] { groupListEdited(); });
  connect(dText, &QPlainTextEdit::textChanged, this, [this] { dTextChange(); });
  connect(cloneGroup, &QPushButton::clicked, this, [this] { cloneGroupClick(); });
  connect(deleteGroup, &QPushButton::clicked, this, [this] { deleteGroupClick(); });
  connect(wizardBtn, &QPushButton::clicked, this, [this] { wizardBtnClick(); });
  connect(useAdvWizard, &QAbstractButton::clicked, this, [this] { useAdvWizardClick(); });
  connect(port1_nUnits, &QComboBox::activated, this, [this](int) { port1_nUnitsChange(); });
  connect(port2_nUnits, &QComboBox::activated, this, [this](int) { port2_nUnitsChange(); });
  connect(abr1_nUnits, &QComboBox::activated, this, [this](int) { abr1_nUnitsChange(); });
  connect(port1_enableNonLin, &QAbstractButton::clicked, this, [this] { port1_enableNonLinClick(); });
  connect(abr1_enableNonLin, &QAbstractButton::clicked, this, [this] { abr1_enableNonLinClick(); });
  connect(driverRadBtn, &QPushButton::clicked, this, [this] { driverRadBtnClick(); });
  connect(portRadBtn, &QPushButton::clicked, this, [this] { portRadBtnClick(); });
  connect(abrRadBtn, &QPushButton::clicked, this, [this] { abrRadBtnClick(); });
  connect(port2RadBtn, &QPushButton::clicked, this, [this] { port2RadBtnClick(); });

  finishBuild(false);
  fillGrids();
}

TAdvBox::~TAdvBox() {
  // No focus event of the closing children reaches a half-destroyed window.
  if (groupList) groupList->lineEdit()->removeEventFilter(this);
}

TComponentGroup* TAdvBox::group() const { return static_cast<TComponentGroup*>(component()); }

// ---- building ----

void TAdvBox::wireGrid(TParamGrid* grid, PopupSource source, TBoxComponentBase* (*member)(const Members&)) {
  TParamGrid::Actions& a = grid->actions;
  // Where a popup of the grid or a step reports and what it edits.
  auto record = [this, source](TBoxComponentBase* b, int row) {
    advBoxPopupSource = source;
    b->notifyWnd = this;
    if (auto* p = dynamic_cast<TPortComponent*>(b)) p->editedRow = row;
    if (source == FROM_ABR) abrEditRow_ = row;
  };
  a.step = [this, member, source](int row, int key) {
    if (isBuilding() || !component()) return false;
    findMembers();
    TBoxComponentBase* b = member(m_);
    if (!b) return false;
    if (auto* p = dynamic_cast<TPortComponent*>(b)) p->editedRow = row;
    if (source == FROM_ABR) abrEditRow_ = row;
    return b->configKeyDown(row, key);
  };
  a.stepped = [this, member, source](int row) {
    markModified();
    if (source != FROM_ABR) return;
    if (auto* r = dynamic_cast<TABRComponent*>(member(m_))) {
      r->updateParams(row);
      computeMember(r);
    }
  };
  a.refresh = [this] { fillGrids(); };
  a.solve = [this] { solveNow(); };
  a.valuePopup = [this, member, record](int row, QPoint at) {
    if (isBuilding() || !component()) return false;
    findMembers();
    TBoxComponentBase* b = member(m_);
    if (!b) return false;
    record(b, row);
    TParamPopup r;
    return b->configValuePopup(row, r) && openGridPopup(this, r, row, at);
  };
  a.boundsPopup = [this, member, record](int row, QPoint at) {
    if (isBuilding() || !component()) return false;
    findMembers();
    TBoxComponentBase* b = member(m_);
    if (!b) return false;
    record(b, row);
    TParamPopup r;
    return b->configBoundsPopup(row, this, r) && openGridPopup(this, r, row, at);
  };
}

QGroupBox* TAdvBox::makeBoxGroup(const char* name, const char* caption, TParamGrid*& grid, PopupSource source,
                                 TBoxComponent* Members::*member) {
  QGroupBox* g = controls::groupBox(boxPage, name, caption, {0, 0, GROUP_WIDTH, BOX_GROUP_HEIGHT});
  grid = new TParamGrid(g, 4, 4, this, CHANGE_BOXSIDE_OPT_BOX);
  grid->setObjectName(QString(name) + "_list");
  grid->move(6, GRID_TOP);
  if (member == &Members::box)
    wireGrid(grid, source, [](const Members& m) -> TBoxComponentBase* { return m.box; });
  else
    wireGrid(grid, source, [](const Members& m) -> TBoxComponentBase* { return m.rearBox; });
  return g;
}

void TAdvBox::makePortGroup(const char* prefix, const char* caption, PopupSource source,
                            TPortComponent* Members::*member, const PortControls& b) {
  const std::string p = prefix;
  b.box = controls::groupBox(boxPage, prefix, caption, {0, 0, GROUP_WIDTH, PORT_GROUP_HEIGHT});
  b.grid = new TParamGrid(b.box, 4, 4, this, CHANGE_BOXSIDE_OPT_BOX);
  b.grid->setObjectName(QString::fromStdString(p + "_list"));
  b.grid->move(6, GRID_TOP);
  if (member == &Members::port)
    wireGrid(b.grid, source, [](const Members& m) -> TBoxComponentBase* { return m.port; });
  else
    wireGrid(b.grid, source, [](const Members& m) -> TBoxComponentBase* { return m.rearPort; });
  const int y = GRID_TOP + 4 * TParamGrid::ROW_HEIGHT + 6;
  controls::label(b.box, "# ports", 8, y + 4);
  b.nUnits = controls::comboBox(b.box, (p + "_nUnits").c_str(), {"1", "2", "3", "4"}, {80, y, 50, 21},
                                "Number of identical ports");
  // Bound to the port by fillPort.
  const std::string loss = p + "_loss", ecm = p + "_ecm";
  b.loss = controls::field(
      b.box,
      portLossField(loss.c_str(), nullptr, CHANGE_ADVBOX_EXTRA, {.x = 80, .y = y + 24, .width = 50, .captionX = 8}),
      this);
  b.ecm = controls::field(
      b.box,
      portEcmField(ecm.c_str(), nullptr, CHANGE_ADVBOX_EXTRA, {.x = 80, .y = y + 48, .width = 50, .captionX = 8}),
      this);
  b.enableNonLin = controls::checkBox(b.box, (p + "_enableNonLin").c_str(), "Nonlinear modeling",
                                      "Enable nonlinear modeling", {8, y + 72, 170, 20}, this, CHANGE_ADVBOX_EXTRA);
}

QGroupBox* TAdvBox::makeAbrGroup() {
  QGroupBox* g = controls::groupBox(boxPage, "abr1", "Passive radiator (ABR)", {0, 0, GROUP_WIDTH, ABR_GROUP_HEIGHT});
  abr1_list = new TParamGrid(g, 8, 8, this, CHANGE_BOXSIDE_OPT_BOX);
  abr1_list->setObjectName("abr1_list");
  abr1_list->move(6, GRID_TOP);
  wireGrid(abr1_list, FROM_ABR, [](const Members& m) -> TBoxComponentBase* { return m.abr; });
  const int y = GRID_TOP + 8 * TParamGrid::ROW_HEIGHT + 6;
  controls::label(g, "# units", 8, y + 4);
  abr1_nUnits =
      controls::comboBox(g, "abr1_nUnits", {"1", "2", "3", "4"}, {80, y, 50, 21}, "Number of identical ABR units");
  abr1_enableNonLin = controls::checkBox(g, "abr1_enableNonLin", "Nonlinear modeling", "Enable nonlinear modeling",
                                         {8, y + 24, 170, 20}, this, CHANGE_ADVBOX_EXTRA);
  // Bound to the radiator by fillGrids.
  abr1_xmax = controls::field(
      g, abrXmaxField("abr1_xmax", nullptr, CHANGE_ADVBOX_EXTRA, {.x = 80, .y = y + 46, .width = 50, .captionX = 8}),
      this);
  return g;
}

void TAdvBox::layoutByType() {
  const int type = group() ? group()->wizardType : 0;
  const TypeLayout& l = layoutOf(type);
  setWindowTitle(l.caption);
  if (l.boxCaption) box1->setTitle(l.boxCaption);
  if (l.portCaption) port1->setTitle(l.portCaption);
  if (l.portRadCaption) portRadBtn->setText(l.portRadCaption);
  port1->setVisible(l.port);
  box2->setVisible(l.rearBox);
  port2->setVisible(l.rearPort);
  abr1->setVisible(l.abr);

  const int right = MARGIN + GROUP_WIDTH + 6;
  if (type == 11 || type == 12) {
    // Rear chamber at the left, front chamber at the right.
    box2->move(MARGIN, MARGIN);
    port2->move(MARGIN, box2->geometry().bottom() + 1 + 4);
    box1->move(box2->geometry().right() + 1 + 6, MARGIN);
    port1->move(box1->x(), box1->geometry().bottom() + 1 + 4);
  } else {
    box1->move(MARGIN, MARGIN);
    port1->move(MARGIN, box1->geometry().bottom() + 1 + 4);
    abr1->move(MARGIN, box1->geometry().bottom() + 1 + 4);
    box2->move(right, MARGIN);
  }

  int y = 8;
  const std::pair<QPushButton*, bool> buttons[] = {
      {driverRadBtn, l.driverRad}, {portRadBtn, l.portRad}, {abrRadBtn, l.abrRad}, {port2RadBtn, l.rearPortRad}};
  for (const auto& [b, shown] : buttons) {
    b->setVisible(shown);
    if (!shown) continue;
    b->setGeometry(8, y, 160, 24);
    y += 30;
  }
}

// ---- filling ----

void TAdvBox::findMembers() {
  m_ = {};
  TComponentGroup* g = group();
  if (!g) return;
  const int type = g->wizardType;
  if (type < 7 || type > 12) return;
  m_.unit = g->findLoudspeaker("Box load");
  if (type <= 9) {
    m_.box = dynamic_cast<TBoxComponent*>(g->findBox("Box"));
  } else {
    m_.box = dynamic_cast<TBoxComponent*>(g->findBox("Front box"));
    m_.rearBox = dynamic_cast<TBoxComponent*>(g->findBox("Rear box"));
  }
  if (type == 8 || type == 10) m_.port = dynamic_cast<TPortComponent*>(g->findPort("Port"));
  if (type == 11 || type == 12) {
    m_.port = dynamic_cast<TPortComponent*>(g->findPort("Front port"));
    m_.rearPort = dynamic_cast<TPortComponent*>(g->findPort("Rear port"));
  }
  if (type == 9) m_.abr = dynamic_cast<TABRComponent*>(g->findABR("ABR"));
}

void TAdvBox::fillSettings() {
  if (TComponentGroup* g = group()) showSettings(*g, groupList, dText);
}

void TAdvBox::fillPort(TPortComponent* p, TParamGrid* grid, QComboBox* nUnits, TEditNum* loss, TEditNum* ecm,
                       TICheckBox* nonLin) {
  if (!p) {
    grid->setRows(0);
    grid->fill({}, nullptr);
    loss->setRef(static_cast<double*>(nullptr));
    ecm->setRef(static_cast<double*>(nullptr));
    nonLin->setRef(nullptr);
    return;
  }
  grid->setRows(p->refNum == -1 ? 3 : 4);
  fillParamGrid(*grid, *p, [](int row) { return row == 0; });
  nUnits->setCurrentIndex(p->units() - 1);
  controls::bind(loss, p->data.loss, CHANGE_ADVBOX_EXTRA);
  controls::bind(ecm, p->data.ecm, CHANGE_ADVBOX_EXTRA);
  controls::bind(nonLin, p->data.enableNonLin, CHANGE_ADVBOX_EXTRA);
}

void TAdvBox::fillGrids() {
  if (!component()) return;
  findMembers();
  for (auto [b, grid] : {std::pair{m_.box, box1_list}, std::pair{m_.rearBox, box2_list}}) {
    if (b) {
      grid->setRows(b->paramCount);
      fillParamGrid(*grid, *b, [](int) { return true; });
    } else {
      grid->setRows(0);
      grid->fill({}, nullptr);
    }
  }
  fillPort(m_.port, port1_list, port1_nUnits, port1_loss, port1_ecm, port1_enableNonLin);
  fillPort(m_.rearPort, port2_list, port2_nUnits, port2_loss, port2_ecm, port2_enableNonLin);
  if (TABRComponent* r = m_.abr) {
    abr1_list->setRows(r->refNum == -1 ? 7 : 8);
    fillParamGrid(*abr1_list, *r, [](int row) { return row < 3; });
    abr1_nUnits->setCurrentIndex(r->units() - 1);
    controls::bind(abr1_xmax, r->data.xmax, CHANGE_ADVBOX_EXTRA);
    controls::bind(abr1_enableNonLin, r->data.enableNonLin, CHANGE_ADVBOX_EXTRA);
  } else {
    abr1_list->setRows(0);
    abr1_list->fill({}, nullptr);
    abr1_xmax->setRef(static_cast<double*>(nullptr));
    abr1_enableNonLin->setRef(nullptr);
  }
  fillOptList();
}

void TAdvBox::unbindMembers() {
  for (TParamGrid* grid : {box1_list, box2_list, port1_list, port2_list, abr1_list}) {
    grid->setRows(0);
    grid->fill({}, nullptr);
  }
  for (TEditNum* e : {port1_loss, port1_ecm, port2_loss, port2_ecm, abr1_xmax})
    e->setRef(static_cast<double*>(nullptr));
  for (TICheckBox* b : {port1_enableNonLin, port2_enableNonLin, abr1_enableNonLin}) b->setRef(nullptr);
}

void TAdvBox::fillOptList() {
  if (!optList) return;
  const QSignalBlocker quiet(optList);
  if (!m_.box) {
    optList->clear();
    optList->setEnabled(false);
    return;
  }
  fillResponseCheckList(optList, m_.box);
  optList->setEnabled(m_.box->optM);
}

void TAdvBox::readOptList(int item) {
  findMembers();
  for (TComponentBase* c : std::initializer_list<TComponentBase*>{m_.box, m_.rearBox, m_.port, m_.rearPort, m_.abr})
    if (c) readResponseCheckList(item, optList, c);
}

// ---- changes ----

void TAdvBox::onValueChanged(std::uint32_t code) {
  // A parameter's optimise box: its flag alone, nothing redrawn.
  if (code & CHANGE_BOXSIDE_OPT_BOX) {
    markModified();
    return;
  }
  findMembers();
  markModified();
  if (code & CHANGE_POPUP_VALUE) {
    switch (advBoxPopupSource) {
      case FROM_BOX:
        computeMember(m_.box);
        computeMember(m_.rearBox);
        for (TPortComponent* p : {m_.port, m_.rearPort})
          if (p) p->updateTuning();
        if (m_.abr) {
          m_.abr->updateParams(-1);
          computeMember(m_.abr);
        }
        break;
      case FROM_PORT:
      case FROM_REAR_PORT: {
        TPortComponent* p = advBoxPopupSource == FROM_PORT ? m_.port : m_.rearPort;
        const TParamGrid* grid = advBoxPopupSource == FROM_PORT ? port1_list : port2_list;
        if (!p) break;
        if (grid->currentRow() == FB_ROW)
          p->lengthFromTuning();
        else
          p->updateTuning();
        computeMember(p);
        break;
      }
      case FROM_ABR:
        if (m_.abr) {
          m_.abr->updateParams(abrEditRow_);
          computeMember(m_.abr);
        }
        break;
      default: break;
    }
    fillGrids();
  }
  if (code & CHANGE_ADVBOX_EXTRA) {
    computeMember(m_.abr);
    computeMember(m_.port);
    // The rear port follows the port's nonlinear switch.
    if (m_.rearPort) {
      if (m_.port) m_.rearPort->data.enableNonLin = m_.port->data.enableNonLin;
      computeMember(m_.rearPort);
    }
    fillGrids();
  }
  if (code & CHANGE_ADVBOX_OPT) {
    const bool mark = group()->optM;
    for (TComponentBase* c : std::initializer_list<TComponentBase*>{m_.box, m_.rearBox, m_.port, m_.abr, m_.rearPort})
      if (c) c->optM = mark;
    fillGrids();
  }
  if (code & CHANGE_REFRESH) fillGrids();
  post(UPDATE_MASK_EDIT);
}

void TAdvBox::portUnitsChange(TPortComponent* p, QComboBox* nUnits) {
  if (!p) return;
  p->data.nUnits = nUnits->currentIndex() + 1;
  computeMember(p);
  p->updateTuning();
  markModified();
  fillGrids();
  post(UPDATE_MASK_EDIT);
}

void TAdvBox::port1_nUnitsChange() {
  if (isBuilding() || !component()) return;
  findMembers();
  portUnitsChange(m_.port, port1_nUnits);
}

void TAdvBox::port2_nUnitsChange() {
  if (isBuilding() || !component()) return;
  findMembers();
  portUnitsChange(m_.rearPort, port2_nUnits);
}

void TAdvBox::abr1_nUnitsChange() {
  if (isBuilding() || !component()) return;
  findMembers();
  TABRComponent* r = m_.abr;
  if (!r) return;
  r->data.nUnits = abr1_nUnits->currentIndex() + 1;
  r->updateParams(-1);
  computeMember(r);
  markModified();
  fillGrids();
  post(UPDATE_MASK_EDIT);
}

void TAdvBox::port1_enableNonLinClick() {
  if (component()) warnNonLinOff(component(), port1_enableNonLin->isChecked());
}

void TAdvBox::abr1_enableNonLinClick() {
  if (component()) warnNonLinOff(component(), abr1_enableNonLin->isChecked());
}

void TAdvBox::useAdvWizardClick() {
  if (isBuilding() || !component()) return;
  // Saved with the group: the project has changed.
  markModified();
  post(UPDATE_SCHEMATIC);
}

// ---- settings ----

void TAdvBox::groupListChange(int item) {
  TComponentGroup* g = group();
  if (isBuilding() || !g || item < 0 || !chooseSetting(*g, item)) return;
  fillGrids();
  // The description follows the setting, so an edit never lands in another one.
  showDescription(*g, dText);
}

void TAdvBox::groupListEnter() { groupList->lineEdit()->end(false); }

void TAdvBox::groupListEdited() {
  TComponentGroup* g = group();
  if (!isBuilding() && g) renameSetting(*g, groupList->currentText());
}

void TAdvBox::groupListExit() {
  TComponentGroup* g = group();
  if (isBuilding() || !g || !renameSetting(*g, groupList->currentText())) return;
  fillSettings();
  post(UPDATE_SCHEMATIC | UPDATE_GRAPHS);
}

bool TAdvBox::eventFilter(QObject* watched, QEvent* e) {
  if (groupList && watched == groupList->lineEdit()) {
    if (e->type() == QEvent::FocusIn) groupListEnter();
    // Leaving is for another control of this window: not the list's own
    // drop-down, nor another window taking the focus.
    if (e->type() == QEvent::FocusOut) {
      const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
      if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason) groupListExit();
    }
  }
  return TComponentDialog::eventFilter(watched, e);
}

void TAdvBox::dTextChange() {
  TComponentGroup* g = group();
  if (!isBuilding() && g && describeSetting(*g, dText->toPlainText())) post(UPDATE_SCHEMATIC);
}

void TAdvBox::cloneGroupClick() {
  TComponentGroup* g = group();
  if (isBuilding() || !g) return;
  cloneSetting(*g);
  fillSettings();
  fillGrids();
  post(UPDATE_SCHEMATIC);
}

void TAdvBox::deleteGroupClick() {
  TComponentGroup* g = group();
  if (isBuilding() || !g) return;
  // The popups and controls on the setting's members go first, the popups
  // committed and then freed at once: the setting takes its members with it.
  closeOwnedWindows(this, true);
  closeOwnedWindows(this, false);
  unbindMembers();
  g->deleteSetting();
  fillSettings();
  if (g->project && g->project->components) g->project->components->rebuild();
  markModified();
  fillGrids();
  post(UPDATE_MASK_EDIT);
}

// ---- the windows it opens ----

void TAdvBox::wizardBtnClick() {
  // Refreshed after each Apply.
  if (!isBuilding() && component()) openModalOver(*this, "TQelWizard", component(), wizardBtn, this);
}

TRadiationComponent* TAdvBox::findRadiation(std::initializer_list<const char*> names) const {
  TComponentGroup* g = group();
  if (!g || !g->activeSetting) return nullptr;
  for (TComponentBase* c = g->activeSetting->members; c; c = c->next) {
    auto* r = dynamic_cast<TRadiationComponent*>(c);
    if (!r) continue;
    for (const char* n : names)
      if (r->gname.find(n) != std::string::npos) return r;
  }
  return nullptr;
}

void TAdvBox::openRadiation(QPushButton* b, std::initializer_list<const char*> names) {
  if (isBuilding() || !component()) return;
  // Looked up now: the member found when the window was built may have gone
  // with a deleted setting.
  TRadiationComponent* r = findRadiation(names);
  if (!r) return;
  openModalOver(*this, "TRadConfig", r, b, nullptr);
}

void TAdvBox::driverRadBtnClick() { openRadiation(driverRadBtn, {"Driver radiation"}); }
void TAdvBox::portRadBtnClick() { openRadiation(portRadBtn, {"Port radiation", "Front port radiation"}); }
void TAdvBox::abrRadBtnClick() { openRadiation(abrRadBtn, {"ABR radiation"}); }
void TAdvBox::port2RadBtnClick() { openRadiation(port2RadBtn, {"Rear port radiation"}); }

// ---- closing ----

void TAdvBox::closeEvent(QCloseEvent* e) {
  const bool present = component() != nullptr && !isBuilding();
  closeOwnedWindows(this, present);
  if (present) {
    findMembers();
    for (TComponentBase* c : std::initializer_list<TComponentBase*>{m_.box, m_.rearBox, m_.port, m_.rearPort, m_.abr})
      if (c && c->notifyWnd == this) c->notifyWnd = nullptr;
    for (TPortComponent* p : {m_.port, m_.rearPort})
      if (p) p->editedRow = -1;
  }
  m_ = {};
  TComponentDialog::closeEvent(e);
}

}  // namespace trevum
