// The change loop: what each set of update bits recomputes and refreshes, the
// project list with its switching and renaming, and the author and
// description boxes.
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>
#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include "model/genfilter.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

using Calls = std::vector<std::string>;

Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A started window with every tool window open, recording.
struct ChangeLoop : ::testing::Test {
  ShellEnv env;
  TTrevumMainForm form;
  ChangeLoop() {
    form.netOpt = new OptimizerStandIn(form);
    form.emulatorDialog = new EmulatorStandIn(form);
    form.emulatorDialog->show();
    form.snapshots = new TSnapshots(&form);
    form.tolAnalysisD = new ToleranceStandIn(form);
    form.callLog.enabled = true;
  }
  Calls take() {
    Calls c = std::move(form.callLog.calls);
    form.callLog.calls.clear();
    return c;
  }
};

TEST_F(ChangeLoop, UpdateBitsRunTheirStepsInOrder) {
  const Calls graphs = {"assignCurves", "TGraph::redraw", "updateModified"};
  const Calls tools = {"TNetOpt::updateFromProject(false)", "TEmulatorDialog::redesignFilters"};
  const Calls views = {"TSnapshots::refresh", "TTolAnalysisD::redraw"};
  const Calls schematic = {"TSchematic::computeExtent", "TSchematic::draw", "TSchematic::updateReport",
                           "TSchematic::repaintImage"};
  const Calls solve = {"solveNetwork(0)", "computeTotals"};
  const Calls mark = {"updateModified"};
  struct Case {
    unsigned bits;
    Calls calls;
  };
  const Case cases[] = {
      {0, mark},
      {1, schematic + mark},
      {2, graphs + tools + views + mark},
      {4, Calls{"computeComponents"} + mark},
      {8, solve + graphs + tools + mark},
      {10, solve + graphs + tools + mark},
      {16, Calls{"computeTotals"} + graphs + tools + mark},
      {27, solve + graphs + tools + schematic + mark},
      {31, Calls{"computeComponents"} + solve + graphs + tools + schematic + mark},
      {32 + 1, schematic + mark},  // bits above 16 are ignored
  };
  for (const Case& c : cases) {
    sendMessage(form.handle(), WM_VALUE_CHANGED, c.bits, 0);
    EXPECT_EQ(take(), c.calls) << "bits " << c.bits;
  }
  // Posted, it runs when the loop delivers it.
  postMessage(form.handle(), WM_VALUE_CHANGED, UPDATE_MASK_EDIT, 0);
  EXPECT_TRUE(take().empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(take(), solve + graphs + tools + schematic + mark);
}

TEST_F(ChangeLoop, AHiddenEmulatorWindowIsLeftAlone) {
  form.emulatorDialog->hide();
  delete form.netOpt;
  form.netOpt = nullptr;
  sendMessage(form.handle(), WM_VALUE_CHANGED, UPDATE_SOLVE | UPDATE_GRAPHS, 0);
  EXPECT_EQ(take(), (Calls{"solveNetwork(0)", "computeTotals", "assignCurves", "TGraph::redraw", "updateModified",
                           "updateModified"}));
}

TEST_F(ChangeLoop, TheGraphsGetTheCurrentProjectsCurves) {
  form.plots[PLOT_SPL].xMin = -1;
  form.updateGraphs();
  EXPECT_EQ(form.curvesProject, form.currentProject);
  EXPECT_NE(form.plots[PLOT_SPL].xMin, -1);
}

TEST_F(ChangeLoop, SwitchingProjectsRebuildsAndRecomputesOnlyOnAChange) {
  TGenFilter* scratch = form.projectAt(2);
  form.filterComboBox->setCurrentIndex(2);
  form.filterComboBoxChange(2);
  EXPECT_EQ(form.currentProject, scratch);
  const Calls calls = take();
  EXPECT_EQ(calls.front(), "rebuildNetwork");
  EXPECT_EQ(calls[1], "computeAll");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "TSchematic::updateEditMode"), calls.end());
  EXPECT_EQ(calls.back(), "TSnapshots::fillSourceList");
  // The open emulator window refills its controls but not its audio part, then redesigns.
  const auto refill = std::find(calls.begin(), calls.end(), "TEmulatorDialog::updateControls(no I/O)");
  ASSERT_NE(refill, calls.end());
  EXPECT_EQ(*(refill + 1), "TEmulatorDialog::redesignFilters");
  EXPECT_TRUE(emulatorIoRefresh);
  EXPECT_EQ(form.filterComboBox->currentText().toStdString(), " 3 Scratch pad");
  // Fixed projects cannot be closed or saved by the menu.
  EXPECT_FALSE(form.editDeleteFilterMenu->isEnabled());
  EXPECT_FALSE(form.projSaveCurrentMenu->isEnabled());
  EXPECT_FALSE(form.projSaveCurrentAsMenu->isEnabled());

  // The current project's own line, or a line past the list: nothing but the refresh.
  for (int index : {2, 7, -1}) {
    form.filterComboBoxChange(index);
    EXPECT_EQ(take(), (Calls{"updateModified", "TSnapshots::fillSourceList"})) << index;
    EXPECT_EQ(form.currentProject, scratch);
  }
  form.filterComboBoxChange(3);
  EXPECT_TRUE(form.editDeleteFilterMenu->isEnabled());
  EXPECT_TRUE(form.projSaveCurrentAsMenu->isEnabled());
}

TEST_F(ChangeLoop, RenamingByTheListsEditText) {
  struct Case {
    const char* text;
    int key;
    const char* nickName;
  };
  const Case cases[] = {
      {" 4 My box", Qt::Key_X, "My box"},
      {" 4 ", Qt::Key_Backspace, ""},
      {"abc", Qt::Key_C, ""},
      {"abcd", Qt::Key_D, "d"},
      {" 4 Two-way", Qt::Key_Left, "d"},   // arrows sideways change nothing
      {" 4 Two-way", Qt::Key_Right, "d"},
      {" 4 Two-way", Qt::Key_Up, "d"},     // up and down refill the list
      {" 4 Two-way", Qt::Key_Down, "d"},
  };
  for (const Case& c : cases) {
    form.currentProject->modified = false;
    form.filterComboBox->lineEdit()->setText(c.text);
    form.filterComboBoxKeyUp(c.key);
    EXPECT_EQ(form.currentProject->nickName, c.nickName) << c.text << " " << c.key;
    const bool renamed = c.key != Qt::Key_Left && c.key != Qt::Key_Right && c.key != Qt::Key_Up && c.key != Qt::Key_Down;
    EXPECT_EQ(form.currentProject->modified, renamed) << c.text << " " << c.key;
    if (c.key == Qt::Key_Up || c.key == Qt::Key_Down) {
      EXPECT_EQ(form.filterComboBox->currentText().toStdString(), " 4 d");
    }
  }
  // A key released in the edit part renames through the event filter too.
  form.filterComboBox->lineEdit()->setText(" 4 Typed");
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier, "d");
  QCoreApplication::sendEvent(form.filterComboBox->lineEdit(), &release);
  EXPECT_EQ(form.currentProject->nickName, "Typed");
}

TEST_F(ChangeLoop, AWindowTakingTheActivationFromTheListStaysOpen) {
  form.filterComboBoxChange(3);
  auto openWindow = [this] {
    auto* w = new QWidget(nullptr, Qt::Tool);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->resize(100, 60);
    form.openComponentDialog = w;
    w->show();
    return QPointer<QWidget>(w);
  };
  auto leaveList = [this](Qt::FocusReason why) {
    QFocusEvent out(QEvent::FocusOut, why);
    QCoreApplication::sendEvent(form.filterComboBox, &out);
  };

  // Another window activated while the list has the focus: the list is left
  // as it is, and the window stays the open one.
  form.filterComboBox->lineEdit()->setText(" 4 Half typed");
  QPointer<QWidget> w = openWindow();
  leaveList(Qt::ActiveWindowFocusReason);
  ASSERT_TRUE(w && w->isVisible());
  EXPECT_EQ(form.openComponentDialog, w.data());
  EXPECT_EQ(form.filterComboBox->currentText().toStdString(), " 4 Half typed");

  // The same through a real activation of the window.
  form.show();
  form.activateWindow();
  form.filterComboBox->setFocus();
  QApplication::processEvents();
  w->activateWindow();
  QApplication::processEvents();
  ASSERT_TRUE(w && w->isVisible());
  EXPECT_EQ(form.openComponentDialog, w.data());

  // Leaving for another control of the main window refreshes the project
  // as before, which closes the open window.
  leaveList(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(form.openComponentDialog, nullptr);
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(form.filterComboBox->currentText().toStdString(), " 4 " + form.currentProject->nickName);

  // A real switch still closes the open window and shows the other project.
  w = openWindow();
  form.filterComboBoxChange(2);
  QApplication::processEvents();
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(form.openComponentDialog, nullptr);
  EXPECT_EQ(form.currentProject, form.projectAt(2));
  EXPECT_EQ(form.filterComboBox->currentText().toStdString(), " 3 Scratch pad");
}

TEST_F(ChangeLoop, TheModifiedMarkShowsForUserProjectsOnly) {
  struct Case {
    int project;
    bool modified;
    bool shown;
  };
  for (const Case& c : {Case{3, true, true}, Case{3, false, false}, Case{0, true, false}, Case{1, true, false},
                        Case{2, true, false}}) {
    form.filterComboBoxChange(c.project);
    form.currentProject->fileName = "/projects/a.qel";
    form.currentProject->modified = c.modified;
    sendMessage(form.handle(), WM_VALUE_CHANGED, 0, 0);
    EXPECT_EQ(form.modLabel->isVisibleTo(&form), c.shown) << c.project << c.modified;
    EXPECT_EQ(form.fName->text().toStdString(), "/projects/a.qel");
  }
}

TEST_F(ChangeLoop, AuthorAndDescriptionGoIntoTheCurrentProject) {
  form.filterComboBoxChange(0);  // a fixed project takes them too
  form.author->setText("Ann");
  form.authorExit();
  EXPECT_EQ(form.currentProject->author, "Ann");
  EXPECT_TRUE(form.currentProject->modified);
  form.re->setPlainText(QString("line 1\nline 2"));
  form.reExit();
  EXPECT_EQ(form.currentProject->description, "line 1\nline 2");
  form.re->setPlainText(QString(200, 'x'));
  form.reExit();
  EXPECT_EQ(form.currentProject->description, std::string(199, 'x'));
  EXPECT_FALSE(form.modLabel->isVisibleTo(&form));
}

// A click into a box and out again changes nothing; a typed text does.
TEST_F(ChangeLoop, LeavingAuthorOrDescriptionUnchangedKeepsTheProjectUnchanged) {
  form.filterComboBoxChange(3);
  form.currentProject->author = "Ann";
  form.currentProject->description = "two\nlines";
  form.currentProject->modified = false;
  form.update();
  struct Box {
    QWidget* box;
    std::function<void()> type;
  } boxes[] = {{form.author, [this] { form.author->setText("Bob"); }},
               {form.re, [this] { form.re->setPlainText("other"); }}};
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.box->objectName().toStdString());
    form.currentProject->modified = false;
    form.updateModified();
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(b.box, &out);
    EXPECT_FALSE(form.currentProject->modified);
    EXPECT_FALSE(form.modLabel->isVisibleTo(&form));
    b.type();
    QApplication::sendEvent(b.box, &out);
    EXPECT_TRUE(form.currentProject->modified);
    EXPECT_TRUE(form.modLabel->isVisibleTo(&form));
  }
  EXPECT_EQ(form.currentProject->author, "Bob");
  EXPECT_EQ(form.currentProject->description, "other");
}

}  // namespace
}  // namespace trevum::testing
