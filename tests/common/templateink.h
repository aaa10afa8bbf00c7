#pragma once
// The layout check of the templates' pages: a page drawn as the schematic
// shows it, with the texts that cover each other or that a box panel cuts
// (InkCanvas), the node numbers that stand inside the room of another text
// (between its letters, or over a neighbouring pin's number) though no
// stroke touches, in Simulate the pins a box panel stands over, and on the
// Edit tab the node numbers on another pin's lead, the wires that cross a
// part's lead (a ground's stem) without joining it, and every handle of a part (its origin, its pins, its text
// anchors: what the Edit tab draws of it and Simulate does not) that is
// drawn over or against a node number or another part's text. A part's
// anchors stand on its own texts, and a node number stands beside its pin,
// against the marks drawn on that pin: both by design.
#include <QImage>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/genfilter.h"
#include "model/group.h"
#include "model/kindtraits.h"
#include "model/netlist.h"
#include "platform/canvas.h"
#include "platform/numtext.h"
#include "tests/common/inkcanvas.h"
#include "tools/templates/templates.h"

namespace trevum::testing {

inline std::string partName(const TComponentBase& c) {
  if (const auto* g = dynamic_cast<const TComponentGroup*>(&c); g && g->activeSetting)
    return "group \"" + g->activeSetting->nickName + "\"";
  const char* kind = c.traits().name;
  return cformat("%s %d", kind ? kind : "part", c.num) + (c.gname.empty() ? "" : " (" + c.gname + ")");
}

// The node numbers drawn on the page: each text's index in `cv` with the
// pin (in pixels) it marks.
inline std::map<int, TPoint> nodeNumbers(TGenFilter& p, int page, const InkCanvas& cv) {
  std::map<int, TPoint> numbers;
  for (TCompNode* n = p.nodeChain; n; n = n->next) {
    const TSolderPoint* first = n->points;
    if (!first || first->comp->page != page) continue;
    const TPoint g = first->comp->pointPos(first->pin);
    const TPoint at{g.x * first->comp->scale, g.y * first->comp->scale};
    const std::string number = cformat("%d", first->comp->nodes[first->pin]);
    for (std::size_t t = 0; t < cv.texts.size(); ++t)
      if (cv.texts[t] == number && std::abs(cv.origins[t].x - at.x) <= 2 && std::abs(cv.origins[t].y - at.y) <= 2)
        numbers[int(t)] = at;
  }
  return numbers;
}

// The box round each text's ink as the page shows it (strokes and soft
// edges, less what a filled shape hid), in pixels; left > right for a text
// with none left.
inline std::vector<TRect> inkBoxes(const InkCanvas& cv) {
  std::vector<TRect> boxes(cv.texts.size(), TRect{INT_MAX, INT_MAX, INT_MIN, INT_MIN});
  const TSize size = cv.deviceSize();
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x)
      if (const int t = cv.textAt(x, y); t >= 0) {
        TRect& b = boxes[std::size_t(t)];
        b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1), std::max(b.bottom, y + 1)};
      }
  return boxes;
}

// The node numbers whose ink stands in the box of another text's ink (of
// another number only, with `numbersOnly`): a number between a label's
// letters ("9" in "OP 3") or on a neighbouring pin's number reads as part
// of it, though no stroke touches another.
inline std::vector<std::string> crowdedNodeNumbers(const InkCanvas& cv, const std::map<int, TPoint>& numbers,
                                                   bool numbersOnly = false) {
  const std::vector<TRect> boxes = inkBoxes(cv);
  auto meet = [](const TRect& a, const TRect& b) {
    return a.left < a.right && b.left < b.right && a.left < b.right && b.left < a.right && a.top < b.bottom &&
           b.top < a.bottom;
  };
  std::vector<std::string> found;
  for (const auto& [n, at] : numbers)
    for (std::size_t t = 0; t < cv.texts.size(); ++t) {
      // Two numbers once.
      const bool number = numbers.count(int(t)) > 0;
      if (int(t) == n || (number && int(t) < n) || (numbersOnly && !number)) continue;
      if (meet(boxes[std::size_t(n)], boxes[t]))
        found.push_back(cformat("node number \"%s\" at (%d, %d) stands in the room of \"%s\"",
                                cv.texts[std::size_t(n)].c_str(), at.x, at.y, cv.texts[t].c_str()));
    }
  return found;
}

// The node numbers that a lead of a part passes through, other than the
// leads that meet at the number's own pin: a number standing on a
// neighbouring pin's lead reads as that pin's.
inline std::vector<std::string> numbersOnLeads(TGenFilter& p, int page, const InkCanvas& cv,
                                               const std::map<int, TPoint>& numbers) {
  const std::vector<TRect> boxes = inkBoxes(cv);
  std::set<std::string> found;
  for (const auto& [n, at] : numbers) {
    const TRect& box = boxes[std::size_t(n)];
    if (box.left >= box.right) continue;
    for (TComponentBase* q : p.components->all) {
      if (q->page != page || q->traits().netRole == TNetRole::note || q->traits().group) continue;
      const int s = q->scale;
      for (int i = 1; i <= std::clamp(q->nPins, 0, MAX_PINS); ++i)
        for (int j = 0; j + 1 < std::clamp(q->leadCount[i], 0, 4); ++j) {
          // The leads of the number's own node.
          if (cformat("%d", q->nodes[i]) == cv.texts[std::size_t(n)]) break;
          const TPoint c{q->leads[i][j].x * s, q->leads[i][j].y * s};
          const TPoint d{q->leads[i][j + 1].x * s, q->leads[i][j + 1].y * s};
          const TRect seg{std::min(c.x, d.x), std::min(c.y, d.y), std::max(c.x, d.x) + 1, std::max(c.y, d.y) + 1};
          if (at.x >= seg.left && at.x < seg.right && at.y >= seg.top && at.y < seg.bottom) continue;
          if (seg.left < box.right && box.left < seg.right && seg.top < box.bottom && box.top < seg.bottom)
            found.insert(cformat("node number \"%s\" at (%d, %d) stands on the lead of pin %d of %s",
                                 cv.texts[std::size_t(n)].c_str(), at.x, at.y, i, partName(*q).c_str()));
        }
    }
  }
  return {found.begin(), found.end()};
}

// The wires that cross a lead of another part (a ground's stem, a part's
// leg) where neither ends on the other: not joined, but drawn as if they
// were. A wire joins a lead where one's end lies on the other.
inline std::vector<std::string> wiresOverLeads(TGenFilter& p, int page) {
  std::set<std::string> found;
  for (TComponentBase* w : p.components->all) {
    if (w->page != page || w->traits().netRole != TNetRole::wire) continue;
    const TPoint a = w->pointPos(1), b = w->pointPos(2);
    for (TComponentBase* q : p.components->all) {
      const TNetRole role = q->traits().netRole;
      if (q->page != page || role == TNetRole::wire || role == TNetRole::note || q->traits().group) continue;
      for (int i = 1; i <= std::clamp(q->nPins, 0, MAX_PINS); ++i) {
        const int n = std::clamp(q->leadCount[i], 0, 4);
        for (int j = 0; j + 1 < n; ++j) {
          const TPoint c = q->leads[i][j], d = q->leads[i][j + 1];
          // Only a lying wire over a standing leg, or the other way round, crosses.
          TPoint x;
          if (a.y == b.y && c.x == d.x && c.y != d.y)
            x = {c.x, a.y};
          else if (a.x == b.x && c.y == d.y && c.x != d.x)
            x = {a.x, c.y};
          else
            continue;
          const bool insideWire = a.y == b.y ? x.x > std::min(a.x, b.x) && x.x < std::max(a.x, b.x)
                                             : x.y > std::min(a.y, b.y) && x.y < std::max(a.y, b.y);
          const bool onLead = x.x >= std::min(c.x, d.x) && x.x <= std::max(c.x, d.x) && x.y >= std::min(c.y, d.y) &&
                              x.y <= std::max(c.y, d.y);
          if (insideWire && onLead && !(x == q->leads[i][0]))
            found.insert(cformat("the wire from (%d, %d) to (%d, %d) crosses the lead of pin %d of %s at (%d, %d) "
                                 "without joining it",
                                 a.x, a.y, b.x, b.y, i, partName(*q).c_str(), x.x, x.y));
        }
      }
    }
  }
  return {found.begin(), found.end()};
}

// The point of c that a handle is drawn on (origin, pin or, but for a
// wire, text anchor, in pixels) nearest to (x, y).
inline TPoint nearestPoint(TComponentBase& c, int x, int y) {
  std::vector<int> points;
  for (int i = 0; i <= std::clamp(c.nPins, 0, MAX_PINS); ++i) points.push_back(i);
  if (c.traits().netRole != TNetRole::wire)
    for (int i = 0; i < std::clamp(c.nAnchors, 0, MAX_ANCHORS); ++i) points.push_back(ANCHOR_INDEX + i);
  TPoint best{};
  long bestDistance = -1;
  for (int i : points) {
    const TPoint g = c.pointPos(i);
    const TPoint q{g.x * c.scale, g.y * c.scale};
    const long d = long(q.x - x) * (q.x - x) + long(q.y - y) * (q.y - y);
    if (bestDistance < 0 || d < bestDistance) best = q, bestDistance = d;
  }
  return best;
}

// In Simulate, the pins of the parts shown beside a box panel that stand
// under it or against it (within a pin's mark, 6 pixels): the panel hides
// its own group's parts, and the wires that lead into it end there.
inline std::vector<std::string> pinsUnderPanels(TGenFilter& p, int page) {
  std::vector<std::string> found;
  constexpr int PIN_MARK = 6;
  for (TComponentBase* c : p.components->topLevel) {
    TComponentGroup* g = asGroup(c);
    if (!g || g->page != page || !g->isAdvWizardGroup() || !g->activeSetting) continue;
    std::set<const TComponentBase*> members;
    for (const TComponentBase* m = g->activeSetting->members; m; m = m->next) members.insert(m);
    const TRect f = g->iconFrame();
    for (TComponentBase* part : p.components->all) {
      const TNetRole role = part->traits().netRole;
      if (part == g || part->page != page || members.count(part) || role == TNetRole::wire || role == TNetRole::note)
        continue;
      for (int i = 1; i <= std::clamp(part->nPins, 0, MAX_PINS); ++i) {
        const TPoint q = part->pointPos(i);
        const int x = q.x * part->scale, y = q.y * part->scale;
        if (x > f.left - PIN_MARK && x < f.right + PIN_MARK && y > f.top - PIN_MARK && y < f.bottom + PIN_MARK)
          found.push_back(cformat("pin %d of %s stands under the box panel of \"%s\"", i, partName(*part).c_str(),
                                  g->activeSetting->nickName.c_str()));
      }
    }
  }
  return found;
}

// Draws page `page` of the templates project into `cv` and answers its faults, one line each.
inline std::vector<std::string> templatePageFaults(TGenFilter& p, int page, bool edit, InkCanvas& cv) {
  drawTemplatePage(p, page, edit, cv);
  std::vector<std::string> faults = cv.faults();
  const std::map<int, TPoint> numbers = nodeNumbers(p, page, cv);
  for (std::string& f : crowdedNodeNumbers(cv, numbers)) faults.push_back(std::move(f));
  if (!edit) {
    for (std::string& f : pinsUnderPanels(p, page)) faults.push_back(std::move(f));
    return faults;
  }
  for (std::string& f : numbersOnLeads(p, page, cv, numbers)) faults.push_back(std::move(f));
  for (std::string& f : wiresOverLeads(p, page)) faults.push_back(std::move(f));

  const int keepPage = p.page;
  const bool keepMode = p.editMode;
  p.page = page;
  const TSize size = cv.deviceSize();
  InkCanvas alone(size.cx, size.cy);
  TImageCanvas simulated(size.cx, size.cy);
  std::set<std::string> found;
  for (TComponentBase* c : p.components->topLevel) {
    if (c->page != page) continue;
    alone.clear();
    simulated.image().fill(Qt::white);
    alone.bkMode = simulated.bkMode = TRANSPARENT;
    p.editMode = true;
    c->draw(alone, true);
    p.editMode = false;
    c->draw(simulated, false);
    std::set<std::pair<std::string, std::pair<int, int>>> own;
    for (std::size_t i = 0; i < alone.texts.size(); ++i)
      own.insert({alone.texts[i], {alone.origins[i].x, alone.origins[i].y}});
    // Where its handles can be: round its points and anchors, and a
    // group's room round its members.
    TRect g{1000000, 1000000, -1000000, -1000000};
    c->extendRectWithText(g);
    if (c->traits().group) c->extendRect(g, false);
    const int s = c->scale;
    const TRect area{std::max(1, (g.left - 2) * s), std::max(1, (g.top - 2) * s),
                     std::min(size.cx - 1, (g.right + 2) * s), std::min(size.cy - 1, (g.bottom + 2) * s)};
    const QImage& e = alone.image();
    const QImage& sim = simulated.image();
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) {
        const QRgb ep = reinterpret_cast<const QRgb*>(e.constScanLine(y))[x];
        if (ep == reinterpret_cast<const QRgb*>(sim.constScanLine(y))[x] || (ep & 0xffffff) == 0xffffff) continue;
        // The text under the handle's pixel or against it.
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int t = cv.textAt(x + dx, y + dy);
            if (t < 0) continue;
            const std::size_t i = std::size_t(t);
            if (own.count({cv.texts[i], {cv.origins[i].x, cv.origins[i].y}})) continue;
            if (auto n = numbers.find(t); n != numbers.end() && nearestPoint(*c, x, y) == n->second) continue;
            found.insert("a handle of " + partName(*c) + " covers \"" + cv.texts[i] + "\"");
          }
      }
  }
  p.page = keepPage;
  p.editMode = keepMode;
  faults.insert(faults.end(), found.begin(), found.end());
  return faults;
}

}  // namespace trevum::testing
