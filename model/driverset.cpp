/*
 * Keeps driver sets as singly linked lists: a TDriverSet owns a chain of TDriverSetItems, and each
 * of those owns one TDriverSetItem per qualifying driver, in the order of the chain at the moment
 * the set was made. store copies each driver's present dIndex into its item, and apply pushes it
 * back through setDriverIndex. addSet builds a new set from the chain head and makes it current.
 * load rebuilds every set from a text block, matching the items read to the drivers by position.
 */
#include "model/driverset.h"

#include <algorithm>
#include <span>

#include "model/chain.h"
#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/grammar.h"

namespace trevum {
namespace {

// The driver's traits decide membership; a null component never takes part.
bool isSetDriver(const TComponentBase* c) { return c && c->traits().inDriverSets; }

// nickName holds at most 50 characters.
constexpr std::size_t SET_NAME_LENGTH = 50;

}  // namespace

// ---- TDriverSetItem ----

TDriverSetItem::TDriverSetItem(TComponentBase* c) : component(c), dIndex(c ? c->dIndex : 0) {}

// A null component keeps the recorded index untouched.
void TDriverSetItem::store() {
  if (component) dIndex = component->dIndex;
}

void TDriverSetItem::apply() {
  if (component) component->setDriverIndex(dIndex);
}

// ---- TDriverSetItems ----

TDriverSetItems::TDriverSetItems(TComponentBase* first) : firstComponent(first) { collect(first); }

TDriverSetItems::~TDriverSetItems() {
  deleteChain(head);
  head = nullptr;
  last = nullptr;
}

// last is kept only for appending, so it is meaningful only while head is non-null.
void TDriverSetItems::append(TDriverSetItem* item) {
  if (!head)
    head = item;
  else
    last->next = item;
  last = item;
}

void TDriverSetItems::collect(TComponentBase* c) {
  for (; c; c = c->next)
    if (isSetDriver(c)) append(new TDriverSetItem(c));
}

void TDriverSetItems::addComponent(TComponentBase* c) {
  if (isSetDriver(c)) append(new TDriverSetItem(c));
}

// The walk goes to the end, so duplicate items of c are all dropped. prev always trails on the
// last kept item.
void TDriverSetItems::removeComponent(const TComponentBase* c) {
  TDriverSetItem* prev = nullptr;
  TDriverSetItem* it = head;
  while (it) {
    TDriverSetItem* n = it->next;
    if (it->component == c) {
      if (prev)
        prev->next = n;
      else
        head = n;
      delete it;
    } else {
      prev = it;
    }
    it = n;
  }
  // After the walk prev is the final kept item, or null when every item went, which matches head
  // being null then.
  last = prev;
}

void TDriverSetItems::store() {
  for (TDriverSetItem* it = head; it; it = it->next) it->store();
}

void TDriverSetItems::apply() {
  for (TDriverSetItem* it = head; it; it = it->next) it->apply();
}

int TDriverSetItems::itemCount() const {
  int n = 0;
  for (const TDriverSetItem* it = head; it; it = it->next) ++n;
  return n;
}

// ---- TDriverSet ----

TDriverSet::TDriverSet(TComponentArray* components) : components(components) {}

TDriverSet::~TDriverSet() { clear(); }

void TDriverSet::clear() {
  deleteChain(first);
  first = nullptr;
  last_ = nullptr;
  current = nullptr;
  currentIndex = 0;
  count = 0;
}

TComponentBase* TDriverSet::chainHead() const { return components ? components->head : nullptr; }

// Walks i links from the head; any i at or beyond the count runs off the list and gives null.
// Example: with 3 sets, i = 2 gives the third.
TDriverSetItems* TDriverSet::setAt(int i) const {
  if (i < 0) return nullptr;
  TDriverSetItems* s = first;
  while (s && i > 0) {
    s = s->next;
    --i;
  }
  return s;
}

void TDriverSet::addSet() {
  auto* s = new TDriverSetItems(chainHead());
  if (!first)
    first = s;
  else
    last_->next = s;
  last_ = s;
  current = s;
  // The new set's position is the old count, taken before the count grows.
  currentIndex = count;
  ++count;
}

// Deleting the head leaves currentIndex unchanged, since the new head takes its position. Any
// other deletion makes the predecessor current and moves the index down by one.
void TDriverSet::deleteCurrent() {
  if (count <= 1 || !current) return;
  TDriverSetItems* removed = current;
  if (removed == first) {
    first = removed->next;
    current = first;
  } else {
    TDriverSetItems* prev = first;
    while (prev && prev->next != removed) prev = prev->next;
    if (!prev) return;  // current is not in the list
    prev->next = removed->next;
    current = prev;
    --currentIndex;
  }
  // A removed tail is replaced by its predecessor, which is now current.
  if (last_ == removed) last_ = current;
  delete removed;
  --count;
}

void TDriverSet::select(int i) {
  // The count check comes first; setAt itself turns away negative i.
  TDriverSetItems* s = i < count ? setAt(i) : nullptr;
  if (!s) return;
  currentIndex = i;
  current = s;
  current->apply();
}

void TDriverSet::storeCurrent() {
  if (current) current->store();
}

void TDriverSet::addComponent(TComponentBase* c) {
  for (TDriverSetItems* s = first; s; s = s->next) s->addComponent(c);
}

void TDriverSet::removeComponent(const TComponentBase* c) {
  for (TDriverSetItems* s = first; s; s = s->next) s->removeComponent(c);
}

// The block names no driver: a set made while reading already holds an item
// for every driver of the chain, in chain order, and the items read replace
// their indexes in that order. Items beyond the project's drivers are dropped.
void TDriverSet::load(TextFile& f) {
  // Every existing set is discarded before reading.
  clear();
  int itemsIndex = 0;
  int nItems = 0;  // read and not trusted
  std::string line;
  // Block ends are told apart by their indentation (" }", "  }", "   }"), so each nested level
  // stops only at its own closing line.
  while (f.readLine(line)) {
    if (isBlockEnd(line, " }")) break;
    if (readInts(line, "release", std::span<int>(release, 4))) continue;
    if (readInt(line, "nItems", nItems)) continue;
    if (readInt(line, "itemsIndex", itemsIndex)) continue;
    if (line.find("DriverSetItems") == std::string::npos) continue;

    // addSet gives a set that already holds an item per current driver, and the cursor walks them
    // as items are read.
    addSet();
    TDriverSetItems* set = current;
    TDriverSetItem* cursor = set->head;
    while (f.readLine(line)) {
      if (isBlockEnd(line, "  }")) break;
      if (readInts(line, "release", std::span<int>(set->release, 4))) continue;
      if (readText(line, f, "nickName", set->nickName, SET_NAME_LENGTH)) continue;
      if (line.find("DriverSetItem") == std::string::npos) continue;

      int itemRelease[4]{};
      int d = 0;
      bool hasIndex = false;
      while (f.readLine(line)) {
        if (isBlockEnd(line, "   }")) break;
        if (readInts(line, "release", std::span<int>(itemRelease, 4))) continue;
        // An item without dIndex leaves the driver's present index in its slot.
        if (readInt(line, "dIndex", d)) hasIndex = true;
      }
      if (cursor) {
        std::copy(itemRelease, itemRelease + 4, cursor->release);
        if (hasIndex) cursor->dIndex = d;
        cursor = cursor->next;
      }
    }
  }
  // The count is the sets actually read, whatever "nItems" says; a project
  // always keeps one set.
  if (count == 0) addSet();
  // Clamps a stored index that is out of range. Example: itemsIndex 5 with 2 sets read gives 1.
  // The set is made current but not applied to the drivers.
  currentIndex = std::clamp(itemsIndex, 0, count - 1);
  current = setAt(currentIndex);
}

}  // namespace trevum
