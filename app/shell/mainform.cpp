#include "app/shell/mainform.h"

#include "app/graphs/graph.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>

#include "app/graphs/callout.h"
#include "app/settings/gensettingsdialog.h"
#include "app/schematic/memoform.h"
#include "app/shell/startform.h"
#include "audio/audiolibrary.h"
#include "audio/emulator.h"
#include "model/comp.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/pool.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/textfile.h"
#include "platform/windowplace.h"
#include "widgets/compdialog.h"

namespace trevum {

int TTrevumMainForm::splashMilliseconds = 2000;

namespace {

constexpr int NICKNAME_MAX = 49;
constexpr int AUTHOR_MAX = 49;
constexpr int DESCRIPTION_MAX = 199;
constexpr int COMPACT_BELOW_LIST_BUTTON = 35;  // client area's end below the list button's top

constexpr const char* ICON_FILE = "trevum6.ico";

// The JACK client's name: the library keeps the pointer.
constexpr const char* JACK_CLIENT = "Trevum";

std::string cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// The windows of the start, main first, go beside and below each other on the
// primary screen (nothing remembers where they were), so none covers another's
// menu or title bar; only the last, the schematic, is made smaller to fit.
void placeStartWindows(const std::vector<QWidget*>& windows) {
  const std::vector<QRect> screens = screenAreas();
  if (screens.empty() || windows.empty()) return;
  std::vector<QSize> frames, minimums;
  for (QWidget* w : windows) {
    const QMargins m = frameMargins(*w);
    frames.push_back(w->size().grownBy(m));
    // The last one may shrink, not below what its controls need side by side.
    const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint());
    minimums.push_back(w == windows.back() ? least.boundedTo(w->size()).grownBy(m) : frames.back());
  }
  const std::vector<QRect> places = tileWindows(frames, minimums, screens.front());
  for (std::size_t i = 0; i < windows.size(); ++i)
    windows[i]->setGeometry(places[i].marginsRemoved(frameMargins(*windows[i])));
}

}  // namespace

// ---- the start-up log -------------------------------------------------------

TRunLog::TRunLog(const char* path) : f_(std::fopen(path, "w")) {}

void TRunLog::line(const char* text) {
  if (!f_) return;
  std::fputs(text, f_);
  std::fputc('\n', f_);
  std::fflush(f_);
}

void TRunLog::close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
}

// ---- construction -----------------------------------------------------------

TTrevumMainForm::TTrevumMainForm(QWidget* owner) : QMainWindow(owner) {
  buildForm();
  for (int i = 0; i < 4; ++i) release[i] = FILE_RELEASE.v[i];
  fft = &fftPlans_;
  TRunLog log(RUN_LOG);
  // Every window shown from here on stays wholly on a screen, its frame included.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) placeWindowsOnScreen(*app);
  move(0, 0);
  projects = nullptr;
  missingFiles.clear();
  collectMissing = false;
  driverEdit = nullptr;
  setWindowTitle("Trevum 6.67 (2025-04-24) (Main)");

  Snapshot1->setVisible(true);
  emulatorMenu->setVisible(true);
  Toleranceanalysis1->setVisible(true);
  QOVtool1->setVisible(true);
  log.line("298 Start menu");

  {
    TStartForm splash(this, splashMilliseconds);
    splash.showModal();
  }
  qovForm = nullptr;
  seedRandom(static_cast<std::uint32_t>(std::time(nullptr)));

  if (audioDisabledByEnvironment()) {
    messageBox(
        "Execute the following command\nin a terminal before starting the program\n unset TREVUM6_NO_AUDIO \nto "
        "enable audio functions",
        "Audio functions (seqProbe & emulator) disabled", MB_OK | MB_ICONWARNING);
    emulatorMenu->setEnabled(false);
    seqProbe1->setEnabled(false);
  } else {
    log.line("308 Port audio");
    audioStarted = startAudioLibrary(JACK_CLIENT);
  }

  log.line("314 dFiltList");
  pool_ = std::make_unique<TDPoZeFiltList>(this);
  dFiltList = pool_.get();
  log.line("316 dFiltList");
  exportItem = std::make_unique<TExportItem>();
  log.line("320 TExportItem");
  snapshot = new TSnapshot(this);
  log.line("322 TSnapshot");
  snapshots = nullptr;
  tolAnalysisD = nullptr;
  tolAnalysis = new TTolAnalysis(this);
  log.line("326 TTolAnalysis");

  log.line("329 fftx");
  for (std::size_t i = 0; i < fftxBuffers_.size(); ++i) {
    // Value-initialised: cleared, which the first, third and fifth must be.
    fftxBuffers_[i] = std::make_unique<std::complex<double>[]>(FFT_MAX_SIZE);
    fftx[i] = fftxBuffers_[i].get();
  }
  log.line("351 fftx");

  log.line("374 TGenFilter");
  currentProject = new TGenFilter(this, false);
  tolAnalysis->takeFrequencyAxis();
  programFiles.take(currentProject->settings->programPath());

  // An icon that cannot be read is skipped: the program runs without one.
  const QIcon icon(QString::fromStdString(currentProject->settings->programReadPath(ICON_FILE)));
  if (!icon.isNull() && !icon.availableSizes().isEmpty()) setWindowIcon(icon);

  tempFolder.create();
  tempFolder.empty();

  log.line("405 TGraph");
  graph = new TGraph(this);
  // The pen dialog and the call-out editor that the plots open.
  registerPlotDialogs();

  projects = currentProject;
  currentProject->nickName = "Templates";
  log.line("410 Templates");
  readFixedProject(currentProject, 0);

  log.line("417 TGenFilter");
  auto* userTemplates = new TGenFilter(this, false);
  projects->next = userTemplates;
  userTemplates->nickName = "User defined templates";
  log.line("421 User Templates");
  readFixedProject(userTemplates, 1);

  log.line("429 TNetOptSettings");
  readPresets();

  log.line("460 snapshot");
  readSnapshot();

  emulatorDialog = nullptr;
  log.line("474 TEmulator");
  emulatorEngine = new TEmulator(this);
  readEmulatorSettings();

  log.line("486 TSchematic");
  schematic = new TSchematic(this);
  placeStartWindows({this, graph, schematic});
  // The graphs come up with the edit mode's word (below): a new project is
  // edited first, and a window shown only to be hidden again flashes.
  schematic->show();

  projectDialogFilter = "Trevum 6.0 project file (*.qel)|*.qel|All files (*.*)|*.*";
  projectDialogFileName = currentProject->settings->workingPath("*.qel");

  projNewMenuClick();
  log.line("534 Scratch pad");
  currentProject->nickName = "Scratch pad";
  readFixedProject(currentProject, 2);

  projNewMenuClick();
  currentProject->nickName = "New project";

  log.line("549 updateEditMode");
  schematic->updateEditMode();
  updateSchematic();
  readRecentFiles();
  buildRecentFilesMenu();

  setCompactHeight();

  log.line("557 update");
  update();
  log.line("559 update");

  if (programFiles.startReportDue())
    QTimer::singleShot(0, this, [this] { reportFixedProjects(); });
}

void TTrevumMainForm::buildForm() {
  setObjectName("TrevumMainForm");
  resize(492, 208);
  setMinimumSize(430, 190);
  setMaximumSize(550, 1000);

  QMenuBar* bar = menuBar();
  auto action = [this](QMenu* m, const char* name, const char* caption) {
    QAction* a = m->addAction(caption);
    a->setObjectName(name);
    return a;
  };
  QMenu* file = bar->addMenu("File");
  file->setObjectName("New1");
  projNewMenu = action(file, "projNewMenu", "New");
  projOpenMenu = action(file, "projOpenMenu", "Open...");
  QMenu* save = file->addMenu("Save");
  save->setObjectName("Save");
  projSaveCurrentMenu = action(save, "projSaveCurrentMenu", "current project");
  projSaveCurrentAsMenu = action(save, "projSaveCurrentAsMenu", "current project as..");
  projSaveAllMenu = action(save, "projSaveAllMenu", "session");
  projSaveAllMenu->setVisible(false);
  projSaveAllAsMenu = action(save, "projSaveAllAsMenu", "session as...");
  editDeleteFilterMenu = action(file, "editDeleteFilterMenu", "Close");
  QMenu* edit = bar->addMenu("Edit");
  edit->setObjectName("Edit1");
  editCloneFilterMenu = action(edit, "editCloneFilterMenu", "Clone project");
  settingsMenu = bar->addAction("Settings");
  settingsMenu->setObjectName("settingsMenu");
  QMenu* tools = bar->addMenu("Tools");
  tools->setObjectName("Extras1");
  emulatorMenu = action(tools, "emulatorMenu", "Emulator");
  optimizeMenu = action(tools, "optimizeMenu", "Optimizer");
  Snapshot1 = action(tools, "Snapshot1", "Snapshot");
  Toleranceanalysis1 = action(tools, "Toleranceanalysis1", "Tolerance analysis");
  seqProbe1 = action(tools, "seqProbe1", "seqProbe");
  QOVtool1 = action(tools, "QOVtool1", "QOV tool");
  for (QAction* a : {emulatorMenu, Snapshot1, Toleranceanalysis1, QOVtool1}) a->setVisible(false);
  About1 = bar->addAction("About");
  About1->setObjectName("About1");
  Schema1 = bar->addAction("Schema");
  Schema1->setObjectName("Schema1");
  Schema1->setToolTip("Bring schema to front");
  Graph1 = bar->addAction("Graph");
  Graph1->setObjectName("Graph1");
  connect(projNewMenu, &QAction::triggered, this, [this] { projNewMenuClick(); });
  connect(projOpenMenu, &QAction::triggered, this, [this] { projOpenMenuClick(); });
  for (QAction* a : {projSaveCurrentMenu, projSaveCurrentAsMenu, projSaveAllMenu, projSaveAllAsMenu})
    connect(a, &QAction::triggered, this, [this, a] { projSaveClick(a); });
  connect(editDeleteFilterMenu, &QAction::triggered, this, [this] { editDeleteFilterMenuClick(); });
  connect(editCloneFilterMenu, &QAction::triggered, this, [this] { editCloneFilterMenuClick(); });
  const std::pair<QAction*, void (TTrevumMainForm::*)()> commands[] = {
      {settingsMenu, &TTrevumMainForm::settingsMenuClick},
      {optimizeMenu, &TTrevumMainForm::optimizeMenuClick},
      {emulatorMenu, &TTrevumMainForm::emulatorMenuClick},
      {Toleranceanalysis1, &TTrevumMainForm::Toleranceanalysis1Click},
      {Snapshot1, &TTrevumMainForm::Snapshot1Click},
      {seqProbe1, &TTrevumMainForm::seqProbe1Click},
      {QOVtool1, &TTrevumMainForm::QOVtool1Click},
      {About1, &TTrevumMainForm::About1Click},
      {Schema1, &TTrevumMainForm::Schema1Click},
      {Graph1, &TTrevumMainForm::Graph1Click}};
  for (const auto& [item, handler] : commands)
    connect(item, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });

  auto* client = new QWidget(this);
  setCentralWidget(client);
  filterComboBox = new QComboBox(client);
  filterComboBox->setObjectName("filterComboBox");
  filterComboBox->setEditable(true);
  filterComboBox->setInsertPolicy(QComboBox::NoInsert);
  filterComboBox->lineEdit()->setMaxLength(NICKNAME_MAX);
  filterComboBox->setToolTip("Short nickname");
  filterComboBox->setGeometry(8, 6, 420, 24);
  connect(filterComboBox, &QComboBox::activated, this, [this](int i) { filterComboBoxChange(i); });
  filterComboBox->lineEdit()->installEventFilter(this);
  filterComboBox->installEventFilter(this);

  saveCurBtn = new QToolButton(client);
  saveCurBtn->setObjectName("saveCurBtn");
  saveCurBtn->setToolTip("Save current project");
  saveCurBtn->setText("Save");
  saveCurBtn->setGeometry(434, 6, 50, 24);
  connect(saveCurBtn, &QToolButton::clicked, this, [this] { saveCurBtnClick(); });

  auto* authorLabel = new QLabel("Author", client);
  authorLabel->setGeometry(8, 36, 80, 18);
  author = new QLineEdit(client);
  author->setObjectName("author");
  author->setToolTip("Author of this project");
  author->setMaxLength(AUTHOR_MAX);
  author->setGeometry(90, 34, 338, 22);
  author->installEventFilter(this);

  auto* descriptionLabel = new QLabel("Description", client);
  descriptionLabel->setGeometry(8, 62, 80, 18);
  re = new QPlainTextEdit(client);
  re->setObjectName("re");
  re->setToolTip("Description of project");
  re->setGeometry(90, 60, 338, 52);
  re->installEventFilter(this);

  modLabel = new QLabel("Modified", client);
  modLabel->setObjectName("modLabel");
  QFont bold = modLabel->font();
  bold.setBold(true);
  modLabel->setFont(bold);
  modLabel->setStyleSheet("color: red");
  modLabel->setGeometry(434, 36, 56, 18);
  modLabel->hide();

  fName = new QLabel(client);
  fName->setObjectName("fName");
  QFont small = fName->font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  fName->setFont(small);
  fName->setGeometry(8, 116, 420, 16);

  ShowListBtn = new QPushButton(client);
  ShowListBtn->setObjectName("ShowListBtn");
  ShowListBtn->setToolTip("Show/hide component list");
  ShowListBtn->setGeometry(434, 114, 24, 20);
  showListArrow();
  connect(ShowListBtn, &QPushButton::clicked, this, [this] { ShowListBtnClick(); });

  RichEdit1 = new QTextEdit(client);
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->setReadOnly(true);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setGeometry(8, 140, 476, 0);
}

void TTrevumMainForm::setCompactHeight() {
  const int clientEnd = ShowListBtn->geometry().top() + COMPACT_BELOW_LIST_BUTTON;
  const int menu = menuBar()->sizeHint().height();
  resize(width(), std::max(minimumHeight(), clientEnd + menu));
}

void TTrevumMainForm::readFixedProject(TGenFilter* p, int index) {
  const std::string path = p->settings->programReadPath(TProgramFiles::FIXED[std::size_t(index)]);
  if (!readFixedFile(p, index, path)) programFiles.noteUnread(path, errno);
}

bool TTrevumMainForm::readFixedFile(TGenFilter* p, int index, const std::string& path) {
  auto f = TextFile::openRead(path);
  if (!f) return false;
  TProgramFiles::TFixedRead& r = programFiles.fixedReads[std::size_t(index)];
  r = TProgramFiles::TFixedRead{};
  r.path = path;
  // Unit files named without a folder lie beside the file; those of the
  // shipped templates are read from their copies in the data folder, so a
  // unit the user edits and saves stays the user's.
  std::string units = folderOf(path);
  if (TGenSettings::isProgramFile(path) && copyShippedUnits(*p->settings)) units = p->settings->programPath();
  missingFiles.clear();
  damagedFiles.clear();
  collectMissing = true;
  std::string line;
  f->readLine(line);  // the "GenFilter" keyword line
  p->cutAtLine = 0;
  // The fixed project itself has no folder.
  p->folder = units;
  p->load(*f);
  p->folder.clear();
  collectMissing = false;
  r.cutAtLine = p->cutAtLine;
  r.missingUnits = std::move(missingFiles);
  r.damagedUnits = std::move(damagedFiles);
  missingFiles.clear();
  damagedFiles.clear();
  p->rebuildNetwork();
  return true;
}

bool TTrevumMainForm::copyShippedUnits(const TGenSettings& s) {
  const QDir shipped(QString::fromStdString(TGenSettings::resourcePath()));
  bool all = true;
  for (const QFileInfo& unit : shipped.entryInfoList({"*.unt"}, QDir::Files)) {
    const std::string own = s.programPath(unit.fileName().toStdString());
    // One already there is the user's.
    if (QFileInfo::exists(QString::fromStdString(own))) continue;
    std::string bytes;
    if (!TextFile::loadBytes(unit.filePath().toStdString(), bytes) || !TextFile::saveBytes(own, bytes)) all = false;
  }
  return all;
}

void TTrevumMainForm::reportFixedProjects() {
  if (!projects) return;
  bool cut = false;
  std::string text = programFiles.startReport(cut);

  const TProgramFiles::TFixedRead& templates = programFiles.fixedReads[0];
  const std::string own = programFiles.path(TProgramFiles::TEMPLATES);
  const bool offer = templates.cutAtLine != 0 && templates.path == own &&
                     QFileInfo::exists(QString::fromStdString(TGenSettings::resourcePath(TProgramFiles::TEMPLATES)));
  if (!offer) {
    messageBox(text, TProgramFiles::CAPTION, MB_OK | MB_ICONWARNING);
    return;
  }
  text += "\n\nUse the templates shipped with the program in place of the damaged ones? The damaged file is "
          "kept as \"" + fileNameOf(TProgramFiles::damagedCopyName(own)) + "\".";
  if (messageBox(text, TProgramFiles::CAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES) restoreShippedTemplates();
}

bool TTrevumMainForm::restoreShippedTemplates() {
  TGenFilter* t = projects;
  if (!t) return false;
  const std::string own = programFiles.path(TProgramFiles::TEMPLATES);
  std::string failed;
  if (!TProgramFiles::keepDamagedCopy(own, failed)) {
    const std::string why = std::strerror(errno);
    const std::string what = failed == own ? "Could not read the damaged templates again:\n"
                                           : "Could not keep a copy of the damaged templates as\n";
    messageBox(what + failed + "\n" + why + "\nThe templates stay as they were read.", TProgramFiles::CAPTION,
               MB_OK | MB_ICONWARNING);
    return false;
  }
  pauseEmulator();
  const bool read = readFixedFile(t, 0, TGenSettings::resourcePath(TProgramFiles::TEMPLATES));
  resumeEmulator();
  if (!read) return false;
  // Written at exit in the damaged file's place, whose copy is kept.
  programFiles.fixedReads[0].path = own;
  t->modified = true;
  if (t == currentProject) {
    update();
    updateSchematic();
    schematic->updateEditMode();
  }
  return true;
}

void TTrevumMainForm::readPresets() {
  netOptSettings = new TNetOptSettings(this);
  netOptSettingsFirst = netOptSettings;
  netOptSettingsCount = 1;
  netOpt = nullptr;
  auto f = programFiles.openRead(currentProject->settings->programReadPath(TProgramFiles::PRESETS));
  if (!f) return;
  netOptSettingsCount = readNetOptPresets(*f, netOptSettingsFirst, this);
  netOptSettings = netOptSettingsFirst;
}

void TTrevumMainForm::readSnapshot() {
  auto f = programFiles.openRead(currentProject->settings->programReadPath(TProgramFiles::SNAPSHOT));
  snapshotFileDamaged = f && !readSnapshotFile(*snapshot, *f);
}

void TTrevumMainForm::readEmulatorSettings() {
  auto f = programFiles.openRead(currentProject->settings->programReadPath(TProgramFiles::EMULATOR));
  if (!f) return;
  std::string line;
  f->readLine(line);
  emulatorEngine->io->load(*f);
}

// ---- destruction ------------------------------------------------------------

TTrevumMainForm::~TTrevumMainForm() {
  closeComponentDialog();
  // Its controls point into the projects freed below.
  delete genSettingsDialog.data();
  // The optimizer window watches the projects freed below.
  delete netOpt;
  netOpt = nullptr;
  if (emulatorDialog) {
    emulatorDialog->close();
    delete emulatorDialog;
    emulatorDialog = nullptr;
  }
  // The measurement window keeps its files as at any close, and its stream
  // stops while the audio library and the lock it uses still exist.
  if (QWidget* probe = seqProbe) {
    probe->close();
    delete probe;
    seqProbe = nullptr;
  }
  // The data-merge tool's window, while the FFT plans its diffraction model uses still stand.
  delete qovForm;
  qovForm = nullptr;
  // The tolerance window steps the engine and the projects freed below.
  delete tolAnalysisD;
  tolAnalysisD = nullptr;
  // Only our own picture: another program's content stays on the clipboard.
  if (QClipboard* clip = QGuiApplication::clipboard(); clip && clip->ownsClipboard()) clip->clear();
  if (graph) graph->ready = false;
  writeProgramFiles();
  delete graph;
  graph = nullptr;
  // The window shows the store's items.
  delete snapshots;
  delete snapshot;
  snapshot = nullptr;
  tempFolder.remove();

  // The placement preview points into its project.
  if (schematic) schematic->endPlacing();
  while (projects) {
    TGenFilter* p = projects;
    projects = p->next;
    currentProject = p;
    delete p;
  }
  currentProject = nullptr;
  while (netOptSettingsFirst) {
    TNetOptSettings* s = netOptSettingsFirst;
    netOptSettingsFirst = s->next;
    delete s;
  }
  netOptSettings = nullptr;
  // The engine stops its streams before the library goes.
  delete emulatorEngine;
  emulatorEngine = nullptr;
  if (audioStarted) stopAudioLibrary();
  delete tolAnalysis;
  tolAnalysis = nullptr;
  delete schematic;
  schematic = nullptr;
  dFiltList = nullptr;
  pool_.reset();
}

void TTrevumMainForm::writeProgramFiles() {
  if (!projects) return;
  using F = TProgramFiles;
  std::vector<F::TFile> files;
  files.push_back(programFiles.text(F::INIT, [this](TextFile& f) { writeRecentFiles(f); }));
  TGenFilter* p = projects;
  for (std::size_t i = 0; i < F::FIXED.size() && p; ++i, p = p->next) {
    const F::TFixedRead& r = programFiles.fixedReads[i];
    F::TFile file = programFiles.text(F::FIXED[i], [p](TextFile& f) { p->save(f); });
    // A file not read whole stays as it is unless its project was changed;
    // then what it held is kept beside it before it is written.
    if ((r.cutAtLine != 0 || file.keep) && !p->modified) continue;
    file.keep = file.keep || (r.cutAtLine != 0 && r.path == file.path);
    files.push_back(std::move(file));
  }
  files.push_back(programFiles.text(F::PRESETS, [this](TextFile& f) {
    for (TNetOptSettings* o = netOptSettingsFirst; o; o = o->next) o->save(f);
  }));
  if (emulatorEngine) files.push_back(programFiles.text(F::EMULATOR, [this](TextFile& f) { emulatorEngine->io->save(f); }));
  if (schematic) files.push_back(programFiles.text(F::SCHEMATIC, [this](TextFile& f) { schematic->writeSettings(f); }));
  if (graph) files.push_back(programFiles.text(F::GRAPH, [this](TextFile& f) { graph->writeSettings(f); }));
  if (snapshot) {
    const std::string path = programFiles.path(F::SNAPSHOT);
    files.push_back({path, programFiles.wasUnread(path), [this, path](std::string& failed) {
                       return writeSnapshotFile(*snapshot, path, snapshotFileDamaged, &failed);
                     }});
  }
  programFiles.writeAll(std::move(files));
}

// ---- messages ---------------------------------------------------------------

bool TTrevumMainForm::event(QEvent* e) {
  if (dispatchMessageEvent(e, this)) return true;
  return QMainWindow::event(e);
}

std::intptr_t TTrevumMainForm::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  if (msg == WM_VALUE_CHANGED) valueChanged(static_cast<unsigned>(wParam));
  return 0;
}

void TTrevumMainForm::valueChanged(unsigned bits) {
  TGenFilter* p = currentProject;
  if (!p) return;
  setNumPoints(p->settings->currentRange->nPoint);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (bits & UPDATE_COMPONENTS) {
    callLog.note("computeComponents");
    p->computeComponents();
  }
  const bool emulatorShown = emulatorDialog && emulatorDialog->isVisible();
  if (bits & (UPDATE_SOLVE | UPDATE_TOTALS)) {
    if (bits & UPDATE_SOLVE) {
      callLog.note("solveNetwork(0)");
      p->solveNetwork(0);
    }
    callLog.note("computeTotals");
    p->computeTotals();
    updateGraphs();
    if (netOpt) netOpt->updateFromProject(false);
    if (emulatorShown) emulatorDialog->redesignFilters();
  } else if (bits & UPDATE_GRAPHS) {
    updateGraphs();
    if (netOpt) netOpt->updateFromProject(false);
    if (emulatorShown) emulatorDialog->redesignFilters();
    if (snapshots) snapshots->refresh();
    if (tolAnalysisD) tolAnalysisD->redraw();
  }
  if (bits & UPDATE_SCHEMATIC) {
    updateSchematic();
    schematic->repaintImage();
  }
  updateModified();
  QApplication::restoreOverrideCursor();
}

// ---- refresh operations -----------------------------------------------------

bool TTrevumMainForm::isFixedProject(const TGenFilter* p) const {
  const TGenFilter* q = projects;
  for (int i = 0; i < 3 && q; ++i, q = q->next)
    if (q == p) return true;
  return false;
}

TGenFilter* TTrevumMainForm::projectAt(int index) const {
  if (index < 0) return nullptr;
  TGenFilter* p = projects;
  for (int i = 0; i < index && p; ++i) p = p->next;
  return p;
}

void TTrevumMainForm::updateGraphs() {
  if (!currentProject) return;
  callLog.note("assignCurves");
  currentProject->assignCurves();
  graph->redraw();
  updateModified();
}

void TTrevumMainForm::updateSchematic() {
  schematic->computeExtent();
  schematic->draw();
  schematic->updateReport();
}

void TTrevumMainForm::updateModified() {
  callLog.note("updateModified");
  if (!currentProject) return;
  if (!isFixedProject(currentProject) && currentProject->modified) {
    modLabel->show();
    schematic->currentSetSilver = true;
    schematic->showCurrentSet();
  } else {
    modLabel->hide();
  }
  fName->setText(QString::fromStdString(currentProject->fileName));
}

void TTrevumMainForm::updateProjectCommands() {
  const bool user = !isFixedProject(currentProject);
  editDeleteFilterMenu->setEnabled(user);
  projSaveCurrentMenu->setEnabled(user);
  projSaveCurrentAsMenu->setEnabled(user);
}

void TTrevumMainForm::update() {
  if (!currentProject) return;
  {
    const QSignalBlocker block(filterComboBox);
    filterComboBox->clear();
    int current = -1;
    int n = 0;
    for (TGenFilter* p = projects; p; p = p->next, ++n) {
      char text[80];
      std::snprintf(text, sizeof text, "%2d %s", n + 1, p->nickName.c_str());
      filterComboBox->addItem(QString::fromUtf8(text));
      if (p == currentProject) current = n;
    }
    filterComboBox->setCurrentIndex(current);
    filterComboBox->lineEdit()->deselect();
    filterComboBox->lineEdit()->setCursorPosition(0);
  }
  re->setPlainText(QString::fromStdString(currentProject->description));
  author->setText(QString::fromStdString(currentProject->author));
  fName->setText(QString::fromStdString(currentProject->fileName));
  updateProjectCommands();
  currentProject->activate();
  bindGenSettingsControls();
  graph->setSettings();
  if (netOpt) netOpt->updateFromProject(false);
  if (emulatorEngine) emulatorEngine->updateFrequencyTables();
  if (emulatorDialog && emulatorDialog->isVisible()) {
    emulatorIoRefresh = false;
    emulatorDialog->updateControls();
    emulatorIoRefresh = true;
    emulatorDialog->redesignFilters();
  }
}

void TTrevumMainForm::reloadData() {
  if (!currentProject) return;
  callLog.note("reloadData");
  currentProject->reloadDataFiles();
  if (emulatorEngine) emulatorEngine->updateFrequencyTables();
}

// ---- the project list -------------------------------------------------------

void TTrevumMainForm::filterComboBoxChange(int index) {
  TGenFilter* p = projectAt(index);
  if (p && p != currentProject) {
    pauseEmulator();
    currentProject = p;
    setNumPoints(p->settings->currentRange->nPoint);
    callLog.note("rebuildNetwork");
    p->rebuildNetwork();
    callLog.note("computeAll");
    p->computeAll();
    updateGraphs();
    updateSchematic();
    update();
    filterComboBox->lineEdit()->deselect();
    schematic->updateEditMode();
    updateProjectCommands();
    setFocus();
    resumeEmulator();
  }
  updateModified();
  if (snapshots) snapshots->fillSourceList();
}

void TTrevumMainForm::filterComboBoxDropDown() { update(); }

void TTrevumMainForm::filterComboBoxEnter() { filterComboBox->lineEdit()->end(false); }

void TTrevumMainForm::filterComboBoxKeyUp(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
      return;
    case Qt::Key_Up:
    case Qt::Key_Down:
      update();
      return;
    default:
      break;
  }
  if (!currentProject) return;
  const std::string text = filterComboBox->lineEdit()->text().toStdString();
  // The line's "%2d " prefix is not part of the nickname.
  currentProject->nickName = text.size() <= 3 ? std::string() : cut(text.substr(3), NICKNAME_MAX);
  currentProject->modified = true;
  updateModified();
}

void TTrevumMainForm::takeProjectText(std::string& field, const std::string& text) {
  // Leaving the box without a change is no change to the project.
  if (!currentProject || text == field) return;
  field = text;
  currentProject->modified = true;
  updateModified();
}

void TTrevumMainForm::reExit() {
  if (!currentProject) return;
  // The box takes 200 characters; the project keeps 199, the last is cut.
  takeProjectText(currentProject->description, cut(re->toPlainText().toStdString(), DESCRIPTION_MAX));
}

void TTrevumMainForm::authorExit() {
  if (!currentProject) return;
  takeProjectText(currentProject->author, cut(author->text().toStdString(), AUTHOR_MAX));
}

bool TTrevumMainForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == filterComboBox->lineEdit()) {
    if (e->type() == QEvent::KeyRelease) filterComboBoxKeyUp(static_cast<QKeyEvent*>(e)->key());
    if (e->type() == QEvent::FocusIn) filterComboBoxEnter();
  } else if (watched == filterComboBox) {
    // Leaving the list is for another control of this window: another window
    // taking the activation (a component window opening) leaves the list
    // where it was, and its refresh would close that window at once.
    if (e->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason)
      filterComboBoxDropDown();
    if (e->type() == QEvent::MouseButtonPress) filterComboBoxDropDown();
  } else if (watched == re && e->type() == QEvent::FocusOut) {
    reExit();
  } else if (watched == author && e->type() == QEvent::FocusOut) {
    authorExit();
  }
  return QMainWindow::eventFilter(watched, e);
}

// ---- File > New -------------------------------------------------------------

void TTrevumMainForm::appendProject(TGenFilter* p) {
  TGenFilter** at = &projects;
  while (*at) at = &(*at)->next;
  *at = p;
}

void TTrevumMainForm::projNewMenuClick() {
  closeComponentDialog();
  pauseEmulator();
  auto* p = new TGenFilter(this, false);
  currentProject = p;
  if (auto f = TextFile::openRead(p->settings->programReadPath(TProgramFiles::DEFAULT_SETTINGS))) {
    std::string line;
    if (!f->readLine(line)) line.clear();
    p->settings->load(line, *f);
  }
  appendProject(p);
  setNumPoints(p->settings->currentRange->nPoint);
  p->rebuildNetwork();
  update();
  filterComboBox->setCurrentIndex(filterComboBox->count() - 1);
  schematic->updateEditMode();
  updateModified();
  resumeEmulator();
}

void TTrevumMainForm::pauseEmulator() {
  if (emulatorEngine) emulatorEngine->pause();
}

void TTrevumMainForm::resumeEmulator() {
  if (emulatorEngine) emulatorEngine->resume();
}

// ---- services of the model --------------------------------------------------

bool TTrevumMainForm::optimizerVisible() const { return netOpt && netOpt->isVisible(); }
bool TTrevumMainForm::phaseTargetEnabled() const { return netOptSettings && netOptSettings->phase.enable_; }

void TTrevumMainForm::redesignEmulatorFilters() {
  if (emulatorDialog) emulatorDialog->redesignFilters();
}

void TTrevumMainForm::toolWindowClosed(QObject* window) {
  if (emulatorDialog && static_cast<QObject*>(emulatorDialog) == window) emulatorDialog = nullptr;
  if (netOpt && static_cast<QObject*>(netOpt) == window) netOpt = nullptr;
  if (tolAnalysisD && static_cast<QObject*>(tolAnalysisD) == window) tolAnalysisD = nullptr;
  if (seqProbe == window) seqProbe = nullptr;
  if (qovForm == window) qovForm = nullptr;
}

void TTrevumMainForm::setSchematicScroll(int x, int y) {
  if (schematic) schematic->setScroll(x, y);
}

void TTrevumMainForm::clearSchematicCurrentSet() {
  if (!schematic) return;
  schematic->currentSet.clear();
  schematic->showCurrentSet();
}

void TTrevumMainForm::fillSnapshotSourceList() {
  if (snapshots) snapshots->fillSourceList();
}

void TTrevumMainForm::reportLine(const std::string& line) { RichEdit1->append(QString::fromStdString(line)); }

void TTrevumMainForm::closePopup() {
  if (QWidget* p = popup_) {
    popup_ = nullptr;
    p->close();
  }
}

void TTrevumMainForm::closeComponentDialog() {
  // The popup or note editor first: it commits into what it edits, then goes.
  closePopup();
  QObject* open = openComponentDialog;
  openComponentDialog = nullptr;
  if (auto* w = qobject_cast<QWidget*>(open)) w->close();
}

void TTrevumMainForm::openValuePopup(TComponentBase* component, QObject* control, TPoint at) {
  closeComponentDialog();
  QPoint corner(at.x, at.y);
  if (auto* w = qobject_cast<QWidget*>(control)) corner = w->mapToGlobal(corner);
  if (TCompDialog* d = TCompDialog::forComponent(this, component, corner.y(), corner.x())) {
    popup_ = d;
    openComponentDialog = d;
  }
}

void TTrevumMainForm::openNoteEditor(QObject* control, std::vector<std::string>& lines, const TRect& rect) {
  closeComponentDialog();
  auto* owner = qobject_cast<QWidget*>(control);
  TRect r = rect;
  if (!owner) {
    // Screen pixels: placed relative to the main window, which owns it.
    owner = this;
    const QPoint p = mapFromGlobal(QPoint(rect.left, rect.top));
    r = {p.x(), p.y(), p.x() + rect.right - rect.left, p.y() + rect.bottom - rect.top};
  }
  auto* m = new TMemoForm(owner, lines, r, this);
  popup_ = m;
  openComponentDialog = m;
}

void TTrevumMainForm::paintOn(QObject* control, const std::function<void(TCanvas&)>& paint) {
  if (!schematic || !control || control != schematic->Image) return;
  paint(schematic->canvas());
  schematic->Image->update();
}

void TTrevumMainForm::openParamPopup(const TParamPopup& popup) {
  auto* owner = qobject_cast<QWidget*>(popup.owner);
  if (!owner) owner = this;
  if (popup.kind != TParamPopup::VALUE) {
    // Not the one open component window: it leaves that window open.
    trevum::openParamPopup(owner, popup);
    return;
  }
  // A popup over an open block window leaves that window open.
  if (popup.notifyWindow)
    closePopup();
  else
    closeComponentDialog();
  auto* d = trevum::openParamPopup(owner, popup);
  if (!d) return;
  popup_ = d;
  if (!popup.notifyWindow) openComponentDialog = d;
}

}  // namespace trevum
