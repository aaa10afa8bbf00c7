/*
 * Base for blocks that act as one complex transfer factor per grid point. Its response, dB and
 * degree arrays come from the main form's pool when there is one, otherwise from arrays the block
 * owns. A subclass's compute fills response; fillLevels turns it into the magnitude and phase
 * curves of the plot drawn inside the block's frame, and stamp puts response[index] into the
 * admittance matrix. Clicking the frame opens the block's window.
 */
#include "filters/responseblock.h"

#include <algorithm>
#include <cmath>

#include "model/constants.h"
#include "model/curve.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "model/solver.h"
#include "model/windowregistry.h"
#include "platform/numtext.h"
#include "plot/symbolplot.h"

namespace trevum {

namespace {

// Half the frame in grid units.
constexpr int FRAME_W = 6, FRAME_H = 5;

}  // namespace

TResponseBlock::TResponseBlock(int type, int s, TGenFilter* p, const char* window)
    : TActiveComponent(type, 2, s, p), window_(window) {
  TMainFormBase* mf = mainForm();
  if (mf && mf->dFiltList) {
    response = mf->dFiltList->getComplexArray();
    magDb = mf->dFiltList->getRealArray();
    phaseDeg = mf->dFiltList->getRealArray();
  } else {
    ownResponse_ = std::make_unique<cplx[]>(MAX_POINTS);
    // One block holds both level arrays: magDb in the first MAX_POINTS entries and phaseDeg in the
    // second.
    ownLevels_ = std::make_unique<double[]>(2 * MAX_POINTS);
    response = ownResponse_.get();
    magDb = ownLevels_.get();
    phaseDeg = magDb + MAX_POINTS;
  }
  // A pooled array holds what its last user left.
  std::fill(response, response + MAX_POINTS, cplx(0.0, 0.0));
  std::fill(magDb, magDb + MAX_POINTS, 0.0);
  std::fill(phaseDeg, phaseDeg + MAX_POINTS, 0.0);

  pt[1] = {-10, 0};
  pt[2] = {10, 0};
  nAnchors = 2;
  // The two anchors are the frame's left corners, at (-6,-5) and (-6,5), so the name sits above
  // the frame and the values below it.
  pt[ANCHOR_INDEX] = {-6, -5};
  pt[ANCHOR_INDEX + 1] = {-6, 5};
  minOffset = 10;
  maxOffset = 40;
  nickName = cformat("TF %d", num);

  magCurve = new TCurve();
  // The curves point at the live arrays, so each fillLevels shows up in the plot without copying.
  magCurve->values = magDb;
  magCurve->name = "Total SPL, mag";
  magCurve->pen = TPen{clBlue, psSolid, 2};
  phaseCurve = new TCurve();
  phaseCurve->values = phaseDeg;
  phaseCurve->name = "Total SPL, phase";
  phaseCurve->pen = TPen{clRed, psDot, 1};
  plot = std::make_unique<TSymbolPlot>(s);
  plot->magnitude.add(magCurve);
  plot->phase.add(phaseCurve);
}

TResponseBlock::~TResponseBlock() {
  // The plot goes before the curves it holds are deleted.
  plot.reset();
  delete magCurve;
  delete phaseCurve;
  magCurve = phaseCurve = nullptr;
  TMainFormBase* mf = mainForm();
  // Only pooled arrays go back to the pool; owned ones are freed with their unique_ptrs.
  if (!ownResponse_ && mf && mf->dFiltList) {
    mf->dFiltList->releaseComplexArray(response);
    mf->dFiltList->releaseRealArray(magDb);
    mf->dFiltList->releaseRealArray(phaseDeg);
  }
}

void TResponseBlock::passAll() {
  // Unlike the stepped loops, every index below the point count is set.
  std::fill(response, response + std::min(getNumPoints(), MAX_POINTS), cplx(1.0, 0.0));
}

void TResponseBlock::fillLevels() {
  if (getQuickMode()) return;
  // A step of at least 1 keeps the loop moving.
  const int n = std::min(getNumPoints(), MAX_POINTS), step = std::max(1, getPointStep());
  for (int i = 0; i < n; i += step) {
    const double re = response[i].real(), im = response[i].imag();
    // The 1e-32 keeps log10 finite: a zero response gives -640 dB, and a magnitude of 1 gives 0
    // dB.
    magDb[i] = 20.0 * std::log10(std::sqrt(re * re + im * im) + 1e-32);
    phaseDeg[i] = trevum::phaseDeg(re, im);
  }
}

bool TResponseBlock::hasNonFiniteValues() const {
  return TActiveComponent::hasNonFiniteValues() || !finiteOnGrid(response);
}

void TResponseBlock::stamp(TAdmittanceMatrix& m, int index, int) {
  // An index outside the arrays stamps nothing.
  if (index < 0 || index >= MAX_POINTS) return;
  m.stampTransfer(*this, response[index]);
}

void TResponseBlock::layout() {
  TComponentBase::layout();
  const TPoint o = pt[0];
  // Example: origin (10,20) at scale 2 gives bounds (8,30,32,50).
  bounds = {(o.x - FRAME_W) * scale, (o.y - FRAME_H) * scale, (o.x + FRAME_W) * scale, (o.y + FRAME_H) * scale};
}

void TResponseBlock::draw(TCanvas& c, bool editMode) {
  TComponentBase::draw(c, editMode);
  if (page != currentPage()) return;
  const int s = scale;
  const TPoint o = pt[0];

  // The frame hides the leads under it; the origin's mark goes on top again.
  c.pen = TPen{editMode ? clBlack : rgb(192, 192, 192), psSolid, 1};
  const TRect frame{(o.x - FRAME_W) * s, (o.y - FRAME_H) * s, (o.x + FRAME_W) * s, (o.y + FRAME_H) * s};
  c.rectangle(frame.left, frame.top, frame.right, frame.bottom);
  if (!editMode)
    if (const TGenSettings* st = settings()) plot->drawInFrame(c, frame, *st);
  c.pen = selected[0] ? TPen{clRed, psSolid, 3} : TPen{clBlack, psSolid, 1};
  if (editMode && !inGroup)
    c.polyline({{o.x * s - 6, o.y * s - 6}, {o.x * s + 6, o.y * s - 6}, {o.x * s + 6, o.y * s + 6},
                {o.x * s - 6, o.y * s + 6}, {o.x * s - 6, o.y * s - 6}});

  saveFont = c.font;
  c.font = labelFont;
  // Font and alignment are saved and restored so later drawing on the canvas is not affected.
  const unsigned align = c.textAlign;
  const TPoint a1 = pointPos(ANCHOR_INDEX), a2 = pointPos(ANCHOR_INDEX + 1);
  c.textAlign = TA_LEFT | TA_BOTTOM;
  c.textOut(a1.x * s, a1.y * s, nickName);
  c.textAlign = TA_LEFT | TA_TOP;
  TPoint pos{a2.x * s, a2.y * s};
  if (bypassed()) {
    c.textOut(pos.x, pos.y, "Bypassed");
    // The Bypassed line moves the values down by 14.
    pos.y += 14;
  }
  drawValues(c, pos);
  // The text area reaches 100 pixels right of the values' position and down to where they ended.
  textRect.right = pos.x + 100;
  textRect.bottom = pos.y;
  c.textAlign = align;
  c.font = saveFont;
  c.pen = TPen{clBlack, psSolid, 1};
}

bool TResponseBlock::leftClick(QObject* control, int x, int y) {
  // A click outside the frame or on another page is left to other components.
  if (!contains(x, y) || page != currentPage()) return false;
  openWindowFor(*this, window_, control, {x, y});
  return true;
}

// A right click acts the same as a left click.
bool TResponseBlock::rightClick(QObject* control, int x, int y) { return leftClick(control, x, y); }

}  // namespace trevum
