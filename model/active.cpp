#include "model/active.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "model/componentarray.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "model/solver.h"
#include "model/windowregistry.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

// Straight strokes, each from (x0, y0) to (x1, y1).
void strokes(TCanvas& c, std::initializer_list<std::array<int, 4>> lines) {
  for (const auto& l : lines) {
    c.moveTo(l[0], l[1]);
    c.lineTo(l[2], l[3]);
  }
}

// Standing generator: its lead comes from above, a circle with a sine wave,
// and its return to ground below. Centred on the origin.
const QImage& generatorSymbol() {
  static QImage img;
  if (img.isNull()) {
    TImageCanvas c(25, 37);
    strokes(c, {{12, 0, 12, 9}});
    c.ellipse(3, 9, 22, 28);
    std::vector<TPoint> wave;
    for (int x = 6; x <= 18; ++x)
      wave.push_back({x, int(std::lround(18 - 4 * std::sin((x - 6) * 6.28318530718 / 12)))});
    c.polyline(wave);
    strokes(c, {{12, 27, 12, 31}, {5, 31, 20, 31}, {8, 33, 17, 33}, {11, 35, 14, 35}});
    img = c.image();
  }
  return img;
}

// The op-amp's triangle for each rotation, output to the right at rotation 0;
// "+" marks pin 1, "-" pin 2.
const QImage& opampSymbol(int rot) {
  static QImage img[4];
  if (img[0].isNull()) {
    TImageCanvas c(37, 37);
    c.polygon({{1, 1}, {35, 18}, {1, 35}});
    strokes(c, {{0, 6, 2, 6}, {0, 30, 2, 30}, {4, 6, 9, 6}, {6, 4, 6, 9}, {4, 30, 9, 30}});
    img[0] = c.image();
    for (int r = 1; r < 4; ++r) img[r] = quarterTurn(img[r - 1]);
  }
  return img[std::clamp(rot, 0, 3)];
}

TCurve* makeCurve(double* values) {
  auto* c = new TCurve();
  c->values = values;
  c->layer = 2;
  c->pen = TPen{randomCurveColor(), psSolid, 1};
  return c;
}

// A gain block of a release before the active part had its keys.
bool isOldGainBlock(const TComponentBase& c) {
  return c.type == COMP_GAIN && c.release[0] <= 5 && c.release[1] < 100 && c.release[2] <= 0;
}

// The rounded box of the op-amp's warning as a polygon (corner radius r).
std::vector<TPoint> roundedBox(int l, int t, int rgt, int b, int r) {
  std::vector<TPoint> p;
  const struct {
    int cx, cy;
    double from;
  } corners[4] = {{rgt - r, t + r, -90}, {rgt - r, b - r, 0}, {l + r, b - r, 90}, {l + r, t + r, 180}};
  for (const auto& k : corners)
    for (int j = 0; j <= 3; ++j) {
      const double a = (k.from + 30.0 * j) * 3.14159265359 / 180;
      p.push_back({int(std::lround(k.cx + r * std::cos(a))), int(std::lround(k.cy + r * std::sin(a)))});
    }
  return p;
}

// Copies the canvas font aside and draws with the label font, text aligned
// left and top at the anchors.
struct LabelScope {
  TCanvas& c;
  TComponentBase& owner;
  unsigned align;
  LabelScope(TCanvas& c, TComponentBase& o) : c(c), owner(o), align(c.textAlign) {
    owner.saveFont = c.font;
    c.font = owner.labelFont;
    c.textAlign = TA_LEFT | TA_TOP;
  }
  ~LabelScope() {
    c.textAlign = align;
    c.font = owner.saveFont;
  }
  // Writes the text at text anchor `anchor`; the text rectangle grows to its corner.
  void at(int anchor, const std::string& text) {
    const TPoint a = owner.pointPos(ANCHOR_INDEX + anchor);
    const int x = a.x * owner.scale, y = a.y * owner.scale;
    c.textOut(x, y, text);
    owner.textRect.right = std::max(owner.textRect.right, x);
    owner.textRect.bottom = std::max(owner.textRect.bottom, y);
  }
};

// The square of `half` grid units each side of the origin, in pixels.
TRect boxAround(TPoint o, int half, int scale) {
  return {(o.x - half) * scale, (o.y - half) * scale, (o.x + half) * scale, (o.y + half) * scale};
}

// A click on the block opens its configuration window at its top-left corner.
bool clickOpens(TComponentBase& c, const char* window, QObject* control, int x, int y) {
  if (!c.contains(x, y) || c.page != c.currentPage()) return false;
  openWindowFor(c, window, control, {c.bounds.left, c.bounds.top});
  return true;
}

}  // namespace

// ---- active block base ----

TActiveComponent::TActiveComponent(int t, int pins, int s, TGenFilter* p) : TComponentBase(t, pins, s, p) {
  TMainFormBase* mf = mainForm();
  if (mf && mf->dFiltList) {
    zMag = mf->dFiltList->getRealArray();
    zPhase = mf->dFiltList->getRealArray();
    iMag = mf->dFiltList->getRealArray();
  } else {
    ownArrays_ = std::make_unique<double[]>(3 * MAX_POINTS);
    zMag = ownArrays_.get();
    zPhase = zMag + MAX_POINTS;
    iMag = zPhase + MAX_POINTS;
  }
  zCurveMag = makeCurve(zMag);
  zCurvePhase = makeCurve(zPhase);
  cCurve = makeCurve(iMag);
  const int n = std::min(getNumPoints(), MAX_POINTS), h = getPointStep();
  for (int i = 0; i < n; i += h) {
    zMag[i] = 1.0;
    zPhase[i] = 0;
  }
}

TActiveComponent::~TActiveComponent() {
  delete zCurveMag;
  delete zCurvePhase;
  delete cCurve;
  zCurveMag = zCurvePhase = cCurve = nullptr;
  if (!ownArrays_) {
    TMainFormBase* mf = mainForm();
    if (mf && mf->dFiltList)
      for (double* a : {zMag, zPhase, iMag}) mf->dFiltList->releaseRealArray(a);
  }
}

void TActiveComponent::updateCurveNames() {
  zCurveMag->name = nickName;
  zCurvePhase->name = nickName;
}

void TActiveComponent::takeSolution(const std::complex<double>* s, int i) {
  if (!s || i < 0 || i >= MAX_POINTS) return;
  const std::complex<double> I = s[currentIndex], V = s[voltageIndex];
  // |V| is at least its larger part: the square root only near the threshold.
  const double vr = std::fabs(V.real()), vi = std::fabs(V.imag());
  const bool vClear = !std::isnan(vr) && !std::isnan(vi) && (vr >= 1e-32 || vi >= 1e-32);
  const double iAbs = magnitude(I);
  std::complex<double> z;
  if (iAbs >= 1e-32)
    z = vClear || std::abs(V) >= 1e-32 ? complexDivide(-V, I) : std::complex<double>(1e-9);
  else
    z = 1e9;
  if (zValues) zValues[i] = z;
  iMag[i] = iAbs;
  zMag[i] = magnitude(z);
  // A tolerance run reads magnitudes only; the phase comes with the nominal recompute at its end.
  if (!(project && project->toleranceRun)) zPhase[i] = quickAtan2(z.imag(), z.real()) * 57.29577951307855;
}

void TActiveComponent::saveActivePart(TextFile& f) {
  f.line("  {");
  if (!nickName.empty()) {
    f.line("   nickName=");
    writeText(f, nickName);
    f.line("   %s ", END_OF_STRING);
  }
  f.line("   showz=%d", int(showz));
  f.line("   showi=%d", int(showi));
  f.line("   combineR=%d", int(combineR));
  f.line("   combineZ=%d", int(combineZ));
  writePen(f, "   zCurveMag", zCurveMag->pen);
  writePen(f, "   zCurvePhase", zCurvePhase->pen);
  writePen(f, "   cCurve", cCurve->pen);
}

void TActiveComponent::loadActivePart(TextFile& f) {
  std::string line;
  bool more = f.readLine(line);
  if (!isOldGainBlock(*this)) {
    while (more && !isBlockEnd(line, "   {")) {
      if (!readText(line, f, "nickName", nickName, NICKNAME_LENGTH) && !readBool(line, "showi", showi) &&
          !readBool(line, "showz", showz) && !readBool(line, "combineR", combineR) &&
          !readBool(line, "combineZ", combineZ) && !readPen(line, "zCurveMag", zCurveMag->pen) &&
          !readPen(line, "zCurvePhase", zCurvePhase->pen)) {
        readPen(line, "cCurve", cCurve->pen);
      }
      more = f.readLine(line);
    }
  }
  updateCurveNames();
}

void TActiveComponent::save(TextFile& f) {
  TComponentBase::save(f);
  saveActivePart(f);
}

void TActiveComponent::load(TextFile& f) {
  TComponentBase::load(f);
  loadActivePart(f);
}

// ---- generator ----

TGeneratorComponent::TGeneratorComponent(int s, TGenFilter* p) : TActiveComponent(COMP_GENERATOR, 1, s, p) {
  pt[1] = {-4, 0};
  rot = 1;
  nAnchors = 2;
  pt[ANCHOR_INDEX] = {-2, -2};
  pt[ANCHOR_INDEX + 1] = {1, -2};
  maxOffset = 40;
  bitmaps[1] = std::make_unique<QImage>(generatorSymbol());
  showz = true;
  combineZ = true;
  nickName = cformat("Generator %d", num);
  updateCurveNames();
  layout();
}

TComponentBase* makeGeneratorComponent(int, TGenFilter* project) {
  return new TGeneratorComponent(COMPONENT_SCALE, project);
}

void TGeneratorComponent::layout() {
  TComponentBase::layout();
  bounds = boxAround(pt[0], 2, scale);
}

void TGeneratorComponent::draw(TCanvas& c, bool editMode) {
  TComponentBase::draw(c, editMode);
  if (page != currentPage()) return;
  const double vIn = settings() ? settings()->currentRange->vIn : 1.0;
  LabelScope label(c, *this);
  label.at(0, nickName);
  label.at(1, cformat("%1.3fV", val * vIn));
}

bool TGeneratorComponent::leftClick(QObject* control, int x, int y) {
  if (!contains(x, y) || page != currentPage()) return false;
  if (TMainFormBase* mf = mainForm()) {
    mf->closeComponentDialog();
    mf->openValuePopup(this, control, {x, y});
  }
  return true;
}

bool TGeneratorComponent::rightClick(QObject* control, int x, int y) {
  return clickOpens(*this, "TGenConfig", control, x, y);
}

void TGeneratorComponent::save(TextFile& f) {
  TActiveComponent::save(f);
  f.line("   {");
  f.line("    val=%1.9e", val);
  f.line("   }");
  f.line("  }");
  f.line(" }");
}

void TGeneratorComponent::load(TextFile& f) {
  TActiveComponent::load(f);
  // The generator turns no further: a rotation read from a block stays 1.
  rot = 1;
  std::string line;
  // To the block's own end, so no line of it is left for an enclosing reader.
  while (f.readLine(line) && !isBlockEnd(line, " }")) readDouble(line, "val", val);
}

void TGeneratorComponent::takeSolution(const std::complex<double>* s, int i) {
  voltageIndex = nodes[1];
  TActiveComponent::takeSolution(s, i);
}

void TGeneratorComponent::stamp(TAdmittanceMatrix& m, int, int row) {
  if (row <= 0) return;
  const int r1 = m.rowOf(*this, 1);
  m.add(row, r1, 1.0);
  m.add(r1, row, 1.0);
  TGenSettings* st = settings();
  const double vIn = st && st->currentRange ? st->currentRange->vIn : 1.0;
  m.setRhs(row, val * vIn);
}

// ---- op-amp ----

TOPComponent::TOPComponent(int s, TGenFilter* p) : TActiveComponent(COMP_OPAMP, 3, s, p) {
  pt[1] = {-4, -2};
  pt[2] = {-4, 2};
  pt[3] = {4, 0};
  nAnchors = 1;
  rot = 0;
  maxOffset = 40;
  for (int r = 0; r < 4; ++r) bitmaps[r] = std::make_unique<QImage>(opampSymbol(r));
  nickName = cformat("OP %d", num);
  updateCurveNames();
  layout();
}

TComponentBase* makeOPComponent(int, TGenFilter* project) { return new TOPComponent(COMPONENT_SCALE, project); }

void TOPComponent::layout() {
  const int bend[4] = {0, -2, 2, 0};
  const TPoint o = pt[0];
  for (int i = 1; i <= 3; ++i) {
    const int t = bend[i];
    const TPoint a = rotatePoint(pt[i].x, pt[i].y);
    const TPoint b = rotatePoint(pt[i].x, t);
    const TPoint c = rotatePoint(0, t);
    leads[i][0] = {o.x + a.x, o.y + a.y};
    leads[i][1] = {o.x + b.x, o.y + b.y};
    leads[i][2] = {o.x + c.x, o.y + c.y};
    leadCount[i] = 3;
  }
  bounds = boxAround(o, 3, scale);
}

void TOPComponent::rotate() { rot = (rot + 1) % 4; }

void TOPComponent::draw(TCanvas& c, bool editMode) {
  TComponentBase::draw(c, editMode);
  if (page != currentPage()) return;
  LabelScope(c, *this).at(0, nickName);  // font and alignment are back before the warning
  if (nodes[1] != 0) return;

  // Pin 1 on ground: the solver leaves such an op-amp out.
  const TPoint p = pointPos(1);
  drawGroundWarning(c, {p.x * scale, p.y * scale});
}

void drawGroundWarning(TCanvas& c, TPoint p) {
  const int x = p.x, y = p.y;
  c.pen = TPen{clRed, psSolid, 4};
  c.ellipse(x - 8, y - 8, x + 9, y + 9);
  c.pen.width = 2;
  strokes(c, {{x - 7, y - 7, x + 7, y + 7}, {x - 7, y + 7, x + 7, y - 7}});
  c.polygon(roundedBox(x + 8, y - 15, x + 210, y + 2, 4));
  const unsigned align = c.textAlign;
  c.font.color = clRed;
  c.textAlign = TA_LEFT | TA_BOTTOM;
  c.textOut(x + 10, y, "Cannot connect directly to GND");
  c.textAlign = align;
  c.pen.color = clBlack;
  c.font.color = clBlack;
}

bool TOPComponent::leftClick(QObject* control, int x, int y) { return clickOpens(*this, "TOPConfig", control, x, y); }
bool TOPComponent::rightClick(QObject* control, int x, int y) { return clickOpens(*this, "TOPConfig", control, x, y); }

void TOPComponent::save(TextFile& f) {
  TActiveComponent::save(f);
  f.line("   {");
  f.line("   }");
  f.line("  }");
  f.line(" }");
}

void TOPComponent::load(TextFile& f) {
  TActiveComponent::load(f);
  std::string line;
  while (f.readLine(line) && !isBlockEnd(line, " }")) {
  }
}

void TOPComponent::takeSolution(const std::complex<double>* s, int i) {
  voltageIndex = nodes[3];
  TActiveComponent::takeSolution(s, i);
}

void TOPComponent::stamp(TAdmittanceMatrix& m, int, int row) {
  if (row <= 0 || nodes[1] == 0) return;
  // The same three entries whatever the feedback: an output tied to pin 2
  // needs no row of its own, and nothing stamped later into node 3's
  // balance can then spoil the equation.
  m.add(row, m.rowOf(*this, 1), 1.0);
  m.add(row, m.rowOf(*this, 2), -1.0);
  m.add(m.rowOf(*this, 3), row, 1.0);
}

bool TGeneratorComponent::quickValue(TQuickValue& q) {
  q.setBox(50, 52, "%2.3f", 1e-30, 1e30, 0.05, 0.2, 0);
  q.value = &val;
  return true;
}

void registerActiveKinds() {
  TKindTraits generator;
  generator.name = "generator";
  generator.lists = LIST_SOURCES | LIST_CURVE_OWNERS | LIST_GENERATORS | LIST_BLOCKS;
  generator.pageOnlyBlock = true;
  generator.palette = {0, 1, "GeneratorBtn", "Gen", "Signal source"};
  registerComponentKind(COMP_GENERATOR, makeGeneratorComponent, generator);
  TKindTraits opAmp;
  opAmp.name = "opamp";
  opAmp.lists = LIST_SOURCES | LIST_CURVE_OWNERS | LIST_BLOCKS;
  opAmp.palette = {1, 1, "OPBtn", "OP", "OP amplifier"};
  registerComponentKind(COMP_OPAMP, makeOPComponent, opAmp);
}

}  // namespace trevum
