#include "dialogs/core/passiveladder.h"

#include <algorithm>
#include <map>
#include <memory>

#include "dialogs/core/butterworthladder.h"
#include "dialogs/core/designvalues.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/group.h"
#include "model/passive.h"
#include "platform/msgbox.h"

namespace trevum {

namespace {

// Grid units of the drawing: a series column is 14 wide, an element's pins
// stand 7 from its centre, an output pin 6 further out, and the shunt row
// 14 below the series row.
constexpr int COLUMN = 14;
constexpr int HALF = 7;
constexpr int OUTPUT_REACH = 6;
constexpr int SHUNT_DROP = 14;

// The group's nickname and value anchors go below the ladder's shunt row.
constexpr int GROUP_NAME_DROP = 18;
constexpr int GROUP_TEXT_DROP = 19;

struct Order {
  int hp, lp;
};

Order ordersOf(const TPassiveLadder& d) {
  return {std::clamp(d.nHP, 0, LADDER_MAX_ORDER), std::clamp(d.nLP, 0, LADDER_MAX_ORDER)};
}

// One part of the drawing before it is made.
struct Plan {
  int code;
  TPoint origin;
  int rot = 0;
  TPoint pin1, pin2;  // offsets along the part
  bool twoPins = true;  // false: a ground, standing on its pin as made
  const char* name = "";
  double val = 0;
};

std::vector<Plan> planOf(const TPassiveLadder& d, TPoint cell) {
  const Order n = ordersOf(d);
  const int y0 = cell.y;
  std::vector<Plan> plans;
  auto element = [&](bool lowPass, int i) {
    const char* name = ladderPartName(i + 1, lowPass);
    const int order = lowPass ? n.lp : n.hp;
    const double fc = lowPass ? d.fcLP : d.fcHP;
    return Plan{name[0] == 'L' ? COMP_INDUCTOR : COMP_CAPACITOR, {}, 0, {}, {}, true, name,
                ladderElement(order, i + 1, fc, d.z, lowPass)};
  };
  int x = cell.x + HALF;
  for (int i = 0; i < std::max(n.hp, n.lp); ++i) {
    if (i % 2 == 0) {
      // Series elements: the low-pass one first; the last one's right pin
      // reaches out as the section's output.
      for (bool lowPass : {true, false}) {
        if (i >= (lowPass ? n.lp : n.hp)) continue;
        Plan p = element(lowPass, i);
        p.origin = {x, y0};
        p.pin1 = {-HALF, 0};
        const bool last = i + 2 >= n.lp && (!lowPass || i >= n.hp);
        p.pin2 = {last ? HALF + OUTPUT_REACH : HALF, 0};
        plans.push_back(p);
        x += COLUMN;
      }
    } else {
      // Shunt elements hang from the series row, side by side when both
      // sections have one, joined at their feet by a wire over the ground.
      const bool both = i < n.lp && i < n.hp;
      for (bool lowPass : {true, false}) {
        if (i >= (lowPass ? n.lp : n.hp)) continue;
        Plan p = element(lowPass, i);
        const int dx = both ? (lowPass ? -9 : -5) : -HALF;
        p.origin = {x + dx, y0 + 8};
        p.rot = 1;
        p.pin1 = {-8, 0};
        p.pin2 = {6, 0};
        plans.push_back(p);
      }
      plans.push_back(Plan{COMP_GND, {x - HALF, y0 + SHUNT_DROP + 4}, 0, {}, {}, false, "", 0});
      if (both) plans.push_back(Plan{COMP_WIRE, {x - HALF, y0 + SHUNT_DROP}, 0, {-2, 0}, {2, 0}, true, "", 0});
    }
  }
  return plans;
}

const char* nickNameOf(Order n) {
  if (n.hp > 0 && n.lp > 0) return "Passive bandpass filter";
  return n.hp > 0 ? "Passive highpass filter" : "Passive lowpass filter";
}

void destroy(TComponentBase* c) {
  c->prepareDelete();
  delete c;
}

}  // namespace

int passiveLadderComponentCount(const TPassiveLadder& d) {
  const Order n = ordersOf(d);
  const int shunts = std::max(n.hp, n.lp) / 2;
  const int joined = std::min(n.hp, n.lp) / 2;  // shunt columns with both elements: one wire each
  const int parts = n.hp + n.lp + shunts + joined;
  return parts > 0 && d.group ? parts + 1 : parts;
}

TPassiveLadderResult placePassiveLadder(TGenFilter* project, TPoint cell, const TPassiveLadder& d) {
  TPassiveLadderResult r;
  if (!project || !project->components) return r;
  TComponentArray& store = *project->components;
  const std::vector<Plan> plans = planOf(d, cell);
  if (plans.empty()) return r;
  // A cutoff or load that makes a part's value no finite positive number.
  for (const Plan& p : plans)
    if (p.name[0] && !usablePartValue(p.val)) {
      warnBadValues("HP fc,LP fc,Nom. load");
      r.outcome = TPassiveLadderResult::refused;
      return r;
    }

  // All or nothing: a design cut short by the limit would leave a ladder
  // that filters nothing like what was asked.
  const int needed = passiveLadderComponentCount(d);
  if (store.all.count + store.createdSinceRebuild + needed > MAX_COMPONENTS) {
    messageBox("Max number of components reached", "Create component", MB_OK | MB_ICONWARNING);
    r.outcome = TPassiveLadderResult::refused;
    return r;
  }
  std::vector<std::unique_ptr<TComponentBase, void (*)(TComponentBase*)>> made;
  for (const Plan& p : plans) {
    made.emplace_back(createComponent(p.code, project), destroy);
    // A kind's own limit or a missing kind: the factory has said why.
    if (!made.back()) {
      made.clear();
      store.rebuild();
      r.outcome = TPassiveLadderResult::refused;
      return r;
    }
  }
  // Each kind numbers on from its highest number in the project.
  std::map<int, int> lastNum;
  auto nextNum = [&](TComponentBase* c) {
    auto [it, fresh] = lastNum.emplace(c->type, 0);
    if (fresh) c->highestNum(c->type, it->second);
    return ++it->second;
  };
  for (std::size_t k = 0; k < plans.size(); ++k) {
    const Plan& p = plans[k];
    TComponentBase* c = made[k].get();
    c->pt[0] = p.origin;
    if (p.twoPins) {
      c->rot = p.rot;
      c->pt[1] = p.pin1;
      c->pt[2] = p.pin2;
    }
    if (auto* e = dynamic_cast<TPassiveComponent*>(c); e && p.name[0]) {
      e->gname = p.name;
      e->num = nextNum(e);
      e->current().val = p.val;
    }
    c->setPage(c->currentPage());
    c->createFont();
    c->layout();
  }
  std::vector<TComponentBase*> parts;
  for (auto& m : made) parts.push_back(m.get());

  if (!d.group) {
    for (auto& m : made) store.append(m.release());
    store.rebuild();
    project->modified = true;
    r.parts = parts;
    r.selection = parts;
    r.outcome = TPassiveLadderResult::placed;
    return r;
  }

  TComponentGroup* group = makeGroup(project, parts, PASSIVE_HPLP_WIZARD_TYPE, nickNameOf(ordersOf(d)));
  if (!group) {
    // The group's limit: the parts made for it go again.
    made.clear();
    store.rebuild();
    r.outcome = TPassiveLadderResult::refused;
    return r;
  }
  for (auto& m : made) m.release();
  r.parts = parts;
  group->pt[ANCHOR_INDEX].y += GROUP_NAME_DROP;
  group->pt[ANCHOR_INDEX + 1].y += GROUP_TEXT_DROP;
  group->setPage(group->currentPage());
  group->createFont();
  project->modified = true;
  r.group = group;
  r.selection = {group};
  r.outcome = TPassiveLadderResult::placed;
  return r;
}

}  // namespace trevum
