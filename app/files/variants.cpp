// Stored variants: the eight store/recall areas of a project (its filter
// sets). A store copies the project through a memory text file into a new
// set; a recall makes an area's copy the project, in the old one's place in
// the list, with its file name, folder and the other areas, and stores the
// recalled state back into that area.
#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "acoustics/unsavedunits.h"
#include "app/graphs/graph.h"
#include "app/schematic/schematic.h"
#include "app/shell/mainform.h"
#include "audio/emulator.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "platform/msgbox.h"
#include "platform/prompt.h"
#include "platform/textfile.h"

namespace trevum {

namespace {

constexpr int FIRST_AREA = 1;
constexpr int LAST_AREA = 8;
constexpr std::size_t SET_NAME_MAX = 47;

bool isArea(int n) { return n >= FIRST_AREA && n <= LAST_AREA; }

std::string currentSetText(int n) { return cformat("Current : R%d", n); }

}  // namespace

// ---- the main window's side -------------------------------------------------

void TTrevumMainForm::storeVariant(int n, bool ask) {
  TGenFilter* p = currentProject;
  if (!p || !isArea(n)) return;
  if (ask) {
    const std::optional<std::string> name = promptLine("Store as...", "Enter a nickname", p->setNames[n]);
    if (!name) {
      schematic->currentSet = currentSetText(n);
      schematic->currentSetSilver = false;
      schematic->showCurrentSet();
      return;
    }
    schematic->storeButtons[n]->setToolTip(QString::fromStdString(*name));
  }
  p->modified = true;
  std::string name = ask ? schematic->storeButtons[n]->toolTip().toStdString() : p->setNames[n];
  cutText(name, SET_NAME_MAX);
  p->setNames[n] = name;
  schematic->storeButtons[n]->setToolTip(QString::fromStdString(name));
  schematic->recallButtons[n]->setToolTip(QString::fromStdString(name));
  schematic->recallButtons[n]->setEnabled(true);

  // A "GenFilter Set" block: no settings (the set shares them), absolute data paths.
  auto out = TextFile::memoryWriter();
  const bool relative = p->relativePaths, wasSet = p->isSet;
  p->relativePaths = false;
  p->isSet = true;
  p->save(*out);
  p->relativePaths = relative;
  p->isSet = wasSet;

  // Read into the new set while the project stays current: nothing that
  // follows the current project (the settings window, the audio thread)
  // ever sees the copy, and the old copy goes only once the new one is whole.
  auto set = std::make_unique<TGenFilter>(this, true);
  set->folder = p->folder;
  auto in = TextFile::memoryReader(out->contents());
  std::string line;
  in->readLine(line);  // the keyword line
  set->readBlock(*in);
  p->sets[n] = std::move(set);
  p->setUsed[n] = true;

  p->modified = true;
  setNumPoints(p->settings->currentRange->nPoint);
  bindGenSettingsControls();
  updateModified();
  if (ask) {
    schematic->currentSet = currentSetText(n);
    schematic->currentSetSilver = false;
    schematic->showCurrentSet();
  }
}

void TTrevumMainForm::recallVariant(int n) {
  TGenFilter* old = currentProject;
  if (!old || !isArea(n) || !old->setUsed[n] || !old->sets[n] || optimizerRunning()) return;
  // The area's units come from their files: edits not yet written there
  // would go with the old project.
  std::vector<TUnsavedUnit> units;
  collectUnsavedUnits(*old, units);
  if (!askToSaveUnits(units, EUnitsClosing::recall)) return;
  if (currentProject != old || !old->setUsed[n] || !old->sets[n] || optimizerRunning()) return;
  for (int i = FIRST_AREA; i <= LAST_AREA; ++i) schematic->recallButtons[i]->setEnabled(false);
  {
    // Audio callbacks only try the lock: they skip their blocks until the
    // new project is computed and shown.
    std::lock_guard<ProjectLock> lock(projectLock);
    pauseEmulator();
    muteOutputBlock = 1;
    const bool clearLinks = clearLinksOnDelete;
    clearLinksOnDelete = false;
    closeComponentDialog();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // The copy takes the old project's identity: file name, folder, list
    // place, the shared settings and every other area.
    TGenFilter* p = old->sets[n].release();
    old->setUsed[n] = false;
    p->isSet = false;
    p->adoptSettings(*old);
    p->folder = old->folder;
    p->fileName = old->fileName;
    for (int i = 0; i < TGenFilter::SET_SLOTS; ++i) {
      if (i != n) p->sets[i] = std::move(old->sets[i]);
      p->setUsed[i] = old->setUsed[i];
      p->setNames[i] = old->setNames[i];
    }
    TGenFilter** at = &projects;
    while (*at && *at != old) at = &(*at)->next;
    if (*at) *at = p;
    p->next = old->next;
    old->next = nullptr;
    setNumPoints(p->settings->currentRange->nPoint);

    // Everything that points into the old project follows the new one before it goes.
    schematic->endPlacing();
    schematic->selection.clear();
    currentProject = p;
    p->activate();
    bindGenSettingsControls();
    delete old;

    p->computeAll();
    update();
    resumeEmulator();

    // The area holds the recalled state again; the project object is not touched.
    p->setUsed[n] = false;
    storeVariant(n, false);

    schematic->updateReport();
    updateGraphs();
    schematic->computeExtent();
    schematic->draw();
    schematic->repaintImage();
    graph->repaintActive();

    QApplication::restoreOverrideCursor();
    clearLinksOnDelete = clearLinks;
    p->modified = true;
    updateModified();
    schematic->currentSet = currentSetText(n);
    schematic->currentSetSilver = false;
    schematic->showCurrentSet();
  }
  for (int i = FIRST_AREA; i <= LAST_AREA; ++i) schematic->recallButtons[i]->setEnabled(currentProject->setUsed[i]);
}

void TTrevumMainForm::setVariantButtons(bool optimizerRunning) {
  for (int i = FIRST_AREA; i <= LAST_AREA; ++i) {
    schematic->storeButtons[i]->setEnabled(!optimizerRunning);
    schematic->recallButtons[i]->setEnabled(!optimizerRunning && currentProject && currentProject->setUsed[i]);
  }
}

// ---- the schematic's store/recall bar ---------------------------------------

void TSchematic::storeVariant(int n, bool ask) { mainForm->storeVariant(n, ask); }

void TSchematic::recallVariant(int n) { mainForm->recallVariant(n); }

void TSchematic::deleteVariant(int n) {
  TGenFilter* p = project();
  if (!p || !isArea(n)) return;
  if (messageBox("Do you really want to delete this entry", cformat("Delete entry %d from set", n),
                 MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  p->setUsed[n] = false;
  p->sets[n].reset();
  p->setNames[n] = cformat("Unused %d", n);
  draw(true);
}

void TSchematic::showCurrentSet() {
  currentSetLabel->setText(QString::fromStdString(currentSet));
  QPalette palette = currentSetLabel->palette();
  palette.setColor(QPalette::WindowText, currentSetSilver ? QColor(192, 192, 192) : QColor(Qt::black));
  currentSetLabel->setPalette(palette);
}

std::intptr_t TSchematic::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  if (msg == WM_VALUE_CHANGED) recallVariant(static_cast<int>(wParam));
  return 0;
}

}  // namespace trevum
