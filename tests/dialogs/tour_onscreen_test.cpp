// The README's first tour walked on a real X display as a user walks it:
// clicks, drags and right-clicks on the schematic's image, menus chosen with
// the pointer, values typed into the windows. The bass reflex is copied from
// "Templates" into a new project, its box designed again, a Thiele/Small value
// of the woofer edited, a tweeter with its radiation added, the crossover put
// in, the optimizer run and undone, the unit and the project saved, and the
// project opened again. Each step leaves a picture of the screen beside the
// test executable.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "acoustics/box.h"
#include "acoustics/port.h"
#include "acoustics/radiation.h"
#include "acoustics/tsdriver.h"
#include "acoustics/tsspeaker.h"
#include "app/graphs/graph.h"
#include "app/schematic/schematic.h"
#include "dialogs/advbox.h"
#include "dialogs/core/boxalignment.h"
#include "dialogs/paramgrid.h"
#include "model/kindtraits.h"
#include "dialogs/passivehplpwizard.h"
#include "dialogs/qelwizard.h"
#include "dialogs/radconfig.h"
#include "dialogs/register.h"
#include "dialogs/tsdriveredit.h"
#include "model/componentarray.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/group.h"
#include "model/passive.h"
#include "optimizer/ui/netopt.h"
#include "optimizer/ui/register.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"
#include "tools/templates/templates.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

// The folder the suite starts in (the build folder): the pictures stay there.
const QString shots = QDir::currentPath();

// The whole screen as the user sees it after a step.
void shoot(const char* name) {
  letEventsRun(300);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/trevum_tour_" + name + ".png")) << name;
}

QString plain(QString text) { return text.remove('&'); }

QAction* actionNamed(const QList<QAction*>& actions, const QString& text) {
  for (QAction* a : actions)
    if (plain(a->text()) == text) return a;
  return nullptr;
}

// Chooses `path` (a caption, then the captions of its submenus) in the popup
// menu that opens next, as the pointer does: a submenu is opened by resting
// on its entry, the last entry clicked. `look` sees each menu as it opens.
QMenu* openMenu() {
  if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) return m;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) return m;
  return nullptr;
}

void chooseInNextMenu(QStringList path, std::function<void(QMenu&)> look = {}) {
  whenReady([]() -> QWidget* { return openMenu(); },
            [path, look](QWidget* w) mutable {
              auto* menu = static_cast<QMenu*>(w);
              if (look) look(*menu);
              QAction* a = actionNamed(menu->actions(), path.front());
              if (!a || !a->isEnabled()) {
                ADD_FAILURE() << "no enabled entry " << path.front().toStdString();
                menu->close();
                return;
              }
              path.pop_front();
              if (a->menu() && !path.isEmpty()) {
                QMenu* sub = a->menu();
                chooseInNextMenu(path);
                QTest::mouseMove(menu, menu->actionGeometry(a).center());
                menu->setActiveAction(a);
                sub->popup(menu->mapToGlobal(menu->actionGeometry(a).topRight()));
                return;
              }
              QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            });
}

// The menu bar's entry path[0], then the rest in its menu.
void chooseInMenuBar(QMenuBar* bar, QStringList path) {
  QAction* top = actionNamed(bar->actions(), path.takeFirst());
  ASSERT_NE(top, nullptr);
  if (path.isEmpty()) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    return;
  }
  chooseInNextMenu(path);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
}

// The modal window of type T, once up, handed to `drive`.
template <class T>
void whenModal(std::function<void(T&)> drive) {
  whenReady([]() -> QWidget* { return dynamic_cast<T*>(QApplication::activeModalWidget()); },
            [drive](QWidget* w) { drive(*static_cast<T*>(w)); });
}

void clickTab(QTabWidget* tabs, const QString& text) {
  for (int i = 0; i < tabs->count(); ++i)
    if (plain(tabs->tabText(i)) == text) {
      QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
      ASSERT_TRUE(waitUntil([&] { return tabs->currentIndex() == i; })) << text.toStdString();
      return;
    }
  FAIL() << "no tab " << text.toStdString();
}

// The value typed into a number box and committed with Return, as the keyboard does.
void typeValue(TEditNum* box, double value) {
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, QString::number(value, 'g', 6));
  QTest::keyClick(box, Qt::Key_Return);
}

std::vector<TComponentBase*> ofType(TGenFilter& p, int type) {
  std::vector<TComponentBase*> found;
  for (TComponentBase* c : p.components->all)
    if (c->type == type) found.push_back(c);
  return found;
}

TComponentGroup* boxGroup(TGenFilter& p) {
  for (TComponentBase* c : p.components->topLevel)
    if (TComponentGroup* g = asGroup(c); g && g->wizardType >= 7 && g->wizardType <= 12) return g;
  return nullptr;
}

TPortComponent* portOf(TComponentGroup& g) {
  for (TComponentBase* c = g.activeSetting ? g.activeSetting->members : nullptr; c; c = c->next)
    if (auto* port = dynamic_cast<TPortComponent*>(c)) return port;
  return nullptr;
}

std::vector<std::complex<double>> total(const TGenFilter& p) {
  return std::vector<std::complex<double>>(p.hTotal.begin(), p.hTotal.begin() + getNumPoints());
}

// The grid index of the first frequency at or above f.
int pointAt(const TGenFilter& p, double f) {
  for (int i = 0; i < getNumPoints(); ++i)
    if (p.settings->freq[std::size_t(i)] >= f) return i;
  return getNumPoints() - 1;
}

// The user at the schematic: the pointer on its image, in grid cells.
struct Schematic {
  TSchematic& s;

  static QPoint pixel(TPoint cell) { return {cell.x * COMPONENT_SCALE, cell.y * COMPONENT_SCALE}; }
  QPoint shown(TPoint cell) const {
    const QPoint p = pixel(cell);
    // Scrolled so the cell sits near the middle of the view.
    const QWidget* view = s.ScrollBox->viewport();
    s.ScrollBox->ensureVisible(p.x(), p.y(), view->width() / 2 - 20, view->height() / 2 - 20);
    return p;
  }
  void click(TPoint cell, Qt::MouseButton b = Qt::LeftButton) const {
    const QPoint p = shown(cell);
    QTest::mouseMove(s.Image, p);
    QTest::mouseClick(s.Image, b, {}, p);
  }
  void drag(TPoint from, TPoint to) const {
    const QPoint a = shown(from), b = pixel(to);
    QTest::mousePress(s.Image, Qt::LeftButton, {}, a);
    for (int k = 1; k <= 4; ++k) QTest::mouseMove(s.Image, a + (b - a) * k / 4);
    QTest::mouseRelease(s.Image, Qt::LeftButton, {}, b);
  }
  // A click inside the frame round the picked parts.
  void clickInFrame(Qt::MouseButton b) const {
    const QPoint p((s.selRect.left + s.selRect.right) / 2, (s.selRect.top + s.selRect.bottom) / 2);
    s.ScrollBox->ensureVisible(p.x(), p.y(), 150, 150);
    QTest::mouseMove(s.Image, p);
    QTest::mouseClick(s.Image, b, {}, p);
  }
  // A frame dragged from one corner cell to the other.
  void frame(TPoint topLeft, TPoint bottomRight) const { drag(topLeft, bottomRight); }
  // The palette's button of a kind, on its tab; then the drop at `cell`.
  void place(const char* tab, int type, TPoint cell) const {
    clickTab(s.PageControl1, tab);
    QToolButton* b = s.paletteButtons[std::size_t(type)];
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    const QPoint p = shown(cell);
    QTest::mouseMove(s.Image, p);
    QTest::mouseClick(s.Image, Qt::LeftButton, {}, p);
  }
  // A wire dropped at `middle` (its ends 4 cells either side), its ends then
  // dragged onto `a` and `b`: it runs from its middle along its row to each
  // end's column, then up or down to the end.
  TComponentBase* wire(TGenFilter& p, TPoint middle, TPoint a, TPoint b) const {
    place("Passive", COMP_WIRE, middle);
    TComponentBase* w = p.components->all.count ? p.components->all[p.components->all.count - 1] : nullptr;
    if (!w || w->traits().netRole != TNetRole::wire) return nullptr;
    if (w->pointPos(1) != a) drag(w->pointPos(1), a);
    if (w->pointPos(2) != b) drag(w->pointPos(2), b);
    return w;
  }
};

// Every component's pin positions and origin, to tell which cells are free.
bool freeCell(TGenFilter& p, TPoint cell) {
  for (TComponentBase* c : p.components->all) {
    if (c->page != p.page || c->inGroup) continue;
    for (int i = 0; i <= std::clamp(c->nPins, 0, 8); ++i)
      if (c->pointPos(i) == cell) return false;
  }
  return true;
}

// The nodes that pins of `a` and `b` lie on are one.
bool joined(TComponentBase* a, int pinA, TComponentBase* b, int pinB) { return a->nodes[pinA] == b->nodes[pinB]; }

class TourOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  }
};

TEST_F(TourOnScreen, AVentedTwoWayFromTheTemplateAsTheReadmeWalksIt) {
  ShellEnv env;
  // A first start: an empty program folder, and the shipped files in the
  // source tree's resources/ as beside the program.
  ShippedFiles firstStart;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs files;
  registerDialogWindows();
  registerOptimizerWindows();

  // ---- 1. Start ----
  TTrevumMainForm form;
  form.show();
  TSchematic& s = *form.schematic;
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  Schematic user{s};
  QComboBox* list = form.filterComboBox;
  ASSERT_GE(list->count(), 4);
  EXPECT_EQ(list->itemText(0).toStdString(), " 1 Templates");
  EXPECT_EQ(list->itemText(3).toStdString(), " 4 New project");
  shoot("01_start");

  // ---- 2. Open a template: " 1 Templates", page 4 ----
  choose(list, 0);
  TGenFilter* templates = form.currentProject;
  ASSERT_EQ(templates->nickName, "Templates");
  clickTab(s.PageControl, "Edit");
  choose(s.pageList, 3);
  ASSERT_TRUE(waitUntil([&] { return templates->page == 3; }));
  TComponentGroup* shipped = nullptr;
  for (TComponentBase* c : templates->components->topLevel)
    if (TComponentGroup* g = asGroup(c); g && g->page == 3 && g->wizardType == 8) shipped = g;
  ASSERT_NE(shipped, nullptr) << "the bass reflex is on page 4";
  user.shown(shipped->pt[0]);
  shoot("02_templates_page4");

  // ---- 3. Copy it into a project: a frame round the box, its driver and source ----
  // The band of the page the bass reflex takes: its driver, its generator and
  // the group, found by the group's driver.
  auto* driver = dynamic_cast<TTSDriverComponent*>(shipped->findLoudspeaker("Box load", false));
  ASSERT_NE(driver, nullptr);
  TRect band{10000, 10000, 0, 0};
  for (TComponentBase* c : templates->components->topLevel)
    if (c->page == 3 && (c == shipped || c == driver || std::abs(c->pt[0].y - driver->pt[0].y) <= 12))
      c->extendRect(band, false);
  shipped->extendRect(band, false);
  const TPoint corner1{std::max(1, band.left - 3), std::max(1, band.top - 3)};
  const TPoint corner2{band.right + 3, band.bottom + 3};
  user.frame(corner1, corner2);
  ASSERT_TRUE(waitUntil([&] { return !s.selection.empty(); }));
  const std::size_t picked = s.selection.size();
  EXPECT_NE(std::find(s.selection.begin(), s.selection.end(), shipped), s.selection.end());
  EXPECT_NE(std::find(s.selection.begin(), s.selection.end(), driver), s.selection.end());
  shoot("03_framed");
  chooseInNextMenu({"Copy"});
  user.clickInFrame(Qt::RightButton);
  ASSERT_TRUE(waitUntil([&] { return !s.copyText.empty(); }));

  choose(list, 3);
  TGenFilter* mine = form.currentProject;
  ASSERT_NE(mine, templates);
  ASSERT_EQ(mine->components->all.count, 0);
  // Pasted with room above and left for the crossover.
  const TPoint pasteAt{40, 50};
  chooseInNextMenu({"Paste"}, [](QMenu& m) {
    // Only Paste is offered on empty space with a copy held.
    for (QAction* a : m.actions())
      if (!a->isSeparator()) {
        EXPECT_EQ(a->isEnabled(), plain(a->text()) == "Paste") << a->text().toStdString();
      }
  });
  user.click(pasteAt, Qt::RightButton);
  ASSERT_TRUE(waitUntil([&] { return s.selection.size() == picked; }));
  user.click({pasteAt.x - 20, pasteAt.y - 20});  // a click beside it lets it go
  TComponentGroup* reflex = boxGroup(*mine);
  ASSERT_NE(reflex, nullptr);
  auto drivers = ofType(*mine, COMP_TS_DRIVER);
  ASSERT_EQ(drivers.size(), 1u);
  auto* woofer = static_cast<TTSDriverComponent*>(drivers[0]);
  auto gens = ofType(*mine, COMP_GENERATOR);
  ASSERT_EQ(gens.size(), 1u);
  TComponentBase* gen = gens[0];
  EXPECT_TRUE(joined(gen, 1, woofer, 1)) << "the source drives the woofer";
  shoot("03_pasted");

  // ---- 4a. Simulate: the box icon opens the advanced box editor; its Wizard designs again ----
  clickTab(s.PageControl, "Simulate");
  ASSERT_FALSE(mine->editMode);
  ASSERT_TRUE(waitUntil([&] { return form.graph->isVisible(); }));
  ASSERT_FALSE(mine->singular);
  const std::vector<std::complex<double>> asPasted = total(*mine);
  TPortComponent* port = portOf(*reflex);
  ASSERT_NE(port, nullptr);
  const TRect icon = reflex->iconFrame();
  user.click({(icon.left + icon.right) / 2 / COMPONENT_SCALE, (icon.top + icon.bottom) / 2 / COMPONENT_SCALE});
  ASSERT_TRUE(waitUntil([&] { return dynamic_cast<TAdvBox*>(form.openComponentDialog.data()) != nullptr; }));
  QPointer<TAdvBox> boxWindow = dynamic_cast<TAdvBox*>(form.openComponentDialog.data());
  TBoxComponent* box = boxWindow->members().box;
  ASSERT_NE(box, nullptr);
  const double volume = box->data.V.val, tuning = port->data.Fb.val;
  shoot("04a_box_editor");
  bool designed = false;
  whenModal<TQelWizard>([&](TQelWizard& w) {
    choose(w.aList, REFLEX_QB3);
    choose(w.bList, 1);
    QTest::mouseClick(w.applyBtn, Qt::LeftButton);
    shoot("04a_box_wizard");
    designed = true;
    w.close();
  });
  QTest::mouseClick(boxWindow->wizardBtn, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return designed && port->data.Fb.val != tuning; }));
  EXPECT_NE(box->data.V.val, volume) << "the volume follows the alignment";
  ASSERT_TRUE(waitUntil([&] { return total(*mine) != asPasted; })) << "the curves follow the box";
  const double newTuning = port->data.Fb.val, newVolume = box->data.V.val;
  shoot("04a_box_redesigned");
  form.closeComponentDialog();

  // ---- 4b. The driver's window: a Thiele/Small value edited with a double click ----
  const TRect wb = woofer->bounds;
  user.click({(wb.left + wb.right) / 2 / COMPONENT_SCALE, (wb.top + wb.bottom) / 2 / COMPONENT_SCALE});
  ASSERT_TRUE(waitUntil([&] { return dynamic_cast<TTSDriverEdit*>(form.openComponentDialog.data()) != nullptr; }));
  QPointer<TTSDriverEdit> unitWindow = dynamic_cast<TTSDriverEdit*>(form.openComponentDialog.data());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(unitWindow));
  clickTab(unitWindow->outerPages, "Parameters");
  TTSSpeaker* unit = woofer->current;
  ASSERT_NE(unit, nullptr);
  // Autocompute off: Compute then fills in what follows from the typed value.
  ASSERT_TRUE(unit->autoCompute);
  QTest::mouseClick(unitWindow->autoCompute, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !unit->autoCompute && unitWindow->computeMissing->isEnabled(); }));
  using S = TTSSpeaker;
  const double fs = unit->value(S::FS), mms = unit->value(S::MMS), re = unit->value(S::RE),
               qms = unit->value(S::QMS), bl = unit->value(S::BL);
  const int row = S::QES;
  const double qes = unit->value(row);
  const double typedQes = std::round(qes * 130) / 100;
  const std::vector<std::complex<double>> beforeQes = total(*mine);
  QTableWidget* grid = unitWindow->grid->componentList;
  grid->scrollToItem(grid->item(row, 1));
  const QPoint cell = grid->visualItemRect(grid->item(row, 1)).center();
  // A double click as the display sends it: press, release, double click, release.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell);
  TCompDialog* popup = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (popup = popupOf<TCompDialog>(unitWindow)) != nullptr; }));
  typeValue(popup->comp, typedQes);
  ASSERT_TRUE(waitUntil([&] { return std::fabs(unit->value(row) - typedQes) < 1e-9; }));
  EXPECT_EQ(unit->value(S::BL), bl) << "without Autocompute nothing follows before Compute";
  QTest::mouseClick(unitWindow->computeMissing, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return unit->value(S::BL) != bl; })) << "Compute derives Bl";
  EXPECT_NEAR(unit->value(row), typedQes, 1e-9) << "Compute keeps a typed value";
  // What a typed Qes leaves alone, and what follows from it by Small's
  // relations Qes = 2 pi fs Mms Re / Bl^2 and 1/Qts = 1/Qes + 1/Qms.
  EXPECT_NEAR(unit->value(S::FS), fs, 1e-6 * fs);
  EXPECT_NEAR(unit->value(S::MMS), mms, 1e-6 * mms);
  EXPECT_NEAR(unit->value(S::RE), re, 1e-6 * re);
  EXPECT_NEAR(unit->value(S::QMS), qms, 1e-6 * qms);
  const double derivedBl = std::sqrt(2 * M_PI * fs * mms * re / typedQes);
  EXPECT_NEAR(unit->value(S::BL), derivedBl, 1e-6 * derivedBl);
  EXPECT_NEAR(unit->value(S::QTS), typedQes * qms / (typedQes + qms), 1e-6);
  ASSERT_TRUE(waitUntil([&] { return total(*mine) != beforeQes; })) << "the curves follow the typed Qes";
  shoot("04b_qes_computed");
  // Autocompute on again, as the unit came.
  QTest::mouseClick(unitWindow->autoCompute, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return unit->autoCompute; }));

  // Saved under the user's own name before the project: the project keeps
  // only the unit file's name.
  const std::string unitFile = env.currentFolder() + "my_woofer.unt";
  files.queueFile(unitFile);
  chooseInMenuBar(unitWindow->menu, {"File", "Save As..."});
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(QString::fromStdString(unitFile)); }));
  EXPECT_FALSE(unit->modified);
  form.closeComponentDialog();

  // ---- 4c. The tweeter, its radiation and a baffle, placed on the Edit tab ----
  clickTab(s.PageControl, "Edit");
  TRect block{10000, 10000, 0, 0};
  for (TComponentBase* c : mine->components->topLevel) c->extendRectWithText(block);
  const TPoint G = gen->pointPos(1), W1 = woofer->pointPos(1);
  // The tweeter below the pasted block, under the woofer.
  const TPoint T{woofer->pt[0].x, block.bottom + 16};
  user.place("Box/cabinet", COMP_TS_DRIVER, T);
  drivers = ofType(*mine, COMP_TS_DRIVER);
  ASSERT_EQ(drivers.size(), 2u);
  auto* tweeter = static_cast<TTSDriverComponent*>(drivers[0] == woofer ? drivers[1] : drivers[0]);
  ASSERT_EQ(tweeter->pt[0], T);
  // Its radiation right of it, wired to the top acoustic pin; grounds under
  // the - pin, the second acoustic pin (its lead passes the third), the
  // fourth and the radiation's right pin.
  const TPoint front = tweeter->pointPos(3);
  user.place("Box/cabinet", COMP_RADIATION, {front.x + 20, front.y});
  auto* radiation = dynamic_cast<TRadiationComponent*>(mine->components->all[mine->components->all.count - 1]);
  ASSERT_NE(radiation, nullptr);
  user.wire(*mine, {front.x + 8, front.y}, front, radiation->pointPos(1));
  for (TPoint pin : std::vector<TPoint>{tweeter->pointPos(2), tweeter->pointPos(4), tweeter->pointPos(6), radiation->pointPos(2)})
    user.place("Passive", COMP_GND, {pin.x, pin.y + 4});
  // The baffle the radiation sits on, right of everything.
  user.place("Box/cabinet", COMP_BAFFLE, {block.right + 40, block.top});
  EXPECT_EQ(ofType(*mine, COMP_BAFFLE).size(), 1u);
  user.click({T.x - 30, T.y + 16});
  EXPECT_TRUE(joined(tweeter, 3, radiation, 1));
  EXPECT_EQ(tweeter->nodes[2], 0);
  EXPECT_EQ(radiation->nodes[2], 0);
  shoot("04c_tweeter_placed");

  // ---- 4d. The crossover ----
  // The wire from the source to the woofer: a frame round it that holds no
  // whole part, then right-click > Delete.
  TComponentBase* sourceWire = nullptr;
  for (TComponentBase* c : ofType(*mine, COMP_WIRE))
    if (!c->inGroup && c->nodes[1] == gen->nodes[1]) sourceWire = c;
  ASSERT_NE(sourceWire, nullptr);
  TRect around{10000, 10000, 0, 0};
  sourceWire->extendRect(around, false);
  user.frame({around.left - 1, around.top - 2}, {around.right - 1, around.top});
  ASSERT_EQ(s.selection.size(), 1u) << "the frame holds the wire and no whole part";
  ASSERT_EQ(s.selection[0], sourceWire);
  chooseInNextMenu({"Delete"});
  user.clickInFrame(Qt::RightButton);
  ASSERT_TRUE(waitUntil([&] { return std::ranges::find(mine->components->all, sourceWire) == mine->components->all.end(); }));
  EXPECT_FALSE(joined(gen, 1, woofer, 1));
  shoot("04d_wire_deleted");

  // Insert > "Passive HP/LP filter": with a copy held the first menu offers
  // only Paste (Insert greyed); closed, the second menu's Insert works.
  auto insertFilter = [&](TPoint at, int lpOrder, int hpOrder, const char* shot) {
    ASSERT_TRUE(freeCell(*mine, at));
    bool firstSeen = false;
    whenReady([]() -> QWidget* { return openMenu(); },
              [&](QWidget* w) {
                auto* menu = static_cast<QMenu*>(w);
                QAction* insert = actionNamed(menu->actions(), "Insert");
                EXPECT_EQ(menu, s.imageMenu);
                EXPECT_TRUE(insert && !insert->isEnabled()) << "Insert is greyed in the first menu";
                firstSeen = true;
                chooseInNextMenu({"Insert", "Passive HP/LP filter"});
                QTest::keyClick(menu, Qt::Key_Escape);
              });
    whenModal<TPassiveHPLPWizard>([&](TPassiveHPLPWizard& w) {
      choose(w.nLP, lpOrder);
      choose(w.nHP, hpOrder);
      shoot(shot);
      QTest::mouseClick(w.CreateBtn, Qt::LeftButton);
    });
    user.click(at, Qt::RightButton);
    EXPECT_TRUE(firstSeen);
    ASSERT_TRUE(waitUntil([&] { return !s.selection.empty() && s.insertCell == at; }));
  };
  // The low-pass on a row above the block, right of the woofer's + pin.
  const int lpRow = block.top - 14;
  const TPoint L{W1.x + 6, lpRow};
  insertFilter(L, 2, 0, "04d_lowpass_wizard");
  std::vector<TComponentBase*> lowpass = s.selection;
  TComponentBase* l1 = lowpass[0];
  ASSERT_EQ(l1->pointPos(1), L);
  const TPoint Lout = l1->pointPos(2);
  user.click({L.x - 10, lpRow - 10});  // lets the new parts go
  // Source to the filter's input along the low-pass row; the filter's output
  // to the woofer's + pin over the filter.
  user.wire(*mine, {G.x + 4, lpRow}, G, L);
  user.wire(*mine, {W1.x + 3, lpRow - 6}, W1, Lout);
  user.click({L.x - 10, lpRow - 10});
  EXPECT_TRUE(joined(gen, 1, l1, 1)) << "the source feeds the low-pass";
  EXPECT_TRUE(joined(l1, 2, woofer, 1)) << "the low-pass feeds the woofer";
  EXPECT_FALSE(joined(l1, 1, l1, 2)) << "no wire shorts the inductor";

  // The high-pass left of the source, on the tweeter's + pin row.
  const TPoint T1 = tweeter->pointPos(1);
  const TPoint H{G.x - 34, T1.y};
  insertFilter(H, 0, 2, "04d_highpass_wizard");
  std::vector<TComponentBase*> highpass = s.selection;
  TComponentBase* c1 = highpass[0];
  ASSERT_EQ(c1->pointPos(1), H);
  const TPoint Hout = c1->pointPos(2);
  user.click({H.x - 6, H.y - 12});
  user.wire(*mine, {G.x - 4, G.y}, H, G);
  user.wire(*mine, {Hout.x + 4, Hout.y}, Hout, T1);
  user.click({H.x - 6, H.y - 12});
  EXPECT_TRUE(joined(gen, 1, c1, 1)) << "the source feeds the high-pass";
  EXPECT_TRUE(joined(c1, 2, tweeter, 1)) << "the high-pass feeds the tweeter";
  EXPECT_FALSE(joined(c1, 1, c1, 2));
  EXPECT_FALSE(joined(gen, 1, woofer, 2)) << "no wire shorts the source";
  user.shown({G.x, (lpRow + T1.y) / 2});
  shoot("04d_crossover_wired");

  // ---- 4e. Simulate: the radiation's source and place; the graphs sum both drivers ----
  clickTab(s.PageControl, "Simulate");
  ASSERT_FALSE(mine->editMode);
  const TRect rb = radiation->bounds;
  user.click({(rb.left + rb.right) / 2 / COMPONENT_SCALE, (rb.top + rb.bottom) / 2 / COMPONENT_SCALE});
  ASSERT_TRUE(waitUntil([&] { return dynamic_cast<TRadConfig*>(form.openComponentDialog.data()) != nullptr; }));
  QPointer<TRadConfig> radWindow = dynamic_cast<TRadConfig*>(form.openComponentDialog.data());
  const auto source = std::ranges::find(radWindow->numbers, tweeter->num);
  ASSERT_NE(source, radWindow->numbers.end()) << "the tweeter is offered in Ref to...";
  choose(radWindow->refNum, int(source - radWindow->numbers.begin()));
  ASSERT_EQ(radiation->refNum, tweeter->num);
  ASSERT_TRUE(waitUntil([&] { return radWindow->locationBox->isVisible(); })) << "its place can be set at once";
  ASSERT_EQ(radWindow->baffleNumbers.size(), 1u) << "the baffle is offered";
  choose(radWindow->baffle, 0);
  choose(radWindow->baffleListAdd, 1);
  EXPECT_EQ(radiation->baffleRef, radWindow->baffleNumbers[0]);
  typeValue(radWindow->dY, 0.1);
  shoot("04e_radiation");
  ASSERT_TRUE(waitUntil([&] { return !mine->singular && std::abs(mine->hTotal[0]) > 0; }));
  // Both drivers are heard: with the tweeter's polarity turned, the sum
  // changes where the two overlap, and the woofer alone rules the bass.
  const std::vector<std::complex<double>> inPhase = total(*mine);
  QTest::mouseClick(radWindow->invert, Qt::LeftButton, {}, QPoint(8, radWindow->invert->height() / 2));
  ASSERT_TRUE(waitUntil([&] { return total(*mine) != inPhase; })) << "the tweeter is in the sum";
  const std::vector<std::complex<double>> inverted = total(*mine);
  const int bass = pointAt(*mine, 50), top = pointAt(*mine, 10000);
  auto tweeterPart = [&](int i) { return std::abs(inPhase[std::size_t(i)] - inverted[std::size_t(i)]) / 2; };
  auto wooferPart = [&](int i) { return std::abs(inPhase[std::size_t(i)] + inverted[std::size_t(i)]) / 2; };
  EXPECT_GT(wooferPart(bass), 10 * tweeterPart(bass)) << "the woofer carries the bass";
  EXPECT_GT(tweeterPart(top), 10 * wooferPart(top)) << "the tweeter carries the treble";
  shoot("04e_tweeter_inverted");
  QTest::mouseClick(radWindow->invert, Qt::LeftButton, {}, QPoint(8, radWindow->invert->height() / 2));
  ASSERT_TRUE(waitUntil([&] { return total(*mine) == inPhase; }));
  form.closeComponentDialog();
  shoot("04e_two_way_summed");
  // The tweeter's unit saved under its own name too.
  const TRect tb = tweeter->bounds;
  user.click({(tb.left + tb.right) / 2 / COMPONENT_SCALE, (tb.top + tb.bottom) / 2 / COMPONENT_SCALE});
  ASSERT_TRUE(waitUntil([&] { return dynamic_cast<TTSDriverEdit*>(form.openComponentDialog.data()) != nullptr; }));
  unitWindow = dynamic_cast<TTSDriverEdit*>(form.openComponentDialog.data());
  const std::string tweeterFile = env.currentFolder() + "my_tweeter.unt";
  files.queueFile(tweeterFile);
  chooseInMenuBar(unitWindow->menu, {"File", "Save As..."});
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(QString::fromStdString(tweeterFile)); }));
  form.closeComponentDialog();

  // ---- 5. Optimise: the crossover's parts marked, Start, Stop, Undo ----
  chooseInMenuBar(form.menuBar(), {"Tools", "Optimizer"});
  ASSERT_TRUE(waitUntil([&] { return dynamic_cast<TNetOpt*>(form.netOpt) != nullptr; }));
  auto* opt = dynamic_cast<TNetOpt*>(form.netOpt);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(opt));
  QTest::mouseClick(opt->newPreset, Qt::LeftButton);
  // The target is the sum of every radiator: both drivers and the port.
  ASSERT_GE(opt->driverList->count(), 3);
  for (int r = 0; r < opt->driverList->count(); ++r) tick(opt->driverList, r, true);
  QTest::mouseClick(opt->expBtn, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return opt->optList->isVisible(); }));
  // The marked parts by kind and number: Undo puts back a whole project.
  std::map<std::pair<int, int>, double> atStart;
  auto partOf = [&](TGenFilter& p, std::pair<int, int> key) -> TPassiveComponent* {
    for (TComponentBase* c : p.components->rlc)
      if (c->type == key.first && c->num == key.second) return dynamic_cast<TPassiveComponent*>(c);
    return nullptr;
  };
  for (TComponentBase* part : {l1, lowpass[1], c1, highpass[1]}) {
    auto* pc = dynamic_cast<TPassiveComponent*>(part);
    ASSERT_NE(pc, nullptr);
    const int r = mine->components->rlc.indexOf(part);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, opt->optList->count());
    tick(opt->optList, r, true);
    atStart[{part->type, part->num}] = pc->current().val;
  }
  const double errorBefore = opt->error->text().toDouble();
  QTest::mouseClick(opt->startStop, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] {
    for (auto& [key, v] : atStart)
      if (partOf(*mine, key)->current().val != v) return true;
    return false;
  }, 60000)) << "the run moves the marked parts";
  EXPECT_TRUE(waitUntil([&] { return opt->error->text().toDouble() < errorBefore; }, 60000))
      << "the run brings the sum nearer the target: " << opt->error->text().toStdString();
  shoot("05_optimizer_running");
  QTest::mouseClick(opt->startStop, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return opt->running == 0; }));
  ASSERT_TRUE(opt->undo->isEnabled());
  QTest::mouseClick(opt->undo, Qt::LeftButton);
  mine = form.currentProject;
  for (auto& [key, v] : atStart) {
    TPassiveComponent* part = partOf(*mine, key);
    ASSERT_NE(part, nullptr);
    EXPECT_NEAR(part->current().val, v, 1e-8 * v) << part->nickName << ": Undo gives it back";
    EXPECT_TRUE(part->optM) << part->nickName << " stays marked";
  }
  for (int r = 0; r < opt->driverList->count(); ++r)
    EXPECT_EQ(opt->driverList->item(r)->checkState(), Qt::Checked) << "radiator " << r << " stays ticked";
  shoot("05_optimizer_undone");
  opt->close();
  ASSERT_TRUE(waitUntil([&] { return form.netOpt == nullptr; }));

  // ---- 6. Save the project, close it and open it again ----
  const std::size_t radiations = ofType(*mine, COMP_RADIATION).size();
  const std::string projectFile = env.currentFolder() + "my_two_way.qel";
  files.queueFile(projectFile);
  chooseInMenuBar(form.menuBar(), {"File", "Save", "current project as.."});
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(QString::fromStdString(projectFile)); }));
  EXPECT_EQ(mine->fileName, projectFile);
  chooseInMenuBar(form.menuBar(), {"File", "Close"});
  ASSERT_TRUE(waitUntil([&] { return form.currentProject != mine; }));
  files.queueFile(projectFile);
  chooseInMenuBar(form.menuBar(), {"File", "Open..."});
  ASSERT_TRUE(waitUntil([&] { return form.currentProject && form.currentProject->fileName == projectFile; }))
      << boxes.calls().size() << " boxes, the last: " << (boxes.calls().empty() ? "" : boxes.calls().back().text);
  TGenFilter* again = form.currentProject;
  clickTab(s.PageControl, "Simulate");
  drivers = ofType(*again, COMP_TS_DRIVER);
  ASSERT_EQ(drivers.size(), 2u);
  double reopenedQes = 0;
  for (TComponentBase* d : drivers)
    if (auto* t = static_cast<TTSDriverComponent*>(d); t->current && t->current->fileName == unitFile)
      reopenedQes = t->current->value(row);
  EXPECT_NEAR(reopenedQes, typedQes, 1e-6) << "the edited Qes comes back from the user's unit file";
  TComponentGroup* g = boxGroup(*again);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(portOf(*g), nullptr);
  EXPECT_NEAR(portOf(*g)->data.Fb.val, newTuning, 1e-8 * newTuning);
  for (TComponentBase* c = g->activeSetting->members; c; c = c->next)
    if (auto* b = dynamic_cast<TBoxComponent*>(c)) {
      EXPECT_NEAR(b->data.V.val, newVolume, 1e-8 * newVolume);
    }
  EXPECT_EQ(ofType(*again, COMP_RADIATION).size(), radiations);
  shoot("06_reopened");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(env.dataFile(TEMPLATE_WOOFER_FILE))))
      << "the templates' woofer is copied into the program folder";

  // The boxes the tour met: the note that audio is off (the test starts
  // without it) and the questions before Delete and Close; with both units
  // saved, Close warns of no unsaved unit.
  for (const auto& call : boxes.calls()) {
    const bool expected = call.caption.find("Audio functions") == 0 || call.caption == "Delete component(s)" ||
                          call.text == "Do you really want to close this project";
    EXPECT_TRUE(expected) << call.caption << ": " << call.text;
  }
}

}  // namespace
}  // namespace trevum::testing
