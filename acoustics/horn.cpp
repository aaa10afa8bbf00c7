#include "acoustics/horn.h"

#include <QImage>
#include <algorithm>
#include <cmath>

#include "model/basiccomponents.h"
#include "model/componentarray.h"
#include "model/constants.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/solver.h"
#include "model/windowregistry.h"

namespace trevum {

namespace {

constexpr double RHO = THornComponent::RHO;

constexpr TPoint PINS[4] = {{-4, -4}, {-4, 4}, {4, -4}, {4, 4}};
constexpr int LEAD_Y[4] = {-2, 2, -2, 2};
constexpr const char* CURVE_KEYS[5] = {"hCurveMag", "hCurvePhase", "hCurveGDelay", "zThR", "zThI"};

// The value a model uses: within the parameter's bounds (a non-finite one
// takes its lower bound), so a hand-edited file cannot divide by zero.
double used(const TComp& p) {
  const double lo = std::min(p.hardMin, p.hardMax), hi = std::max(p.hardMin, p.hardMax);
  return std::isfinite(p.val) ? std::clamp(p.val, lo, hi) : lo;
}

const QImage& hornPicture() {
  static const QImage img = [] {
    TSymbol s;
    s.half = 24;
    s.lines.push_back({{-18, -6}, {18, -18}, {18, 18}, {-18, 6}, {-18, -6}});
    return s.paint(0);
  }();
  return img;
}

}  // namespace

THornComponent::TCData::TCData(TComponentBase* o)
    : length(o, 5, "length", 2.0, 1e-6, 100, "%1.2f", "%1.2f", "cm", 100),
      tArea(o, 5, "T area", 0.0001, 1e-6, 100, "%1.2f", "%1.2f", "cm^2", 10000),
      mArea(o, 5, "M area", 1.0, 1e-6, 100, "%1.2f", "%1.2f", "cm^2", 10000),
      flareRate(o, 2, "flare rate", 0.1, -10, 10, "%1.3f", "%1.3f", "", 1),
      shape(o, 2, "shape", 1.0, 0, 1, "%1.3f", "%1.3f", "", 1),
      loss(o, 5, "loss", 0.001, -100, 100, "%1.3f", "%1.2f", "", 1),
      co(o, 5, "Co", 340, 200, 340, "%1.1f", "%1.1f", "m/s", 1) {
  for (TComp* p : {&length, &tArea, &mArea, &loss, &co}) p->showOnSchematic = true;
}

THornComponent::THornComponent(int s, TGenFilter* p) : TBoxComponentBase(COMP_HORN, 4, s, p) {
  data = std::make_unique<TCData>(this);
  for (TComp* c : {&data->length, &data->tArea, &data->mArea, &data->loss, &data->co, &data->flareRate, &data->shape})
    addParam(c);
  nAnchors = 2;
  pt[ANCHOR_INDEX] = {-4, -6};
  pt[ANCHOR_INDEX + 1] = {-4, 6};
  for (int i = 0; i < 4; ++i) pt[i + 1] = PINS[i];
  nickName = cformat("Horn %d", num);
  bitmaps[0] = std::make_unique<QImage>(hornPicture());

  double* values[N_CURVES] = {realArrays[2], realArrays[3], realArrays[4], throatRe.data(), throatIm.data()};
  const TColor colors[N_CURVES] = {randomCurveColor(), randomCurveColor(), clRed, clBlue, clRed};
  for (int k = 0; k < N_CURVES; ++k) {
    auto c = std::make_unique<TCurve>();
    c->values = values[k];
    c->layer = 3;
    c->pen = TPen{colors[k], psSolid, k == MAG ? 2 : 1};
    curves_[std::size_t(k)] = std::move(c);
  }
  hCurveMag = curves_[MAG].get();
  hCurvePhase = curves_[PHASE].get();
  hCurveGDelay = curves_[GDELAY].get();
  updateCurveNames();
}

THornComponent::~THornComponent() { hCurveMag = hCurvePhase = hCurveGDelay = nullptr; }

TComponentBase* makeHornComponent(int, TGenFilter* project) { return new THornComponent(COMPONENT_SCALE, project); }

void THornComponent::updateCurveNames() {
  curves_[MAG]->name = nickName + ", mag";
  curves_[PHASE]->name = nickName + ", phase";
  curves_[GDELAY]->name = nickName;
  curves_[ZRE]->name = nickName + ", real";
  curves_[ZIM]->name = nickName + ", imag";
}

TCurve* THornComponent::graphCurve(TGraphCurve graph, int k) const {
  if (graph != TGraphCurve::throatImpedance) return TBoxComponentBase::graphCurve(graph, k);
  return k == 0 ? curves_[ZRE].get() : k == 1 ? curves_[ZIM].get() : nullptr;
}

void THornComponent::showFlare() {
  data->flareRate.showOnSchematic = data->shape.showOnSchematic = !data->isConical;
}

// ---- geometry ----

void THornComponent::updateParams(int row) {
  TCData& d = *data;
  showFlare();
  const double L = used(d.length), St = used(d.tArea);
  if (row >= LENGTH && row <= M_AREA) {
    const double Sm = used(d.mArea);
    const double limit = 1 - std::sqrt(16 * Sm / (7 * St));
    if (d.shape.val <= limit) d.shape.val = limit;
    const double e1 = (1 + d.shape.val) / 2, e2 = (1 - d.shape.val) / 2;
    d.flareRate.val = std::log((std::sqrt(Sm / St - 0.75 * e2 * e2) - 0.5 * e2) / e1) / L;
  } else if (row >= CO && row <= SHAPE) {
    const double m = d.flareRate.val, T = d.shape.val;
    const double e1 = (1 + T) / 2, e2 = (1 - T) / 2;
    const double q = 2 * std::abs(m) * L;
    const double g = e1 * std::exp(q) + e2 * std::exp(-q);
    d.mArea.val = m > 0 ? g * St : St / g;
  }
}

double THornComponent::radiusAt(double x) const {
  const TCData& d = *data;
  const double L = used(d.length);
  const double rt = std::sqrt(used(d.tArea) / PI), rm = std::sqrt(used(d.mArea) / PI);
  if (d.isConical) return rt + x * (rm - rt) / L;
  const double m = used(d.flareRate), T = used(d.shape);
  const double e1 = (1 + T) / 2, e2 = (1 - T) / 2;
  // A contracting horn is drawn from its mouth, where the profile starts.
  const double q = m > 0 ? 2 * m * x : -2 * m * (L - x);
  return (m > 0 ? rt : rm) * std::sqrt(e1 * std::exp(q) + e2 * std::exp(-q));
}

double THornComponent::areaSlope(double x) const {
  const TCData& d = *data;
  const double L = used(d.length);
  const double St = used(d.tArea), Sm = used(d.mArea);
  if (d.isConical) {
    const double rt = std::sqrt(St / PI), rm = std::sqrt(Sm / PI);
    const double b = (rm - rt) / L;
    return 2 * PI * (x * b * b + rt * b);
  }
  const double mu = std::abs(used(d.flareRate)), T = used(d.shape);
  const double e1 = (1 + T) / 2, e2 = (1 - T) / 2;
  return (e1 * e1 * std::exp(2 * mu * x) - e2 * e2 * std::exp(-2 * mu * x)) * 2 * mu * std::min(St, Sm);
}

double THornComponent::radiatingRadius() const { return std::sqrt(used(data->mArea) / PI); }

// ---- computation ----

void THornComponent::compute(const cplx* jOmega) {
  if (!jOmega) return;
  const TCData& d = *data;
  const int N = getNumPoints(), step = getPointStep();
  const double L = used(d.length), St = used(d.tArea), Sm = used(d.mArea), c0 = used(d.co), loss = used(d.loss);

  const double a = std::sqrt(Sm * ONE_OVER_PI);
  const double M1 = 8 * RHO / (29.60881320327198 * a);
  const double R1 = 0.1404 * RHO * c0 / (a * a), R2 = RHO * c0 / (PI * a * a);
  const double C1 = 5.94 * a * a * a / (RHO * c0);
  for (int i = 0; i < N; i += step) {
    const cplx s = jOmega[i];
    const cplx zM = M1 * s + 1e-6;
    const cplx z2 = R2 + 1.0 / (1.0 / R1 + C1 * s);
    mouthRadiationImpedance[std::size_t(i)] = 1.0 / (1.0 / zM + 1.0 / z2);
  }

  const double q1 = std::sqrt(St / Sm), q2 = std::sqrt(Sm / St);
  const double g0 = areaSlope(0) / (2 * St), gL = areaSlope(L) / (2 * Sm);
  const double mu = d.isConical ? 0.0 : std::abs(used(d.flareRate));
  for (int i = 0; i < N; ++i) {
    const std::size_t k = std::size_t(i);
    const cplx s = jOmega[i];
    const double kw = s.imag() / c0;
    cplx g = std::sqrt(cplx(mu * mu - kw * kw, 0.0));
    // Where γ meets ±g0 or ±gL a coefficient divides by zero although the
    // products the stamp forms stay finite: take them just beside the point.
    for (double e : {g0, gL})
      for (double sign : {1.0, -1.0})
        if (std::abs(g + sign * e) <= 1e-9 * (std::abs(g) + std::abs(e)) + 1e-300) g = g * (1 + 1e-7) + 1e-12;
    const cplx G = g + loss * std::sqrt(std::max(0.0, kw - mu));
    const cplx P = std::exp(-G * L);
    forwardFlowRatio[k] = q2 * (g + gL) / (g + g0) * P;
    backwardFlowRatio[k] = q1 * (g - g0) / (g - gL) * P;
    throatForwardImpedance[k] = RHO * s / (St * (g + g0));
    mouthForwardImpedance[k] = RHO * s / (Sm * (g + gL));
    throatBackwardImpedance[k] = RHO * s / (St * (g - g0));
    mouthBackwardImpedance[k] = RHO * s / (Sm * (g - gL));
  }
}

void THornComponent::stamp(TAdmittanceMatrix& m, int index, int row) {
  if (row <= 0 || index < 0 || index >= MAX_POINTS) return;
  unknownIndex = m.resultIndex(row);
  const std::size_t i = std::size_t(index);
  const cplx A = forwardFlowRatio[i], B = backwardFlowRatio[i], C = throatForwardImpedance[i];
  const cplx D = mouthForwardImpedance[i], E = throatBackwardImpedance[i], F = mouthBackwardImpedance[i];
  const cplx P = 1.0 + A * B * E / C, R = (1.0 - A * B) / C, T = (A / C) * (F + D);
  const cplx W = B * (1.0 + E * R / P), Q = B * E * T;
  const int r1 = m.rowOf(*this, 1), r2 = m.rowOf(*this, 2), r3 = m.rowOf(*this, 3), r4 = m.rowOf(*this, 4);
  m.add(r1, r1, R / P);
  m.add(r1, r2, -R / P);
  m.add(r2, r1, -R / P);
  m.add(r2, r2, R / P);
  m.add(r1, row, T / P);
  m.add(r2, row, -T / P);
  m.add(r4, row, 1.0);
  m.add(r3, row, -1.0);
  m.add(row, r4, -1.0);
  m.add(row, r3, 1.0);
  m.add(row, r1, -W);
  m.add(row, r2, W);
  m.add(row, row, F - Q / P);
}

void THornComponent::takeSolution(const cplx* s, int i) {
  if (!s || i < 0 || i >= MAX_POINTS) return;
  const std::size_t k = std::size_t(i);
  auto V = [&](int pin) { return nodes[pin] > 0 ? s[nodes[pin]] : cplx(); };
  const cplx A = forwardFlowRatio[k], B = backwardFlowRatio[k], C = throatForwardImpedance[k];
  const cplx D = mouthForwardImpedance[k], E = throatBackwardImpedance[k], F = mouthBackwardImpedance[k];
  const cplx dV = V(1) - V(2), X = s[unknownIndex];
  const cplx N = 1.0 + A * B * E / C, G = (1.0 - A * B) / C, H = (A / C) * (D + F);
  const cplx U = (H * X + G * dV) / N + 1e-32;
  const TCData& d = *data;
  throatImpedance[k] = dV / U / (RHO * used(d.co) / used(d.tArea));
  throatRe[k] = throatImpedance[k].real();
  throatIm[k] = throatImpedance[k].imag();
}

// ---- schematic ----

void THornComponent::layout() {
  rot = 0;
  const TPoint o = pt[0];
  for (int i = 1; i <= 4; ++i) {
    const TPoint p = pt[i];
    leads[i][0] = {o.x + p.x, o.y + p.y};
    leads[i][1] = {o.x + p.x, o.y + LEAD_Y[i - 1]};
    leads[i][2] = {o.x, o.y + LEAD_Y[i - 1]};
    leadCount[i] = 3;
  }
  const int s = scale;
  bounds = {(o.x - 4) * s, (o.y - 4) * s, (o.x + 4) * s, (o.y + 4) * s};
}

bool THornComponent::leftClick(QObject* control, int x, int y) {
  if (!contains(x, y) || page != currentPage()) return false;
  openWindowFor(*this, "THornConfig", control, {bounds.left, bounds.top});
  return true;
}

void THornComponent::report() {
  TMainFormBase* mf = mainForm();
  if (!mf) return;
  mf->reportLine(nickName);
  mf->reportLine(data->isConical ? " Conical" : " Exponential");
  const int n = data->isConical ? 5 : paramCount;
  for (int i = 0; i < n; ++i)
    if (const TComp* p = paramAt(i)) mf->reportLine(cformat(" %s\t%s %s", p->name, paramValueText(*p), p->unit));
}

// ---- the block ----

void THornComponent::save(TextFile& f) {
  TBoxComponentBase::save(f);
  f.line("    isConical=%d", int(data->isConical));
  for (int k = 0; k < N_CURVES; ++k) writePen(f, std::string("    ") + CURVE_KEYS[k], curves_[std::size_t(k)]->pen);
  f.line("   }");
  f.line("  }");
  f.line(" }");
}

void THornComponent::load(TextFile& f) {
  TBoxComponentBase::load(f);
  std::string line;
  while (f.readLine(line)) {
    if (isBlockEnd(line, " }")) break;
    if (readBool(line, "isConical", data->isConical)) continue;
    for (int k = 0; k < N_CURVES; ++k)
      if (readPen(line, CURVE_KEYS[k], curves_[std::size_t(k)]->pen)) break;
  }
  if (!data->isConical) showFlare();
  updateCurveNames();
}

// ---- the kind ----

void registerHornKind() { registerComponentKind(COMP_HORN, makeHornComponent, HORN_KIND_TRAITS); }

}  // namespace trevum
