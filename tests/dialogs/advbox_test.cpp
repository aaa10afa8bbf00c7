// The advanced box editor on box-system groups drawn around a driver and
// assembled as the program assembles them: the layout of each type, what a
// popup of each grid brings up to date, the ports' and radiator's extras, the
// optimise marks, the settings, the radiation windows shown over it, the
// wizard it asks for, and closing with popups open.
#include "dialogs/advbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "acoustics/radiation.h"
#include "dialogs/core/boxalignment.h"
#include "dialogs/paramgrid.h"
#include "dialogs/qelwizard.h"
#include "dialogs/radconfig.h"
#include "dialogs/register.h"
#include "model/boxiconpicture.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/windowregistry.h"
#include "platform/msgbox.h"
#include "tests/common/clippedtexts.h"
#include "tests/common/globalsguard.h"
#include "tests/common/windowdriver.h"
#include "tests/dialogs_core/boxsystemfixture.h"
#include "widgets/compd.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

struct AdvBoxTest : ::testing::Test {
  GlobalsGuard guard;
  std::unique_ptr<BoxSystem> s;
  MessageTarget main;
  QPointer<TAdvBox> w;

  ~AdvBoxTest() override {
    delete w.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The group of the type drawn, its editor opened by the icon's click;
  // opening it is no edit.
  TAdvBox* open(int type) {
    s = std::make_unique<BoxSystem>(type);
    s->tp.mf.target = &main;
    s->tp.p->editMode = false;
    registerDialogWindows();
    return reopen();
  }
  TAdvBox* reopen() {
    s->tp.p->modified = false;
    posts();
    EXPECT_TRUE(openWindowFor(*s->group, "TAdvBox", nullptr, {40, 50}));
    w = dynamic_cast<TAdvBox*>(s->tp.mf.openComponentDialog.data());
    EXPECT_NE(w, nullptr);
    EXPECT_FALSE(s->tp.p->modified);
    EXPECT_TRUE(posts().empty());
    return w;
  }
  std::vector<std::uintptr_t> posts() { return postedCodes(main); }
  bool modified() const { return s->tp.p->modified; }
  void unmark() {
    s->tp.p->modified = false;
    posts();
  }
  void send(std::uint32_t code) { sendMessage(w.data(), WM_VALUE_CHANGED, code, 0); }
  static std::string cell(TParamGrid* g, int row, int col) {
    QTableWidgetItem* i = g->componentList->item(row, col);
    return i ? i->text().toStdString() : std::string();
  }
  // What the member's own window shows for its parameter i: value, or name.
  static std::string shown(TBoxComponentBase* b, int i, bool name = false) {
    std::string n, value, unit;
    b->paramTexts(i, n, value, unit);
    return name ? n : value;
  }
  // A right-button release over the row's value cell.
  static void rightClick(TParamGrid* g, int row) {
    const QRect r = g->componentList->visualRect(g->componentList->model()->index(row, 1));
    g->componentList->setCurrentCell(row, 1);
    g->componentListMouseUp(Qt::RightButton, r.center());
  }
  static TCompD* boundsPopupOf(QWidget* window) { return popupOf<TCompD>(window); }
  TRadiationComponent* radiation(const char* name) {
    for (TComponentBase* c = s->group->activeSetting->members; c; c = c->next)
      if (c->gname == name) return dynamic_cast<TRadiationComponent*>(c);
    return nullptr;
  }
};

// ---- layout ----

// The member grids show their texts whole ("cm^2" and a litre volume among
// them) inside their group boxes, side by side or under each other.
TEST_F(AdvBoxTest, GridsShowTheirTextsWhole) {
  for (int type : {8, 9, 11}) {
    SCOPED_TRACE(type);
    open(type);
    const char* box = type == 11 ? "Front box" : "Box";
    ASSERT_NE(s->box(box), nullptr);
    s->box(box)->data.V.val = 0.1;
    w->fillGrids();
    ASSERT_EQ(cell(w->box1_list, 0, 1), "100.0000");
    EXPECT_EQ(clippedOf(clippedTextsOnEveryPage(*w), "componentList"), std::vector<std::string>{});
    delete w.data();
  }
}

TEST_F(AdvBoxTest, CaptionsAndPartsByType) {
  struct Case {
    int type;
    const char* caption;
    bool port, rearBox, rearPort, abr;
    const char *boxTitle, *portTitle;
    std::vector<std::string> radiationButtons;
    int portRows, rearPortRows;
  };
  const std::vector<Case> cases = {
      {7, "Closed box", false, false, false, false, "Box", "Port", {"Driver radiation"}, 0, 0},
      {8, "Bass reflex box", true, false, false, false, "Box", "Port", {"Driver radiation", "Port radiation"}, 4, 0},
      {9,
       "Passive radiator (ABR) box",
       false,
       false,
       false,
       true,
       "Box",
       "Port",
       {"Driver radiation", "ABR radiation"},
       0,
       0},
      {10, "Bandpassbox type I", true, true, false, false, "Front box", "Port", {"Port radiation"}, 4, 0},
      {11,
       "Bandpassbox type III",
       true,
       true,
       true,
       false,
       "Front box",
       "Front port",
       {"Front port radiation", "Rear port radiation"},
       4,
       4},
      // Each port of a type II system is tuned with its own box: a tuning row each.
      {12, "Bandpassbox type II", true, true, true, false, "Front box", "Front port", {"Port radiation"}, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ScriptedMessageBoxes boxes;
    TAdvBox* a = open(c.type);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(boxes.calls().empty());
    EXPECT_EQ(a->windowTitle().toStdString(), c.caption);
    EXPECT_TRUE(a->box1->isVisibleTo(a));
    EXPECT_EQ(a->port1->isVisibleTo(a), c.port);
    EXPECT_EQ(a->box2->isVisibleTo(a), c.rearBox);
    EXPECT_EQ(a->port2->isVisibleTo(a), c.rearPort);
    EXPECT_EQ(a->abr1->isVisibleTo(a), c.abr);
    EXPECT_EQ(a->box1->title().toStdString(), c.boxTitle);
    // The system's own picture, as on its icon.
    const QImage shownPicture = a->boxPicture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(
        shownPicture,
        boxIconPicture(c.type).scaledToHeight(74, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(a->port1->title().toStdString(), c.portTitle);
    std::vector<std::string> buttons;
    for (QPushButton* b : {a->driverRadBtn, a->portRadBtn, a->abrRadBtn, a->port2RadBtn})
      if (!b->isHidden()) buttons.push_back(b->text().toStdString());
    EXPECT_EQ(buttons, c.radiationButtons);

    // The grids list the members of the active setting.
    TBoxComponent* box = s->box(c.type <= 9 ? "Box" : "Front box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(a->box1_list->rows(), 4);
    EXPECT_EQ(cell(a->box1_list, 0, 0), shown(box, 0, true));
    EXPECT_EQ(cell(a->box1_list, 0, 1), shown(box, 0));
    EXPECT_EQ(a->port1_list->rows(), c.portRows);
    EXPECT_EQ(a->port2_list->rows(), c.rearPortRows);
    EXPECT_EQ(a->abr1_list->rows(), c.abr ? 8 : 0);
    if (c.port) {
      TPortComponent* port = s->port(c.type >= 11 ? "Front port" : "Port");
      EXPECT_EQ(cell(a->port1_list, 1, 1), shown(port, 1));
      // Only the first parameter's optimise box is shown.
      EXPECT_TRUE(a->port1_list->optCb[0]->isVisibleTo(a));
      EXPECT_FALSE(a->port1_list->optCb[1]->isVisibleTo(a));
    }
    if (c.abr) {
      EXPECT_TRUE(a->abr1_list->optCb[2]->isVisibleTo(a));
      EXPECT_FALSE(a->abr1_list->optCb[3]->isVisibleTo(a));
    }

    // Types 11 and 12: the rear chamber at the left, the front one right of it.
    if (c.type >= 11) {
      EXPECT_EQ(a->box2->pos(), QPoint(4, 4));
      EXPECT_EQ(a->port2->y(), a->box2->geometry().bottom() + 1 + 4);
      EXPECT_EQ(a->port2->x(), 4);
      EXPECT_EQ(a->box1->pos(), QPoint(a->box2->geometry().right() + 1 + 6, 4));
      EXPECT_EQ(a->port1->pos(), QPoint(a->box1->x(), a->box1->geometry().bottom() + 1 + 4));
    } else {
      EXPECT_EQ(a->box1->pos(), QPoint(4, 4));
    }
    delete w.data();
    s.reset();
  }
}

// ---- popups of the grids ----

// Each grid records itself as the popup's source; the popup's report then
// brings up to date what the edited value feeds.
TEST_F(AdvBoxTest, PopupSourcesUpdateTheirMembers) {
  open(11);
  TBoxComponent& front = *s->box("Front box");
  TPortComponent& port = *s->port("Front port");
  TPortComponent& rear = *s->port("Rear port");
  // The parameter of the value popup the grid opened (the window owns it).
  // The popup goes at once: the test writes the value as it commits it.
  auto popup = [this] {
    TCompDialog* d = popupOf<TCompDialog>(w.data());
    TComp* p = d ? d->param : nullptr;
    delete d;
    return p;
  };

  // Source 0: a box's volume; the port on it retunes.
  w->box1_list->setCurrent(0, 1);
  w->box1_list->componentListDblClick(0, 1);
  ASSERT_NE(popupOf<TCompDialog>(w.data()), nullptr);
  EXPECT_EQ(popupOf<TCompDialog>(w.data())->notifyWindow.data(), w.data());
  EXPECT_EQ(popup(), &front.data.V);
  EXPECT_TRUE(s->tp.mf.paramPopups.empty());
  EXPECT_EQ(w->advBoxPopupSource, TAdvBox::FROM_BOX);
  unmark();
  const double fb = port.data.Fb.val;
  front.data.V.val *= 2;
  send(CHANGE_POPUP_VALUE);
  EXPECT_LT(port.data.Fb.val, fb);
  EXPECT_EQ(cell(w->box1_list, 0, 1), shown(&front, 0));
  EXPECT_TRUE(modified());
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});

  // Source 1, the tuning row: a new Fb sets the port's length.
  w->port1_list->setCurrent(TAdvBox::FB_ROW, 1);
  w->port1_list->componentListDblClick(TAdvBox::FB_ROW, 1);
  EXPECT_EQ(popup(), &port.data.Fb);
  EXPECT_EQ(w->advBoxPopupSource, TAdvBox::FROM_PORT);
  const double length = port.data.length.val;
  port.data.Fb.val *= 1.2;
  const double wanted = port.data.Fb.val;
  send(CHANGE_POPUP_VALUE);
  EXPECT_LT(port.data.length.val, length);
  port.updateTuning();
  EXPECT_NEAR(port.data.Fb.val, wanted, 1e-9 * wanted);
  EXPECT_EQ(cell(w->port1_list, 0, 1), shown(&port, 0));

  // The radius row: the radius stays, area and tuning follow.
  w->port1_list->setCurrent(1, 1);
  w->port1_list->componentListDblClick(1, 1);
  EXPECT_EQ(popup(), &port.data.radius);
  const double radius = port.data.radius.val * 1.5;
  port.data.radius.val = radius;
  send(CHANGE_POPUP_VALUE);
  EXPECT_EQ(port.data.radius.val, radius);
  EXPECT_NEAR(port.data.area.val, 3.14159265359 * radius * radius, 1e-12);
  EXPECT_NE(port.data.Fb.val, wanted);

  // Source 3: the rear port's grid and its own current row.
  w->port2_list->setCurrent(TAdvBox::FB_ROW, 1);
  w->port2_list->componentListDblClick(TAdvBox::FB_ROW, 1);
  EXPECT_EQ(popup(), &rear.data.Fb);
  EXPECT_EQ(w->advBoxPopupSource, TAdvBox::FROM_REAR_PORT);
  const double rearLength = rear.data.length.val;
  const double frontLength = port.data.length.val;
  rear.data.Fb.val *= 0.8;
  send(CHANGE_POPUP_VALUE);
  EXPECT_GT(rear.data.length.val, rearLength);
  EXPECT_EQ(port.data.length.val, frontLength);
}

TEST_F(AdvBoxTest, RadiatorPopupUpdatesFromItsRow) {
  open(9);
  TABRComponent& r = *s->abr();
  // Source 2 through the bounds popup of the "Mmp" row.
  rightClick(w->abr1_list, TABRComponent::MMP);
  TCompD* d = boundsPopupOf(w);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->param, &r.data.Mmp);
  EXPECT_EQ(w->advBoxPopupSource, TAdvBox::FROM_ABR);
  unmark();
  const double fp = r.data.fp.val;
  const double mmp = r.data.Mmp.val;
  std::string text;
  d->val->setValue(mmp * 4, text);
  typeInto(d->val, QString::fromStdString(text));
  QCoreApplication::sendPostedEvents();
  EXPECT_NEAR(r.data.fp.val, fp / 2, 0.1 * fp);
  EXPECT_TRUE(modified());
  EXPECT_EQ(cell(w->abr1_list, TABRComponent::FP, 1), shown(&r, TABRComponent::FP));
}

// While the tuning would need a port shorter than 1 cm the radius doubles.
TEST_F(AdvBoxTest, FbPopupSetsThePortLength) {
  open(8);
  TPortComponent& port = *s->port("Port");
  w->port1_list->setCurrent(TAdvBox::FB_ROW, 1);
  w->port1_list->componentListDblClick(TAdvBox::FB_ROW, 1);
  const double radius = port.data.radius.val;
  port.data.Fb.val = 400;
  send(CHANGE_POPUP_VALUE);
  EXPECT_GE(port.data.length.val, 0.01);
  EXPECT_GE(port.data.radius.val, 2 * radius);
  EXPECT_EQ(cell(w->port1_list, 1, 1), shown(&port, 1));
}

// ---- extras, keys and marks ----

TEST_F(AdvBoxTest, NonlinearSwitchCarriesTheRearPorts) {
  open(11);
  TPortComponent& port = *s->port("Front port");
  TPortComponent& rear = *s->port("Rear port");
  s->settings().nonLinMod = 0;
  ScriptedMessageBoxes boxes;
  w->port1_enableNonLin->click();
  EXPECT_TRUE(port.data.enableNonLin);
  EXPECT_TRUE(rear.data.enableNonLin);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Nonlinear modeling");
  EXPECT_TRUE(w->port2_enableNonLin->isChecked());
  // The rear port's own switch is undone by the same rule, without a word.
  w->port2_enableNonLin->click();
  EXPECT_TRUE(rear.data.enableNonLin);
  EXPECT_TRUE(w->port2_enableNonLin->isChecked());
  EXPECT_EQ(boxes.calls().size(), 1u);
  w->port1_enableNonLin->click();
  EXPECT_FALSE(rear.data.enableNonLin);
  EXPECT_EQ(boxes.calls().size(), 1u);
  // With the project's model on, switching on says nothing.
  s->settings().nonLinMod = 1;
  w->port1_enableNonLin->click();
  EXPECT_EQ(boxes.calls().size(), 1u);
}

TEST_F(AdvBoxTest, ExtrasAndUnitsEditTheMembers) {
  open(8);
  TPortComponent& port = *s->port("Port");
  unmark();
  typeInto(w->port1_ecm, "1.5");
  EXPECT_EQ(port.data.ecm, 1.5);
  EXPECT_TRUE(modified());
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  const double fb = port.data.Fb.val;
  choose(w->port1_nUnits, 1);
  EXPECT_EQ(port.data.nUnits, 2);
  EXPECT_GT(port.data.Fb.val, fb);
  EXPECT_EQ(cell(w->port1_list, 3, 1), shown(&port, 3));
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});

  // An arrow key on the length steps it, retunes and solves at once.
  const int solved = s->tp.mf.graphUpdates;
  const double length = port.data.length.val;
  w->port1_list->setCurrent(0, 1);
  EXPECT_TRUE(w->port1_list->componentListKeyDown(TComponentBase::VK_RIGHT));
  EXPECT_GT(port.data.length.val, length);
  EXPECT_LT(port.data.Fb.val, fb * 2);
  EXPECT_EQ(cell(w->port1_list, 0, 1), shown(&port, 0));
  EXPECT_EQ(s->tp.mf.graphUpdates, solved + 1);
}

TEST_F(AdvBoxTest, OptimizeCopiesTheMarkToEveryMember) {
  open(11);
  std::vector<TComponentBase*> members = {s->box("Front box"), s->box("Rear box"), s->port("Front port"),
                                          s->port("Rear port")};
  unmark();
  w->opt->click();
  EXPECT_TRUE(s->group->optM);
  for (TComponentBase* c : members) EXPECT_TRUE(c->optM) << c->gname;
  EXPECT_TRUE(modified());
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  EXPECT_TRUE(w->optList->isEnabled());
  w->opt->click();
  for (TComponentBase* c : members) EXPECT_FALSE(c->optM) << c->gname;

  // A parameter's box: its flag alone, marked, nothing posted or redrawn.
  unmark();
  const int redraws = s->tp.mf.schematicUpdates;
  w->box2_list->optCb[1]->click();
  EXPECT_TRUE(s->box("Rear box")->data.fill.opt);
  EXPECT_FALSE(s->box("Front box")->data.fill.opt);
  EXPECT_TRUE(modified());
  EXPECT_TRUE(posts().empty());
  EXPECT_EQ(s->tp.mf.schematicUpdates, redraws);
}

// ---- settings ----

TEST_F(AdvBoxTest, SettingsCloneSwitchAndDelete) {
  open(8);
  s->group->activeSetting->nickName = "Reflex";
  TBoxComponent* first = s->box("Box");
  w->fillSettings();
  unmark();
  w->cloneGroupClick();
  ASSERT_EQ(w->groupList->count(), 2);
  EXPECT_EQ(w->groupList->currentText(), "Clone - Reflex");
  EXPECT_EQ(s->group->index, 1);
  TBoxComponent* clone = s->box("Box");
  ASSERT_NE(clone, first);
  clone->data.V.val = 0.123;
  w->fillGrids();
  EXPECT_EQ(cell(w->box1_list, 0, 1), shown(clone, 0));
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC});

  // Back to the first setting: its members in the grids, its description shown.
  s->group->firstSetting->dText = "first one";
  const int solved = s->tp.mf.graphUpdates;
  choose(w->groupList, 0);
  EXPECT_EQ(s->group->index, 0);
  EXPECT_EQ(s->box("Box"), first);
  EXPECT_EQ(cell(w->box1_list, 0, 1), shown(first, 0));
  EXPECT_EQ(w->dText->toPlainText(), "first one");
  EXPECT_EQ(s->tp.mf.graphUpdates, solved + 1);
  // The active one chosen again only marks.
  unmark();
  choose(w->groupList, 0);
  EXPECT_TRUE(modified());
  EXPECT_EQ(s->tp.mf.graphUpdates, solved + 1);

  // Delete with a bounds popup open on a member of the setting and its
  // change still queued: the popup goes first, the message finds the new
  // setting's members.
  rightClick(w->port1_list, 1);
  TCompD* d = boundsPopupOf(w);
  ASSERT_NE(d, nullptr);
  postMessage(w.data(), WM_VALUE_CHANGED, CHANGE_POPUP_VALUE, 1);
  w->deleteGroupClick();
  EXPECT_EQ(boundsPopupOf(w), nullptr);
  EXPECT_EQ(w->groupList->count(), 1);
  EXPECT_EQ(s->box("Box"), clone);
  EXPECT_EQ(cell(w->box1_list, 0, 1), shown(clone, 0));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(posts().back(), UPDATE_MASK_EDIT);
}

TEST_F(AdvBoxTest, NicknameAndDescriptionEditTheActiveSetting) {
  open(7);
  unmark();
  w->groupList->lineEdit()->setText("Closed 20 l");
  emit w->groupList->lineEdit()->textEdited("Closed 20 l");
  EXPECT_EQ(s->group->activeSetting->nickName, "Closed 20 l");
  EXPECT_TRUE(modified());
  EXPECT_TRUE(posts().empty());
  w->groupListExit();
  EXPECT_EQ(w->groupList->itemText(0), "Closed 20 l");
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC | UPDATE_GRAPHS});

  w->dText->setPlainText("two\nlines");
  EXPECT_EQ(s->group->activeSetting->dText, "two\r\nlines");
  EXPECT_EQ(posts().back(), UPDATE_SCHEMATIC);
  // Cut to what the setting holds.
  w->dText->setPlainText(QString(300, 'x'));
  EXPECT_EQ(s->group->activeSetting->dText.size(), TComponentLList::DTEXT_CHARS);

  // "Advanced" is saved with the group: marked and redrawn, the window stays.
  unmark();
  w->useAdvWizard->click();
  EXPECT_FALSE(s->group->useAdvWizard);
  EXPECT_TRUE(modified());
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC});
  EXPECT_EQ(s->tp.mf.openComponentDialog.data(), w.data());
}

// ---- windows over it ----

// The radiation member's window, modal and owned by the editor; once it has
// closed the editor is still the open component window.
TEST_F(AdvBoxTest, RadiationButtonsOpenTheMembersWindowModally) {
  open(11);
  struct Case {
    QPushButton* button;
    const char* member;
  };
  for (const Case& c : {Case{w->portRadBtn, "Front port radiation"}, Case{w->port2RadBtn, "Rear port radiation"}}) {
    SCOPED_TRACE(c.member);
    TRadiationComponent* r = radiation(c.member);
    ASSERT_NE(r, nullptr);
    bool seen = false;
    QTimer::singleShot(0, [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* rc = dynamic_cast<TRadConfig*>(top);
        if (!rc || !rc->isVisible()) continue;
        seen = true;
        EXPECT_EQ(rc->component(), r);
        EXPECT_EQ(rc->parentWidget(), w.data());
        EXPECT_EQ(rc->windowModality(), Qt::ApplicationModal);
        rc->close();
      }
    });
    c.button->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(s->tp.mf.openComponentDialog.data(), w.data());
    EXPECT_EQ(r->editWindow, nullptr);
  }
  // Without such a member the button does nothing.
  radiation("Rear port radiation")->gname = "elsewhere";
  w->port2RadBtn->click();
  EXPECT_EQ(s->tp.mf.openComponentDialog.data(), w.data());
}

// The editor asks for the wizard by name, modally, over itself, and is
// refreshed through the window it names; an Apply (run here through the
// wizard's engine) shows the new volume and port.
TEST_F(AdvBoxTest, WizardOpensByNameAndRefreshesTheGrids) {
  open(8);
  s->driver(0.38, 0.06, 35);
  TBoxComponent& box = *s->box("Box");
  TPortComponent& port = *s->port("Port");
  std::vector<TWindowRequest> requests;
  registerComponentWindow("TQelWizard", [&](const TWindowRequest& r) {
    requests.push_back(r);
    TGroupWizard wizard(dynamic_cast<TComponentGroup*>(r.component));
    wizard.aIndex = REFLEX_QB3;
    wizard.bIndex = 1;
    EXPECT_TRUE(wizard.apply());
    sendMessage(r.notify, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
    return true;
  });
  const double v = box.data.V.val;
  w->wizardBtn->click();
  registerComponentWindow("TQelWizard", {});
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].component, s->group);
  EXPECT_EQ(requests[0].owner, w.data());
  EXPECT_EQ(requests[0].notify, w.data());
  EXPECT_TRUE(requests[0].modal);
  const QPoint at = w->wizardBtn->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(requests[0].at, (TPoint{at.x(), at.y()}));
  EXPECT_NE(box.data.V.val, v);
  EXPECT_EQ(cell(w->box1_list, 0, 1), shown(&box, 0));
  EXPECT_EQ(cell(w->port1_list, 0, 1), shown(&port, 0));

  // Not registered: the request is recorded on the main window.
  w->wizardBtn->click();
  EXPECT_EQ(s->tp.mf.missingWindows.back(), "TQelWizard");
}

// The wizard itself: a bass-reflex Apply with another alignment refills the
// editor's grids while the wizard is still open.
TEST_F(AdvBoxTest, BassReflexApplyFromItsWizardRefillsTheGrids) {
  open(8);
  s->driver(0.38, 0.06, 35);
  TBoxComponent& box = *s->box("Box");
  TPortComponent& port = *s->port("Port");
  const double v = box.data.V.val, length = port.data.length.val;
  bool applied = false;
  QTimer::singleShot(0, [&] {
    auto* wizard = dynamic_cast<TQelWizard*>(QApplication::activeModalWidget());
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->parentWidget(), w.data());
    choose(wizard->aList, REFLEX_SC4);
    choose(wizard->bList, 2);
    ScriptedMessageBoxes boxes;
    wizard->applyBtn->click();
    EXPECT_TRUE(boxes.calls().empty());
    applied = box.data.V.val != v && cell(w->box1_list, 0, 1) == shown(&box, 0) &&
              cell(w->port1_list, 0, 1) == shown(&port, 0);
    wizard->close();
  });
  w->wizardBtn->click();
  EXPECT_TRUE(applied);
  EXPECT_NE(port.data.length.val, length);
  EXPECT_EQ(s->tp.mf.openComponentDialog.data(), w.data());
}

// ---- closing ----

TEST_F(AdvBoxTest, ClosingWithPopupsOpenLetsGoOfTheMembers) {
  open(9);
  TABRComponent* r = s->abr();
  rightClick(w->abr1_list, 0);
  QPointer<TCompD> d = boundsPopupOf(w);
  ASSERT_FALSE(d.isNull());
  EXPECT_EQ(r->notifyWnd.data(), w.data());
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(d.isNull());
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(r->notifyWnd.data(), nullptr);
  EXPECT_EQ(s->tp.mf.openComponentDialog.data(), nullptr);

  // The icon's click builds a new window on the active setting.
  s->group->cloneSetting();
  TAdvBox* again = reopen();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->groupList->currentIndex(), 1);
  EXPECT_EQ(cell(again->abr1_list, 0, 1), shown(s->abr(), 0));

  // The group deleted with a popup open: the window and its popup go quietly.
  rightClick(again->abr1_list, 1);
  d = boundsPopupOf(again);
  ASSERT_FALSE(d.isNull());
  bool confirmed = true;
  s->tp.p->removeComponent(s->group, true, confirmed);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(d.isNull());
  EXPECT_TRUE(w.isNull());
}

}  // namespace
}  // namespace trevum::testing
