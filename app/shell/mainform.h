#pragma once
// The main window: owner of everything that lives for the whole run (the
// projects, the pool, the FFT plans, the schematic and graph windows, the
// tool windows and stores), and the hub through which every window reaches
// the current project and reports its changes (WM_VALUE_CHANGED).
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/schematic/schematic.h"
#include "app/shell/calllog.h"
#include "app/shell/programfiles.h"
#include "optimizer/tolanalysis.h"
#include "app/shell/tempfolder.h"
#include "app/snapshots/exportdata.h"
#include "app/snapshots/snapshot.h"
#include "app/snapshots/snapshots.h"
#include "model/fft.h"
#include "model/mainformbase.h"
#include "optimizer/netoptsettings.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "widgets/emulatorwindow.h"
#include "widgets/optimizerwindow.h"
#include "widgets/shell.h"
#include "widgets/tolerancewindow.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace trevum {

class TEmulator;
class TGenFilter;
class TGraph;
class TGenSettingsDialog;

// The start-up log in the current folder: one line per construction step,
// flushed at once, so a start that hangs or crashes shows how far it came.
class TRunLog {
 public:
  explicit TRunLog(const char* path);
  ~TRunLog() { close(); }
  TRunLog(const TRunLog&) = delete;
  TRunLog& operator=(const TRunLog&) = delete;
  void line(const char* text);
  void close();

 private:
  std::FILE* f_ = nullptr;
};

class TTrevumMainForm : public QMainWindow, public TShell, public MessageReceiver {
 public:
  explicit TTrevumMainForm(QWidget* owner = nullptr);
  ~TTrevumMainForm() override;

  // Closing the window ends the program's event loop (set by the program's
  // entry; tests that only build the window leave it clear).
  bool endsProgram = false;
  // How long the splash window stays (ms).
  static int splashMilliseconds;
  static constexpr const char* RUN_LOG = "trevum6_runlog.log";

  // ---- what lives for the whole run ----
  TGenFilter* projects = nullptr;  // "Templates", "User defined templates", "Scratch pad", then the user's
  TSchematic* schematic = nullptr;
  TGraph* graph = nullptr;
  TOptimizerWindow* netOpt = nullptr;
  TEmulatorWindow* emulatorDialog = nullptr;
  // Freed when closed: the next Settings command makes a new one.
  QPointer<TGenSettingsDialog> genSettingsDialog;
  int release[4] = {0, 0, 0, 0};
  std::unique_ptr<TExportItem> exportItem;
  QWidget* seqProbe = nullptr;
  TSnapshot* snapshot = nullptr;
  TSnapshots* snapshots = nullptr;
  // The store file was there but not read whole: kept as ".bak" at exit.
  bool snapshotFileDamaged = false;
  // The files kept between runs in the data folder, and this copy's hold on it.
  TProgramFiles programFiles;
  // The box, after the main window is up, that names what the program files
  // lacked; when the data folder's templates were cut short it offers the
  // shipped ones in their place.
  void reportFixedProjects();
  // The shipped templates in place of the data folder's, which are kept
  // beside as a copy first; false when no copy could be kept or the shipped
  // file could not be read.
  bool restoreShippedTemplates();
  bool writesProgramFiles() const override { return programFiles.writes(); }
  bool keepsBetweenRuns(const std::string& path) const override { return programFiles.owns(path, false); }
  TToleranceWindow* tolAnalysisD = nullptr;
  QWidget* qovForm = nullptr;  // the data-merge tool (TQovForm), freed with the main window
  TTempFolder tempFolder;
  bool audioStarted = false;
  // The open and save dialogs' set-up.
  std::string projectDialogFilter;
  std::string projectDialogFileName;

  // What the change loop and the stand-ins ran, while enabled.
  TCallLog callLog;

  // ---- controls ----
  QComboBox* filterComboBox = nullptr;
  QToolButton* saveCurBtn = nullptr;
  QLineEdit* author = nullptr;
  QPlainTextEdit* re = nullptr;
  QLabel* modLabel = nullptr;
  QLabel* fName = nullptr;
  QPushButton* ShowListBtn = nullptr;
  QTextEdit* RichEdit1 = nullptr;
  QAction* projNewMenu = nullptr;
  QAction* projOpenMenu = nullptr;
  QAction* projSaveCurrentMenu = nullptr;
  QAction* projSaveCurrentAsMenu = nullptr;
  QAction* projSaveAllMenu = nullptr;
  QAction* projSaveAllAsMenu = nullptr;
  QAction* editDeleteFilterMenu = nullptr;
  QAction* editCloneFilterMenu = nullptr;
  QAction* settingsMenu = nullptr;
  QAction* emulatorMenu = nullptr;
  QAction* optimizeMenu = nullptr;
  QAction* Snapshot1 = nullptr;
  QAction* Toleranceanalysis1 = nullptr;
  QAction* seqProbe1 = nullptr;
  QAction* QOVtool1 = nullptr;
  QAction* About1 = nullptr;
  QAction* Schema1 = nullptr;
  QAction* Graph1 = nullptr;

  // ---- the change loop ----
  void valueChanged(unsigned bits);
  void update();
  void updateGraphs() override;
  void updateSchematic() override;
  void updateModified() override;
  void updateProjectCommands();
  void reloadData();
  // One of "Templates", "User defined templates", "Scratch pad".
  bool isFixedProject(const TGenFilter* p) const;
  // The project at a 0-based position of the list, null past its end.
  TGenFilter* projectAt(int index) const;

  // ---- the project list, author and description ----
  void filterComboBoxChange(int index);
  void filterComboBoxDropDown();
  void filterComboBoxEnter();
  void filterComboBoxKeyUp(int key);
  void reExit();
  void authorExit();
  // A box's text into the current project's field; a change marks the project.
  void takeProjectText(std::string& field, const std::string& text);

  // ---- File > New ----
  void projNewMenuClick();

  // ---- the file commands (app/files/filecommands.cpp) ----
  static constexpr int RECENT_MAX = 10;
  static constexpr std::size_t RECENT_PATH_MAX = 299;
  static constexpr const char* INIT_FILE = TProgramFiles::INIT;
  std::vector<std::string> recentFiles;      // kept up to date, written at exit
  std::vector<std::string> recentFilesMenu;  // as read at start: the File menu's items
  QPointer<QWidget> missingFilesWindow;  // a TMissingFiles
  bool listShown = false;
  void projOpenMenuClick();
  // item: projSaveCurrentMenu, projSaveCurrentAsMenu, projSaveAllMenu or projSaveAllAsMenu.
  void projSaveClick(QAction* item);
  void saveCurBtnClick();
  void editDeleteFilterMenuClick();
  void editCloneFilterMenuClick();
  void recentFileClick(int index);
  void ShowListBtnClick();
  void readRecentFiles();
  // The paths of the init file after its release line that still open,
  // newest first: at most RECENT_MAX, none longer than RECENT_PATH_MAX.
  static std::vector<std::string> readRecentFileList(TextFile& f);
  // The init file: its release line and the recent files.
  void writeRecentFiles(TextFile& f) const;
  void addRecentFile(const std::string& path);
  void buildRecentFilesMenu();

  // ---- the Tools, Settings, About and window menus, closing (app/shell/toolsmenu.cpp) ----
  void settingsMenuClick();
  void optimizeMenuClick();
  void emulatorMenuClick();
  void Toleranceanalysis1Click();
  void Snapshot1Click();
  void seqProbe1Click();
  void QOVtool1Click();
  void About1Click();
  void Schema1Click();
  void Graph1Click();
  // Whether the program may end: closes the open component window, then
  // asks about unsaved user projects and units.
  bool FormCloseQuery();
  // Names the loudspeaker units of every project with edits their files do
  // not hold and has them saved or left; false to go back.
  bool unsavedUnitsAnswered();

  // ---- stored variants (app/files/variants.cpp), areas 1 to 8 ----
  // Copies the current project into area n (asking for its name when `ask`).
  void storeVariant(int n, bool ask = false);
  // Makes area n's copy the current project, in its place, under the project
  // lock, and stores it back into area n.
  void recallVariant(int n);
  void setVariantButtons(bool optimizerRunning) override;
  TGenFilter* restoreProject(TGenFilter* old, const std::string& copy,
                             const std::function<void(TGenFilter&)>& prepare) override;
  // The optimizer window exists and steps.
  bool optimizerRunning() const { return netOpt && netOpt->running == 1; }

  // ---- TMainFormBase and TShell ----
  QObject* handle() override { return this; }
  QWidget* mainWindow() override { return this; }
  void redesignEmulatorFilters() override;
  void toolWindowClosed(QObject* window) override;
  void bindGenSettingsControls() override;
  void enableGenSettings(bool enabled) override;
  bool optimizerVisible() const override;
  // The current preset's phase-target switch.
  bool phaseTargetEnabled() const override;
  void setSchematicScroll(int x, int y) override;
  void clearSchematicCurrentSet() override;
  void fillSnapshotSourceList() override;
  // The "Export data" window, modal (app/snapshots/exportdata.cpp).
  void showExportDialog() override;
  void reportLine(const std::string& line) override;
  // The value popup and the note editor are held as the open component
  // window: closing it commits them and frees them.
  void closeComponentDialog() override;
  void openValuePopup(TComponentBase* component, QObject* control, TPoint at) override;
  void openNoteEditor(QObject* control, std::vector<std::string>& lines, const TRect& rect) override;
  void openParamPopup(const TParamPopup& popup) override;
  // The schematic's image is the one surface a click paints on.
  void paintOn(QObject* control, const std::function<void(TCanvas&)>& paint) override;

  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildForm();
  void setCompactHeight();
  // Reads fixed project `index` from the data folder's file or, while there
  // is none, the shipped one.
  void readFixedProject(TGenFilter* p, int index);
  // Reads one file into fixed project `index`, noting in fixedReads what it
  // lacked; false when it does not open.
  bool readFixedFile(TGenFilter* p, int index, const std::string& path);
  // The shipped unit files into the data folder, each that is not there
  // yet; false when one could not be copied.
  bool copyShippedUnits(const TGenSettings& s);
  // The list button's arrow: down to show the component list, up to hide it.
  void showListArrow();
  void readPresets();
  void readSnapshot();
  void readEmulatorSettings();
  void writeFixedProjects();
  // Every file kept between runs; one box names those not written, with
  // Retry and Cancel (quit without them).
  void writeProgramFiles();
  void appendProject(TGenFilter* p);
  void pauseEmulator();
  void resumeEmulator();
  void closePopup();
  // File > Open and the recent-file items: every project block of the file
  // (none when no file was chosen), then the refresh.
  void openProjectFile(const std::optional<std::string>& path, bool recentItem);
  // The list position of the project whose file `path` names, however
  // reached, `except` left out; -1 when none is open.
  int openProjectOf(const std::string& path, const TGenFilter* except = nullptr) const;
  // True, after a box, when `path` is a file the program writes itself or
  // the file of an open project other than `saved`: either would write over
  // what is saved there.
  bool refuseSaveTarget(const std::string& path, const TGenFilter* saved) const;
  // "current project" and the Save button: asks for a name when `ask` or
  // when the project's own name cannot be written.
  void saveCurrentProject(bool ask);
  void saveSession();
  std::optional<std::string> askProjectFile(FileDialogCall::EKind kind, const std::string& name);
  void warnNotWritten(const std::string& path);
  // Makes a tool window by its registered name on first use and shows it in front.
  void showToolWindow(QWidget*& field, const char* name);
  // The exclusion of the optimizer, emulator and tolerance analysis: false,
  // after a warning, when another of them runs; otherwise hides the other two.
  bool othersStopped(int tool, const char* caption);

  TFFT fftPlans_;
  std::array<std::unique_ptr<std::complex<double>[]>, 7> fftxBuffers_;
  std::unique_ptr<TDPoZeFiltList> pool_;
  // The open value popup or note editor (also the open component window
  // unless a parameter's block window is).
  QPointer<QWidget> popup_;
};

}  // namespace trevum
