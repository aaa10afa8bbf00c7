/*
 * Computes and stores the parts of a channel block: a high-pass section, a low-pass section and a
 * row of EQ bands. A section turns its type and frequency into biquad stages from the device's
 * tables, and a band turns its settings into one stage. The block evaluates each active part at
 * shared unit delays and multiplies it into its crossover or equaliser record. Each part writes
 * and reads its own named sub-block, and the block lists the active parts for the report and
 * symbol texts. Free helpers snap and step values on device grids.
 */
#include "devices/xoeq.h"

#include <algorithm>
#include <cmath>

#include "model/constants.h"
#include "model/grammar.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

// A frequency or Q from a file: only a finite value above 0 is taken (0
// makes a stage infinite).
bool readPositive(std::string& line, std::string_view key, double& target) {
  // Returns true whenever the key is read, even if the value is rejected; a value of 0 leaves the
  // target unchanged but still ends an || chain.
  double v = target;
  if (!readDouble(line, key, v)) return false;
  if (std::isfinite(v) && v > 0) target = v;
  return true;
}

}  // namespace

// Walks a table that ends at 0 and keeps the closest entry. For the table {20, 25, 31.5, 0}, v =
// 27 gives 25. If no entry lies within 100000 of v, the result is `first`.
double nearestEntry(const double* table, double v, double first) {
  double best = first, distance = 100000;
  for (const double* e = table; *e != 0; ++e)
    if (std::fabs(v - *e) < distance) {
      best = *e;
      distance = std::fabs(v - *e);
    }
  return best;
}

// For example, -3.25 becomes trunc(32.5 + 0.5) / 10 = 3.3, and the sign is put back to give -3.3.
// -0.04 rounds to 0 and returns +0, not -0.
double snapTenth(double g, double lo, double hi) {
  g = std::clamp(g, lo, hi);
  // Divided rather than multiplied by 0.1: the nearest double to the decimal.
  const double r = std::trunc(10 * std::fabs(g) + 0.5) / 10;
  return g < 0 && r != 0 ? -r : r;
}

double stepRatio(double v, bool up, double c, double lo, double hi) {
  return up ? std::min(hi, v * c) : std::max(lo, v / c);
}

// Adds or subtracts d and stays within [lo, hi].
double stepLinear(double v, bool up, double d, double lo, double hi) {
  return up ? std::min(hi, v + d) : std::max(lo, v - d);
}

// ---------------------------------------------------------------------------
// Sections

TXOEQSection::TXOEQSection(const TXOEQDevice& d, TActiveComponent* o, const char* n)
    : device(d), name(n), response(MAX_POINTS, {1.0, 0.0}), owner(o) {}

// Type 0 and any type past the device's list yield no stages. Otherwise the type's Bessel rows for
// the section's direction give the stages at its frequency.
std::vector<TBiquad> TXOEQSection::stages() const {
  const TCData& d = current();
  if (d.xoType <= 0 || d.xoType >= device.xoTypeCount) return {};
  const TBesselRows& b = device.bessel[d.xoType];
  return crossoverStages(device.xoTypes[d.xoType], lowPass ? b.lowPass : b.highPass, lowPass, d.freq,
                         device.sampleRate, false);
}

void TXOEQSection::computeResponse(const cplx* jOmega) {
  evaluateStages(response.data(), jOmega, device.sampleRate, stages());
}

void TXOEQSection::computeResponseAt(const cplx* zInv) { evaluateStagesAt(response.data(), zInv, stages()); }

void TXOEQSection::save(TextFile& f) const {
  const TCData& d = current();
  f.line("    %s", name);
  f.line("    {");
  f.line("     freq_=%1.9e", d.freq);
  f.line("     optFreq=%d", int(optFreq));
  f.line("     xoType=%d", int(d.xoType));
  f.line("    }");
}

void TXOEQSection::load(std::string& line, TextFile& f) {
  if (line.find(name) == std::string::npos) return;
  TCData& d = current();
  readSubBlock(line, f, [&](std::string& l) {
    std::uint8_t type = 0;
    if (readIndex(l, "xoType", type, device.xoTypeCount, 0)) {
      d.xoType = std::int8_t(type);
      return;
    }
    readPositive(l, "freq_", d.freq) || readBool(l, "optFreq", optFreq);
  });
}

// ---------------------------------------------------------------------------
// Bands

TXOEQBand::TXOEQBand(const TXOEQDevice& d, TActiveComponent* o, const char* n)
    : device(d), response(MAX_POINTS, {1.0, 0.0}), name(n), owner(o) {}

// With shelfShift, the centre is moved up by √2 for a low shelf and down by √2 for a high shelf.
TBiquad TXOEQBand::stage() const {
  const TCData& d = current();
  double w0 = TWO_PI * d.freq / device.sampleRate;
  if (device.shelfShift && d.eqType == 0) w0 *= std::sqrt(2.0);
  if (device.shelfShift && d.eqType == 2) w0 /= std::sqrt(2.0);
  const TStageTrig t = stageTrig(w0, false);
  const double alpha = t.s / (device.alphaQ * d.Q);
  // Gain is in dB over 40, so 6 dB gives A ≈ 1.41.
  const double A = std::pow(10.0, d.gain / 40);
  if (d.eqType == 1) return cookbookPeaking(t.c, alpha, A);
  // A 12 dB slope (eqSlope 1) passes 1.0 to shelfBeta; any other slope passes 0.5.
  const double beta = shelfBeta(A, d.eqSlope == 1 ? 1.0 : 0.5);
  return d.eqType == 0 ? cookbookLowShelf(t.s, t.c, A, beta) : cookbookHighShelf(t.s, t.c, A, beta);
}

// An off band evaluates an empty span of stages.
void TXOEQBand::computeResponse(const cplx* jOmega) {
  const TBiquad b = stage();
  evaluateStages(response.data(), jOmega, device.sampleRate, std::span<const TBiquad>(&b, current().on ? 1 : 0));
}

void TXOEQBand::computeResponseAt(const cplx* zInv) {
  const TBiquad b = stage();
  evaluateStagesAt(response.data(), zInv, std::span<const TBiquad>(&b, current().on ? 1 : 0));
}

// Each value is written under its key, one per line, inside a block opened by the band's name.
void TXOEQBand::save(TextFile& f) const {
  const TCData& d = current();
  f.line("    %s", name);
  f.line("    {");
  f.line("     freq_=%1.9e", d.freq);
  f.line("     Q_=%1.9e", d.Q);
  f.line("     gain_=%1.9e", d.gain);
  f.line("     optFreq=%d", int(optFreq));
  f.line("     optQ=%d", int(optQ));
  f.line("     optGain=%d", int(optGain));
  f.line("     eqType=%d", int(d.eqType));
  f.line("     eqSlope=%d", int(d.eqSlope));
  f.line("     on_=%d", int(d.on));
  f.line("    }");
}

// Every loaded line reaches every part, and a part reads the block only if the line contains its
// name. The || chain stops at the first key that matches.
void TXOEQBand::load(std::string& line, TextFile& f) {
  if (line.find(name) == std::string::npos) return;
  TCData& d = current();
  readSubBlock(line, f, [&](std::string& l) {
    readPositive(l, "freq_", d.freq) || readPositive(l, "Q_", d.Q) || readFinite(l, "gain_", d.gain) ||
        readBool(l, "optFreq", optFreq) || readBool(l, "optQ", optQ) || readBool(l, "optGain", optGain) ||
        readIndex(l, "eqType", d.eqType, 3, 1) || readIndex(l, "eqSlope", d.eqSlope, 2, 0) ||
        readBool(l, "on_", d.on);
  });
}

// ---------------------------------------------------------------------------
// The block

TXOEQBlock::TXOEQBlock(int t, int s, TGenFilter* p, const TDspChannelKind& kind, const TXOEQDevice& device,
                       bool tightLowPassFc)
    : TDspChannelBlock(t, s, p, kind, {&crossover, &equaliser}),
      device_(device),
      tightLowPassFc_(tightLowPassFc),
      zInv_(MAX_POINTS) {
  // Binds the channel's gain, delay and switches to the current slot of data.
  bindChannel(&data.current());
}

// Only slot 1 is stored; any other index does nothing. restoreValues follows the same rule.
void TXOEQBlock::storeValues(int i) {
  if (i != 1) return;
  lp_->storeValues(i);
  hp_->storeValues(i);
  for (TXOEQBand* b : bands_) b->storeValues(i);
  data.store(i);
}

void TXOEQBlock::restoreValues(int i) {
  if (i != 1) return;
  lp_->restoreValues(i);
  hp_->restoreValues(i);
  for (TXOEQBand* b : bands_) b->restoreValues(i);
  data.restore(i);
}

// Only the first n grid points are multiplied, where n is capped at MAX_POINTS.
void TXOEQBlock::computeParts(const cplx* jOmega) {
  const int n = std::min(getNumPoints(), MAX_POINTS);
  // One unit delay per grid point serves every section and band.
  unitDelays(zInv_.data(), jOmega, device_.sampleRate);
  for (TXOEQSection* s : {lp_, hp_}) {
    // A section of type 0 contributes nothing to the crossover product.
    if (s->current().xoType == 0) continue;
    s->computeResponseAt(zInv_.data());
    multiplyInto(crossover.H, s->response.data(), n);
  }
  // Off bands are skipped, so the equaliser product holds only the bands that are on.
  for (TXOEQBand* b : bands_) {
    if (!b->current().on) continue;
    b->computeResponseAt(zInv_.data());
    multiplyInto(equaliser.H, b->response.data(), n);
  }
}

namespace {
// Rows are eqType 0–2 and columns are the 6 and 12 dB slopes. Both parametric columns are the same
// text.
constexpr const char* BAND_KINDS[3][2] = {
    {"Lo sh EQ 6dB/oct", "Lo sh EQ 12dB/oct"},
    {"Parametric EQ", "Parametric EQ"},
    {"Hi sh EQ 6dB/oct", "Hi sh EQ 12dB/oct"},
};
}  // namespace

// Lists the HP section, then LP, then each band that is on, with two report lines and two symbol
// lines per part. A symbol line is flagged only while optimizing and when one of that part's opt
// flags is set.
void TXOEQBlock::partLines(std::vector<std::string>& report, std::vector<TValueLine>& symbol) const {
  const bool optimizing = isOptimizing();
  for (const TXOEQSection* s : {hp_, lp_}) {
    const TXOEQSection::TCData& d = s->current();
    if (d.xoType <= 0 || d.xoType >= device_.xoTypeCount) continue;
    const char* kind = s->lowPass ? "LP" : "HP";
    const char* type = device_.xoTypes[d.xoType].name;
    const std::string f = freqText(d.freq);
    report.push_back(cformat(" %s %s", kind, type));
    // tightLowPassFc_ drops the spaces around "=" on the low-pass line only.
    report.push_back((s->lowPass && tightLowPassFc_ ? "  fc=" : "  fc = ") + f);
    symbol.push_back({cformat("%s %s", kind, type)});
    symbol.push_back({" fc=" + f, optimizing && s->optFreq});
  }
  for (const TXOEQBand* b : bands_) {
    const TXOEQBand::TCData& d = b->current();
    if (!d.on) continue;
    // An eqType past 2 is listed as a high shelf.
    const std::string kind = BAND_KINDS[std::min<int>(d.eqType, 2)][d.eqSlope == 1 ? 1 : 0];
    const std::string f = freqText(d.freq);
    const bool bell = d.eqType == 1;
    report.push_back(" " + kind);
    report.push_back(bell ? cformat("  fo = %s, gain = %2.1fdB, Q = %2.2f", f, d.gain, d.Q)
                          : cformat("  fo = %s, gain = %2.1fdB", f, d.gain));
    symbol.push_back({kind});
    symbol.push_back({bell ? cformat(" fo=%s, Gain=%2.1fdB, Q=%2.2f", f, d.gain, d.Q)
                           : cformat(" fo=%s, Gain=%2.1fdB", f, d.gain),
                      optimizing && (b->optFreq || b->optGain || b->optQ)});
  }
}

// Parts are written in the order LP, HP, then the bands. Loading does not depend on this order,
// since each part finds its block by name.
void TXOEQBlock::saveParts(TextFile& f) const {
  lp_->save(f);
  hp_->save(f);
  for (const TXOEQBand* b : bands_) b->save(f);
}

void TXOEQBlock::loadParts(std::string& line, TextFile& f) {
  lp_->load(line, f);
  hp_->load(line, f);
  for (TXOEQBand* b : bands_) b->load(line, f);
}

}  // namespace trevum
