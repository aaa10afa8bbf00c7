/*
 * Wires each plot record to its own left and right curve sets, collects missing and damaged file
 * names without duplicates, and reads the current project's settings and folder, null or empty
 * when no project is current.
 */
#include "model/mainformbase.h"

#include <algorithm>

#include "model/genfilter.h"

namespace trevum {

TMainFormBase::TMainFormBase() {
  for (int i = 0; i < NUM_GRAPH_PLOTS; ++i) {
    plots[i].left = &leftSets[i];
    plots[i].right = &rightSets[i];
  }
}

void TMainFormBase::addMissingFile(const std::string& name) {
  if (!collectMissing || name.find('*') != std::string::npos) return;
  if (std::find(missingFiles.begin(), missingFiles.end(), name) == missingFiles.end()) missingFiles.push_back(name);
}

void TMainFormBase::addDamagedFile(const std::string& path, const std::string& what) {
  if (!collectMissing) return;
  // Duplicates are judged on the whole entry, so one path may be listed once per distinct problem.
  const std::string entry = path + ": " + what;
  if (std::find(damagedFiles.begin(), damagedFiles.end(), entry) == damagedFiles.end()) damagedFiles.push_back(entry);
}

TGenSettings* TMainFormBase::currentSettings() const { return currentProject ? currentProject->settings : nullptr; }

std::string TMainFormBase::currentProjectFolder() const {
  return currentProject ? std::string(currentProject->folder) : std::string();
}

}  // namespace trevum
