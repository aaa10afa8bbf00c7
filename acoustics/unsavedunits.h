#pragma once
// A Thiele/Small unit keeps its data in a file of its own, not in its
// project: edits not yet written there would be lost unnoticed when the
// program ends. Before that, and when the user closes a unit's window, the
// units with unsaved edits are named in one box that offers to save them, to
// leave them unsaved, or to go back.
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace trevum {

class TComponentBase;
class TGenFilter;
class TGenSettings;
class TMainFormBase;
class TTSSpeaker;

// A unit's file name that is a file of the user's: neither "*.unt" (no file
// yet) nor one shipped with the program, which is never written over.
bool hasOwnUnitFile(const std::string& fileName);
// A file no unit is written to: one the program ships, or one it keeps in
// its data folder and writes again at exit (`mainForm` asked, when given).
bool isProgramsFile(const std::string& path, const TMainFormBase* mainForm);
// The open or save dialog of unit files, starting at `name` in the user's
// working folder (null settings: the dialog's own start).
FileDialogCall unitFileCall(FileDialogCall::EKind kind, const std::string& name, const TGenSettings* settings);
// Writes `u` to `path` through the unit file writer: a program's file is
// refused and a failed write told, each in a box. True when written.
bool writeUnitFile(TTSSpeaker& u, const std::string& path);

struct TUnsavedUnit {
  TTSSpeaker* unit = nullptr;
  // "project, component: file" as the box names it.
  std::string label;
};

// The units of `c` with edits their files do not hold; none for a component
// of another kind.
std::vector<TUnsavedUnit> unsavedUnits(TComponentBase& c);
// Those of every component of `p`, appended to `out`.
void collectUnsavedUnits(TGenFilter& p, std::vector<TUnsavedUnit>& out);

// What would drop the units: the program's end, their window closed by the
// user, a stored variant recalled in their project's place, or their project
// closed.
enum class EUnitsClosing { program, window, recall, project };

// Asks about `units` (no box when there are none). Yes saves each unit to its
// file, a unit without a file of the user's own under a name chosen in the
// save dialog; No leaves them unsaved; Cancel goes back. True when the
// closing may go on; false for Cancel, a cancelled file dialog or a save that
// failed (told in a box of its own), the units saved so far staying saved.
bool askToSaveUnits(const std::vector<TUnsavedUnit>& units, EUnitsClosing closing);

}  // namespace trevum
