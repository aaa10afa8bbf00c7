#pragma once
// One open project: its circuit (components, netlist, solver), its general
// settings, the total curves, the legend and call-out boxes of the 16 graphs,
// its texts and up to eight filter sets. A filter set is a stored variant of
// the circuit: a TGenFilter of its own, flagged as a set, sharing the
// settings of its project.
//
// Its members live in three files: genfilter.cpp (construction, paths,
// editing the chain, rebuilding the network, drawing, saving and reading
// projects and sets), computation.cpp (the components' own data, the nodal
// solve with its hand-over, the radiators' sum and the totals) and
// assigncurves.cpp (handing the curves to the graph window's plots).
#include <array>
#include <complex>
#include <cstdlib>
#include <new>
#include <memory>
#include <string>
#include <string_view>

#include "model/componentbase.h"
#include "model/globals.h"
#include "model/rectd.h"
#include "platform/textfile.h"

namespace trevum {

class TMainFormBase;
class TComponentArray;
class TGenSettings;
class TDriverSet;
class TCurve;
class TCanvas;
// Netlist and solver: they join the project when they are built; until then
// the members stay null and the steps that need them are skipped.
class TCompNode;
class TAdmittanceMatrices;

// Levels of the graph window's polar map for one plane; only the polar map
// writes and reads them. Made with make_unique_for_overwrite: the levels come
// zeroed from calloc without being touched, so a project that never shows a
// polar map does not pay for writing 728 KB twice.
struct TPolarMapData {
  static constexpr int ANGLES = 91;  // angle index a is 90 - 2a degrees
  double level[MAX_POINTS][ANGLES];
  int first = 0;
  int last = 0;
  int step = 1;
  double columnWidth = 1;
  bool computed = false;

  static void* operator new(std::size_t n) {
    void* p = std::calloc(1, n);
    if (!p) throw std::bad_alloc();
    return p;
  }
  static void operator delete(void* p) { std::free(p); }
};

// Key names of the graphs' legend and call-out entries in a project block.
// Entry i of `legend`, `callout` and `callOutText` belongs to graph i of the
// graph window's tab order but is written under PLOT_NAMES[i]: the names do
// not describe the graph of their index, and files rely on exactly this
// pairing. A project block uses the first 16.
inline constexpr int PLOT_NAME_COUNT = 18;
inline constexpr const char* PLOT_NAMES[PLOT_NAME_COUNT] = {
    "P_SPL", "P_PHASE", "P_IMPEDANCE", "P_XFER", "P_GROUPDELAY", "P_CONEEX",
    "P_AIRSPEED", "P_IMPULSE", "P_EQ", "P_OFFAXISOVERLAY", "P_OFFAXISSURFACE", "P_POLARPLOT",
    "P_ZTH", "P_PRESSURE", "P_VOLTAGE", "P_CURRENT", "P_POLARMAP_H", "P_POLARMAP_V"};

// Skips a component block whose kind could not be made, from the line after
// its " Component %d" header (`code` is the header's type code) to its
// closing line, group settings and nested members included, so none of its
// lines is taken for a key of the enclosing block. Texts and blocks of
// numbers are passed over whole. Answers true when it stopped on a line that
// cannot belong to a component block (a top-level "}" or "GenFilter" line);
// that line is then left in `line` for the enclosing reader.
bool skipComponentBlock(TextFile& f, int code, std::string& line);
// The type code of a " Component %d" line: its second blank-separated word.
int componentCode(std::string_view line);

class TGenFilter {
 public:
  static constexpr int NUM_GRAPHS = 16;
  static constexpr int MAX_BOXES = 100;
  static constexpr int CALLOUT_TEXT_SIZE = 1000;
  // Slots of filter sets; slot 0 stays empty.
  static constexpr int SET_SLOTS = 9;

  // A filter set shares the settings of the main window's current project.
  TGenFilter(TMainFormBase* m, bool isSet);
  TGenFilter(const TGenFilter&) = delete;
  TGenFilter& operator=(const TGenFilter&) = delete;
  ~TGenFilter();

  // Rewrites an absolute data-file path relative to `folder`, and back.
  void makeRelativePath(std::string& path) const;
  void makeAbsolutePath(std::string& path) const;

  // Takes a top-level component out of the chain and, with destroy, deletes
  // it, asking once per batch: the first yes sets `confirmed`.
  void removeComponent(TComponentBase* c, bool destroy, bool& confirmed);
  // Lists, netlist and solver after a change of topology.
  void rebuildNetwork();
  // Makes this project the one the windows show.
  void activate();
  // A filter set taking its project's place (a recall): it takes over the
  // settings they share, so destroying `old` leaves them alone. Nothing
  // happens unless `old` owns the settings this object uses.
  void adoptSettings(TGenFilter& old);
  // A filter set handed to another project (the optimizer's undo) shares
  // that project's settings from now on; a set with settings of its own keeps them.
  void shareSettings(TGenFilter& project);
  void drawSchematic(TCanvas& canvas, bool showNodes);
  // Every component reloads its data files on the current grid.
  void reloadDataFiles();
  void showExportDialog();

  // Writes the project block ("GenFilter Set" for a filter set), with the
  // filter sets while `includeSets` is set, and clears `modified`.
  void save(TextFile& f);
  // Reads one block into this newly made object; the file stands after the
  // keyword line. Leaves the netlist and solver to the caller.
  void load(TextFile& f);

  // Reading a file of several project blocks, one block per project:
  // findBlock reads up to the next keyword line (false when the file ends
  // first); readBlock reads that block into this project (made current by
  // the caller, with `folder` set) and readies it as the main window does
  // after every block: lists, netlist and solver, and the point count.
  static bool findBlock(TextFile& f);
  void readBlock(TextFile& f);

  // ---- computation (nothing happens in edit mode) ----
  // Every component's per-frequency data.
  void computeComponents();
  // The nodal solution at every grid point, handed to the components, the
  // voltage probes and the transfer function; n = 0 solves every
  // sub-network, n > 0 only the one that holds node n.
  void solveNetwork(int n);
  // Totals of sound pressure, overlays, power response, polar data and
  // impedance; reports a network that could not be solved.
  void computeTotals();
  // The box of a singular system: its text, then the parts whose values are
  // not finite numbers (nickname and number).
  std::string singularReport() const;
  // computeComponents, solveNetwork(0), computeTotals.
  void computeAll();
  // Hands the totals' and the components' curves to the graph window's plots.
  void assignCurves();
  // Adds what the radiators send towards (a, b) degrees into S: at every
  // grid point (index -1, S over the grid) or at one index (into S[0]); s
  // is the off-axis switch they compute with. The polar map sums each of
  // its angles this way, so its on-axis row is the total's.
  void addRadiators(double a, double b, int index, int s, std::complex<double>* S);
  // A transfer-function node outside 0 .. the highest node.
  bool transferNodesInvalid() const;
  // The transfer function, floored, from one point's solution x (size
  // entries) at valid transfer nodes: 1 where its denominator vanishes.
  std::complex<double> transferAt(const std::complex<double>* x, int size) const;
  // The network as drawn cannot be solved: it goes beyond the solver's
  // tables (sub-networks, nodes per sub-network, node numbers), or two
  // generators of different values drive one node.
  bool networkRefused() const;

  // ---- fields ----
  TCompNode* nodeChain = nullptr;  // owned: the netlist's head node
  std::unique_ptr<TComponentArray> components;
  TAdmittanceMatrices* matrices = nullptr;  // owned; null until the first rebuildNetwork
  TGenSettings* settings = nullptr;  // owned by a project, shared by its filter sets
  bool isSet;

  std::array<std::complex<double>, MAX_POINTS> zTotal{};
  std::array<double, MAX_POINTS> zMag{};
  std::array<double, MAX_POINTS> zPhase{};
  std::unique_ptr<TCurve> zMagCurve;
  std::unique_ptr<TCurve> zPhaseCurve;
  std::array<std::complex<double>, MAX_POINTS> hTotal{};
  std::array<double, MAX_POINTS> hMag{};
  std::array<double, MAX_POINTS> hPhase{};
  std::array<double, MAX_POINTS> hGroupDelay{};
  std::unique_ptr<TCurve> hMagCurve;
  std::unique_ptr<TCurve> hPhaseCurve;
  std::unique_ptr<TCurve> hGDelayCurve;
  int tfNum[2]{0, 1};
  int tfDen[2]{0, 1};
  bool tfShow = false;
  std::array<double, MAX_POINTS> tfMag{};
  std::array<double, MAX_POINTS> tfPhase{};
  std::unique_ptr<TCurve> tfMagCurve;
  std::unique_ptr<TCurve> tfPhaseCurve;
  TMainFormBase* mainForm;  // not owned
  std::unique_ptr<TDriverSet> driverSets;
  bool editMode = true;
  std::string author;       // at most 49 characters
  std::string description;  // at most 199 characters
  std::string nickName;     // at most 49 characters
  std::string fileName;     // at most 299 characters
  // The file line where load stopped when the file ended before the block's
  // closing brace (a damaged file); 0 when the block was whole.
  std::size_t cutAtLine = 0;
  TRectD legend[MAX_BOXES]{};
  TRectD callout[MAX_BOXES]{};
  char callOutText[NUM_GRAPHS][CALLOUT_TEXT_SIZE]{};
  std::unique_ptr<TPolarMapData> polarMapH;
  std::unique_ptr<TPolarMapData> polarMapV;
  int scrollX = 0;
  int scrollY = 0;
  bool radiator[MAX_RADIATORS]{};
  bool singular = false;
  // Calls of solveNetwork and computeTotals so far: a watcher sees whether
  // anybody computed the project again.
  long computations = 0;
  int page = 0;
  int release[4]{};
  bool modified = false;
  bool toleranceRun = false;
  bool laterPass = false;
  // Set by computeTotals while it only sums the radiators' responses (the
  // overlays, the polar data): their level, phase and group-delay curves
  // are all written again by its last sum, at the listening angles.
  bool radiatedSumsOnly = false;
  double delComp = 0;  // seconds
  std::string folder;  // at most 299 characters
  bool includeSets = false;
  std::string storeText;  // a filter set's name, at most 49 characters
  std::string setNames[SET_SLOTS];
  bool setUsed[SET_SLOTS]{};
  std::unique_ptr<TGenFilter> sets[SET_SLOTS];
  int setNum = 0;
  bool relativePaths = true;
  std::array<std::complex<double>, MAX_POINTS> excessDelay{};
  TGenFilter* next = nullptr;

 private:
  // A filter set sharing `shared`; a project (or a set with nothing to
  // share) makes settings of its own.
  TGenFilter(TMainFormBase* m, bool isSet, TGenSettings* shared);
  // Destroys every component of the chain.
  void clearComponents();
  // The highest node of the netlist, 0 without one.
  int highestNode() const;
  // Takes the plots' pointers off what this object owns: the settings'
  // polar and time-domain sets and x values, and the curves of the last
  // hand-over when it was this object's.
  void releasePlots();

  bool ownsSettings_ = false;
};

}  // namespace trevum
