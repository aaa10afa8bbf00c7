// The main window's file commands: Open, Save, Close, Clone and the
// recent-files list, with the dialogs and boxes scripted.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "acoustics/tsdriver.h"
#include "app/files/missingfiles.h"
#include "app/graphs/graph.h"
#include "model/componentarray.h"
#include "model/data.h"
#include "model/genfilter.h"
#include "model/passive.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "tests/app/twowayspeaker.h"
#include "tests/common/savefailures.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

std::string currentLine(const TTrevumMainForm& f) { return f.filterComboBox->currentText().toStdString(); }

TGenFilter* lastProject(const TTrevumMainForm& f) {
  TGenFilter* p = f.projects;
  while (p->next) p = p->next;
  return p;
}

int projectCount(const TTrevumMainForm& f) {
  int n = 0;
  for (TGenFilter* p = f.projects; p; p = p->next) ++n;
  return n;
}

// The boxes but the one every start shows while audio is off.
std::vector<MessageBoxCall> commandBoxes(const ScriptedMessageBoxes& boxes) {
  std::vector<MessageBoxCall> calls;
  for (const MessageBoxCall& c : boxes.calls())
    if (c.caption != "Audio functions (seqProbe & emulator) disabled") calls.push_back(c);
  return calls;
}

// An impedance from a data file, placed in the current project.
TPassiveComponent* addImpedanceFile(TTrevumMainForm& f, const std::string& dataPath) {
  auto* c = static_cast<TPassiveComponent*>(createComponent(COMP_COMPLEX_Z, f.currentProject));
  c->current().file->data->fName = dataPath;
  f.currentProject->components->append(c);
  f.currentProject->components->rebuild();
  return c;
}

std::vector<std::string> impedanceFiles(const TGenFilter* p) {
  std::vector<std::string> names;
  for (TComponentBase* c = p->components->head; c; c = c->next)
    if (auto* z = dynamic_cast<TPassiveComponent*>(c); z && z->current().file)
      names.push_back(z->current().file->data->fName);
  return names;
}

// A folder of the test's own beside the data folder.
std::string makeFolder(const ShellEnv& env, const char* name) {
  const std::string d = env.currentFolder() + "../" + name;
  QDir().mkpath(QString::fromStdString(d));
  return QDir(QString::fromStdString(d)).absolutePath().toStdString() + "/";
}

// A run of the program that names its new project and saves it with Save as,
// once per (nickname, path), then ends.
void saveInEarlierRun(ScriptedDialogs& dialogs, const std::vector<std::pair<std::string, std::string>>& saves) {
  TTrevumMainForm form;
  for (const auto& [nickName, path] : saves) {
    form.currentProject->nickName = nickName;
    dialogs.queueFile(path);
    form.projSaveClick(form.projSaveCurrentAsMenu);
  }
}

const char* const IMPEDANCE_DATA = "10 8 0\r\n1000 8 0\r\n20000 8 0\r\n";

TEST(FileCommands, SavedProjectReopensWithItsDataFileFromAnyFolder) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  const std::string a = makeFolder(env, "a"), b = makeFolder(env, "b");
  env.write(a + "z.txt", IMPEDANCE_DATA);
  {
    TTrevumMainForm form;
    form.currentProject->nickName = "Mine";
    addImpedanceFile(form, a + "z.txt");
    form.currentProject->modified = true;
    // A bare name gets the project extension.
    dialogs.queueFile(a + "proj");
    form.projSaveClick(form.projSaveCurrentAsMenu);
    ASSERT_EQ(dialogs.fileCalls().size(), 1u);
    EXPECT_EQ(dialogs.fileCalls()[0].kind, FileDialogCall::Save);
    EXPECT_EQ(form.currentProject->fileName, a + "proj.qel");
    EXPECT_EQ(form.currentProject->folder, a);
    EXPECT_FALSE(form.currentProject->modified);
    EXPECT_FALSE(form.modLabel->isVisibleTo(&form));
    EXPECT_EQ(form.recentFiles, std::vector<std::string>{a + "proj.qel"});
  }
  const std::string saved = ShellEnv::read(a + "proj.qel");
  EXPECT_EQ(saved.find(a), std::string::npos) << "the data path is written relative";
  EXPECT_NE(saved.find("z.txt"), std::string::npos);
  {
    TTrevumMainForm form;
    dialogs.queueFile(a + "proj.qel");
    form.projOpenMenuClick();
    EXPECT_EQ(currentLine(form), " 5 Mine");
    EXPECT_EQ(form.currentProject, lastProject(form));
    EXPECT_EQ(form.currentProject->fileName, a + "proj.qel");
    EXPECT_EQ(impedanceFiles(form.currentProject), std::vector<std::string>{a + "z.txt"});
    EXPECT_TRUE(form.missingFilesWindow.isNull());

    // Saving over it writes the same bytes, without a dialog.
    const std::size_t asked = dialogs.fileCalls().size();
    form.saveCurBtn->click();
    EXPECT_EQ(dialogs.fileCalls().size(), asked);
    EXPECT_EQ(ShellEnv::read(a + "proj.qel"), saved);

    // A changed value differs in that value only.
    form.currentProject->author = "someone";
    form.currentProject->modified = true;
    form.projSaveClick(form.projSaveCurrentMenu);
    const std::string changed = ShellEnv::read(a + "proj.qel");
    EXPECT_NE(changed, saved);
    EXPECT_NE(changed.find("someone"), std::string::npos);

    // Saved into another folder, the data path follows that folder.
    dialogs.queueFile(b + "moved.qel");
    form.projSaveClick(form.projSaveCurrentAsMenu);
    EXPECT_EQ(form.currentProject->folder, b);
  }
  {
    TTrevumMainForm form;
    dialogs.queueFile(b + "moved.qel");
    form.projOpenMenuClick();
    EXPECT_EQ(form.currentProject->author, "someone");
    EXPECT_EQ(impedanceFiles(form.currentProject), std::vector<std::string>{a + "z.txt"});
    EXPECT_TRUE(form.missingFilesWindow.isNull());
  }
  EXPECT_TRUE(commandBoxes(boxes).empty());
}

// The lines of a project file.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

double resistorValue(const TGenFilter* p) {
  const TPassiveComponent* r = firstResistor(p);
  return r ? r->current().val : 0;
}

// tests/data/user_project/: a project this program wrote and its data file.
std::string userProjectFolder() {
  return std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/app/")) + "/data/user_project/";
}

// A project this program wrote (tests/data/user_project), with its data file
// beside it under a relative path.
TEST(FileCommands, AFixtureOpensSavesItsOwnBytesAndChangesOnlyWhatWasEdited) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  const std::string source = userProjectFolder();
  const std::string a = makeFolder(env, "a"), b = makeFolder(env, "b");
  const std::string original = ShellEnv::read(source + "fixture.qel");
  ASSERT_FALSE(original.empty());
  ShellEnv::write(a + "fixture.qel", original);
  ShellEnv::write(a + "fixture_z.txt", ShellEnv::read(source + "fixture_z.txt"));
  {
    TTrevumMainForm form;
    dialogs.queueFile(a + "fixture.qel");
    form.projOpenMenuClick();
    EXPECT_EQ(currentLine(form), " 5 Fixture");
    EXPECT_EQ(impedanceFiles(form.currentProject), std::vector<std::string>{a + "fixture_z.txt"});
    EXPECT_TRUE(form.missingFilesWindow.isNull());
    form.saveCurBtn->click();
    EXPECT_EQ(ShellEnv::read(a + "fixture.qel"), original);
    static_cast<TPassiveComponent*>(form.currentProject->components->head->next)->current().val = 10;
    form.currentProject->modified = true;
    form.projSaveClick(form.projSaveCurrentMenu);
  }
  {
    TTrevumMainForm form;
    dialogs.queueFile(a + "fixture.qel");
    form.projOpenMenuClick();
    EXPECT_EQ(resistorValue(form.currentProject), 10);
    const std::vector<std::string> before = linesOf(original), after = linesOf(ShellEnv::read(a + "fixture.qel"));
    ASSERT_EQ(before.size(), after.size());
    std::vector<std::string> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
      if (before[i] != after[i]) changed.push_back(after[i]);
    EXPECT_EQ(changed, std::vector<std::string>{"   val=1.000000000e+01"});
    // Saved into another folder, it still finds its data file.
    dialogs.queueFile(b + "moved.qel");
    form.projSaveClick(form.projSaveCurrentAsMenu);
  }
  TTrevumMainForm form;
  dialogs.queueFile(b + "moved.qel");
  form.projOpenMenuClick();
  EXPECT_EQ(impedanceFiles(form.currentProject), std::vector<std::string>{a + "fixture_z.txt"});
  EXPECT_TRUE(form.missingFilesWindow.isNull());
  EXPECT_TRUE(commandBoxes(boxes).empty());
}

TEST(FileCommands, SessionSaveAndOpenOfSeveralBlocks) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  const std::string a = makeFolder(env, "a"), s = makeFolder(env, "s/deep");
  {
    TTrevumMainForm form;
    // Two parts naming one data file that is not there.
    addImpedanceFile(form, a + "gone.txt");
    addImpedanceFile(form, a + "gone.txt");
    form.currentProject->author = "user";
    form.currentProject->modified = true;
    dialogs.queueFile(s + "session.qel");
    form.projSaveClick(form.projSaveAllAsMenu);
    for (int i = 1; i < 4; ++i) {
      EXPECT_EQ(form.projectAt(i)->folder, s);
      EXPECT_TRUE(form.projectAt(i)->fileName.empty());
    }
    EXPECT_FALSE(form.currentProject->modified);
    EXPECT_TRUE(form.recentFiles.empty());
    // Its own file, written with the Save button after the session moved its
    // folder, still names the data file where it is.
    form.currentProject->fileName = a + "user.qel";
    form.saveCurBtn->click();
    EXPECT_EQ(form.currentProject->folder, a);
  }
  {
    TTrevumMainForm form;
    dialogs.queueFile(a + "user.qel");
    form.projOpenMenuClick();
    EXPECT_EQ(impedanceFiles(form.currentProject), (std::vector<std::string>{a + "gone.txt", a + "gone.txt"}));
    form.missingFilesWindow->close();
  }
  const std::string text = ShellEnv::read(s + "session.qel");
  EXPECT_EQ(text.find("\r\nTemplates\r\n"), std::string::npos);
  for (const char* nick : {"\r\nUser defined templates\r\n", "\r\nScratch pad\r\n", "\r\nNew project\r\n"})
    EXPECT_NE(text.find(nick), std::string::npos) << nick;

  TTrevumMainForm form;
  dialogs.queueFile(s + "session.qel");
  form.projOpenMenuClick();
  ASSERT_EQ(projectCount(form), 7);
  for (int i = 4; i < 7; ++i) {
    EXPECT_TRUE(form.projectAt(i)->fileName.empty());
    EXPECT_EQ(form.projectAt(i)->folder, s);
  }
  EXPECT_EQ(form.projectAt(4)->nickName, "User defined templates");
  EXPECT_EQ(form.currentProject, form.projectAt(6));
  EXPECT_EQ(form.currentProject->author, "user");
  EXPECT_EQ(form.filterComboBox->currentIndex(), 6);
  ASSERT_FALSE(form.missingFilesWindow.isNull());
  auto* w = static_cast<TMissingFiles*>(form.missingFilesWindow.data());
  EXPECT_EQ(w->windowTitle().toStdString(), "Missing files");
  EXPECT_EQ(w->info->toPlainText().toStdString(), a + "gone.txt  (not found)");
  EXPECT_TRUE(form.missingFiles.empty());
  EXPECT_FALSE(form.collectMissing);
}

// Files that hold no project add none, and each chosen one is explained.
TEST(FileCommands, OpenOfAFileWithoutAProjectSaysSoAndAddsNothing) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  const std::string a = makeFolder(env, "a");
  std::string noise(4096, '\0');
  std::mt19937 gen(61);
  for (char& c : noise) c = static_cast<char>(gen() & 0xff);
  std::string wav = std::string("RIFF") + std::string("\x2c\x00\x00\x00", 4) + "WAVEfmt " +
                    std::string("\x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00", 20) +
                    "data" + std::string("\x08\x00\x00\x00", 4) + std::string(8, '\x7f');
  QDir().mkpath(QString::fromStdString(a + "folder.qel"));
  struct Case {
    const char* name;
    std::string file;
    std::string content;  // written unless the case is a folder or absent
    std::string text;
  };
  const std::string none = "This file holds no project:\n";
  const Case cases[] = {
      {"no project line", a + "words.qel", "nothing here\r\n", none + a + "words.qel"},
      {"empty", a + "empty.qel", "", none + a + "empty.qel"},
      {"random bytes", a + "noise.qel", noise, none + a + "noise.qel"},
      {"a WAV file", a + "sound.wav", wav, none + a + "sound.wav"},
      {"a folder", a + "folder.qel", {}, "Could not open the file\n" + a + "folder.qel\n" + std::strerror(EISDIR)},
      {"absent", a + "absent.qel", {}, "Could not open the file\n" + a + "absent.qel\n" + std::strerror(ENOENT)},
  };
  for (const Case& c : cases)
    if (!c.content.empty() || std::string(c.name) == "empty") ShellEnv::write(c.file, c.content);
  TTrevumMainForm form;
  TGenFilter* before = form.currentProject;
  dialogs.queueFile(std::nullopt);
  form.projOpenMenuClick();
  EXPECT_TRUE(commandBoxes(boxes).empty());
  for (const Case& c : cases) {
    boxes.clear();
    dialogs.queueFile(c.file);
    form.projOpenMenuClick();
    const std::vector<MessageBoxCall> calls = commandBoxes(boxes);
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0].caption, "Open project") << c.name;
    EXPECT_EQ(calls[0].text, c.text) << c.name;
    EXPECT_EQ(projectCount(form), 4) << c.name;
    EXPECT_EQ(form.currentProject, before) << c.name;
    if (!c.content.empty()) {
      EXPECT_EQ(ShellEnv::read(c.file), c.content) << c.name;
    }
  }
  // A recent item whose file has gone stays silent.
  boxes.clear();
  form.recentFilesMenu = {a + "absent.qel"};
  form.recentFileClick(0);
  EXPECT_TRUE(commandBoxes(boxes).empty());
  // Only files that opened are remembered.
  EXPECT_EQ(form.recentFiles,
            (std::vector<std::string>{a + "sound.wav", a + "noise.qel", a + "empty.qel", a + "words.qel"}));
}

// A file cut inside each kind of block: what was read opens untitled, the box
// names the file and the line where reading stopped, and the file stays.
TEST(FileCommands, ADamagedProjectOpensUntitledWithAWarningAndTheFileKept) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  const std::string source = userProjectFolder();
  const std::string a = makeFolder(env, "a");
  ShellEnv::write(a + "fixture_z.txt", ShellEnv::read(source + "fixture_z.txt"));
  ShellEnv::write(a + "fixture.qel", ShellEnv::read(source + "fixture.qel"));
  {
    // The fixture with a stored variant, so the file holds a filter set too.
    TTrevumMainForm form;
    dialogs.queueFile(a + "fixture.qel");
    form.projOpenMenuClick();
    form.storeVariant(1);
    dialogs.queueFile(a + "whole.qel");
    form.projSaveClick(form.projSaveCurrentAsMenu);
  }
  const std::vector<std::string> whole = linesOf(ShellEnv::read(a + "whole.qel"));
  ASSERT_GT(whole.size(), 100u);
  const auto after = [&](const std::string& marker, std::size_t from = 0) {
    for (std::size_t i = from; i < whole.size(); ++i)
      if (whole[i].find(marker) != std::string::npos) return i + 1;
    ADD_FAILURE() << marker;
    return whole.size();
  };
  const std::size_t settings = after(" GenSettings");
  struct Case {
    const char* name;
    std::size_t keep;  // lines kept
  };
  const Case cases[] = {
      {"after the keyword line", 1},
      {"in the general settings", settings + 3},
      {"in a block inside the settings", after("  {", settings) + 1},
      {"in a text value", after("fixture_z.txt")},
      {"in a component", after(" Component 21") + 3},
      {"in a component's values", after("   val=")},
      {"in a filter set", after("GenFilter Set") + 4},
      {"before the closing brace", whole.size() - 1},
  };
  for (const Case& c : cases) {
    std::string text;
    for (std::size_t i = 0; i < c.keep; ++i) text += whole[i] + "\r\n";
    const std::string path = a + "cut.qel";
    ShellEnv::write(path, text);
    boxes.clear();
    TTrevumMainForm form;
    dialogs.queueFile(path);
    form.projOpenMenuClick();
    const std::vector<MessageBoxCall> calls = commandBoxes(boxes);
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0].caption, "Open project");
    EXPECT_EQ(calls[0].text, "The project file is damaged: reading stopped at line " + std::to_string(c.keep) + ".\n" +
                                 path + "\nWhat could be read is open without a file name, so Save asks where to write it.")
        << c.name;
    ASSERT_EQ(projectCount(form), 5) << c.name;
    EXPECT_EQ(form.currentProject, lastProject(form));
    EXPECT_TRUE(form.currentProject->fileName.empty()) << c.name;
    // Save asks where; given up, the damaged file is as it was.
    const std::size_t asked = dialogs.fileCalls().size();
    dialogs.queueFile(std::nullopt);
    form.saveCurBtn->click();
    EXPECT_EQ(dialogs.fileCalls().size(), asked + 1) << c.name;
    EXPECT_EQ(ShellEnv::read(path), text) << c.name;
  }
  // The whole file opens under its name without a word.
  boxes.clear();
  TTrevumMainForm form;
  dialogs.queueFile(a + "whole.qel");
  form.projOpenMenuClick();
  EXPECT_TRUE(commandBoxes(boxes).empty());
  EXPECT_EQ(form.currentProject->fileName, a + "whole.qel");
}

// The legend and call-out boxes are written as drawn: after the first save,
// opening and saving again gives the same bytes, so nothing grows per cycle.
TEST(FileCommands, OpenAndSaveAgainIsStableAfterTheFirstSave) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  const std::string a = makeFolder(env, "a");
  {
    TwoWaySpeaker speaker;
    ASSERT_NO_FATAL_FAILURE(speaker.make(200));
    speaker.tp.p->nickName = "Speaker";
    std::strcpy(speaker.tp.p->callOutText[0], "A note\nof two lines");
    auto f = TextFile::openWrite(a + "speaker.qel");
    ASSERT_TRUE(f);
    speaker.tp.p->save(*f);
    ASSERT_TRUE(f->close());
  }
  const std::string written = ShellEnv::read(a + "speaker.qel");
  std::vector<std::string> saved;
  for (int cycle = 0; cycle < 3; ++cycle) {
    TTrevumMainForm form;
    dialogs.queueFile(a + "speaker.qel");
    form.projOpenMenuClick();
    ASSERT_FALSE(form.currentProject->editMode);
    form.graph->show();
    form.updateGraphs();
    form.saveCurBtn->click();
    saved.push_back(ShellEnv::read(a + "speaker.qel"));
  }
  EXPECT_TRUE(commandBoxes(boxes).empty());
  const std::vector<std::string> first = linesOf(saved[1]), second = linesOf(saved[2]);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "line " << i + 1;
  EXPECT_EQ(saved[0], saved[1]);
  // The drawn legend was what got written.
  const auto legendLine = [](const std::string& text) {
    for (const std::string& l : linesOf(text))
      if (l.rfind(" P_SPL.legend=", 0) == 0) return l;
    return std::string();
  };
  EXPECT_NE(legendLine(saved[0]), legendLine(written));
}

// Folder "a" holding "mine.qel", a project "Mine" saved in an earlier run,
// and "link.qel", a symbolic link to it.
std::string folderWithMineAndItsLink(ShellEnv& env, ScriptedDialogs& dialogs) {
  const std::string a = makeFolder(env, "a");
  saveInEarlierRun(dialogs, {{"Mine", a + "mine.qel"}});
  EXPECT_EQ(::symlink((a + "mine.qel").c_str(), (a + "link.qel").c_str()), 0);
  return a;
}

// A file that is already open, reached by any name, is not read a second
// time: the open project is shown, with its unsaved edits, and the box says so.
TEST(FileCommands, OpeningAnOpenFileShowsTheOpenProject) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  const std::string a = folderWithMineAndItsLink(env, dialogs);
  const std::string relative = QDir::current().relativeFilePath(QString::fromStdString(a + "mine.qel")).toStdString();
  ASSERT_NE(relative[0], '/');

  TTrevumMainForm form;
  dialogs.queueFile(a + "mine.qel");
  form.projOpenMenuClick();
  TGenFilter* mine = form.currentProject;
  ASSERT_EQ(currentLine(form), " 5 Mine");
  mine->author = "edited";
  mine->modified = true;
  for (const std::string& path : {a + "mine.qel", a + "link.qel", relative, a + "../a/mine.qel"}) {
    SCOPED_TRACE(path);
    form.filterComboBoxChange(2);  // another project current
    boxes.clear();
    dialogs.queueFile(path);
    form.projOpenMenuClick();
    EXPECT_EQ(projectCount(form), 5);
    EXPECT_EQ(form.currentProject, mine);
    EXPECT_EQ(currentLine(form), " 5 Mine");
    EXPECT_EQ(mine->author, "edited");
    EXPECT_TRUE(form.modLabel->isVisibleTo(&form));
    const std::vector<MessageBoxCall> calls = commandBoxes(boxes);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "This project file is already open:\n" + path +
                                 "\nThe open project is shown. To read the file again, close the project first.");
    EXPECT_EQ(calls[0].caption, "Open project");
    EXPECT_EQ(form.recentFiles.front(), path);
  }
  // A recent-file item of the open file does the same.
  form.filterComboBoxChange(2);
  form.recentFilesMenu = {a + "link.qel"};
  form.recentFileClick(0);
  EXPECT_EQ(projectCount(form), 5);
  EXPECT_EQ(form.currentProject, mine);
  // Closed, the file opens again as it was saved.
  boxes.queue(IDYES);
  form.editDeleteFilterMenuClick();
  dialogs.queueFile(a + "link.qel");
  form.projOpenMenuClick();
  EXPECT_EQ(projectCount(form), 5);
  EXPECT_EQ(currentLine(form), " 5 Mine");
  EXPECT_EQ(form.currentProject->author, "");
}

// Save As, the name asked after a refusal and Save All As onto the file of
// another open project (by any path) are refused, and nothing is written;
// a project may be saved onto its own file.
TEST(FileCommands, SavingOntoAnotherOpenProjectsFileIsRefused) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  const std::string a = folderWithMineAndItsLink(env, dialogs);
  const std::string saved = ShellEnv::read(a + "mine.qel");

  TTrevumMainForm form;
  dialogs.queueFile(a + "mine.qel");
  form.projOpenMenuClick();
  TGenFilter* mine = form.currentProject;
  form.projNewMenuClick();
  TGenFilter* other = form.currentProject;
  ASSERT_NE(other, mine);
  other->modified = true;
  struct Case {
    const char* what;
    std::function<void()> save;
  } cases[] = {
      {"save as",
       [&] {
         dialogs.queueFile(a + "link.qel");
         form.projSaveClick(form.projSaveCurrentAsMenu);
       }},
      {"asked after a refusal",
       [&] {
         QDir().mkpath(QString::fromStdString(a + "dir.qel"));
         dialogs.queueFile(a + "dir.qel");
         dialogs.queueFile(a + "../a/mine.qel");
         form.projSaveClick(form.projSaveCurrentAsMenu);
       }},
      {"save all as",
       [&] {
         dialogs.queueFile(a + "mine.qel");
         form.projSaveClick(form.projSaveAllAsMenu);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    c.save();
    const std::vector<MessageBoxCall> calls = commandBoxes(boxes);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().caption, "Save project");
    EXPECT_NE(calls.back().text.find("This file belongs to another open project:\n"), std::string::npos)
        << calls.back().text;
    EXPECT_EQ(ShellEnv::read(a + "mine.qel"), saved);
    EXPECT_TRUE(other->fileName.empty());
    EXPECT_TRUE(other->modified);
  }
  // Its own file, reached by the link, takes the project.
  int place = 0;
  for (TGenFilter* q = form.projects; q && q != mine; q = q->next) ++place;
  form.filterComboBoxChange(place);
  ASSERT_EQ(form.currentProject, mine);
  mine->author = "edited";
  boxes.clear();
  dialogs.queueFile(a + "link.qel");
  form.projSaveClick(form.projSaveCurrentAsMenu);
  EXPECT_TRUE(commandBoxes(boxes).empty());
  EXPECT_NE(ShellEnv::read(a + "mine.qel"), saved);
}

TEST(FileCommands, FailedSaveWarnsAndKeepsTheProjectAsItWas) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  const std::string a = makeFolder(env, "a");
  TTrevumMainForm form;
  form.currentProject->modified = true;
  // A folder cannot be written: each refusal names the file and the reason,
  // then the name is asked again.
  dialogs.queueFile(a + "dir.qel");
  dialogs.queueFile(a + "dir.qel");
  QDir().mkpath(QString::fromStdString(a + "dir.qel"));
  form.projSaveClick(form.projSaveCurrentAsMenu);
  ASSERT_EQ(commandBoxes(boxes).size(), 2u);
  for (const MessageBoxCall& c : commandBoxes(boxes)) {
    EXPECT_EQ(c.caption, "Save project");
    EXPECT_NE(c.text.find(a + "dir.qel"), std::string::npos);
    EXPECT_NE(c.text.find(std::strerror(EISDIR)), std::string::npos) << c.text;
  }
  EXPECT_TRUE(form.currentProject->modified);
  EXPECT_TRUE(form.modLabel->isVisibleTo(&form));
  EXPECT_TRUE(form.currentProject->fileName.empty());
  EXPECT_TRUE(form.currentProject->folder.empty());

  // A new project's "current project" asks for a name; cancelled, nothing happens.
  boxes.clear();
  dialogs.queueFile(std::nullopt);
  form.projSaveClick(form.projSaveCurrentMenu);
  EXPECT_EQ(dialogs.fileCalls().size(), 3u);
  EXPECT_TRUE(commandBoxes(boxes).empty());
  EXPECT_TRUE(form.currentProject->modified);
}

TEST(FileCommands, SaveAsIntoAPlaceThatCannotBeWrittenSaysWhyBeforeAskingAgain) {
  ShellEnv env;
  const std::string a = makeFolder(env, "a");
  QFile plain(QString::fromStdString(a + "plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  QDir().mkpath(QString::fromStdString(a + "locked"));
  QFile::setPermissions(QString::fromStdString(a + "locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  struct Case {
    std::string path;
    int error;
  };
  std::vector<Case> cases = {{a + "plain/p.qel", ENOTDIR}, {a + "missing/p.qel", ENOENT}};
  // A folder of mode 0500 stops only a user without the right to override it.
  if (::geteuid() != 0) cases.push_back({a + "locked/p.qel", EACCES});
  else std::printf("read-only folder case skipped: running as root, which may write there\n");
  for (const Case& c : cases) {
    ScriptedMessageBoxes boxes;
    ScriptedDialogs dialogs;
    TTrevumMainForm form;
    dialogs.queueFile(c.path);
    dialogs.queueFile(std::nullopt);  // the dialog comes back; the user gives up
    form.projSaveClick(form.projSaveCurrentAsMenu);
    const std::vector<MessageBoxCall> calls = commandBoxes(boxes);
    ASSERT_EQ(calls.size(), 1u) << c.path;
    EXPECT_EQ(calls[0].text, "Could not write the project file\n" + c.path + "\n" + std::strerror(c.error));
    EXPECT_EQ(dialogs.fileCalls().size(), 2u);
    EXPECT_TRUE(form.currentProject->fileName.empty());
  }
  EXPECT_EQ(QDir(QString::fromStdString(a + "locked")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
  QFile::setPermissions(QString::fromStdString(a + "locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(FileCommands, CloseAsksAndLeavesThePreviousProjectCurrent) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  TTrevumMainForm form;
  // A fixed project cannot be closed.
  form.filterComboBoxChange(0);
  form.editDeleteFilterMenuClick();
  const std::vector<MessageBoxCall> calls = commandBoxes(boxes);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "Cannot close templates or scratch pad");
  EXPECT_EQ(calls[0].caption, "Close project");
  EXPECT_EQ(projectCount(form), 4);

  form.filterComboBoxChange(3);
  TGenFilter* user = form.currentProject;
  boxes.clear();
  boxes.queue(IDNO);
  form.editDeleteFilterMenuClick();
  EXPECT_EQ(boxes.calls().at(0).text, "Do you really want to close this project");
  EXPECT_EQ(form.currentProject, user);

  // An edited project is cloned: the source is still modified and asked about.
  user->modified = true;
  form.editCloneFilterMenuClick();
  EXPECT_EQ(projectCount(form), 5);
  EXPECT_EQ(form.currentProject->nickName, "Clone - New project");
  EXPECT_TRUE(form.currentProject->fileName.empty());
  EXPECT_TRUE(user->modified);
  form.filterComboBoxChange(3);
  EXPECT_TRUE(form.modLabel->isVisibleTo(&form));
  boxes.clear();
  boxes.queue(IDYES);
  form.editDeleteFilterMenuClick();
  EXPECT_EQ(boxes.calls().at(0).text, "Project changed and not saved.\nDo you want to close without saving it anyway?");
  EXPECT_EQ(form.currentProject, form.projectAt(2));
  EXPECT_EQ(currentLine(form), " 3 Scratch pad");

  // Closing the only user project makes the scratch pad current.
  form.filterComboBoxChange(3);
  boxes.queue(IDYES);
  form.editDeleteFilterMenuClick();
  EXPECT_EQ(projectCount(form), 3);
  EXPECT_EQ(form.currentProject, form.projectAt(2));
  EXPECT_FALSE(form.editDeleteFilterMenu->isEnabled());
}

// File > Close of a saved project with a unit edit and a placed part: the
// units' box names each unit and offers to save it, then the project's own
// changes are asked about; nothing closes unasked.
TEST(FileCommands, CloseNamesTheUnitsThenAsksAboutTheProjectsChanges) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  const std::string a = makeFolder(env, "a");
  TTrevumMainForm form;
  TGenFilter* user = form.currentProject;
  user->nickName = "Mine";
  // A loudspeaker without a unit file yet, its project saved.
  TComponentBase* ts = createComponent(COMP_TS_DRIVER, user);
  ASSERT_NE(ts, nullptr);
  user->components->append(ts);
  user->rebuildNetwork();
  auto* driver = dynamic_cast<TTSDriverComponent*>(ts);
  ASSERT_NE(driver, nullptr);
  dialogs.queueFile(a + "mine.qel");
  form.projSaveClick(form.projSaveCurrentAsMenu);
  ASSERT_FALSE(user->modified);
  const std::string saved = ShellEnv::read(a + "mine.qel");
  // Then a part placed and the unit's fs edited.
  user->components->append(createComponent(COMP_RESISTOR, user));
  user->rebuildNetwork();
  user->modified = true;
  driver->paramChanged(TTSSpeaker::FS);
  ASSERT_TRUE(driver->unitsModified());
  const std::string unitsText = "TS parameter entries modified (must be saved separately):\n  Mine, " +
                                driver->nickName +
                                ": a new unit, not in a file yet\n\nSave them before the project closes?\nYes "
                                "saves them, No leaves them unsaved, Cancel keeps the project open.";
  const std::string projectText = "Project changed and not saved.\nDo you want to close without saving it anyway?";

  struct Step {
    const char* what;
    std::vector<int> answers;
    std::vector<std::string> asked;  // the boxes' texts in order
    bool closed;
  };
  const Step steps[] = {
      {"Cancel keeps the project", {IDCANCEL}, {unitsText}, false},
      {"No to the units still asks about the placed part", {IDNO, IDNO}, {unitsText, projectText}, false},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    boxes.clear();
    for (int answer : st.answers) boxes.queue(answer);
    form.editDeleteFilterMenuClick();
    std::vector<std::string> asked;
    for (const MessageBoxCall& c : commandBoxes(boxes)) {
      asked.push_back(c.text);
      EXPECT_EQ(c.caption, "Close project");
    }
    EXPECT_EQ(asked, st.asked);
    EXPECT_EQ(form.currentProject, user);
    EXPECT_TRUE(driver->unitsModified());
    EXPECT_EQ(ShellEnv::read(a + "mine.qel"), saved);
  }

  // Yes saves the unit where the user chooses, and the project, which now
  // names that file, is asked about; No keeps it, and Save writes the name.
  boxes.clear();
  boxes.queue(IDYES);
  dialogs.queueFile(a + "tweeter.unt");
  boxes.queue(IDNO);
  form.editDeleteFilterMenuClick();
  ASSERT_EQ(commandBoxes(boxes).size(), 2u);
  EXPECT_EQ(commandBoxes(boxes)[1].text, projectText);
  EXPECT_EQ(form.currentProject, user);
  EXPECT_FALSE(driver->unitsModified());
  EXPECT_FALSE(ShellEnv::read(a + "tweeter.unt").empty());
  form.saveCurBtnClick();
  EXPECT_NE(ShellEnv::read(a + "mine.qel").find("tweeter.unt"), std::string::npos);

  // A unit edit alone: its box is the only question.
  driver->paramChanged(TTSSpeaker::FS);
  ASSERT_FALSE(user->modified);
  boxes.clear();
  boxes.queue(IDNO);
  form.editDeleteFilterMenuClick();
  EXPECT_EQ(commandBoxes(boxes).size(), 1u);
  EXPECT_EQ(projectCount(form), 3);

  // A value popup open over the project at Close is committed and gone
  // before the project is freed (AddressSanitizer watches).
  form.projNewMenuClick();
  user = form.currentProject;
  TComponentBase* r = createComponent(COMP_RESISTOR, user);
  user->components->append(r);
  user->rebuildNetwork();
  form.openValuePopup(r, nullptr, {10, 10});
  ASSERT_NE(form.openComponentDialog, nullptr);
  boxes.queue(IDYES);
  form.editDeleteFilterMenuClick();
  EXPECT_EQ(projectCount(form), 3);
  EXPECT_EQ(form.openComponentDialog, nullptr);
}

// The files the program writes itself in its data folder, by any name, are
// refused to Save As and Save All As: the exit would write over what was
// saved there. Open of a fixed project's file shows that project. After the
// exit each file holds what the program keeps there.
TEST(FileCommands, TheProgramsOwnFilesAreNeverTakenForAProject) {
  ShellEnv env;
  ShippedFiles shipped;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  const std::string data = env.dataFolder();
  const std::string a = makeFolder(env, "a");
  {
    TTrevumMainForm earlier;
    earlier.projectAt(2)->author = "scratch";
    earlier.projectAt(2)->modified = true;
  }
  ASSERT_NE(ShellEnv::read(data + "Trevum_scratch_pad.qel").find("author=\r\nscratch\r\n"), std::string::npos);
  ASSERT_TRUE(QFile::link(QString::fromStdString(data + "Trevum_scratch_pad.qel"), QString::fromStdString(a + "link.qel")));
  ASSERT_EQ(::link((data + "Trevum_init.qel").c_str(), (a + "hard.qel").c_str()), 0);

  auto owner = std::make_unique<TTrevumMainForm>();
  TTrevumMainForm& form = *owner;
  form.currentProject->nickName = "Mine";
  form.currentProject->author = "mine";
  form.currentProject->modified = true;
  const std::vector<std::string> targets = {
      data + "Trevum_templates.qel",  data + "Trevum_user_templates.qel", data + "Trevum_scratch_pad.qel",
      data + "Trevum_snapshot.qel",   data + "Trevum_netoptsettings.qel",  data + "Trevum_gensettings_default.qel",
      data + "seqprobe.cfg",          data + "Trevum_6_xo_emulator_2.txt", data + "Trevum_template_woofer.unt",
      data + "temp/TTSDriverEdit.pag", a + "link.qel",                     a + "hard.qel",
      data + "../" + QDir(QString::fromStdString(data)).dirName().toStdString() + "/Trevum_init.qel"};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    const bool existed = QFileInfo::exists(QString::fromStdString(target));
    for (QAction* item : {form.projSaveCurrentAsMenu, form.projSaveAllAsMenu}) {
      boxes.clear();
      dialogs.queueFile(target);
      form.projSaveClick(item);
      const std::vector<MessageBoxCall> calls = commandBoxes(boxes);
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].caption, "Save project");
      EXPECT_EQ(calls[0].text, "This file belongs to Trevum itself:\n" + target +
                                   "\nTrevum writes it again when it closes, over what would be saved here. "
                                   "Choose another name.");
      EXPECT_TRUE(form.currentProject->fileName.empty());
      EXPECT_TRUE(form.currentProject->modified);
      EXPECT_EQ(QFileInfo::exists(QString::fromStdString(target)), existed);
    }
  }
  // A name of the user's own in the data folder is the user's.
  boxes.clear();
  dialogs.queueFile(data + "mine.qel");
  form.projSaveClick(form.projSaveCurrentAsMenu);
  EXPECT_TRUE(commandBoxes(boxes).empty());
  EXPECT_EQ(form.currentProject->fileName, data + "mine.qel");

  // Open of the scratch pad's file, by its name or a link, shows the scratch pad.
  for (const std::string& path : {data + "Trevum_scratch_pad.qel", a + "link.qel"}) {
    SCOPED_TRACE(path);
    form.filterComboBoxChange(3);
    boxes.clear();
    dialogs.queueFile(path);
    form.projOpenMenuClick();
    EXPECT_EQ(projectCount(form), 4);
    EXPECT_EQ(form.currentProject, form.projectAt(2));
    EXPECT_EQ(currentLine(form), " 3 Scratch pad");
    const std::vector<MessageBoxCall> calls = commandBoxes(boxes);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].caption, "Open project");
    EXPECT_EQ(calls[0].text, "This file is where Trevum keeps \"Scratch pad\":\n" + path +
                                 "\nThat project is shown. Trevum writes it to this file when it closes.");
  }
  EXPECT_EQ(std::count(form.recentFiles.begin(), form.recentFiles.end(), data + "Trevum_scratch_pad.qel"), 0);
  owner.reset();
  EXPECT_NE(ShellEnv::read(data + "Trevum_scratch_pad.qel").find("author=\r\nscratch\r\n"), std::string::npos);
  EXPECT_EQ(ShellEnv::read(data + "mine.qel").find("scratch"), std::string::npos);
  EXPECT_NE(ShellEnv::read(data + "mine.qel").find("mine"), std::string::npos);
}

TEST(FileCommands, CloneCutsItsNicknameAndKeepsTheParts) {
  ShellEnv env;
  TTrevumMainForm form;
  form.currentProject->nickName = std::string(45, 'n');
  addImpedanceFile(form, "/somewhere/z.txt");
  form.editCloneFilterMenuClick();
  EXPECT_EQ(form.currentProject->nickName, ("Clone - " + std::string(45, 'n')).substr(0, 49));
  // A two-byte character across the cut goes whole.
  form.currentProject->nickName = std::string(40, 'n') + "\xc3\xa9";
  form.editCloneFilterMenuClick();
  EXPECT_EQ(form.currentProject->nickName, "Clone - " + std::string(40, 'n'));
  // The copy's data paths stay absolute; it has no folder of its own.
  EXPECT_EQ(impedanceFiles(form.currentProject), std::vector<std::string>{"/somewhere/z.txt"});
  EXPECT_TRUE(form.currentProject->folder.empty());
  EXPECT_TRUE(form.currentProject->relativePaths);
}

TEST(FileCommands, RecentFilesKeepTenNewestFirst) {
  ShellEnv env;
  const std::string a = makeFolder(env, "a");
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) {
    paths.push_back(a + "p" + std::to_string(i) + ".qel");
    env.write(paths.back(), "x\r\n");
  }
  {
    TTrevumMainForm form;
    for (int i = 0; i < 11; ++i) form.addRecentFile(paths[std::size_t(i)]);
    ASSERT_EQ(form.recentFiles.size(), 10u);
    EXPECT_EQ(form.recentFiles.front(), paths[10]);
    EXPECT_EQ(form.recentFiles.back(), paths[1]);  // the oldest fell out
    form.addRecentFile(paths[5]);
    ASSERT_EQ(form.recentFiles.size(), 10u);
    EXPECT_EQ(form.recentFiles[0], paths[5]);
    EXPECT_EQ(form.recentFiles[1], paths[10]);
    form.addRecentFile(std::string(300, 'x'));  // too long to keep
    EXPECT_EQ(form.recentFiles[0], paths[5]);
  }
  const std::string written = ShellEnv::read(env.dataFile("Trevum_init.qel"));
  EXPECT_EQ(written.substr(0, written.find(paths[5])), "release=6 34 0 20080813\r\n");

  // Twelve paths, two gone: the first ten that still open.
  std::string init = "release=6 34 0 20080813\r\n";
  for (const std::string& p : paths) init += p + "\r\n";
  env.write(env.dataFile("Trevum_init.qel"), init);
  QFile::remove(QString::fromStdString(paths[1]));
  QFile::remove(QString::fromStdString(paths[4]));
  TTrevumMainForm form;
  const std::vector<std::string> expected = {paths[0], paths[2], paths[3], paths[5],  paths[6],
                                             paths[7], paths[8], paths[9], paths[10], paths[11]};
  EXPECT_EQ(form.recentFiles, expected);
  EXPECT_EQ(form.recentFilesMenu, expected);
  // The items open their file.
  QList<QAction*> items;
  for (QAction* act : qobject_cast<QMenu*>(form.projNewMenu->parent())->actions())
    if (act->data().isValid()) items.append(act);
  ASSERT_EQ(items.size(), 10);
  EXPECT_EQ(items[0]->text().toStdString(), paths[0].size() > 80 ? paths[0].substr(paths[0].size() - 80) : paths[0]);
}

// One entry per file, however it was named (a link, "..", a relative
// path); the newest name is kept, and a list written with several is read
// back with one.
TEST(FileCommands, RecentFilesHoldEachFileOnce) {
  ShellEnv env;
  const std::string a = makeFolder(env, "a");
  env.write(a + "one.qel", "x\r\n");
  env.write(a + "two.qel", "x\r\n");
  ASSERT_TRUE(QFile::link(QString::fromStdString(a + "one.qel"), QString::fromStdString(a + "link.qel")));
  const std::string relative = QDir::current().relativeFilePath(QString::fromStdString(a + "one.qel")).toStdString();
  const std::vector<std::string> names = {a + "one.qel", a + "link.qel", relative, a + "../a/one.qel"};
  {
    TTrevumMainForm form;
    form.addRecentFile(a + "two.qel");
    for (const std::string& n : names) {
      form.addRecentFile(n);
      EXPECT_EQ(form.recentFiles, (std::vector<std::string>{n, a + "two.qel"}));
    }
  }
  std::string init = "release=6 34 0 20080813\r\n";
  for (const std::string& n : names) init += n + "\r\n";
  init += a + "two.qel\r\n";
  env.write(env.dataFile("Trevum_init.qel"), init);
  TTrevumMainForm form;
  EXPECT_EQ(form.recentFilesMenu, (std::vector<std::string>{a + "one.qel", a + "two.qel"}));
}

TEST(FileCommands, RecentItemOpensItsFileAndMovesItUp) {
  ShellEnv env;
  ScriptedDialogs dialogs;
  const std::string a = makeFolder(env, "a");
  saveInEarlierRun(dialogs, {{"first", a + "one.qel"}, {"second", a + "two.qel"}});
  TTrevumMainForm form;
  ASSERT_EQ(form.recentFilesMenu, (std::vector<std::string>{a + "two.qel", a + "one.qel"}));
  form.recentFileClick(1);
  EXPECT_EQ(currentLine(form), " 5 first");
  EXPECT_EQ(form.recentFiles, (std::vector<std::string>{a + "one.qel", a + "two.qel"}));
  form.recentFileClick(7);  // no such item
  EXPECT_EQ(projectCount(form), 5);
}

TEST(FileCommands, MissingFilesWindowListsEachPathOnce) {
  TMissingFiles w(nullptr, {"/d/A.txt", "/d/b.txt", "/d/a.TXT", "/d/b.txt"});
  EXPECT_EQ(w.info->toPlainText().toStdString(), "/d/A.txt  (not found)\n/d/b.txt  (not found)");
  EXPECT_TRUE(w.info->isReadOnly());
  EXPECT_EQ(w.size(), QSize(624, 281));
  EXPECT_EQ(w.Label1->text().toStdString(), "The file(s) listed below failed to load when the project was opened");
}

// The window tells a file that is not there from one the user may not read:
// a file without read permission, and one in a folder that may not be searched.
TEST(FileCommands, MissingFilesTellNotFoundFromNoPermission) {
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString() + "/";
  ShellEnv::write(d + "locked.txt", "1 2 3\r\n");
  ::chmod((d + "locked.txt").c_str(), 0);
  ::mkdir((d + "closed").c_str(), 0700);
  ShellEnv::write(d + "closed/inner.txt", "1 2 3\r\n");
  ::chmod((d + "closed").c_str(), 0);
  ShellEnv::write(d + "there.txt", "1 2 3\r\n");
  test::openToAll(d);
  EXPECT_EQ(missingFileReason(d + "gone.txt"), "not found");
  EXPECT_EQ(missingFileReason(d + "there.txt"), "");
  std::string reason;
  // As somebody the files do not belong to: 1 not found, 2 no permission, 0 readable.
  auto code = [](const std::string& p) {
    const std::string r = missingFileReason(p);
    return r == "not found" ? 1 : r == "no permission" ? 2 : r.empty() ? 0 : 3;
  };
  const int locked = test::asUnprivileged([&] { return code(d + "locked.txt"); }, reason);
  const int inner = test::asUnprivileged([&] { return code(d + "closed/inner.txt"); }, reason);
  const int gone = test::asUnprivileged([&] { return code(d + "gone.txt"); }, reason);
  ::chmod((d + "closed").c_str(), 0700);
  if (locked < 0) {
    std::printf("[ note ] %s: files of another user are not tried\n", reason.c_str());
    return;
  }
  EXPECT_EQ(locked, 2);
  EXPECT_EQ(inner, 2);
  EXPECT_EQ(gone, 1);
}

}  // namespace
}  // namespace trevum::testing
