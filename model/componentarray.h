#pragma once
// A project's component store: the chain of its top-level components and the
// sixteen lists of registered components by kind, rebuilt after every change
// of the circuit's make-up. The lists are fixed arrays, so a rebuild only
// rewrites counts and entries. Also the type codes and the factory.
#include <span>
#include <vector>

#include "model/componentbase.h"
#include "model/kindtraits.h"

namespace trevum {

// Type codes (one byte; also the code at the head of a component block).
enum : int {
  COMP_GROUP = 1,
  COMP_USER_NOTE = 2,
  COMP_GND = 3,
  COMP_CONNECTOR = 4,
  COMP_SWITCH = 5,
  COMP_WIRE = 20,
  COMP_RESISTOR = 21,
  COMP_INDUCTOR = 22,
  COMP_CAPACITOR = 23,
  COMP_COMPLEX_Z = 24,
  COMP_TRAFO = 25,
  COMP_DRIVER = 26,
  COMP_TRAFO3 = 27,
  COMP_GENERATOR = 40,
  COMP_OPAMP = 41,
  COMP_GS = 42,
  COMP_DCX2496 = 43,
  COMP_DRIVERACK_XO = 44,
  COMP_DRIVERACK_EQ = 45,
  COMP_XTA_XO = 46,
  COMP_SUM2 = 60,
  COMP_SUM3 = 61,
  COMP_DELAY = 62,
  COMP_GAIN = 63,
  COMP_TS_DRIVER = 80,
  COMP_BOX_LOAD = 81,
  COMP_RADIATION = 82,
  COMP_BOX = 83,
  COMP_PORT = 84,
  COMP_ABR = 85,
  COMP_HORN = 86,
  COMP_KLIPPEL = 100,
  COMP_BAFFLE = 110,
  COMP_DSP_BIQUAD = 130,
};

// The limit of the measured-data drivers and of the Thiele/Small drivers,
// each counted apart.
constexpr int MAX_DRIVERS_PER_KIND = 50;
// Screen pixels per grid unit, passed to every constructor.
constexpr int COMPONENT_SCALE = 6;

// True for the codes of the type table.
bool isComponentCode(int code);
// The codes of the type table, ascending.
std::span<const int> componentCodes();

// Registered components of one kind, in registration order; does not own.
struct TComponentList {
  TComponentBase* items[MAX_COMPONENTS];
  int count = 0;

  TComponentBase* operator[](int i) const { return items[i]; }
  TComponentBase** begin() { return items; }
  TComponentBase** end() { return items + count; }
  TComponentBase* const* begin() const { return items; }
  TComponentBase* const* end() const { return items + count; }
  // Appends unless the list is full; false when full.
  bool add(TComponentBase* c);
  void clear() { count = 0; }
  // Position of c, -1 when absent.
  int indexOf(const TComponentBase* c) const;
};

class TComponentArray {
 public:
  TComponentArray() = default;
  TComponentArray(const TComponentArray&) = delete;
  TComponentArray& operator=(const TComponentArray&) = delete;
  // Prepares and deletes every component of the top-level chain.
  ~TComponentArray();

  TComponentBase* head = nullptr;

  TComponentList all;              // 0
  TComponentList topLevel;         // 1
  TComponentList rlc;              // 2
  TComponentList blocks;           // 3
  TComponentList generators;       // 4
  TComponentList measuredDrivers;  // 5
  TComponentList gsBlocks;         // 6
  TComponentList biquads;          // 7
  TComponentList gains;            // 8
  TComponentList delays;           // 9
  TComponentList radiators;        // 10
  TComponentList curveOwners;      // 11
  TComponentList drivers;          // 12
  TComponentList baffles;          // 13
  TComponentList boxes;            // 14
  TComponentList sources;          // 15

  // List i in the order above (0 to 15).
  TComponentList& list(int i);

  // Empties the lists, then registers the chain from `head`.
  void rebuild();
  void clearSelection();
  // Radiator i is being deleted: every radiator flag above i (each
  // component's and the project's ticks) moves down one place.
  void removeRadiator(int i);
  // The project's radiator ticks (MAX_RADIATORS flags, by place in
  // `radiators`); null when none. A rebuild that orders the radiators anew
  // moves them, and every component's flags, along with their radiators.
  bool* radiatorTicks = nullptr;
  // A component being destroyed: a parked radiator of that address is no more.
  void forgetRadiator(const TComponentBase* c);
  // While one lives, rebuilds leave every radiator flag where it stands: a
  // file's flags follow the order its radiators take once every link is
  // resolved (a port in place of its radiation), not the orders on the way.
  class TFlagsAsRead {
   public:
    explicit TFlagsAsRead(TComponentArray& a) : a_(a), was_(a.flagsAsRead_) { a.flagsAsRead_ = true; }
    ~TFlagsAsRead() { a_.flagsAsRead_ = was_; }
    TFlagsAsRead(const TFlagsAsRead&) = delete;
    TFlagsAsRead& operator=(const TFlagsAsRead&) = delete;

   private:
    TComponentArray& a_;
    bool was_;
  };
  // Links c at the end of the top-level chain; neither registers nor rebuilds.
  void append(TComponentBase* c);

  // Called by the base's registerIn for one component: list 0, list 1 and the kind's lists.
  void registerComponent(TComponentBase* c);

  // Components made by the factory for this store since the last rebuild,
  // so limits hold while a file is read before anything is registered.
  int createdSinceRebuild = 0;
  // The same by type code, for the kinds' own limits.
  int createdOfKind[256] = {};

 private:
  // Moves the radiator flags from the order of the last rebuild to the new one.
  void keepRadiatorFlags();
  // The radiators in the order of the last rebuild, then those parked
  // (compared, never followed).
  std::vector<const TComponentBase*> radiatorOrder_;
  bool flagsAsRead_ = false;
};

// Makes a new component of the low byte of `code` for the project, or shows
// a warning and answers null (limit reached, kind unknown or not built). The
// component is neither appended nor registered.
TComponentBase* createComponent(int code, TGenFilter* project);

// The factory's table: each folder's registration function fills it.
using TComponentFactory = TComponentBase* (*)(int code, TGenFilter* project);
// A kind's factory with its traits.
struct TComponentKind {
  TComponentFactory factory = nullptr;
  TKindTraits traits;
};
// Registers a kind for a code of the type table; answers the entry it
// replaces (no factory when none). A code outside the table is not registered.
TComponentKind registerComponentKind(int code, TComponentFactory factory, const TKindTraits& traits = {});
TComponentKind registerComponentKind(int code, const TComponentKind& kind);
// The factory registered for code, null when none.
TComponentFactory componentKind(int code);

// Registers a stand-in kind for one test and puts the previous entry back.
// Without traits the stand-in keeps those registered for its code.
class TScopedComponentKind {
 public:
  TScopedComponentKind(int code, TComponentFactory factory)
      : TScopedComponentKind(code, factory, kindTraits(code)) {}
  TScopedComponentKind(int code, TComponentFactory factory, const TKindTraits& traits)
      : code_(code), previous_(registerComponentKind(code, factory, TKindTraits(traits))) {}
  ~TScopedComponentKind() { registerComponentKind(code_, previous_); }
  TScopedComponentKind(const TScopedComponentKind&) = delete;
  TScopedComponentKind& operator=(const TScopedComponentKind&) = delete;

 private:
  int code_;
  TComponentKind previous_;
};

}  // namespace trevum
