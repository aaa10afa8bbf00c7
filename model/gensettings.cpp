/*
 * Holds a project's general settings and their records (frequency ranges, overlays, voltage
 * probes, reference, power weighting, polar and time-domain views), builds the frequency grid and
 * reads and writes the " GenSettings" block. The constructor makes every record, points
 * currentRange at range set 0 and builds the grid. buildFrequencyGrid fills freq and jOmega from
 * the current range, then recomputes the reference curve and the power weights, which are kept per
 * grid point. save writes the general keys, a "  {" line and each record's sub-block; readBlock
 * takes back only the parts its mask names, and loadParts then checks the range index and distance
 * and builds the grid again. The path helpers put the user's files in a writable data folder and
 * find shipped files in a resources folder.
 */
#include "model/gensettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "model/data.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "platform/numtext.h"
#include "platform/paths.h"
#include "platform/textfile.h"

namespace trevum {

// ---- records ---------------------------------------------------------------

TGenSettings::OverlaySettings::OverlaySettings(int index) : index(index), curve(std::make_unique<TCurve>()) {
  // Magnitude 1 and response 1+0j everywhere until the overlay is computed; the curve draws this
  // record's own magnitude array.
  std::fill(std::begin(magnitude), std::end(magnitude), 1.0);
  std::fill(std::begin(response), std::end(response), std::complex<double>(1.0, 0.0));
  curve->values = magnitude;
  curve->layer = 2;
  curve->pen = TPen{randomCurveColor(), psSolid, 1};
  updateCaption();
}

namespace {
// Keeps the angles of the overlay captions in line: two blanks below 10, one
// more for a minus sign.
std::string captionPad(double v) {
  // Examples: 5 gives two blanks, -5 gives three, -15 gives one and 15 gives none.
  std::string pad;
  if (std::fabs(v) < 10) pad += "  ";
  if (v < 0) pad += " ";
  return pad;
}
}  // namespace

void TGenSettings::OverlaySettings::updateCaption() {
  // phiX = 5 and phiY = -30 give "X:  +5.0", a tab and a blank, then "Y: -30.0"; %+ always writes
  // the sign.
  curve->name = cformat("X:%s%+2.1f\t ", captionPad(phiX), phiX) + cformat("Y:%s%+2.1f", captionPad(phiY), phiY);
}

// The caption stays empty until updateCaption names the probe's nodes.
TGenSettings::VoltageSettings::VoltageSettings(int index) : curve(std::make_unique<TCurve>()), index(index) {
  curve->values = values;
  curve->layer = 2;
  curve->pen = TPen{randomCurveColor(), psSolid, 1};
  curve->name.clear();
}

void TGenSettings::VoltageSettings::updateCaption() {
  // Node 0 is left out of the caption when the other node is set: n1 = 3, n2 = 5 gives "node 3 -
  // node 5", n1 = 0, n2 = 5 gives "node 5", and two zeros give "node 0".
  if (n1 != 0 && n2 != 0) curve->name = cformat("node %d - node %d", n1, n2);
  else if (n2 != 0) curve->name = cformat("node %d", n2);
  else curve->name = cformat("node %d", n1);
}

TGenSettings::RefSettings::RefSettings() : curve(std::make_unique<TCurve>()) {
  // The reference starts flat at the offset it has on construction, drawn gray and three wide.
  std::fill(std::begin(values), std::end(values), offset);
  curve->values = values;
  curve->layer = 2;
  curve->pen = TPen{clGray, psSolid, 3};
  curve->name = "Reference";
}

TGenSettings::RefSettings::~RefSettings() = default;

void TGenSettings::RefSettings::updateCurve() {
  // Without data the curve keeps its values. Only the points the stride visits (0, h, 2h, ...) are
  // written, as the data's magnitude plus offset, so an offset of -6 lowers the whole reference by
  // 6.
  if (!data) return;
  const int n = getNumPoints(), h = getPointStep();
  for (int i = 0; i < n; i += h) values[i] = data->mag[i] + offset;
}

TGenSettings::PowerSettings::PowerSettings(TGenSettings* owner) : owner(owner) {
  // Equal weights until a power file is computed: n = 500 and h = 1 give 0.002 at each point,
  // which sums to 1 over the grid.
  std::fill(std::begin(weights), std::end(weights), double(getPointStep()) / getNumPoints());
}

TGenSettings::PowerSettings::~PowerSettings() = default;

void TGenSettings::PowerSettings::computeWeights() {
  // Without valid data the weights stay as they were.
  if (!data || !data->valid) return;
  const int h = getPointStep(), n = getNumPoints();
  const double* f = owner->freq;
  const double* m = data->mag;
  // Only the indexes the stride visits: the last of them takes the weight of
  // the one before it.
  const int last = ((n - 1) / h) * h;
  // The tiny start keeps the division below finite when every magnitude is zero.
  double sum = 1e-32;
  for (int i = 0; i < last; i += h) {
    // Each visited point weighs its magnitude by the width up to the next visited point: f = 100
    // and 200 with m = 0.5 at i = 0 (h = 1) give 50 before normalizing.
    weights[i] = m[i] * (f[i + h] - f[i]);
    sum += weights[i];
  }
  // Example n = 6, h = 2: last = 4, points 0 and 2 get widths and point 4 copies point 2. With a
  // single visited point (last = 0) it takes its magnitude alone, which normalizes to almost 1.
  weights[last] = last >= h ? weights[last - h] : m[last];
  sum += weights[last];
  // Normalized so the visited weights sum to almost 1; the indexes between strides are not
  // touched.
  for (int i = 0; i < n; i += h) weights[i] /= sum;
}

TGenSettings::PolarSettings::PolarSettings() : curves(std::make_unique<TCurves>()) {
  // A polar plot in dB; every test frequency starts at 1000 Hz.
  curves->polar = true;
  curves->layer = 2;
  curves->unit = "dB";
  std::fill(std::begin(freq), std::end(freq), 1000.0);
  // Angle i is -90 + 2i degrees: i = 0 is -90, i = 45 is 0.
  for (int i = 0; i < N_ANGLES; ++i) angles[i] = -90 + 2 * i;
  for (int j = 0; j < N_POLAR; ++j) {
    // Each test frequency's curve has 91 points and draws this record's row values[j].
    hCurve[j] = std::make_unique<TCurve>(91, 1);
    hCurve[j]->values = values[j];
    hCurve[j]->layer = 2;
    hCurve[j]->pen = TPen{randomCurveColor(), psSolid, 1};
    hCurve[j]->name.clear();
  }
}

void TGenSettings::PolarSettings::assignCurves(TCurves*& plotCurves, const double*& plotAngles) {
  // The plot is given this record's own curve set and angle table, not copies.
  plotCurves = curves.get();
  plotAngles = angles;
  // 181 points at 2 degree steps cover the full circle with polar180, 91 cover one half; count and
  // shift are set on every enabled curve.
  const int n = polar180 ? 181 : 91;
  curves->clear();
  // With enableAll off the set stays empty and only the range below is set.
  if (enableAll) {
    for (int j = 0; j < N_POLAR; ++j) {
      if (!enableF[j]) continue;
      TCurve& c = *hCurve[j];
      c.shift = polar180;
      c.nPoints = n;
      c.name = cformat("%2.1fHz", freq[j]);
      curves->add(&c);
    }
  }
  // autoRange's top is raised by 1 and the bottom put 30 below it: a top of 94 becomes 95 with the
  // bottom at 65.
  curves->autoRange(0, n);
  curves->yMax += 1.0;
  curves->yMin = curves->yMax - 30.0;
}

TGenSettings::TimedomainSettings::TimedomainSettings()
    : curve(std::make_unique<TCurve>(1024, 1)),
      curves(std::make_unique<TCurves>()),
      values(MAX_SAMPLES),
      timeAxis(MAX_SAMPLES),
      fftIn(MAX_SAMPLES),
      fftOut(MAX_SAMPLES),
      energy(MAX_SAMPLES / 2) {
  curve->values = values.data();
  curve->layer = 2;
  curve->pen = TPen{randomCurveColor(), psSolid, 1};
  curve->name.clear();
  curves->layer = 2;
  // The time axis in milliseconds from the sample rate: with fs = 48000, sample 48 sits at 1 ms.
  for (int i = 0; i < MAX_SAMPLES; ++i) timeAxis[i] = i * 1000.0 / fs;
}

// ---- the settings ----------------------------------------------------------

namespace {
std::string dataFolder() {
  // The user's writable data folder, or ~/.local/share/Trevum when the platform names none; it is
  // created when missing and returned with a trailing separator.
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty()) dir = QDir::homePath() + "/.local/share/Trevum";
  QDir().mkpath(dir);
  return withTrailingSeparator(dir.toStdString());
}

std::string resourceFolder() {
  // A set shippedFolder overrides; otherwise the resources folder beside the executable, or under
  // the current folder when no application object exists.
  if (!TGenSettings::shippedFolder.empty()) return withTrailingSeparator(TGenSettings::shippedFolder);
  QString exe = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  return withTrailingSeparator((exe + "/resources").toStdString());
}
}  // namespace

// power is made in the initializer list because buildFrequencyGrid, the last step, recomputes its
// weights; currentRange must already point at range set 0 for that call.
TGenSettings::TGenSettings(TMainFormBase* mainForm)
    : mainForm(mainForm), currentRange(&rangeSets[0]), power(std::make_unique<PowerSettings>(this)) {
  // Each range set knows its index, which names its sub-block on save and load.
  for (int i = 0; i < N_RANGE_SETS; ++i) rangeSets[i].index = i;
  for (int i = 0; i < N_OVERLAYS; ++i) overlays[i] = std::make_unique<OverlaySettings>(i);
  // Only the first overlay is shown at first.
  overlays[0]->show = true;
  powerResponseCurve = std::make_unique<TCurve>();
  powerResponseCurve->values = powerResponse;
  powerResponseCurve->layer = 3;
  powerResponseCurve->pen = TPen{clBlack, psSolid, 3};
  powerResponseCurve->name = "Weighted sum";
  std::fill(std::begin(powerResponse), std::end(powerResponse), 1.0);
  for (int i = 0; i < N_PROBES; ++i) voltageProbes[i] = std::make_unique<VoltageSettings>(i);
  programFolder = dataFolder();
  // The speed of sound follows the ambient temperature the settings start with.
  setSpeedOfSound(speedOfSound());
  buildFrequencyGrid();
}

TGenSettings::~TGenSettings() = default;

void TGenSettings::buildFrequencyGrid() {
  RangeSettings& r = *currentRange;
  // Values a block may hold but the formulas cannot take.
  const int minPoints = r.fStep == 2 ? 8 : 2;
  r.nPoint = std::clamp(r.nPoint, minPoints, MAX_POINTS);
  if (!std::isfinite(r.fHighW)) r.fHighW = 50000;
  // Logarithmic and mixed spacing need a positive lowest frequency; 0 or less falls back to 1.
  if (!std::isfinite(r.fLowW) || ((r.fStep == 0 || r.fStep == 2) && !(r.fLowW > 0))) r.fLowW = 1;

  const int n = r.nPoint;
  const double a = r.fLowW, b = r.fHighW;
  // Decades from a to b; the 1e-32 keeps log10 finite when b is 0.
  const double c = std::log10(std::fabs(b / a) + 1e-32);
  auto put = [&](int i, double f) {
    freq[i] = f;
    // jOmega holds j times 2 pi f at each point.
    jOmega[i] = {0.0, 6.28318530718 * f};
  };
  switch (r.fStep) {
    case 0:
      // Logarithmic: a = 1, b = 50000, n = 3 give 1, about 224 and 50000 Hz.
      for (int i = 0; i < n; ++i) put(i, std::pow(10.0, i * c / (n - 1)) * a);
      break;
    case 1:
      // Linear: a = 10, b = 110, n = 3 give 10, 60 and 110 Hz.
      for (int i = 0; i < n; ++i) put(i, a + i * (b - a) / (n - 1));
      break;
    case 2: {
      // The logarithmic part keeps the step of an n-point grid.
      const int q = n / 4, m = n - q;
      // Example n = 8, a = 1, b = 50000: q = 2 and m = 6; points 0 to 5 follow the 8-point
      // logarithmic grid, then s (where point 6 would lie, about 10.7 kHz) and 50000 Hz close it
      // linearly.
      for (int i = 0; i < m; ++i) put(i, std::pow(10.0, i * c / (n - 1)) * a);
      const double s = std::pow(10.0, m * c / (n - 1)) * a;
      for (int i = 0; i < q; ++i) put(m + i, s + i * (b - s) / (q - 1));
      break;
    }
    default:
      // An unknown spacing keeps the previous grid; points it never filled
      // would sit at 0 Hz, so the count stays within the grid built last.
      setNumPoints(std::min(n, std::max(builtPoints, minPoints)));
      break;
  }
  // Only the three known spacings record their count: after a 200-point grid, an unknown spacing
  // with n = 500 uses 200 points.
  if (r.fStep <= 2) {
    builtPoints = n;
    setNumPoints(n);
  }

  // The reference curve and the power weights are both kept per grid point, so each is loaded and
  // recomputed after the grid changes.
  if (ref.data) {
    ref.data->load("");
    ref.updateCurve();
  }
  if (power->data) {
    power->data->load("");
    power->computeWeights();
  }
}

std::string TGenSettings::programPath(std::string_view name) const { return programFolder + std::string(name); }

std::string TGenSettings::programReadPath(std::string_view name) const {
  // The user's copy in the program folder wins; otherwise the shipped file of that name.
  std::string own = programPath(name);
  if (QFileInfo::exists(QString::fromStdString(own))) return own;
  return resourcePath(name);
}

std::string TGenSettings::shippedFolder;

std::string TGenSettings::resourcePath(std::string_view name) { return resourceFolder() + std::string(name); }

bool TGenSettings::isProgramFile(std::string_view path) {
  // False for an empty path, or when the resources folder does not resolve: a folder that does not
  // exist has no canonical path.
  if (path.empty()) return false;
  const QString shipped = QDir(QString::fromStdString(resourceFolder())).canonicalPath();
  if (shipped.isEmpty()) return false;
  // Links and "..", resolved: another name of a shipped file is still the
  // program's (a save writes through a link).
  const QFileInfo file(QString::fromStdString(withSlashes(path)));
  const QString real = file.canonicalFilePath();
  // An existing file's folder comes from its resolved path, a missing file's from its folder
  // resolved, and a missing folder's from the cleaned absolute path.
  QString folder = real.isEmpty() ? QDir(file.absolutePath()).canonicalPath() : QFileInfo(real).absolutePath();
  if (folder.isEmpty()) folder = QDir::cleanPath(file.absolutePath());
  // The added "/" keeps a sibling such as resources2 from counting as inside resources.
  return folder == shipped || folder.startsWith(shipped + "/");
}

std::string TGenSettings::workingPath(std::string_view name) const {
  // A nonempty TREVUM6WORKINGDIR overrides the program folder.
  const char* env = std::getenv("TREVUM6WORKINGDIR");
  if (env && *env) return withTrailingSeparator(env) + std::string(name);
  return programFolder + std::string(name);
}

// 331 m/s at 0 degrees, scaled by the root of absolute temperature: tAmbient = 20 gives about
// 342.9 m/s.
double TGenSettings::speedOfSound() const { return 331.0 * std::sqrt(1.0 + tAmbient / 273.0); }

// ---- the " GenSettings" block ------------------------------------------------

namespace {

constexpr std::string_view SUB_OPEN = "  {";
constexpr std::string_view SUB_CLOSE = "  }";
// A block closes with " }" and a sub-block with "  }"; the second character tells them apart, as "
// }" does not start with " }".
constexpr std::string_view BLOCK_CLOSE = " }";
// Texts of the settings hold at most 299 characters (300 with the terminator).
constexpr std::size_t TEXT_MAX = 299;

bool startsWith(std::string_view line, std::string_view head) { return line.substr(0, head.size()) == head; }

// An integer field kept in one byte: the low byte of what the file holds.
bool readByte(std::string& line, std::string_view key, std::uint8_t& v) {
  // v keeps its value when the key is absent; 258 in the file stores 2.
  int i = v;
  if (!readInt(line, key, i)) return false;
  v = std::uint8_t(i);
  return true;
}

// A count or index: taken only when it lies in lo … hi, so a damaged block
// cannot size or index an array; otherwise the field keeps its value.
bool readIntIn(std::string& line, std::string_view key, int& v, int lo, int hi) {
  // Answers true whenever the key was read, even when the value was refused.
  int i = v;
  if (!readInt(line, key, i)) return false;
  if (i >= lo && i <= hi) v = i;
  return true;
}

// "  SplSettings" and the like: the keyword anywhere in the line.
bool holdsKeyword(std::string_view line, std::string_view keyword) { return line.find(keyword) != std::string_view::npos; }

// " OverlaySettings%d" and the like: a blank, the keyword, this record's
// number and the end of the line, so overlay 1 does not take overlay 10.
bool holdsIndexedKeyword(std::string_view line, std::string_view keyword, int index) {
  // For overlay 1 the line must end in " OverlaySettings1"; "  OverlaySettings10" ends otherwise
  // and is left to overlay 10.
  std::string want(" ");
  want.append(keyword).append(cformat("%d", index));
  return line.size() >= want.size() && line.substr(line.size() - want.size()) == want;
}

void openSub(TextFile& f, std::string_view keyword) {
  f.line("  %s", keyword);
  f.line("  {");
}
void closeSub(TextFile& f) { f.line("  }"); }

// Reads the lines of a sub-block up to its closing line, offering each to
// readKeys. The end of the file ends it, and so does the closing line of the
// enclosing block (left in line for the caller), so a sub-block that lost
// its own closing line cannot swallow what follows the settings.
template <class F>
void readSub(std::string& line, TextFile& f, F readKeys) {
  while (f.readLine(line)) {
    // Both tests compare prefixes, so "  }" and " }" count only at a line's start.
    if (startsWith(line, SUB_CLOSE) || startsWith(line, BLOCK_CLOSE)) return;
    readKeys(line);
  }
  // At the end of the file line is emptied, so the callers' closing-line tests find nothing.
  line.clear();
}

void writeFileName(TextFile& f, const std::string& name) {
  // The name sits between a key line and an END_OF_STRING line, the form readText reads back.
  f.line("   fileName=");
  writeText(f, name);
  f.line(" %s ", END_OF_STRING);
}

}  // namespace

void TGenSettings::SplSettings::save(TextFile& f) const {
  openSub(f, "SplSettings");
  // Doubles are written with ten significant digits (%1.9e).
  f.line("   range=%1.9e", range);
  f.line("   headRoom=%1.9e", headRoom);
  f.line("   showIndividual=%d", showIndividual);
  f.line("   showPhase=%d", showPhase);
  f.line("   showTotal=%d", showTotal);
  f.line("   showReference=%d", showReference);
  f.line("   phiX=%1.9e", phiX);
  f.line("   phiY=%1.9e", phiY);
  f.line("   _lock=%d", _lock);
  f.line("   lockValue=%1.9e", lockValue);
  closeSub(f);
}

bool TGenSettings::SplSettings::load(std::string& line, TextFile& f) {
  // A loader returns false and reads nothing unless line names its sub-block; otherwise it reads
  // to that sub-block's end, and keys the block lacks keep their values.
  if (!holdsKeyword(line, "SplSettings")) return false;
  readSub(line, f, [&](std::string& l) {
    readDouble(l, "range", range);
    readDouble(l, "headRoom", headRoom);
    // showIndividual is kept as an int, not a flag.
    readInt(l, "showIndividual", showIndividual);
    readBool(l, "showPhase", showPhase);
    readBool(l, "showTotal", showTotal);
    readBool(l, "showReference", showReference);
    readDouble(l, "phiX", phiX);
    readDouble(l, "phiY", phiY);
    readBool(l, "_lock", _lock);
    readDouble(l, "lockValue", lockValue);
  });
  return true;
}

void TGenSettings::ImpedanceSettings::save(TextFile& f) const {
  openSub(f, "ImpedanceSettings");
  f.line("   showPhase=%d", showPhase);
  f.line("   showTotal=%d", showTotal);
  f.line("   useLogScale=%d", useLogScale);
  f.line("   minZ=%1.9e", minZ);
  f.line("   maxZ=%1.9e", maxZ);
  closeSub(f);
}

bool TGenSettings::ImpedanceSettings::load(std::string& line, TextFile& f) {
  if (!holdsKeyword(line, "ImpedanceSettings")) return false;
  readSub(line, f, [&](std::string& l) {
    readBool(l, "showPhase", showPhase);
    readBool(l, "showTotal", showTotal);
    readBool(l, "useLogScale", useLogScale);
    readDouble(l, "minZ", minZ);
    readDouble(l, "maxZ", maxZ);
  });
  return true;
}

void TGenSettings::XferSettings::save(TextFile& f) const {
  openSub(f, "XferSettings");
  f.line("   showPhase=%d", showPhase);
  f.line("   showRef=%d", showRef);
  closeSub(f);
}

bool TGenSettings::XferSettings::load(std::string& line, TextFile& f) {
  if (!holdsKeyword(line, "XferSettings")) return false;
  readSub(line, f, [&](std::string& l) {
    readBool(l, "showPhase", showPhase);
    readBool(l, "showRef", showRef);
  });
  return true;
}

void TGenSettings::GroupDelaySettings::save(TextFile& f) const {
  openSub(f, "GroupDelaySettings");
  f.line("   minGd=%1.9e", minGd);
  f.line("   maxGd=%1.9e", maxGd);
  f.line("   exDelCompGD=%1.9e", exDelCompGD);
  closeSub(f);
}

bool TGenSettings::GroupDelaySettings::load(std::string& line, TextFile& f) {
  if (!holdsKeyword(line, "GroupDelaySettings")) return false;
  readSub(line, f, [&](std::string& l) {
    readDouble(l, "minGd", minGd);
    readDouble(l, "maxGd", maxGd);
    readDouble(l, "exDelCompGD", exDelCompGD);
  });
  return true;
}

void TGenSettings::OverlaySettings::save(TextFile& f) const {
  openSub(f, cformat("OverlaySettings%d", index));
  f.line("   phiX=%1.9e", phiX);
  f.line("   phiY=%1.9e", phiY);
  f.line("   powerResponseWeight=%1.9e", powerResponseWeight);
  f.line("   show=%d", show);
  writePen(f, "   hCurveMag", curve->pen);
  closeSub(f);
}

bool TGenSettings::OverlaySettings::load(std::string& line, TextFile& f) {
  if (!holdsIndexedKeyword(line, "OverlaySettings", index)) return false;
  // Fields the block leaves out read as zero and hidden, not as the overlay's previous values.
  phiX = phiY = 0;
  show = false;
  powerResponseWeight = 0;
  readSub(line, f, [&](std::string& l) {
    readDouble(l, "phiX", phiX);
    readDouble(l, "phiY", phiY);
    readDouble(l, "powerResponseWeight", powerResponseWeight);
    readBool(l, "show", show);
    readPen(l, "hCurveMag", curve->pen);
  });
  // The caption follows the angles just read.
  updateCaption();
  return true;
}

void TGenSettings::RangeSettings::save(TextFile& f) const {
  openSub(f, cformat("RangeSettings%d", index));
  f.line("   fLow=%1.9e", fLow);
  f.line("   fHigh=%1.9e", fHigh);
  f.line("   fLowW=%1.9e", fLowW);
  f.line("   fHighW=%1.9e", fHighW);
  f.line("   nPoint=%d", nPoint);
  f.line("   vIn=%1.9e", vIn);
  f.line("   fStep=%d", int(fStep));
  closeSub(f);
}

bool TGenSettings::RangeSettings::load(std::string& line, TextFile& f) {
  if (!holdsIndexedKeyword(line, "RangeSettings", index)) return false;
  // Missing keys fall back to these defaults; fStep keeps its value.
  fLow = 20;
  fHigh = 20000;
  fLowW = 1;
  fHighW = 50000;
  nPoint = 500;
  vIn = 1.0;
  readSub(line, f, [&](std::string& l) {
    // Each key ends in "=", so "fLow=" and "fHigh=" cannot match inside the "fLowW=" and "fHighW="
    // lines.
    readDouble(l, "fLow=", fLow);
    readDouble(l, "fHigh=", fHigh);
    readDouble(l, "fLowW=", fLowW);
    readDouble(l, "fHighW=", fHighW);
    // A point count outside 2 .. MAX_POINTS keeps the default 500.
    readIntIn(l, "nPoint=", nPoint, 2, MAX_POINTS);
    readDouble(l, "vIn=", vIn);
    readByte(l, "fStep=", fStep);
    // The older form of the spacing: a flag for logarithmic.
    bool logScale = false;
    // A logFScale line, when present, decides the spacing: 0 for true, 1 for false.
    if (readBool(l, "logFScale", logScale)) fStep = logScale ? 0 : 1;
  });
  return true;
}

void TGenSettings::PolarSettings::save(TextFile& f) const {
  openSub(f, "PolarSettings");
  f.line("   enableAll=%d", enableAll);
  f.write("   enableF=");
  // enableF and freq are written as blank-separated lists, one line each, as readBools and
  // readDoubles take them back.
  for (bool e : enableF) f.print(" %d", e);
  f.write("\n");
  f.line("   normalize=%d", normalize);
  f.line("   polar180=%d", polar180);
  f.line("   mapNormalize=%d", int(mapNormalize));
  f.line("   mapColor=%d", int(mapColor));
  f.line("   mapMargin=%1.9e", mapMargin);
  f.write("   freq=");
  for (double v : freq) f.print(" %1.2f", v);
  f.write("\n");
  f.line("   direction=%d", int(direction));
  f.line("   enablePolarDiffract=%d", enablePolarDiffract);
  for (int j = 0; j < N_POLAR; ++j) writePen(f, cformat("   hCurve[%d]", j), hCurve[j]->pen);
  closeSub(f);
}

bool TGenSettings::PolarSettings::load(std::string& line, TextFile& f) {
  if (!holdsKeyword(line, " PolarSettings")) return false;
  readSub(line, f, [&](std::string& l) {
    readBool(l, "enableAll", enableAll);
    readBools(l, "enableF", enableF);
    readBool(l, "normalize", normalize);
    readBool(l, "polar180", polar180);
    readByte(l, "mapNormalize", mapNormalize);
    readByte(l, "mapColor", mapColor);
    readDouble(l, "mapMargin", mapMargin);
    readDoubles(l, "freq", freq);
    readByte(l, "direction", direction);
    readBool(l, "enablePolarDiffract", enablePolarDiffract);
    for (int j = 0; j < N_POLAR; ++j) readPen(l, cformat("hCurve[%d]", j), hCurve[j]->pen);
  });
  return true;
}

bool TGenSettings::TimedomainSettings::validSampleCount(int n) {
  // (n & (n - 1)) == 0 holds only for powers of two and 0; with the bounds, 1000 and 2 fail.
  return n >= 4 && n <= MAX_SAMPLES / 2 && (n & (n - 1)) == 0;
}

void TGenSettings::TimedomainSettings::save(TextFile& f) const {
  openSub(f, "TimedomainSettings");
  f.line("   N_=%d", N_);
  f.line("   ND=%d", ND);
  f.line("   f_=%d", f_);
  f.line("   fs=%d", fs);
  f.line("   enable=%d", enable);
  f.line("   exDelCompTD=%1.9e", exDelCompTD);
  f.line("   type=%d", int(type));
  writePen(f, "   hCurve", curve->pen);
  closeSub(f);
}

bool TGenSettings::TimedomainSettings::load(std::string& line, TextFile& f) {
  if (!holdsKeyword(line, " TimedomainSettings")) return false;
  readSub(line, f, [&](std::string& l) {
    int n = N_;
    // An invalid sample count leaves N_ unchanged.
    if (readInt(l, "N_", n) && validSampleCount(n)) N_ = n;
    readIntIn(l, "ND", ND, 1, MAX_SAMPLES / 2);
    readInt(l, "f_", f_);
    // The sample rate must be positive; the time axis divides by it.
    readIntIn(l, "fs", fs, 1, std::numeric_limits<int>::max());
    readBool(l, "enable", enable);
    readDouble(l, "exDelCompTD", exDelCompTD);
    readByte(l, "type", type);
    readPen(l, "hCurve", curve->pen);
  });
  // Never more samples shown than computed, as the settings window keeps it.
  if (ND > N_) ND = N_;
  return true;
}

void TGenSettings::RefSettings::save(TextFile& f) const {
  openSub(f, "RefSettings");
  writeFileName(f, fileName);
  f.line("   offset=%1.9e", offset);
  writePen(f, "   hCurve", curve->pen);
  closeSub(f);
}

bool TGenSettings::RefSettings::load(std::string& line, TextFile& f) {
  if (!holdsKeyword(line, " RefSettings")) return false;
  // A block without offset gives 0, not the previous offset.
  offset = 0;
  readSub(line, f, [&](std::string& l) {
    readText(l, f, "fileName", fileName, TEXT_MAX);
    readDouble(l, "offset", offset);
    readPen(l, "hCurve", curve->pen);
  });
  // With a data object, the file named in the block is loaded and the curve rebuilt on the current
  // grid.
  if (data) {
    data->load(fileName);
    updateCurve();
  }
  return true;
}

void TGenSettings::PowerSettings::save(TextFile& f) const {
  openSub(f, "PowerSettings");
  writeFileName(f, fileName);
  f.line("   enable=%d", enable);
  closeSub(f);
}

bool TGenSettings::PowerSettings::load(std::string& line, TextFile& f) {
  if (!holdsKeyword(line, " PowerSettings")) return false;
  readSub(line, f, [&](std::string& l) {
    readText(l, f, "fileName", fileName, TEXT_MAX);
    readBool(l, "enable", enable);
  });
  // The weights are computed again from the file the block names.
  if (data) {
    data->load(fileName);
    computeWeights();
  }
  return true;
}

void TGenSettings::VoltageSettings::save(TextFile& f) const {
  openSub(f, cformat("VoltageSettings%d", index));
  f.line("   n1=%d", n1);
  f.line("   n2=%d", n2);
  f.line("   show=%d", show);
  writePen(f, "   hCurve", curve->pen);
  closeSub(f);
}

bool TGenSettings::VoltageSettings::load(std::string& line, TextFile& f) {
  if (!holdsIndexedKeyword(line, "VoltageSettings", index)) return false;
  // Missing nodes read as ground (0) and the probe as hidden.
  n1 = n2 = 0;
  show = false;
  readSub(line, f, [&](std::string& l) {
    // Node numbers: 0 is ground, a negative one names no node.
    readIntIn(l, "n1", n1, 0, std::numeric_limits<int>::max());
    readIntIn(l, "n2", n2, 0, std::numeric_limits<int>::max());
    readBool(l, "show", show);
    readPen(l, "hCurve", curve->pen);
  });
  updateCaption();
  return true;
}

void TGenSettings::save(TextFile& f) {
  f.line(" GenSettings");
  f.line(" {");
  // The release written is always the program's file release, and the field keeps it afterwards.
  for (int i = 0; i < 4; ++i) release[i] = FILE_RELEASE.v[i];
  f.line("  release=%d %d %d %d", release[0], release[1], release[2], release[3]);
  f.line("  infDist=%d", infDist);
  f.line("  excessPhase=%d", excessPhase);
  f.line("  mDist=%1.9e", mDist);
  f.line("  snapType=%d", int(snapType));
  f.line("  showGroupBorders=%d", showGroupBorders);
  f.line("  showNodeNum=%d", showNodeNum);
  f.line("  showLegends=%d", showLegends);
  f.line("  showCallouts=%d", showCallouts);
  f.line("  schemaPrintScale=%d", int(schemaPrintScale));
  f.line("  schemaPrecision=%d", schemaPrecision);
  f.line("  numSetting=%d", numSetting);
  f.line("  powerResponseOffset=%1.9e", powerResponseOffset);
  f.line("  showPowerResponse=%d", showPowerResponse);
  f.line("  showOffAxisOverlay=%d", showOffAxisOverlay);
  writePen(f, "  hCurveMagPowerResponse", powerResponseCurve->pen);
  f.line("  nonLinMod=%d", int(nonLinMod));
  f.line("  enableOffAxisDiffract=%d", enableOffAxisDiffract);
  f.line("  _fs=%1.9e", _fs);
  f.line("  powerRespRMS=%d", powerRespRMS);
  f.line("  tAmbient=%1.9e", tAmbient);
  // The sub-block section: each record writes its own keyword with "  {" and "  }" lines.
  f.line("  {");
  spl.save(f);
  impedance.save(f);
  xfer.save(f);
  groupDelay.save(f);
  for (const auto& o : overlays) o->save(f);
  // Eight range sets are written, each under its own index.
  for (int i = 0; i < 8; ++i) rangeSets[i].save(f);
  polar.save(f);
  timeDomain.save(f);
  ref.save(f);
  power->save(f);
  for (const auto& p : voltageProbes) p->save(f);
  f.line("  }");
  f.line(" }");
}

void TGenSettings::loadParts(std::string& line, TextFile& f, unsigned parts) {
  // Only a line naming GenSettings starts a read; the checks and the grid rebuild below run either
  // way, so a project without the block still gets a valid range and grid.
  if (line.find("GenSettings") != std::string::npos) readBlock(line, f, parts);
  // numSetting out of range picks range set 0.
  if (numSetting < 0 || numSetting >= N_RANGE_SETS) numSetting = 0;
  currentRange = &rangeSets[numSetting];
  // mDist below 0.5, or NaN, becomes 0.5.
  if (!(mDist >= 0.5)) mDist = 0.5;
  buildFrequencyGrid();
}

void TGenSettings::readBlock(std::string& line, TextFile& f, unsigned parts) {
  // parts is a mask of PART_ flags: general keys, range keys, the other keys, and one flag per
  // record.
  const bool general = parts & PART_GENERAL, ranges = parts & PART_RANGES, other = parts & PART_OTHER;
  bool more = false;
  while ((more = f.readLine(line))) {
    // The general keys run up to the sub-block section's "  {" or the block's " }"; every selected
    // key is tried on each line.
    if (startsWith(line, SUB_OPEN) || startsWith(line, BLOCK_CLOSE)) break;
    if (general) {
      readBool(line, "infDist", infDist);
      readDouble(line, "mDist", mDist);
      // Only the three snapping modes: any other value would step values wildly.
      int snap = snapType;
      // A refused value leaves snap at the old snapType, so the assignment then changes nothing.
      if (readIntIn(line, "snapType", snap, 0, 2)) snapType = std::uint8_t(snap);
      readBool(line, "showGroupBorders", showGroupBorders);
      readBool(line, "showNodeNum", showNodeNum);
    }
    if (ranges) readIntIn(line, "numSetting", numSetting, 0, N_RANGE_SETS - 1);
    if (!other) continue;
    readInts(line, "release", release);
    readBool(line, "excessPhase", excessPhase);
    readBool(line, "showLegends", showLegends);
    readBool(line, "showCallouts", showCallouts);
    readByte(line, "schemaPrintScale", schemaPrintScale);
    readInt(line, "schemaPrecision", schemaPrecision);
    readDouble(line, "powerResponseOffset", powerResponseOffset);
    readBool(line, "showPowerResponse", showPowerResponse);
    readBool(line, "showOffAxisOverlay", showOffAxisOverlay);
    readPen(line, "hCurveMagPowerResponse", powerResponseCurve->pen);
    readByte(line, "nonLinMod", nonLinMod);
    readBool(line, "enableOffAxisDiffract", enableOffAxisDiffract);
    readDouble(line, "_fs", _fs);
    readBool(line, "powerRespRMS", powerRespRMS);
    readDouble(line, "tAmbient", tAmbient);
  }
  // The file ended, or the block closed without a sub-block section: nothing more to read.
  if (!more || startsWith(line, BLOCK_CLOSE)) return;

  // The sub-block section, from its "  {" line to the block's " }".
  do {
    if (startsWith(line, BLOCK_CLOSE)) break;
    // Every selected loader is offered each line; only the one whose keyword the line holds reads,
    // leaving its "  }" in line, which no other loader takes, so sub-blocks may come in any order.
    if (ranges)
      for (int i = 0; i < 8; ++i) rangeSets[i].load(line, f);
    if (parts & PART_SPL) spl.load(line, f);
    if (parts & PART_IMPEDANCE) impedance.load(line, f);
    if (parts & PART_XFER) xfer.load(line, f);
    if (parts & PART_GROUP_DELAY) groupDelay.load(line, f);
    if (parts & PART_OVERLAYS)
      for (auto& o : overlays) o->load(line, f);
    if (parts & PART_POLAR) polar.load(line, f);
    if (parts & PART_TIMEDOMAIN) timeDomain.load(line, f);
    if (parts & PART_REFERENCE) ref.load(line, f);
    // The power weighting and the voltage probes are read under PART_OTHER.
    if (other) {
      power->load(line, f);
      for (auto& p : voltageProbes) p->load(line, f);
    }
    // A sub-block cut short by the block's end leaves that line here.
    if (startsWith(line, BLOCK_CLOSE)) break;
  } while (f.readLine(line));
  // The lowest impedance shown stays at least 0.1; the test also replaces NaN.
  if (!(impedance.minZ >= 0.1)) impedance.minZ = 0.1;
}

void groupDelayFromPhase(const TGenSettings& s, const double* phase, double* out) {
  // The shared phase-to-delay routine, on these settings' frequency grid.
  groupDelayFromPhase(s.freq, phase, out);
}

}  // namespace trevum
