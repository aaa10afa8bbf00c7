// The passive filter wizard used in the started main window on a real X
// display: a right click on empty schematic space, Insert > "Passive HP/LP
// filter", Create; the parts come in selected at the pressed cell and, wired
// between the project's generator and load, give the ladder's response.
// Screenshots of the wizard and of the schematic are kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <complex>
#include <functional>

#include "app/schematic/schematic.h"
#include "dialogs/passivehplpwizard.h"
#include "dialogs/register.h"
#include "model/active.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/netlist.h"
#include "model/solver.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"
#include "widgets/wizardsite.h"

namespace trevum::testing {
namespace {

void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Kept in the folder the test started in (the build folder), not the
// started program's own current folder.
bool photograph(QWidget* w, const QString& folder, const char* name) {
  const QImage shot = w->grab().toImage();
  return !shot.isNull() && shot.save(folder + "/" + name);
}

// A part made by the factory at its origin; rot < 0 keeps the factory's
// turn (a ground and a generator stand on their pin as made).
template <class T>
T* place(TGenFilter& p, int code, TPoint origin, int rot = -1, TPoint pin2 = {}) {
  auto* c = dynamic_cast<T*>(createComponent(code, &p));
  if (!c) return nullptr;
  c->pt[0] = origin;
  if (rot >= 0) c->rot = rot;
  if (pin2 != TPoint{}) {
    c->pt[1] = {0, 0};
    c->pt[2] = pin2;
  }
  c->createFont();
  c->layout();
  p.components->append(c);
  return c;
}

TEST(PassiveWizardOnScreen, InsertCreatesTheLadderInTheSchematic) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath();
  ShellEnv env;
  registerDialogWindows();
  TTrevumMainForm form;
  form.show();
  TSchematic& s = *form.schematic;
  s.show();
  QElapsedTimer clock;
  clock.start();
  while (!(s.windowHandle() && s.windowHandle()->isExposed()) && clock.elapsed() < 10000) settle(50);
  ASSERT_TRUE(s.windowHandle() && s.windowHandle()->isExposed());

  // A generator standing on its pin at (10, 40) and an 8 ohm load from
  // (70, 40) down to ground, apart from the cell the ladder goes to.
  TGenFilter& p = *form.currentProject;
  auto* gen = place<TGeneratorComponent>(p, COMP_GENERATOR, {10, 44});
  auto* load = place<TPassiveComponent>(p, COMP_RESISTOR, {70, 44}, 1);
  ASSERT_TRUE(gen && load);
  load->current().val = 8;
  place<TComponentBase>(p, COMP_GND, {70, 52});
  p.rebuildNetwork();
  s.draw(true);
  settle(200);

  // The right click at cell (30, 40), then Insert > "Passive HP/LP filter" by keyboard.
  constexpr TPoint CELL{30, 40};
  const QPoint at(CELL.x * COMPONENT_SCALE, CELL.y * COMPONENT_SCALE);
  s.ScrollBox->ensureVisible(at.x(), at.y());
  settle(100);
  QPointer<TPassiveHPLPWizard> seen;
  bool shot = false;
  whenReady([&]() -> QWidget* { return s.imageMenu2->isVisible() ? s.imageMenu2 : nullptr; },
            [&](QWidget*) {
              QAction* insert = s.imageMenu2->actions()[0];
              s.imageMenu2->setActiveAction(insert);
              QMenu* sub = insert->menu();
              whenReady([sub]() -> QWidget* { return sub->isVisible() ? sub : nullptr; },
                        [sub](QWidget*) {
                          sub->setActiveAction(sub->actions()[0]);
                          QTest::keyClick(sub, Qt::Key_Return);
                        });
            });
  whenReady([]() -> QWidget* { return dynamic_cast<TPassiveHPLPWizard*>(QApplication::activeModalWidget()); },
            [&](QWidget* w) {
              seen = static_cast<TPassiveHPLPWizard*>(w);
              choose(seen->nLP, 2);
              settle(200);
              shot = photograph(seen, shots, "trevum_passive_wizard.png");
              QTest::mouseClick(seen->CreateBtn, Qt::LeftButton);
            });
  QTest::mouseClick(s.Image, Qt::RightButton, Qt::NoModifier, at);
  EXPECT_TRUE(waitFor("the wizard to close after Create", [&] { return seen.isNull(); }));
  EXPECT_TRUE(shot);
  EXPECT_EQ(s.insertCell, CELL);

  // Inductor, shunt capacitor, ground: selected, the inductor's left pin on the cell.
  ASSERT_EQ(s.selection.size(), 3u);
  TComponentBase* l1 = s.selection[0];
  TComponentBase* c2 = s.selection[1];
  EXPECT_EQ(l1->type, COMP_INDUCTOR);
  EXPECT_EQ(c2->type, COMP_CAPACITOR);
  EXPECT_EQ(s.selection[2]->type, COMP_GND);
  for (TComponentBase* c : s.selection) EXPECT_TRUE(c->selected[0]);
  EXPECT_EQ(l1->pointPos(1), CELL);
  const TPoint out = l1->pointPos(2);
  EXPECT_EQ(out, (TPoint{50, 40}));

  // Wired in: generator to the input, the output to the load.
  auto wire = [&](TPoint a, TPoint b) { place<TComponentBase>(p, COMP_WIRE, a, 0, {b.x - a.x, 0}); };
  wire({10, 40}, CELL);
  wire(out, {70, 40});
  p.rebuildNetwork();
  ASSERT_NE(p.matrices, nullptr);
  const int in = gen->nodes[1];
  const int o = load->nodes[1];
  ASSERT_GT(in, 0);
  ASSERT_GT(o, 0);
  ASSERT_NE(in, o);
  EXPECT_EQ(l1->nodes[2], o);
  EXPECT_EQ(load->nodes[2], 0);
  // The pointer moved off the cell: a schematic with picked parts redraws
  // only after the mouse has moved.
  s.ImageMouseMove(Qt::NoButton, at.x() + 60, at.y() + 120);
  s.draw(true);
  settle(300);
  EXPECT_TRUE(photograph(&s, shots, "trevum_passive_wizard_schematic.png"));

  p.editMode = false;
  p.computeComponents();
  p.solveNetwork(0);
  ASSERT_FALSE(p.singular);
  ASSERT_GT(getNumPoints(), 10);
  for (int i = 0; i < getNumPoints(); ++i) {
    ASSERT_FALSE(p.matrices->solve(i, 0));
    const std::complex<double>* v = p.matrices->result.data();
    const double f = p.settings->freq[i];
    EXPECT_NEAR(20 * std::log10(std::abs(v[o] / v[in])), -10 * std::log10(1 + std::pow(f / 5000, 4)), 0.01) << f;
  }
  registerWizardWindow("TPassiveHPLPWizard", {});
}

}  // namespace
}  // namespace trevum::testing
