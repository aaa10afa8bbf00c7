/*
 * Implements the shared acoustic base. The constructor takes one complex array and seven real
 * arrays from the main form's pool or, without a pool, allocates them itself; the destructor gives
 * back only what was borrowed. The parameter list filled by addParam feeds three readers: the
 * schematic's parameter block in draw, the configuration grid (row i is parameter i) and the group
 * grid (a header row, then the parameters marked for groups). Keys and popups on either grid first
 * resolve the row to a parameter. save and load handle the shared block and leave an inner block
 * open, which the derived kinds continue.
 */
#include "acoustics/boxcomponentbase.h"

#include <algorithm>

#include "model/comp.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/pool.h"

namespace trevum {

std::string paramValueText(const TComp& p) {
  // With the box's V formats (%1.4f and %1.5f), a value of 0.0005 is shown as 0.50000 with the
  // extra digit.
  const bool small = p.name == "V" && p.val < 0.001;
  return cformat(p.printFormat(small ? 1 : 0), p.val * p.scale);
}

TBoxComponentBase::TBoxComponentBase(int t, int pins, int s, TGenFilter* p) : TComponentBase(t, pins, s, p) {
  notifyWnd = nullptr;
  refNum = -1;
  TMainFormBase* mf = mainForm();
  TDPoZeFiltList* pool = mf ? mf->dFiltList : nullptr;
  // Borrowing needs the pool; without a main form, the arrays are owned here and freed with the
  // object.
  if (pool) {
    complexArray = pool->getComplexArray();
    for (int i = 0; i < REAL_ARRAYS; ++i) realArrays[i] = pool->getRealArray();
    borrowed_ = true;
  } else {
    ownComplex_ = std::make_unique<std::complex<double>[]>(MAX_POINTS);
    ownReal_ = std::make_unique<double[]>(std::size_t(REAL_ARRAYS) * MAX_POINTS);
    complexArray = ownComplex_.get();
    for (int i = 0; i < REAL_ARRAYS; ++i) realArrays[i] = ownReal_.get() + std::size_t(i) * MAX_POINTS;
  }
  // A lent array keeps what its last borrower left.
  std::fill_n(complexArray, MAX_POINTS, std::complex<double>(1.0, 0.0));
  std::fill_n(realArrays[0], MAX_POINTS, 1.0);
  for (int i = 1; i < REAL_ARRAYS; ++i) std::fill_n(realArrays[i], MAX_POINTS, 0.0);
}

TBoxComponentBase::~TBoxComponentBase() {
  TMainFormBase* mf = mainForm();
  // Only borrowed arrays go back, and only while the pool still exists; owned arrays are freed by
  // their unique_ptr.
  if (borrowed_ && mf && mf->dFiltList) {
    mf->dFiltList->releaseComplexArray(complexArray);
    for (int i = 0; i < REAL_ARRAYS; ++i) mf->dFiltList->releaseRealArray(realArrays[i]);
  }
  complexArray = nullptr;
  for (int i = 0; i < REAL_ARRAYS; ++i) realArrays[i] = nullptr;
}

void TBoxComponentBase::prepareDelete() {
  // Does nothing unless clearLinksOnDelete is set. Otherwise it walks the whole component list, so
  // no other component keeps a link to this one once it is gone.
  if (clearLinksOnDelete && project && project->components)
    for (TComponentBase* c = project->components->head; c; c = c->next)
      if (c != this) c->dropLinkTo(this);
}

void TBoxComponentBase::layout() {
  TComponentBase::layout();
  // The bounds are 4 grid units across the axis and 2·halfLength along it, scaled to pixels. With
  // halfLength 2, scale 10 and origin (5,5), they span 30..70 in both directions.
  const int x = pt[0].x, y = pt[0].y, s = scale, c = halfLength;
  if (rot == 0)
    bounds = {(x - c) * s, (y - 2) * s, (x + c) * s, (y + 2) * s};
  else
    bounds = {(x - 2) * s, (y - c) * s, (x + 2) * s, (y + c) * s};
}

void TBoxComponentBase::levelLeads() {
  const TPoint o = pt[0];
  for (int i = 1; i <= pinCount(); ++i) {
    const TPoint p = pt[i];
    leads[i][0] = leads[i][1] = {o.x + p.x, o.y + p.y};
    leads[i][2] = {o.x, o.y + p.y};
    leadCount[i] = 3;
  }
}

// There are only two orientations: 0 lies along x and 1 along y, as layout reads them.
void TBoxComponentBase::rotate() { rot = (rot + 1) % 2; }

void TBoxComponentBase::draw(TCanvas& cv, bool editMode) {
  TComponentBase::draw(cv, editMode);
  if (page != currentPage()) return;
  const int s = scale;
  const bool compact = inAdvWizardGroup(this, project);
  const unsigned align = cv.textAlign;

  // The nickname sits at the first anchor, rotated with the symbol; the parameter block starts at
  // the next anchor.
  const TPoint n = rotatePoint(pt[ANCHOR_INDEX].x, pt[ANCHOR_INDEX].y);
  cv.textAlign = TA_LEFT | TA_BOTTOM;
  if (!compact) cv.textOut((pt[0].x + n.x) * s, (pt[0].y + n.y) * s, nickName);

  const TPoint b = rotatePoint(pt[ANCHOR_INDEX + 1].x, pt[ANCHOR_INDEX + 1].y);
  const int x = (pt[0].x + b.x) * s;
  int y = (pt[0].y + b.y) * s;
  // textRect grows to cover the text, so the drawn extent includes it.
  textRect.right = std::max(textRect.right, x);
  textRect.bottom = std::max(textRect.bottom, y);
  cv.textAlign = TA_LEFT | TA_TOP;

  if (showParam && !compact) {
    // The first pass sizes the value column as the widest name plus value, plus a 5 px gap. Every
    // value then ends at the same right edge x + w, and units start 5 px beyond it.
    const int count = std::clamp(paramCount, 0, MAX_PARAMS);
    int w = 1;
    for (int i = 0; i < count; ++i)
      if (params[std::size_t(i)] && params[std::size_t(i)]->showOnSchematic) {
        const TComp& p = *params[std::size_t(i)];
        w = std::max(w, cv.textWidth(p.name) + cv.textWidth(paramValueText(p)));
      }
    w += 5;
    const TFont normal = cv.font;
    for (int i = 0; i < count; ++i) {
      const TComp* p = params[std::size_t(i)];
      if (!p || !p->showOnSchematic) continue;
      cv.textAlign = TA_LEFT | TA_TOP;
      cv.textOut(x, y, p->name);
      // While optimizing, parameters the optimizer may move are drawn bold; the font is restored
      // after each value.
      if (isOptimizing() && p->opt) cv.font.weight = 700;
      cv.textAlign = TA_RIGHT | TA_TOP;
      cv.textOut(x + w, y, paramValueText(*p));
      cv.font = normal;
      cv.textAlign = TA_LEFT | TA_TOP;
      cv.textOut(x + w + 5, y, p->unit);
      // Rows are 14 px apart.
      y += 14;
    }
    textRect.right = std::max(textRect.right, x + w);
    textRect.bottom = std::max(textRect.bottom, y);
  }
  cv.font.weight = 400;
  // Restores the caller's alignment with its right and center flags cleared, leaving left
  // alignment.
  cv.textAlign = align & ~unsigned(TA_RIGHT | TA_CENTER);
}

// ---- parameters and links ----

bool TBoxComponentBase::addParam(TComp* p) {
  // A negative count is refused, as is a list already holding MAX_PARAMS.
  if (!p || paramCount < 0 || paramCount >= MAX_PARAMS) return false;
  params[std::size_t(paramCount++)] = p;
  return true;
}

TComp* TBoxComponentBase::paramAt(int i) const { return i >= 0 && i < paramCount ? params[std::size_t(i)] : nullptr; }

// Can only shrink the list: n is clamped to 0..paramCount, so a larger n keeps every parameter.
void TBoxComponentBase::limitParams(int n) { paramCount = std::clamp(n, 0, paramCount); }

void TBoxComponentBase::setLink(TComponentBase* target) {
  TComponentBase::setLink(target);
  // Kept here as well, so that linkedComponent can return it.
  refComponent = target;
}

TCurve* TBoxComponentBase::graphCurve(TGraphCurve graph, int) const {
  switch (graph) {
    // The excursion curve is handed out only while its display flag is on.
    case TGraphCurve::coneExcursion: return showConeEx ? coneExCurve : nullptr;
    case TGraphCurve::airSpeed: return airSpeedCurve;
    case TGraphCurve::boxPressure: return pressureCurve;
    default: return nullptr;
  }
}

// ---- grids ----

TComp* TBoxComponentBase::configParam(int row) const { return paramAt(row); }

TComp* TBoxComponentBase::groupParam(int row) const {
  // k counts rows below the header. With gridRow 4, row 6 gives k = 2 and returns the second
  // parameter marked for groups. The header row, rows above it and an unfilled grid (gridRow < 0)
  // give null.
  int k = row - gridRow;
  if (gridRow < 0 || k < 1) return nullptr;
  for (int i = 0; i < paramCount; ++i) {
    TComp* p = params[std::size_t(i)];
    if (p && p->showInGrid && --k == 0) return p;
  }
  return nullptr;
}

namespace {
bool rowTexts(const TComp* p, std::string& name, std::string& value, std::string& unit) {
  if (!p) return false;
  name = p->displayName(false, " ");
  value = paramValueText(*p);
  unit = p->unit;
  return true;
}
}  // namespace

bool TBoxComponentBase::paramTexts(int i, std::string& name, std::string& value, std::string& unit) const {
  return rowTexts(paramAt(i), name, value, unit);
}

bool TBoxComponentBase::groupRowTexts(int row, std::string& name, std::string& value, std::string& unit) const {
  if (paramCount > 0 && row == gridRow) {
    // The header row carries no value; a leading star marks it while optimizing.
    name = (isOptimizing() ? "*" : "") + nickName;
    value.clear();
    unit.clear();
    return true;
  }
  return rowTexts(groupParam(row), name, value, unit);
}

void TBoxComponentBase::fillGrid(TStringGrid&, int& row, bool, TGridBox*) {
  if (paramCount <= 0) return;
  // Reserves the header row and one row per grid parameter, in the order groupParam counts them,
  // and moves row past them.
  gridRow = row++;
  for (int i = 0; i < paramCount; ++i)
    if (params[std::size_t(i)] && params[std::size_t(i)]->showInGrid) ++row;
}

bool TBoxComponentBase::stepParam(TComp* p, int key) {
  if (!stepForKey(p, key)) return false;
  // A step recomputes at once on the current grid, unless recomputeOnStep is off or no settings
  // exist.
  if (recomputeOnStep)
    if (TGenSettings* st = settings()) compute(st->jOmega);
  return true;
}

bool TBoxComponentBase::gridKeyDown(int row, int key, bool) { return stepParam(groupParam(row), key); }

bool TBoxComponentBase::configKeyDown(int row, int key) { return stepParam(configParam(row), key); }

bool TBoxComponentBase::configBoundsPopup(int row, HWND notify, TParamPopup& r) {
  r.param = configParam(row);
  if (!r.param) return false;
  r.kind = TParamPopup::BOUNDS;
  r.notifyWindow = notify;
  return true;
}

bool TBoxComponentBase::valuePopup(TComp* p, TParamPopup& r) {
  if (!p) return false;
  // As a filter section's: it reports to the open configuration window, or
  // to the main window without one.
  r.kind = TParamPopup::VALUE;
  r.param = p;
  r.notifyWindow = notifyWnd;
  r.mode = 1;
  r.largeStep = 1.1;
  r.smallStep = 1.01;
  return true;
}

bool TBoxComponentBase::gridValuePopup(int row, bool, TParamPopup& r) { return valuePopup(groupParam(row), r); }

bool TBoxComponentBase::configValuePopup(int row, TParamPopup& r) { return valuePopup(configParam(row), r); }

// ---- the block ----

void TBoxComponentBase::save(TextFile& f) {
  TComponentBase::save(f);
  // After the base record the block opens and the nickname runs to the END_OF_STRING marker. Each
  // parameter then writes its own record, but only when saveParams is on.
  f.line("  {");
  f.line("   showParam=%d", int(showParam));
  f.line("   nickName=");
  writeText(f, nickName);
  f.line("   %s ", END_OF_STRING);
  if (saveParams)
    for (int i = 0; i < paramCount; ++i)
      if (params[std::size_t(i)]) params[std::size_t(i)]->save(f, "   ");
  // Opens the inner block for the derived kind; load stops at this line and leaves the rest to the
  // kind.
  f.line("   {");
}

void TBoxComponentBase::load(TextFile& f) {
  TComponentBase::load(f);
  std::string line;
  while (f.readLine(line)) {
    // Every other line is offered to each parameter in turn, and each parameter's load decides
    // whether the line is its own.
    if (isBlockEnd(line, "   {")) break;
    if (readBool(line, "showParam", showParam)) continue;
    if (readText(line, f, "nickName", nickName, NICKNAME_LENGTH)) continue;
    if (saveParams)
      for (int i = 0; i < paramCount; ++i)
        if (params[std::size_t(i)]) params[std::size_t(i)]->load(line, f);
  }
}

}  // namespace trevum
