/*
 * Finds the units of a project's T/S driver components that hold edits their files lack, asks the
 * user once whether to save them, and writes each to a file. collectUnsavedUnits gathers labels
 * through unsavedUnits, and askToSaveUnits words its question for what is closing. For each unit
 * it then picks the file, asking through the save dialog when the unit has no file of the user's
 * own, and writes it with writeUnitFile, which refuses the program's files. A cancel or a failed
 * write stops the loop and answers false, so the caller keeps open what was about to close.
 */
#include "acoustics/unsavedunits.h"

#include <optional>
#include <string>
#include <vector>

#include "acoustics/tsdriver.h"
#include "acoustics/tsspeaker.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace trevum {

namespace {

constexpr const char* UNIT_FILTER = "Trevum TS param files (*.unt)|*.UNT|All files (*.*)|*.*";
constexpr const char* SAVE_CAPTION = "Save TS parameters";

// Where a unit goes when it has no file of the user's own: none when the dialog was cancelled.
std::optional<std::string> chooseUnitFile(const TTSSpeaker& u) {
  // An owner that is not a driver component gives the dialog no settings, and so no initial
  // folder.
  const auto* d = dynamic_cast<const TTSDriverComponent*>(u.owner);
  return chooseFile(unitFileCall(FileDialogCall::Save, u.fileName, d ? d->settings() : nullptr));
}

}  // namespace

bool hasOwnUnitFile(const std::string& fileName) {
  // A name holding '*' is the placeholder a new unit carries, and a program file is not the user's
  // own; both lead to the save dialog.
  return fileName.find('*') == std::string::npos && !TGenSettings::isProgramFile(fileName);
}

FileDialogCall unitFileCall(FileDialogCall::EKind kind, const std::string& name, const TGenSettings* settings) {
  FileDialogCall call;
  call.kind = kind;
  call.filter = UNIT_FILTER;
  call.defaultExt = "unt";
  call.fileName = name;
  // The user's folder, not the program's: a shipped unit is offered by its
  // name only, so the dialog does not open beside it.
  if (settings) call.initialDir = settings->workingPath();
  if (TGenSettings::isProgramFile(name)) call.fileName = fileNameOf(withSlashes(name));
  return call;
}

bool isProgramsFile(const std::string& path, const TMainFormBase* mainForm) {
  // Besides the program's own files, a file the main form keeps between runs also counts as the
  // program's.
  return TGenSettings::isProgramFile(path) || (mainForm && mainForm->keepsBetweenRuns(path));
}

bool writeUnitFile(TTSSpeaker& u, const std::string& path) {
  const auto* d = dynamic_cast<const TTSDriverComponent*>(u.owner);
  const TGenSettings* settings = d ? d->settings() : nullptr;
  if (isProgramsFile(path, settings ? settings->mainForm : nullptr)) {
    // A shipped unit stays as shipped, for every later template.
    messageBox("This unit file belongs to the program and is not written over:\n" + path +
                   "\nSave the unit under a name of your own.",
               SAVE_CAPTION, MB_OK | MB_ICONWARNING);
    return false;
  }
  // saveUnt answers −1 when the file cannot be written.
  if (u.saveUnt(path) != 0) {
    messageBox("Could not write the unit file\n" + path, SAVE_CAPTION, MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

std::vector<TUnsavedUnit> unsavedUnits(TComponentBase& c) {
  std::vector<TUnsavedUnit> out;
  auto* d = dynamic_cast<TTSDriverComponent*>(&c);
  if (!d) return out;
  const std::string where = (d->project ? d->project->nickName + ", " : std::string()) + d->nickName + ": ";
  for (TTSSpeaker* u = d->units; u; u = u->next) {
    if (!u->modified) continue;
    // Only the placeholder counts as unnamed here: a program file is still labelled by its name,
    // yet askToSaveUnits sends it through the dialog.
    const bool named = u->fileName.find('*') == std::string::npos;
    out.push_back({u, where + (named ? u->fileName : std::string("a new unit, not in a file yet"))});
  }
  return out;
}

void collectUnsavedUnits(TGenFilter& p, std::vector<TUnsavedUnit>& out) {
  for (TComponentBase* c : p.components->all) {
    if (!c) continue;
    std::vector<TUnsavedUnit> found = unsavedUnits(*c);
    out.insert(out.end(), found.begin(), found.end());
  }
}

bool askToSaveUnits(const std::vector<TUnsavedUnit>& units, EUnitsClosing closing) {
  if (units.empty()) return true;
  std::string text = "TS parameter entries modified (must be saved separately):";
  for (const TUnsavedUnit& u : units) text += "\n  " + u.label;
  const char* caption = "Close project";
  switch (closing) {
    case EUnitsClosing::program:
      text +=
          "\n\nSave them before Trevum closes?\nYes saves them, No closes Trevum without saving them, Cancel "
          "goes back to Trevum.";
      break;
    case EUnitsClosing::window:
      text +=
          "\n\nSave them now?\nYes saves them, No closes the window without saving them (they stay in the "
          "project until Trevum closes), Cancel keeps the window open.";
      caption = "Loudspeaker unit";
      break;
    case EUnitsClosing::recall:
      text +=
          "\n\nSave them before the stored variant takes the project's place?\nYes saves them, No recalls the "
          "variant without them, Cancel keeps the project as it is.";
      caption = "Recall variant";
      break;
    case EUnitsClosing::project:
      text += "\n\nSave them before the project closes?\nYes saves them, No leaves them unsaved, Cancel keeps the project open.";
      break;
  }
  const int answer = messageBox(text, caption, MB_YESNOCANCEL | MB_ICONQUESTION);
  // No answers true without writing anything; Cancel or any other answer gives false.
  if (answer == IDNO) return true;
  if (answer != IDYES) return false;
  for (const TUnsavedUnit& entry : units) {
    TTSSpeaker& u = *entry.unit;
    std::string path = u.fileName;
    if (!hasOwnUnitFile(u.fileName)) {
      const std::optional<std::string> chosen = chooseUnitFile(u);
      // A cancelled dialog abandons the remaining units; those already written stay written.
      if (!chosen) return false;
      path = *chosen;
    }
    const std::string before = u.fileName;
    if (!writeUnitFile(u, path)) return false;
    // The project names the unit's file: a new name is a change of the project.
    const auto* d = dynamic_cast<const TTSDriverComponent*>(u.owner);
    if (u.fileName != before && d && d->project) d->project->modified = true;
  }
  return true;
}

}  // namespace trevum
