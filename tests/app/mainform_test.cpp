// The main window's start and end: the projects it makes, its start-up log,
// the program files it reads and writes back, and its temporary folder.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <map>

#include "app/graphs/graph.h"
#include "app/schematic/schematic.h"
#include "app/shell/startform.h"
#include "audio/emulator.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "platform/msgbox.h"
#include "tests/common/savefailures.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

const std::vector<std::string> START_LOG = {
    "298 Start menu", "308 Port audio", "314 dFiltList", "316 dFiltList", "320 TExportItem", "322 TSnapshot",
    "326 TTolAnalysis", "329 fftx", "351 fftx", "374 TGenFilter", "405 TGraph", "410 Templates",
    "417 TGenFilter", "421 User Templates", "429 TNetOptSettings", "460 snapshot", "474 TEmulator",
    "486 TSchematic", "534 Scratch pad", "549 updateEditMode", "557 update", "559 update"};

std::vector<std::string> listLines(const TTrevumMainForm& f) {
  std::vector<std::string> lines;
  for (int i = 0; i < f.filterComboBox->count(); ++i) lines.push_back(f.filterComboBox->itemText(i).toStdString());
  return lines;
}

TEST(MainForm, StartsWithTheFixedProjectsAndLogsEveryStep) {
  struct Case {
    std::optional<std::string> noAudio;
    bool audio;
  };
  // Only the exact value "1" keeps the audio library down.
  for (const Case& c : {Case{"1", false}, Case{"0", true}, Case{"true", true}, Case{" 1", true},
                        Case{std::nullopt, true}}) {
    SCOPED_TRACE(c.noAudio.value_or("(unset)"));
    ShellEnv env(c.noAudio);
    ScriptedMessageBoxes boxes;
    {
      TTrevumMainForm form;
      EXPECT_EQ(listLines(form),
                (std::vector<std::string>{" 1 Templates", " 2 User defined templates", " 3 Scratch pad", " 4 New project"}));
      EXPECT_EQ(form.filterComboBox->currentIndex(), 3);
      EXPECT_EQ(form.currentProject, form.projectAt(3));
      EXPECT_EQ(form.projectAt(4), nullptr);
      EXPECT_EQ(form.windowTitle().toStdString(), "Trevum 6.67 (2025-04-24) (Main)");
      EXPECT_FALSE(form.isVisible());  // until the message loop shows it
      EXPECT_EQ(form.emulatorMenu->isEnabled(), c.audio);
      EXPECT_EQ(form.seqProbe1->isEnabled(), c.audio);
      EXPECT_TRUE(form.Snapshot1->isVisible());
      EXPECT_TRUE(form.QOVtool1->isVisible());
      EXPECT_EQ(form.audioStarted, c.audio);
      ASSERT_NE(form.fft, nullptr);
      for (auto* b : form.fftx) ASSERT_NE(b, nullptr);
      EXPECT_EQ(form.fftx[0][FFT_MAX_SIZE - 1], std::complex<double>(0, 0));
      // A new project is in edit mode: its menu commands follow the fixed/user rule.
      EXPECT_TRUE(form.editDeleteFilterMenu->isEnabled());
      EXPECT_EQ(form.netOptSettingsCount, 1);
    }
    std::vector<std::string> expected = START_LOG;
    if (!c.audio) expected.erase(expected.begin() + 1);
    EXPECT_EQ(env.logLines(), expected);
    if (c.audio) {
      EXPECT_TRUE(boxes.calls().empty());
    } else {
      ASSERT_EQ(boxes.calls().size(), 1u);
      EXPECT_EQ(boxes.calls()[0].caption, "Audio functions (seqProbe & emulator) disabled");
      EXPECT_EQ(boxes.calls()[0].flags & 0xf0, unsigned(MB_ICONWARNING));
      EXPECT_EQ(boxes.calls()[0].text,
                "Execute the following command\nin a terminal before starting the program\n unset TREVUM6_NO_AUDIO "
                "\nto enable audio functions");
    }
  }
}

TEST(MainForm, ConstructionWaitsForTheSplashTimer) {
  ShellEnv env;
  TTrevumMainForm::splashMilliseconds = 2000;
  QElapsedTimer clock;
  clock.start();
  TTrevumMainForm form;
  EXPECT_GE(clock.elapsed(), 2000);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(dynamic_cast<TStartForm*>(w) && w->isVisible());
  EXPECT_EQ(env.logLines().back(), "559 update");
}

// A window shown at the start only to be hidden by the edit mode flashes
// empty on the screen: the graphs wait for Simulate.
TEST(MainForm, TheGraphsAreNotShownAtTheStartWhileTheNewProjectIsEdited) {
  ShellEnv env;
  struct ShowCount : QObject {
    int graphs = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && dynamic_cast<TGraph*>(o)) ++graphs;
      return false;
    }
  } shows;
  qApp->installEventFilter(&shows);
  TTrevumMainForm form;
  qApp->removeEventFilter(&shows);
  ASSERT_TRUE(form.currentProject->editMode);
  EXPECT_EQ(shows.graphs, 0);
  EXPECT_FALSE(form.graph->isVisible());
  EXPECT_TRUE(form.schematic->isVisible());
  form.schematic->PageControl->setCurrentIndex(1);
  EXPECT_TRUE(form.graph->isVisible());
}

TEST(MainForm, SplashShowsOnePictureAndClosesItself) {
  TStartForm splash(nullptr, 5);
  EXPECT_EQ(splash.size(), QSize(500, 400));
  EXPECT_EQ(splash.Image->geometry(), QRect(0, 0, 500, 400));
  splash.showModal();
  EXPECT_FALSE(splash.isVisible());
  EXPECT_EQ(splash.result(), int(QDialog::Accepted));
}

// A coarse timer may fire a little early: the splash then stays for the rest
// of its time.
TEST(MainForm, SplashStaysWhenItsTimerFiresEarly) {
  TStartForm splash(nullptr, 60000);
  splash.show();
  splash.TimerTimer();
  EXPECT_TRUE(splash.isVisible());
  EXPECT_NE(splash.result(), int(QDialog::Accepted));
  EXPECT_TRUE(splash.Timer->isActive());
}

// Three optimizer presets as the presets write them, each with a nickname
// and phase-target switch of its own.
std::string presetsFile() {
  TMainFormBase mainForm;
  auto file = TextFile::memoryWriter();
  for (int i = 0; i < 3; ++i) {
    TNetOptSettings preset(&mainForm);
    preset.nickName = cformat("Preset %d", i + 1);
    preset.lp.order = i + 2;
    preset.phase.enable_ = i == 1;
    preset.save(*file);
  }
  return file->contents();
}
const std::string PRESETS = presetsFile();
// A snapshot store with one item, as the store writes it.
std::string snapshotFile() {
  TMainFormBase mainForm;
  TSnapshot store(&mainForm);
  const double f[2] = {10, 1000}, v[2] = {1, 2};
  store.take(v, f, 2, 3);
  auto file = TextFile::memoryWriter();
  store.save(*file);
  return file->contents();
}

TEST(MainForm, ExitWritesTheProgramFilesAndTheNextStartReadsThem) {
  ShellEnv env;
  env.write(env.dataFile("Trevum_netoptsettings.qel"), PRESETS);
  const std::string snapshots = snapshotFile();
  env.write(env.dataFile("Trevum_snapshot.qel"), snapshots);
  std::string emulatorFile;
  {
    TEmulatorInOut io;
    io.fs_ = 48000;
    io.fileName = "/music/test.wav";
    auto f = TextFile::memoryWriter();
    io.save(*f);
    emulatorFile = f->contents();
  }
  env.write(env.dataFile("Trevum_emulatorIOsettings.qel"), emulatorFile);
  {
    TTrevumMainForm form;
    EXPECT_EQ(form.netOptSettingsCount, 3);
    EXPECT_EQ(form.netOptSettings, form.netOptSettingsFirst);
    EXPECT_EQ(form.netOptSettings->nickName, "Preset 1");
    EXPECT_EQ(form.netOptSettings->next->next->nickName, "Preset 3");
    // The totals ask the current preset for its phase target.
    EXPECT_FALSE(form.phaseTargetEnabled());
    form.netOptSettings = form.netOptSettings->next;
    EXPECT_TRUE(form.phaseTargetEnabled());
    form.netOptSettings = form.netOptSettingsFirst;
    EXPECT_EQ(form.emulatorEngine->io->fs_, 48000);
    EXPECT_EQ(form.snapshot->groups[3]->count, 1);
    // Settings a fixed project keeps in its file.
    form.projectAt(0)->settings->tAmbient = 30;
    form.projectAt(1)->description = "mine";
    form.projectAt(2)->settings->tAmbient = 12.5;
    form.projectAt(2)->author = "me";
  }
  EXPECT_EQ(env.read(env.dataFile("Trevum_netoptsettings.qel")), PRESETS);
  EXPECT_EQ(env.read(env.dataFile("Trevum_snapshot.qel")), snapshots);
  EXPECT_EQ(env.read(env.dataFile("Trevum_emulatorIOsettings.qel")), emulatorFile);
  for (const char* name : {"Trevum_schematicsettings.qel", "Trevum_graphsettings.qel"}) {
    const std::string text = env.read(env.dataFile(name));
    EXPECT_NE(text.find("{\r\n release=6 34 0 20080813\r\n Height="), std::string::npos) << name;
  }
  EXPECT_EQ(env.read(env.dataFile("Trevum_schematicsettings.qel")).rfind("SchematicSettings\r\n", 0), 0u);
  EXPECT_EQ(env.read(env.dataFile("Trevum_graphsettings.qel")).rfind("GraphSettings\r\n", 0), 0u);
  for (const char* name : {"Trevum_templates.qel", "Trevum_user_templates.qel", "Trevum_scratch_pad.qel"})
    EXPECT_EQ(env.read(env.dataFile(name)).rfind("GenFilter\r\n{\r\n", 0), 0u) << name;

  TTrevumMainForm again;
  EXPECT_EQ(listLines(again),
            (std::vector<std::string>{" 1 Templates", " 2 User defined templates", " 3 Scratch pad", " 4 New project"}));
  EXPECT_DOUBLE_EQ(again.projectAt(0)->settings->tAmbient, 30);
  EXPECT_EQ(again.projectAt(1)->description, "mine");
  EXPECT_DOUBLE_EQ(again.projectAt(2)->settings->tAmbient, 12.5);
  EXPECT_EQ(again.projectAt(2)->author, "me");
  EXPECT_DOUBLE_EQ(again.projectAt(3)->settings->tAmbient, TGenSettings(nullptr).tAmbient);
  EXPECT_EQ(again.netOptSettingsCount, 3);
}

TEST(MainForm, FilesThatDoNotFitAreSkipped) {
  ShellEnv env;
  // A snapshot file that does not open with its keyword, a preset file with
  // none, an empty emulator file and a damaged fixed project.
  env.write(env.dataFile("Trevum_snapshot.qel"), "Snap\r\n{\r\n}\r\n");
  env.write(env.dataFile("Trevum_netoptsettings.qel"), "junk\r\nNetOptSettings\r\n{\r\n}\r\n");
  env.write(env.dataFile("Trevum_emulatorIOsettings.qel"), "");
  env.write(env.dataFile("Trevum_templates.qel"), "GenFilter\r\n{\r\n Component 9999\r\n  {\r\n");
  {
    TTrevumMainForm form;
    EXPECT_EQ(form.netOptSettingsCount, 1);
    EXPECT_EQ(form.projectAt(0)->nickName, "Templates");
    EXPECT_EQ(form.projectAt(3)->nickName, "New project");
  }
  // The snapshot file that was not read is kept beside the empty store written.
  EXPECT_EQ(env.read(env.dataFile("Trevum_snapshot.qel.bak")), "Snap\r\n{\r\n}\r\n");
  EXPECT_EQ(env.read(env.dataFile("Trevum_snapshot.qel")).rfind("SnapShot\r\n", 0), 0u);
  // The one preset made at start.
  TMainFormBase mainForm;
  TNetOptSettings preset(&mainForm);
  auto file = TextFile::memoryWriter();
  preset.save(*file);
  EXPECT_EQ(env.read(env.dataFile("Trevum_netoptsettings.qel")), file->contents());
}

// The exit boxes: "Closing..." with Retry and Cancel.
std::vector<MessageBoxCall> exitBoxes(const std::vector<MessageBoxCall>& calls) {
  std::vector<MessageBoxCall> boxes;
  for (const auto& c : calls)
    if (c.caption == "Closing...") boxes.push_back(c);
  return boxes;
}

TEST(MainForm, APresetsFileThatCannotBeWrittenIsNamedAtExit) {
  ShellEnv env;
  // A folder in the file's place: it neither reads nor can be replaced.
  const std::string path = env.dataFile("Trevum_netoptsettings.qel");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
  ScriptedMessageBoxes boxes;
  {
    TTrevumMainForm form;
    EXPECT_EQ(form.netOptSettingsCount, 1);
  }
  // Nobody answers: the default is to quit.
  const auto warnings = exitBoxes(boxes.calls());
  ASSERT_EQ(warnings.size(), 1u);
  // Neither room nor permission would help.
  EXPECT_EQ(warnings[0].text, "Could not write these files:\n" + path + ": " + std::strerror(EISDIR) +
                                  "\n\nThe old files are kept as they were. Press Retry to try again, or Cancel "
                                  "to quit anyway.");
  EXPECT_EQ(warnings[0].flags & 0xf0, unsigned(MB_ICONWARNING));
  EXPECT_EQ(warnings[0].flags & 0xf, unsigned(MB_RETRYCANCEL));
  EXPECT_EQ(warnings[0].answer, IDCANCEL);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isDir());
  // The others were written.
  EXPECT_EQ(env.read(env.dataFile("Trevum_scratch_pad.qel")).rfind("GenFilter\r\n{\r\n", 0), 0u);
}

// A run that changed the scratch pad ends on a full disk: one box names
// every file kept between runs with the system's reason. Retry after room
// was made writes them; Cancel quits and leaves every old file as it was.
TEST(MainForm, FilesNotWrittenAtExitAreNamedAndCanBeTriedAgain) {
  for (bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "retry" : "quit anyway");
    ShellEnv env;
    // Room for the files and, on a retry, their new copies beside them.
    test::FullDisk disk(1024);
    EnvGuard data("XDG_DATA_HOME", disk.folder());
    { TTrevumMainForm first; }
    const std::string folder = env.dataFolder();
    const auto old = ShellEnv::folderFiles(folder);
    ASSERT_TRUE(old.count("Trevum_scratch_pad.qel"));

    std::vector<MessageBoxCall> calls;
    MessageBoxHandler previous = setMessageBoxHandler([&](const MessageBoxCall& c) {
      calls.push_back(c);
      if (c.caption != "Closing...") return defaultAnswer(c.flags);
      disk.release();
      // Once: a second box is a failure of its own.
      return retry && exitBoxes(calls).size() == 1 ? int(IDRETRY) : int(IDCANCEL);
    });
    {
      TTrevumMainForm form;
      form.projectAt(2)->author = "me";
      form.projectAt(2)->modified = true;
      disk.fill();
    }
    setMessageBoxHandler(std::move(previous));

    const auto boxes = exitBoxes(calls);
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().text;
    const std::string reason = std::strerror(disk.mounted() ? ENOSPC : EFBIG);
    for (const auto& [name, content] : old)
      EXPECT_NE(boxes[0].text.find("\n" + folder + name + ": " + reason + "\n"), std::string::npos) << name;
    EXPECT_NE(boxes[0].text.find("\n\nThe old files are kept as they were. Make room and press Retry to write them "
                                 "again, or Cancel to quit anyway."),
              std::string::npos);
    const auto now = ShellEnv::folderFiles(folder);
    if (!retry) {
      EXPECT_EQ(now, old);
      continue;
    }
    EXPECT_EQ(now.size(), old.size());
    for (const auto& [name, content] : now) EXPECT_FALSE(content.empty()) << name;
    TTrevumMainForm again;
    EXPECT_EQ(again.projectAt(2)->author, "me");
  }
}

TEST(MainForm, ClosingItEndsTheProgramWhileThePlaceholdersAreOpen) {
  ShellEnv env;
  TTrevumMainForm form;
  form.show();
  ASSERT_TRUE(form.schematic->isVisible());
  QTimer close;
  close.setSingleShot(true);
  QObject::connect(&close, &QTimer::timeout, &form, [&form] { form.close(); });
  close.start(0);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  bool stuck = false;
  QObject::connect(&watchdog, &QTimer::timeout, [&stuck] {
    stuck = true;
    QCoreApplication::quit();
  });
  watchdog.start(10000);
  QApplication::exec();
  EXPECT_FALSE(stuck);
}

TEST(MainForm, TheIconIsTakenWhenItCanBeRead) {
  // Tests run in the source's tests folder.
  const std::string shipped = ShellEnv::read("../resources/trevum6.ico");
  ASSERT_FALSE(shipped.empty());
  for (const std::string& icon : {shipped, std::string("not an icon")}) {
    ShellEnv env;
    env.write(env.dataFile("trevum6.ico"), icon);
    TTrevumMainForm form;
    EXPECT_EQ(form.windowIcon().isNull(), icon != shipped);
  }
}

// The list button draws the style's arrows, not letters of a symbol font that
// a machine may lack (they read as "q" and "p" there).
TEST(MainForm, TheListButtonShowsTheArrowOfWhatItDoes) {
  ShellEnv env;
  TTrevumMainForm form;
  auto arrow = [&form](QStyle::StandardPixmap which) {
    return form.style()->standardIcon(which).pixmap(16).toImage();
  };
  ASSERT_NE(arrow(QStyle::SP_ArrowDown), arrow(QStyle::SP_ArrowUp));
  QPushButton& button = *form.ShowListBtn;
  for (const QStyle::StandardPixmap shown : {QStyle::SP_ArrowDown, QStyle::SP_ArrowUp, QStyle::SP_ArrowDown}) {
    EXPECT_TRUE(button.text().isEmpty()) << button.text().toStdString();
    EXPECT_EQ(button.icon().pixmap(16).toImage(), arrow(shown)) << form.listShown;
    EXPECT_EQ(form.listShown, shown == QStyle::SP_ArrowUp);
    button.click();
  }
}

TEST(MainForm, FileNewReadsTheDefaultSettings) {
  ShellEnv env;
  {
    TGenSettings defaults(nullptr);
    defaults.tAmbient = 35;
    auto f = TextFile::openWrite(env.dataFile("Trevum_gensettings_default.qel"));
    ASSERT_TRUE(f);
    defaults.save(*f);
    ASSERT_TRUE(f->close());
  }
  TTrevumMainForm form;
  EXPECT_DOUBLE_EQ(form.projectAt(3)->settings->tAmbient, 35);
  form.projNewMenu->trigger();
  ASSERT_NE(form.projectAt(4), nullptr);
  EXPECT_EQ(form.currentProject, form.projectAt(4));
  EXPECT_EQ(form.filterComboBox->currentText().toStdString(), " 5 New project");
  EXPECT_TRUE(form.currentProject->editMode);
  EXPECT_DOUBLE_EQ(form.currentProject->settings->tAmbient, 35);
}

TEST(TempFolder, OnlyTheProgramsOwnFilesGo) {
  struct Case {
    const char* name;
    bool program;
  };
  for (const Case& c : {Case{"Trevum_tmp123.qel", true}, Case{"Trevum_tmp0.qel", true},
                        Case{"Trevum_CopyPaste.qel", true}, Case{"woofer.unt.7.unt", true}, Case{"a.12.unt", true},
                        Case{"Trevum_tmp.qel", false}, Case{"Trevum_tmpx1.qel", false}, Case{"notes.txt", false},
                        Case{"woofer.unt", false}, Case{".3.unt", false}, Case{"a.b.unt", false},
                        Case{"Trevum_tmp1.qel.bak", false}})
    EXPECT_EQ(TTempFolder::isProgramFile(c.name), c.program) << c.name;
}

TEST(TempFolder, EmptiedAtStartAndExitKeepingUserFilesAndOtherCopies) {
  ShellEnv env;
  // The folder a copy that ran under this process number left, and one of
  // another running copy.
  const std::string mine = TTempFolder::processFolder(env.tempBase()) + "/";
  const std::string other = env.tempBase() + "trevum-0/";
  for (const std::string& d : {mine, other, mine + "sub/"}) QDir().mkpath(QString::fromStdString(d));
  for (const std::string& f : {mine + "Trevum_tmp5.qel", mine + "Trevum_CopyPaste.qel", mine + "notes.txt",
                               mine + ".Trevum_tmp6.qel", mine + "sub/Trevum_tmp7.qel", other + "Trevum_tmp8.qel"})
    env.write(f, "x");
  {
    TTrevumMainForm form;
    EXPECT_EQ(form.tempFolder.path(), mine);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(mine + "Trevum_tmp5.qel")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(mine + "Trevum_CopyPaste.qel")));
    env.write(mine + "Trevum_tmp9.qel", "x");
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(mine + "Trevum_tmp9.qel")));
  for (const std::string& f : {mine + "notes.txt", mine + ".Trevum_tmp6.qel", mine + "sub/Trevum_tmp7.qel",
                               other + "Trevum_tmp8.qel"})
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(f))) << f;
}

TEST(TempFolder, ATakenNameOrAnEmptyFolderAtExit) {
  ShellEnv env;
  // Someone else's link under our name: a fresh folder of our own instead.
  QDir().mkpath(QString::fromStdString(env.tempBase() + "elsewhere"));
  const std::string mine = TTempFolder::processFolder(env.tempBase());
  ASSERT_TRUE(QFile::link(QString::fromStdString(env.tempBase() + "elsewhere"), QString::fromStdString(mine)));
  std::string made;
  {
    TTempFolder t;
    ASSERT_TRUE(t.create());
    made = t.path();
    EXPECT_NE(made, mine + "/");
    EXPECT_EQ(made.rfind(env.tempBase() + "trevum-", 0), 0u);
    env.write(made + "Trevum_tmp1.qel", "x");
  }
  // Nothing of the user's in it: removed with the program.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(made)));
}

}  // namespace
}  // namespace trevum::testing
