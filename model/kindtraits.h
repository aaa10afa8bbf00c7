#pragma once
// What the store, the computation, the netlist, the project and the schematic
// window need to know about a kind, registered with its factory in the kind's
// own file (like a circuit simulator's device table). Nothing outside a kind's
// file tests its type code to decide these facts.
namespace trevum {

// The store lists a kind joins besides `all` and `topLevel` (bit i is list i
// of TComponentArray::list).
enum TStoreList : unsigned {
  LIST_RLC = 1u << 2,
  LIST_BLOCKS = 1u << 3,
  LIST_GENERATORS = 1u << 4,
  LIST_MEASURED_DRIVERS = 1u << 5,
  LIST_GS_BLOCKS = 1u << 6,
  LIST_BIQUADS = 1u << 7,
  LIST_GAINS = 1u << 8,
  LIST_DELAYS = 1u << 9,
  LIST_RADIATORS = 1u << 10,
  LIST_CURVE_OWNERS = 1u << 11,
  LIST_DRIVERS = 1u << 12,
  LIST_BAFFLES = 1u << 13,
  LIST_BOXES = 1u << 14,
  LIST_SOURCES = 1u << 15,
};

// The part a kind plays in the netlist's topology.
enum class TNetRole : unsigned char {
  part,       // an ordinary part: its pins are nodes
  ground,     // its pin is node 0
  connector,  // joins every connector of the same number, across pages
  wire,       // both ends are one node
  note,       // not part of the circuit
};

// What a kind is to a box-system wizard group, which finds its members by role.
enum class TBoxRole : int { none, unit, boxLoad, radiation, box, port, abr };

// Which parts of the kind the schematic's Rotate item turns.
enum class TRotation : unsigned char {
  none,
  any,          // a placed part and the preview being placed
  previewOnly,  // only the preview being placed
};

// The kind's button on the schematic's palette.
struct TPaletteEntry {
  int page = -1;   // its tab; -1: no button
  int order = 0;   // place on the tab, ascending
  const char* name = nullptr;  // the button's objectName
  const char* caption = nullptr;
  const char* hint = nullptr;
  bool shown = true;  // false: made but kept hidden
};

struct TKindTraits {
  // The name a window asks the factory for the kind by (kindCodeNamed).
  const char* name = nullptr;

  // TStoreList bits.
  unsigned lists = 0;
  // compute() calls per grid before the solve (a driver that computes its
  // hot impedance from its first result takes two).
  int computeCount = 0;
  // takeSolution() after every solve.
  bool takesSolution = false;
  // Counts as a passive load in the netlist checks (a driven node needs one).
  bool passive = false;
  // Pin 2 is an output the solver writes as an equation row.
  bool equationOutput = false;
  // Radiates sound: numbered in the radiating family, radiator flags, links.
  bool radiating = false;
  // Of the loudspeaker family (driver, box load, radiation, box, port,
  // passive radiator, horn): numbered together with the radiating kinds.
  bool radiatingFamily = false;
  // Its impedance is shown but never joins the total impedance (a measured
  // driver's is already in its circuit).
  bool notInImpedanceTotal = false;
  // Placed inside a box-system wizard group, drawn only in edit mode.
  bool hiddenInWizardGroup = false;
  TNetRole netRole = TNetRole::part;
  TBoxRole boxRole = TBoxRole::none;
  // Holds members: drawn as a box, its common block keeps only page and optM.
  bool group = false;
  // Its common block keeps only the page (ground, generator).
  bool pageOnlyBlock = false;
  // Switched by the driver sets (measured and Thiele/Small drivers).
  bool inDriverSets = false;
  // May not be packed into a component group (notes, connectors, drivers, baffles).
  bool excludedFromGroups = false;
  // Most of the kind per project (0: only the store's limit), with the
  // warning text shown when reached.
  int maxPerProject = 0;
  const char* limitText = nullptr;
  TRotation rotation = TRotation::none;
  TPaletteEntry palette;
  // Place in the component report (0: not reported; ascending), and the
  // heading of the kinds reported together with it.
  int reportOrder = 0;
  const char* reportHeading = nullptr;
  // Pins (bit k: pin k) whose node number stands below the pin, not above:
  // a pin just above them leaves no room for two numbers.
  unsigned nodeNumbersBelow = 0;
};

// The traits registered for code; a default record for unregistered codes.
const TKindTraits& kindTraits(int code);
// The code of the kind registered under that name; 0 when none is.
int kindCodeNamed(const char* name);

}  // namespace trevum
