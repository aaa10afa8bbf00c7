#pragma once
// The Thiele/Small driver editor's importers: parameter files of the Praxis,
// Klippel and CLIO measurement systems and the previous version's binary
// unit files. A file is parsed whole first and applied to the current unit
// after, so a refused file changes nothing.
#include <string>

#include "acoustics/tsspeaker.h"

namespace trevum {

class TTSDriverComponent;
class TextFile;

class TTSImport {
 public:
  enum ESource { PRAXIS, KLIPPEL, CLIO, LEGACY };

  ESource source = PRAXIS;
  // Parsed and ready to apply; otherwise refused with the warning below, or
  // not opened at all (no warning).
  bool accepted = false;
  std::string warningCaption;
  std::string warningText;
  // Values after their unit conversions, in file order; CLIO's and the
  // binary file's make and model.
  TTSSpeaker::TRecord record;
  // The unit's new file name, beside the imported file.
  std::string unitFileName;

  bool refused() const { return !accepted && !warningText.empty(); }
};

// The text importers over an open file; `path` names the unit after it.
TTSImport parsePraxis(TextFile& f, const std::string& path);
TTSImport parseKlippel(TextFile& f, const std::string& path);
TTSImport parseClio(TextFile& f, const std::string& path);
// The previous version's binary unit file, from its bytes.
TTSImport parseLegacyUnt(const std::string& bytes, const std::string& path);
// Opens the file and parses it as `source`; a file that does not open
// gives a result neither accepted nor refused.
TTSImport readTSImport(TTSImport::ESource source, const std::string& path);

// Fills the component's current unit from an accepted import: values outside
// their parameter's hard limits, or not finite, are left out; the unit takes
// its new name and is marked modified; the component is recomputed, the
// project marked modified and the main window asked to solve and redraw.
// False, with nothing changed, for an import that was not accepted.
bool applyImport(const TTSImport& import, TTSDriverComponent& component);

// The Import menu's command once the file is chosen: a refusal shows its
// warning, an accepted file is applied. True when the unit was filled.
bool importTSFile(TTSImport::ESource source, const std::string& path, TTSDriverComponent& component);

}  // namespace trevum
