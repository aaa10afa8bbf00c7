// The Tools menu's exclusion of the optimizer, emulator and tolerance
// analysis, the tool windows made by name, the About window and the question
// before the program ends.
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "acoustics/tsdriver.h"
#include "app/settings/about.h"
#include "audio/emulator.h"
#include "model/componentarray.h"
#include "model/emulatorservices.h"
#include "model/genfilter.h"
#include "platform/msgbox.h"
#include "tests/common/shellfixture.h"
#include "widgets/toolwindows.h"

namespace trevum::testing {
namespace {

// Audio streams that only say whether they run.
class StreamsStandIn : public TEmulatorStreams {
 public:
  void start() override {}
  void stop() override {}
  // Claims to be running at all times, so whatever asks the emulator's streams whether audio runs
  // sees it busy; every other call does nothing, and opening a wave file fails.
  bool isRunning() const override { return true; }
  bool openWaveFile() override { return false; }
  void readInputBlock(int) override {}
  void fillOutputDevices(TChoiceList&) override {}
  void fillInputDevices(TChoiceList&) override {}
  void pauseStream() override {}
  void resumeStream() override {}
};

// The emulator's streams running for as long as it lives.
class EmulatorRunning {
 public:
  explicit EmulatorRunning(TEmulatorInOut& io) : io_(io), own_(std::move(io.streams)) {
    io_.streams = std::make_unique<StreamsStandIn>();
  }
  ~EmulatorRunning() { io_.streams = std::move(own_); }

 private:
  TEmulatorInOut& io_;
  std::unique_ptr<TEmulatorStreams> own_;
};

// A tool window maker registered for one test.
class RegisteredWindow {
 public:
  RegisteredWindow(std::string name, TToolWindowMaker maker) : name_(std::move(name)) {
    registerToolWindow(name_, std::move(maker));
  }
  // Replaces the maker with an empty one under the same name when the test's scope ends, because
  // the maker may capture that test's locals.
  ~RegisteredWindow() { registerToolWindow(name_, {}); }

 private:
  std::string name_;
};

enum ETool { OPTIMIZER, EMULATOR, TOLERANCE };

// TOLERANCE falls to the default, so each of the three tools maps to one field of the main window.
QWidget* toolWindow(const TTrevumMainForm& f, ETool t) {
  switch (t) {
    case OPTIMIZER: return f.netOpt;
    case EMULATOR: return f.emulatorDialog;
    default: return f.tolAnalysisD;
  }
}

// Each case runs the same menu command a user would click.
void start(TTrevumMainForm& f, ETool t) {
  switch (t) {
    case OPTIMIZER: return f.optimizeMenuClick();
    case EMULATOR: return f.emulatorMenuClick();
    default: return f.Toleranceanalysis1Click();
  }
}

TEST(ToolsMenu, ARunningToolRefusesTheOthersAndAStoppedOneIsHidden) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  // The registry serves only the main window here.
  RegisteredWindow emulator("TEmulatorDialog",
                            [](TShell& s) { return new EmulatorStandIn(static_cast<TTrevumMainForm&>(s)); });
  RegisteredWindow optimizer("TNetOpt",
                             [](TShell& s) { return new OptimizerStandIn(static_cast<TTrevumMainForm&>(s)); });
  RegisteredWindow tolerance("TTolAnalysisD",
                             [](TShell& s) { return new ToleranceStandIn(static_cast<TTrevumMainForm&>(s)); });
  struct Case {
    ETool started;
    ETool other;
    const char* caption;
    const char* text;
  };
  // All six ordered pairs: each tool is started once while each of the other two runs.
  const Case cases[] = {
      {OPTIMIZER, EMULATOR, "Optimizer start", "Crossover emulator must be stopped"},
      {OPTIMIZER, TOLERANCE, "Optimizer start", "Tolerance analysis must be stopped"},
      {EMULATOR, OPTIMIZER, "Emulator start", "Optimizer must be stopped"},
      {EMULATOR, TOLERANCE, "Emulator start", "Tolerance analysis must be stopped"},
      {TOLERANCE, EMULATOR, "Tolerance analysis start", "Crossover emulator must be stopped"},
      {TOLERANCE, OPTIMIZER, "Tolerance analysis start", "Optimizer must be stopped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " / " + c.text);
    TTrevumMainForm form;
    boxes.clear();
    // The other tool is started first, while nothing runs, so its window exists and is shown
    // before the refusal is checked.
    start(form, c.other);
    QWidget* other = toolWindow(form, c.other);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->isVisible());
    {
      // While the other tool runs: refused with a warning, nothing changes.
      std::optional<EmulatorRunning> audio;
      // Each tool is marked busy the way that tool's check reads it: the emulator's streams, the
      // optimizer's running flag, or the project's toleranceRun.
      if (c.other == EMULATOR) audio.emplace(*form.emulatorEngine->io);
      if (c.other == OPTIMIZER) form.netOpt->running = 1;
      if (c.other == TOLERANCE) form.currentProject->toleranceRun = true;
      start(form, c.started);
      ASSERT_EQ(boxes.calls().size(), 1u);
      EXPECT_EQ(boxes.calls()[0].caption, c.caption);
      EXPECT_EQ(boxes.calls()[0].text, c.text);
      EXPECT_EQ(boxes.calls()[0].flags, MB_OK | MB_ICONWARNING);
      // Refused before its window was ever made, so the field stays null.
      EXPECT_EQ(toolWindow(form, c.started), nullptr);
      EXPECT_TRUE(other->isVisible());
    }
    // Stopped: its window is hidden and the chosen tool's shown.
    boxes.clear();
    // netOpt is null unless the optimizer was started, as in the cases where neither tool is the
    // optimizer; the emulator's real streams were already restored when the block above closed.
    if (form.netOpt) form.netOpt->running = 0;
    form.currentProject->toleranceRun = false;
    start(form, c.started);
    EXPECT_TRUE(boxes.calls().empty());
    QWidget* started = toolWindow(form, c.started);
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(started->isVisible());
    EXPECT_FALSE(other->isVisible());
  }
}

TEST(ToolsMenu, ToolWindowsAreMadeByNameOnceAndShownAgain) {
  ShellEnv env;
  TTrevumMainForm form;
  struct Case {
    const char* name;
    void (TTrevumMainForm::*command)();
    QWidget* TTrevumMainForm::*field;
  };
  const Case cases[] = {
      {"TseqProbe", &TTrevumMainForm::seqProbe1Click, &TTrevumMainForm::seqProbe},
      {"TQovForm", &TTrevumMainForm::QOVtool1Click, &TTrevumMainForm::qovForm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (form.*c.command)();
    // With no maker registered, the command makes nothing and records the name in missingWindows.
    EXPECT_EQ(form.*c.field, nullptr);
    EXPECT_EQ(form.missingWindows.back(), c.name);
    int made = 0;
    // The maker counts its calls and makes a top-level window owned by the main window.
    RegisteredWindow maker(c.name, [&made](TShell& s) {
      ++made;
      return new QWidget(s.mainWindow(), Qt::Window);
    });
    (form.*c.command)();
    ASSERT_NE(form.*c.field, nullptr);
    (form.*c.field)->hide();
    (form.*c.command)();
    // The third click found the hidden window in the field and showed it again, so the maker ran
    // only once.
    EXPECT_EQ(made, 1);
    EXPECT_TRUE((form.*c.field)->isVisible());
  }
}

TEST(ToolsMenu, AboutWindowIsModalAndFreedWhenClosed) {
  ShellEnv env;
  TTrevumMainForm form;
  QPointer<TAbout> shown;
  // The runner takes the place of the modal loop, so the dialog is checked and closed without
  // blocking.
  TModalRun<TAbout>::runner = [&shown](TAbout& a) {
    shown = &a;
    EXPECT_EQ(a.CloseBtn->text().toStdString(), "Close");
    EXPECT_EQ(a.size(), QSize(483, 395));
    a.CloseBtn->click();
    return a.result();
  };
  form.About1Click();
  // runner is a static member, so it is cleared at once; otherwise it would reach later tests in
  // this process.
  TModalRun<TAbout>::runner = nullptr;
  // A QPointer becomes null when its object is deleted, so this shows the About window was freed
  // once it was closed.
  EXPECT_TRUE(shown.isNull());
}

TEST(ToolsMenu, AboutOpensOverTheAlwaysOnTopWindowThatAskedForIt) {
  ShellEnv env;
  TTrevumMainForm form;
  form.show();
  QWidget onTop(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
  onTop.resize(200, 100);
  onTop.show();
  onTop.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&onTop)) << "the always-on-top window never became active";
  QWidget* parent = nullptr;
  TModalRun<TAbout>::runner = [&parent](TAbout& a) {
    parent = a.parentWidget();
    // Returns at once; only the parent chosen for the dialog matters here.
    return 0;
  };
  form.About1Click();
  TModalRun<TAbout>::runner = nullptr;
  // The About window's parent is the active always-on-top window rather than the main form.
  EXPECT_EQ(parent, &onTop);
}

TEST(ClosingTheProgram, AsksAboutUserProjectsAndEveryProjectsUnits) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  TTrevumMainForm form;
  form.projNewMenuClick();
  // Clears the modified flag on every project in the list and the recorded boxes, so each part
  // below starts from nothing modified.
  auto reset = [&] {
    for (TGenFilter* p = form.projects; p; p = p->next) p->modified = false;
    boxes.clear();
  };

  // Two user projects and the scratch pad modified: the count is 2, No keeps the program.
  reset();
  form.projectAt(2)->modified = true;
  form.projectAt(3)->modified = true;
  form.projectAt(4)->modified = true;
  boxes.queue(IDNO);
  form.show();
  // The queued No makes close() return false and keeps the form visible.
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "2 project(s) modified, close Trevum without saving?");
  EXPECT_EQ(boxes.calls()[0].caption, "Closing...");
  EXPECT_EQ(boxes.calls()[0].flags, MB_YESNO | MB_ICONQUESTION);

  // Only a fixed project modified: no question.
  reset();
  form.projects->modified = true;
  EXPECT_TRUE(form.FormCloseQuery());
  EXPECT_TRUE(boxes.calls().empty());

  // A Thiele/Small unit placed and never edited has nothing to save; one
  // edited counts in a fixed project too, whose file is written at exit but
  // not the unit's: the units' box, whose No closes.
  reset();
  TGenFilter* pad = form.projectAt(2);
  auto* driver = dynamic_cast<TTSDriverComponent*>(createComponent(COMP_TS_DRIVER, pad));
  ASSERT_NE(driver, nullptr);
  pad->components->append(driver);
  pad->components->rebuild();
  // A unit that was placed but never edited adds nothing to save, so no box comes up.
  EXPECT_TRUE(form.FormCloseQuery());
  EXPECT_TRUE(boxes.calls().empty());
  // Changing the driver's FS parameter counts as an edit.
  driver->paramChanged(TTSSpeaker::FS);
  boxes.queue(IDNO);
  // No on the units' box still lets the program close, so the query returns true.
  EXPECT_TRUE(form.FormCloseQuery());
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Close project");
  EXPECT_EQ(boxes.calls()[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
  // The scratch pad's line names the unit by its nickName and says that it is not in a file yet.
  EXPECT_NE(boxes.calls()[0].text.find("\n  Scratch pad, " + driver->nickName + ": a new unit, not in a file yet\n"),
            std::string::npos)
      << boxes.calls()[0].text;
}

}  // namespace
}  // namespace trevum::testing
