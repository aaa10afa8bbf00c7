/*
 * Holds the DriveRack models' names, the two grid families, and the rules that snap frequency, Q
 * and gain onto them. setRanges picks the family from data[0].model, then fills the cells' ranges,
 * steps and probes and records the family and Q table that the snap functions read afterwards. The
 * crossover sections turn their current values into digital stages, correcting Bessel types by
 * direction; the bands give one shelf or bell stage, or none when flat. Both evaluate their stages
 * into `response` and save and load their values as a named sub-block.
 */
#include "devices/driverack.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "model/constants.h"
#include "model/globals.h"
#include "model/grammar.h"

namespace trevum {

const char* const DRIVERACK_MODEL_NAMES[DRIVERACK_MODEL_COUNT] = {
    "480 Drive Rack", "481 Drive Rack", "482 Drive Rack", "240 Drive Rack",
    "241 Drive Rack", "260 Drive Rack", "221i Drive Rack",
};

// Eighteen values from 0.2 to 16, then the terminating 0.
const double DRIVERACK_Q_TABLE_A[19] = {0.2,  0.26, 0.33, 0.43, 0.56, 0.73, 0.94, 1.22, 1.57, 2.03,
                                        2.63, 3.41, 4.41, 5.41, 7.38, 9.55, 12.4, 16,   0};
// The tenth value is the device's own 0.305.
const double DRIVERACK_Q_TABLE_B[41] = {0.105, 0.119, 0.135, 0.154, 0.175, 0.2,    0.227, 0.258, 0.294, 0.305, 0.381,
                                        0.433, 0.493, 0.561, 0.638, 0.726, 0.826,  0.939, 1.068, 1.215, 1.381, 1.573,
                                        1.789, 2.035, 2.315, 2.633, 2.996, 3.408,  3.876, 4.41,  5.016, 5.706, 6.491,
                                        7.384, 8.4,   9.555, 10.869, 12.364, 14.065, 16,  0};

namespace {

// In driveRackSnapFreq the last row whose `above` is strictly below f supplies the start of the
// series; family A with f = 700 starts from 200, because 700 > 500 but not > 1250.
constexpr TDriveRackFamily::Anchor ANCHORS_A[] = {
    {0, 20}, {100, 50}, {200, 100}, {500, 200}, {1250, 500}, {3150, 1250}, {8000, 3150},
};
constexpr TDriveRackFamily::Anchor ANCHORS_B[] = {
    {0, 19.68626640460736}, {125, 62.5},  {250, 125},   {315, 250},    {500, 315},   {630, 500},
    {1000, 630},            {2000, 1000}, {4000, 2000}, {8000, 4000}, {16000, 8000},
};

// Ratio of neighbouring Q grid entries on average: the Q field's arrow-key step.
double qRatio(const double* table) {
  // Counts the entries before the terminator, then takes the geometric mean ratio
  // (last/first)^(1/(n-1)); table A gives 80^(1/17), about 1.29. It needs at least two entries and
  // a nonzero first one.
  int n = 0;
  while (table[n] != 0) ++n;
  return std::pow(table[n - 1] / table[0], 1.0 / (n - 1));
}

// Gain stays within ±12 dB on 0.5 dB steps, and the optimizer's probe is scaled by 2 for both Q
// and gain.
constexpr double GAIN_LIMIT = 12, GAIN_STEP = 0.5, PROBE = 2;

}  // namespace

const TDriveRackFamily DRIVERACK_FAMILY_A = {
    20, 20000, 1.0594630943593, 0.2, 16, DRIVERACK_Q_TABLE_A, ANCHORS_A, int(std::size(ANCHORS_A)),
};
const TDriveRackFamily DRIVERACK_FAMILY_B = {
    19.7, 20159, 1.02930223664349, 0.105, 16, DRIVERACK_Q_TABLE_B, ANCHORS_B, int(std::size(ANCHORS_B)),
};

const TDriveRackFamily* driveRackFamily(int model) {
  if (model >= 0 && model <= 4) return &DRIVERACK_FAMILY_A;
  if (model == 5 || model == 6) return &DRIVERACK_FAMILY_B;
  return nullptr;
}

double driveRackSnapFreq(double f, const TDriveRackFamily& fam) {
  f = std::clamp(f, fam.freqMin, fam.freqMax);
  // Row 0 applies whatever f is, so s always starts at an anchor.
  double s = fam.anchors[0].anchor;
  for (int k = 1; k < fam.anchorCount; ++k)
    if (f > fam.anchors[k].above) s = fam.anchors[k].anchor;
  const double r = fam.freqStep;
  double best = 1000, result = 1.0;
  // Walks the series s, s·r, s·r², … while s < f·r and keeps the member nearest to f; family A
  // with f = 20 starts at 20, takes it with distance 0, then stops at 20·r. A strict < keeps the
  // earlier member on a tie.
  while (f * r > s) {
    if (std::fabs(s - f) < best) {
      best = std::fabs(s - f);
      result = s;
    }
    s *= r;
  }
  // When the loop never runs, result stays 1.0, and this clamp turns it into freqMin.
  return std::clamp(result, fam.freqMin, fam.freqMax);
}

bool driveRackFreqOnGrid(double f, const TDriveRackFamily& fam) {
  if (!std::isfinite(f)) return false;
  // Within the inputs of one anchor row the rule is a monotone staircase, so
  // its results there are exactly the snaps of the inputs nearest to f.
  for (int k = 0; k < fam.anchorCount; ++k) {
    double lo = fam.freqMin, hi = fam.freqMax;
    // A row applies only above its threshold, so its inputs start at the next double past it.
    if (k > 0) lo = std::max(lo, std::nextafter(fam.anchors[k].above, HUGE_VAL));
    if (k + 1 < fam.anchorCount) hi = std::min(hi, fam.anchors[k + 1].above);
    // Skips a row whose input range lies wholly outside freqMin .. freqMax.
    if (lo > hi) continue;
    // Snapping f clamped into the row's inputs: if that gives f back within a relative 1e-9, the
    // rule produces f.
    if (std::fabs(driveRackSnapFreq(std::clamp(f, lo, hi), fam) - f) <= 1e-9 * std::fabs(f)) return true;
  }
  return false;
}

// With step 0.5, g = -0.25 gives trunc(1.0) = 1, hence -0.5; g = -0.2 gives trunc(0.9) = 0, hence
// +0; g = 20 is first clamped to 12.
double driveRackSnapGain(double g, double limit, double step) {
  const bool negative = g < 0;
  const double m = std::trunc(std::fabs(std::clamp(g, -limit, limit)) / step + 0.5) * step;
  // A magnitude that rounds to 0 is +0, never -0.
  return negative && m != 0 ? -m : m;
}

// ---------------------------------------------------------------------------
// Cells and their grids

TDriveRack::TDriveRack(TActiveComponent* owner) : family_(&DRIVERACK_FAMILY_A) {
  // Both records get the owner, since copyFrom never copies it.
  data[0].owner = data[1].owner = owner;
  setRanges();
}

void TDriveRack::setRanges() {
  const TDriveRackFamily* fam = driveRackFamily(data[0].model);
  // A model outside 0..6 leaves family_, qTable and every range as they were.
  if (!fam) return;
  family_ = fam;
  TCData& d = data[0];
  d.freq.min = fam->freqMin;
  d.freq.max = fam->freqMax;
  d.freq.step = fam->freqStep;
  d.Q.min = fam->qMin;
  d.Q.max = fam->qMax;
  d.Q.probe = PROBE;
  d.Q.step = qRatio(fam->qTable);
  d.gain.min = -GAIN_LIMIT;
  d.gain.max = GAIN_LIMIT;
  d.gain.probe = PROBE;
  d.gain.step = GAIN_STEP;
  qTable = fam->qTable;
}

void TDriveRack::snapFreq() { data[0].freq.val = driveRackSnapFreq(data[0].freq.val, *family_); }

void TDriveRack::settleFreq() {
  if (!driveRackFreqOnGrid(data[0].freq.val, *family_)) snapFreq();
}

// The nearest entry of the Q grid, after clamping to the cell's range; the strict < keeps the
// earlier entry on a tie, and 0.1 remains only for an empty table.
void TDriveRack::snapQ() {
  TDriveRackC& q = data[0].Q;
  const double v = std::clamp(q.val, q.min, q.max);
  double best = 100000, result = 0.1;
  for (const double* e = qTable; *e != 0; ++e)
    if (std::fabs(*e - v) < best) {
      best = std::fabs(*e - v);
      result = *e;
    }
  q.val = result;
}

void TDriveRack::snapGain() {
  TDriveRackC& g = data[0].gain;
  // The gain range is symmetric; its step never 0 once the ranges are set.
  g.val = driveRackSnapGain(g.val, g.max, g.step);
}

// With x = 0.1, a frequency of 1000 goes up to 1100 or down to about 909.1, held within min and
// max.
void TDriveRack::stepFreq(bool up, double x) {
  TDriveRackC& c = data[0].freq;
  const double k = 1 + x;
  c.val = up ? std::min(c.val * k, c.max) : std::max(c.val / k, c.min);
}

void TDriveRack::stepQ(bool up, double x) {
  TDriveRackC& c = data[0].Q;
  // The probe scales x: with probe 2 and x = 0.1, the factor is 1.2.
  const double k = 1 + c.probe * x;
  c.val = up ? std::min(c.val * k, c.max) : std::max(c.val / k, c.min);
}

void TDriveRack::stepGain(bool up, double x) {
  TDriveRackC& c = data[0].gain;
  // Additive, in dB: with probe 2 and x = 0.1, the gain moves by 0.2 dB.
  c.val = up ? std::min(c.val + x * c.probe, c.max) : std::max(c.val - x * c.probe, c.min);
}

void TDriveRack::TCData::copyFrom(const TCData& from) {
  freq.val = from.freq.val;
  gain.val = from.gain.val;
  Q.val = from.Q.val;
  xoType = from.xoType;
  eqType = from.eqType;
  eqSlope = from.eqSlope;
}

void TDriveRack::storeValues(int i) { data.store(i); }

void TDriveRack::restoreValues(int i) {
  // Any index other than 1 restores nothing.
  if (i != 1) return;
  data.restore(i);
  setRanges();
}

// ---------------------------------------------------------------------------
// Sections and bands

const TDriveRackXOType DRIVERACK_XO_TYPES[DRIVERACK_XO_TYPE_COUNT] = {
    {"Off", 0, 0, {}, false},
    {"BS 6", 1, 0, {}, true},
    {"BS 12", 2, 1, {{1.272, 0.58}}, false},
    {"BS 18", 3, 1, {{1.38, 0.81}}, true},
    {"BS 24", 4, 2, {{1.43, 0.52}, {1.603, 0.81}}, false},
    {"BW 6", 1, 0, {}, true},
    {"BW 12", 2, 1, {{1, 0.707}}, false},
    {"BW 18", 3, 1, {{1, 1.0}}, true},
    {"BW 24", 4, 2, {{1, 0.541}, {1, 1.307}}, false},
    {"L-R 12", 2, 1, {{1, 0.5}}, false},
    {"L-R 24", 4, 2, {{1, 0.707}, {1, 0.707}}, false},
    {"L-R 36", 6, 3, {{1, 0.579}, {1, 0.705}, {1, 1.235}}, false},
    {"L-R 48", 8, 4, {{1, 0.541}, {1, 1.307}, {1, 0.541}, {1, 1.307}}, false},
};

const double DRIVERACK_SHELF_SLOPES[DRIVERACK_SLOPE_COUNT] = {0.25, 0.375, 0.5, 0.75, 1.0};

namespace {

// The Bessel types' stage frequency above 1000 Hz: c0, c1, c2 by type (2..4),
// direction (0 low-pass, 1 high-pass) and stage.
constexpr double BESSEL_CORRECTION[3][2][2][3] = {
    {{{-0.01035944858754, 1.02719822960424, -0.00853188835561}, {}},
     {{0.01367361814443, 0.91591532746643, 0.12762342352428}, {}}},
    {{{-0.01447467326425, 1.04670905261389, -0.03696822891463}, {}},
     {{0.01835537003549, 0.87929428079986, 0.17603397237553}, {}}},
    {{{-0.01610430256673, 1.05586809028445, -0.02338575682323},
      {-0.01708752962878, 1.00747557227021, 0.07037600900605}},
     {{0.02086655801825, 0.84654683335266, 0.20626103245769}, {0.02507447979184, 0.85002307344322, 0.2379293951946}}},
};

}  // namespace

TDriveRackXO::TDriveRackXO(TActiveComponent* o, const char* n)
    : TDriveRack(o), name(n), response(MAX_POINTS, {1.0, 0.0}), owner(o) {}

std::vector<TBiquad> TDriveRackXO::stages() const {
  const TCData& d = current();
  // An xoType past the table gives no stages.
  if (d.xoType >= DRIVERACK_XO_TYPE_COUNT) return {};
  // Types 2..4 ("BS 12" .. "BS 24") take the correction rows for their direction, index 0 low-pass
  // and 1 high-pass; every other type passes null.
  const bool bessel = d.xoType >= 2 && d.xoType <= 4;
  return crossoverStages(DRIVERACK_XO_TYPES[d.xoType], bessel ? BESSEL_CORRECTION[d.xoType - 2][lowPass ? 0 : 1] : nullptr,
                         lowPass, d.freq.val, DRIVERACK_SAMPLE_RATE, true);
}

void TDriveRackXO::computeResponse(const std::complex<double>* jOmega) {
  evaluateStages(response.data(), jOmega, DRIVERACK_SAMPLE_RATE, stages());
}

// Writes only freq.val, freq.opt and xoType, the same three keys that load reads back.
void TDriveRackXO::save(TextFile& f) const {
  const TCData& d = current();
  f.line("    %s", name);
  f.line("    {");
  f.line("     freq.val=%1.9e", d.freq.val);
  f.line("     freq.opt=%d", int(d.freq.opt));
  f.line("     xoType=%d", int(d.xoType));
  f.line("    }");
}

void TDriveRackXO::load(std::string& line, TextFile& f) {
  // A substring match: any line that contains the name starts the sub-block.
  if (line.find(name) == std::string::npos) return;
  TCData& d = current();
  readSubBlock(line, f, [&](std::string& l) {
    // The || chain stops at the first reader that returns true, so each line sets at most one
    // field.
    readFinite(l, "freq.val", d.freq.val) || readBool(l, "freq.opt", d.freq.opt) ||
        readIndex(l, "xoType", d.xoType, DRIVERACK_XO_TYPE_COUNT, 0);
  });
}

TDriveRackEQ::TDriveRackEQ(TActiveComponent* o, const char* n)
    : TDriveRack(o), response(MAX_POINTS, {1.0, 0.0}), name(n), owner(o) {}

// Types 0 low shelf, 1 bell and 2 high shelf; above 2, or at exactly 0 dB, the band is flat.
bool TDriveRackEQ::flat() const { return current().gain.val == 0 || current().eqType > 2; }

TBiquad TDriveRackEQ::stage() const {
  if (flat()) return {};
  const TCData& d = current();
  const TStageTrig t = stageTrig(TWO_PI * d.freq.val / DRIVERACK_SAMPLE_RATE, true);
  // A = 10^(gain/40), so +6 dB gives A ≈ 1.413.
  const double A = std::pow(10.0, d.gain.val / 40);
  // The bell takes its bandwidth term as sin/(2Q); the shelves take beta from A and the slope,
  // with an eqSlope past the table falling back to the last slope, 1.0.
  if (d.eqType == 1) return cookbookPeaking(t.c, toSingle(t.s / (2 * d.Q.val)), A);
  const double beta = shelfBeta(A, DRIVERACK_SHELF_SLOPES[std::min<int>(d.eqSlope, DRIVERACK_SLOPE_COUNT - 1)]);
  return d.eqType == 0 ? cookbookLowShelf(t.s, t.c, A, beta) : cookbookHighShelf(t.s, t.c, A, beta);
}

void TDriveRackEQ::computeResponse(const std::complex<double>* jOmega) {
  // A flat band has no stage at all, so its response is exactly 1.
  const TBiquad b = stage();
  // Even when flat, stage() returns a passing biquad, but the span is then empty.
  evaluateStages(response.data(), jOmega, DRIVERACK_SAMPLE_RATE, std::span<const TBiquad>(&b, flat() ? 0 : 1));
}

void TDriveRackEQ::snap() {
  // Frequency first, through settleFreq, so a value that is already on the grid stays put; Q and
  // gain always snap.
  settleFreq();
  snapQ();
  snapGain();
}

void TDriveRackEQ::save(TextFile& f) const {
  const TCData& d = current();
  f.line("    %s", name);
  f.line("    {");
  f.line("     freq.val=%1.9e", d.freq.val);
  f.line("     Q.val=%1.9e", d.Q.val);
  f.line("     gain.val=%1.9e", d.gain.val);
  f.line("     freq.opt=%d", int(d.freq.opt));
  f.line("     Q.opt=%d", int(d.Q.opt));
  f.line("     gain.opt=%d", int(d.gain.opt));
  f.line("     eqType=%d", int(d.eqType));
  f.line("     eqSlope=%d", int(d.eqSlope));
  f.line("    }");
}

void TDriveRackEQ::load(std::string& line, TextFile& f) {
  if (line.find(name) == std::string::npos) return;
  TCData& d = current();
  readSubBlock(line, f, [&](std::string& l) {
    // The eqType line is read into this local so that no later reader takes it, and its value is
    // dropped.
    std::uint8_t type = 0;
    readFinite(l, "freq.val", d.freq.val) || readFinite(l, "Q.val", d.Q.val) ||
        readFinite(l, "gain.val", d.gain.val) || readBool(l, "freq.opt", d.freq.opt) ||
        readBool(l, "Q.opt", d.Q.opt) || readBool(l, "gain.opt", d.gain.opt) ||
        readIndex(l, "eqType", type, 3, 0) ||
        readIndex(l, "eqSlope", d.eqSlope, DRIVERACK_SLOPE_COUNT, 2);
  });
  // The kind is the block's to assign.
  d.eqType = 0;
}

}  // namespace trevum
