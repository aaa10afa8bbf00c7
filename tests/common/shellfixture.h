#pragma once
// For the test folders that link the main window (trevum_app): a main window
// started as a user would start it: an empty data folder, a
// temporary folder and a current folder of its own (the log goes there, not
// into the source tree), a short splash unless a test asks for the real one,
// and the audio switch a test chooses.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/mainform.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/passive.h"
#include "platform/folderlock.h"
#include "tests/common/envguard.h"
#include "tests/common/globalsguard.h"

namespace trevum::testing {

class ShellEnv {
 public:
  explicit ShellEnv(std::optional<std::string> noAudio = "1")
      : data_("XDG_DATA_HOME", (dir_.path() + "/data").toStdString()),
        temp_("TREVUM6TEMP", (dir_.path() + "/temp").toStdString()),
        noAudio_("TREVUM6_NO_AUDIO", noAudio),
        noJackServer_("JACK_NO_START_SERVER", "1"),
        cwd_(QDir::currentPath()) {
    QDir().mkpath(dir_.path() + "/cwd");
    QDir::setCurrent(dir_.path() + "/cwd");
    TTrevumMainForm::splashMilliseconds = 1;
  }
  ~ShellEnv() {
    TTrevumMainForm::splashMilliseconds = 2000;
    QDir::setCurrent(cwd_);
  }
  ShellEnv(const ShellEnv&) = delete;
  ShellEnv& operator=(const ShellEnv&) = delete;

  // The program's data folder and a file in it.
  std::string dataFolder() const {
    const QString d = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(d);
    return d.toStdString() + "/";
  }
  std::string dataFile(const std::string& name) const { return dataFolder() + name; }
  std::string tempBase() const { return (dir_.path() + "/temp/").toStdString(); }
  std::string currentFolder() const { return (dir_.path() + "/cwd/").toStdString(); }

  static std::string read(const std::string& path) { return readFile(path); }
  static void write(const std::string& path, const std::string& text) { writeFile(path, text); }
  // Every file of a folder by name, with its content, but a full disk's
  // filler and the running copy's lock, which holds nothing.
  static std::map<std::string, std::string> folderFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const QFileInfo& f : QDir(QString::fromStdString(folder)).entryInfoList(QDir::Files | QDir::Hidden))
      if (f.fileName() != ".filler" && f.fileName() != FolderLock::FILE_NAME)
        files[f.fileName().toStdString()] = read(f.filePath().toStdString());
    return files;
  }
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::ifstream f(currentFolder() + TTrevumMainForm::RUN_LOG);
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
  }

 private:
  QTemporaryDir dir_;
  EnvGuard data_;
  EnvGuard temp_;
  EnvGuard noAudio_;
  EnvGuard noJackServer_;
  QString cwd_;
  GlobalsGuard globals_;
};

// The source tree's resources/: the files shipped beside the program.
inline std::string shippedFolder(std::source_location at = std::source_location::current()) {
  const std::string here = at.file_name();
  return here.substr(0, here.rfind("/tests/")) + "/resources/";
}

// While it lives, the program finds its shipped files in resources/, as at a
// first start beside the program.
struct ShippedFiles {
  ShippedFiles(std::source_location at = std::source_location::current()) {
    TGenSettings::shippedFolder = shippedFolder(at);
  }
  ~ShippedFiles() { TGenSettings::shippedFolder.clear(); }
  ShippedFiles(const ShippedFiles&) = delete;
  ShippedFiles& operator=(const ShippedFiles&) = delete;
};

// The first resistor along a project's chain (the fixtures' projects hold one), null when none.
inline TPassiveComponent* firstResistor(const TGenFilter* p) {
  for (TComponentBase* c = p->components->head; c; c = c->next)
    if (c->type == COMP_RESISTOR) return static_cast<TPassiveComponent*>(c);
  return nullptr;
}

// The emulator window as the main window drives it, noted in the call log.
class EmulatorStandIn : public TEmulatorWindow {
 public:
  explicit EmulatorStandIn(TTrevumMainForm& form) : TEmulatorWindow(&form, Qt::Window), form_(form) {}
  void redesignFilters() override { form_.callLog.note("TEmulatorDialog::redesignFilters"); }
  void updateControls() override {
    form_.callLog.note(emulatorIoRefresh ? "TEmulatorDialog::updateControls"
                                         : "TEmulatorDialog::updateControls(no I/O)");
  }
  void showEmulator() override {
    form_.callLog.note("TEmulatorDialog::showEmulator");
    show();
  }
  void hideEmulator() override {
    form_.callLog.note("TEmulatorDialog::hideEmulator");
    hide();
  }

 private:
  TTrevumMainForm& form_;
};

// The optimizer window as the main window and the schematic drive it, noted in the call log.
class OptimizerStandIn : public TOptimizerWindow {
 public:
  explicit OptimizerStandIn(TTrevumMainForm& form) : TOptimizerWindow(&form, Qt::Window), form_(form) {}
  void updateFromProject(bool reloadPresets) override {
    form_.callLog.note(reloadPresets ? "TNetOpt::updateFromProject(true)" : "TNetOpt::updateFromProject(false)");
  }

 private:
  TTrevumMainForm& form_;
};

// The tolerance window as the main window drives it, noted in the call log.
class ToleranceStandIn : public TToleranceWindow {
 public:
  explicit ToleranceStandIn(TTrevumMainForm& form) : TToleranceWindow(&form, Qt::Window), form_(form) {}
  void redraw() override { form_.callLog.note("TTolAnalysisD::redraw"); }

 private:
  TTrevumMainForm& form_;
};

}  // namespace trevum::testing
