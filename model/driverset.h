#pragma once
// Driver sets: named combinations of the data set (`dIndex`) each loudspeaker
// of a project shows, so that every driver can be switched at once. Only the
// measured-data and Thiele/Small drivers of the top-level chain take part.
// Sets live while the project is open; the project writer saves none, the
// reader accepts a block.
#include <string>

#include "platform/textfile.h"

namespace trevum {

class TComponentBase;
class TComponentArray;

// One driver in one set.
class TDriverSetItem {
 public:
  explicit TDriverSetItem(TComponentBase* c);

  // Takes the driver's present data set.
  void store();
  // Makes the recorded data set the driver's current one (a driver ignores an
  // index it does not hold).
  void apply();

  TComponentBase* component;  // not owned
  int dIndex;
  TDriverSetItem* next = nullptr;
  int release[4]{};
};

// One named set: an item per driver, in chain order.
class TDriverSetItems {
 public:
  // Collects the drivers of the chain that begins at `first`.
  explicit TDriverSetItems(TComponentBase* first);
  TDriverSetItems(const TDriverSetItems&) = delete;
  TDriverSetItems& operator=(const TDriverSetItems&) = delete;
  ~TDriverSetItems();

  // Appends an item for every driver along the chain from c.
  void collect(TComponentBase* c);
  // Appends an item for c when it is a driver.
  void addComponent(TComponentBase* c);
  // Drops every item of c, so a deleted driver is never applied.
  void removeComponent(const TComponentBase* c);
  void store();
  void apply();
  int itemCount() const;

  TComponentBase* firstComponent;  // not owned
  TDriverSetItem* last = nullptr;
  TDriverSetItem* head = nullptr;  // owned, with the items behind it
  std::string nickName = "Driver set";
  TDriverSetItems* next = nullptr;
  int release[4]{};

 private:
  void append(TDriverSetItem* item);
};

// The project's list of sets, one of them current.
class TDriverSet {
 public:
  explicit TDriverSet(TComponentArray* components);
  TDriverSet(const TDriverSet&) = delete;
  TDriverSet& operator=(const TDriverSet&) = delete;
  ~TDriverSet();

  // Appends a set of every driver's present data set and makes it current.
  void addSet();
  // Deletes the current set unless it is the only one.
  void deleteCurrent();
  // Makes set i current and applies it; an index outside the list is ignored.
  void select(int i);
  void storeCurrent();
  // A newly placed driver joins every set.
  void addComponent(TComponentBase* c);
  // A deleted driver leaves every set.
  void removeComponent(const TComponentBase* c);
  // Reads a driver-set block after its keyword line.
  void load(TextFile& f);

  // The set at position i, null when there is none.
  TDriverSetItems* setAt(int i) const;

  TDriverSetItems* current = nullptr;
  TDriverSetItems* first = nullptr;  // owned, with the sets behind it
  int currentIndex = 0;
  int count = 0;
  TComponentArray* components;  // not owned
  int release[4]{};

 private:
  void clear();
  TComponentBase* chainHead() const;

  // The last set, so appending never walks the list.
  TDriverSetItems* last_ = nullptr;
};

}  // namespace trevum
