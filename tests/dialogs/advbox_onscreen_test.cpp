// The advanced box editor in the started program on a real X display: a
// project with a closed box and, pasted beside it, a bass-reflex system,
// both drawn as box icons; a click on an icon opens the editor on its group,
// and another alignment applied in the group wizard opened from it changes
// the box's volume and the solved response. The icons, both editors, the
// wizard and the bass-reflex group's properties window are photographed, and
// the Edit tab with the room each icon takes outlined.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <string>
#include <vector>

#include "app/schematic/schematic.h"
#include "bench/shellproject.h"
#include "dialogs/advbox.h"
#include "dialogs/core/boxalignment.h"
#include "dialogs/groupedit.h"
#include "dialogs/paramgrid.h"
#include "dialogs/qelwizard.h"
#include "dialogs/register.h"
#include "model/group.h"
#include "model/windowregistry.h"
#include "platform/canvas.h"
#include "platform/msgbox.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"
#include "tests/dialogs_core/boxsystemfixture.h"

namespace trevum::testing {
namespace {

TComponentGroup* groupOfType(TGenFilter& p, int type) {
  for (TComponentBase* c : p.components->all)
    if (TComponentGroup* g = asGroup(c); g && g->wizardType == type) return g;
  return nullptr;
}

// The editor a click on the group's icon opened.
TAdvBox* clickIcon(TTrevumMainForm& form, TComponentGroup& g) {
  const TRect f = g.iconFrame();
  const int x = (f.left + f.right) / 2, y = (f.top + f.bottom) / 2;
  form.schematic->ImageMouseDown(Qt::LeftButton, Qt::NoModifier, x, y);
  form.schematic->ImageMouseUp(Qt::LeftButton, Qt::NoModifier, x, y);
  letEventsRun();
  auto* w = dynamic_cast<TAdvBox*>(form.openComponentDialog.data());
  EXPECT_NE(w, nullptr);
  if (w) {
    EXPECT_EQ(w->component(), &g);
  }
  return w;
}

std::vector<double> splCurve(const TGenFilter& p) {
  return std::vector<double>(p.hMag.begin(), p.hMag.begin() + getNumPoints());
}

// The editor's "Wizard..." button: in the wizard, the alignment lists set
// and Apply clicked, the wizard photographed and closed.
void applyAlignment(TAdvBox& w, int a, int b, const QString& shot) {
  bool shown = false;
  QTimer::singleShot(300, [&] {
    auto* wizard = dynamic_cast<TQelWizard*>(QApplication::activeModalWidget());
    ASSERT_NE(wizard, nullptr);
    shown = true;
    choose(wizard->aList, a);
    if (wizard->bList->isVisible()) choose(wizard->bList, b);
    ScriptedMessageBoxes boxes;
    wizard->applyBtn->click();
    for (const auto& call : boxes.calls()) ADD_FAILURE() << call.caption << ": " << call.text;
    EXPECT_TRUE(photograph(wizard, shot));
    wizard->close();
  });
  w.wizardBtn->click();
  EXPECT_TRUE(shown);
  letEventsRun();
}

TEST(AdvBoxOnScreen, IconsOpenTheEditorAndAnAlignmentChangesTheBox) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath();
  ShellEnv env;
  BoxSystem closed(7);
  BoxSystem reflex(8);
  closed.driver(0.35, 0.05, 30);
  reflex.driver(0.38, 0.06, 35);
  TTrevumMainForm form;
  form.show();
  registerDialogWindows();
  TGenFilter* p = bench::openInMainForm(form, *closed.tp.p);

  // The bass-reflex system pasted to the right of the closed box, as the
  // schematic pastes what was copied from another project.
  auto out = TextFile::memoryWriter();
  out->line("{");
  for (TComponentBase* c = reflex.tp.p->components->head; c; c = c->next) c->save(*out);
  out->line("}");
  form.schematic->copyText = out->contents();
  form.schematic->downCell = {110, 14};
  form.schematic->imageMenuPasteClick();
  // Back to simulating: the paste's picks are let go, the icons drawn.
  p->editMode = false;
  p->rebuildNetwork();
  form.schematic->updateEditMode();
  sendMessage(form.handle(), WM_VALUE_CHANGED, UPDATE_MASK_ALL, 0);
  form.schematic->resize(1200, 700);
  letEventsRun();

  TComponentGroup* closedGroup = groupOfType(*p, 7);
  TComponentGroup* reflexGroup = groupOfType(*p, 8);
  ASSERT_NE(closedGroup, nullptr);
  ASSERT_NE(reflexGroup, nullptr);
  EXPECT_TRUE(closedGroup->useAdvWizard);
  EXPECT_TRUE(reflexGroup->useAdvWizard);
  EXPECT_TRUE(photograph(form.schematic, shots + "/trevum_box_icons.png"));
  // The Edit tab outlines the room each icon takes, dashed in gray, so that
  // nothing is placed where the icon would hide it.
  form.schematic->PageControl->setCurrentIndex(0);
  const auto grayAtop = [&](TComponentGroup* g) {
    const TRect f = g->iconFrame();
    const QImage& drawn = form.schematic->canvas().image();
    int gray = 0;
    for (int x = f.left + 10; x < f.left + 30; ++x) gray += drawn.pixel(x, f.top) == qRgb(0x80, 0x80, 0x80);
    return gray;
  };
  EXPECT_TRUE(waitFor("the Edit tab to outline both icons",
                      [&] { return grayAtop(closedGroup) >= 4 && grayAtop(reflexGroup) >= 4; }));
  for (TComponentGroup* g : {closedGroup, reflexGroup})
    EXPECT_GE(grayAtop(g), 4) << "wizard type " << int(g->wizardType);
  EXPECT_TRUE(photograph(form.schematic, shots + "/trevum_box_icons_edit.png"));
  form.schematic->PageControl->setCurrentIndex(1);
  letEventsRun();

  // The bass-reflex icon: its editor, then a QB3 alignment for a box Q of 7.
  QPointer<TAdvBox> w = clickIcon(form, *reflexGroup);
  ASSERT_FALSE(w.isNull());
  EXPECT_EQ(w->windowTitle(), "Bass reflex box");
  TBoxComponent* box = w->members().box;
  TPortComponent* port = w->members().port;
  ASSERT_NE(box, nullptr);
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(photograph(w, shots + "/trevum_advbox_reflex.png"));
  const double v = box->data.V.val, length = port->data.length.val;
  const std::vector<double> spl = splCurve(*p);
  applyAlignment(*w, REFLEX_QB3, 1, shots + "/trevum_advbox_wizard_reflex.png");
  EXPECT_NE(box->data.V.val, v);
  EXPECT_NE(port->data.length.val, length);
  EXPECT_NE(splCurve(*p), spl);
  std::string name, value, unit;
  box->paramTexts(0, name, value, unit);
  EXPECT_EQ(w->box1_list->componentList->item(0, 1)->text().toStdString(), value);
  EXPECT_TRUE(photograph(w, shots + "/trevum_advbox_reflex_qb3.png"));

  // The closed box's icon: the open editor closes, a new one opens on it.
  QPointer<TAdvBox> c = clickIcon(form, *closedGroup);
  ASSERT_FALSE(c.isNull());
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(c->windowTitle(), "Closed box");
  const double closedV = c->members().box->data.V.val;
  const std::vector<double> before = splCurve(*p);
  applyAlignment(*c, 5, 0, shots + "/trevum_advbox_wizard_closed.png");
  EXPECT_NE(c->members().box->data.V.val, closedV);
  EXPECT_NE(splCurve(*p), before);
  EXPECT_TRUE(photograph(c, shots + "/trevum_advbox_closed.png"));
  EXPECT_TRUE(photograph(form.schematic, shots + "/trevum_box_icons_aligned.png"));
  form.closeComponentDialog();
  EXPECT_TRUE(waitFor("the closed box's editor to close", [&] { return c.isNull(); }));

  // The bass-reflex group's properties window shows the system's picture too.
  const TRect f = reflexGroup->iconFrame();
  ASSERT_TRUE(openWindowFor(*reflexGroup, "TGroupEdit", form.schematic, {f.right, f.top}));
  QPointer<TGroupEdit> props = dynamic_cast<TGroupEdit*>(form.openComponentDialog.data());
  ASSERT_FALSE(props.isNull());
  ASSERT_NE(props->boxPicture, nullptr);
  EXPECT_FALSE(props->boxPicture->pixmap().isNull());
  EXPECT_TRUE(photograph(props, shots + "/trevum_group_properties_reflex.png"));
  form.closeComponentDialog();
  EXPECT_TRUE(waitFor("the group properties window to close", [&] { return props.isNull(); }));
}

}  // namespace
}  // namespace trevum::testing
