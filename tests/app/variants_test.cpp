// The schematic's store/recall areas: storing with its prompt, recalling in
// the project's place under the project lock, emptying an area, the label,
// and the areas saved with the project.
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <future>

#include "acoustics/tsdriver.h"
#include "acoustics/tsspeaker.h"
#include "model/passive.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/prompt.h"
#include "tests/app/schematicfixture.h"

namespace trevum::testing {
namespace {

// A main window whose current user project holds one resistor.
struct V : SchematicWindow {
  ScriptedPrompts prompts;
  V() {
    boxes.clear();
    make(COMP_RESISTOR, {40, 40});
  }
  // The resistor of the current project (a recall replaces the object).
  static TPassiveComponent* resistorOf(TGenFilter& p) { return firstResistor(&p); }
  double value() { return resistorOf(p())->current().val; }
  void setValue(double v) {
    resistorOf(p())->current().val = v;
    p().modified = true;
    form.updateModified();
  }
  std::string label() const { return s.currentSetLabel->text().toStdString(); }
  int listPlace() const {
    int i = 0;
    for (TGenFilter* q = form.projects; q; q = q->next, ++i)
      if (q == form.currentProject) return i;
    return -1;
  }
  void rightPress(QWidget* button) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(button, &e);
  }
};

TEST(Variants, StoreEditRecallRestoresTheStateInTheProjectsPlace) {
  V w;
  w.p().fileName = "/somewhere/mine.qel";
  const int place = w.listPlace();
  w.setValue(10);
  w.prompts.queue("Three");
  w.s.storeButtons[3]->click();
  ASSERT_EQ(w.prompts.calls().size(), 1u);
  EXPECT_EQ(w.prompts.calls()[0].caption, "Store as...");
  EXPECT_EQ(w.prompts.calls()[0].prompt, "Enter a nickname");
  EXPECT_EQ(w.prompts.calls()[0].defaultText, "Unused 3");
  EXPECT_EQ(w.p().setNames[3], "Three");
  EXPECT_TRUE(w.p().setUsed[3]);
  EXPECT_TRUE(w.s.recallButtons[3]->isEnabled());
  EXPECT_EQ(w.s.recallButtons[3]->toolTip().toStdString(), "Three");
  EXPECT_EQ(w.label(), "Current : R3");
  EXPECT_FALSE(w.s.currentSetSilver);
  EXPECT_TRUE(w.p().modified);

  w.setValue(99);
  EXPECT_TRUE(w.s.currentSetSilver) << "a change greys the label";
  TGenFilter* before = &w.p();
  w.s.recallButtons[3]->click();
  EXPECT_NE(&w.p(), before);
  EXPECT_EQ(w.value(), 10);
  EXPECT_EQ(w.p().fileName, "/somewhere/mine.qel");
  EXPECT_EQ(w.listPlace(), place);
  EXPECT_EQ(w.label(), "Current : R3");
  EXPECT_FALSE(w.s.currentSetSilver);
  EXPECT_TRUE(w.p().modified);
  EXPECT_FALSE(w.p().isSet);
  EXPECT_EQ(w.p().setNames[3], "Three");
  // Area 3 holds the recalled state again, in an object of its own.
  ASSERT_TRUE(w.p().setUsed[3]);
  EXPECT_EQ(V::resistorOf(*w.p().sets[3])->current().val, 10);
  EXPECT_TRUE(w.s.recallButtons[3]->isEnabled());
  EXPECT_FALSE(w.s.recallButtons[2]->isEnabled());

  // The window's WM_VALUE_CHANGED recalls the area it names.
  w.setValue(77);
  sendMessage(&w.s, WM_VALUE_CHANGED, 3, 0);
  EXPECT_EQ(w.value(), 10);
}

TEST(Variants, RecallTwoThenFiveLeavesTwoAsItWasRecalled) {
  V w;
  w.setValue(10);
  w.form.storeVariant(2);
  w.setValue(20);
  w.form.storeVariant(5);
  w.setValue(30);
  w.form.recallVariant(2);
  EXPECT_EQ(w.value(), 10);
  w.setValue(40);
  w.form.recallVariant(5);
  EXPECT_EQ(w.value(), 20);
  w.form.recallVariant(2);
  EXPECT_EQ(w.value(), 10);
  // An empty area, or a number beyond the bar, recalls nothing.
  TGenFilter* kept = &w.p();
  w.form.recallVariant(4);
  w.form.recallVariant(9);
  EXPECT_EQ(&w.p(), kept);
}

TEST(Variants, PromptNamesAndEmptyingAnArea) {
  V w;
  w.prompts.queue(std::string(60, 'n'));
  w.s.storeVariant(1, true);
  EXPECT_EQ(w.p().setNames[1], std::string(47, 'n'));
  // A cancelled prompt stores nothing but still names the area in the label.
  w.prompts.queue(std::nullopt);
  w.s.storeVariant(4, true);
  EXPECT_FALSE(w.p().setUsed[4]);
  EXPECT_EQ(w.label(), "Current : R4");

  w.prompts.queue("Four");
  w.s.storeVariant(4, true);
  w.p().modified = false;
  w.boxes.queue(IDNO);
  w.rightPress(w.s.recallButtons[4]);
  ASSERT_EQ(w.boxes.calls().size(), 1u);
  EXPECT_EQ(w.boxes.calls()[0].caption, "Delete entry 4 from set");
  EXPECT_EQ(w.boxes.calls()[0].text, "Do you really want to delete this entry");
  EXPECT_TRUE(w.p().setUsed[4]);
  w.boxes.queue(IDYES);
  w.rightPress(w.s.recallButtons[4]);
  EXPECT_FALSE(w.p().setUsed[4]);
  EXPECT_EQ(w.p().sets[4], nullptr);
  EXPECT_EQ(w.p().setNames[4], "Unused 4");
  EXPECT_FALSE(w.s.recallButtons[4]->isEnabled());
  EXPECT_FALSE(w.p().modified);
  // A disabled button takes no press.
  w.rightPress(w.s.recallButtons[4]);
  EXPECT_EQ(w.boxes.calls().size(), 2u);
}

// Records, from another thread, whether the project lock could be had while
// a part is destroyed or computed.
std::vector<bool>* lockFree = nullptr;
TMainFormBase* lockOwner = nullptr;
void probeLock() {
  if (!lockFree || !lockOwner) return;
  const bool got = std::async(std::launch::async, [] {
                     if (!lockOwner->projectLock.tryEnter()) return false;
                     lockOwner->projectLock.leave();
                     return true;
                   }).get();
  lockFree->push_back(got);
}
class LockProbe : public TComponentBase {
 public:
  LockProbe(int code, TGenFilter* p) : TComponentBase(code, 2, COMPONENT_SCALE, p) {}
  ~LockProbe() override { probeLock(); }
  void compute(const std::complex<double>*) override { probeLock(); }
};

TEST(Variants, ARecallHoldsTheProjectLockAndClosesAPopup) {
  TKindTraits traits;
  traits.computeCount = 1;
  TScopedComponentKind probe(
      COMP_SUM3, [](int code, TGenFilter* p) -> TComponentBase* { return new LockProbe(code, p); }, traits);
  V w;
  w.make(COMP_SUM3, {60, 60});
  w.p().editMode = false;
  w.form.storeVariant(6);
  w.form.openValuePopup(V::resistorOf(w.p()), nullptr, {10, 10});
  ASSERT_NE(w.form.openComponentDialog, nullptr);

  std::vector<bool> seen;
  lockFree = &seen;
  lockOwner = &w.form;
  w.form.recallVariant(6);
  lockFree = nullptr;
  // The old project's probe was freed and the new one computed, all while
  // an audio thread could not have the lock.
  ASSERT_GE(seen.size(), 2u);
  for (bool free : seen) EXPECT_FALSE(free);
  EXPECT_EQ(w.form.openComponentDialog, nullptr);
  EXPECT_TRUE(w.form.projectLock.tryEnter());
  w.form.projectLock.leave();
}

// A main window that records which project the settings window is bound to.
struct BindingForm : TTrevumMainForm {
  struct Bind {
    const TGenFilter* project;
    bool listed;  // a project of the list, not a stored copy
  };
  std::vector<Bind> binds;
  void bindGenSettingsControls() override {
    bool listed = false;
    for (TGenFilter* q = projects; q; q = q->next) listed = listed || q == currentProject;
    binds.push_back({currentProject, listed && !currentProject->isSet});
    TTrevumMainForm::bindGenSettingsControls();
  }
};

TEST(Variants, TheSettingsWindowStaysBoundToTheProject) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  BindingForm form;
  TGenFilter* p = form.currentProject;
  form.binds.clear();
  form.storeVariant(1);
  ASSERT_FALSE(form.binds.empty());
  for (const auto& b : form.binds) EXPECT_TRUE(b.listed);
  EXPECT_EQ(form.binds.back().project, p);

  form.binds.clear();
  form.recallVariant(1);
  ASSERT_FALSE(form.binds.empty());
  for (const auto& b : form.binds) EXPECT_TRUE(b.listed);
  EXPECT_EQ(form.binds.back().project, form.currentProject);
}

// A recall drops the project's units for the area's, read from their files:
// unsaved unit edits are named first. Cancel keeps the project, No recalls
// without them, Yes writes them to their file and recalls.
TEST(Variants, ARecallAsksAboutUnsavedUnitEdits) {
  for (int answer : {IDCANCEL, IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    V w;
    auto* driver = dynamic_cast<TTSDriverComponent*>(w.make(COMP_TS_DRIVER, {200, 40}));
    ASSERT_NE(driver, nullptr);
    const std::string file = w.env.dataFile("woofer.unt");
    ASSERT_EQ(driver->current->saveUnt(file), 0);
    const std::string saved = ShellEnv::read(file);
    w.s.storeVariant(2, false);
    const double fs = driver->current->value(TTSSpeaker::FS) + 7;
    driver->current->params[TTSSpeaker::FS]->val = fs;
    driver->paramChanged(TTSSpeaker::FS);
    ASSERT_TRUE(driver->unitsModified());
    TGenFilter* before = &w.p();
    const std::string label = driver->nickName + ": " + file;
    w.boxes.clear();
    w.boxes.queue(answer);
    w.s.recallButtons[2]->click();
    ASSERT_EQ(w.boxes.calls().size(), 1u);
    const MessageBoxCall& box = w.boxes.calls()[0];
    EXPECT_EQ(box.caption, "Recall variant");
    EXPECT_EQ(box.flags, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_NE(box.text.find(label), std::string::npos) << box.text;
    if (answer == IDCANCEL) {
      EXPECT_EQ(&w.p(), before);
      EXPECT_TRUE(driver->unitsModified());
      EXPECT_EQ(driver->current->value(TTSSpeaker::FS), fs);
      EXPECT_TRUE(w.s.recallButtons[2]->isEnabled());
    } else {
      EXPECT_NE(&w.p(), before);
    }
    if (answer == IDYES)
      EXPECT_NE(ShellEnv::read(file), saved);
    else
      EXPECT_EQ(ShellEnv::read(file), saved);
  }
}

TEST(Variants, EightAreasAreSavedAndReadBack) {
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  const std::string path = dir.path().toStdString() + "/eight.qel";
  {
    V w;
    for (int n = 1; n <= 8; ++n) {
      w.setValue(n * 10);
      w.prompts.queue("Area " + std::to_string(n));
      w.s.storeVariant(n, true);
    }
    w.setValue(1);
    dialogs.queueFile(path);
    w.form.projSaveClick(w.form.projSaveCurrentAsMenu);
    ASSERT_FALSE(w.p().modified);
  }
  V back;
  dialogs.queueFile(path);
  back.form.projOpenMenuClick();
  EXPECT_EQ(back.value(), 1);
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(back.p().setUsed[n]);
    EXPECT_EQ(back.p().setNames[n], "Area " + std::to_string(n));
    EXPECT_EQ(V::resistorOf(*back.p().sets[n])->current().val, n * 10);
    EXPECT_TRUE(back.s.recallButtons[n]->isEnabled());
  }
  back.form.recallVariant(5);
  EXPECT_EQ(back.value(), 50);
  EXPECT_EQ(back.p().fileName, path);
}

}  // namespace
}  // namespace trevum::testing
