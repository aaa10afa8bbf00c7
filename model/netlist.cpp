/*
 * Builds the circuit's nodes from the schematic's geometry and draws them. buildNetlist fills a
 * chain of TCompNode, each a list of TSolderPoint (component, pin), in a fixed order: connectors
 * first, joined by number across pages, then wires, then every other pin. Each seed is
 * flood-filled by grow, and one Placement map keeps each pin in a single node. Nodes are then
 * numbered, ground as 0, and the numbers are written into each component's nodes array, which draw
 * reads for its labels.
 */
#include "model/netlist.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "model/chain.h"
#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/gensettings.h"
#include "platform/canvas.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

// Clamped so a pin loop never indexes past MAX_PINS; a negative count gives no pins.
int pinsOf(const TComponentBase* c) { return std::clamp(c->nPins, 0, MAX_PINS); }
TNetRole roleOf(const TComponentBase* c) { return c->traits().netRole; }
// A wire-role part with fewer than two pins is handled as an ordinary part.
bool isWire(const TComponentBase* c) { return roleOf(c) == TNetRole::wire && pinsOf(c) >= 2; }
bool isConnector(const TComponentBase* c) { return roleOf(c) == TNetRole::connector; }
bool isNote(const TComponentBase* c) { return roleOf(c) == TNetRole::note; }
// The far end of a wire's pin 1 or 2.
int otherEnd(int pin) { return pin == 1 ? 2 : 1; }

bool isPassiveKind(int t) { return kindTraits(t).passive; }
// Blocks whose output row the solver turns into an equation.
bool isEquationOutput(const TSolderPoint* p) {
  return p->pin == 2 && p->comp->traits().equationOutput;
}

bool visible(const TSolderPoint* p) { return p->comp->page == p->comp->currentPage(); }

// A rectangle with rounded corners (corner ellipse `corner` pixels wide),
// outlined with the pen and filled with the brush.
void roundRect(TCanvas& cv, int l, int t, int r, int b, int corner) {
  // Each corner gets five points on a quarter circle of radius corner/2, in 22.5° steps, from the
  // top-right corner turning counter-clockwise (y is subtracted because screen y grows downwards).
  // With corner 8, r=100 and t=0, the first point is (100,4) and the fifth (96,0).
  const double rad = corner / 2.0;
  const double cx[4] = {r - rad, l + rad, l + rad, r - rad};
  const double cy[4] = {t + rad, t + rad, b - rad, b - rad};
  std::vector<TPoint> pts;
  for (int k = 0; k < 4; ++k) {
    for (int s = 0; s <= 4; ++s) {
      const double a = (k * 90 + s * 22.5) * 3.14159265359 / 180;
      pts.push_back({int(std::lround(cx[k] + rad * std::cos(a))), int(std::lround(cy[k] - rad * std::sin(a)))});
    }
  }
  cv.polygon(pts);
}

}  // namespace

// Where each (component, pin) was placed during a build, so the flood fill
// does not walk the whole chain for every candidate pin.
struct TCompNode::Placement {
  // Indexed by pin number, with slot 0 unused; the slots of a new entry start null.
  std::unordered_map<const TComponentBase*, std::array<TCompNode*, MAX_PINS + 1>> at;

  TCompNode* of(const TComponentBase* c, int pin) const {
    auto it = at.find(c);
    if (it == at.end()) return nullptr;
    // Both ends of a wire share one node, so any placed pin answers for all of them.
    if (isWire(c)) {
      for (int p = 1; p <= pinsOf(c); ++p)
        if (it->second[p]) return it->second[p];
      return nullptr;
    }
    return pin >= 1 && pin <= MAX_PINS ? it->second[pin] : nullptr;
  }
  void put(const TComponentBase* c, int pin, TCompNode* n) {
    if (pin >= 1 && pin <= MAX_PINS) at[c][pin] = n;
  }
};

TSolderPoint::~TSolderPoint() {
  // The points after this one are released with it; next is cleared first so this point no longer
  // refers to them.
  TSolderPoint* p = next;
  next = nullptr;
  deleteChain(p);
}

TCompNode::~TCompNode() { clear(); }

// Empties the head node in place and deletes every node after it; the head object itself stays,
// since buildNetlist uses it as the first node.
void TCompNode::clear() {
  delete points;
  points = nullptr;
  TCompNode* n = next;
  next = nullptr;
  deleteChain(n);
  nPoints = 0;
  nodeNum = 0;
}

// Keeps points in the order they were placed, walking to the end each time, and records the pin's
// node in placed.
void TCompNode::append(TComponentBase* c, int pin, Placement& placed) {
  auto* p = new TSolderPoint(c, pin);
  if (!points) {
    points = p;
  } else {
    TSolderPoint* last = points;
    while (last->next) last = last->next;
    last->next = p;
  }
  ++nPoints;
  placed.put(c, pin, this);
}

TCompNode* TCompNode::find(const TComponentBase* c, int pin) {
  const bool wire = c && isWire(c);
  for (TCompNode* n = this; n; n = n->next)
    for (TSolderPoint* p = n->points; p; p = p->next)
      if (p->comp == c && (wire || p->pin == pin)) return n;
  return nullptr;
}

bool TCompNode::hasGround() const {
  for (TSolderPoint* p = points; p; p = p->next)
    if (roleOf(p->comp) == TNetRole::ground) return true;
  return false;
}

void TCompNode::numberNodes() {
  // Every node holding a ground part gets 0 and the others count up in chain order: nodes A,
  // ground, B get 1, 0, 2.
  int counter = 1;
  for (TCompNode* n = this; n; n = n->next) n->nodeNum = n->hasGround() ? 0 : counter++;
}

int TCompNode::highestNodeNumber() const {
  int m = 0;
  for (const TCompNode* n = this; n; n = n->next) m = std::max(m, n->nodeNum);
  return m;
}

// Flood fill from one pin: an unplaced pin of another non-note part that touches it, either way
// round, joins the node and is grown from in turn; a wire joins with both ends. The placed check
// ends the recursion.
void TCompNode::grow(TComponentBase* c, int pin, TComponentArray& store, TCompNode* node, Placement& placed) {
  const TPoint at = c->pointPos(pin);
  auto place = [&](TComponentBase* q, int j) {
    node->append(q, j, placed);
    if (isWire(q)) node->append(q, otherEnd(j), placed);
    grow(q, j, store, node, placed);
    if (isWire(q)) grow(q, otherEnd(j), store, node, placed);
  };
  for (TComponentBase* q : store.all) {
    if (q == c || isNote(q)) continue;
    const int n = pinsOf(q);
    for (int j = 1; j <= n; ++j) {
      if (placed.of(q, j)) continue;
      // q's pin end lies on the lead of exactly this pin.
      const TPoint e = q->pointPos(j);
      if (c->leadAt(e.x, e.y, q->page) == pin) place(q, j);
    }
    // A lead of q passes through this pin's end.
    const int b = q->leadAt(at.x, at.y, c->page);
    // leadAt results outside q's pins, such as 0, place nothing.
    if (b >= 1 && b <= n && !placed.of(q, b)) place(q, b);
  }
}

// Seeds the placement from the whole chain from head, so pins already in any node are not added
// again; a null c or node adds nothing.
void TCompNode::collectConnections(TComponentBase* c, int pin, TComponentArray& store, TCompNode* node,
                                   TCompNode* head) {
  if (!c || !node) return;
  Placement placed;
  for (TCompNode* n = head; n; n = n->next)
    for (TSolderPoint* p = n->points; p; p = p->next) placed.put(p->comp, p->pin, n);
  grow(c, pin, store, node, placed);
}

void TCompNode::buildNetlist(TComponentArray& store) {
  clear();
  Placement placed;
  bool headUsed = false;
  TCompNode* tail = this;
  auto newNode = [&]() -> TCompNode* {
    if (!headUsed) {
      headUsed = true;
      return this;
    }
    tail->next = new TCompNode;
    tail = tail->next;
    return tail;
  };
  auto start = [&](TComponentBase* c, int pin) {
    TCompNode* n = newNode();
    n->append(c, pin, placed);
    if (isWire(c)) n->append(c, otherEnd(pin), placed);
    grow(c, pin, store, n, placed);
    if (isWire(c)) grow(c, otherEnd(pin), store, n, placed);
  };

  // Connectors join by number, on any page.
  for (TComponentBase* c : store.all) {
    // Connectors without a pin, or already reached by an earlier fill, are skipped.
    if (!isConnector(c) || pinsOf(c) < 1 || placed.of(c, 1)) continue;
    TCompNode* same = nullptr;
    for (TCompNode* n = this; n && !same; n = n->next)
      for (TSolderPoint* p = n->points; p; p = p->next)
        if (isConnector(p->comp) && p->comp->num == c->num) {
          same = n;
          break;
        }
    // Joined to the node already holding its number, then grown so that what touches it comes
    // along.
    if (same) {
      same->append(c, 1, placed);
      grow(c, 1, store, same, placed);
    } else {
      start(c, 1);
    }
  }
  // A connector that a flood fill placed before its own turn may sit apart
  // from the others of its number: join those nodes into the earlier one.
  auto sharesLabel = [](const TCompNode* a, const TCompNode* b) {
    for (TSolderPoint* p = a->points; p; p = p->next) {
      if (!isConnector(p->comp)) continue;
      for (TSolderPoint* q = b->points; q; q = q->next)
        if (isConnector(q->comp) && q->comp->num == p->comp->num) return true;
    }
    return false;
  };
  // Example: connector C (5) starts N1, then connector A (3) starts N2, whose fill places
  // connector B (5); N2 shares label 5 and is spliced into N1. The scan restarts after each merge,
  // since the chain changed and n's new points may share further labels.
  for (TCompNode* n = this; n; n = n->next) {
    bool merged = true;
    while (merged) {
      merged = false;
      for (TCompNode* prev = n; prev->next; prev = prev->next) {
        TCompNode* m = prev->next;
        if (!sharesLabel(n, m)) continue;
        TSolderPoint** end = &n->points;
        while (*end) end = &(*end)->next;
        *end = m->points;
        for (TSolderPoint* p = m->points; p; p = p->next) placed.put(p->comp, p->pin, n);
        n->nPoints += m->nPoints;
        // Cleared before the delete so m's destructor frees neither the moved points nor the rest
        // of the chain.
        m->points = nullptr;
        prev->next = m->next;
        m->next = nullptr;
        if (tail == m) tail = prev;
        delete m;
        merged = true;
        break;
      }
    }
  }

  // Wires: both ends in one node.
  for (TComponentBase* c : store.all)
    if (isWire(c) && !placed.of(c, 1)) start(c, 1);

  // Every other pin: its node, or a node of its own when nothing touches it.
  for (TComponentBase* c : store.all) {
    // Connectors are all placed above and notes never are; a remaining pin touching nothing
    // becomes a node of one point.
    if (isNote(c) || isConnector(c) || isWire(c)) continue;
    const int n = pinsOf(c);
    for (int k = 1; k <= n; ++k)
      if (!placed.of(c, k)) start(c, k);
  }

  numberNodes();
  for (TCompNode* n = this; n; n = n->next)
    for (TSolderPoint* p = n->points; p; p = p->next)
      if (p->pin >= 1 && p->pin <= MAX_PINS) p->comp->nodes[p->pin] = n->nodeNum;
}

void TCompNode::draw(TCanvas& cv, int scale) {
  const TFont keepFont = cv.font;
  const unsigned keepAlign = cv.textAlign;
  auto pos = [scale](const TSolderPoint* p) {
    TPoint g = p->comp->pointPos(p->pin);
    return TPoint{g.x * scale, g.y * scale};
  };

  for (TCompNode* n = this; n; n = n->next) {
    const TSolderPoint* first = n->points;
    if (!first) continue;

    // A one-point node is an unconnected pin: a red cross 10 pixels wide marks it.
    if (!first->next) {
      if (visible(first) && !isNote(first->comp)) {
        const TPoint p = pos(first);
        cv.pen = TPen{clRed, psSolid, 2};
        cv.moveTo(p.x - 5, p.y - 5);
        cv.lineTo(p.x + 5, p.y + 5);
        cv.moveTo(p.x - 5, p.y + 5);
        cv.lineTo(p.x + 5, p.y - 5);
      }
    } else {
      // A node joining a passive part to an equation output is marked at each of its visible
      // points.
      bool passive = false, driven = false;
      for (const TSolderPoint* p = first; p; p = p->next) {
        passive = passive || isPassiveKind(p->comp->type);
        driven = driven || isEquationOutput(p);
      }
      for (const TSolderPoint* s = first; s; s = s->next) {
        if (!visible(s)) continue;
        const TPoint p = pos(s);
        if (passive && driven) {
          drawFaultMark(cv, p);
          // For a point at (100,50) the box runs from (108,35) to (360,52) and the text's baseline
          // starts at (110,50).
          roundRect(cv, p.x + 8, p.y - 15, p.x + 260, p.y + 2, 8);
          cv.font.color = clRed;
          cv.textAlign = TA_LEFT | TA_BOTTOM;
          cv.textOut(p.x + 10, p.y, "Cannot connect directly to passive components");
          cv.font = keepFont;
        }
        cv.pen = TPen{clGray, psSolid, 1};
        cv.ellipse(p.x - 3, p.y - 3, p.x + 4, p.y + 4);
        cv.ellipse(p.x - 1, p.y - 1, p.x + 2, p.y + 2);
      }
    }

    const TGenSettings* s = first->comp->settings();
    if (visible(first) && (!s || s->showNodeNum)) {
      const TPoint p = pos(first);
      // Left of the pin, above it unless a part standing on that point
      // wants its number below (a wire's end on that pin counts as the pin).
      bool below = false;
      // Bit `pin` of nodeNumbersBelow decides: with bits 0b100 a part's pin 2 puts the number
      // below.
      for (const TSolderPoint* o = first; o; o = o->next)
        if (o->pin >= 1 && o->pin <= MAX_PINS && o->comp->page == first->comp->page && pos(o) == p)
          below = below || (o->comp->traits().nodeNumbersBelow >> o->pin & 1u);
      cv.textAlign = TA_RIGHT | (below ? TA_TOP : TA_BOTTOM);
      cv.textOut(p.x - 1, below ? p.y + 1 : p.y - 1, cformat("%d", first->comp->nodes[first->pin]));
    }
  }
  cv.textAlign = keepAlign;
  cv.font = keepFont;
  // The pen is set to black, width 1, not restored to what it was.
  cv.pen.color = clBlack;
  cv.pen.width = 1;
}

}  // namespace trevum
