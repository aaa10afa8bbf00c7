/*
 * Keeps one loudspeaker unit's working arrays, measured-data files, off-axis model and file block.
 * The constructor takes two real and four complex arrays from the main form's pool, or from one
 * owned block of each type without a pool; the destructor hands pooled arrays back. save and load
 * write and read the unit's "   {" block, turning file names relative on save and absolute on
 * load, then reload valid data. smoothSpl fills smoothedSpl from the SPL data of splSource (or
 * this unit) over a window chosen by smoothingHalfWidth, and offAxisAt picks which unit's off-axis
 * data answers.
 */
#include "acoustics/speaker.h"

#include <algorithm>
#include <cmath>

#include "acoustics/driver.h"
#include "model/componentbase.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "platform/textfile.h"

namespace trevum {

namespace {

constexpr int REAL_ARRAYS = 2;
constexpr int COMPLEX_ARRAYS = 4;

// A flag as written: anything but 0 is on.
bool readFlag(std::string& line, std::string_view key, std::uint8_t& v) {
  // The variable starts at the current value, and v changes only when the key matched. For
  // example, a stored 2 reads as on.
  int i = v;
  if (!readInt(line, key, i)) return false;
  v = i != 0;
  return true;
}

bool readFlag(std::string& line, std::string_view key, bool& v) {
  int i = v;
  if (!readInt(line, key, i)) return false;
  v = i != 0;
  return true;
}

// An integer kept in a byte.
bool readByte(std::string& line, std::string_view key, std::uint8_t& v) {
  int i = v;
  if (!readInt(line, key, i)) return false;
  // The integer is narrowed to a byte, so 256 becomes 0 and -1 becomes 255.
  v = std::uint8_t(i);
  return true;
}

// A file name: the stored (possibly relative) form made absolute, cut to what a unit keeps.
bool readName(std::string& line, TextFile& f, std::string_view key, std::string& name, const TGenFilter* project) {
  std::string path;
  if (!readText(line, f, key, path, TSpeaker::NAME_CHARS)) return false;
  if (project) project->makeAbsolutePath(path);
  // The cut is repeated after making the path absolute, because the absolute form can exceed
  // NAME_CHARS.
  cutText(path, TSpeaker::NAME_CHARS);
  name = path;
  return true;
}

void writeName(TextFile& f, std::string_view key, const std::string& name, const TGenFilter* project) {
  std::string path = name;
  if (project) project->makeRelativePath(path);
  f.line("    %s=", key);
  writeText(f, path);
  f.line("    %s ", END_OF_STRING);
}

}  // namespace

TSpeaker::TSpeaker(TDriver* o) : splSource(this), impSource(this), owner(o) {
  TMainFormBase* mf = mainForm();
  TDPoZeFiltList* pool = mf ? mf->dFiltList : nullptr;
  // With a pool, the six arrays are borrowed from it; otherwise they come from one owned block of
  // each type.
  if (pool) {
    unitMag = pool->getRealArray();
    unitPhase = pool->getRealArray();
    smoothedSpl = pool->getComplexArray();
    unitOutput = pool->getComplexArray();
    diffractionTerm = pool->getComplexArray();
    unitInput = pool->getComplexArray();
  } else {
    // The real block is sliced at MAX_POINTS: unitMag holds the first slice and unitPhase the
    // second. The complex block holds, in order, smoothedSpl, unitOutput, diffractionTerm and
    // unitInput.
    ownReal_ = std::make_unique<double[]>(std::size_t(REAL_ARRAYS) * MAX_POINTS);
    ownComplex_ = std::make_unique<cplx[]>(std::size_t(COMPLEX_ARRAYS) * MAX_POINTS);
    unitMag = ownReal_.get();
    unitPhase = unitMag + MAX_POINTS;
    smoothedSpl = ownComplex_.get();
    unitOutput = smoothedSpl + MAX_POINTS;
    diffractionTerm = unitOutput + MAX_POINTS;
    unitInput = diffractionTerm + MAX_POINTS;
  }
  // Only grid points at the step spacing are cleared.
  for (int i = 0; i < MAX_POINTS; i += getPointStep()) unitMag[i] = unitPhase[i] = 0;

  offAxis = std::make_unique<TOffAxis>(component());
  diffractionState = std::make_unique<TDiffraction::TState>();
  tFuncData = std::make_unique<TData>(mf, 0);
  splData = std::make_unique<TData>(mf, 0);
  impData = std::make_unique<TData>(mf, 1);

  hCurveMag = std::make_unique<TCurve>();
  hCurveMag->values = unitMag;
  hCurveMag->layer = 2;
  hCurveMag->pen = TPen{randomCurveColor(), psDot, 1};
}

TSpeaker::~TSpeaker() {
  // Owned blocks are freed by their unique_ptrs. Pooled arrays are returned only while the main
  // form and its pool can be reached.
  if (ownReal_) return;
  TMainFormBase* mf = mainForm();
  if (!mf || !mf->dFiltList) return;
  for (const double* a : {unitMag, unitPhase}) mf->dFiltList->releaseRealArray(a);
  for (const cplx* a : {smoothedSpl, unitOutput, diffractionTerm, unitInput}) mf->dFiltList->releaseComplexArray(a);
}

TComponentBase* TSpeaker::component() const { return owner ? owner->component() : nullptr; }

TGenFilter* TSpeaker::project() const {
  const TComponentBase* c = component();
  return c ? c->project : nullptr;
}

TMainFormBase* TSpeaker::mainForm() const {
  const TComponentBase* c = component();
  return c ? c->mainForm() : nullptr;
}

// ---- file block ----

void TSpeaker::save(TextFile& f) const {
  const TGenFilter* p = project();
  f.line("   {");
  const std::pair<const char*, double> doubles[] = {
      {"dX", dX},         {"dY", dY},         {"dZ", dZ},       {"phiX", phiX},   {"phiY", phiY},
      {"radius", radius}, {"height", height}, {"scSPL", scSPL}, {"scImp", scImp}, {"delay", delay}};
  // Each of the ten doubles is written on its own line with nine decimals.
  for (const auto& [key, v] : doubles) f.line("    %s=%1.9e", key, v);
  f.line("    splAs1=%d", int(splAs1));
  f.line("    impAs1=%d", int(impAs1));
  f.line("    splData->flat=%d", int(splData->flat));
  f.line("    splData->valid=%d", int(splData->valid));
  f.line("    splData->splSmoooth=%d", int(splData->splSmoooth));
  f.line("    splData->dShape=%d", int(splData->dShape));
  writeName(f, "splData->fName", splData->fName, p);
  f.line("    impData->flat=%d", int(impData->flat));
  f.line("    impData->valid=%d", int(impData->valid));
  writeName(f, "impData->fName", impData->fName, p);
  f.line("    tFuncData->flat=%d", int(tFuncData->flat));
  f.line("    tFuncData->valid=%d", int(tFuncData->valid));
  writeName(f, "tFuncData->fName", tFuncData->fName, p);
  f.line("    tFuncEnable=%d", int(tFuncEnable));
  f.line("    tFuncOffset=%1.9e", tFuncOffset);
  writeName(f, "offAxis->fName", offAxis->fName, p);
  f.line("    offAxisModel=%d", int(offAxisModel));
  f.line("    %s ", END_OF_STRING);
  writePen(f, "    hCurveMag", hCurveMag->pen);
  f.line("    enPhaseLag=%d", int(enPhaseLag));
  f.line("   }");
}

void TSpeaker::load(TextFile& f) {
  const TGenFilter* p = project();
  std::string line;
  while (f.readLine(line)) {
    // The block ends at the "   }" line or at the end of the file.
    if (isBlockEnd(line, "   }")) break;
    if (readDouble(line, "dX", dX) || readDouble(line, "dY", dY) || readDouble(line, "dZ", dZ) ||
        readDouble(line, "phiX", phiX) || readDouble(line, "phiY", phiY) || readDouble(line, "radius", radius) ||
        readDouble(line, "height", height) || readDouble(line, "scSPL", scSPL) || readDouble(line, "scImp", scImp) ||
        readDouble(line, "delay", delay))
      continue;
    if (readFlag(line, "splAs1", splAs1) || readFlag(line, "impAs1", impAs1)) continue;
    if (readFlag(line, "splData->flat", splData->flat) || readFlag(line, "splData->valid", splData->valid) ||
        readByte(line, "splData->splSmoooth", splData->splSmoooth) ||
        readByte(line, "splData->dShape", splData->dShape) || readName(line, f, "splData->fName", splData->fName, p))
      continue;
    if (readFlag(line, "impData->flat", impData->flat) || readFlag(line, "impData->valid", impData->valid) ||
        readName(line, f, "impData->fName", impData->fName, p))
      continue;
    if (readFlag(line, "tFuncData->flat", tFuncData->flat) || readFlag(line, "tFuncData->valid", tFuncData->valid) ||
        readName(line, f, "tFuncData->fName", tFuncData->fName, p))
      continue;
    if (readFlag(line, "tFuncEnable", tFuncEnable) || readDouble(line, "tFuncOffset", tFuncOffset)) continue;
    if (readName(line, f, "offAxis->fName", offAxis->fName, p)) continue;
    if (readByte(line, "offAxisModel", offAxisModel)) {
      // A model this program does not know is the piston model.
      if (offAxisModel > OFFAXIS_POLAR) offAxisModel = 0;
      continue;
    }
    if (readPen(line, "hCurveMag", hCurveMag->pen)) continue;
    // This is the last key, so its result is ignored; lines that match nothing are skipped.
    readFlag(line, "enPhaseLag", enPhaseLag);
  }
  // Data sets are reloaded only when the block marked them valid. The off-axis model is then
  // loaded with the value just read.
  for (TData* d : {splData.get(), impData.get(), tFuncData.get()})
    if (d->valid) d->load(std::string());
  offAxis->load(offAxisModel);
}

// ---- smoothing ----

int TSpeaker::smoothingHalfWidth(int choice, double f0, double f1, int nPoints) {
  // widest keeps the window of 2n+1 points inside the grid; for example, 5 points allow at most 2.
  // Choice 0 turns smoothing off, and unknown choices use a half-width of 1, capped by widest.
  const int widest = std::max(0, (nPoints - 1) / 2);
  if (choice == 0) return 0;
  if (choice < 1 || choice > 5) return std::min(1, widest);
  // Points per octave-fraction on a logarithmic grid; equal or falling first
  // frequencies leave no spacing to measure, so the window takes the grid.
  const double r = f1 / f0;
  // r is the step ratio of the first two grid frequencies. For example, 100 Hz and 101 Hz give b =
  // 100, and choice 3 then gives n = ceil(100/6) = 17, capped by widest. When r ≤ 1, b is infinite
  // and widest is returned.
  const double b = r > 1 ? 1 / (r - 1) : HUGE_VAL;
  static constexpr double FRACTION[6] = {0, 1.0 / 24, 1.0 / 12, 1.0 / 6, 1.0 / 3, 1};
  const double n = std::ceil(b * FRACTION[choice]);
  if (!(n < widest)) return widest;
  return std::max(0, int(n));
}

void TSpeaker::smoothSpl() {
  // Data comes from splSource when one is set, otherwise from this unit's own splData.
  const TData& d = *(splSource ? splSource : this)->splData;
  const int N = getNumPoints();
  // Off-axis data is copied unsmoothed.
  if (d.hasOffAxis) {
    std::copy_n(d.values, N, smoothedSpl);
    return;
  }
  const TGenFilter* p = project();
  const TGenSettings* s = p ? p->settings : nullptr;
  // Without settings n is 0, so every point keeps its own value.
  const int n = s ? smoothingHalfWidth(d.splSmoooth, s->freq[0], s->freq[1], N) : 0;

  const double g = 1.0 / (2 * n + 1);
  for (int i = n; i < N - n; ++i) {
    double S = 0;
    for (int k = i - n; k <= i + n; ++k) S += d.mag[k];
    double E = d.phase[i];
    int c = 0;
    // Phases are unwrapped outward from i, adding 360° per detected wrap before summing. Going
    // forward, 170 followed by -170 gives dp = -340, so c becomes 1 and -170 counts as 190.
    for (int l = i + 1; l <= i + n; ++l) {
      const double dp = d.phase[l] - d.phase[l - 1];
      if (dp > 90) --c;
      if (dp < -90) ++c;
      E += d.phase[l] + 360 * c;
    }
    c = 0;
    for (int m = i - 1; m >= i - n; --m) {
      const double dp = d.phase[m] - d.phase[m + 1];
      if (dp > 180) --c;
      if (dp < -180) ++c;
      E += d.phase[m] + 360 * c;
    }
    // The mean dB magnitude becomes a linear amplitude; for example, a mean of 80 dB gives 10^4.
    // The mean phase is converted to radians.
    smoothedSpl[i] = std::polar(std::pow(10.0, 0.05 * S * g), E * g * 3.14159265359 / 180);
  }
  // This guards grids too small for any full window, including an empty one. Otherwise both edges
  // copy the nearest smoothed value.
  if (N - n - 1 < n) return;
  std::fill(smoothedSpl, smoothedSpl + n, smoothedSpl[n]);
  std::fill(smoothedSpl + N - n, smoothedSpl + N, smoothedSpl[N - n - 1]);
}

// ---- off-axis data ----

TSpeaker::cplx TSpeaker::offAxisAt(double f, double aH, double aV) const {
  // The first unit, or a unit without an owner, uses its own off-axis data. Later units use their
  // own only when it is loaded and splAs1 is off; otherwise they use the first unit's data.
  const TSpeaker* first = owner ? owner->speaker[0].get() : this;
  if (!first || first == this) return offAxis->responseAt(f, aH, aV);
  const bool own = offAxis->loaded && !splAs1;
  return (own ? *offAxis : *first->offAxis).responseAt(f, aH, aV);
}

}  // namespace trevum
