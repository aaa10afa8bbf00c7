/*
 * Implements a component group: a component that keeps several alternative settings, each a
 * chained list of member components, and treats one of them (activeSetting) as the one in force.
 * Chain operations such as links, extents, moves, registration and assembly are passed on to the
 * members, and for box systems the members are given role names and linked to one another and to a
 * driver found through shared nodes. Settings are saved and loaded as nested text blocks, and
 * cloneSetting copies one by writing it to memory and reading it back in import mode while
 * registerAll_ is set, so the copies take fresh numbers. Drawing shows either nickname and dText
 * labels or, for advanced-wizard groups, an icon panel with two columns of role parameters. Clicks
 * go to the members first and otherwise open a group window.
 */
#include "model/group.h"

#include <QImage>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "model/boxiconpicture.h"
#include "model/chain.h"
#include "model/comp.h"
#include "model/componentarray.h"
#include "model/driverset.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "model/kindtraits.h"
#include "model/mainformbase.h"
#include "model/passive.h"
#include "model/windowregistry.h"
#include "platform/msgbox.h"

namespace trevum {

namespace {

// The role comes from the registered kind traits of the component's type, not from the object
// itself.
TBoxRole roleOf(const TComponentBase* c) { return kindTraits(c->type).boxRole; }

void reportMissing(std::string_view name) {
  // Used by the finders when a name matches no member, so a failed lookup warns the user as well
  // as returning null or a default.
  messageBox(cformat("Cannot find component %s", name), "Error", MB_OK | MB_ICONWARNING);
}

// Tests the LIST_RLC bit of the kind's list mask; findPassive and setPassiveValue use it to
// restrict matches to passive members.
bool isRLC(const TComponentBase* c) { return (c->traits().lists & LIST_RLC) != 0; }

// Pin 1 or pin 2 of c lies on node n.
bool onNode(const TComponentBase* c, int n) { return c && (c->nodes[1] == n || c->nodes[2] == n); }

// Pin 1 or pin 2 of one lies on the node of pin 1 or pin 2 of the other.
bool shareNode(const TComponentBase* a, const TComponentBase* b) {
  // A null on either side gives false. Example: a has pins 1 and 2 on nodes 3 and 0, b on nodes 0
  // and 7; b lies on a's node 0, so the result is true.
  return a && b && (onNode(b, a->nodes[1]) || onNode(b, a->nodes[2]));
}

// Two candidates for a role that depends on a test: the first takes it when
// it passes, else the second; the other one is the answer's second.
template <class Test>
std::pair<TComponentBase*, TComponentBase*> byTest(TComponentBase* a, TComponentBase* b, Test test) {
  // b is not tested: if a is null or fails, b takes the role even when it would fail too. Example:
  // a fails and b is null gives {null, a}.
  if (a && test(a)) return {a, b};
  return {b, a};
}

// Roles can be absent from a setting, so a null member is passed over rather than named.
void name(TComponentBase* c, const char* role) {
  if (c) c->gname = role;
}

// A link is set only when both ends exist; a missing driver or box leaves the member unlinked.
void link(TComponentBase* c, TComponentBase* target) {
  if (c && target) c->setLink(target);
}


// A frame with corners rounded like a 5-pixel RoundRect, its last pixel
// excluded as rectangles are.
void roundFrame(TCanvas& cv, const TRect& f) {
  // Right and bottom step in by one so the frame stays inside the rectangle, and each corner is
  // cut two pixels on the diagonal. Example: {0,0,10,10} gives r = b = 9 and corners (2,0), (7,0),
  // (9,2), (9,7), (7,9), (2,9), (0,7), (0,2).
  const int l = f.left, t = f.top, r = f.right - 1, b = f.bottom - 1;
  cv.polygon({{l + 2, t}, {r - 2, t}, {r, t + 2}, {r, b - 2}, {r - 2, b}, {l + 2, b}, {l, b - 2}, {l, t + 2}});
}

}  // namespace

// ---- one setting ----

TComponentLList::TComponentLList(TComponentGroup* g) : group(g) {}

// The chain is detached before deletion so nothing reaches half-deleted members through members.
// The project pointer can be null when the list has no group, and then driver sets are not
// touched.
TComponentLList::~TComponentLList() {
  TComponentBase* c = members;
  members = nullptr;
  TGenFilter* p = group ? group->project : nullptr;
  deleteChain(c, [p](TComponentBase* m) {
    // A driver set must never apply a driver that is gone.
    if (p && p->driverSets) p->driverSets->removeComponent(m);
    m->prepareDelete();
  });
}

// Walks to the tail on every call. The appended component keeps its own next, so appending the
// head of a chain appends the whole chain.
void TComponentLList::append(TComponentBase* c) {
  if (!c) return;
  if (!members) {
    members = c;
    return;
  }
  TComponentBase* last = members;
  while (last->next) last = last->next;
  last->next = c;
}

// The "ComponentList" header is what TComponentGroup::load looks for to start a setting, and the
// closing END_OF_COMPONENT_LIST marker is what load stops at.
void TComponentLList::save(TextFile& f) {
  f.line("   ComponentList");
  f.line("   {");
  f.line("    dText=");
  writeText(f, dText);
  f.line("    %s ", END_OF_STRING);
  f.line("    nickName=");
  writeText(f, nickName);
  f.line("    %s ", END_OF_STRING);
  for (TComponentBase* c = members; c; c = c->next) c->save(f);
  f.line("   %s", END_OF_COMPONENT_LIST);
  f.line("   }");
}

// The caller has already consumed the "ComponentList" header; reading stops at the end marker or
// at end of file. Lines that are not dText, nickName or a component header are ignored.
void TComponentLList::load(TextFile& f) {
  TGenFilter* p = group ? group->project : nullptr;
  std::string line;
  while (f.readLine(line)) {
    if (line.find(END_OF_COMPONENT_LIST) != std::string::npos) return;
    if (readText(line, f, "dText", dText, DTEXT_CHARS)) continue;
    if (readText(line, f, "nickName", nickName, NICKNAME_CHARS)) continue;
    if (line.find("Component") == std::string::npos) continue;
    const int code = componentCode(line);
    TComponentBase* c = createComponent(code, p);
    if (!c) {
      // The factory has said why. The member's lines are passed over whole;
      // a line that ends the project block ends the setting too.
      if (skipComponentBlock(f, code, line)) return;
      continue;
    }
    // Marked as a group member and appended before its own lines are read.
    c->inGroup = true;
    append(c);
    c->load(f);
    // The next member's constructor sees the numbers given so far.
    if (importMode && p) p->components->rebuild();
  }
}

// ---- the group ----

TComponentGroup::TComponentGroup(int s, TGenFilter* p) : TComponentBase(COMP_GROUP, 0, s, p) {
  // Two anchors: draw places the nickname at ANCHOR_INDEX and the dText box at ANCHOR_INDEX + 1.
  nAnchors = 2;
  rot = 0;
  maxOffset = 100;
  // Starts as an empty image; drawBoxIcon replaces it once bitmapType_ differs from wizardType.
  bitmaps[0] = std::make_unique<QImage>();
}

// Deleting the settings deletes their member chains through the list destructor.
TComponentGroup::~TComponentGroup() { deleteSettings(); }

// Factory passed to registerComponentKind; the int argument is ignored and the scale is fixed.
TComponentBase* makeComponentGroup(int, TGenFilter* project) { return new TComponentGroup(COMPONENT_SCALE, project); }

// All pointers into the list are cleared before it is deleted, so nothing reads a freed setting in
// the meantime.
void TComponentGroup::deleteSettings() {
  TComponentLList* s = firstSetting;
  firstSetting = nullptr;
  lastSetting_ = nullptr;
  activeSetting = nullptr;
  deleteChain(s);
}

// Walks the list each time; the settingCount field is kept apart from this and set by the callers
// that change the list.
int TComponentGroup::countSettings() const {
  int n = 0;
  for (TComponentLList* s = firstSetting; s; s = s->next) ++n;
  return n;
}

// A negative index or one past the end gives nullptr. Example: with three settings, 2 gives the
// third and 3 gives null.
TComponentLList* TComponentGroup::settingAt(int i) const {
  if (i < 0) return nullptr;
  TComponentLList* s = firstSetting;
  while (s && i-- > 0) s = s->next;
  return s;
}

// Returns -1 for a null pointer or a list that is not in this group.
int TComponentGroup::positionOf(const TComponentLList* s) const {
  int i = 0;
  for (TComponentLList* t = firstSetting; t; t = t->next, ++i)
    if (t == s) return i;
  return -1;
}

// lastSetting_ is a tail cache: when it is null the walk starts from the head, and when it is
// stale the walk goes on past it, so the true tail is reached either way.
void TComponentGroup::appendSetting(TComponentLList* s) {
  if (!s) return;
  s->group = this;
  if (!firstSetting) {
    firstSetting = s;
  } else {
    TComponentLList* last = lastSetting_ ? lastSetting_ : firstSetting;
    while (last->next) last = last->next;
    last->next = s;
  }
  lastSetting_ = s;
}

bool TComponentGroup::isAdvWizardGroup() const { return isBoxSystem() && useAdvWizard; }

// True when the active setting holds a member whose kind is a group, that is, a nested group.
bool TComponentGroup::holdsGroup() const {
  if (!activeSetting) return false;
  for (TComponentBase* c = activeSetting->members; c; c = c->next)
    if (c->traits().group) return true;
  return false;
}

// ---- chain and member operations ----

void TComponentGroup::highestNum(int t, int& m) {
  for (TComponentLList* s = firstSetting; s; s = s->next) {
    if (!s->members) continue;
    int answer = 0;
    s->members->highestNum(t, answer);
    m = answer;
  }
}

// Only the active setting's members are resolved, while collectLinks and renumberLinks below visit
// every setting.
void TComponentGroup::resolveLinks(bool chain) {
  if (activeSetting && activeSetting->members) activeSetting->members->resolveLinks(chain);
  if (chain && next) next->resolveLinks(true);
}

// Every setting is visited, so links held by inactive settings are collected too; the chain
// continues whether or not the group has members.
void TComponentGroup::collectLinks(TLinkPairs& links) {
  for (TComponentLList* s = firstSetting; s; s = s->next)
    if (s->members) s->members->collectLinks(links);
  if (next) next->collectLinks(links);
}

void TComponentGroup::renumberLinks(TLinkPairs& links) {
  for (TComponentLList* s = firstSetting; s; s = s->next)
    if (s->members) s->members->renumberLinks(links);
  if (next) next->renumberLinks(links);
}

void TComponentGroup::reloadFiles() {
  for (TComponentLList* s = firstSetting; s; s = s->next)
    if (s->members) s->members->reloadFiles();
  if (next) next->reloadFiles();
}

TComponentBase* TComponentGroup::findGroupOf(TComponentBase* member) {
  if (activeSetting)
    for (TComponentBase* c = activeSetting->members; c; c = c->next)
      if (c == member) return this;
  return next ? next->findGroupOf(member) : nullptr;
}

// Starts from an inverted rectangle (huge left and top, zero right and bottom) so the first
// extendRect sets real bounds.
void TComponentGroup::updateExtent() {
  extent = {1000000, 1000000, 0, 0};
  extendRect(extent, false);
}

// The group's own rectangle comes first, then 15 by 7 units of room for the advanced-wizard icon,
// then the whole active member chain (passed true, since the members are a chain of their own).
void TComponentGroup::extendRect(TRect& r, bool chain) {
  TComponentBase::extendRect(r, false);
  if (isAdvWizardGroup()) {
    r.right += 15;
    r.bottom += 7;
  }
  if (activeSetting && activeSetting->members) activeSetting->members->extendRect(r, true);
  if (chain && next) next->extendRect(r, true);
}

// Members of every setting move, so an inactive setting keeps its place relative to the group.
void TComponentGroup::moveBy(int dx, int dy) {
  TComponentBase::moveBy(dx, dy);
  for (TComponentLList* s = firstSetting; s; s = s->next)
    for (TComponentBase* c = s->members; c; c = c->next) c->moveBy(dx, dy);
}

// The base call may change pt[0]; the members then follow by the same amount. Example: old x 10,
// new x 14 gives dx = -4, and shiftMembers subtracts it, so each member moves by +4.
bool TComponentGroup::dragTo(int x, int y) {
  const TPoint old = pt[0];
  const bool changed = TComponentBase::dragTo(x, y);
  shiftMembers(old.x - pt[0].x, old.y - pt[0].y);
  return changed;
}

// Each member first passes the shift to its own members through the same method, so nested groups
// carry their contents along, and then moves its own point.
void TComponentGroup::shiftMembers(int dx, int dy) {
  for (TComponentLList* s = firstSetting; s; s = s->next) {
    for (TComponentBase* c = s->members; c; c = c->next) {
      c->shiftMembers(dx, dy);
      c->pt[0].x -= dx;
      c->pt[0].y -= dy;
    }
  }
}

// The page is pushed to every setting's members, not only the active one.
void TComponentGroup::setPage(int p) {
  page = p;
  for (TComponentLList* s = firstSetting; s; s = s->next)
    for (TComponentBase* c = s->members; c; c = c->next) c->setPage(p);
}

// Hands the active chain to the caller; members of the other settings stay with the group and go
// with it when it is deleted.
TComponentBase* TComponentGroup::ungroup() {
  if (!activeSetting) return nullptr;
  TComponentBase* first = activeSetting->members;
  for (TComponentBase* c = first; c; c = c->next) c->inGroup = false;
  // Handed over, so deleting the group afterwards cannot delete them.
  activeSetting->members = nullptr;
  return first;
}

// registerAll_ is set while settings are loaded or cloned, so members of every setting are
// registered; otherwise only the active members are. Members are registered before the group
// itself.
void TComponentGroup::registerIn(TComponentArray& store) {
  if (registerAll_) {
    for (TComponentLList* s = firstSetting; s; s = s->next)
      if (s->members) s->members->registerIn(store);
  } else if (activeSetting && activeSetting->members) {
    activeSetting->members->registerIn(store);
  }
  store.registerComponent(this);
  if (next) next->registerIn(store);
}

// ---- box-system assembly ----

void TComponentGroup::updateAssembly() {
  // Box-system roles are assigned before the members update, so the members' own updates see the
  // names and links set here.
  if (isBoxSystem() && activeSetting) assembleBoxSystem();
  if (activeSetting && activeSetting->members) activeSetting->members->updateAssembly();
  if (next) next->updateAssembly();
}

// Members are sorted into buckets by role, keeping chain order, so "first" and "last" below follow
// the order of the setting.
void TComponentGroup::assembleBoxSystem() {
  std::vector<TComponentBase*> rads, loads, boxes, ports, abrs;
  for (TComponentBase* c = activeSetting->members; c; c = c->next) {
    switch (roleOf(c)) {
      case TBoxRole::radiation: rads.push_back(c); break;
      case TBoxRole::boxLoad: loads.push_back(c); break;
      case TBoxRole::box: boxes.push_back(c); break;
      case TBoxRole::port: ports.push_back(c); break;
      case TBoxRole::abr: abrs.push_back(c); break;
      default: break;
    }
  }
  // Both helpers return null when the bucket is too short, which the later name and link calls
  // pass over.
  auto last = [](const std::vector<TComponentBase*>& v) { return v.empty() ? nullptr : v.back(); };
  auto nth = [](const std::vector<TComponentBase*>& v, std::size_t i) { return i < v.size() ? v[i] : nullptr; };

  // The system's driver: the last registered Thiele/Small driver with one of
  // its pins 3 to 6 on the node of pin 1 or pin 2 of the (first) box load.
  auto findDriver = [this](TComponentBase* load) -> TComponentBase* {
    // The search covers every component in the project store, not only this group. The outer loop
    // does not stop at a match, so the last matching driver in store order wins; the break only
    // ends the pin loop.
    if (!load || !project) return nullptr;
    TComponentBase* found = nullptr;
    for (TComponentBase* c : project->components->all) {
      if (roleOf(c) != TBoxRole::unit) continue;
      for (int pin = 3; pin <= 6; ++pin)
        if (onNode(load, c->nodes[pin])) {
          found = c;
          break;
        }
    }
    return found;
  };

  // Each wizard type picks members by role and connectivity; any other type leaves the members as
  // they are.
  switch (wizardType) {
    // Names are set before the driver search, so they stay even when no driver is found and no
    // links are made.
    case 7: {
      TComponentBase* rad = last(rads);
      TComponentBase* load = last(loads);
      name(rad, "Driver radiation");
      name(load, "Box load");
      name(last(boxes), "Box");
      TComponentBase* driver = findDriver(load);
      if (!driver) return;
      link(rad, driver);
      link(load, driver);
      return;
    }
    case 8:
    case 9: {
      // Type 8 uses a port as the vent and type 9 an ABR; the rest of the case is the same for
      // both.
      const bool port = wizardType == 8;
      TComponentBase* vent = port ? last(ports) : last(abrs);
      // The radiation member sharing a node with the vent radiates from the vent; when the first
      // radiation does not, the second is taken as the vent's.
      auto [ventRad, driverRad] = byTest(nth(rads, 0), nth(rads, 1), [&](TComponentBase* r) { return shareNode(r, vent); });
      TComponentBase* load = last(loads);
      TComponentBase* box = last(boxes);
      name(ventRad, port ? "Port radiation" : "ABR radiation");
      name(driverRad, "Driver radiation");
      name(load, "Box load");
      name(box, "Box");
      name(vent, port ? "Port" : "ABR");
      TComponentBase* driver = findDriver(load);
      if (!driver) return;
      link(driverRad, driver);
      link(load, driver);
      // The vent radiation links to the vent and the vent to the box, besides the driver links
      // above.
      link(ventRad, vent);
      link(vent, box);
      return;
    }
    // Unlike the other types, names and port links are set even without a driver; only the load
    // links wait for one.
    case 10: {
      TComponentBase* load1 = nth(loads, 0);
      TComponentBase* load2 = nth(loads, 1);
      TComponentBase* rad = last(rads);
      TComponentBase* port = last(ports);
      // The box sharing a node with the port radiation is taken as the front box, and the port is
      // linked to it.
      auto [front, rear] = byTest(nth(boxes, 0), nth(boxes, 1), [&](TComponentBase* b) { return shareNode(b, rad); });
      name(load1, "Box load");
      name(load2, "Box load");
      name(rad, "Port radiation");
      name(front, "Front box");
      name(rear, "Rear box");
      name(port, "Port");
      link(rad, port);
      link(port, front);
      if (TComponentBase* driver = findDriver(load1)) {
        link(load1, driver);
        link(load2, driver);
      }
      return;
    }
    case 11:
    case 12: {
      TComponentBase* load1 = nth(loads, 0);
      TComponentBase* load2 = nth(loads, 1);
      TComponentBase* driver = findDriver(load1);
      if (!driver) return;
      // The driver's pin 5 node decides which box is the front one. Example: pin 5 on node 12 and
      // box 0 with a pin on node 12 make box 0 the front box.
      const int frontNode = driver->nodes[5];
      auto [front, rear] = byTest(nth(boxes, 0), nth(boxes, 1), [&](TComponentBase* b) { return onNode(b, frontNode); });
      // The init-capture copies front because a structured binding cannot be captured by name
      // before C++20. The port sharing a node with the front box becomes the front port.
      auto [frontPort, rearPort] =
          byTest(nth(ports, 0), nth(ports, 1), [&, f = front](TComponentBase* t) { return shareNode(t, f); });
      name(load1, "Box load");
      name(load2, "Box load");
      name(front, "Front box");
      name(rear, "Rear box");
      name(frontPort, "Front port");
      name(rearPort, "Rear port");
      // Type 11 pairs two radiations with two ports; type 12 has a single radiation, linked to the
      // front port.
      if (wizardType == 11) {
        auto [frontRad, rearRad] =
            byTest(nth(rads, 0), nth(rads, 1), [&, f = front](TComponentBase* r) { return shareNode(r, f); });
        name(frontRad, "Front port radiation");
        name(rearRad, "Rear port radiation");
        link(frontRad, frontPort);
        link(rearRad, rearPort);
        link(frontPort, front);
        link(rearPort, rear);
      } else {
        // Each port tuned with its own box: the rear one joins the boxes,
        // the front one opens the front box.
        TComponentBase* rad = last(rads);
        name(rad, "Port radiation");
        link(rad, frontPort);
        link(frontPort, front);
        link(rearPort, rear);
      }
      link(load1, driver);
      link(load2, driver);
      return;
    }
    default:
      return;
  }
}

// ---- settings ----

void TComponentGroup::applySetting() {
  // An index that names a setting selects it. Otherwise the current active setting stays, falling
  // back to the first, and index is set to its position. Example: two settings and index 5 keep
  // the current setting and index becomes its position; no settings at all give index 0.
  if (TComponentLList* s = settingAt(index)) {
    activeSetting = s;
  } else {
    if (!activeSetting) activeSetting = firstSetting;
    index = std::max(0, positionOf(activeSetting));
  }
  // Without a project nothing is recomputed, but the choice of setting still holds.
  if (!project) return;
  project->rebuildNetwork();
  project->computeComponents();
}

// The active setting is written to memory in its saved form and read back as a new setting.
void TComponentGroup::cloneSetting() {
  TComponentLList* source = activeSetting;
  if (!source || !project) return;
  auto out = TextFile::memoryWriter();
  source->save(*out);

  TComponentLList* copy = nullptr;
  {
    // Import mode lasts for this block, so TComponentLList::load rebuilds the store after each
    // member is read.
    TImportModeScope import;
    // The source and every other setting stay registered while the copy is
    // read, so the copies take numbers that no member of the group holds.
    registerAll_ = true;
    // settingCount here excludes the copy and is raised only after the copy is read.
    settingCount = countSettings();
    copy = new TComponentLList(this);
    appendSetting(copy);
    std::string nick = cformat("Clone - %s", source->nickName);
    cutText(nick, TComponentLList::NICKNAME_CHARS);

    auto in = TextFile::memoryReader(out->contents());
    std::string line;
    // Skipped because TComponentLList::load expects the header to be consumed already.
    in->readLine(line);  // "   ComponentList"
    activeSetting = copy;
    copy->load(*in);
    copy->nickName = nick;
    ++settingCount;
    // The index now names the copy, so applySetting below makes it the active setting.
    index = positionOf(copy);
    registerAll_ = false;

    TComponentArray& store = *project->components;
    store.rebuild();
    if (copy->members) {
      auto links = std::make_unique<TLinkPairs>();
      links->reset();
      copy->members->collectLinks(*links);
      // Thiele/Small drivers are not copied: links to them stay.
      for (int i = 0; i < links->count && i < MAX_COMPONENTS; ++i) {
        const int n = links->pairs[i].linkNum;
        if (n == -1) continue;
        for (TComponentBase* c : store.all) {
          if (roleOf(c) == TBoxRole::unit && c->num == n) {
            links->pairs[i] = {};
            break;
          }
        }
      }
      // Rewound so renumbering reads the pairs from the start, then the copied chain resolves its
      // new links.
      links->rewind();
      copy->members->renumberLinks(*links);
      copy->members->resolveLinks(true);
    }
  }
  applySetting();
}

// The last remaining setting cannot be deleted. Removing the head makes the new head active with
// index 0; otherwise the setting before the removed one becomes active.
void TComponentGroup::deleteSetting() {
  TComponentLList* removed = activeSetting;
  if (countSettings() <= 1 || !removed) return;
  if (removed == firstSetting) {
    firstSetting = removed->next;
    activeSetting = firstSetting;
    index = 0;
  } else {
    TComponentLList* before = firstSetting;
    while (before && before->next != removed) before = before->next;
    if (!before) return;  // not one of this group's settings
    before->next = removed->next;
    activeSetting = before;
    index = positionOf(before);
  }
  removed->next = nullptr;
  // With the cache cleared, appendSetting walks again from the head.
  if (lastSetting_ == removed) lastSetting_ = nullptr;
  // The lists must not name the members while they are deleted.
  if (project) project->components->rebuild();
  // The list destructor deletes the members and removes them from the project's driver sets.
  delete removed;
  settingCount = countSettings();
  applySetting();
}

// ---- finders ----

TComponentBase* TComponentGroup::findMember(TBoxRole role, std::string_view n, bool first) const {
  // Matches both role and group name. With first set the earliest match returns at once; otherwise
  // the last match is kept.
  if (!activeSetting) return nullptr;
  TComponentBase* found = nullptr;
  for (TComponentBase* c = activeSetting->members; c; c = c->next) {
    if (roleOf(c) != role || c->gname != n) continue;
    if (first) return c;
    found = c;
  }
  return found;
}

// First passive member with that group name; the role is not checked.
TComponentBase* TComponentGroup::findPassive(std::string_view n) const {
  if (!activeSetting) return nullptr;
  for (TComponentBase* c = activeSetting->members; c; c = c->next)
    if (isRLC(c) && c->gname == n) return c;
  return nullptr;
}

// A missing or non-passive member brings a warning and a value of 1.0, so callers get a number
// either way.
double TComponentGroup::getPassiveValue(std::string_view n) const {
  if (auto* pc = dynamic_cast<TPassiveComponent*>(findPassive(n))) return pc->current().val;
  reportMissing(n);
  return 1.0;
}

// Every matching passive member gets the value, not only the first, and each is recomputed at the
// current jOmega when settings exist. One warning is shown when none matched.
void TComponentGroup::setPassiveValue(std::string_view n, double value) {
  bool found = false;
  if (activeSetting) {
    for (TComponentBase* c = activeSetting->members; c; c = c->next) {
      if (!isRLC(c) || c->gname != n) continue;
      auto* pc = dynamic_cast<TPassiveComponent*>(c);
      if (!pc) continue;
      found = true;
      pc->current().val = value;
      if (TGenSettings* s = settings()) pc->compute(s->jOmega);
    }
  }
  if (!found) reportMissing(n);
}

// Uses the last match of role and name; report decides whether a miss is announced.
TComponentBase* TComponentGroup::findRole(TBoxRole role, std::string_view n, bool report) const {
  TComponentBase* c = findMember(role, n, false);
  if (!c && report) reportMissing(n);
  return c;
}

TComponentBase* TComponentGroup::findBox(std::string_view n, bool report) const { return findRole(TBoxRole::box, n, report); }
TComponentBase* TComponentGroup::findPort(std::string_view n, bool report) const {
  return findRole(TBoxRole::port, n, report);
}
TComponentBase* TComponentGroup::findABR(std::string_view n, bool report) const { return findRole(TBoxRole::abr, n, report); }

// The unit is reached through the box load's link, which assembleBoxSystem sets when it finds a
// driver; without that link this returns null.
TComponentBase* TComponentGroup::findLoudspeaker(std::string_view n, bool report) const {
  TComponentBase* load = findRole(TBoxRole::boxLoad, n, report);
  if (!load) return nullptr;
  TComponentBase* unit = load->linkedComponent();
  if (!unit && report) messageBox("Cannot find loudspeaker unit", "Error", MB_OK | MB_ICONWARNING);
  return unit;
}

// ---- drawing ----

void TComponentGroup::draw(TCanvas& cv, bool editMode) {
  // Box systems draw no labels here; their text is drawn by drawBoxIcon. In edit mode an
  // advanced-wizard group shows only its dashed panel outline.
  TComponentBase::draw(cv, editMode);
  if (page != currentPage() || !activeSetting) return;
  if (editMode && isAdvWizardGroup()) drawPanelRoom(cv);
  if (isBoxSystem()) return;
  const int s = scale;
  saveFont = cv.font;
  const unsigned align = cv.textAlign;
  cv.font = labelFont;

  if (showdList) {
    const TPoint a = pointPos(ANCHOR_INDEX + 1);
    // The dText box is at least 6 by 2 units and grows to fit the text. Example: anchor (10,4)
    // with scale 3 gives {30,12,48,18}; text 40 pixels wide moves right to 70.
    TRect r{a.x * s, a.y * s, (a.x + 6) * s, (a.y + 2) * s};
    const TSize e = cv.textExtent(activeSetting->dText);
    r.right = std::max(r.right, r.left + e.cx);
    r.bottom = std::max(r.bottom, r.top + e.cy);
    cv.drawText(r, activeSetting->dText, DT_LEFT);
    // textRect records the drawn label area; the nickname can only push its right and bottom edges
    // out.
    textRect = r;
  }
  if (showNickName) {
    const TPoint a = pointPos(ANCHOR_INDEX);
    const int x = a.x * s, y = a.y * s;
    // The nickname's bottom-left corner sits on the anchor point.
    cv.textAlign = TA_LEFT | TA_BOTTOM;
    cv.textOut(x, y, activeSetting->nickName);
    textRect.right = std::max(textRect.right, x);
    textRect.bottom = std::max(textRect.bottom, y);
  }

  cv.font = saveFont;
  cv.textAlign = align;
}

// The frame starts 2 units above the extent and is iconWidth by iconHeight units. updateExtent is
// called first so it follows the members' current positions.
TRect TComponentGroup::iconFrame() {
  updateExtent();
  const int s = scale;
  const int left = extent.left, top = extent.top - 2;
  return {left * s, top * s, (left + iconWidth) * s, (top + iconHeight) * s};
}

// A dashed gray outline with a clear brush; pen and brush are restored afterwards.
void TComponentGroup::drawPanelRoom(TCanvas& cv) {
  const TPen pen = cv.pen;
  const TBrush brush = cv.brush;
  cv.pen = TPen{clGray, psDash, 1};
  cv.brush = TBrush{clWhite, bsClear};
  roundFrame(cv, iconFrame());
  cv.pen = pen;
  cv.brush = brush;
}

void TComponentGroup::drawBoxIcon(TCanvas& cv) {
  // Drawn only outside edit mode, where draw shows the panel outline instead.
  if (page != currentPage() || !project || project->editMode || !isAdvWizardGroup() || !activeSetting) return;
  const TRect outer = iconFrame();
  const TRect inner{outer.left + 2, outer.top + 2, outer.right - 2, outer.bottom - 2};
  const TPen pen = cv.pen;
  const unsigned align = cv.textAlign;
  saveFont = cv.font;

  cv.pen = TPen{clBlack, psSolid, 1};
  roundFrame(cv, outer);
  roundFrame(cv, inner);

  // The picture of the type, drawn by the program (shared, not copied).
  if (bitmapType_ != wizardType) {
    bitmapType_ = wizardType;
    bitmaps[0] = std::make_unique<QImage>(boxIconPicture(wizardType));
  }
  if (bitmaps[0] && !bitmaps[0]->isNull()) cv.drawImage(outer.left + 7, outer.top + 20, *bitmaps[0]);

  cv.font = labelFont;
  cv.textAlign = TA_LEFT | TA_TOP;
  cv.textOut(outer.left + 7, outer.top + 5, activeSetting->nickName);

  // dText lines are drawn bottom-up from 5 pixels above the inner bottom, so the last line is
  // lowest. Example: three lines at height 14 with inner bottom 200 go at 195, 181 and 167.
  const std::vector<std::string> lines = splitLines(activeSetting->dText);
  // At least one pixel, so the lines never stack on one another.
  const int lineHeight = std::max(1, cv.textHeight("Xg"));
  cv.textAlign = TA_LEFT | TA_BOTTOM;
  int y = inner.bottom - 5;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it, y -= lineHeight) cv.textOut(inner.left + 5, y, *it);

  // The roles, in two columns: each its name, then the parameters it shows.
  struct Role {
    const char* name;
    TBoxRole role;
    int column;  // pixels right of the inner frame
  };
  std::vector<Role> roles;
  // Column 40 means the first column and any other value the second. The default covers types 11
  // and 12 and any other type.
  switch (wizardType) {
    case 7: roles = {{"Box", TBoxRole::box, 40}}; break;
    case 8: roles = {{"Box", TBoxRole::box, 40}, {"Port", TBoxRole::port, 150}}; break;
    case 9: roles = {{"Box", TBoxRole::box, 40}, {"ABR", TBoxRole::abr, 150}}; break;
    case 10: roles = {{"Rear box", TBoxRole::box, 40}, {"Front box", TBoxRole::box, 40}, {"Port", TBoxRole::port, 150}}; break;
    default:
      roles = {{"Rear box", TBoxRole::box, 40},
               {"Rear port", TBoxRole::port, 40},
               {"Front box", TBoxRole::box, 150},
               {"Front port", TBoxRole::port, 150}};
      break;
  }
  const bool optimizing = isOptimizing();
  // Shows the value multiplied by its display scale, in the parameter's own print format.
  auto valueText = [](const TComp& p) { return cformat(p.printFormat(0), p.val * p.scale); };
  // Values end 80 pixels right of their column and the second column
  // starts at 150, unless a long name or value (a compliance in exponent
  // form) needs more room; when that would run past the frame, the columns
  // close up: values end where the longest needs, units follow closer and
  // the second column follows the first.
  cv.font = labelFont;
  struct Layout {
    int first, indent, valueEdge[2], unitGap, second, end;
  };
  // Computes the widths each column needs. Example, not compact: first 40, widest name 50, value
  // edge 80, unit 20, gap 5 give firstEnd = 40 + max(50, 105) = 145 and second = max(150, 151) =
  // 151.
  auto layOut = [&](bool compact) {
    const int gap = compact ? 3 : 5, indent = compact ? 3 : 5;
    int edge[2] = {compact ? 0 : 80, compact ? 0 : 80}, unit[2] = {0, 0}, name[2] = {0, 0};
    for (const Role& role : roles) {
      const int k = role.column == 40 ? 0 : 1;
      name[k] = std::max(name[k], cv.textWidth(role.name));
      // Silent lookup, as in the drawing loop below: a missing role adds only its name width.
      TComponentBase* c = findRole(role.role, role.name, false);
      for (int i = 0; c && i < c->paramListSize(); ++i)
        if (const TComp* p = c->paramAt(i); p && p->showOnSchematic) {
          edge[k] = std::max(edge[k], indent + cv.textWidth(p->name) + gap + 1 + cv.textWidth(valueText(*p)));
          unit[k] = std::max(unit[k], cv.textWidth(p->unit));
        }
    }
    Layout l{compact ? 36 : 40, indent, {edge[0], edge[1]}, gap, 0, 0};
    const int firstEnd = l.first + std::max(name[0], edge[0] + gap + unit[0]);
    l.second = std::max(compact ? 0 : 150, firstEnd + gap + 1);
    l.end = std::max(firstEnd, l.second + std::max(name[1], edge[1] + gap + unit[1]));
    return l;
  };
  Layout layout = layOut(false);
  // The compact layout is tried only when the normal one would pass the inner frame less 2 pixels.
  if (layout.end > inner.width() - 2) layout = layOut(true);
  // The roles start below the title, also where its font is taller.
  cv.font = labelFont;
  // Rows start 15 pixels into the inner frame, or lower when the nickname's height needs it.
  const int firstRow = std::max(inner.top + 15, outer.top + 5 + cv.textHeight(activeSetting->nickName));
  int columnY[2] = {firstRow, firstRow};
  for (const Role& role : roles) {
    const int column = role.column == 40 ? 0 : 1;
    int& ry = columnY[column];
    const int x = inner.left + (column == 0 ? layout.first : layout.second);
    cv.font = labelFont;
    cv.textAlign = TA_LEFT | TA_TOP;
    cv.textOut(x, ry, role.name);
    ry += 14;
    // Silent: a missing role shows its name alone.
    TComponentBase* c = findRole(role.role, role.name, false);
    if (!c) continue;
    for (int i = 0; i < c->paramListSize(); ++i) {
      const TComp* p = c->paramAt(i);
      if (!p || !p->showOnSchematic) continue;
      cv.font = labelFont;
      cv.textAlign = TA_LEFT | TA_TOP;
      cv.textOut(x + layout.indent, ry, p->name);
      // Optimized parameters are shown in bold while optimizing; the font is reset before the unit
      // is drawn.
      if (optimizing && p->opt) cv.font.weight = 700;
      cv.textAlign = TA_RIGHT | TA_TOP;
      cv.textOut(x + layout.valueEdge[column], ry, valueText(*p));
      cv.font = labelFont;
      cv.textAlign = TA_LEFT | TA_TOP;
      cv.textOut(x + layout.valueEdge[column] + layout.unitGap, ry, p->unit);
      ry += 14;
    }
  }

  cv.font = saveFont;
  cv.textAlign = align;
  cv.pen = pen;
}

// ---- clicks ----

bool TComponentGroup::click(QObject* control, int x, int y, bool left) {
  // Members get the click first; the group reacts only when no member took it.
  if (activeSetting)
    for (TComponentBase* c = activeSetting->members; c; c = c->next)
      if (left ? c->leftClick(control, x, y) : c->rightClick(control, x, y)) return true;

  const bool icon = isAdvWizardGroup();
  TRect r;
  // The icon responds over its inner frame; otherwise the member extent plus a two-unit margin is
  // used.
  if (icon) {
    r = iconFrame();
    r = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  } else {
    updateExtent();
    const int s = scale;
    r = {extent.left * s - 2 * s, extent.top * s - 2 * s, extent.right * s + 2 * s, extent.bottom * s + 2 * s};
  }
  // A click on another page or outside the area returns false so other components can take it.
  if (page != currentPage() || x < r.left || x > r.right || y < r.top || y > r.bottom) return false;

  TMainFormBase* mf = mainForm();
  // Any open component dialog is closed before the group window opens.
  if (mf && mf->openComponentDialog) mf->closeComponentDialog();
  // The picker is a bare list: the frame shows which group it switches.
  if (mf && left && !icon) mf->paintOn(control, [&r](TCanvas& cv) { cv.drawFocusRect(r); });
  TWindowRequest request;
  // The window kind depends on the click: TAdvBox for the icon, TGroupEditL for a left click,
  // TGroupEdit for a right click. It is placed at the centre of the hit area.
  request.name = icon ? "TAdvBox" : left ? "TGroupEditL" : "TGroupEdit";
  request.component = this;
  request.mainForm = mf;
  request.owner = control;
  request.control = control;
  request.at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  openComponentWindow(request);
  return true;
}

bool TComponentGroup::leftClick(QObject* control, int x, int y) { return click(control, x, y, true); }
bool TComponentGroup::rightClick(QObject* control, int x, int y) { return click(control, x, y, false); }

// Shift-clicks go only to the members; the group itself does nothing with them.
bool TComponentGroup::shiftLeftClick(QObject* control, int x, int y) {
  if (activeSetting)
    for (TComponentBase* c = activeSetting->members; c; c = c->next)
      if (c->shiftLeftClick(control, x, y)) return true;
  return false;
}

// ---- the group block ----

void TComponentGroup::save(TextFile& f) {
  // The index is stored so load can restore the active setting.
  TComponentBase::save(f);
  f.line("  {");
  f.line("  index=%d", index);
  f.line("  showNickName=%d", int(showNickName));
  f.line("  showdList=%d", int(showdList));
  f.line("  wizardType=%d", int(wizardType));
  f.line("  useAdvWizard=%d", int(useAdvWizard));
  for (TComponentLList* s = firstSetting; s; s = s->next) s->save(f);
  f.line("  %s", END_OF_COMPONENT_GROUP);
  f.line("  }");
  f.line(" }");
}

// Old settings are deleted before reading; registerAll_ stays set while settings are read, as the
// comment below says.
void TComponentGroup::load(TextFile& f) {
  TComponentBase::load(f);
  deleteSettings();
  settingCount = 0;
  // Members read back under importMode get numbers no member of another
  // setting holds (each rebuild registers every setting read so far).
  registerAll_ = true;
  std::string line;
  while (f.readLine(line)) {
    if (line.find(END_OF_COMPONENT_GROUP) != std::string::npos) break;
    // A line containing "ComponentList" starts a new setting, which reads on until its own end
    // marker.
    if (line.find("ComponentList") != std::string::npos) {
      auto* s = new TComponentLList(this);
      appendSetting(s);
      ++settingCount;
      s->load(f);
      continue;
    }
    if (readInt(line, "index", index)) continue;
    if (readBool(line, "showNickName", showNickName)) continue;
    if (readBool(line, "showdList", showdList)) continue;
    if (readBool(line, "useAdvWizard", useAdvWizard)) continue;
    // Stored narrowed to 8 bits.
    if (int w = 0; readInt(line, "wizardType", w)) {
      wizardType = static_cast<std::uint8_t>(w);
      continue;
    }
  }
  registerAll_ = false;

  // A group without a setting is still a group: one empty setting.
  if (!firstSetting) {
    appendSetting(new TComponentLList(this));
    settingCount = 1;
  }
  // An index that names no setting falls back to the last setting read.
  activeSetting = settingAt(index);
  if (!activeSetting) {
    // The stored index names no setting: the last one read stays active.
    index = countSettings() - 1;
    activeSetting = settingAt(index);
  }
}

// The kind's group flag is checked before the cast; a null or non-group component gives null.
TComponentGroup* asGroup(TComponentBase* c) {
  return c && c->traits().group ? dynamic_cast<TComponentGroup*>(c) : nullptr;
}

// A created component that is not a group is deleted, and null is returned.
TComponentGroup* createGroup(TGenFilter* project) {
  TComponentBase* made = createComponent(COMP_GROUP, project);
  TComponentGroup* g = asGroup(made);
  if (!g) delete made;
  return g;
}

// Returns null without a project or members. Each member is taken out of the project chain and
// placed in one new setting.
TComponentGroup* makeGroup(TGenFilter* project, std::span<TComponentBase* const> members, int wizardType,
                           const std::string& settingName) {
  if (!project || members.empty()) return nullptr;
  TComponentGroup* g = createGroup(project);
  if (!g) return nullptr;
  auto* setting = new TComponentLList(g);
  setting->nickName = settingName;
  g->appendSetting(setting);
  g->activeSetting = setting;
  g->index = 0;
  g->settingCount = 1;
  g->wizardType = static_cast<std::uint8_t>(wizardType);
  bool confirmed = true;
  for (TComponentBase* c : members) {
    // Unlinks a part of the chain; a part made for the group is not there.
    project->removeComponent(c, false, confirmed);
    c->clearSelection();
    c->inGroup = true;
    setting->append(c);
  }
  // The group point starts on the first member so the extent is measured there; the point is then
  // moved to the centre of the extent.
  g->pt[0] = members.front()->pt[0];
  g->updateExtent();
  g->pt[0] = {(g->extent.left + g->extent.right) / 2, (g->extent.top + g->extent.bottom) / 2};
  project->components->append(g);
  project->components->rebuild();
  return g;
}

// The group flag registered here is what asGroup and holdsGroup test.
void registerGroupKind() {
  TKindTraits group;
  group.name = "group";
  group.group = true;
  registerComponentKind(COMP_GROUP, makeComponentGroup, group);
}

}  // namespace trevum
