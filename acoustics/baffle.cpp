/*
 * Draws and stores a panel component that describes a baffle for diffraction and a near boundary
 * for reflections. Its sizes are kept in metres as entered, and the used* accessors give the
 * sanitized values that the layout and drawing rely on. draw sizes the panel from the
 * width-to-height ratio and writes the describe() lines. It then draws a front view of the baffle,
 * with a mark for every unit that a TBaffleUser component places on it, and a view from above of
 * the baffle and listening point. report reuses describe(), and save and load write and read one
 * block of keys.
 */
#include "acoustics/baffle.h"

#include <algorithm>
#include <cmath>

#include "model/componentarray.h"
#include "model/constants.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/windowregistry.h"

namespace trevum {

namespace {

// A size the models and the drawing can take: within [lo, hi], a default
// for values that are no number at all.
double sane(double v, double lo, double hi, double fallback) {
  // Unlike withinBounds, a non-finite value takes the given fallback rather than a bound.
  return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// A pixel coordinate, kept where int arithmetic on it cannot overflow.
int px(double v) { return int(std::trunc(sane(v, -1e7, 1e7, 0.0))); }
// Rounds to nearest where px truncates: -2.7 gives -3 here and -2 from px.
int rounded(double v) { return int(std::lround(sane(v, -1e7, 1e7, 0.0))); }

}  // namespace

// No pins, only the two anchors.
TBaffleComponent::TBaffleComponent(int s, TGenFilter* p) : TComponentBase(COMP_BAFFLE, 0, s, p) {
  nAnchors = 2;
  pt[ANCHOR_INDEX] = {-5, -18};
  pt[ANCHOR_INDEX + 1] = {-5, 10};
  nickName = cformat("Baffle/Near-boundary %d", num);
}

TComponentBase* makeBaffleComponent(int, TGenFilter* project) { return new TBaffleComponent(COMPONENT_SCALE, project); }

// Widths and heights from a centimetre to ten metres keep the edge integrals
// to a few thousand steps; a millimetre of depth keeps the path around the
// rear edge from vanishing; the origin stays within a hundred metres.
double TBaffleComponent::usedW() const { return sane(W, 0.01, 10.0, 0.5); }
double TBaffleComponent::usedH() const { return sane(H, 0.01, 10.0, 1.0); }
double TBaffleComponent::usedD() const { return sane(D, 0.001, 10.0, 0.4); }
// The origin may lie anywhere within a hundred metres, even off the baffle.
double TBaffleComponent::usedXo() const { return sane(xo, -100.0, 100.0, 0.25); }
double TBaffleComponent::usedYo() const { return sane(yo, -100.0, 100.0, 0.4); }

TRect TBaffleComponent::panel() const {
  const int s = scale;
  // The panel is 50 units high and 45 units plus a width share wide; for example W = 0.5 and H = 1
  // give 0.5 × 22.5 + 45 = 56.25 units.
  const double w = usedW() / usedH() * 50 * 0.45 + 45;
  return {pt[0].x * s, pt[0].y * s, px((pt[0].x + w) * s), (pt[0].y + 50) * s};
}

void TBaffleComponent::layout() {
  TComponentBase::layout();
  // The bounds that clicks test are the panel, so they follow W and H.
  bounds = panel();
}

void TBaffleComponent::extendRect(TRect& r, bool chain) {
  // The base is called without chaining, so this component's panel extent is added before the
  // chain goes on to next.
  TComponentBase::extendRect(r, false);
  const TPoint o = pointPos(0);
  r.right = std::max(r.right, o.x + PANEL_WIDTH);
  r.bottom = std::max(r.bottom, o.y + PANEL_HEIGHT);
  if (chain && next) next->extendRect(r, true);
}

std::vector<std::string> TBaffleComponent::describe(bool forReport) const {
  // Report lines get one extra leading space. Sizes are stored in metres and shown in mm, and
  // nothing is listed when both simulations are off.
  const std::string in = forReport ? " " : "";
  std::vector<std::string> l;
  if (enableDiffract) {
    l.push_back(in + "Diffraction simulation");
    l.push_back(in + cformat(" Dim.       H = %2.1f, W = %2.1f, D = %2.1f [mm]", H * 1000, W * 1000, D * 1000));
    l.push_back(in + cformat(" Origin.    X = %2.1f, Y = %2.1f [mm]", xo * 1000, yo * 1000));
  }
  if (enableNearBoundary) {
    l.push_back(in + "Near boundary simulation");
    l.push_back(in + cformat(" Baffle pos X = %2.2f, Y = %2.2f, Z = %2.2f [m]", posX, posY, posZ));
    l.push_back(in + cformat(" Obs. point Y = %2.2fm, horiz angle = %2.0fdeg", obsY, obsPhiX));
    l.push_back(in + cformat(" LP cutoff  %2.1fkHz", nearBoundaryFc / 1000));
    l.push_back(in + cformat(" Refl coeff %2.2f", reflCoeff));
  }
  return l;
}

void TBaffleComponent::report() {
  TMainFormBase* mf = mainForm();
  // A baffle with both simulations off adds nothing to the report.
  if (!mf || !(enableDiffract || enableNearBoundary)) return;
  mf->reportLine(nickName);
  for (const std::string& l : describe(true)) mf->reportLine(l);
}

bool TBaffleComponent::leftClick(QObject* control, int x, int y) {
  // Lays out first so the click is tested against the panel for the current sizes.
  layout();
  if (!contains(x, y) || page != currentPage()) return false;
  openWindowFor(*this, "TBaffleConfig", control, {bounds.left, bounds.top});
  return true;
}

void TBaffleComponent::draw(TCanvas& cv, bool editMode) {
  if (page != currentPage()) return;
  const int s = scale;
  const TRect outer = panel();
  bounds = outer;
  TComponentBase::draw(cv, editMode);
  // The brush and text alignment are saved and restored, so later drawing keeps them.
  const TBrush brush = cv.brush;
  cv.brush.style = bsClear;
  cv.pen = TPen{clBlack, psSolid, 1};
  const TRect inner{outer.left + 2, outer.top + 2, outer.right - 2, outer.bottom - 2};
  cv.rectangle(outer.left, outer.top, outer.right, outer.bottom);
  cv.rectangle(inner.left, inner.top, inner.right, inner.bottom);

  // Texts.
  const unsigned align = cv.textAlign;
  cv.textAlign = TA_LEFT | TA_TOP;
  int y = inner.top + 10;
  cv.textOut(inner.left + 10, y, nickName);
  y += 20;
  for (const std::string& l : describe(false)) {
    cv.textOut(inner.left + 10, y, l);
    y += 14;
  }
  cv.textAlign = align;

  // Front view, the rear face up and to the left of the front one.
  const double W_ = usedW(), H_ = usedH(), D_ = usedD();
  const double areaW = 65.0 * s - 10, areaH = 50.0 * s;
  const double areaL = inner.left + 36.0 * s + 10, areaT = inner.top;
  // G is pixels per metre, chosen so that W + D/4 fits 45% of the area's width and H + D/4 fits
  // 45% of its height.
  const double G = std::min(50.0 * s * 0.45 / (H_ + D_ / 4), areaW * 0.45 / (W_ + D_ / 4));
  const int I = rounded(areaL + 0.05 * areaW), L = rounded(areaT + 0.05 * areaH);
  // N is the depth offset in pixels, a quarter of D. It shifts one rectangle diagonally from the
  // other, and the corner lines join the two.
  const int J = rounded(I + G * W_), M = rounded(L + G * H_), N = rounded(G * D_ / 4);
  cv.pen = TPen{clGray, psSolid, 3};
  cv.rectangle(I + N, L + N, J + N, M + N);
  cv.polyline({{I, M}, {I, L}, {J, L}});
  for (TPoint c : {TPoint{I, L}, TPoint{J, L}, TPoint{I, M}}) cv.polyline({c, {c.x + N, c.y + N}});
  cv.pen = TPen{clGray, psDot, 1};
  cv.rectangle(I, L, J, M);
  cv.polyline({{J, M}, {J + N, M + N}});
  // The origin is measured from the offset rectangle's lower-left corner, with y upwards, hence
  // the subtraction.
  const double mx = I + N + G * usedXo(), my = M + N - G * usedYo();

  // The units that the components on this baffle place on it.
  if (project && project->components) {
    std::vector<TBaffleMark> marks;
    for (TComponentBase* c : project->components->all)
      if (const auto* u = dynamic_cast<const TBaffleUser*>(c)) u->baffleMarks(*this, marks);
    for (const TBaffleMark& m : marks) {
      // Radii grow by about a pixel, so even tiny units stay visible.
      const int rx = px(m.scaleX * G * m.radius + 1.01), ry = px(m.scaleY * G * m.radius + 1.01);
      const int cx = rounded(mx + G * m.x), cy = rounded(my - G * m.y);
      // A mark counts as outside when its ellipse crosses the offset rectangle; it turns red only
      // if the mark asks for that.
      const bool outside = cx - rx < I + N || cx + rx > J + N || cy - ry < L + N || cy + ry > M + N;
      cv.pen = TPen{outside && m.flagOutside ? clRed : clBlack, psSolid, 1};
      cv.ellipse(cx - rx, cy - ry, cx + rx, cy + ry);
    }
  }

  // Boundary view from above: side boundary down, rear boundary across.
  cv.pen = TPen{clBlack, psSolid, 1};
  const int x0 = inner.left + 10, y0 = rounded(inner.top + 10 + 0.45 * 50 * s);
  const double lv = 0.5 * 50 * s - 10, lh = (outer.right - outer.left) * 0.6 - 20;
  cv.polyline({{x0, y0 + rounded(lv)}, {x0, y0}, {x0 + rounded(lh), y0}});
  const TGenSettings* st = settings();
  // Without settings or with an infinite distance, the listener is drawn at 10 m.
  const double d = !st || st->infDist ? 10.0 : st->mDist;
  const double a = obsPhiX * PI / 180;
  // The listening point lies at distance d from the baffle position, turned by the horizontal
  // angle.
  const double lx = posX + d * std::sin(a), lz = posZ + d * std::cos(a);
  // One scale fits the listener within both axes; the 1e-3 floor avoids a division by zero, and a
  // non-finite result falls back to 1.
  double vs = std::min(lh / std::max(std::abs(lx), 1e-3), lv / std::max(std::abs(lz), 1e-3));
  if (!std::isfinite(vs)) vs = 1;
  const int ux = rounded(x0 + lx * vs), uz = rounded(y0 + lz * vs);
  cv.pen = TPen{clRed, psSolid, 1};
  cv.ellipse(ux - 2, uz - 2, ux + 3, uz + 3);
  cv.pen = TPen{clBlue, psSolid, 1};
  const double bx = posX, bz = posZ;
  // The baffle is a triangle: along its width at angle a, then back by its depth. At a = 0 the
  // corners are (bx+W, bz) and (bx+W, bz−D).
  const double cx1 = bx + std::cos(a) * W_, cz1 = bz - std::sin(a) * W_;
  const double cx2 = cx1 - std::sin(a) * D_, cz2 = cz1 - std::cos(a) * D_;
  auto at = [&](double X, double Z) { return TPoint{rounded(x0 + X * vs), rounded(y0 + Z * vs)}; };
  cv.polyline({at(bx, bz), at(cx1, cz1), at(cx2, cz2), at(bx, bz)});
  cv.brush = brush;
}

// ---- the block ----

void TBaffleComponent::save(TextFile& f) {
  TComponentBase::save(f);
  f.line("  {");
  f.line("   nickName=");
  writeText(f, nickName);
  // The end marker closes the multi-line name written before it.
  f.line("   %s ", END_OF_STRING);
  const std::pair<const char*, double> sizes[] = {{"W", W},       {"H", H},       {"D", D},       {"xo", xo},
                                                  {"yo", yo},     {"posX", posX}, {"posY", posY}, {"posZ", posZ},
                                                  {"obsY", obsY}, {"obsPhiX", obsPhiX}};
  // Sizes are written in %1.9e, so they read back practically unchanged.
  for (const auto& [key, v] : sizes) f.line("   %s=%1.9e", key, v);
  f.line("   nearBoundaryFc=%1.9e", nearBoundaryFc);
  f.line("   enableNearBoundary=%d", int(enableNearBoundary));
  f.line("   enableDiffract=%d", int(enableDiffract));
  f.line("   reflCoeff=%1.9e", reflCoeff);
  f.line("  }");
  f.line(" }");
}

void TBaffleComponent::load(TextFile& f) {
  TComponentBase::load(f);
  std::pair<const char*, double*> doubles[] = {{"W", &W},
                                               {"H", &H},
                                               {"D", &D},
                                               {"xo", &xo},
                                               {"yo", &yo},
                                               {"posX", &posX},
                                               {"posY", &posY},
                                               {"posZ", &posZ},
                                               {"obsY", &obsY},
                                               {"obsPhiX", &obsPhiX},
                                               {"nearBoundaryFc", &nearBoundaryFc},
                                               {"reflCoeff", &reflCoeff}};
  std::string line;
  while (f.readLine(line)) {
    if (isBlockEnd(line, " }")) break;
    // The name is limited to NICKNAME_LENGTH; lines matching no key are skipped.
    if (readText(line, f, "nickName", nickName, NICKNAME_LENGTH)) continue;
    if (readBool(line, "enableNearBoundary", enableNearBoundary)) continue;
    if (readBool(line, "enableDiffract", enableDiffract)) continue;
    // Stops at the first matching key, since a line holds one value.
    for (auto& [key, v] : doubles)
      if (readDouble(line, key, *v)) break;
  }
}

// ---- the kind ----

void registerBaffleKind() { registerComponentKind(COMP_BAFFLE, makeBaffleComponent, BAFFLE_KIND_TRAITS); }

}  // namespace trevum
