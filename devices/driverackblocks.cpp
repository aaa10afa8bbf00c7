/*
 * Builds two DriveRack channel blocks on the shared channel block: a crossover output with a
 * low-pass and a high-pass section, and an equaliser with nine parametric and thirty-one graphic
 * bands. On each compute, a block's computeParts multiplies the responses of its active sections
 * into part_, and the base multiplies part_ into the total. applyModel copies the block's model
 * into every section, sets the sections' ranges and calls snapToDevice. load runs applyModel after
 * the base has read the file, so values read from disk end up on the device grids. storeValues and
 * restoreValues act only on slot 1; they forward to each section and then to the block's own
 * record pair.
 */
#include "devices/driverackblocks.h"

#include <algorithm>
#include <cmath>

#include "model/componentarray.h"
#include "model/constants.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

// Limit in dB used by both the snap and the probe step, so the gain never leaves -20..+20.
constexpr double BLOCK_GAIN_LIMIT = 20;

// A model from a file outside 0..6 has no grid: it reads as model 0.
bool readModel(std::string& line, std::uint8_t& model) {
  int v = 0;
  // Returns false when the line holds some other key, so the caller's chain of readers goes on to
  // the next key.
  if (!readInt(line, "driveRackModel", v)) return false;
  model = v >= 0 && v < DRIVERACK_MODEL_COUNT ? std::uint8_t(v) : 0;
  return true;
}

// A byte key whose value must lie in 0..count-1; others read as 0.
bool readMode(std::string& line, std::string_view key, std::uint8_t& mode, int count) {
  return readIndex(line, key, mode, count, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// What both DriveRack blocks share

TDriveRackBlock::TDriveRackBlock(int t, int s, TGenFilter* p, const char* window)
    : TDspChannelBlock(t, s, p, {window, DRIVERACK_TOP_FREQUENCY, false, true}, {&part_}) {}

// Works on the record bound by bindChannel, so the kind's constructor must bind before anything
// snaps.
void TDriveRackBlock::snapGain() { channel().gain = driveRackSnapGain(channel().gain, BLOCK_GAIN_LIMIT, 0.5); }

void TDriveRackBlock::stepGain(bool up, double x) {
  double& g = channel().gain;
  // No grid here: stepping up 0.5 from 19.8 gives 20, and stepping up 0.3 from 0 gives 0.3.
  // snapAfterRun puts the value back on the 0.5 dB grid once the optimizer run ends.
  g = up ? std::min(g + x, BLOCK_GAIN_LIMIT) : std::max(g - x, -BLOCK_GAIN_LIMIT);
}

void TDriveRackBlock::saveKind(TextFile& f) const { f.line("    driveRackModel=%d", int(channel().model)); }

bool TDriveRackBlock::loadKind(std::string& line) { return readModel(line, channel().model); }

void TDriveRackBlock::load(TextFile& f) {
  // The base reads the model and the sections first. applyModel must follow, or the ranges and
  // snaps would still belong to the model the block had before loading.
  TDspChannelBlock::load(f);
  applyModel();
}

// ---------------------------------------------------------------------------
// Crossover output

TDriveRackXOComponent::TDriveRackXOComponent(int s, TGenFilter* p)
    : TDriveRackBlock(COMP_DRIVERACK_XO, s, p, "TDriveRack260o"),
      lp(std::make_unique<TDriveRackXO>(this, "LPFilter")),
      hp(std::make_unique<TDriveRackXO>(this, "HPFilter")) {
  // Must come before snapGain, compute or any other use of channel(), which would otherwise go
  // through a null pointer.
  bindChannel(&data.current());
  lp->lowPass = true;
  nickName = cformat("Drive Rack XO %d", num);
  updateCurveNames();
  layout();
  // Its +1 dB from the start: the curves and the window show what the block
  // computes with before anything else recomputes it.
  if (const TGenSettings* s = settings()) compute(s->jOmega);
}

TDriveRackXOComponent::~TDriveRackXOComponent() = default;

TComponentBase* makeDriveRackXOComponent(int, TGenFilter* project) {
  return new TDriveRackXOComponent(COMPONENT_SCALE, project);
}

void TDriveRackXOComponent::storeValues(int i) {
  // Any slot other than 1 is ignored.
  if (i < 1 || i > 1) return;
  lp->storeValues(i);
  hp->storeValues(i);
  data.store(i);
}

void TDriveRackXOComponent::restoreValues(int i) {
  if (i < 1 || i > 1) return;
  lp->restoreValues(i);
  hp->restoreValues(i);
  data.restore(i);
}

void TDriveRackXOComponent::applyModel() {
  for (TDriveRackXO* s : {lp.get(), hp.get()}) {
    // Each section takes its model from record 0 of the block. Ranges are set before the snap so
    // values are clamped to the new model's ranges.
    s->current().model = data[0].model;
    s->setRanges();
  }
  snapToDevice();
}

void TDriveRackXOComponent::snapToDevice() {
  snapGain();
  lp->snap();
  hp->snap();
}

void TDriveRackXOComponent::computeParts(const cplx* jOmega) {
  // Capped at MAX_POINTS because part_ and the section responses hold that many points.
  const int n = std::min(getNumPoints(), MAX_POINTS);
  for (TDriveRackXO* s : {lp.get(), hp.get()}) {
    // A section whose type is 0 is off. Because the base filled part_ with 1 beforehand, skipping
    // it leaves that section as unity.
    if (s->current().xoType == 0) continue;
    s->computeResponse(jOmega);
    multiplyInto(part_.H, s->response.data(), n);
  }
}

void TDriveRackXOComponent::partLines(std::vector<std::string>& report, std::vector<TValueLine>& symbol) const {
  const bool optimizing = isOptimizing();
  // The report lists the high-pass section before the low-pass one. An out-of-range type is
  // skipped so the lookup in DRIVERACK_XO_TYPES stays inside the table.
  for (const TDriveRackXO* s : {hp.get(), lp.get()}) {
    const TDriveRack::TCData& d = s->current();
    if (d.xoType == 0 || d.xoType >= DRIVERACK_XO_TYPE_COUNT) continue;
    const char* kind = s->lowPass ? "LP" : "HP";
    const char* type = DRIVERACK_XO_TYPES[d.xoType].name;
    report.push_back(cformat(" %s %s", kind, type));
    // The centre frequency is printed with no decimals, so 80.4 Hz shows as "80Hz".
    report.push_back(cformat("  fc = %2.0fHz", d.freq.val));
    symbol.push_back({cformat("%s %s", kind, type)});
    // The line is bold only during optimisation and only when this section's frequency is one of
    // the optimised values.
    symbol.push_back({cformat(" fc=%2.0fHz", d.freq.val), optimizing && d.freq.opt});
  }
}

void TDriveRackXOComponent::saveParts(TextFile& f) const {
  lp->save(f);
  hp->save(f);
}

void TDriveRackXOComponent::loadParts(std::string& line, TextFile& f) {
  // Each line the base did not consume goes to both sections in turn.
  lp->load(line, f);
  hp->load(line, f);
}

// ---------------------------------------------------------------------------
// Equaliser

namespace {

// Each row here is one graphic band's centre in Hz. CENTRES_28 is CENTRES_31 without 20, 25 and
// 20000 Hz.
constexpr double CENTRES_31[31] = {20,   25,   31.5, 40,   50,   63,   80,    100,   125,   160,   200,
                                   250,  315,  400,  500,  630,  800,  1000,  1250,  1600,  2000,  2500,
                                   3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
constexpr double CENTRES_28[28] = {31.5, 40,   50,   63,   80,   100,  125,  160,  200,   250,   315,   400,   500,  630,
                                   800,  1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000};
constexpr double CENTRES_15[15] = {25, 40, 63, 100, 160, 250, 400, 630, 1000, 1600, 2500, 4000, 6300, 10000, 16000};

// Indexed by eqSlope. bandKind clamps the index to the last entry.
constexpr const char* SLOPE_NAMES[DRIVERACK_SLOPE_COUNT] = {"3dB/oct", "4.5dB/oct", "6dB/oct", "9dB/oct",
                                                            "12dB/oct"};

// "Lo sh EQ 6dB/oct", "Parametric EQ", "Hi sh EQ 12dB/oct".
std::string bandKind(const TDriveRack::TCData& d) {
  // Type 1 is a bell, 0 a low shelf, and every other value a high shelf. For example, type 2 with
  // slope 9 gives "Hi sh EQ 12dB/oct".
  if (d.eqType == 1) return "Parametric EQ";
  const char* slope = SLOPE_NAMES[std::min<int>(d.eqSlope, DRIVERACK_SLOPE_COUNT - 1)];
  return cformat(d.eqType == 0 ? "Lo sh EQ %s" : "Hi sh EQ %s", slope);
}

}  // namespace

TGeqCentres driveRackGeqCentres(int model) {
  // Only models 5 and 6 use the shorter tables. Every other value, including negative or unknown
  // ones, gets all 31 centres.
  if (model == 5) return {CENTRES_28, 28};
  if (model == 6) return {CENTRES_15, 15};
  return {CENTRES_31, 31};
}

TDriveRackEQComponent::TDriveRackEQComponent(int s, TGenFilter* p)
    : TDriveRackBlock(COMP_DRIVERACK_EQ, s, p, "TDriveRack260i") {
  bindChannel(&data.current());
  for (int k = 0; k < PEQ_COUNT; ++k) peq[k] = std::make_unique<TDriveRackEQ>(this, cformat("PEQ%d", k + 1).c_str());
  for (int k = 0; k < GEQ_COUNT; ++k) {
    geq[k] = std::make_unique<TDriveRackEQ>(this, cformat("GEQ%02d", k + 1).c_str());
    // Every graphic band starts on the 31-band centres with Q 10. applyModel then overwrites the
    // centres covered by the model's table.
    geq[k]->current().freq.val = CENTRES_31[k];
    geq[k]->current().Q.val = 10;
  }
  nickName = cformat("DriveRack EQ %d", num);
  // Runs before updateCurveNames and layout so the band kinds and centres are set first.
  applyModel();
  updateCurveNames();
  layout();
}

TDriveRackEQComponent::~TDriveRackEQComponent() = default;

TComponentBase* makeDriveRackEQComponent(int, TGenFilter* project) {
  return new TDriveRackEQComponent(COMPONENT_SCALE, project);
}

void TDriveRackEQComponent::storeValues(int i) {
  if (i < 1 || i > 1) return;
  for (auto& b : peq) b->storeValues(i);
  for (auto& b : geq) b->storeValues(i);
  data.store(i);
}

void TDriveRackEQComponent::restoreValues(int i) {
  if (i < 1 || i > 1) return;
  for (auto& b : peq) b->restoreValues(i);
  for (auto& b : geq) b->restoreValues(i);
  data.restore(i);
}

void TDriveRackEQComponent::applyModel() {
  const int m = data[0].model;
  auto setUp = [m](TDriveRackEQ& b) {
    // Every band starts as a bell in both records. The shelves below are then set only in the
    // current record.
    b.data[0].eqType = b.data[1].eqType = 1;
    b.current().model = std::uint8_t(m);
    b.setRanges();
  };
  for (auto& b : peq) setUp(*b);
  for (auto& b : geq) setUp(*b);
  // Record 0 is forced to prePost 1 and type 0, which also leaves graphicMode false. Only four
  // parametric bands are reported.
  data[0].eqPrePost = 1;
  data[0].eqType = 0;
  bandsInUse = 4;

  bool lowShelf = false, highShelf = false;
  // Models 0..2 read eqMode480, models 3..4 read the separate low and high 240 modes, and any
  // higher model reads eqMode260. For example, model 5 with eqMode260 = 2 turns peq[0] into a low
  // shelf and leaves peq[3] a bell.
  if (m <= 2) {
    lowShelf = highShelf = data[0].eqMode480 == 2 || data[0].eqMode480 == 3;
  } else if (m <= 4) {
    lowShelf = data[0].eqMode240Lo == 1;
    highShelf = data[0].eqMode240Hi == 1;
  } else {
    lowShelf = data[0].eqMode260 == 2 || data[0].eqMode260 == 3;
    highShelf = data[0].eqMode260 == 1 || data[0].eqMode260 == 3;
  }
  // The shelves sit on the first and the fourth of the four bands in use.
  if (lowShelf) peq[0]->current().eqType = 0;
  if (highShelf) peq[3]->current().eqType = 2;
  // Bands beyond the model's table keep the centres they had.
  const TGeqCentres c = driveRackGeqCentres(m);
  // With model 6, geq[0..14] take the 15 centres.
  for (int k = 0; k < c.count; ++k) geq[k]->current().freq.val = c.centres[k];
  snapToDevice();
}

void TDriveRackEQComponent::snapToDevice() {
  snapGain();
  for (auto& b : peq) b->snap();
  // Graphic bands snap only their gain, since their centre and Q are fixed.
  for (auto& b : geq) b->snapGain();
}

int TDriveRackEQComponent::graphicBandsInUse() const {
  // The clamp keeps the count inside geq, whatever the table holds.
  return std::clamp(driveRackGeqCentres(data[0].model).count, 0, GEQ_COUNT);
}

void TDriveRackEQComponent::computeParts(const cplx* jOmega) {
  const int n = std::min(getNumPoints(), MAX_POINTS);
  // Every parametric band counts, also those beyond bandsInUse.
  for (auto& b : peq) {
    // A band at 0 dB gain is not computed or multiplied in, so it leaves part_ unchanged.
    if (b->current().gain.val == 0) continue;
    b->computeResponse(jOmega);
    multiplyInto(part_.H, b->response.data(), n);
  }
}

void TDriveRackEQComponent::partLines(std::vector<std::string>& report, std::vector<TValueLine>& symbol) const {
  const bool optimizing = isOptimizing();
  // Only the first bandsInUse bands are reported, clamped to 0..9.
  for (int k = 0; k < std::clamp(bandsInUse, 0, PEQ_COUNT); ++k) {
    const TDriveRack::TCData& d = peq[k]->current();
    if (d.gain.val == 0) continue;
    const std::string kind = bandKind(d);
    const bool bell = d.eqType == 1;
    report.push_back(" " + kind);
    // Bells also report Q. Shelves report only frequency and gain.
    report.push_back(bell ? cformat("  fo = %2.0fHz, gain = %2.1fdB, Q = %2.2f", d.freq.val, d.gain.val, d.Q.val)
                          : cformat("  fo = %2.0fHz, gain = %2.1fdB", d.freq.val, d.gain.val));
    symbol.push_back({kind});
    symbol.push_back({bell ? cformat(" fo=%2.0fHz, Gain=%2.1fdB, Q=%2.2f", d.freq.val, d.gain.val, d.Q.val)
                           : cformat(" fo=%2.0fHz, Gain=%2.1fdB", d.freq.val, d.gain.val),
                      optimizing && (d.freq.opt || d.gain.opt || d.Q.opt)});
  }
}

void TDriveRackEQComponent::saveKind(TextFile& f) const {
  TDriveRackBlock::saveKind(f);
  // Written after the model key from the base, in the order loadKind accepts.
  const TCData& d = data[0];
  f.line("    eqPrePost=%d", int(d.eqPrePost));
  f.line("    eqType=%d", int(d.eqType));
  f.line("    eqMode480=%d", int(d.eqMode480));
  f.line("    eqMode240Lo=%d", int(d.eqMode240Lo));
  f.line("    eqMode240Hi=%d", int(d.eqMode240Hi));
  f.line("    eqMode260=%d", int(d.eqMode260));
}

void TDriveRackEQComponent::saveParts(TextFile& f) const {
  for (const auto& b : peq) b->save(f);
  for (const auto& b : geq) b->save(f);
}

bool TDriveRackEQComponent::loadKind(std::string& line) {
  TCData& d = data[0];
  // eqPrePost and eqType are the set-up's: any value read is replaced.
  return TDriveRackBlock::loadKind(line) || readMode(line, "eqPrePost", d.eqPrePost, 256) || readMode(line, "eqType", d.eqType, 256) ||
         readMode(line, "eqMode480", d.eqMode480, 4) || readMode(line, "eqMode240Lo", d.eqMode240Lo, 2) ||
         readMode(line, "eqMode240Hi", d.eqMode240Hi, 2) || readMode(line, "eqMode260", d.eqMode260, 4);
}

void TDriveRackEQComponent::loadParts(std::string& line, TextFile& f) {
  for (auto& b : peq) b->load(line, f);
  for (auto& b : geq) {
    b->load(line, f);
    // Q goes back to 10 after each graphic band is loaded, so a Q stored in the file is ignored.
    b->current().Q.val = 10;
  }
}

// ---------------------------------------------------------------------------

void registerDriveRackKinds() {
  // Each kind code is tied to its factory and its traits.
  registerComponentKind(COMP_DRIVERACK_XO, makeDriveRackXOComponent, DRIVERACK_XO_KIND_TRAITS);
  registerComponentKind(COMP_DRIVERACK_EQ, makeDriveRackEQComponent, DRIVERACK_EQ_KIND_TRAITS);
}

}  // namespace trevum
