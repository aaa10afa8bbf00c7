/*
 * Loads a measured response from a text file onto the project's frequency grid and answers for any
 * listening direction. load finds the file and reads it through readLine. It interpolates each
 * section on a logarithmic frequency axis, either into the on-axis values or into a new off-axis
 * set. sortOffAxis then orders both lists by angle, and updateDisplay derives the level and phase
 * arrays that responseAt interpolates between. After reset or a read, each list starts with an
 * angle-0 head, and the off-axis sets of a level file are divided by the on-axis values read
 * before them.
 */
#include "model/data.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "model/gensettings.h"
#include "model/mainformbase.h"
#include "platform/numtext.h"
#include "platform/paths.h"
#include "platform/textfile.h"

namespace trevum {

namespace {
constexpr const char* SECTION_MARK = "## EXTENDED DATA ##";

// a / b, or a unchanged when b is 0 (a reference point that never got data).
std::complex<double> divideBy(std::complex<double> a, std::complex<double> b) {
  return (b.real() == 0 && b.imag() == 0) ? a : a / b;
}

// The two angles after "OFF AXIS"; false for a section line that starts no set.
bool offAxisAngles(std::string_view line, double& h, double& v) {
  std::size_t k = line.find("OFF AXIS");
  if (k == std::string_view::npos) return false;
  // Steps over the eight characters of "OFF AXIS". Spaces, tabs and commas may separate the
  // numbers, so "OFF AXIS 30, 0" gives h = 30, v = 0.
  k += 8;
  auto skip = [&] {
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t' || line[k] == ',')) ++k;
  };
  std::size_t used = 0;
  skip();
  h = parseDouble(line.substr(k), &used);
  if (used == 0) return false;
  k += used;
  skip();
  v = parseDouble(line.substr(k), &used);
  if (used == 0) return false;
  if (!std::isfinite(h) || !std::isfinite(v)) return false;
  return !(h == 0 && v == 0);
}
}  // namespace

TData::TDataOffAxis::TDataOffAxis(TData* owner, double angle) : angle(angle), owner(owner) {}

void TData::TDataOffAxis::updateDisplay() {
  const int n = getNumPoints(), h = getPointStep();
  for (int i = 0; i < n; i += h) {
    // The angle-0 head reads as 0 dB and 0°, which responseAt turns into a unity factor.
    if (angle == 0) {
      mag[i] = 0;
      phase[i] = 0;
    } else {
      mag[i] = levelDb(std::abs(values[i]));
      phase[i] = phaseDeg(values[i].real(), values[i].imag());
    }
  }
}

TData::TData(TMainFormBase* mainForm, int kind, const std::string&) : mainForm(mainForm), kind(std::uint8_t(kind)) {
  reset();
}

TData::~TData() { clearLists(); }

void TData::clearLists() {
  for (TDataOffAxis** head : {&offAxisH, &offAxisV}) {
    TDataOffAxis* s = *head;
    while (s) {
      TDataOffAxis* next = s->next;
      delete s;
      s = next;
    }
    *head = nullptr;
  }
}

void TData::reset() {
  const int h = getPointStep();
  // Only every pointStep-th index is set, with values at unity. New angle-0 heads are made, so
  // neither list is empty.
  for (int i = 0; i < MAX_POINTS; i += h) {
    mag[i] = 0;
    phase[i] = 0;
    values[i] = {1.0, 0.0};
  }
  flat = valid = splSmoooth = dShape = 0;
  fName = "*.txt";
  clearLists();
  offAxisH = new TDataOffAxis(this, 0);
  offAxisV = new TDataOffAxis(this, 0);
  hasOffAxis = hasH = hasV = 0;
}

bool TData::readLine(TextFile& f, double& frequency, double& magnitude, double& phaseRad, std::string& line) {
  frequency = 1;
  magnitude = 1;
  phaseRad = 0;
  // When the previous file line is used up, the next one is read. A line longer than MAX_LINE
  // comes out in pieces, each parsed as a line of its own. At end of file the buffer and line are
  // emptied and true is returned.
  if (rawPos_ >= raw_.size()) {
    rawPos_ = 0;
    if (!f.readLine(raw_)) {
      raw_.clear();
      line.clear();
      return true;
    }
  }
  line.assign(raw_, rawPos_, MAX_LINE);
  rawPos_ += line.size();
  // A section line is handed back with the default fields, for load to inspect.
  if (line.rfind(SECTION_MARK, 0) == 0) return false;

  double field[3] = {frequency, magnitude, phaseRad};
  std::size_t k = 0;
  // Up to three whitespace-separated fields are read. A missing one keeps its default and anything
  // after the third is ignored, so "1000 85" gives 1000 Hz, 85 and phase 0.
  for (int j = 0; j < 3; ++j) {
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
    if (k >= line.size()) break;
    std::size_t end = line.find_first_of(" \t", k);
    if (end == std::string::npos) end = line.size();
    field[j] = parseDouble(std::string_view(line).substr(k, end - k));
    k = end;
  }
  // A blank line has no first field: frequency 0, so it is no data.
  frequency = line.find_first_not_of(" \t") == std::string::npos ? 0 : field[0];
  magnitude = field[1];
  phaseRad = field[2] * (1.0 / 180.0) * 3.14159265359;
  // "inf" and "nan" parse as numbers but are no data.
  if (!std::isfinite(frequency) || !std::isfinite(magnitude) || !std::isfinite(phaseRad)) frequency = 0;
  // Levels are capped at 200 only for kind 0. Both kinds are floored at −200.
  if (kind == 0 && magnitude > 200) magnitude = 200;
  if (magnitude < -200) magnitude = -200;
  return false;
}

void TData::load(const std::string& name) {
  if (!name.empty()) fName = name;
  const TGenSettings* settings = mainForm ? mainForm->currentSettings() : nullptr;
  const double* grid = settings ? settings->freq : nullptr;

  // A name with '*' is a placeholder and names no file.
  std::unique_ptr<TextFile> f;
  // The file is tried under its name, then as withSlashes gives it, then as its bare file name in
  // the project folder. If that last one opens, its path replaces fName.
  if (fName.find('*') == std::string::npos) {
    f = TextFile::openRead(fName);
    if (!f) {
      std::string slashed = withSlashes(fName);
      if (slashed != fName) f = TextFile::openRead(slashed);
    }
    if (!f && fName.size() > 1 && mainForm) {
      std::string folder = mainForm->currentProjectFolder();
      if (!folder.empty()) {
        std::string there = joinPath(folder, fileNameOf(fName));
        f = TextFile::openRead(there);
        if (f) fName = there;
      }
    }
  }

  valid = 0;
  // Reading needs both an open file and the current settings' grid. An open file without a grid
  // reads nothing and leaves valid at 0.
  if (f && grid) {
    clearLists();
    offAxisH = new TDataOffAxis(this, 0);
    offAxisV = new TDataOffAxis(this, 0);
    TDataOffAxis* tailH = offAxisH;
    TDataOffAxis* tailV = offAxisV;
    int countH = 1, countV = 1;
    hasOffAxis = 0;
    raw_.clear();
    rawPos_ = 0;

    const int n = getNumPoints();
    std::complex<double>* target = values;
    int i = 0;
    double fp = 0, mp = 0, pp = 0;
    double fr, m, p;
    std::string line;

    auto computePoint = [&](int k) {
      std::complex<double> v;
      // fp == 0 means no earlier line in this section, so grid points below the first frequency
      // take this line's value. A level in dB becomes the amplitude 10^(m/20).
      if (fp == 0) {
        if (kind == 0) {
          double a = std::pow(10.0, 0.05 * m);
          v = {a * std::cos(p), a * std::sin(p)};
          if (hasOffAxis) v = divideBy(v, values[k]);
        } else {
          v = {m * std::cos(p), m * std::sin(p)};
        }
      } else {
        // The grid point's position between the previous and the current line on a log axis: fp =
        // 100, fr = 1000 and a grid point at 316.2 give t = 0.5. Level files interpolate in dB
        // before converting.
        double t = (std::log(grid[k]) - std::log(fp)) / (std::log(fr) - std::log(fp));
        t = minOf(maxOf(t, 0.0), 1.0);
        double a = (1 - t) * mp + t * m;
        if (kind == 0) a = std::pow(10.0, 0.05 * a);
        // Across a sign change the nearer line's phase is taken.
        double ph = pp * p > 0 ? (1 - t) * pp + t * p : (t >= 0.5 ? p : pp);
        v = {a * std::cos(ph), a * std::sin(ph)};
        if (kind == 0 && hasOffAxis) v = divideBy(v, values[k]);
      }
      target[k] = v;
    };
    // Points the section did not reach take the last point it wrote.
    auto fillRest = [&] {
      if (!target || i < 1 || i >= n) return;
      for (int k = i; k < n; ++k) target[k] = target[i - 1];
    };

    while (!readLine(*f, fr, m, p, line)) {
      if (line.find(SECTION_MARK) != std::string::npos) {
        double h, v;
        if (!offAxisAngles(line, h, v)) continue;
        fillRest();
        hasOffAxis = 1;
        // A positive h puts the set in the horizontal list under h. Any other h puts it in the
        // vertical list under v.
        const bool horizontal = h > 0;
        int& count = horizontal ? countH : countV;
        TDataOffAxis*& tail = horizontal ? tailH : tailV;
        if (count < MAX_OFF_AXIS_SETS) {
          TDataOffAxis* set = new TDataOffAxis(this, horizontal ? h : v);
          tail->next = set;
          tail = set;
          ++count;
          target = set->values;
        } else {
          target = nullptr;  // beyond what a list holds: the section is dropped
        }
        i = 0;
        fp = mp = pp = 0;
        continue;
      }
      // Lines without a usable frequency are skipped, and so is every line of a dropped section.
      if (!(fr > 0) || !target) continue;
      // Every grid point below this line's frequency is computed from this line and the previous
      // one. The last grid point is never computed here and comes from fillRest.
      while (fr > grid[i] && i < n - 1) {
        computePoint(i);
        ++i;
      }
      fp = fr;
      mp = m;
      pp = p;
    }
    fillRest();
    raw_.clear();
    rawPos_ = 0;
    valid = 1;
  } else if (!f && mainForm) {
    mainForm->addMissingFile(fName);
  }

  // A file that is missing or has no grid leaves unity on-axis values, and the off-axis lists stay
  // as they were.
  if (!valid) {
    const int n = getNumPoints(), h = getPointStep();
    for (int k = 0; k < n; k += h) values[k] = {1.0, 0.0};
  }
  sortOffAxis();
  updateDisplay();
}

void TData::updateDisplay() {
  const int n = getNumPoints(), h = getPointStep();
  if (kind == 0) {
    for (int i = 0; i < n; i += h) {
      mag[i] = levelDb(std::abs(values[i]));
      phase[i] = phaseDeg(values[i].real(), values[i].imag());
    }
  } else if (kind == 1) {
    for (int i = 0; i < n; i += h) {
      mag[i] = std::sqrt(sqr(values[i].real() + 1e-12) + sqr(values[i].imag()));
      phase[i] = phaseDeg(values[i].real(), values[i].imag());
    }
  }
  hasH = offAxisH != nullptr;
  hasV = offAxisV != nullptr;
  for (TDataOffAxis* head : {offAxisH, offAxisV})
    for (TDataOffAxis* s = head; s; s = s->next) s->updateDisplay();
}

void TData::sortOffAxis() {
  if (!hasOffAxis) return;
  std::vector<TDataOffAxis*> sets;
  for (TDataOffAxis** head : {&offAxisH, &offAxisV}) {
    sets.clear();
    for (TDataOffAxis* s = *head; s; s = s->next) sets.push_back(s);
    if (sets.empty()) continue;
    // Equal angles keep their file order.
    std::stable_sort(sets.begin(), sets.end(),
                     [](const TDataOffAxis* a, const TDataOffAxis* b) { return a->angle < b->angle; });
    // Relinking in sorted order can put the angle-0 head after negative angles, so the list then
    // starts at its lowest angle.
    for (std::size_t k = 0; k + 1 < sets.size(); ++k) sets[k]->next = sets[k + 1];
    sets.back()->next = nullptr;
    *head = sets.front();
  }
}

std::complex<double> TData::responseAt(int index, double angleH, double angleV) const {
  if (index < 0 || index >= MAX_POINTS) return {1.0, 0.0};
  if (!hasOffAxis) return values[index];

  auto factor = [index](const TDataOffAxis* head, double a, bool present) -> std::complex<double> {
    if (!head) return {1.0, 0.0};
    // A list without negative angles is taken as symmetric.
    if (a < 0 && head->angle >= 0) a = -a;
    // Angle 0, or a list marked absent, leaves the response unchanged. Other angles are wrapped
    // into −180..180.
    if (a == 0 || !present) return {1.0, 0.0};
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    const TDataOffAxis* lo = nullptr;
    const TDataOffAxis* hi = head;
    // lo ends as the last set below a and hi as the first set at or above it. Below the lowest
    // set, that set is used alone; above the highest, the highest is used. Sets at 0° and 30° with
    // a = 10 give w = 1/3.
    while (hi && a > hi->angle) {
      lo = hi;
      hi = hi->next;
    }
    double w = 1;
    if (!lo) lo = hi = head;
    else if (!hi) hi = lo;
    else w = (a - lo->angle) / (hi->angle - lo->angle);
    double p0 = lo->phase[index], p1 = hi->phase[index];
    // A jump of over 300° between neighbours counts as a wrap, so 170° and −170° interpolate
    // through 180°.
    if (p1 - p0 > 300) p1 -= 360;
    else if (p1 - p0 < -300) p1 += 360;
    const double P = (1 - w) * p0 + w * p1;
    const double L = (1 - w) * lo->mag[index] + w * hi->mag[index];
    const double r = std::pow(10.0, 0.05 * L), th = P * 3.14159265359 / 180.0;
    return {r * std::cos(th), r * std::sin(th)};
  };
  return values[index] * factor(offAxisH, angleH, hasH) * factor(offAxisV, angleV, hasV);
}

}  // namespace trevum
