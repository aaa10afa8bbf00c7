#include "model/gensettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/data.h"
#include "model/mainformbase.h"
#include "platform/numtext.h"
#include "platform/paths.h"

namespace trevum {

// ---- records ---------------------------------------------------------------

TGenSettings::OverlaySettings::OverlaySettings(int index) : index(index), curve(std::make_unique<TCurve>()) {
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
  std::string pad;
  if (std::fabs(v) < 10) pad += "  ";
  if (v < 0) pad += " ";
  return pad;
}
}  // namespace

void TGenSettings::OverlaySettings::updateCaption() {
  curve->name = cformat("X:%s%+2.1f\t ", captionPad(phiX), phiX) + cformat("Y:%s%+2.1f", captionPad(phiY), phiY);
}

TGenSettings::VoltageSettings::VoltageSettings(int index) : curve(std::make_unique<TCurve>()), index(index) {
  curve->values = values;
  curve->layer = 2;
  curve->pen = TPen{randomCurveColor(), psSolid, 1};
  curve->name.clear();
}

void TGenSettings::VoltageSettings::updateCaption() {
  if (n1 != 0 && n2 != 0) curve->name = cformat("node %d - node %d", n1, n2);
  else if (n2 != 0) curve->name = cformat("node %d", n2);
  else curve->name = cformat("node %d", n1);
}

TGenSettings::RefSettings::RefSettings() : curve(std::make_unique<TCurve>()) {
  std::fill(std::begin(values), std::end(values), offset);
  curve->values = values;
  curve->layer = 2;
  curve->pen = TPen{clGray, psSolid, 3};
  curve->name = "Reference";
}

TGenSettings::RefSettings::~RefSettings() = default;

void TGenSettings::RefSettings::updateCurve() {
  if (!data) return;
  const int n = getNumPoints(), h = getPointStep();
  for (int i = 0; i < n; i += h) values[i] = data->mag[i] + offset;
}

TGenSettings::PowerSettings::PowerSettings(TGenSettings* owner) : owner(owner) {
  std::fill(std::begin(weights), std::end(weights), double(getPointStep()) / getNumPoints());
}

TGenSettings::PowerSettings::~PowerSettings() = default;

void TGenSettings::PowerSettings::computeWeights() {
  if (!data || !data->valid) return;
  const int h = getPointStep(), n = getNumPoints();
  const double* f = owner->freq;
  const double* m = data->mag;
  // Only the indexes the stride visits: the last of them takes the weight of
  // the one before it.
  const int last = ((n - 1) / h) * h;
  double sum = 1e-32;
  for (int i = 0; i < last; i += h) {
    weights[i] = m[i] * (f[i + h] - f[i]);
    sum += weights[i];
  }
  weights[last] = last >= h ? weights[last - h] : m[last];
  sum += weights[last];
  for (int i = 0; i < n; i += h) weights[i] /= sum;
}

TGenSettings::PolarSettings::PolarSettings() : curves(std::make_unique<TCurves>()) {
  curves->polar = true;
  curves->layer = 2;
  curves->unit = "dB";
  std::fill(std::begin(freq), std::end(freq), 1000.0);
  for (int i = 0; i < N_ANGLES; ++i) angles[i] = -90 + 2 * i;
  for (int j = 0; j < N_POLAR; ++j) {
    hCurve[j] = std::make_unique<TCurve>(91, 1);
    hCurve[j]->values = values[j];
    hCurve[j]->layer = 2;
    hCurve[j]->pen = TPen{randomCurveColor(), psSolid, 1};
    hCurve[j]->name.clear();
  }
}

void TGenSettings::PolarSettings::assignCurves(TCurves*& plotCurves, const double*& plotAngles) {
  plotCurves = curves.get();
  plotAngles = angles;
  const int n = polar180 ? 181 : 91;
  curves->clear();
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
  curves->autoRange(0, n);
  curves->yMax += 1.0;
  curves->yMin = curves->yMax - 30.0;
}

TGenSettings::TimedomainSettings::TimedomainSettings()
    : curve(std::make_unique<TCurve>(1024, 1)),
      curves(std::make_unique<TCurves>()),
      values(MAX_SAMPLES, 0.0),
      timeAxis(MAX_SAMPLES),
      fftIn(MAX_SAMPLES),
      fftOut(MAX_SAMPLES),
      energy(MAX_SAMPLES / 2, 0.0) {
  curve->values = values.data();
  curve->layer = 2;
  curve->pen = TPen{randomCurveColor(), psSolid, 1};
  curve->name.clear();
  curves->layer = 2;
  for (int i = 0; i < MAX_SAMPLES; ++i) timeAxis[i] = i * 1000.0 / fs;
}

// ---- the settings ----------------------------------------------------------

namespace {
std::string dataFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty()) dir = QDir::homePath() + "/.local/share/Trevum";
  QDir().mkpath(dir);
  return withTrailingSeparator(dir.toStdString());
}

std::string resourceFolder() {
  QString exe = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  return withTrailingSeparator((exe + "/resources").toStdString());
}
}  // namespace

TGenSettings::TGenSettings(TMainFormBase* mainForm)
    : mainForm(mainForm), currentRange(&rangeSets[0]), power(std::make_unique<PowerSettings>(this)) {
  for (int i = 0; i < N_RANGE_SETS; ++i) rangeSets[i].index = i;
  for (int i = 0; i < N_OVERLAYS; ++i) overlays[i] = std::make_unique<OverlaySettings>(i);
  overlays[0]->show = true;
  powerResponseCurve = std::make_unique<TCurve>();
  powerResponseCurve->values = powerResponse;
  powerResponseCurve->layer = 3;
  powerResponseCurve->pen = TPen{clBlack, psSolid, 3};
  powerResponseCurve->name = "Weighted sum";
  std::fill(std::begin(powerResponse), std::end(powerResponse), 1.0);
  for (int i = 0; i < N_PROBES; ++i) voltageProbes[i] = std::make_unique<VoltageSettings>(i);
  programFolder = dataFolder();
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
  if (!std::isfinite(r.fLowW) || ((r.fStep == 0 || r.fStep == 2) && !(r.fLowW > 0))) r.fLowW = 1;

  const int n = r.nPoint;
  const double a = r.fLowW, b = r.fHighW;
  const double c = std::log10(std::fabs(b / a) + 1e-32);
  auto put = [&](int i, double f) {
    freq[i] = f;
    jOmega[i] = {0.0, 6.28318530718 * f};
  };
  switch (r.fStep) {
    case 0:
      for (int i = 0; i < n; ++i) put(i, std::pow(10.0, i * c / (n - 1)) * a);
      break;
    case 1:
      for (int i = 0; i < n; ++i) put(i, a + i * (b - a) / (n - 1));
      break;
    case 2: {
      // The logarithmic part keeps the step of an n-point grid.
      const int q = n / 4, m = n - q;
      for (int i = 0; i < m; ++i) put(i, std::pow(10.0, i * c / (n - 1)) * a);
      const double s = std::pow(10.0, m * c / (n - 1)) * a;
      for (int i = 0; i < q; ++i) put(m + i, s + i * (b - s) / (q - 1));
      break;
    }
    default:
      break;
  }
  setNumPoints(n);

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
  std::string own = programPath(name);
  if (QFileInfo::exists(QString::fromStdString(own))) return own;
  return resourceFolder() + std::string(name);
}

std::string TGenSettings::workingPath(std::string_view name) const {
  const char* env = std::getenv("TREVUM6WORKINGDIR");
  if (env && *env) return withTrailingSeparator(env) + std::string(name);
  return programFolder + std::string(name);
}

double TGenSettings::speedOfSound() const { return 331.0 * std::sqrt(1.0 + tAmbient / 273.0); }

void groupDelayFromPhase(const TGenSettings& s, const double* phase, double* out) {
  groupDelayFromPhase(s.freq, phase, out);
}

}  // namespace trevum
