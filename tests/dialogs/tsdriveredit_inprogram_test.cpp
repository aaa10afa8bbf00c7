// The T/S driver editor in the started program: a unit edited in the
// editor's Parameters page is named when the program closes and when the
// user closes the editor, and is saved to its file, left unsaved, or the
// closing goes back, as the user answers.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "acoustics/tsdriver.h"
#include "dialogs/paramgrid.h"
#include "dialogs/register.h"
#include "dialogs/tsdriveredit.h"
#include "model/componentarray.h"
#include "model/windowregistry.h"
#include "platform/dialogs.h"
#include "platform/folderlock.h"
#include "platform/msgbox.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"

namespace trevum::testing {
namespace {

constexpr const char* WOOFER_FILE = "Trevum_template_woofer.unt";

// Every box's caption and text, for a failure's message.
std::string shown(const ScriptedMessageBoxes& boxes) {
  std::string all;
  for (const MessageBoxCall& c : boxes.calls()) all += "\n[" + c.caption + "] " + c.text;
  return all;
}

TTSDriverComponent* firstDriver(const TGenFilter* p) {
  for (TComponentBase* c : p->components->all)
    if (auto* d = dynamic_cast<TTSDriverComponent*>(c)) return d;
  return nullptr;
}

// The program started as at a first start: the shipped templates, whose
// woofer is read from its copy in the data folder.
class UnitEditsAtClose : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TTrevumMainForm>();
    registerDialogWindows();
    woofer = firstDriver(form->projects);
    ASSERT_NE(woofer, nullptr);
    ASSERT_EQ(woofer->current->fileName, env.dataFile(WOOFER_FILE));
    ASSERT_FALSE(woofer->current->modified);
    shipped = ShellEnv::read(woofer->current->fileName);
    ASSERT_FALSE(shipped.empty());
    form->show();
    // The user looks at the templates to edit their woofer.
    form->filterComboBoxChange(0);
    ASSERT_EQ(form->currentProject, form->projects);
    boxes.clear();
  }

  TTSDriverEdit* openEditor(TTSDriverComponent& d) {
    if (!openWindowFor(d, "TTSDriverEdit", nullptr, {40, 40})) return nullptr;
    auto* w = dynamic_cast<TTSDriverEdit*>(form->openComponentDialog.data());
    if (w) {
      w->outerPages->setCurrentIndex(1);
      w->innerPages->setCurrentIndex(0);
    }
    return w;
  }

  // fs typed into the value popup of the editor's grid, as a user edits it.
  void typeFs(TTSDriverEdit& w, double fs) {
    const int row = TTSSpeaker::FS;
    w.grid->setCurrent(row, 1);
    w.grid->componentListDblClick(row, 1);
    TCompDialog* popup = nullptr;
    for (QWidget* c : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (auto* d = dynamic_cast<TCompDialog*>(c)) popup = d;
    ASSERT_NE(popup, nullptr);
    popup->comp->setText(QString::number(fs, 'f', 2));
    popup->comp->KeyDown(Qt::Key_Return, Qt::NoModifier);
    popup->close();
    ASSERT_TRUE(waitFor("the editor to take the posted value", postedSoFarHandled()));
  }

  // The template woofer's fs edited to `fs` in its editor, which then closes as another window opens.
  void editWoofer(double fs) {
    QPointer<TTSDriverEdit> w = openEditor(*woofer);
    ASSERT_FALSE(w.isNull());
    ASSERT_NO_FATAL_FAILURE(typeFs(*w, fs));
    EXPECT_NEAR(woofer->current->value(TTSSpeaker::FS), fs, 1e-9);
    EXPECT_TRUE(woofer->current->modified);
    EXPECT_FALSE(w->modifiedLabel->isHidden()) << "the editor says Modified";
    form->closeComponentDialog();
    EXPECT_TRUE(waitFor("the editor to go", [&] { return w.isNull(); }));
  }

  std::string wooferLabel() const { return "Templates, " + woofer->nickName + ": " + env.dataFile(WOOFER_FILE); }

  ShellEnv env;
  ShippedFiles shippedFiles;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  std::unique_ptr<TTrevumMainForm> form;
  TTSDriverComponent* woofer = nullptr;
  std::string shipped;
};

TEST_F(UnitEditsAtClose, SaveWritesTheUnitAndTheNextStartShowsIt) {
  const double fs = std::round(woofer->current->value(TTSSpeaker::FS) * 110) / 100;
  ASSERT_NO_FATAL_FAILURE(editWoofer(fs));
  boxes.queue(IDYES);
  EXPECT_TRUE(form->close());
  ASSERT_EQ(boxes.calls().size(), 1u) << shown(boxes);
  const MessageBoxCall& box = boxes.calls()[0];
  EXPECT_EQ(box.caption, "Close project");
  EXPECT_EQ(box.flags, MB_YESNOCANCEL | MB_ICONQUESTION);
  EXPECT_EQ(box.text, "TS parameter entries modified (must be saved separately):\n  " + wooferLabel() +
                          "\n\nSave them before Trevum closes?\nYes saves them, No closes Trevum without saving "
                          "them, Cancel goes back to Trevum.");
  EXPECT_TRUE(dialogs.fileCalls().empty()) << "the unit has its file";
  EXPECT_FALSE(woofer->current->modified);
  EXPECT_NE(ShellEnv::read(env.dataFile(WOOFER_FILE)), shipped);
  form.reset();

  TTrevumMainForm again;
  TTSDriverComponent* back = firstDriver(again.projects);
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(back->current->value(TTSSpeaker::FS), fs, 1e-6);
  EXPECT_FALSE(back->current->modified);
}

TEST_F(UnitEditsAtClose, DiscardLeavesTheFileAndAsksNothingMore) {
  ASSERT_NO_FATAL_FAILURE(editWoofer(71));
  // A user project changed too: the units' question comes first, then the projects'.
  form->projectAt(3)->modified = true;
  boxes.queue(IDNO);
  boxes.queue(IDYES);
  EXPECT_TRUE(form->close());
  ASSERT_EQ(boxes.calls().size(), 2u) << shown(boxes);
  EXPECT_EQ(boxes.calls()[0].caption, "Close project");
  EXPECT_EQ(boxes.calls()[1].text, "1 project(s) modified, close Trevum without saving?");
  EXPECT_EQ(ShellEnv::read(env.dataFile(WOOFER_FILE)), shipped);
  form.reset();
  EXPECT_EQ(boxes.calls().size(), 2u) << shown(boxes);
  EXPECT_EQ(ShellEnv::read(env.dataFile(WOOFER_FILE)), shipped);
}

TEST_F(UnitEditsAtClose, CancelGoesBackAndTheBoxNamesEveryEditedUnit) {
  ASSERT_NO_FATAL_FAILURE(editWoofer(71));
  // A tweeter placed in the user project and given a model, never saved to a file.
  TGenFilter* user = form->projectAt(3);
  TComponentBase* c = createComponent(COMP_TS_DRIVER, user);
  user->components->append(c);
  user->rebuildNetwork();
  auto* tweeter = dynamic_cast<TTSDriverComponent*>(c);
  ASSERT_NE(tweeter, nullptr);
  tweeter->nickName = "Tweeter";
  QPointer<TTSDriverEdit> w = openEditor(*tweeter);
  ASSERT_FALSE(w.isNull());
  w->model->setText("T25");
  emit w->model->textEdited("T25");
  user->modified = false;

  boxes.queue(IDCANCEL);
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(boxes.calls().size(), 1u) << shown(boxes);
  const std::string& text = boxes.calls()[0].text;
  EXPECT_NE(text.find("\n  " + wooferLabel() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  " + user->nickName + ", Tweeter: a new unit, not in a file yet\n"), std::string::npos)
      << text;
  EXPECT_TRUE(woofer->current->modified);
  EXPECT_TRUE(tweeter->current->modified);
  EXPECT_EQ(ShellEnv::read(env.dataFile(WOOFER_FILE)), shipped);

  // Yes with a cancelled save dialog for the tweeter goes back as well; the
  // woofer, saved first, stays saved.
  boxes.clear();
  boxes.queue(IDYES);
  dialogs.queueFile(std::nullopt);
  EXPECT_FALSE(form->close());
  EXPECT_EQ(boxes.calls().size(), 1u) << shown(boxes);
  EXPECT_FALSE(woofer->current->modified);
  EXPECT_TRUE(tweeter->current->modified);

  // Yes again: the tweeter goes to the file chosen, which the project now
  // names: the project is changed and asked about, and No goes back to it.
  boxes.clear();
  const std::string chosen = env.dataFile("tweeter.unt");
  boxes.queue(IDYES);
  dialogs.queueFile(chosen);
  boxes.queue(IDNO);
  EXPECT_FALSE(form->close());
  ASSERT_EQ(boxes.calls().size(), 2u) << shown(boxes);
  EXPECT_EQ(boxes.calls()[0].text.find(WOOFER_FILE), std::string::npos) << "the saved woofer is not named again";
  EXPECT_EQ(boxes.calls()[1].text, "1 project(s) modified, close Trevum without saving?");
  EXPECT_EQ(tweeter->current->fileName, chosen);
  EXPECT_NE(ShellEnv::read(chosen).find("T25"), std::string::npos);
  EXPECT_TRUE(user->modified);

  // Saved, the project names the unit's new file; then the program ends without a word.
  const std::string project = env.dataFile("mine.qel");
  dialogs.queueFile(project);
  form->filterComboBoxChange(3);
  form->projSaveClick(form->projSaveCurrentAsMenu);
  EXPECT_NE(ShellEnv::read(project).find("tweeter.unt"), std::string::npos);
  boxes.clear();
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(boxes.calls().empty()) << shown(boxes);
}

// Save As of a unit onto a file the program keeps in its data folder is
// refused: the exit would write over it. The unit keeps its own file.
TEST_F(UnitEditsAtClose, AUnitIsNeverSavedOverTheProgramsOwnFiles) {
  QPointer<TTSDriverEdit> w = openEditor(*woofer);
  ASSERT_FALSE(w.isNull());
  ASSERT_NO_FATAL_FAILURE(typeFs(*w, 72));
  ShellEnv::write(env.dataFile("Trevum_scratch_pad.qel"), "kept");
  for (const char* name : {"Trevum_scratch_pad.qel", "Trevum_netoptsettings.qel"}) {
    SCOPED_TRACE(name);
    const std::string target = env.dataFile(name);
    const bool existed = QFile::exists(QString::fromStdString(target));
    boxes.clear();
    dialogs.queueFile(target);
    w->fileSaveAsClick();
    ASSERT_EQ(boxes.calls().size(), 1u) << shown(boxes);
    EXPECT_EQ(boxes.calls()[0].caption, "Save TS parameters");
    EXPECT_EQ(boxes.calls()[0].text, "This unit file belongs to the program and is not written over:\n" + target +
                                         "\nSave the unit under a name of your own.");
    EXPECT_EQ(woofer->current->fileName, env.dataFile(WOOFER_FILE));
    EXPECT_TRUE(woofer->current->modified);
    EXPECT_EQ(QFile::exists(QString::fromStdString(target)), existed);
  }
  EXPECT_EQ(ShellEnv::read(env.dataFile("Trevum_scratch_pad.qel")), "kept");
  // Its own copy in the data folder is the user's to save.
  boxes.clear();
  dialogs.queueFile(env.dataFile(WOOFER_FILE));
  w->fileSaveAsClick();
  EXPECT_TRUE(boxes.calls().empty()) << shown(boxes);
  EXPECT_FALSE(woofer->current->modified);
}

// An exit that goes back leaves the editor open with its edit, as it was;
// the exit that goes on closes it without a question of its own.
TEST_F(UnitEditsAtClose, AnExitThatGoesBackLeavesTheEditorOpen) {
  QPointer<TTSDriverEdit> w = openEditor(*woofer);
  ASSERT_FALSE(w.isNull());
  ASSERT_NO_FATAL_FAILURE(typeFs(*w, 72));
  boxes.queue(IDCANCEL);
  EXPECT_FALSE(form->close());
  ASSERT_FALSE(w.isNull());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(form->openComponentDialog.data(), w.data());
  EXPECT_TRUE(woofer->current->modified);
  boxes.clear();
  boxes.queue(IDNO);
  EXPECT_TRUE(form->close());
  EXPECT_EQ(boxes.calls().size(), 1u) << shown(boxes);
  EXPECT_TRUE(waitFor("the editor closed", [&] { return w.isNull() || !w->isVisible(); }));
}

TEST_F(UnitEditsAtClose, UnitsNeverEditedAskNothing) {
  // The woofer's editor opened and closed, by the program and by the user,
  // and a tweeter placed and its project saved: nothing to ask.
  QPointer<TTSDriverEdit> w = openEditor(*woofer);
  ASSERT_FALSE(w.isNull());
  form->closeComponentDialog();
  w = openEditor(*woofer);
  ASSERT_FALSE(w.isNull());
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(waitFor("the editor to go", [&] { return w.isNull(); }));
  TGenFilter* user = form->projectAt(3);
  user->components->append(createComponent(COMP_TS_DRIVER, user));
  user->rebuildNetwork();
  user->modified = false;
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(boxes.calls().empty()) << shown(boxes);
}

TEST_F(UnitEditsAtClose, ASaveThatFailsIsToldAndTheProgramStays) {
  ASSERT_NO_FATAL_FAILURE(editWoofer(71));
  const QString path = QString::fromStdString(env.dataFile(WOOFER_FILE));
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  boxes.queue(IDYES);
  EXPECT_FALSE(form->close());
  ASSERT_EQ(boxes.calls().size(), 2u) << shown(boxes);
  EXPECT_EQ(boxes.calls()[1].caption, "Save TS parameters");
  EXPECT_EQ(boxes.calls()[1].text, "Could not write the unit file\n" + path.toStdString());
  EXPECT_TRUE(woofer->current->modified);
  EXPECT_EQ(ShellEnv::read(path.toStdString()), shipped);
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  boxes.clear();
  boxes.queue(IDYES);
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(woofer->current->modified);
}

TEST_F(UnitEditsAtClose, TheUserClosingTheEditorIsAskedAboutItsUnits) {
  // Closed by the program as another window opens: no box, the edit stays marked.
  ASSERT_NO_FATAL_FAILURE(editWoofer(71));
  EXPECT_TRUE(boxes.calls().empty()) << shown(boxes);

  QPointer<TTSDriverEdit> w = openEditor(*woofer);
  ASSERT_FALSE(w.isNull());
  ASSERT_NO_FATAL_FAILURE(typeFs(*w, 72));
  // A kept editor must still be there once its close was handled.
  auto closeByUser = [&] {
    const bool closed = w->close();
    EXPECT_TRUE(closed ? waitFor("the editor to go", [&] { return w.isNull(); })
                       : waitFor("the close to be handled", postedSoFarHandled()));
    return closed;
  };

  // Cancel: the editor stays open, the edit marked.
  boxes.queue(IDCANCEL);
  EXPECT_FALSE(closeByUser());
  ASSERT_FALSE(w.isNull());
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(boxes.calls().size(), 1u) << shown(boxes);
  EXPECT_EQ(boxes.calls()[0].caption, "Loudspeaker unit");
  EXPECT_EQ(boxes.calls()[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
  EXPECT_EQ(boxes.calls()[0].text,
            "TS parameter entries modified (must be saved separately):\n  " + wooferLabel() +
                "\n\nSave them now?\nYes saves them, No closes the window without saving them (they stay in the "
                "project until Trevum closes), Cancel keeps the window open.");
  EXPECT_TRUE(woofer->current->modified);

  // No: the editor closes, the edit stays in the unit and is asked about at the program's end.
  boxes.clear();
  boxes.queue(IDNO);
  EXPECT_TRUE(closeByUser());
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(boxes.calls().size(), 1u) << shown(boxes);
  EXPECT_TRUE(woofer->current->modified);
  EXPECT_EQ(ShellEnv::read(env.dataFile(WOOFER_FILE)), shipped);

  // Yes: written to its file, and the editor closes.
  w = openEditor(*woofer);
  ASSERT_FALSE(w.isNull());
  boxes.clear();
  boxes.queue(IDYES);
  EXPECT_TRUE(closeByUser());
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(boxes.calls().size(), 1u) << shown(boxes);
  EXPECT_FALSE(woofer->current->modified);
  EXPECT_NE(ShellEnv::read(env.dataFile(WOOFER_FILE)), shipped);
  boxes.clear();
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(boxes.calls().empty()) << shown(boxes);
}

// The editor keeps the pages it showed in the data folder when it closes;
// a copy started on a folder another running copy holds writes nothing there.
TEST(EditorPagesInTheProgram, ACopyOnAFolderInUseKeepsNoPages) {
  ShellEnv env;
  ShippedFiles shippedFiles;
  ScriptedMessageBoxes boxes;
  const std::string pages = env.dataFile("temp/tsdriveredits.cfg");
  for (bool inUse : {true, false}) {
    SCOPED_TRACE(inUse ? "folder in use" : "folder free");
    QFile::remove(QString::fromStdString(pages));
    std::optional<FolderLock> otherCopy;
    if (inUse) otherCopy.emplace(env.dataFolder());
    TTrevumMainForm form;
    registerDialogWindows();
    TTSDriverComponent* woofer = firstDriver(form.projects);
    ASSERT_NE(woofer, nullptr);
    ASSERT_TRUE(openWindowFor(*woofer, "TTSDriverEdit", nullptr, {40, 40}));
    QPointer<TTSDriverEdit> w = dynamic_cast<TTSDriverEdit*>(form.openComponentDialog.data());
    ASSERT_FALSE(w.isNull());
    w->outerPages->setCurrentIndex(1);
    w->innerPages->setCurrentIndex(2);
    form.closeComponentDialog();
    ASSERT_TRUE(waitFor("the editor to go", [&] { return w.isNull(); }));
    EXPECT_EQ(QFile::exists(QString::fromStdString(pages)), !inUse);
  }
}

// On a real X display with the window manager: the close button of the
// editor's title bar asks as well, also for an editor the main window no
// longer holds.
class UnitWindowClosedOnScreen : public UnitEditsAtClose {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    ASSERT_FALSE(QStandardPaths::findExecutable("wmctrl").isEmpty())
        << "wmctrl closes windows as their close buttons do (tools/deps.sh installs it)";
    UnitEditsAtClose::SetUp();
  }
  static bool closeFromTitleBar(QWidget* w) {
    return QProcess::execute("wmctrl", {"-i", "-c", "0x" + QString::number(w->winId(), 16)}) == 0;
  }
};

TEST_F(UnitWindowClosedOnScreen, TheTitleBarsCloseButtonAsksAboutTheEditedUnit) {
  QPointer<TTSDriverEdit> w = openEditor(*woofer);
  ASSERT_FALSE(w.isNull());
  ASSERT_TRUE(waitFor("the editor to show", [&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
  ASSERT_NO_FATAL_FAILURE(typeFs(*w, 71));
  boxes.queue(IDCANCEL);
  ASSERT_TRUE(closeFromTitleBar(w));
  ASSERT_TRUE(waitFor("the question about the unit", [&] { return !boxes.calls().empty(); }));
  ASSERT_TRUE(waitFor("the close to be handled", postedSoFarHandled()));
  ASSERT_FALSE(w.isNull());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(boxes.calls()[0].caption, "Loudspeaker unit");

  form->openComponentDialog = nullptr;
  boxes.clear();
  boxes.queue(IDNO);
  ASSERT_TRUE(closeFromTitleBar(w));
  EXPECT_TRUE(waitFor("the editor to go", [&] { return w.isNull(); }));
  EXPECT_EQ(boxes.calls().size(), 1u) << shown(boxes);
  EXPECT_TRUE(woofer->current->modified);
  boxes.clear();
  boxes.queue(IDNO);
  EXPECT_TRUE(form->close());
  EXPECT_EQ(boxes.calls().size(), 1u) << shown(boxes);
}

}  // namespace
}  // namespace trevum::testing
