/*
 * Shared behaviour of every schematic component. Construction borrows a per-frequency array from
 * the main window's pool, or owns one when there is no pool. It sets default points and takes the
 * next free number for the type. Destruction tells the edit window, the main form and the store,
 * then gives back only a borrowed array. The chain operations forward along `next`, so calling one
 * on the chain head reaches every component. Geometry keeps an origin pt[0] in grid units plus
 * offsets turned in quarter steps by `rot`; hit tests and drawing multiply by `scale` to get
 * pixels.
 */
#include "model/componentbase.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/comp.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "model/windowregistry.h"

namespace trevum {

// Starts cleared, so load writes a read `num` straight into `num`; TImportModeScope sets it around
// a paste or clone.
bool importMode = false;
bool clearLinksOnDelete = true;

// ---- link pairs ----

void TLinkPairs::reset() {
  // Every pair goes back to (-1, -1), which renumberLinkPair treats as no link at all.
  for (auto& p : pairs) p = Pair{};
  count = 0;
  numberCount = 0;
}

// Linear search that returns the first match. Example: with numbers = {(7, 12)}, 7 gives 12 and 3
// gives -1. The MAX_COMPONENTS bound also stops a damaged count from reading past the array.
int TLinkPairs::newNumberOf(int readNum) const {
  for (int i = 0; i < numberCount && i < MAX_COMPONENTS; ++i)
    if (numbers[i].readNum == readNum) return numbers[i].num;
  return -1;
}

// ---- helpers ----

namespace {

constexpr TColor clPurple = rgb(128, 0, 128);

TComponentArray* storeOf(TGenFilter* p) { return p ? p->components.get() : nullptr; }

TComponentBase* chainHead(TGenFilter* p) {
  TComponentArray* s = storeOf(p);
  return s ? s->head : nullptr;
}

// trunc(|v| + 0.5) with the sign of v > 0, at most `limit` (when limit >= 0), at least `least`.
double roundedOffset(double v, int limit, int least) {
  double s = v > 0 ? 1.0 : -1.0;
  double m = std::trunc(std::fabs(v) + 0.5);
  if (limit >= 0 && m > limit) m = limit;
  if (m < least) m = least;
  return s * m;
}

// A NaN fails the first test and maps to the low bound.
int toInt(double v) {
  // Pixel positions divided by the scale stay far inside int; clamp anyway.
  if (!(v > -1e9)) return -1000000000;
  if (v > 1e9) return 1000000000;
  return int(v);
}

}  // namespace

// ---- construction ----

TComponentBase::TComponentBase(int t, int pinCount, int s, TGenFilter* p)
    : nPins(std::clamp(pinCount, 0, MAX_PINS)), scale(s), type(static_cast<unsigned char>(t & 0xff)), project(p) {
  radiating = kindTraits(type).radiating;
  // A bare object stops here: no pool array is borrowed, so the destructor has nothing to return.
  if (!project) return;

  readNum = 0;
  refNum = -1;
  if (TMainFormBase* mf = mainForm(); mf && mf->dFiltList) zValues = mf->dFiltList->getComplexArray();
  if (!zValues) {
    // No pool to borrow from (a project outside a main window): own the array.
    ownZValues_ = std::make_unique<std::complex<double>[]>(MAX_POINTS);
    zValues = ownZValues_.get();
  }
  nickName.clear();
  // Default geometry: the origin at (20, 20) and pins 1 to 3 on the local x axis. Layout only uses
  // the offsets up to nPins.
  pt[0] = {20, 20};
  pt[1] = {-4, 0};
  pt[2] = {2, 0};
  pt[3] = {4, 0};
  page = currentPage();
  num = 0;
  extent = {};

  // Anchor offsets lie above the origin on the local y axis; only the first is active while
  // nAnchors is 1.
  pt[ANCHOR_INDEX] = {0, -4};
  pt[ANCHOR_INDEX + 1] = {0, -5};
  pt[ANCHOR_INDEX + 2] = {0, -6};
  nAnchors = 1;
  inGroup = false;
  rot = 0;
  maxOffset = 100;
  next = nullptr;

  // Called qualified, so the leads are built from the base offsets even if a kind overrides
  // layout.
  TComponentBase::layout();
  bounds = {};
  createFont();

  int m = 0;
  // Example: registered numbers 1, 2 and 5 of this type give m = 5, so num becomes 6.
  TComponentBase::highestNum(type, m);
  // A number read from a file may already be the largest there is.
  num = m < std::numeric_limits<int>::max() ? m + 1 : m;
}

// The order matters: the window lets go first, then the main form hears of the loss, then the
// store drops this as a radiator, and the array is returned last.
TComponentBase::~TComponentBase() {
  // The window goes first, so nothing it still shows writes into freed data.
  if (TComponentWindow* w = editWindow) {
    editWindow = nullptr;
    w->componentGone();
  }
  if (TMainFormBase* mf = project ? mainForm() : nullptr)
    mf->projectEvent(project, TMainFormBase::TProjectEvent::componentGone);
  if (project && project->components) project->components->forgetRadiator(this);
  // Only what was borrowed goes back: a bare object borrowed nothing.
  if (zValues && !ownZValues_) {
    TMainFormBase* mf = mainForm();
    if (mf && mf->dFiltList) mf->dFiltList->releaseComplexArray(zValues);
  }
  zValues = nullptr;
}

TGenSettings* TComponentBase::settings() const { return project ? project->settings : nullptr; }

// The settings' main form takes precedence; the project's own is the fallback.
TMainFormBase* TComponentBase::mainForm() const {
  if (TGenSettings* s = settings(); s && s->mainForm) return s->mainForm;
  return project ? project->mainForm : nullptr;
}

int TComponentBase::currentPage() const { return project ? project->page : 0; }

int TComponentBase::pinCount() const { return std::clamp(nPins, 0, MAX_PINS); }
int TComponentBase::anchorCount() const { return std::clamp(nAnchors, 0, MAX_ANCHORS); }

void TComponentBase::createFont() {
  labelFont = TFont{};
  labelFont.name = "Arial";
  labelFont.height = 14;
  labelFont.escapement = 0;
}

// ---- numbers ----

void TComponentBase::highestNum(int t, int& m) {
  const bool family = kindTraits(t).radiatingFamily;
  m = 0;
  TComponentArray* s = storeOf(project);
  if (!s) return;
  for (TComponentBase* c : s->all)
    if (c->num > m && (c->type == t || (family && c->radiating))) m = c->num;
}

const TKindTraits& TComponentBase::traits() const { return kindTraits(type); }

// Swaps on a clash. Example: A holds 2 and B of the same type holds 5; A.setNum(5) leaves A at 5
// and B at 2. Only the first clashing component is changed.
void TComponentBase::setNum(int n) {
  int old = num;
  num = n;
  TComponentArray* s = storeOf(project);
  if (!s) return;
  for (TComponentBase* c : s->all) {
    if (c != this && c->type == type && c->num == n) {
      c->num = old;
      break;
    }
  }
}

// ---- chain operations ----

void TComponentBase::resolveLinks(bool chain) {
  // The base kind has no link of its own and only forwards along the chain.
  if (chain && next) next->resolveLinks(true);
}

// Records (readNum, num) once per read number, and only for radiating components. When the table
// is full, further entries are dropped but the walk goes on.
void TComponentBase::collectLinks(TLinkPairs& links) {
  if (radiating && links.numberCount >= 0 && links.numberCount < MAX_COMPONENTS && links.newNumberOf(readNum) == -1)
    links.numbers[links.numberCount++] = {readNum, num};
  if (next) next->collectLinks(links);
}

void TComponentBase::renumberLinks(TLinkPairs& links) {
  if (next) next->renumberLinks(links);
}

void TComponentBase::reloadFiles() {
  if (next) next->reloadFiles();
}

TComponentBase* TComponentBase::findGroupOf(TComponentBase* member) { return next ? next->findGroupOf(member) : nullptr; }

void TComponentBase::updateAssembly() {
  if (next) next->updateAssembly();
}

void TComponentBase::registerIn(TComponentArray& store) {
  store.registerComponent(this);
  if (next) next->registerIn(store);
}

// A full table drops the pair. The matching renumberLinkPair then reads the default (-1, -1).
void TComponentBase::collectLinkPair(TLinkPairs& links) const {
  if (links.count < 0 || links.count >= MAX_COMPONENTS) return;
  links.pairs[links.count++] = {readNum, refNum};
}

// Consumes pairs in the order collectLinkPair wrote them, so `count` must be rewound first.
// Example: the pair (4, 9) with 9 copied as 15 gives refNum 15; if 9 was not copied, refNum stays
// 9. The pair (4, -1) unlinks. The pair (-1, -1) unlinks unless keepWhenCleared.
void TComponentBase::renumberLinkPair(TLinkPairs& links, bool keepWhenCleared) {
  TLinkPairs::Pair p;
  if (links.count >= 0 && links.count < MAX_COMPONENTS) p = links.pairs[links.count++];
  if (p.linkNum != -1) {
    // The copied target's new number; a target that was not copied keeps the read link.
    int n = links.newNumberOf(p.linkNum);
    refNum = n != -1 ? n : p.linkNum;
  } else if (p.readNum != -1) {
    refNum = -1;
  } else if (!keepWhenCleared) {
    refNum = -1;
  }
}

// ---- geometry ----

TPoint& TComponentBase::point(int i) { return pt[std::clamp(i, 0, POINT_COUNT - 1)]; }

namespace {
// Quarter turns of an offset; any other rotation gives the origin.
template <class P, class T>
P quarterTurns(int rot, T x, T y) {
  // With y pointing down, each step turns clockwise. Example: rot 1 takes (-4, 0) to (0, -4),
  // moving pin 1 from the left to the top.
  switch (rot) {
    case 0: return {x, y};
    case 1: return {-y, x};
    case 2: return {-x, -y};
    case 3: return {y, -x};
    default: return {0, 0};
  }
}
}  // namespace

// Pixel (x, y) goes to (height-1-y, x). Example: in a 3x2 image the top-left pixel ends up at (1,
// 0), the top-right of the 2x3 result.
QImage quarterTurn(const QImage& src) {
  QImage dst(src.height(), src.width(), src.format());
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) dst.setPixel(src.height() - 1 - y, x, src.pixel(x, y));
  return dst;
}

TPoint TComponentBase::rotatePoint(int x, int y) const { return quarterTurns<TPoint>(rot, x, y); }

TPointD TComponentBase::rotatePointD(double x, double y) const { return quarterTurns<TPointD>(rot, x, y); }

// Example: origin (20, 20), pin offset (-4, 0) and rot 1 give (20, 16).
TPoint TComponentBase::pointPos(int i) const {
  i = std::clamp(i, 0, POINT_COUNT - 1);
  if (i == 0) return pt[0];
  TPoint r = rotatePoint(pt[i].x, pt[i].y);
  return {pt[0].x + r.x, pt[0].y + r.y};
}

// Each lead is an L from the pin, to its foot on the local x axis, to the origin. Example: offset
// (3, 2), rot 0 and origin (20, 20) give (23, 22), (23, 20), (20, 20).
void TComponentBase::layout() {
  const TPoint o = pt[0];
  for (int i = 1; i <= pinCount(); ++i) {
    TPoint a = rotatePoint(pt[i].x, pt[i].y);
    TPoint b = rotatePoint(pt[i].x, 0);
    TPoint c = rotatePoint(0, 0);
    leads[i][0] = {o.x + a.x, o.y + a.y};
    leads[i][1] = {o.x + b.x, o.y + b.y};
    leads[i][2] = {o.x + c.x, o.y + c.y};
    leadCount[i] = 3;
  }
}

// Takes pixel coordinates and allows 5 pixels each way. Anchors win over pins, higher pins over
// lower ones, and pins over the origin. A group member can only be hit at its anchors.
int TComponentBase::hitPoint(int x, int y) {
  auto hit = [&](int i) {
    TPoint p = pointPos(i);
    return std::abs(x - p.x * scale) <= 5 && std::abs(y - p.y * scale) <= 5;
  };
  for (int i = 0; i < anchorCount(); ++i)
    if (hit(ANCHOR_INDEX + i)) return ANCHOR_INDEX + i;
  if (inGroup) return -1;
  for (int i = pinCount(); i >= 1; --i)
    if (hit(i)) return i;
  if (hit(0)) return 0;
  return -1;
}

bool TComponentBase::contains(int x, int y) {
  return x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom;
}

// Every point widens the rectangle by 2 on the right and bottom; with `chain` set, the rest of the
// chain follows.
void TComponentBase::extendRect(TRect& r, bool chain) {
  int x = 0, y = 0;
  for (int i = 0; i <= pinCount(); ++i) {
    TPoint p = pointPos(i);
    x = p.x;
    y = p.y;
    r.left = std::min(r.left, x);
    r.top = std::min(r.top, y);
    r.right = std::max(r.right, x + 2);
    r.bottom = std::max(r.bottom, y + 2);
  }
  if (chain && next) next->extendRect(r, true);
}

// Unlike extendRect it adds no 2-unit edge and does not follow the chain.
void TComponentBase::extendRectWithText(TRect& r) const {
  for (int i = 0; i <= pinCount(); ++i) {
    TPoint p = pointPos(i);
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  for (int i = 0; i < anchorCount(); ++i) {
    TPoint p = pointPos(ANCHOR_INDEX + i);
    r.left = std::min(r.left, p.x - 20);
    r.top = std::min(r.top, p.y - 20);
    r.right = std::max(r.right, p.x + 20);
    r.bottom = std::max(r.bottom, p.y + 20);
  }
}

// Only the origin moves, since every other point is an offset from it. The leads stay stale until
// the next layout.
void TComponentBase::moveBy(int dx, int dy) {
  pt[0].x += dx;
  pt[0].y += dy;
}

// Works in grid coordinates. It lays out first so the leads match the current points. Quarter
// turns keep every segment axis-aligned, so only the horizontal and vertical tests are needed.
// When leads overlap, the highest pin wins.
int TComponentBase::leadAt(int x, int y, int pg) {
  if (pg != page) return -1;
  layout();
  int found = -1;
  for (int i = 1; i <= pinCount(); ++i) {
    int n = std::clamp(leadCount[i], 0, 4);
    for (int j = 0; j + 1 < n; ++j) {
      const TPoint& a = leads[i][j];
      const TPoint& b = leads[i][j + 1];
      bool onH = y == a.y && x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x);
      bool onV = x == a.x && y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y);
      if (onH || onV) found = i;
    }
  }
  return found;
}

// ---- selection and dragging ----

bool TComponentBase::anySelected() const {
  // For wires, a selected anchor does not count.
  for (int i = 0; i <= pinCount(); ++i)
    if (selected[i]) return true;
  if (traits().netRole != TNetRole::wire)
    for (int i = 0; i < anchorCount(); ++i)
      if (selected[ANCHOR_INDEX + i]) return true;
  return false;
}

// Returns 0 when nothing is selected as well, so dragTo checks anySelected first.
int TComponentBase::selectedPoint() const {
  for (int i = 0; i <= pinCount(); ++i)
    if (selected[i]) return i;
  for (int i = 0; i < anchorCount(); ++i)
    if (selected[ANCHOR_INDEX + i]) return ANCHOR_INDEX + i;
  return 0;
}

bool TComponentBase::clearSelection() {
  if (!anySelected()) return false;
  for (int i = 0; i <= pinCount(); ++i) selected[i] = false;
  for (int i = 0; i < anchorCount(); ++i) selected[ANCHOR_INDEX + i] = false;
  return true;
}

bool TComponentBase::selectAt(int x, int y) {
  if (page != currentPage()) return false;
  int i = hitPoint(x, y);
  if (i < 0) return false;
  // A hit on the origin selects the body alone and reports false. A hit on a pin or anchor clears
  // an existing selection, or else selects that point, and reports true.
  if (i == 0) {
    clearSelection();
    selected[0] = true;
    return false;
  }
  if (anySelected())
    clearSelection();
  else
    selected[i] = true;
  return true;
}

bool TComponentBase::dragTo(int x, int y) {
  if (!anySelected()) return false;
  int c = selectedPoint();
  // Pixels become grid units. The origin is set from the magnitudes of gx and gy, rounded half up.
  double gx = double(x) / scale, gy = double(y) / scale;
  bool changed = false;
  dragCapped = false;
  if (c == 0) {
    TPoint o{toInt(std::trunc(std::fabs(gx) + 0.5)), toInt(std::trunc(std::fabs(gy) + 0.5))};
    changed = !(o == pt[0]);
    pt[0] = o;
  } else {
    // Inverse rotation: three quarter turns more.
    TPointD l{gx - pt[0].x, gy - pt[0].y};
    for (int k = 0; k < 3; ++k) l = rotatePointD(l.x, l.y);
    double lx = l.x, ly = roundedOffset(l.y, maxOffset, 0);
    bool anchor = c >= ANCHOR_INDEX && c < ANCHOR_INDEX + anchorCount();
    const auto beyond = [this](double v) { return std::trunc(std::fabs(v) + 0.5) > maxOffset; };
    // Anchors are only capped in y; pins are capped in both axes.
    dragCapped = beyond(l.y) || (!anchor && beyond(l.x));
    // Example: l.y = 0.2 rounds to 0 and is pushed to 1; l.y = -0.3 becomes -1.
    if (anchor) {
      // Keeps the sign taken above; an anchor never sits on the local x axis.
      double s = l.y > 0 ? 1.0 : -1.0;
      double m = std::max(1.0, std::trunc(std::fabs(ly) + 0.5));
      ly = s * m;
    } else {
      // A pin held off the axis that would land on it stays on its side.
      const bool onAxis = std::trunc(std::fabs(lx) + 0.5) == 0;
      const double s = onAxis && minOffset > 0 ? (point(c).x > 0 ? 1.0 : -1.0) : (lx > 0 ? 1.0 : -1.0);
      lx = s * std::fabs(roundedOffset(lx, maxOffset, minOffset));
    }
    TPoint off{toInt(std::trunc(lx)), toInt(std::trunc(ly))};
    TPoint& p = point(c);
    changed = !(off == p);
    p = off;
  }
  // The leads are rebuilt so drawing and leadAt follow the new point.
  layout();
  return changed;
}

// ---- drawing ----

void TComponentBase::draw(TCanvas& cv, bool editMode) {
  // Drawing order: leads, the wire tick, the symbol bitmap, the point markers with a group's
  // frame, anchor rings, fault marks, then the kind's value text.
  if (page != currentPage()) return;
  const TKindTraits& kind = traits();
  // A part folded into a compact box-system icon is hidden outside edit mode.
  if (kind.hiddenInWizardGroup && !editMode && inAdvWizardGroup(this, project)) return;
  layout();

  const int s = scale;
  auto px = [&](int i) {
    TPoint p = pointPos(i);
    return TPoint{p.x * s, p.y * s};
  };

  cv.pen = TPen{anySelected() ? clRed : clBlack, psSolid, 1};
  for (int i = 1; i <= pinCount(); ++i) {
    std::vector<TPoint> line;
    // leadCount is clamped to the 4 columns of `leads`.
    for (int j = 0; j < std::clamp(leadCount[i], 0, 4); ++j) line.push_back({leads[i][j].x * s, leads[i][j].y * s});
    if (!line.empty()) cv.polyline(line);
  }

  const TPoint o = px(0);
  if (kind.netRole == TNetRole::wire) {
    if (rot != 0) {
      cv.moveTo(o.x, o.y - 1);
      cv.lineTo(o.x, o.y + 2);
    } else {
      cv.moveTo(o.x - 1, o.y);
      cv.lineTo(o.x + 1, o.y);
    }
  }

  // Bitmaps are indexed by rotation and centred on the origin.
  if (!kind.group && rot >= 0 && rot < 4 && bitmaps[rot]) {
    const QImage& img = *bitmaps[rot];
    cv.drawImage(o.x - img.width() / 2, o.y - img.height() / 2, img);
  }

  for (int j = 0; j <= pinCount(); ++j) {
    cv.pen = selected[j] ? TPen{clRed, psSolid, 3} : TPen{j == 0 ? clBlack : clGray, psSolid, 1};
    if (j == 0 && kind.group && !isAdvWizardGroup()) {
      TGenSettings* st = settings();
      if (selected[0] || (st && st->showGroupBorders)) {
        // Example: scale 10 with a point-sized extent at 5 gives f from 50 to 50. The width 0 is
        // below 20, so f grows to 30..70, then the margins make it 26..76.
        updateExtent();
        TRect f{extent.left * s, extent.top * s, extent.right * s, extent.bottom * s};
        if (f.width() < 2 * s) {
          f.left -= 2 * s;
          f.right += 2 * s;
        }
        if (f.height() < 2 * s) {
          f.top -= 2 * s;
          f.bottom += 2 * s;
        }
        int more = holdsGroup() ? 2 : 0;
        f.left -= 4 + more;
        f.top -= 4 + more;
        f.right += 6 + more;
        f.bottom += 6 + more;
        // The pen and brush are restored so the pin markers below keep the selection pen.
        TPen keep = cv.pen;
        TBrush keepBrush = cv.brush;
        cv.pen = TPen{clBlack, psDot, 1};
        cv.brush.style = bsClear;
        cv.rectangle(f.left, f.top, f.right, f.bottom);
        cv.pen = keep;
        cv.brush = keepBrush;
      }
    }
    // Group members get no edit markers.
    if (editMode && !inGroup) {
      TPoint p = px(j);
      if (j > 0) {
        cv.ellipse(p.x - 5, p.y - 5, p.x + 6, p.y + 6);
      } else if (kind.group) {
        cv.pen.width = 5;
        cv.rectangle(p.x - 8, p.y - 8, p.x + 9, p.y + 9);
      } else {
        cv.polyline({{p.x - 6, p.y - 6}, {p.x + 6, p.y - 6}, {p.x + 6, p.y + 6}, {p.x - 6, p.y + 6}, {p.x - 6, p.y - 6}});
      }
    }
  }

  if (editMode && kind.netRole != TNetRole::wire) {
    for (int i = 0; i < anchorCount(); ++i) {
      int k = ANCHOR_INDEX + i;
      cv.pen = selected[k] ? TPen{clRed, psSolid, 3} : TPen{clPurple, psSolid, kind.group ? 2 : 1};
      TPoint a = px(k);
      cv.ellipse(a.x - 4, a.y - 4, a.x + 5, a.y + 5);
    }
  }

  // Both ends of an RLC part on one node: pins 1 and 2 are marked.
  if ((kind.lists & LIST_RLC) && nodes[1] == nodes[2]) {
    for (int i = 1; i <= std::min(2, pinCount()); ++i) drawFaultMark(cv, px(i));
  }

  // Cleared so drawValue can record where its text lands.
  textRect = {};
  drawValue(cv, editMode);
  cv.pen = TPen{clBlack, psSolid, 1};
}

// ---- clicks ----

bool TComponentBase::shiftLeftClick(QObject* control, int x, int y) {
  // Opens the modal name editor at the top-left of `bounds`.
  if (!contains(x, y) || page != currentPage()) return false;
  TWindowRequest r;
  r.name = "TGNameEdit";
  r.component = this;
  r.mainForm = mainForm();
  r.control = control;
  r.at = {bounds.left, bounds.top};
  r.modal = true;
  openComponentWindow(r);
  return true;
}

bool TComponentBase::isOptimizing() const {
  TMainFormBase* mf = mainForm();
  if (!mf || !mf->optimizerVisible() || !optM) return false;
  // A group member also needs its group marked for the optimizer.
  if (!inGroup) return true;
  TComponentBase* head = chainHead(project);
  TComponentBase* g = head ? head->findGroupOf(const_cast<TComponentBase*>(this)) : nullptr;
  return g && g->optM;
}

bool inAdvWizardGroup(const TComponentBase* c, TGenFilter* project) {
  if (!c || !c->inGroup) return false;
  TComponentBase* head = chainHead(project);
  TComponentBase* g = head ? head->findGroupOf(const_cast<TComponentBase*>(c)) : nullptr;
  return g && g->isAdvWizardGroup();
}

// ---- the common block ----

void TComponentBase::save(TextFile& f) {
  // The block is always stamped with the release this code writes.
  for (int i = 0; i < 4; ++i) release[i] = FILE_RELEASE.v[i];
  f.line(" Component %d", int(type));
  f.line(" {");
  f.line("  release=%d %d %d %d", release[0], release[1], release[2], release[3]);
  for (int i = 0; i <= pinCount(); ++i) f.line("  pt[%d]=%d %d", i, pt[i].x, pt[i].y);
  for (int i = 0; i < anchorCount(); ++i) f.line("  pt[T%d]=%d %d", i, pt[ANCHOR_INDEX + i].x, pt[ANCHOR_INDEX + i].y);
  const TKindTraits& kind = traits();
  // Group kinds and page-only kinds write just their points and page, plus optM for groups.
  if (kind.group) {
    f.line("  page=%d", page);
    f.line("  optM=%d", int(optM));
    return;
  }
  if (kind.pageOnlyBlock) {
    f.line("  page=%d", page);
    return;
  }
  f.line("  num=%d", num);
  f.line(" gname=");
  writeText(f, gname);
  f.line(" %s ", END_OF_STRING);
  f.line("  page=%d", page);
  f.line("  rot=%d", rot);
  f.line("  optM=%d", int(optM));
  if (optToTransferFunction) f.line("  optToTransferFunction=%d", int(optToTransferFunction));
  if (optToImpedance) f.line("  optToImpedance=%d", int(optToImpedance));
  // The optimizer target flags are written only when one of them is set; load leaves unwritten
  // ones as they were.
  if (std::any_of(std::begin(optToRadiator), std::end(optToRadiator), [](bool b) { return b; })) {
    std::string l = "  optToRadiator=";
    for (bool b : optToRadiator) l += b ? " 1" : " 0";
    f.line("%s", l);
  }
}

// Reads key lines until the block end; a line that matches no key is skipped. Points are read only
// for the current pin and anchor counts, so nPins and nAnchors must be set before loading.
void TComponentBase::load(TextFile& f) {
  std::string line;
  while (f.readLine(line)) {
    if (isBlockEnd(line, "  {")) break;
    if (readInts(line, "release", std::span<int>(release, 4))) continue;
    bool done = false;
    auto coordinate = [](int v) { return std::clamp(v, -MAX_COORDINATE, MAX_COORDINATE); };
    for (int i = 0; i <= pinCount() && !done; ++i) {
      int v[2] = {pt[i].x, pt[i].y};
      if (readInts(line, cformat("pt[%d]", i), std::span<int>(v, 2))) {
        pt[i] = {coordinate(v[0]), coordinate(v[1])};
        done = true;
      }
    }
    for (int i = 0; i < anchorCount() && !done; ++i) {
      TPoint& a = pt[ANCHOR_INDEX + i];
      int v[2] = {a.x, a.y};
      if (readInts(line, cformat("pt[T%d]", i), std::span<int>(v, 2))) {
        a = {coordinate(v[0]), coordinate(v[1])};
        done = true;
      }
    }
    if (done) continue;
    // Under importMode the read number goes to readNum and the fresh `num` is kept, which is what
    // the link tables rely on.
    if (readInt(line, "num", importMode ? readNum : num)) continue;
    if (readText(line, f, "gname", gname, GNAME_LENGTH)) continue;
    if (readInt(line, "page", page)) continue;
    if (readInt(line, "rot", rot)) {
      // The rotation indexes the symbol bitmaps.
      rot = std::clamp(rot, 0, 3);
      continue;
    }
    if (readBool(line, "optM", optM)) continue;
    if (readBool(line, "optToTransferFunction", optToTransferFunction)) continue;
    if (readBool(line, "optToImpedance", optToImpedance)) continue;
    if (readBools(line, "optToRadiator", std::span<bool>(optToRadiator, MAX_RADIATORS))) continue;
  }
}

void drawFaultMark(TCanvas& cv, TPoint p) {
  cv.pen = TPen{clRed, psSolid, 4};
  cv.ellipse(p.x - 8, p.y - 8, p.x + 9, p.y + 9);
  cv.pen = TPen{clRed, psSolid, 2};
  cv.moveTo(p.x - 7, p.y - 7);
  cv.lineTo(p.x + 7, p.y + 7);
  cv.moveTo(p.x - 7, p.y + 7);
  cv.lineTo(p.x + 7, p.y - 7);
}

// Visits every step-th point below min(getNumPoints(), MAX_POINTS). Example: 200 points with step
// 4 visit 0, 4, …, 196. A step of at least 1 keeps the loop finite.
bool finiteOnGrid(const std::complex<double>* values) {
  if (!values) return true;
  const int n = std::min(getNumPoints(), MAX_POINTS), step = std::max(1, getPointStep());
  for (int i = 0; i < n; i += step)
    if (!std::isfinite(values[i].real()) || !std::isfinite(values[i].imag())) return false;
  return true;
}

// Checks the parameters first, then a fast-path admittance array if the kind has one.
bool TComponentBase::hasNonFiniteValues() const {
  for (int i = 0; i < paramListSize(); ++i)
    if (const TComp* p = paramAt(i); p && !std::isfinite(p->val)) return true;
  return !finiteOnGrid(plainAdmittance());
}

bool TComponentBase::gridDblClick(int row, int x, int y, QObject* owner, bool listMode) {
  TParamPopup r;
  TMainFormBase* mf = mainForm();
  // Fails without a main window, or when the kind describes no popup for the row.
  if (!mf || !gridValuePopup(row, listMode, r)) return false;
  r.owner = owner;
  r.at = {x, y};
  r.row = row;
  mf->openParamPopup(r);
  return true;
}

// Other keys, or no parameter, leave the value untouched and report false.
bool TComponentBase::stepForKey(TComp* p, int key) {
  if (!p) return false;
  if (key == VK_LEFT)
    p->stepDown();
  else if (key == VK_RIGHT)
    p->stepUp();
  else
    return false;
  return true;
}

}  // namespace trevum
