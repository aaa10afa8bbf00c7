#include "model/trafo.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "model/basiccomponents.h"
#include "model/componentarray.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/solver.h"
#include "model/windowregistry.h"

namespace trevum {

double turnsRatio(double num, double den) {
  if (den == 0 || !std::isfinite(num) || !std::isfinite(den)) return 0;
  const double r = num / den;
  return std::isfinite(r) ? r : 0;
}

namespace {

// Pins keep at least this many grid units beside the symbol's axis, at most maxOffset.
constexpr int MIN_LEAD = 4;
constexpr int MAX_LEAD = 40;
// The symbol body spans this many grid units around the origin.
constexpr int BODY = 3;

// The two-winding symbol in its own axes: windings along y = +12 (pins 1-2)
// and y = -12 (pins 3-4) pixels, the core between them, dots at pins 1 and 3.
const QImage& trafoPicture(int rot) {
  static const std::array<QImage, 4> imgs = [] {
    TSymbol s;
    s.half = 18;
    for (double y : {12.0, -12.0}) {
      std::vector<TPointD> w{{-18, y}};
      for (const TPointD& p : coilLine({-12, y}, {12, y}, 4, y < 0)) w.push_back(p);
      w.push_back({18, y});
      s.lines.push_back(w);
    }
    s.lines.push_back({{-13, -2}, {14, -2}});
    s.lines.push_back({{-13, 2}, {14, 2}});
    s.dots = {{-15, 7}, {-15, -7}};
    return std::array<QImage, 4>{s.paint(0), s.paint(1), s.paint(2), s.paint(3)};
  }();
  return imgs[std::clamp(rot, 0, 3)];
}

// The three-winding symbol: windings 1-2 and 3-4 on the left, 5-6 on the
// right, the core between them, dots at pins 1, 3 and 5.
const QImage& trafo3Picture(int rot) {
  static const std::array<QImage, 4> imgs = [] {
    TSymbol s;
    s.half = 20;
    auto winding = [&](double side, double y0, double y1, int bumps) {
      std::vector<TPointD> w{{20 * side, y0}, {8 * side, y0}};
      for (const TPointD& p : coilLine({8 * side, y0}, {8 * side, y1}, bumps, side > 0)) w.push_back(p);
      w.push_back({20 * side, y1});
      s.lines.push_back(w);
    };
    winding(-1, -18, -6, 2);
    winding(-1, 6, 18, 2);
    winding(1, -18, 18, 6);
    s.lines.push_back({{-2, -19}, {-2, 20}});
    s.lines.push_back({{2, -19}, {2, 20}});
    s.dots = {{-16, -14}, {-16, 10}, {16, -14}};
    return std::array<QImage, 4>{s.paint(0), s.paint(1), s.paint(2), s.paint(3)};
  }();
  return imgs[std::clamp(rot, 0, 3)];
}

void saveTurns(TextFile& f, const char* key, double n) { f.line("   %s=%1.9e", key, n); }

void saveNickName(TextFile& f, const std::string& nickName) {
  f.line("   nickName=");
  writeText(f, nickName);
  f.line("   %s ", END_OF_STRING);
  f.line("  }");
  f.line(" }");
}

// A turns line; a value that is not a finite number leaves the turns as they were.
bool readTurns(std::string& line, const char* key, double& n) {
  double v = n;
  if (!readDouble(line, key, v)) return false;
  if (std::isfinite(v)) n = v;
  return true;
}

// Older files hold the ratio alone, read as 1:ratio.
bool readRatio(std::string& line, double& n1, double& n2) {
  double ratio = 0;
  if (!readDouble(line, "ratio", ratio)) return false;
  if (std::isfinite(ratio)) {
    n1 = 1;
    n2 = ratio;
  }
  return true;
}

// The kind's part after the common block, up to its closing " }".
template <class Turns>
void loadTrafoPart(TextFile& f, std::string& nickName, Turns&& turns) {
  std::string line;
  while (f.readLine(line)) {
    if (isBlockEnd(line, " }")) break;
    if (turns(line)) continue;
    readText(line, f, "nickName", nickName, NICKNAME_LENGTH);
  }
}

constexpr int TRAFO_T[4] = {2, 2, -2, -2};
constexpr int TRAFO3_T[6] = {-3, -1, 1, 3, -3, 3};

}  // namespace

// ---- what both kinds share ----

template <class Data>
TTrafoBase<Data>::TTrafoBase(int t, int pins, int s, TGenFilter* p, const char* window, const int* leadLines)
    : TComponentBase(t, pins, s, p), window_(window), leadLines_(leadLines) {
  nAnchors = 2;
  maxOffset = MAX_LEAD;
  minOffset = MIN_LEAD;
  nickName = cformat("Trafo %d", num);
}

// Leads run from the pin along the local y axis to the winding's line and
// along it to the symbol's axis.
template <class Data>
void TTrafoBase<Data>::layout() {
  const TPoint o = pt[0];
  // Offsets and origin as a file gave them; sums that leave int are held at its limits.
  auto at = [&](TPoint r) {
    auto add = [](long long u, long long v) { return int(std::clamp(u + v, (long long)INT_MIN, (long long)INT_MAX)); };
    return TPoint{add(o.x, r.x), add(o.y, r.y)};
  };
  for (int i = 1; i <= std::clamp(nPins, 0, MAX_PINS); ++i) {
    leads[i][0] = at(rotatePoint(pt[i].x, pt[i].y));
    leads[i][1] = at(rotatePoint(pt[i].x, leadLines_[i - 1]));
    leads[i][2] = at(rotatePoint(0, leadLines_[i - 1]));
    leadCount[i] = 3;
  }
  bounds = {gridToPixels(o.x - (long long)BODY, scale), gridToPixels(o.y - (long long)BODY, scale),
            gridToPixels(o.x + (long long)BODY, scale), gridToPixels(o.y + (long long)BODY, scale)};
}

// The base drag, then a dragged pin stays at least MIN_LEAD units beside the
// axis on the side it was on, so its lead never runs into the symbol.
template <class Data>
void TTrafoBase<Data>::draw(TCanvas& cv, bool editMode) {
  TComponentBase::draw(cv, editMode);
  if (page != currentPage()) return;
  saveFont = cv.font;
  cv.font = labelFont;
  const unsigned keepAlign = cv.textAlign;
  auto label = [&](int anchor, unsigned align, const std::string& text) {
    const TPoint a = pointPos(ANCHOR_INDEX + anchor);
    const int x = gridToPixels(a.x, scale), y = gridToPixels(a.y, scale);
    cv.textAlign = align;
    cv.textOut(x, y, text);
    textRect.right = std::max(textRect.right, x);
    textRect.bottom = std::max(textRect.bottom, y);
  };
  label(1, TA_LEFT | TA_TOP, cformat("%2.4f:%2.4f", records[0].N1, records[0].N2));
  label(0, TA_LEFT | TA_BOTTOM, nickName);
  cv.textAlign = keepAlign;
  cv.font = saveFont;
}

template <class Data>
bool TTrafoBase<Data>::click(QObject* control, int x, int y, bool atClick) {
  if (!contains(x, y) || page != currentPage()) return false;
  openWindowFor(*this, window_, control, atClick ? TPoint{x, y} : TPoint{bounds.left, bounds.top});
  return true;
}

template <class Data>
bool TTrafoBase<Data>::leftClick(QObject* control, int x, int y) {
  return click(control, x, y, true);
}

template <class Data>
bool TTrafoBase<Data>::rightClick(QObject* control, int x, int y) {
  return click(control, x, y, false);
}

template <class Data>
void TTrafoBase<Data>::report() {
  TMainFormBase* mf = mainForm();
  if (!mf) return;
  mf->reportLine(nickName);
  mf->reportLine(cformat(" ratio = %2.4f:%2.4f", records[0].N1, records[0].N2));
}

template class TTrafoBase<TTrafoData>;
template class TTrafoBase<TTrafo3Data>;

// ---- two windings ----

TTrafoComponent::TTrafoComponent(int s, TGenFilter* p)
    : TTrafoBase(COMP_TRAFO, 4, s, p, "TTrafoConfig", TRAFO_T) {
  for (TCData& r : records) r.owner = this;
  pt[1] = {-4, 4};
  pt[2] = {4, 4};
  pt[3] = {-4, -4};
  pt[4] = {4, -4};
  rot = 1;
  if (project)
    for (int r = 0; r < 4; ++r) bitmaps[r] = std::make_unique<QImage>(trafoPicture(r));
  layout();
}

void TTrafoComponent::save(TextFile& f) {
  TComponentBase::save(f);
  f.line("  {");
  saveTurns(f, "N1", records[0].N1);
  saveTurns(f, "N2", records[0].N2);
  saveNickName(f, nickName);
}

void TTrafoComponent::load(TextFile& f) {
  TComponentBase::load(f);
  TCData& d = records[0];
  loadTrafoPart(f, nickName, [&](std::string& line) {
    return readTurns(line, "N1", d.N1) || readTurns(line, "N2", d.N2) || readRatio(line, d.N1, d.N2);
  });
  layout();
}

// ---- three windings ----

TTrafo3Component::TTrafo3Component(int s, TGenFilter* p)
    : TTrafoBase(COMP_TRAFO3, 6, s, p, "TTrafo3Config", TRAFO3_T) {
  for (TCData& r : records) r.owner = this;
  pt[1] = {-6, -5};
  pt[2] = {-6, -1};
  pt[3] = {-6, 1};
  pt[4] = {-6, 5};
  pt[5] = {6, -5};
  pt[6] = {6, 5};
  rot = 0;
  if (project)
    for (int r = 0; r < 4; ++r) bitmaps[r] = std::make_unique<QImage>(trafo3Picture(r));
  layout();
}

void TTrafo3Component::save(TextFile& f) {
  TComponentBase::save(f);
  f.line("  {");
  saveTurns(f, "N1", records[0].N1);
  saveTurns(f, "N2", records[0].N2);
  saveTurns(f, "N3", records[0].N3);
  saveNickName(f, nickName);
}

void TTrafo3Component::load(TextFile& f) {
  TComponentBase::load(f);
  TCData& d = records[0];
  loadTrafoPart(f, nickName, [&](std::string& line) {
    return readTurns(line, "N1", d.N1) || readTurns(line, "N2", d.N2) || readTurns(line, "N3", d.N3) ||
           readRatio(line, d.N1, d.N2);
  });
  layout();
}

// ---- solver ----

namespace {

// Conductance of the couplings between windings.
constexpr double COUPLING_S = 1e-9;

// One further winding (pins a, b) at `ratio` times the voltage of winding
// 1-2, with its current as the unknown of `row`: the equation in the row,
// the current into pin a and out of pin b, and ratio times it out of pin 1
// and into pin 2, so that the windings' ampere-turns cancel.
void stampWinding(TAdmittanceMatrix& m, const TComponentBase& c, int row, int a, int b, double ratio) {
  const int r1 = m.rowOf(c, 1), r2 = m.rowOf(c, 2), ra = m.rowOf(c, a), rb = m.rowOf(c, b);
  m.add(row, ra, 1.0);
  m.add(row, rb, -1.0);
  m.add(row, r1, -ratio);
  m.add(row, r2, ratio);
  m.add(ra, row, 1.0);
  m.add(rb, row, -1.0);
  m.add(r1, row, -ratio);
  m.add(r2, row, ratio);
}

}  // namespace

void TTrafoComponent::stamp(TAdmittanceMatrix& m, int, int row) {
  if (row <= 0) return;
  const TCData& d = records[0];
  m.addAdmittance(*this, 1, 3, COUPLING_S);
  m.addAdmittance(*this, 2, 4, COUPLING_S);
  stampWinding(m, *this, row, 3, 4, turnsRatio(d.N2, d.N1));
}

void TTrafo3Component::stamp(TAdmittanceMatrix& m, int, int row) {
  if (row <= 0) return;
  const TCData& d = records[0];
  for (int base : {1, 2}) {
    m.addAdmittance(*this, base, base + 2, COUPLING_S);
    m.addAdmittance(*this, base, base + 4, COUPLING_S);
    m.addAdmittance(*this, base + 2, base + 4, COUPLING_S);
  }
  stampWinding(m, *this, row, 3, 4, turnsRatio(d.N2, d.N1));
  stampWinding(m, *this, row + 1, 5, 6, turnsRatio(d.N3, d.N1));
}

// ---- factory ----

void registerTrafoKinds() {
  TKindTraits trafo;
  trafo.name = "transformer";
  trafo.computeCount = 1;
  trafo.passive = true;
  trafo.palette = {0, 8, "TrafoBtn", "Tr", "Transformer"};
  trafo.reportOrder = 5;
  trafo.reportHeading = "Passive components:";
  registerComponentKind(
      COMP_TRAFO, [](int, TGenFilter* p) -> TComponentBase* { return new TTrafoComponent(COMPONENT_SCALE, p); }, trafo);
  TKindTraits trafo3;
  trafo3.name = "transformer3";
  trafo3.computeCount = 1;
  trafo3.palette = {0, 12, "Trafo3Btn", "Tr3", "Transformer with 3 windings", false};
  trafo3.reportOrder = 7;
  trafo3.reportHeading = "Driver units:";
  registerComponentKind(
      COMP_TRAFO3, [](int, TGenFilter* p) -> TComponentBase* { return new TTrafo3Component(COMPONENT_SCALE, p); },
      trafo3);
}

}  // namespace trevum
