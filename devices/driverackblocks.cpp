#include "devices/driverackblocks.h"

#include <algorithm>
#include <cmath>

#include "model/componentarray.h"
#include "model/curve.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/solver.h"
#include "model/windowregistry.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

using cplx = std::complex<double>;

constexpr double TWO_PI = 6.28318530718;
constexpr double BLOCK_GAIN_LIMIT = 20;
// Above the device's band the block passes this.
const cplx CUT_VALUE(1e-6, 0);

// Curve over one of the block's own arrays.
TCurve* blockCurve(double* values, const char* name, int width) {
  auto* c = new TCurve();
  c->values = values;
  c->name = name;
  c->pen = TPen{clBlue, psSolid, width};
  c->layer = 4;
  return c;
}

// A model from a file outside 0..6 has no grid: it reads as model 0.
bool readModel(std::string& line, std::uint8_t& model) {
  int v = 0;
  if (!readInt(line, "driveRackModel", v)) return false;
  model = v >= 0 && v < DRIVERACK_MODEL_COUNT ? std::uint8_t(v) : 0;
  return true;
}

// A byte key whose value must lie in 0..count-1; others read as 0.
bool readMode(std::string& line, std::string_view key, std::uint8_t& mode, int count) {
  int v = 0;
  if (!readInt(line, key, v)) return false;
  mode = v >= 0 && v < count ? std::uint8_t(v) : 0;
  return true;
}

// A double that only a finite value changes.
bool readFiniteValue(std::string& line, std::string_view key, double& target) {
  double v = target;
  if (!readDouble(line, key, v)) return false;
  if (std::isfinite(v)) target = v;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// What both channel blocks share

TDriveRackBlock::TDriveRackBlock(int t, int s, TGenFilter* p, const char* window, TDriveRackChannel* current)
    : TActiveComponent(t, 2, s, p), window_(window), channel_(current) {
  pt[1] = {-10, 0};
  pt[2] = {10, 0};
  nAnchors = 2;
  pt[ANCHOR_INDEX] = {-8, -6};
  pt[ANCHOR_INDEX + 1] = {-8, 6};
  rot = 0;
  minOffset = 10;
  maxOffset = 40;
  gCurveMag = blockCurve(total.mag, "Mag", 2);
  gCurvePhase = blockCurve(total.phase, "Phase", 1);
}

TDriveRackBlock::~TDriveRackBlock() {
  delete gCurveMag;
  delete gCurvePhase;
  gCurveMag = gCurvePhase = nullptr;
}

void TDriveRackBlock::layout() {
  TComponentBase::layout();
  const TPoint o = pt[0];
  bounds = {(o.x - 8) * scale, (o.y - 6) * scale, (o.x + 8) * scale, (o.y + 6) * scale};
}

void TDriveRackBlock::snapGain() { channel().gain = driveRackSnapGain(channel().gain, BLOCK_GAIN_LIMIT, 0.5); }

void TDriveRackBlock::stepGain(bool up, double x) {
  double& g = channel().gain;
  g = up ? std::min(g + x, BLOCK_GAIN_LIMIT) : std::max(g - x, -BLOCK_GAIN_LIMIT);
}

void TDriveRackBlock::compute(const cplx* jOmega) {
  if (!jOmega) return;
  const TDriveRackChannel& d = channel();
  const int n = std::min(getNumPoints(), MAX_POINTS);
  if (d.bypass) {
    std::fill(total.H, total.H + n, cplx(1.0));
    std::fill(part_.H, part_.H + n, cplx(1.0));
  } else {
    const double A = std::pow(10.0, d.gain / 20);
    for (int i = 0; i < n; ++i) {
      const double wt = jOmega[i].imag() * d.delay;
      total.H[i] = {A * std::cos(wt), -A * std::sin(wt)};
      part_.H[i] = 1.0;
    }
    computeParts(jOmega, part_.H);
    for (int i = 0; i < n; ++i) total.H[i] *= part_.H[i];
  }
  for (int i = 0; i < n; ++i)
    if (jOmega[i].imag() / TWO_PI > DRIVERACK_TOP_FREQUENCY) total.H[i] = part_.H[i] = CUT_VALUE;
  if (d.invert)
    for (int i = 0; i < n; ++i) total.H[i] = -total.H[i];
  if (getQuickMode()) return;
  const int h = std::max(1, getPointStep());
  for (TDspResponse* r : {&total, &part_})
    for (int i = 0; i < n; i += h) {
      r->mag[i] = levelDb(std::abs(r->H[i]));
      r->phase[i] = phaseDeg(r->H[i].real(), r->H[i].imag());
    }
}

void TDriveRackBlock::stamp(TAdmittanceMatrix& m, int index, int) {
  if (index < 0 || index >= MAX_POINTS) return;
  m.addInputConductance(*this, 1);
  const int in = m.rowOf(*this, 1), out = m.rowOf(*this, 2);
  m.set(out, in, -total.H[index]);
  m.set(out, out, 1.0);
}

std::vector<TDriveRackBlock::TValueLine> TDriveRackBlock::valueLines() const {
  const TDriveRackChannel& d = channel();
  const bool optimizing = isOptimizing();
  std::vector<TValueLine> lines;
  if (d.bypass) lines.push_back({"Bypassed"});
  lines.push_back({cformat("Gain=%2.1fdB", d.gain), optimizing && optGain});
  lines.push_back({cformat("Delay=%2.2fms", d.delay * 1000), optimizing && optDelay});
  std::vector<std::string> report;
  partLines(report, lines);
  return lines;
}

void TDriveRackBlock::report() {
  TMainFormBase* mf = mainForm();
  if (!mf) return;
  const TDriveRackChannel& d = channel();
  std::vector<std::string> lines{nickName};
  if (d.bypass) lines.push_back(" Bypassed");
  lines.push_back(cformat(" gain  = %2.1fdB", d.gain));
  lines.push_back(cformat(" delay = %2.2fms", d.delay * 1000));
  std::vector<TValueLine> symbol;
  partLines(lines, symbol);
  for (const std::string& l : lines) mf->reportLine(l);
}

void TDriveRackBlock::draw(TCanvas& c, bool editMode) {
  TComponentBase::draw(c, editMode);
  if (page != currentPage()) return;
  const TPen pen = c.pen;
  c.pen = TPen{editMode ? clBlack : clSilver, psSolid, 1};
  c.rectangle(bounds.left, bounds.top, bounds.right, bounds.bottom);
  c.pen = pen;

  saveFont = c.font;
  const unsigned align = c.textAlign;
  c.font = labelFont;
  const TPoint name = pointPos(ANCHOR_INDEX), values = pointPos(ANCHOR_INDEX + 1);
  c.textAlign = TA_LEFT | TA_BOTTOM;
  c.textOut(name.x * scale, name.y * scale, nickName);
  c.textAlign = TA_LEFT | TA_TOP;
  int y = values.y * scale;
  for (const TValueLine& l : valueLines()) {
    c.font.weight = l.bold ? 700 : 400;
    c.textOut(values.x * scale, y, l.text);
    y += 14;
  }
  textRect = {name.x * scale, name.y * scale, values.x * scale, y};
  c.textAlign = align;
  c.font = saveFont;
}

bool TDriveRackBlock::leftClick(QObject* control, int x, int y) {
  if (!contains(x, y) || page != currentPage()) return false;
  openWindowFor(*this, window_, control, {x, y});
  return true;
}

bool TDriveRackBlock::rightClick(QObject* control, int x, int y) { return leftClick(control, x, y); }

void TDriveRackBlock::save(TextFile& f) {
  TActiveComponent::save(f);
  const TDriveRackChannel& d = channel();
  f.line("   {");
  f.line("    gain_=%1.9e", d.gain);
  f.line("    optGain=%d", int(optGain));
  f.line("    delay_=%1.9e", d.delay);
  f.line("    optDelay=%d", int(optDelay));
  f.line("    driveRackModel=%d", int(d.model));
  saveKind(f);
  f.line("    invert=%d", int(d.invert));
  saveParts(f);
  f.line("   }");
  f.line("  }");
  f.line(" }");
}

void TDriveRackBlock::load(TextFile& f) {
  TActiveComponent::load(f);
  TDriveRackChannel& d = channel();
  // Bypass is not part of the block: a block read is never bypassed.
  d.bypass = false;
  std::string line;
  while (f.readLine(line) && !isBlockEnd(line, " }")) {
    if (readFiniteValue(line, "gain_", d.gain) || readFiniteValue(line, "delay_", d.delay) ||
        readBool(line, "optGain", optGain) || readBool(line, "optDelay", optDelay) ||
        readBool(line, "invert", d.invert) || readModel(line, d.model) || loadKind(line))
      continue;
    loadParts(line, f);
    // A sub-block cut short leaves the component's closing line here.
    if (isBlockEnd(line, " }")) break;
  }
  applyModel();
}

// ---------------------------------------------------------------------------
// Crossover output

TDriveRackXOComponent::TDriveRackXOComponent(int s, TGenFilter* p)
    : TDriveRackBlock(COMP_DRIVERACK_XO, s, p, "TDriveRack260o", &data[0]),
      lp(std::make_unique<TDriveRackXO>(this, "LPFilter")),
      hp(std::make_unique<TDriveRackXO>(this, "HPFilter")) {
  lp->lowPass = true;
  nickName = cformat("Drive Rack XO %d", num);
  updateCurveNames();
  layout();
}

TDriveRackXOComponent::~TDriveRackXOComponent() = default;

TComponentBase* makeDriveRackXOComponent(int, TGenFilter* project) {
  return new TDriveRackXOComponent(COMPONENT_SCALE, project);
}

void TDriveRackXOComponent::storeValues(int i) {
  if (i < 1 || i > 1) return;
  lp->storeValues(i);
  hp->storeValues(i);
  data[i] = data[0];
}

void TDriveRackXOComponent::restoreValues(int i) {
  if (i < 1 || i > 1) return;
  lp->restoreValues(i);
  hp->restoreValues(i);
  data[0] = data[i];
}

void TDriveRackXOComponent::applyModel() {
  for (TDriveRackXO* s : {lp.get(), hp.get()}) {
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

void TDriveRackXOComponent::computeParts(const cplx* jOmega, cplx* H) {
  const int n = std::min(getNumPoints(), MAX_POINTS);
  for (TDriveRackXO* s : {lp.get(), hp.get()}) {
    if (s->current().xoType == 0) continue;
    s->computeResponse(jOmega);
    for (int i = 0; i < n; ++i) H[i] *= s->response[i];
  }
}

void TDriveRackXOComponent::partLines(std::vector<std::string>& report, std::vector<TValueLine>& symbol) const {
  const bool optimizing = isOptimizing();
  for (const TDriveRackXO* s : {hp.get(), lp.get()}) {
    const TDriveRack::TCData& d = s->current();
    if (d.xoType == 0 || d.xoType >= DRIVERACK_XO_TYPE_COUNT) continue;
    const char* kind = s->lowPass ? "LP" : "HP";
    const char* type = DRIVERACK_XO_TYPES[d.xoType].name;
    report.push_back(cformat(" %s %s", kind, type));
    report.push_back(cformat("  fc = %2.0fHz", d.freq.val));
    symbol.push_back({cformat("%s %s", kind, type)});
    symbol.push_back({cformat(" fc=%2.0fHz", d.freq.val), optimizing && d.freq.opt});
  }
}

void TDriveRackXOComponent::saveParts(TextFile& f) const {
  lp->save(f);
  hp->save(f);
}

void TDriveRackXOComponent::loadParts(std::string& line, TextFile& f) {
  lp->load(line, f);
  hp->load(line, f);
}

// ---------------------------------------------------------------------------
// Equaliser

namespace {

constexpr double CENTRES_31[31] = {20,   25,   31.5, 40,   50,   63,   80,    100,   125,   160,   200,
                                   250,  315,  400,  500,  630,  800,  1000,  1250,  1600,  2000,  2500,
                                   3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
constexpr double CENTRES_28[28] = {31.5, 40,   50,   63,   80,   100,  125,  160,  200,   250,   315,   400,   500,  630,
                                   800,  1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000};
constexpr double CENTRES_15[15] = {25, 40, 63, 100, 160, 250, 400, 630, 1000, 1600, 2500, 4000, 6300, 10000, 16000};

constexpr const char* SLOPE_NAMES[DRIVERACK_SLOPE_COUNT] = {"3dB/oct", "4.5dB/oct", "6dB/oct", "9dB/oct",
                                                            "12dB/oct"};

// "Lo sh EQ 6dB/oct", "Parametric EQ", "Hi sh EQ 12dB/oct".
std::string bandKind(const TDriveRack::TCData& d) {
  if (d.eqType == 1) return "Parametric EQ";
  const char* slope = SLOPE_NAMES[std::min<int>(d.eqSlope, DRIVERACK_SLOPE_COUNT - 1)];
  return cformat(d.eqType == 0 ? "Lo sh EQ %s" : "Hi sh EQ %s", slope);
}

}  // namespace

TGeqCentres driveRackGeqCentres(int model) {
  if (model == 5) return {CENTRES_28, 28};
  if (model == 6) return {CENTRES_15, 15};
  return {CENTRES_31, 31};
}

TDriveRackEQComponent::TDriveRackEQComponent(int s, TGenFilter* p)
    : TDriveRackBlock(COMP_DRIVERACK_EQ, s, p, "TDriveRack260i", &data[0]) {
  for (int k = 0; k < PEQ_COUNT; ++k) peq[k] = std::make_unique<TDriveRackEQ>(this, cformat("PEQ%d", k + 1).c_str());
  for (int k = 0; k < GEQ_COUNT; ++k) {
    geq[k] = std::make_unique<TDriveRackEQ>(this, cformat("GEQ%02d", k + 1).c_str());
    geq[k]->current().freq.val = CENTRES_31[k];
    geq[k]->current().Q.val = 10;
  }
  nickName = cformat("DriveRack EQ %d", num);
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
  data[i] = data[0];
}

void TDriveRackEQComponent::restoreValues(int i) {
  if (i < 1 || i > 1) return;
  for (auto& b : peq) b->restoreValues(i);
  for (auto& b : geq) b->restoreValues(i);
  data[0] = data[i];
}

void TDriveRackEQComponent::applyModel() {
  const int m = data[0].model;
  auto setUp = [m](TDriveRackEQ& b) {
    b.data[0].eqType = b.data[1].eqType = 1;
    b.current().model = std::uint8_t(m);
    b.setRanges();
  };
  for (auto& b : peq) setUp(*b);
  for (auto& b : geq) setUp(*b);
  data[0].eqPrePost = 1;
  data[0].eqType = 0;
  bandsInUse = 4;

  bool lowShelf = false, highShelf = false;
  if (m <= 2) {
    lowShelf = highShelf = data[0].eqMode480 == 2 || data[0].eqMode480 == 3;
  } else if (m <= 4) {
    lowShelf = data[0].eqMode240Lo == 1;
    highShelf = data[0].eqMode240Hi == 1;
  } else {
    lowShelf = data[0].eqMode260 == 2 || data[0].eqMode260 == 3;
    highShelf = data[0].eqMode260 == 1 || data[0].eqMode260 == 3;
  }
  if (lowShelf) peq[0]->current().eqType = 0;
  if (highShelf) peq[3]->current().eqType = 2;
  // Bands beyond the model's table keep the centres they had.
  const TGeqCentres c = driveRackGeqCentres(m);
  for (int k = 0; k < c.count; ++k) geq[k]->current().freq.val = c.centres[k];
  snapToDevice();
}

void TDriveRackEQComponent::snapToDevice() {
  snapGain();
  for (auto& b : peq) b->snap();
  for (auto& b : geq) b->snapGain();
}

void TDriveRackEQComponent::computeParts(const cplx* jOmega, cplx* H) {
  const int n = std::min(getNumPoints(), MAX_POINTS);
  // Every parametric band counts, also those beyond bandsInUse.
  for (auto& b : peq) {
    if (b->current().gain.val == 0) continue;
    b->computeResponse(jOmega);
    for (int i = 0; i < n; ++i) H[i] *= b->response[i];
  }
}

void TDriveRackEQComponent::partLines(std::vector<std::string>& report, std::vector<TValueLine>& symbol) const {
  const bool optimizing = isOptimizing();
  for (int k = 0; k < std::clamp(bandsInUse, 0, PEQ_COUNT); ++k) {
    const TDriveRack::TCData& d = peq[k]->current();
    if (d.gain.val == 0) continue;
    const std::string kind = bandKind(d);
    const bool bell = d.eqType == 1;
    report.push_back(" " + kind);
    report.push_back(bell ? cformat("  fo = %2.0fHz, gain = %2.1fdB, Q = %2.2f", d.freq.val, d.gain.val, d.Q.val)
                          : cformat("  fo = %2.0fHz, gain = %2.1fdB", d.freq.val, d.gain.val));
    symbol.push_back({kind});
    symbol.push_back({bell ? cformat(" fo=%2.0fHz, Gain=%2.1fdB, Q=%2.2f", d.freq.val, d.gain.val, d.Q.val)
                           : cformat(" fo=%2.0fHz, Gain=%2.1fdB", d.freq.val, d.gain.val),
                      optimizing && (d.freq.opt || d.gain.opt || d.Q.opt)});
  }
}

void TDriveRackEQComponent::saveKind(TextFile& f) const {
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
  return readMode(line, "eqPrePost", d.eqPrePost, 256) || readMode(line, "eqType", d.eqType, 256) ||
         readMode(line, "eqMode480", d.eqMode480, 4) || readMode(line, "eqMode240Lo", d.eqMode240Lo, 2) ||
         readMode(line, "eqMode240Hi", d.eqMode240Hi, 2) || readMode(line, "eqMode260", d.eqMode260, 4);
}

void TDriveRackEQComponent::loadParts(std::string& line, TextFile& f) {
  for (auto& b : peq) b->load(line, f);
  for (auto& b : geq) {
    b->load(line, f);
    b->current().Q.val = 10;
  }
}

// ---------------------------------------------------------------------------

void registerDriveRackKinds() {
  TKindTraits t;
  // In no list of a kind; computed once per grid; its output is an equation row.
  t.computeCount = 1;
  t.equationOutput = true;
  registerComponentKind(COMP_DRIVERACK_XO, makeDriveRackXOComponent, t);
  registerComponentKind(COMP_DRIVERACK_EQ, makeDriveRackEQComponent, t);
}

}  // namespace trevum
