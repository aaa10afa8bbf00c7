// The optimizer's undo on the main window's side: a project read back from
// its copy takes the current project's place.
#include <QApplication>
#include <mutex>

#include "app/graphs/graph.h"
#include "app/schematic/schematic.h"
#include "app/shell/mainform.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"

namespace trevum {

TGenFilter* TTrevumMainForm::restoreProject(TGenFilter* old, const std::string& copy,
                                            const std::function<void(TGenFilter&)>& prepare) {
  if (!old || old != currentProject) return nullptr;
  auto in = TextFile::memoryReader(copy);
  std::string line;
  if (!in->readLine(line) || !keyMatches(line, "GenFilter")) {
    messageBox("Unable to undo, possible file error (disk full?)", "Undo", MB_OK | MB_ICONWARNING);
    return nullptr;
  }
  // Component windows edit the old project's parts in place.
  closeComponentDialog();
  pauseEmulator();
  TGenFilter* p = nullptr;
  {
    // Audio callbacks only try the lock: they skip their blocks until the
    // old project is gone and the new one computed.
    std::lock_guard<ProjectLock> lock(projectLock);
    p = new TGenFilter(this, false);
    p->folder = old->folder;
    // It reads onto the current grid, as a clone does.
    currentProject = p;
    p->relativePaths = false;
    p->load(*in);
    p->relativePaths = true;
    p->fileName = old->fileName;
    p->folder = old->folder;
    // The filter sets are not in the copy: those of the project replaced carry over.
    for (int i = 1; i < TGenFilter::SET_SLOTS; ++i) {
      p->setNames[i] = old->setNames[i];
      p->setUsed[i] = old->setUsed[i];
      p->sets[i] = std::move(old->sets[i]);
      if (p->sets[i]) p->sets[i]->shareSettings(*p);
    }
    TGenFilter** at = &projects;
    while (*at && *at != old) at = &(*at)->next;
    if (*at) *at = p;
    p->next = old->next;
    old->next = nullptr;
    schematic->endPlacing();
    schematic->selection.clear();
    p->rebuildNetwork();
    p->activate();
    bindGenSettingsControls();
    delete old;
    if (prepare) prepare(*p);
    setNumPoints(p->settings->currentRange->nPoint);
    p->computeAll();
    for (int i = 1; i < TGenFilter::SET_SLOTS; ++i)
      if (p->sets[i]) p->sets[i]->computeAll();
  }
  // Unsaved until the user saves it: closing asks about it.
  p->modified = true;
  updateSchematic();
  graph->setSettings();
  updateGraphs();
  update();
  updateModified();
  resumeEmulator();
  return p;
}

}  // namespace trevum
