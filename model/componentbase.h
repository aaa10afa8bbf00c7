#pragma once
// Base of every part that can stand in a schematic: geometry in grid units,
// leads, pins and text anchors, selection and optimizer flags, display
// switches, per-frequency slots, the chain link and the owning project. The
// virtual operations below keep a fixed order; every kind overrides the ones
// it needs. The common part of a component's file block is written and read
// here.
#include <complex>
#include <memory>
#include <string>

#include "model/kindtraits.h"
#include "platform/canvas.h"
#include "platform/messages.h"
#include "platform/textfile.h"

class QImage;
class QObject;

namespace trevum {

class TOptimizerParts;

class TMainFormBase;
class TGenFilter;
class TGenSettings;
class TComponentArray;
class TCurve;
class TDPoZeFilt;
class TStringGrid;  // the parameter grid of the block, group and wizard windows
struct TGridBox;   // an optimise box beside a grid row
struct TParamPopup;
class TAdmittanceMatrix;
class TComp;

// The solver's stamping passes, in the order it runs them. Rows of extra
// unknowns are handed out in this order, so a kind's row never depends on
// where it stands in the component list relative to kinds of other passes.
enum class TStampPass : int {
  none,        // enters only through the netlist
  admittance,  // two-terminal admittances; the solver forms the diagonals after this pass
  source,      // generators
  transducer,  // electromechanical and acoustic two-ports
  coupling,    // transformers and op-amps
  block,       // signal blocks that write their output equation
};
// One entry of a kind's stamp in its grouped form: at grid index i,
// y[row][column] += values[i]·factor, or += factor where values is null.
// Rows and columns name a pin (1 .. MAX_PINS) or STAMP_EXTRA, the row of
// the kind's first extra unknown.
struct TStampTerm {
  static constexpr int STAMP_EXTRA = -1;
  int row, column;
  const std::complex<double>* values;
  double factor;
};
constexpr int MAX_STAMP_TERMS = 40;
// Graphs that take curves from the box-side kinds' own slots and from the
// units of a measured-data driver.
enum class TGraphCurve : int {
  coneExcursion,    // `coneExCurve` while `showConeEx` is set
  airSpeed,         // a port's `airSpeedCurve`
  boxPressure,      // `pressureCurve`
  throatImpedance,  // a horn's two throat-impedance curves, k = 0, 1
  unitSpl,          // `hCurveMag` of unit k of a measured-data driver's current setup
};
// Extra unknowns one component may own (a three-winding transformer has two).
constexpr int MAX_EXTRA_UNKNOWNS = 2;

// Registered components per project.
constexpr int MAX_COMPONENTS = 1000;
// Radiator columns of the optimizer targets (`optToRadiator`).
constexpr int MAX_RADIATORS = 50;
constexpr int MAX_PINS = 8;
constexpr int MAX_ANCHORS = 3;
constexpr int GNAME_LENGTH = 20;
constexpr int NICKNAME_LENGTH = 50;
// Point indexes: 0 origin (body), 1..8 pins, 9..11 text anchors.
constexpr int ANCHOR_INDEX = 9;
constexpr int POINT_COUNT = 12;
// Largest distance from 0, in grid units, of a coordinate read from a file:
// far beyond any drawing, and small enough that sums of points and pixel
// positions (times the scale) stay within int.
constexpr int MAX_COORDINATE = 1000000;

// Set while components are read back from a temporary copy (paste, group
// setting clone): the common reader keeps the fresh `num` and stores the
// number it reads in `readNum`.
extern bool importMode;
// Sets importMode for its lifetime and puts the old value back.
class TImportModeScope {
 public:
  TImportModeScope() : old_(importMode) { importMode = true; }
  ~TImportModeScope() { importMode = old_; }
  TImportModeScope(const TImportModeScope&) = delete;
  TImportModeScope& operator=(const TImportModeScope&) = delete;

 private:
  bool old_;
};
// While set, a deleted box-side component unlinks the radiation components
// that point at it; cleared while components are destroyed in bulk.
extern bool clearLinksOnDelete;

struct TPointD {
  double x = 0, y = 0;
  bool operator==(const TPointD&) const = default;
};

class TComponentBase;

// The quick value a click on a part edits in the value popup: the edit box's
// set-up and the value it is bound to.
struct TQuickValue {
  int editWidth = 0;
  int popupWidth = 0;
  const char* format = "";
  double min = 0;
  double max = 0;
  double smallStep = 0;
  double largeStep = 0;
  int mode = 0;  // the edit box's step mode
  double scale = 1;
  double* value = nullptr;
  int* intValue = nullptr;  // instead of `value`
  std::string unit;  // shown beside the box; none when empty
  // The window a right click on the popup opens; none when null.
  const char* window = nullptr;

  // The edit box: its width and the popup's, format, limits, steps and step mode.
  void setBox(int edit, int popup, const char* fmt, double lo, double hi, double small, double large, int stepMode) {
    editWidth = edit;
    popupWidth = popup;
    format = fmt;
    min = lo;
    max = hi;
    smallStep = small;
    largeStep = large;
    mode = stepMode;
  }
};

// Links of components read back under importMode. `pairs` holds one
// (read number, link number) per linking component in chain order; `numbers`
// maps the read number of every copied radiating component to the number it
// has now, so a link follows its copied target whatever numbers the copies
// got. Callers: reset(), collectLinks on the first new component, optionally
// clear pairs to (-1, -1), rewind(), renumberLinks, resolveLinks(true).
struct TLinkPairs {
  struct Pair {
    int readNum = -1;
    int linkNum = -1;
  };
  struct Number {
    int readNum = 0;
    int num = 0;
  };
  Pair pairs[MAX_COMPONENTS];
  int count = 0;
  Number numbers[MAX_COMPONENTS];
  int numberCount = 0;

  void reset();
  void rewind() { count = 0; }
  // The new number of the copied component read as `readNum`; -1 when none was copied.
  int newNumberOf(int readNum) const;
};

// A symbol image turned a quarter clockwise on screen, the turn of one step
// of `rot` (pin 1 moves from the left to the top). Odd sizes keep the centre
// pixel on the centre.
QImage quarterTurn(const QImage& src);

// The configuration window that edits a component. The component tells it as
// the component is destroyed, when the kind's own parts are already gone: the
// window lets go of the component (unbinds its controls, closes) and reads
// nothing of it again.
class TComponentWindow {
 public:
  virtual void componentGone() = 0;

 protected:
  ~TComponentWindow() = default;
};

class TComponentBase {
 public:
  // A null project makes a bare object that only carries type, pin count and scale.
  TComponentBase(int type, int pinCount, int scale, TGenFilter* project);
  TComponentBase(const TComponentBase&) = delete;
  TComponentBase& operator=(const TComponentBase&) = delete;

  // The keys gridKeyDown steps a value with (the Windows virtual-key numbers).
  static constexpr int VK_LEFT = 0x25;
  static constexpr int VK_RIGHT = 0x27;

  // ---- virtual operations, in slot order ----
  virtual ~TComponentBase();                                               // 0
  virtual void highestNum(int type, int& m);                               // 1
  virtual void storeValues(int i) {}                                       // 2
  virtual void restoreValues(int i) {}                                     // 3
  virtual void resolveLinks(bool chain);                                   // 4
  virtual void collectLinks(TLinkPairs& links);                            // 5
  virtual void renumberLinks(TLinkPairs& links);                           // 6
  virtual void prepareDelete() {}                                          // 7
  virtual void reloadFiles();                                              // 8
  virtual TComponentBase* findGroupOf(TComponentBase* member);             // 9
  virtual void layout();                                                   // 10
  virtual int hitPoint(int x, int y);                                      // 11
  virtual bool contains(int x, int y);                                     // 12
  virtual void updateExtent() {}                                           // 13
  virtual void extendRect(TRect& r, bool chain);                           // 14
  virtual void moveBy(int dx, int dy);                                     // 15
  virtual void setValueInLimits(double v) {}                               // 16
  virtual bool anySelected() const;                                        // 17
  virtual int selectedPoint() const;                                       // 18
  virtual void setDriverIndex(int index) {}                                // 19
  virtual TPoint pointPos(int i) const;                                    // 20
  virtual bool nonLinActive() const { return false; }                      // 21
  virtual void draw(TCanvas& c, bool editMode);                            // 22
  virtual void drawValue(TCanvas& c, bool editMode) {}                     // 23
  virtual void drawLink(TCanvas& c, bool editMode) {}                      // 24
  virtual bool selectAt(int x, int y);                                     // 25
  virtual bool dragTo(int x, int y);                                       // 26
  virtual void shiftMembers(int dx, int dy) {}                             // 27
  virtual bool clearSelection();                                           // 28
  virtual void rotate() {}                                                 // 29
  virtual TPoint rotatePoint(int x, int y) const;                          // 30
  virtual TPointD rotatePointD(double x, double y) const;                  // 31
  virtual TComponentBase* ungroup() { return nullptr; }                    // 32
  virtual void updateAssembly();                                           // 33
  // Clicks: `control` is the schematic image the pixel position belongs to.
  virtual bool leftClick(QObject* control, int x, int y) { return false; }       // 34
  virtual bool shiftLeftClick(QObject* control, int x, int y);                   // 35
  virtual bool rightClick(QObject* control, int x, int y) { return false; }      // 36
  virtual bool shiftRightClick(QObject* control, int x, int y) { return false; }  // 37
  virtual void setPage(int p) { page = p; }                                // 38
  virtual void report() {}                                                 // 39
  // Parameter grids. List mode: a window listing many components in one
  // grid (group editor) passes the component's first row; otherwise the
  // component's own window passes its rows and the GRID_BOXES optimise boxes
  // (null when it keeps none). `row` ends at the first row after the
  // component's rows.
  virtual void fillGrid(TStringGrid& grid, int& row, bool listMode, TGridBox* boxes) {}  // 40
  // VK_LEFT steps the row's parameter down, VK_RIGHT up; true when handled.
  virtual bool gridKeyDown(int row, int key, bool listMode) { return false; }             // 41
  // Steps `p` for an arrow key as gridKeyDown does; false for other keys or no parameter.
  static bool stepForKey(TComp* p, int key);
  // The value popup for the row's parameter at screen (x, y), owned by
  // `owner` (null: the main window); true when one was asked for. Unless a
  // kind opens its own, the main window opens what gridValuePopup describes.
  virtual bool gridDblClick(int row, int x, int y, QObject* owner, bool listMode);  // 42
  // The value popup of a grid row's parameter, described for whoever opens
  // it (a window opens it for its own grid); false when the row has none.
  virtual bool gridValuePopup(int row, bool listMode, TParamPopup& r) { return false; }
  virtual void save(TextFile& f);                                          // 43
  virtual void load(TextFile& f);                                          // 44
  virtual void compute(const std::complex<double>* jOmega) {}              // 45
  virtual void takeSolution(const std::complex<double>* solution, int index) {}  // 46
  virtual void computeOffAxis(double phiX, double phiY, int index) {}      // 47
  virtual void registerIn(TComponentArray& store);                         // 48

  // ---- hooks through which model code reaches kinds of other folders ----
  // The component a box-side kind links to (`refComponent`); null by default.
  virtual TComponentBase* linkedComponent() const { return nullptr; }
  // A box-system group drawn as a compact icon (group wizard types 7 to 12).
  virtual bool isAdvWizardGroup() const { return false; }
  // A group whose active setting holds a group.
  virtual bool holdsGroup() const { return false; }
  // Links to `target`, none when null: `refNum` takes its number, and a
  // box-side kind also keeps the component itself (`refComponent`).
  virtual void setLink(TComponentBase* target) { refNum = target ? target->num : -1; }
  // Whether this component's link points at c, or, while unresolved, names
  // c's number (each linking kind knows which kinds it may point at); such
  // components are unlinked when c is deleted.
  virtual bool linksTo(const TComponentBase* c) const { return false; }
  // The editable parameters of a box-side kind in display order (`params`).
  virtual int paramListSize() const { return 0; }
  virtual TComp* paramAt(int i) const { return nullptr; }
  // Keeps only the first n of them (the ports of some box systems show fewer).
  virtual void limitParams(int n) {}
  // `target` is being deleted: a kind that stands for the component it links
  // to (a radiation component) lets go of it. Nothing by default.
  virtual void dropLinkTo(const TComponentBase* target) {}

  // ---- hooks of the project's totals and curve hand-over ----
  // The switch a radiating kind reads in its off-axis computation: the
  // measured-data driver's `useDiffraction`, the radiation component's
  // `applyBaffle`. The totals set it around each computeOffAxis call.
  virtual void setOffAxisSwitch(int s) {}
  // Curve k of a graph that only some kinds feed; null when the kind has
  // none there (an excursion curve while `showConeEx` is off, a unit beyond
  // the current setup's count).
  virtual TCurve* graphCurve(TGraphCurve graph, int k) const { return nullptr; }
  // The group-delay curve the graph shows for this radiator, null when hidden
  // (a radiation component shows its source's).
  virtual TCurve* shownGroupDelay() const { return showh[2] ? hCurveGDelay : nullptr; }
  // Computes the radiated response towards (phiX, phiY) at grid index `index`
  // (every point when -1) for the totals, with the off-axis switch s, and
  // answers whose complex response joins the sum (its `combineR` decides);
  // null for kinds that add nothing.
  virtual TComponentBase* radiateForTotals(double phiX, double phiY, int index, int s) { return nullptr; }
  // Whether a component of a kind that takes the solution wants it now (a
  // passive part only gathers power figures).
  virtual bool wantsSolution() const { return true; }
  // Once per sweep before the first of its solutions: what a sweep cannot
  // change (curve names that follow another part) is settled here.
  virtual void beforeSolutions() {}
  // The driver-path filter the live emulator runs for this component (the
  // driver kinds' `dFilt`); none by default.
  virtual TDPoZeFilt* driverFilter() const { return nullptr; }
  // The filter's protection capacitor or cable values were edited: a kind
  // whose filter target includes them recomputes what depends on them.
  virtual void protectionChanged() {}
  // A unit of this component holds parameter changes not yet saved to its
  // own file (the project file does not keep them); asked before closing.
  virtual bool unitsModified() const { return false; }

  // ---- the value popup ----
  // Describes the kind's quick value; false for a kind without one.
  virtual bool quickValue(TQuickValue& q) { return false; }
  // The popup opened (typed false) or committed a typed value (typed true):
  // the kind settles what depends on the value, and answers true when it
  // described its edit box anew in q (its unit or steps follow the value).
  virtual bool quickValueEdited(bool typed, TQuickValue& q) { return false; }

  // ---- hooks of the settings window's check lists ----
  // This radiator's row in the SPL lists: the row's text, and the component
  // whose display flags the row shows and sets; null for no row (a
  // radiation component without a source).
  virtual TComponentBase* splListRow(std::string& text) {
    text = nickName;
    return this;
  }
  // The cone-excursion display flag of a kind that draws an excursion
  // curve; null for the others.
  virtual bool* coneExcursionFlag() { return nullptr; }

  // ---- entry into the nodal solver ----
  // The pass in which the kind stamps; none for kinds that only connect.
  virtual TStampPass stampPass() const { return TStampPass::none; }
  // Unknowns beyond the node voltages that the kind owns (0 .. MAX_EXTRA_UNKNOWNS).
  virtual int extraUnknowns() const { return 0; }
  // Result-vector entry of the first extra unknown (the others follow). Told
  // when the solver is built and again at every stamp; a kind that lies in no
  // solved circuit is pointed at spare entries that stay 0.
  virtual void setUnknownIndex(int index) {}
  // Enters the kind into the sub-network's system at grid index `index`.
  // `row` is the row of its first extra unknown (0 when it owns none); the
  // matrix's helpers take care of rows of pins on ground or outside the
  // sub-network.
  virtual void stamp(TAdmittanceMatrix& m, int index, int row) {}
  // The fast path: a kind whose stamp is exactly addAdmittance(1, 2, y[index])
  // with no extra unknowns answers its array y (MAX_POINTS values, stable
  // while the solver is built); the solver then enters it straight into the
  // matrix without calling stamp. Null: the solver calls stamp.
  virtual const std::complex<double>* plainAdmittance() const { return nullptr; }
  // The grouped path of a kind with an extra unknown: its stamp at every
  // grid point as fixed entries (TStampTerm), in the order stamp enters
  // them, with arrays that hold what stamp would enter (stable while the
  // solver sweeps the grid). The count written (at most `room`), or -1 while
  // the kind has no such form: the solver then calls stamp.
  virtual int stampTerms(TStampTerm* terms, int room) const { return -1; }
  // Whether a parameter, or a value the solve takes from the component at the
  // visited grid points, is not a finite number. Asked only after a solve
  // found the system singular, to name the parts that made it so.
  virtual bool hasNonFiniteValues() const;

  // ---- hook of the tolerance analysis ----
  static constexpr int MAX_TOLERANCE_SIDES = 4;
  // The side flags of the parameters whose tolerance is enabled, in the
  // kind's order, into sides; their number. Kinds without tolerances give 0.
  virtual int toleranceSides(bool* sides[MAX_TOLERANCE_SIDES]) { return 0; }

  // ---- non-virtual operations ----
  // The facts registered with the kind's factory.
  const TKindTraits& traits() const;
  // Takes number n; a registered component of the same type holding n takes the old number.
  void setNum(int n);
  void createFont();
  // The pin whose lead passes through the grid point on that page; -1 when none.
  int leadAt(int x, int y, int page);
  // Grows the grid rectangle by every point and a 20-unit margin around each text anchor.
  void extendRectWithText(TRect& r) const;
  // The optimizer window is visible and this component (and its group) is marked.
  bool isOptimizing() const;
  // At the end of an optimizer run: a block whose values the run moved off
  // its device's grids puts them back and answers true; other kinds false.
  virtual bool snapAfterRun() { return false; }
  // Tells the optimizer's step which kind of part it moves this as; nothing
  // for a kind it never moves.
  virtual void showTo(TOptimizerParts& parts) {}

  // Link-pair helpers for the linking kinds' collectLinks / renumberLinks.
  void collectLinkPair(TLinkPairs& links) const;
  // keepWhenCleared: a cleared pair (-1, -1) leaves `refNum` (box load,
  // radiation); otherwise it unlinks (port, passive radiator).
  void renumberLinkPair(TLinkPairs& links, bool keepWhenCleared);

  TGenSettings* settings() const;
  TMainFormBase* mainForm() const;
  // The schematic page the project shows; 0 without a project.
  int currentPage() const;

  // ---- fields ----
  HWND notifyWnd;
  // The open configuration window editing this component; it clears this when it closes.
  TComponentWindow* editWindow = nullptr;
  TFont saveFont;
  TFont labelFont;
  int nPins;
  TPoint leads[10][4]{};
  int leadCount[10]{};
  int maxOffset = 100;
  // The last dragTo held a pin or text anchor at maxOffset, short of the pointer.
  bool dragCapped = false;
  // Least distance of a dragged pin from the local y axis (0: none).
  int minOffset = 0;
  int scale;
  int nodes[9]{};
  bool inGroup = false;
  int nAnchors = 1;
  std::string gname;
  bool selected[POINT_COUNT]{};
  int gridRow = -1;
  int dIndex = 0;
  int dCount = 0;
  int refNum = -1;
  TRect bounds;
  TRect extent;
  TRect textRect;
  std::unique_ptr<QImage> bitmaps[4];
  bool radiating = false;
  int readNum = 0;
  int release[4]{};
  unsigned char type;
  TPoint pt[POINT_COUNT]{};
  int page = 0;
  int rot = 0;
  int num = 0;
  bool optM = false;
  bool optToImpedance = false;
  bool optToTransferFunction = false;
  bool optToRadiator[MAX_RADIATORS]{};
  std::string nickName;
  bool showh[3]{true, true, true};
  bool showg[3]{true, true, true};
  bool showz = false;
  bool showi = false;
  bool combineR = true;
  bool combineZ = false;
  // Pooled per-frequency arrays a kind borrows and returns itself.
  std::complex<double>* complexArray = nullptr;
  double* realArrays[8]{};
  // Curves over those arrays, made and deleted by the kind.
  TCurve* cCurve = nullptr;
  TCurve* hCurveMag = nullptr;
  TCurve* hCurvePhase = nullptr;
  TCurve* hCurveGDelay = nullptr;
  TCurve* zCurveMag = nullptr;
  TCurve* zCurvePhase = nullptr;
  TCurve* gCurveMag = nullptr;
  TCurve* gCurvePhase = nullptr;
  // MAX_POINTS values borrowed from the pool (null without a project).
  std::complex<double>* zValues = nullptr;
  TComponentBase* next = nullptr;
  TGenFilter* project;
  TDPoZeFilt* dFilt = nullptr;

 protected:
  // The point's offset (pins and anchors) or the origin (0), clamped to the array.
  TPoint& point(int i);
  // nPins and nAnchors kept within the arrays they index.
  int pinCount() const;
  int anchorCount() const;

 private:
  // zValues when there was no pool to borrow from.
  std::unique_ptr<std::complex<double>[]> ownZValues_;
};

// A group member inside a box-system group drawn as a compact icon.
bool inAdvWizardGroup(const TComponentBase* c, TGenFilter* project);
// True when values is null or finite at every visited grid point.
bool finiteOnGrid(const std::complex<double>* values);

// The red circled cross that marks a pin wired where it must not be.
void drawFaultMark(TCanvas& cv, TPoint p);

}  // namespace trevum
