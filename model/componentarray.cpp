#include "model/componentarray.h"

#include <algorithm>
#include <string_view>

#include "model/genfilter.h"
#include "platform/msgbox.h"

namespace trevum {

namespace {

constexpr int TABLE_CODES[] = {
    COMP_GROUP,       COMP_USER_NOTE, COMP_GND,        COMP_CONNECTOR,    COMP_SWITCH,       COMP_WIRE,
    COMP_RESISTOR,    COMP_INDUCTOR,  COMP_CAPACITOR,  COMP_COMPLEX_Z,    COMP_TRAFO,        COMP_DRIVER,
    COMP_TRAFO3,      COMP_GENERATOR, COMP_OPAMP,      COMP_GS,           COMP_DCX2496,      COMP_DRIVERACK_XO,
    COMP_DRIVERACK_EQ, COMP_XTA_XO,   COMP_SUM2,       COMP_SUM3,         COMP_DELAY,        COMP_GAIN,
    COMP_TS_DRIVER,   COMP_BOX_LOAD,  COMP_RADIATION,  COMP_BOX,          COMP_PORT,         COMP_ABR,
    COMP_HORN,        COMP_KLIPPEL,   COMP_BAFFLE,     COMP_DSP_BIQUAD,
};

TComponentKind& kindSlot(int code) {
  static TComponentKind table[256] = {};
  return table[code & 0xff];
}

int countType(const TComponentList& l, int code) {
  return int(std::count_if(l.begin(), l.end(), [code](const TComponentBase* c) { return c->type == code; }));
}

TComponentBase* refuse(const char* caption, const char* text) {
  messageBox(text, caption, MB_OK | MB_ICONWARNING);
  return nullptr;
}

}  // namespace

bool isComponentCode(int code) { return std::find(std::begin(TABLE_CODES), std::end(TABLE_CODES), code) != std::end(TABLE_CODES); }

std::span<const int> componentCodes() { return TABLE_CODES; }

// ---- lists ----

bool TComponentList::add(TComponentBase* c) {
  if (count < 0) count = 0;
  if (count >= MAX_COMPONENTS) return false;
  items[count++] = c;
  return true;
}

int TComponentList::indexOf(const TComponentBase* c) const {
  for (int i = 0; i < count; ++i)
    if (items[i] == c) return i;
  return -1;
}

// ---- store ----

TComponentArray::~TComponentArray() {
  TComponentBase* c = head;
  head = nullptr;
  while (c) {
    TComponentBase* n = c->next;
    c->prepareDelete();
    delete c;
    c = n;
  }
}

TComponentList& TComponentArray::list(int i) {
  switch (i) {
    case 1: return topLevel;
    case 2: return rlc;
    case 3: return blocks;
    case 4: return generators;
    case 5: return measuredDrivers;
    case 6: return gsBlocks;
    case 7: return biquads;
    case 8: return gains;
    case 9: return delays;
    case 10: return radiators;
    case 11: return curveOwners;
    case 12: return drivers;
    case 13: return baffles;
    case 14: return boxes;
    case 15: return sources;
    default: return all;
  }
}

void TComponentArray::rebuild() {
  for (int i = 0; i < 16; ++i) list(i).clear();
  createdSinceRebuild = 0;
  std::fill(std::begin(createdOfKind), std::end(createdOfKind), 0);
  if (head) head->registerIn(*this);
  keepRadiatorFlags();
}

void TComponentArray::keepRadiatorFlags() {
  const std::vector<const TComponentBase*> old = std::move(radiatorOrder_);
  radiatorOrder_.assign(radiators.begin(), radiators.end());
  if (flagsAsRead_) return;
  // A radiator that left the lists without being deleted (taken out of the
  // chain into a group being made) keeps its flags, parked behind the list,
  // until it is registered again.
  for (const TComponentBase* c : old)
    if (c && radiators.indexOf(c) < 0) radiatorOrder_.push_back(c);
  // Where each place's flags come from: the old place of the same radiator;
  // a place past the old list keeps its own (flags read from a file before
  // their components were made); a new radiator within it starts unticked.
  int from[MAX_RADIATORS];
  bool moved = false;
  const int oldCount = int(old.size());
  const int known = std::min(oldCount, MAX_RADIATORS);
  for (int j = 0; j < MAX_RADIATORS; ++j) {
    from[j] = j < oldCount ? -1 : j;
    if (std::size_t(j) < radiatorOrder_.size())
      for (int k = 0; k < known; ++k)
        if (old[std::size_t(k)] == radiatorOrder_[std::size_t(j)]) {
          from[j] = k;
          break;
        }
    moved = moved || from[j] != j;
  }
  if (!moved) return;
  auto move = [&](bool* flags) {
    bool before[MAX_RADIATORS];
    std::copy(flags, flags + MAX_RADIATORS, before);
    for (int j = 0; j < MAX_RADIATORS; ++j) flags[j] = from[j] >= 0 && before[from[j]];
  };
  if (radiatorTicks) move(radiatorTicks);
  for (TComponentBase* c : all) move(c->optToRadiator);
}

void TComponentArray::forgetRadiator(const TComponentBase* c) {
  std::replace(radiatorOrder_.begin(), radiatorOrder_.end(), c, static_cast<const TComponentBase*>(nullptr));
}

void TComponentArray::registerComponent(TComponentBase* c) {
  // Every other list is a part of list 0, so a full list 0 keeps them all in bounds.
  if (!all.add(c)) return;
  if (!c->inGroup) topLevel.add(c);
  const unsigned lists = kindTraits(c->type).lists;
  for (int i = 2; i < 16; ++i)
    if (lists & (1u << i)) list(i).add(c);
}

void TComponentArray::clearSelection() {
  for (TComponentBase* c : all) c->clearSelection();
}

void TComponentArray::removeRadiator(int i) {
  // A radiator beyond the columns has no flag to remove.
  if (i < 0 || i >= MAX_RADIATORS) return;
  auto shift = [i](bool* flags) {
    std::copy(flags + i + 1, flags + MAX_RADIATORS, flags + i);
    flags[MAX_RADIATORS - 1] = false;
  };
  for (TComponentBase* c : all) shift(c->optToRadiator);
  if (radiatorTicks) shift(radiatorTicks);
  // The next rebuild finds the radiators above i one place lower already.
  if (std::size_t(i) < radiatorOrder_.size()) radiatorOrder_.erase(radiatorOrder_.begin() + i);
}

void TComponentArray::append(TComponentBase* c) {
  if (!c) return;
  if (!head) {
    head = c;
    return;
  }
  TComponentBase* last = head;
  while (last->next) last = last->next;
  last->next = c;
}

// ---- factory ----

TComponentKind registerComponentKind(int code, const TComponentKind& kind) {
  if (!isComponentCode(code)) return {};
  TComponentKind previous = kindSlot(code);
  kindSlot(code) = kind;
  return previous;
}

TComponentKind registerComponentKind(int code, TComponentFactory factory, const TKindTraits& traits) {
  return registerComponentKind(code, TComponentKind{factory, traits});
}

TComponentFactory componentKind(int code) { return isComponentCode(code) ? kindSlot(code).factory : nullptr; }

const TKindTraits& kindTraits(int code) {
  static const TKindTraits none;
  return isComponentCode(code) ? kindSlot(code).traits : none;
}

int kindCodeNamed(const char* name) {
  if (!name) return 0;
  const std::string_view wanted(name);
  for (int code : TABLE_CODES)
    if (const char* n = kindSlot(code).traits.name; n && wanted == n) return code;
  return 0;
}

TComponentBase* createComponent(int code, TGenFilter* project) {
  const int c = code & 0xff;
  TComponentArray* store = project ? project->components.get() : nullptr;

  // Components made since the last rebuild count too, so a file being read
  // cannot pass the limits before its components are registered.
  if (store && store->all.count + store->createdSinceRebuild >= MAX_COMPONENTS)
    return refuse("Create component", "Max number of components reached");
  const TKindTraits& kind = kindTraits(c);
  if (store && kind.maxPerProject > 0 && countType(store->all, c) + store->createdOfKind[c] >= kind.maxPerProject)
    return refuse("Create component", kind.limitText ? kind.limitText : "Max number of components reached");

  TComponentFactory make = componentKind(c);
  TComponentBase* made = make ? make(c, project) : nullptr;
  if (!made) return refuse("Unknown component", "Is the project file created with a newer release of Trevum?");

  if (store) {
    ++store->createdSinceRebuild;
    ++store->createdOfKind[c];
  }
  return made;
}

}  // namespace trevum
