/*
 * Reads a response file's values onto the frequency grid and shapes them by level offset, delay, a
 * level floor, optional inversion and magnitude-only or phase-only reduction. TResponseFileData
 * holds these settings and the loaded file, and it saves, loads and reports them one key per line.
 * TFuncImported keeps such records through GsRecords, reloads the file after a restore and at
 * every compute, and writes the shaped values straight into the owning block's response array.
 */
#include "filters/importedsection.h"

#include <algorithm>
#include <cmath>

#include "filters/gscomponent.h"
#include "model/componentbase.h"
#include "model/constants.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

constexpr const char* MAG_PHASE_NAMES[3] = {"magnitude and phase", "magnitude only", "phase only"};

}  // namespace

// The key counts as consumed even when its value is not finite; v then keeps its old value and the
// caller still stops looking at the line.
bool readFiniteDouble(std::string& line, std::string_view key, double& v) {
  double x = v;
  if (!readDouble(line, key, x)) return false;
  if (std::isfinite(x)) v = x;
  return true;
}

TResponseFileData::TResponseFileData(TComponentBase* owner)
    : tFunc(std::make_unique<TData>(owner ? owner->mainForm() : nullptr, 0)) {}

// The loaded values are not copied, only the file name, so the copy has no data until its file is
// loaded again.
void TResponseFileData::copyFrom(const TResponseFileData& d) {
  offset = d.offset;
  minLevel = d.minLevel;
  subtract = d.subtract;
  delay = d.delay;
  magPhase = d.magPhase;
  normalize = d.normalize;
  tFunc->fName = d.tFunc->fName;
}

cplx TResponseFileData::fileValue(int i) const { return tFunc->valid ? tFunc->values[i] : cplx(1.0, 0.0); }

double TResponseFileData::normaliser(int n) const {
  if (n < 1) return 1.0;
  double p = 0;
  // Example: n values all of magnitude 2 give p = 4n, so the result is 1/sqrt(4) = 0.5.
  for (int i = 0; i < n; ++i) p += std::norm(fileValue(i));
  return p > 0 ? 1.0 / std::sqrt(p / n) : 1.0;
}

void TResponseFileData::shape(const double* freq, int n, int step, double norm, cplx* out) const {
  // In subtract mode the sign is flipped before h is inverted below, so the factor e^(+j2πf·delay)
  // turns back into e^(-j2πf·delay) after 1/h.
  const double d = subtract ? -delay : delay;
  const double go = norm * std::pow(10.0, 0.05 * offset), gmin = std::pow(10.0, 0.05 * minLevel);
  for (int i = 0; i < n; i += step) {
    const double t = -d * freq[i] * 2 * 3.14159265359;
    cplx h = go * cplx(std::cos(t), std::sin(t)) * fileValue(i);
    // Flooring happens before the inversion so a floor above zero keeps 1/h finite; a floored
    // value has zero phase. With the default -200 dB the floor is 1e-10.
    if (std::abs(h) < gmin) h = gmin;
    if (subtract) h = 1.0 / h;
    if (magPhase == 1) {
      h = std::abs(h);
    } else if (magPhase == 2) {
      const double m = std::abs(h);
      // Phase only keeps h's angle at unit magnitude; a zero value becomes 1.
      h = m > 0 ? h / m : cplx(1.0, 0.0);
    }
    out[i] = h;
  }
}

// Keys go out one per line; the file name ends with the END_OF_STRING marker that readText reads
// up to.
void TResponseFileData::save(TextFile& f, const TGenFilter* project) const {
  f.line("    offset=%1.9e", offset);
  f.line("    minLevel=%1.9e", minLevel);
  f.line("    subtract=%d", int(subtract));
  f.line("    magPhase=%d", int(magPhase));
  f.line("    delay=%1.9e", delay);
  f.line("    normalize=%d", int(normalize));
  std::string path = tFunc->fName;
  if (project) project->makeRelativePath(path);
  f.line("    tFunc=");
  writeText(f, path);
  f.line("    %s ", END_OF_STRING);
}

// Handles one line per call and returns true when some key matched it; false leaves the line for
// the caller's other keys.
bool TResponseFileData::load(std::string& line, TextFile& f, const TGenFilter* project) {
  if (readFiniteDouble(line, "offset", offset) || readFiniteDouble(line, "minLevel", minLevel)) return true;
  int k = 0;
  if (readInt(line, "subtract", k)) {
    subtract = k != 0;
    return true;
  }
  if (readInt(line, "magPhase", k)) {
    // It picks one of three names.
    magPhase = static_cast<std::int8_t>(k >= 0 && k <= 2 ? k : 0);
    return true;
  }
  if (readFiniteDouble(line, "delay", delay) || readBool(line, "normalize", normalize)) return true;
  std::string name;
  if (!readText(line, f, "tFunc", name)) return false;
  if (project) project->makeAbsolutePath(name);
  tFunc->fName = name;
  return true;
}

void TResponseFileData::reportSettings(const TGsComponent& block, const std::string& indent) const {
  TMainFormBase* mf = block.mainForm();
  if (!mf) return;
  mf->reportLine(cformat(" offset    = %2.1fdB", offset));
  mf->reportLine(cformat(" min level = %2.1fdB", minLevel));
  mf->reportLine(subtract ? " subtract mode" : " add mode");
  // magPhase is range-checked again here so it never indexes past the three names.
  mf->reportLine(indent + MAG_PHASE_NAMES[magPhase >= 0 && magPhase <= 2 ? magPhase : 0]);
}

// ---------------------------------------------------------------------------

void TFuncImported::fillGrid(TStringGrid& g, int& gridRow, bool listMode, TGridBox* boxes) {
  GsBase::fillGrid(g, gridRow, listMode, boxes);
  // The section adds no rows of its own; endRows follows the base rows.
  endRows(gridRow, listMode, boxes);
}

void TFuncImported::restoreValues(int i) {
  GsRecords::restoreValues(i);
  // copyFrom carries only the file name, so the file is loaded again to give the restored record
  // its values.
  current().tFunc->load(std::string());
}

void TFuncImported::compute() {
  const TGenSettings* s = grid();
  if (!s) return;
  TCData& d = current();
  // The file is loaded on every compute, so changes to it show up at the next computation.
  d.tFunc->load(std::string());
  // Only the grid indexes 0, step, 2·step and so on are written; without grid settings nothing is
  // written and the response keeps its old values.
  d.shape(s->freq, std::min(getNumPoints(), MAX_POINTS), getPointStep(), 1.0, owner->response);
}

void TFuncImported::report() {
  const TCData& d = current();
  // The name is reported only once a real file has been chosen.
  if (!d.noFile()) reportLine(std::string(" ").append(rightChars(d.tFunc->fName, 100)));
  if (d.normalize) reportLine(" Normalized");
  d.reportSettings(*owner, "   ");
}

// The owner's project turns the file name into a path relative to the project's folder when saving
// and back to an absolute path when loading.
void TFuncImported::save(TextFile& f) { current().save(f, owner->project); }

void TFuncImported::load(std::string& line, TextFile& f) { current().load(line, f, owner->project); }

}  // namespace trevum
