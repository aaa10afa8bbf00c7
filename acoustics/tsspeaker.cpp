/*
 * Builds a unit's 24 parameters from a table of defaults, ranges and display formats, and
 * re-derives the dependent Thiele/Small parameters after each edit in updateParams, writing only
 * those not marked fixed. The nonlinear model turns memo lines into sorted Bl(x) and Cms(x) tables
 * through memoPairs and storeTable. It fits each table onto a 1000-point excursion grid, then
 * averages the curves over growing symmetric windows around the grid centre. fitBl and fitCms must
 * run before averageCurves, because it reads their curves; averageIndex maps a window width onto
 * those averages.
 */
#include "acoustics/tsspeaker.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "model/componentbase.h"
#include "model/constants.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

// rho·c² of air: Vas in m³ from Sd in m² and Cms in m/N.
constexpr double RHO_C2 = 140000;
// One-sided air-load mass coefficient 8·rho/3.
constexpr double AIR_MASS = 3.15;

// One parameter as its TComp takes it: default value, lower and upper bound, the two print
// formats, the factor paired with the unit text, whether it is optional and whether the schematic
// shows it.
struct ParamRow {
  const char* name;
  const char* unit;
  double val, lo, hi;
  const char* fmt;
  const char* fmtSmall;
  double scale;
  bool opt, shown;
};

// clang-format off
constexpr ParamRow PARAM_TABLE[TTSSpeaker::N_PARAMS] = {
    {"Re", "Ohm", 8.0, 0.01, 10000, "%1.2f", "%1.2f", 1, true, true},
    {"Le", "mH", 0, 0, 1, "%1.4f", "%1.3f", 1000, false, false},
    {"Reb", "Ohm", 1e-12, 0, 10000, "%1.2f", "%1.2f", 1, false, false},
    {"Leb", "mH", 1e-12, 0, 1, "%1.4f", "%1.3f", 1000, false, false},
    {"Ke", "smH", 0, 0, 10, "%1.2f", "%1.2f", 1000, false, false},
    {"fs", "Hz", 50, 1, 100000, "%1.2f", "%1.2f", 1, false, false},
    {"Qms", "", 2.0, 0.01, 100, "%1.3f", "%1.3f", 1, false, false},
    {"Qes", "", 0.5, 0.01, 100, "%1.3f", "%1.3f", 1, false, false},
    {"Qts", "", 0.4, 0.01, 100, "%1.3f", "%1.3f", 1, false, false},
    {"Rms", "Ns/m", 2.0, 0.001, 100, "%1.3f", "%1.3f", 1, true, true},
    {"Mmd", "g", 0.05, 1e-05, 10, "%1.3f", "%1.3f", 1000, true, true},
    {"Mms", "g", 0.055, 1e-05, 10, "%1.3f", "%1.3f", 1000, false, false},
    {"Cms", "um/N", 0.001, -1, 1, "%1.2f", "%1.2f", 1000000, true, true},
    {"LambdaS", "%", 1e-12, -1, 1, "%1.1f", "%1.1f", 100, false, false},
    {"Vas", "l", 0.1, 1e-06, 100, "%1.4f", "%1.4f", 1000, false, false},
    {"Sd", "cm^2", 0.03, 1e-06, 10, "%1.3f", "%1.3f", 10000, false, true},
    {"Bl", "N/A", 9.0, 0.1, 1000, "%1.3f", "%1.2f", 1, true, true},
    {"Pmax", "W", 1e-12, 1, 10000, "%1.1f", "%1.1f", 1, false, false},
    {"Xmax", "mm", 1e-12, 0.001, 1, "%1.1f", "%1.1f", 1000, false, false},
    {"hg", "mm", 1e-12, 0.001, 1, "%1.1f", "%1.1f", 1000, false, false},
    {"lvc", "mm", 1e-12, 0.001, 1, "%1.1f", "%1.1f", 1000, false, false},
    {"Kappa", "", 0.3, 0.001, 1, "%1.3f", "%1.3f", 1, false, false},
    {"Tmin", "msec", 0.01, 1e-05, 1, "%1.3f", "%1.3f", 1000, false, false},
    {"Tmax", "sec", 3.0, 0.1, 100, "%1.2f", "%1.2f", 1, false, false},
};
// clang-format on

// Excursion and value of a memo line; false for a line without a token.
bool memoPair(const std::string& line, double& x, double& v) {
  // Splits on blanks and tabs and stops after the second token, so anything further on the line is
  // ignored: "0.5 1.2 x" gives x = 0.5 and v = 1.2, and a lone token gives v = 0, which memoPairs
  // then skips.
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size() && tokens.size() < 2) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) tokens.emplace_back(std::string_view(line).substr(start, i - start));
  }
  if (tokens.empty()) return false;
  x = parseDouble(tokens[0]);
  v = tokens.size() > 1 ? parseDouble(tokens[1]) : 0;
  return true;
}

}  // namespace

// ---- the unit ----

TTSSpeaker::TTSSpeaker(TComponentBase* o, int) : nonLin(std::make_unique<NonLinModel>()), owner(o) {
  initParams();
  fileName = "*.unt";
}

// Starts from the defaults, which loadUnt then replaces with what the file holds.
TTSSpeaker::TTSSpeaker(TComponentBase* o, const std::string& path) : TTSSpeaker(o, 0) { loadUnt(path); }

TTSSpeaker::~TTSSpeaker() = default;

void TTSSpeaker::initParams() {
  for (int i = 0; i < N_PARAMS; ++i) {
    const ParamRow& r = PARAM_TABLE[i];
    params[std::size_t(i)] = std::make_unique<TComp>(owner, 5, r.name, r.val, r.lo, r.hi, r.fmt, r.fmtSmall, r.unit, r.scale);
    params[std::size_t(i)]->opt = r.opt;
    params[std::size_t(i)]->showOnSchematic = r.shown;
  }
  manufacturer = "Enter brand here";
  model = "Enter model here";
  fileName = "*.unt";
  loaded = false;
  dualVc = false;
  next = nullptr;
  modified = false;
  vcHeatIncrement = 0;
  vcHeatCoeff = 0.0039;
  vcHeatKperW = 0;
  creepModel = 0;
  acDelay = 0;
  autoCompute = true;
  // Without an owner the measured-response data gets no main form; its name is cleared so no
  // response file is named yet.
  hf.data = std::make_unique<TData>(owner ? owner->mainForm() : nullptr, 0);
  hf.data->fName.clear();
}

// Each case derives, from the edited parameter, the others tied to it through ω = 2π·fs; set skips
// fixed parameters, so later steps read the kept value instead. C is |Cms| floored at 1e-8, so a
// zero or negative Cms still gives finite roots and divisions.
void TTSSpeaker::updateParams(int i) {
  auto v = [this](int k) { return params[std::size_t(k)]->val; };
  auto set = [this](int k, double x) {
    if (!params[std::size_t(k)]->fixed) params[std::size_t(k)]->val = x;
  };
  auto omega = [&] { return TWO_PI * v(FS); };
  // The air-load mass 3.15·a³ with a = √(Sd/π): Sd = 0.03 gives a ≈ 0.0977 and a mass of about
  // 0.0029.
  auto airMass = [&] { return AIR_MASS * std::pow(std::sqrt(v(SD) * ONE_OVER_PI), 3); };
  // Qes 0.5 and Qms 2 give 1/(2 + 0.5) = 0.4, the default Qts.
  auto qts = [&] { return 1.0 / (1.0 / v(QES) + 1.0 / v(QMS)); };
  auto fsOf = [&](double c) { return 1.0 / (TWO_PI * std::sqrt(c * v(MMS))); };
  double C = std::max(1e-8, std::fabs(v(CMS)));
  // Steps shared by the mass and compliance cases.
  auto qFromMass = [&] {
    set(QMS, omega() * v(MMS) / v(RMS));
    set(QES, omega() * v(MMS) * v(RE) / sqr(v(BL)));
    set(QTS, qts());
  };
  // Set by the cases that re-derive Bl from Re, Mms and Qes once the Qs have settled.
  bool final = false;

  switch (i) {
    case RE:
      set(BL, std::sqrt(v(RE) * omega() * v(MMS) / v(QES)));
      set(QES, omega() * v(MMS) * v(RE) / sqr(v(BL)));
      set(QTS, qts());
      break;
    // A new fs keeps the compliance C and moves Mms to match. In each later pair (Qes then Re, Qms
    // then Rms) one side is computed from the other, so when the first is fixed the second follows
    // from it.
    case FS:
      set(MMS, 1.0 / (sqr(omega()) * C));
      set(MMD, 1.0 / (C * sqr(omega())) - airMass());
      set(CMS, 1.0 / (sqr(omega()) * v(MMS)));
      set(VAS, RHO_C2 * sqr(v(SD)) / (sqr(omega()) * v(MMS)));
      set(QES, omega() * v(MMS) * v(RE) / sqr(v(BL)));
      set(RE, sqr(v(BL)) * v(QES) / (omega() * v(MMS)));
      set(QMS, omega() * v(MMS) / v(RMS));
      set(RMS, omega() * v(MMS) / v(QMS));
      set(QTS, qts());
      final = true;
      break;
    case QMS:
      set(QTS, qts());
      set(RMS, omega() * v(MMS) / v(QMS));
      break;
    case QES:
      set(QTS, qts());
      final = true;
      break;
    case QTS:
      set(QMS, 1.0 / std::max(0.01, 1.0 / v(QTS) - 1.0 / v(QES)));
      if (v(QES) > 1e-6 && v(QTS) > 1e-6 && v(QTS) != v(QES))
        set(QES, 1.0 / std::max(0.01, 1.0 / v(QTS) - 1.0 / v(QMS)));
      set(RMS, omega() * v(MMS) / v(QMS));
      final = true;
      break;
    case RMS:
      set(QMS, v(MMS) * omega() / v(RMS));
      // Qts is refreshed only while both Qs are positive.
      if (v(QES) > 1e-6 && v(QMS) > 1e-6) set(QTS, qts());
      break;
    case MMD:
    case MMS:
      // Mmd and Mms differ by the air-load mass, so the one not edited is derived. fs then follows
      // from the kept C, and Cms from that fs gives C back.
      if (i == MMD)
        set(MMS, airMass() + v(MMD));
      else
        set(MMD, v(MMS) - airMass());
      set(FS, fsOf(C));
      set(CMS, 1.0 / (sqr(omega()) * v(MMS)));
      set(QMS, omega() * v(MMS) / v(RMS));
      set(RMS, omega() * v(MMS) / v(QMS));
      set(QES, omega() * v(MMS) * v(RE) / sqr(v(BL)));
      set(QTS, qts());
      final = true;
      break;
    case CMS:
      set(MMS, 1.0 / (sqr(omega()) * C));
      set(MMD, v(MMS) - airMass());
      set(FS, fsOf(C));
      set(VAS, RHO_C2 * sqr(v(SD)) * v(CMS));
      qFromMass();
      break;
    case VAS:
      set(CMS, v(VAS) / (RHO_C2 * sqr(v(SD))));
      // Refreshed because Cms has just changed, and the fs and Mms below need the new compliance.
      C = std::max(1e-8, std::fabs(v(CMS)));
      set(FS, fsOf(C));
      set(MMS, 1.0 / (C * sqr(omega())));
      set(MMD, v(MMS) - airMass());
      set(VAS, RHO_C2 * sqr(v(SD)) * v(CMS));
      qFromMass();
      break;
    case SD:
      set(VAS, RHO_C2 * sqr(v(SD)) * v(CMS));
      set(FS, fsOf(C));
      set(CMS, v(VAS) / (RHO_C2 * sqr(v(SD))));
      set(MMS, 1.0 / (C * sqr(omega())));
      set(MMD, v(MMS) - airMass());
      qFromMass();
      break;
    case BL:
      set(QES, omega() * v(MMS) * v(RE) / sqr(v(BL)));
      set(QTS, qts());
      break;
    default:
      break;
  }
  // Bl = √(Re·ω·Mms/Qes), the inverse of Qes = ω·Mms·Re/Bl².
  if (final) set(BL, std::sqrt(v(RE) * omega() * v(MMS) / v(QES)));
  modified = true;
}

// ---- the nonlinear tables ----

TTSSpeaker::NonLinModel::NonLinModel() {
  // Excursions −100 to 99.8 in steps of 0.2; index 500 is zero, the centre averageCurves uses.
  for (int i = 0; i < GRID; ++i) xGrid[std::size_t(i)] = i * 0.2 - 100;
  blCurve.fill(1.0);
  cmsCurve.fill(1.0);
}

namespace {
// The memo's pairs, each value scaled by `scaled` and kept when in range.
template <class F>
std::vector<std::pair<double, double>> memoPairs(const std::vector<std::string>& lines, F&& scaled) {
  std::vector<std::pair<double, double>> pairs;
  for (const std::string& l : lines) {
    double x, v;
    // A line without a token or with a zero value is dropped before scaling. A pair is kept when
    // |x| < 200, 0 < v < 100 and the table is not yet full.
    if (!memoPair(l, x, v) || v == 0) continue;
    v = scaled(v);
    if (x > -200 && x < 200 && v > 0 && v < 100 && pairs.size() < std::size_t(TTSSpeaker::NonLinModel::MAX_TABLE))
      pairs.emplace_back(x, v);
  }
  return pairs;
}
}  // namespace

bool TTSSpeaker::NonLinModel::setBlTable(const std::vector<std::string>& lines) {
  // Relative values are multiplied by the nominal: blNominal 9 and a memo value of 0.8 give 7.2.
  auto pairs = memoPairs(lines, [this](double v) { return relBl_0 ? v * blNominal : v; });
  blValid = !pairs.empty();
  // With no surviving pair the old count stays, but blValid is cleared and fitBl then draws the
  // nominal.
  if (blValid) n_Bl_user = storeTable(pairs, xBl, blUser);
  fitBl();
  averageCurves();
  return true;
}

bool TTSSpeaker::NonLinModel::setCmsTable(const std::vector<std::string>& lines) {
  // invCms reads each value as a stiffness and inverts it; the result is scaled by the nominal
  // when relative, otherwise by 0.001, so 1.5 becomes 0.0015.
  auto pairs = memoPairs(lines, [this](double v) { return (invCms ? 1.0 / v : v) * (relCms_0 ? cmsNominal : 0.001); });
  cmsValid = !pairs.empty();
  if (cmsValid) n_Cms_user = storeTable(pairs, xCms, cmsUser);
  fitCms();
  averageCurves();
  return true;
}

int TTSSpeaker::NonLinModel::storeTable(std::vector<std::pair<double, double>>& pairs, Table& xs, Table& vs) {
  // A stable sort keeps memo order among equal excursions, so the check below keeps the first of
  // them.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  int n = 0;
  for (const auto& [x, v] : pairs) {
    if (n >= MAX_TABLE) break;
    if (n > 0 && !(x > xs[std::size_t(n - 1)])) continue;
    xs[std::size_t(n)] = x;
    vs[std::size_t(n)] = v;
    ++n;
  }
  return n;
}

// Bl(x) interpolates the table and runs straight to zero beyond its ends. The first two points'
// slope, extended left, gives xLow, and the last two give xHigh. Points (−5, 8) and (−4, 9) have
// slope 1, so xLow = −5 − 8 = −13.
void TTSSpeaker::NonLinModel::fitBl() {
  const int n = std::clamp(n_Bl_user, 0, MAX_TABLE);
  xLow = -1000;
  if (n >= 2) {
    const double s = (blUser[1] - blUser[0]) / (xBl[1] - xBl[0]);
    // Only a rising left end reaches zero; otherwise −1000 stays as no crossing.
    if (s > 0) xLow = xBl[0] - blUser[0] / s;
  }
  xHigh = 1000;
  if (n >= 2) {
    const std::size_t a = std::size_t(n - 2), b = std::size_t(n - 1);
    const double t = (blUser[b] - blUser[a]) / (xBl[b] - xBl[a]);
    if (t < 0) xHigh = xBl[b] - blUser[b] / t;
  }
  // With one crossing the other is mirrored about zero: xHigh 12 alone gives xLow −12 and
  // halfWidth 12. With neither, halfWidth keeps its previous value.
  if (xLow > -1000 && xHigh < 1000) {
    halfWidth = (xHigh - xLow) / 2;
  } else if (xHigh < 1000) {
    halfWidth = xHigh;
    xLow = -halfWidth;
  } else if (xLow > -1000) {
    halfWidth = -xLow;
    xHigh = halfWidth;
  }
  // Without a valid table Bl is flat at the nominal; the bounds above still come from the stored
  // count.
  if (n <= 0 || !blValid) {
    blCurve.fill(blNominal);
    return;
  }
  // The walk starts on the segment from (xLow, 0) to the first table point.
  double x0 = xLow, b0 = 0, x1 = xBl[0], b1 = blUser[0];
  int k = 0;  // the table point the segment ends at; n: (xHigh, 0)
  for (int g = 0; g < GRID; ++g) {
    const double x = xGrid[std::size_t(g)];
    // Moves on to the next segment once the rising grid passes the current end; past the last
    // point the segment ends at (xHigh, 0).
    if (x > x1 && k < n) {
      x0 = x1;
      b0 = b1;
      ++k;
      x1 = k < n ? xBl[std::size_t(k)] : xHigh;
      b1 = k < n ? blUser[std::size_t(k)] : 0;
    }
    double b;
    // Bl is zero outside [xLow, xHigh]. Equal segment ends take b0, which avoids a division by
    // zero.
    if (x > xHigh || x < xLow)
      b = 0;
    else if (x0 == x1)
      b = b0;
    else
      b = b0 + (b1 - b0) * (x - x0) / (x1 - x0);
    blCurve[std::size_t(g)] = b;
  }
}

// Interpolates in stiffness 1/Cms between table points and holds the end values beyond the table;
// the held ends are then extrapolated below. Compliances 1e-3 and 5e-4 (stiffness 1000 and 2000)
// give stiffness 1500 halfway, so Cms ≈ 6.67e-4.
void TTSSpeaker::NonLinModel::fitCms() {
  const int n = std::clamp(n_Cms_user, 0, MAX_TABLE);
  if (n <= 0 || !cmsValid) {
    // The 1e-12 keeps a zero nominal from giving a zero compliance.
    cmsCurve.fill(cmsNominal + 1e-12);
    return;
  }
  const double first = xCms[0], last = xCms[std::size_t(n - 1)];
  double x0 = first, s0 = 1.0 / cmsUser[0], x1 = first, s1 = s0;
  int k = 0;
  // The stiffness extrapolated outward can cross zero: it is held at 1 % of
  // the table's softest point or more, so the compliance stays positive and finite.
  double softest = s0;
  for (int j = 0; j < n; ++j) softest = std::min(softest, 1.0 / cmsUser[std::size_t(j)]);
  const double floor = 0.01 * softest;
  for (int g = 0; g < GRID; ++g) {
    const double x = xGrid[std::size_t(g)];
    if (x > x1 && k + 1 < n) {
      x0 = x1;
      s0 = s1;
      ++k;
      x1 = xCms[std::size_t(k)];
      s1 = 1.0 / cmsUser[std::size_t(k)];
    }
    double c;
    if (x < first) {
      c = cmsUser[0];
    } else if (x > last) {
      c = cmsUser[std::size_t(n - 1)];
    } else {
      const double t = x1 == x0 ? 0 : (x - x0) / (x1 - x0);
      c = 1.0 / ((1 - t) * s0 + t * s1);
    }
    cmsCurve[std::size_t(g)] = c;
  }
  auto extrapolated = [floor](double near, double far) {
    // The stiffness repeats its last step: near 1500 and far 1000 give 2000.
    const double s = 2.0 / near - 1.0 / far;
    return 1.0 / (std::isfinite(s) && s > floor ? s : floor);
  };
  // Works outward from the centre, so each grid point beyond the table uses the two points just
  // inward of it, which are already extrapolated.
  for (int g = GRID / 2; g < GRID; ++g)
    if (xGrid[std::size_t(g)] > last)
      cmsCurve[std::size_t(g)] = extrapolated(cmsCurve[std::size_t(g - 1)], cmsCurve[std::size_t(g - 2)]);
  for (int g = GRID / 2; g >= 0; --g)
    if (xGrid[std::size_t(g)] < first)
      cmsCurve[std::size_t(g)] = extrapolated(cmsCurve[std::size_t(g + 1)], cmsCurve[std::size_t(g + 2)]);
}

// Index k holds the mean over the 2k+1 grid points centred on index 500, built as running sums: k
// = 1 averages indices 499, 500 and 501.
void TTSSpeaker::NonLinModel::averageCurves() {
  constexpr std::size_t mid = GRID / 2;
  blAvg[0] = blCurve[mid];
  cmsAvg[0] = cmsCurve[mid];
  double b = blCurve[mid], c = cmsCurve[mid];
  for (std::size_t k = 1; k < std::size_t(AVERAGES); ++k) {
    // The grid ends at index 999, one short of +100 mm: the last window reuses it.
    const std::size_t hi = std::min(mid + k, std::size_t(GRID - 1));
    b += blCurve[mid - k] + blCurve[hi];
    c += cmsCurve[mid - k] + cmsCurve[hi];
    blAvg[k] = b / double(2 * k + 1);
    cmsAvg[k] = c / double(2 * k + 1);
  }
}

int TTSSpeaker::NonLinModel::averageIndex(double d) {
  // Zero, negative and NaN widths all give 0, since !(d > 0) holds for each; 3.7 gives 3 and 700
  // gives 500.
  if (!(d > 0)) return 0;
  if (d >= AVERAGES - 1) return AVERAGES - 1;
  return int(d);
}

}  // namespace trevum
