// The main window's file commands: Open, Save, Close, Clone, the recent-files
// list and the component-report button.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "acoustics/unsavedunits.h"
#include "app/files/missingfiles.h"
#include "app/graphs/graph.h"
#include "app/shell/mainform.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/textfile.h"

namespace trevum {

namespace {

constexpr std::size_t NICKNAME_MAX = 49;
constexpr std::size_t RECENT_CAPTION = 80;
constexpr int LIST_SHOWN_HEIGHT = 800;

// The folder of a file with a trailing separator: the base of its relative data paths.
std::string folderOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).absolutePath().toStdString() + "/"; }

// A bare name gets the project extension.
std::string withProjectExtension(std::string path) {
  if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) path += ".qel";
  return path;
}

}  // namespace

std::optional<std::string> TTrevumMainForm::askProjectFile(FileDialogCall::EKind kind, const std::string& name) {
  FileDialogCall call;
  call.kind = kind;
  call.filter = projectDialogFilter;
  call.defaultExt = "qel";
  call.fileName = name.empty() ? projectDialogFileName : name;
  call.initialDir = currentProject ? currentProject->settings->workingPath() : std::string();
  std::optional<std::string> chosen = chooseFile(call);
  if (chosen && kind == FileDialogCall::Save) chosen = withProjectExtension(*chosen);
  return chosen;
}

// ---- File > Open and the recent-file items ---------------------------------

void TTrevumMainForm::projOpenMenuClick() {
  closeComponentDialog();
  openProjectFile(askProjectFile(FileDialogCall::Open, std::string()), false);
}

void TTrevumMainForm::recentFileClick(int index) {
  if (index < 0 || index >= static_cast<int>(recentFilesMenu.size())) return;
  // A copy: adding it to the recent list must not change what is read.
  const std::string path = recentFilesMenu[static_cast<std::size_t>(index)];
  openProjectFile(path, true);
}

namespace {

constexpr const char* OPEN_CAPTION = "Open project";

void warnNotRead(const std::string& path, int err) {
  messageBox("Could not open the file\n" + path + "\n" + std::strerror(err), OPEN_CAPTION, MB_OK | MB_ICONWARNING);
}

void warnNoProject(const std::string& path) {
  messageBox("This file holds no project:\n" + path, OPEN_CAPTION, MB_OK | MB_ICONWARNING);
}

void tellAlreadyOpen(const std::string& path) {
  messageBox("This project file is already open:\n" + path +
                 "\nThe open project is shown. To read the file again, close the project first.",
             OPEN_CAPTION, MB_OK | MB_ICONINFORMATION);
}

void tellFixedProject(const std::string& path, const std::string& nickName) {
  messageBox("This file is where Trevum keeps \"" + nickName + "\":\n" + path +
                 "\nThat project is shown. Trevum writes it to this file when it closes.",
             OPEN_CAPTION, MB_OK | MB_ICONINFORMATION);
}

void warnDamaged(const std::string& path, std::size_t line) {
  messageBox("The project file is damaged: reading stopped at line " + std::to_string(line) + ".\n" + path +
                 "\nWhat could be read is open without a file name, so Save asks where to write it.",
             OPEN_CAPTION, MB_OK | MB_ICONWARNING);
}

}  // namespace

int TTrevumMainForm::openProjectOf(const std::string& path, const TGenFilter* except) const {
  int i = 0;
  for (const TGenFilter* p = projects; p; p = p->next, ++i)
    if (p != except && sameFile(p->fileName, path)) return i;
  return -1;
}

void TTrevumMainForm::openProjectFile(const std::optional<std::string>& chosen, bool recentItem) {
  const std::string path = chosen.value_or(std::string());
  auto f = chosen ? TextFile::openRead(path) : nullptr;
  // A recent item whose file has gone stays silent; a file the user chose is
  // explained.
  if (chosen && !f && !recentItem) warnNotRead(path, errno);
  // A second copy of an open project would save over the first one's file,
  // and a fixed project's file is written over at exit: the open one is
  // shown instead.
  if (const int fixed = f ? programFiles.fixedProjectOf(path) : -1; fixed >= 0) {
    f.reset();
    filterComboBoxChange(fixed);
    tellFixedProject(path, currentProject->nickName);
  }
  if (const int open = f ? openProjectOf(path) : -1; open >= 0) {
    f.reset();
    filterComboBoxChange(open);
    addRecentFile(path);
    tellAlreadyOpen(path);
  }
  if (f) {
    missingFiles.clear();
    damagedFiles.clear();
    collectMissing = true;
    pauseEmulator();
    if (!recentItem) addRecentFile(path);
    int blocks = 0;
    std::size_t cutAt = 0;
    while (TGenFilter::findBlock(*f)) {
      auto* p = new TGenFilter(this, false);
      currentProject = p;
      p->folder = folderOf(path);
      appendProject(p);
      p->readBlock(*f);
      cutAt = p->cutAtLine;
      ++blocks;
    }
    // A damaged file keeps no project's name, so no Save overwrites it unasked.
    if (blocks == 1 && cutAt == 0) currentProject->fileName = path;
    update();
    filterComboBox->setCurrentIndex(filterComboBox->count() - 1);
    if (recentItem) addRecentFile(path);
    resumeEmulator();
    collectMissing = false;
    if (!missingFiles.empty()) {
      auto* w = new TMissingFiles(this, missingFiles);
      w->show();
      missingFilesWindow = w;
    }
    missingFiles.clear();
    if (!damagedFiles.empty())
      messageBox("Some unit files of the project were not read whole:" + TProgramFiles::unitProblems({}, damagedFiles), OPEN_CAPTION,
                 MB_OK | MB_ICONWARNING);
    damagedFiles.clear();
    if (blocks == 0) warnNoProject(path);
    if (cutAt != 0) warnDamaged(path, cutAt);
  }
  updateSchematic();
  schematic->updateEditMode();
  if (!currentProject->editMode) {
    currentProject->computeAll();
    updateGraphs();
  }
  updateModified();
}

// ---- Save -------------------------------------------------------------------

void TTrevumMainForm::warnNotWritten(const std::string& path) {
  messageBox("Could not write the project file\n" + path, "Save project", MB_OK | MB_ICONWARNING);
}

namespace {
void warnNotOpened(const std::string& path, int err) {
  messageBox("Could not write the project file\n" + path + "\n" + std::strerror(err), "Save project",
             MB_OK | MB_ICONWARNING);
}
}  // namespace

bool TTrevumMainForm::refuseSaveTarget(const std::string& path, const TGenFilter* saved) const {
  if (programFiles.owns(path)) {
    messageBox("This file belongs to Trevum itself:\n" + path +
                   "\nTrevum writes it again when it closes, over what would be saved here. Choose another name.",
               "Save project", MB_OK | MB_ICONWARNING);
    return true;
  }
  if (openProjectOf(path, saved) < 0) return false;
  messageBox("This file belongs to another open project:\n" + path +
                 "\nSaving here would write over it. Choose another name, or close that project first.",
             "Save project", MB_OK | MB_ICONWARNING);
  return true;
}

void TTrevumMainForm::saveCurrentProject(bool ask) {
  TGenFilter* p = currentProject;
  std::string path = p->fileName;
  if (ask) {
    const std::optional<std::string> chosen = askProjectFile(FileDialogCall::Save, path);
    if (!chosen || refuseSaveTarget(*chosen, p)) return;
    path = *chosen;
  } else if (!path.empty() && refuseSaveTarget(path, p)) {
    path.clear();
  }
  // A project without a name, or whose file cannot be written, asks for one;
  // a refused file is named with the system's reason first, so the dialog
  // coming back is explained.
  std::unique_ptr<TextFile> f = path.empty() ? nullptr : TextFile::openWrite(path);
  if (!f && !path.empty()) warnNotOpened(path, errno);
  if (!f) {
    const std::optional<std::string> chosen = askProjectFile(FileDialogCall::Save, path);
    if (!chosen || refuseSaveTarget(*chosen, p)) return;
    path = *chosen;
    f = TextFile::openWrite(path);
    if (!f) {
      warnNotOpened(path, errno);
      return;
    }
  }
  const bool wasModified = p->modified;
  const std::string oldFolder = p->folder;
  p->folder = folderOf(path);
  p->includeSets = true;
  p->save(*f);
  p->includeSets = false;
  if (!f->close()) {
    p->modified = wasModified;
    p->folder = oldFolder;
    warnNotWritten(path);
    return;
  }
  if (ask) addRecentFile(path);
  p->fileName = path;
}

void TTrevumMainForm::saveSession() {
  const std::optional<std::string> path = askProjectFile(FileDialogCall::Save, std::string());
  if (!path || refuseSaveTarget(*path, nullptr)) return;
  auto f = TextFile::openWrite(*path);
  if (!f) {
    warnNotWritten(*path);
    return;
  }
  struct Kept {
    TGenFilter* p;
    bool modified;
    std::string folder;
  };
  std::vector<Kept> kept;
  // Every project but "Templates", which has a file of its own.
  for (TGenFilter* p = projects ? projects->next : nullptr; p; p = p->next) {
    kept.push_back({p, p->modified, p->folder});
    p->folder = folderOf(*path);
    p->includeSets = true;
    p->save(*f);
    p->includeSets = false;
  }
  if (!f->close()) {
    for (const Kept& k : kept) {
      k.p->modified = k.modified;
      k.p->folder = k.folder;
    }
    warnNotWritten(*path);
  }
}

void TTrevumMainForm::projSaveClick(QAction* item) {
  closeComponentDialog();
  if (item == projSaveAllMenu || item == projSaveAllAsMenu)
    saveSession();
  else if (item == projSaveCurrentMenu || item == projSaveCurrentAsMenu)
    saveCurrentProject(item == projSaveCurrentAsMenu);
  updateModified();
}

void TTrevumMainForm::saveCurBtnClick() {
  saveCurrentProject(false);
  updateModified();
}

// ---- Close ------------------------------------------------------------------

void TTrevumMainForm::editDeleteFilterMenuClick() {
  closeComponentDialog();
  if (isFixedProject(currentProject)) {
    messageBox("Cannot close templates or scratch pad", "Close project", MB_OK | MB_ICONWARNING);
    return;
  }
  // The units first, named, with a save; then the project's own changes.
  std::vector<TUnsavedUnit> units;
  collectUnsavedUnits(*currentProject, units);
  bool closing = askToSaveUnits(units, EUnitsClosing::project);
  // After the units' box an unchanged project closes without another question.
  if (closing && (currentProject->modified || units.empty())) {
    const char* question = currentProject->modified
                               ? "Project changed and not saved.\nDo you want to close without saving it anyway?"
                               : "Do you really want to close this project";
    closing = messageBox(question, "Close project", MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  if (closing) {
    pauseEmulator();
    TGenFilter* gone = currentProject;
    TGenFilter* before = projects;
    while (before->next != gone) before = before->next;
    before->next = gone->next;
    // The placement preview points into the project.
    schematic->endPlacing();
    currentProject = before;
    // The modified mark, the graphs' boxes and the settings window point into the current project.
    before->activate();
    bindGenSettingsControls();
    delete gone;
    setNumPoints(before->settings->currentRange->nPoint);
    before->rebuildNetwork();
    update();
    updateSchematic();
    schematic->updateEditMode();
    // Computing does nothing in edit mode; the graphs are handed the new
    // project's curves in any case, so none points into the closed one.
    before->computeAll();
    updateGraphs();
    resumeEmulator();
  }
  updateModified();
}

// ---- Clone ------------------------------------------------------------------

void TTrevumMainForm::editCloneFilterMenuClick() {
  closeComponentDialog();
  TGenFilter* source = currentProject;
  // A copy in memory: no temporary file that could fail. The source keeps
  // its modified flag, so its edits are still asked about at Close and exit.
  auto out = TextFile::memoryWriter();
  const bool wasModified = source->modified;
  source->includeSets = true;
  source->relativePaths = false;
  source->save(*out);
  source->relativePaths = true;
  source->includeSets = false;
  source->modified = wasModified;

  auto* p = new TGenFilter(this, false);
  currentProject = p;
  appendProject(p);
  pauseEmulator();
  auto in = TextFile::memoryReader(out->contents());
  std::string line;
  in->readLine(line);  // the "GenFilter" keyword line
  p->relativePaths = false;
  p->load(*in);
  p->relativePaths = true;
  p->nickName = "Clone - " + source->nickName;
  cutText(p->nickName, NICKNAME_MAX);
  p->rebuildNetwork();
  updateSchematic();
  schematic->updateEditMode();
  if (!p->editMode) {
    p->computeAll();
    updateGraphs();
  }
  update();
  filterComboBox->setCurrentIndex(filterComboBox->count() - 1);
  updateModified();
  resumeEmulator();
  tempFolder.empty();
  schematic->copyText.clear();
}

// ---- the recent-files list --------------------------------------------------

void TTrevumMainForm::readRecentFiles() {
  recentFiles.clear();
  recentFilesMenu.clear();
  auto f = programFiles.openRead(currentProject->settings->programReadPath(INIT_FILE));
  if (!f) return;
  recentFiles = readRecentFileList(*f);
  recentFilesMenu = recentFiles;
}

std::vector<std::string> TTrevumMainForm::readRecentFileList(TextFile& f) {
  std::vector<std::string> list;
  std::string line;
  f.readLine(line);  // the release line
  while (static_cast<int>(list.size()) < RECENT_MAX && f.readLine(line)) {
    if (line.size() > RECENT_PATH_MAX) continue;
    if (!TextFile::openRead(line)) continue;  // the file has gone
    // Another spelling of a file already listed.
    if (std::any_of(list.begin(), list.end(), [&](const std::string& p) { return sameFile(p, line); })) continue;
    list.push_back(line);
  }
  return list;
}

void TTrevumMainForm::writeRecentFiles(TextFile& f) const {
  f.line("release=%d %d %d %d", FILE_RELEASE.v[0], FILE_RELEASE.v[1], FILE_RELEASE.v[2], FILE_RELEASE.v[3]);
  for (const std::string& p : recentFiles) f.line("%s", p);
}

void TTrevumMainForm::addRecentFile(const std::string& path) {
  if (path.size() > RECENT_PATH_MAX) return;
  // One entry per file, by whatever name it was reached: the newest name.
  const auto at = std::find_if(recentFiles.begin(), recentFiles.end(),
                               [&](const std::string& p) { return p == path || sameFile(p, path); });
  if (at != recentFiles.end()) {
    *at = path;
    std::rotate(recentFiles.begin(), at, at + 1);
    return;
  }
  recentFiles.insert(recentFiles.begin(), path);
  if (static_cast<int>(recentFiles.size()) > RECENT_MAX) recentFiles.resize(RECENT_MAX);
}

void TTrevumMainForm::buildRecentFilesMenu() {
  auto* file = qobject_cast<QMenu*>(projNewMenu->parent());
  if (!file) return;
  file->addSeparator();
  for (std::size_t i = 0; i < recentFilesMenu.size(); ++i) {
    const std::string& p = recentFilesMenu[i];
    const std::string caption = p.size() > RECENT_CAPTION ? p.substr(p.size() - RECENT_CAPTION) : p;
    QAction* a = file->addAction(QString::fromStdString(caption));
    a->setData(static_cast<int>(i));
    connect(a, &QAction::triggered, this, [this, i] { recentFileClick(static_cast<int>(i)); });
  }
}

// ---- the component report ---------------------------------------------------

void TTrevumMainForm::showListArrow() {
  // The style's own arrows: a symbol font's letters read as letters where the font is missing.
  ShowListBtn->setText(QString());
  ShowListBtn->setIcon(style()->standardIcon(listShown ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
}

void TTrevumMainForm::ShowListBtnClick() {
  if (listShown) {
    setCompactHeight();
    listShown = false;
  } else {
    resize(width(), LIST_SHOWN_HEIGHT);
    listShown = true;
  }
  showListArrow();
}

}  // namespace trevum
